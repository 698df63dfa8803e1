#include "fs/path.h"

#include <optional>
#include <string>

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

std::string parentPath(std::string_view path) {
  const std::size_t at = path.find_last_of(":\\/");
  if (at == std::string_view::npos) return ".";
  if (path[at] == ':') return std::string(path.substr(0, at + 1));
  if (at == 0) return std::string(path.substr(0, 1));
  if (path[at - 1] == ':') return std::string(path.substr(0, at + 1));
  return std::string(path.substr(0, at));
}

bool pathExists(std::string_view name) {
  checkName(name);
  return os::exists(name);
}

void mkdirRecurse(std::string_view path) {
  checkName(path);
  const std::string parent = parentPath(path);
  if (!pathExists(parent)) {
    // The drive itself is missing: nothing can be created on it.
    if (looksLikeDriveRoot(parent)) throw systemFailure("", parent);
    // A name ending in a colon is its own parent; climbing would never end.
    if (parent == path) throw systemFailure("", path);
    mkdirRecurse(parent);
  }
  if (!os::createFolder(path)) throw systemFailure("", path);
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
