#include "fs/whole_file.h"

#include <optional>
#include <string>

#include "fs/failures.h"
#include "fs/names.h"
#include "fs/os.h"

namespace rak::fs {

namespace {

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

std::string readWholeFile(std::string_view name) {
  const os::Handle handle = os::open(checkedName(name), os::Access::Read, os::Share::Read,
                                     os::Disposition::OpenExisting, os::Flags::SequentialScan)
                                .handle;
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
  if (!os::close(handle).ok && !failure) failure = systemFailure("Cannot close file: ", name);
  if (failure) throw *failure;
  return bytes;
}

}  // namespace rak::fs
