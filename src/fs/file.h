// An unbuffered file stream: each read and each write is one request to the
// system, so the caller chooses the block size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fs/checked_name.h"

namespace rak::fs {

enum class FileMode {
  // The existing file, from its first byte; readable only. On POSIX the
  // reading leaves the file's last-access time as it was where the system
  // allows it (the file's owner); Windows reads as it always has.
  ReadExisting,
  CreateOrTruncate,  // a new empty file, or the existing one emptied; writable only
  // As ReadExisting, but reading moves not the file's last-access time on any
  // platform: a tool that only looks at files must not change what a later
  // copy of their times gives. Where the system moves it all the same, the
  // time is put back as it was when the file is closed.
  ReadKeepingAccessTime,
};

class Stream {
 public:
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  virtual ~Stream() = default;

  // Up to `length` bytes into `buffer`; 0 at the end or on a failed read,
  // which readFailed() then tells apart.
  virtual std::size_t readBlock(char* buffer, std::size_t length) = 0;
  virtual std::size_t read(char* buffer, std::size_t length);
  // Writes `bytes`; the count written (0 when the write failed).
  virtual std::size_t writeBlock(const char* bytes, std::size_t length) = 0;
  virtual std::size_t write(std::string_view bytes);
  // Moves the position by `distance` from the current one; the new position.
  virtual std::int64_t seekCurrent(std::int64_t distance) = 0;
  virtual std::int64_t position();
  virtual std::int64_t size() = 0;
  virtual bool atEnd();
  virtual void flush();
  virtual void close();

  bool canRead() const noexcept { return canRead_; }
  bool canWrite() const noexcept { return canWrite_; }
  bool canSeek() const noexcept { return canSeek_; }
  bool isOpen() const noexcept { return isOpen_; }
  bool endSeen() const noexcept { return endSeen_; }
  // A read failed since the stream was opened: the bytes read are not the
  // whole file, though the failed read counted as its end.
  bool readFailed() const noexcept { return readFailed_; }
  // The size that the last end test asked for (-1 before any): what a
  // reader may size its buffer from without asking the system once more.
  std::int64_t sizeAtLastEndTest() const noexcept { return sizeAtLastEndTest_; }

 protected:
  bool canRead_ = false;
  bool canWrite_ = false;
  bool canSeek_ = false;
  bool isOpen_ = false;
  bool endSeen_ = false;
  bool readFailed_ = false;
  std::int64_t sizeAtLastEndTest_ = -1;
};

class File final : public Stream {
 public:
  // Opens `name`; raises OpenException "Cannot open or create file '<name>'".
  File(std::string_view name, FileMode mode);
  File(const CheckedName& name, FileMode mode);
  ~File() override;

  std::size_t readBlock(char* buffer, std::size_t length) override;
  std::size_t writeBlock(const char* bytes, std::size_t length) override;
  std::int64_t seekCurrent(std::int64_t distance) override;
  std::int64_t size() override;
  // The stream's read and end test, with the file's own calls made directly:
  // no virtual call for each block.
  std::size_t read(char* buffer, std::size_t length) override;
  bool atEnd() override;
  void close() override;

  // Once a file opened ReadKeepingAccessTime is closed: its reads moved its
  // last-access time, and the time could not be put back (the reader may
  // not set it). False before the close, and for every other mode.
  bool accessTimeMoved() const noexcept { return accessTimeMoved_; }

 private:
  void open(const CheckedName& name, FileMode mode);

  std::intptr_t handle_ = -1;  // the system's handle; -1 when there is none
  // The size the open saw, until the first size query, read or write; -1
  // when there is none to go by.
  std::int64_t sizeSeenAtOpen_ = -1;
  bool accessTimeMoved_ = false;  // told by the close
};

}  // namespace rak::fs
