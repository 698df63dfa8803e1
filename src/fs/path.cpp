#include "fs/path.h"

#include <optional>
#include <string>
#include <vector>

#include "fs/failures.h"
#include "fs/names.h"
#include "fs/os.h"

namespace rak::fs {

namespace {

bool endsWith(std::string_view text, char byte) { return !text.empty() && text.back() == byte; }

// A root such as "X:\" of a drive: at least three bytes, the second-last a colon.
bool looksLikeDriveRoot(std::string_view path) {
  return path.size() >= 3 && path[path.size() - 2] == ':';
}

std::string concat(std::string_view first, std::string_view second) {
  std::string result;
  result.reserve(first.size() + second.size());
  result.append(first).append(second);
  return result;
}

// The parent by the climbing rule, as a view: a prefix of `path`, or ".".
std::string_view parentOf(std::string_view path) {
  const std::size_t at = path.find_last_of(":\\/");
  if (at == std::string_view::npos) return ".";
  if (path[at] == ':') return path.substr(0, at + 1);
  if (at == 0) return path.substr(0, 1);
  if (path[at - 1] == ':') return path.substr(0, at + 1);
  return path.substr(0, at);
}

// Reads the whole of an open file into `bytes`; the failure, if any.
std::optional<FileException> readOpenFile(os::Handle handle, std::string_view name,
                                          std::string& bytes) {
  const std::int64_t size = os::size(handle);
  if (size < 0) return systemFailure("Cannot get size of file: ", name);
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  // One request may deliver less than asked (Linux stops near 2 GiB), so the
  // reading goes on until the whole size is in.
  while (done < bytes.size()) {
    const os::ReadResult got = os::read(handle, bytes.data() + done, bytes.size() - done);
    if (!got.ok) return systemFailure("Cannot read file: ", name);
    // The file ended before its size: it shrank, or it reports more than it holds.
    if (got.count == 0) return systemFailure("Cannot read file: ", name, os::endOfDataCode());
    done += got.count;
  }
  return std::nullopt;
}

}  // namespace

void startFileServices() { os::startup(); }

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
  return concat(concat(folder, "\\"), name);
}

std::string parentPath(std::string_view path) { return std::string(parentOf(path)); }

bool pathExists(std::string_view name) {
  checkName(name);
  return os::exists(name);
}

// The climb is a loop over views into `path`, so a name of any depth needs
// neither stack nor copies of its parents. Every parent is a prefix cut next
// to a separator or a colon (or "."), so it is valid when the whole name is.
void mkdirRecurse(std::string_view path) {
  checkName(path);
  std::vector<std::string_view> missing{path};  // innermost first
  for (;;) {
    const std::string_view folder = missing.back();
    const std::string_view parent = parentOf(folder);
    if (os::exists(parent)) break;
    // The drive itself is missing: nothing can be created on it.
    if (looksLikeDriveRoot(parent)) throw systemFailure("", parent);
    // A name ending in a colon is its own parent; climbing would never end.
    if (parent == folder) throw systemFailure("", folder);
    missing.push_back(parent);
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (!os::createFolder(*folder)) throw systemFailure("", *folder);
  }
}

void removeFile(std::string_view name) {
  checkName(name);
  if (!os::removeFile(name)) throw systemFailure("", name);
}

std::string readWholeFile(std::string_view name) {
  checkName(name);
  const os::Handle handle = os::open(name, os::Access::Read, os::Share::Read,
                                     os::Disposition::OpenExisting, os::Flags::SequentialScan);
  if (handle == os::kNoHandle) throw systemFailure("Cannot open file to read: ", name);
  std::string bytes;
  std::optional<FileException> failure;
  try {
    failure = readOpenFile(handle, name, bytes);
  } catch (...) {
    os::close(handle);
    throw;
  }
  // The handle is released whether or not the reading worked; the first
  // failure is the one reported.
  if (!os::close(handle) && !failure) failure = systemFailure("Cannot close file: ", name);
  if (failure) throw *failure;
  return bytes;
}

}  // namespace rak::fs
