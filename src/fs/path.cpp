#include "fs/path.h"

#include <cstring>
#include <string>

namespace rak::fs {

namespace {

bool endsWith(std::string_view text, char byte) { return !text.empty() && text.back() == byte; }

bool holdsColon(std::string_view text) {
  return !text.empty() && std::memchr(text.data(), ':', text.size()) != nullptr;
}

// The pieces a join is made of, in order; at most three.
struct JoinPieces {
  std::string_view first, second, third;
};

JoinPieces joinPieces(std::string_view folder, std::string_view name) {
  if (name.empty()) return {folder, {}, {}};
  if (folder.empty()) return {name, {}, {}};
  // A name with a drive designation stands on its own.
  if (holdsColon(name)) return {name, {}, {}};
  // The folder's first colon, looked for once: "C:" + "x" is "C:x",
  // relative to that drive's current folder.
  const std::size_t folderColon = folder.find(':');
  if (folderColon == folder.size() - 1) return {folder, name, {}};
  if (name.front() == '\\') {
    if (folderColon == std::string_view::npos) return {name, {}, {}};
    if (endsWith(folder, '\\')) return {folder, name.substr(1), {}};
    return {folder, name, {}};
  }
  if (endsWith(folder, '\\')) return {folder, name, {}};
  return {folder, "\\", name};
}

}  // namespace

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string joined;
  joinPathInto(joined, folder, name);
  return joined;
}

void joinPathInto(std::string& joined, std::string_view folder, std::string_view name) {
  const JoinPieces pieces = joinPieces(folder, name);
  const std::size_t firstEnd = pieces.first.size();
  const std::size_t secondEnd = firstEnd + pieces.second.size();
  // Sized once and copied into: the storage `joined` had is kept when it is
  // big enough, as it is from one record to the next.
  joined.resize(secondEnd + pieces.third.size());
  char* const to = joined.data();
  if (!pieces.first.empty()) std::memcpy(to, pieces.first.data(), pieces.first.size());
  if (!pieces.second.empty()) std::memcpy(to + firstEnd, pieces.second.data(), pieces.second.size());
  if (!pieces.third.empty()) std::memcpy(to + secondEnd, pieces.third.data(), pieces.third.size());
}

std::string_view parentView(std::string_view path) {
  const std::size_t at = path.find_last_of(":\\/");
  if (at == std::string_view::npos) return ".";
  if (path[at] == ':') return path.substr(0, at + 1);
  if (at == 0) return path.substr(0, 1);
  if (path[at - 1] == ':') return path.substr(0, at + 1);
  return path.substr(0, at);
}

}  // namespace rak::fs
