#include "fs/file.h"

#include <string>
#include <utility>

#include "fs/failures.h"
#include "fs/names.h"
#include "fs/os.h"

namespace rak::fs {

std::size_t Stream::read(char* buffer, std::size_t length) {
  if (!canRead_) throw ReadException("Stream is not readable");
  return readBlock(buffer, length);
}

std::size_t Stream::write(std::string_view bytes) {
  if (!canWrite_) throw WriteException("Stream is not writeable");
  return writeBlock(bytes.data(), bytes.size());
}

std::int64_t Stream::position() { return seekCurrent(0); }

bool Stream::atEnd() {
  if (endSeen_) return true;
  // A stream without positions cannot tell its end before a read finds it.
  if (!canSeek_) return false;
  const std::int64_t at = position();
  sizeAtLastEndTest_ = size();
  return at == sizeAtLastEndTest_;
}

// Nothing is buffered, so there is nothing to write out.
void Stream::flush() {}

void Stream::close() {
  if (!isOpen_) return;
  canRead_ = false;
  canWrite_ = false;
  canSeek_ = false;
  isOpen_ = false;
  endSeen_ = false;
  readFailed_ = false;
  sizeAtLastEndTest_ = -1;
}

File::File(std::string_view name, FileMode mode) { open(checkedName(name), mode); }

File::File(const CheckedName& name, FileMode mode) { open(name, mode); }

File::~File() { close(); }

// One request whatever the length: a read of an empty buffer delivers no
// byte, so it too counts as the end.
std::size_t File::readBlock(char* buffer, std::size_t length) {
  sizeSeenAtOpen_ = -1;
  const os::ReadResult got = os::read(handle_, buffer, length);
  // A failed read delivers nothing and counts as the end, like a read there;
  // the failure itself stays known until the stream is closed.
  if (got.count == 0) endSeen_ = true;
  if (!got.ok) readFailed_ = true;
  return got.count;
}

std::size_t File::writeBlock(const char* bytes, std::size_t length) {
  sizeSeenAtOpen_ = -1;
  return os::write(handle_, bytes, length);
}

std::int64_t File::seekCurrent(std::int64_t distance) {
  endSeen_ = false;
  const std::int64_t position = os::seekCurrent(handle_, distance);
  if (position < 0) throw SeekException("unable to move file pointer");
  return position;
}

// The size is not examined for failure: -1 then, which no position equals.
// Until the first read or write, the size that the open saw is the size a
// query would give: the first end test of a record needs no query of its own.
std::int64_t File::size() {
  if (sizeSeenAtOpen_ >= 0) return std::exchange(sizeSeenAtOpen_, -1);
  return os::size(handle_);
}

std::size_t File::read(char* buffer, std::size_t length) {
  if (!canRead_) return Stream::read(buffer, length);  // which refuses it
  return File::readBlock(buffer, length);
}

bool File::atEnd() {
  if (endSeen_ || !canSeek_) return Stream::atEnd();
  const std::int64_t at = File::seekCurrent(0);
  sizeAtLastEndTest_ = File::size();
  return at == sizeAtLastEndTest_;
}

void File::close() {
  Stream::close();
  sizeSeenAtOpen_ = -1;
  if (handle_ == os::kNoHandle) return;
  // Nothing is buffered, so a failing close loses nothing this stream holds.
  accessTimeMoved_ = os::close(handle_).accessTimeMoved;
  handle_ = os::kNoHandle;
}

void File::open(const CheckedName& name, FileMode mode) {
  close();
  accessTimeMoved_ = false;
  const bool reading = mode != FileMode::CreateOrTruncate;
  canRead_ = reading;
  canWrite_ = !reading;
  canSeek_ = true;
  const os::Opened opened =
      os::open(name, reading ? os::Access::Read : os::Access::Write, os::Share::ReadWrite,
               reading ? os::Disposition::OpenExisting : os::Disposition::CreateAlways,
               mode == FileMode::ReadKeepingAccessTime ? os::Flags::KeepAccessTime
                                                       : os::Flags::None);
  handle_ = opened.handle;
  sizeSeenAtOpen_ = opened.size;
  isOpen_ = handle_ != os::kNoHandle;
  if (!isOpen_) {
    canRead_ = canWrite_ = canSeek_ = false;
    throw OpenException("Cannot open or create file '" + std::string(name.name) + "'");
  }
}

}  // namespace rak::fs
