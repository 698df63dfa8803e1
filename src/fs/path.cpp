#include "fs/path.h"

#include <string>

namespace rak::fs {

namespace {

bool endsWith(std::string_view text, char byte) { return !text.empty() && text.back() == byte; }

std::string concat(std::string_view first, std::string_view second,
                   std::string_view third = {}) {
  std::string result;
  result.reserve(first.size() + second.size() + third.size());
  result.append(first).append(second).append(third);
  return result;
}

}  // namespace

std::string joinPath(std::string_view folder, std::string_view name) {
  if (name.empty()) return std::string(folder);
  if (folder.empty()) return std::string(name);
  // A name with a drive designation stands on its own.
  if (name.find(':') != std::string_view::npos) return std::string(name);
  // "C:" + "x" is "C:x", relative to that drive's current folder.
  if (folder.find(':') == folder.size() - 1) return concat(folder, name);
  if (name.front() == '\\') {
    if (folder.find(':') == std::string_view::npos) return std::string(name);
    if (endsWith(folder, '\\')) return concat(folder, name.substr(1));
    return concat(folder, name);
  }
  if (endsWith(folder, '\\')) return concat(folder, name);
  return concat(folder, "\\", name);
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
