// The failures the file-system services raise.
#pragma once

#include <cstdint>
#include <string>

#include "common/failure.h"

namespace rak::fs {

// A failed service; carries the system error code it was raised on.
class FileException : public Exception {
 public:
  FileException(std::string message, std::int64_t systemCode)
      : Exception(std::move(message)), systemCode_(systemCode) {}
  std::int64_t systemCode() const noexcept { return systemCode_; }
  const char* className() const noexcept override { return "rak::fs::FileException"; }

 private:
  std::int64_t systemCode_;
};

// A name that is not valid UTF-8. Its report names the byte that begins the
// bad sequence: "Invalid UTF sequence: 131".
class UtfException : public Exception {
 public:
  // The message, stray "4" included, is the one this failure has always
  // carried, and callers that read message() compare it byte for byte; so it
  // stays. The report shows reportText() instead.
  explicit UtfException(unsigned char badByte)
      : Exception("4invalid UTF-8 sequence"), badByte_(badByte) {}
  unsigned char badByte() const noexcept { return badByte_; }
  const char* className() const noexcept override { return "rak::fs::UtfException"; }
  std::string reportText() const override {
    return "Invalid UTF sequence: " + std::to_string(static_cast<unsigned>(badByte_));
  }

 private:
  unsigned char badByte_;
};

class StreamException : public Exception {
 public:
  using Exception::Exception;
  const char* className() const noexcept override { return "rak::fs::StreamException"; }
};

class StreamFileException : public StreamException {
 public:
  using StreamException::StreamException;
  const char* className() const noexcept override { return "rak::fs::StreamFileException"; }
};

class OpenException : public StreamFileException {
 public:
  using StreamFileException::StreamFileException;
  const char* className() const noexcept override { return "rak::fs::OpenException"; }
};

class ReadException : public StreamException {
 public:
  using StreamException::StreamException;
  const char* className() const noexcept override { return "rak::fs::ReadException"; }
};

class WriteException : public StreamException {
 public:
  using StreamException::StreamException;
  const char* className() const noexcept override { return "rak::fs::WriteException"; }
};

class SeekException : public StreamException {
 public:
  using StreamException::StreamException;
  const char* className() const noexcept override { return "rak::fs::SeekException"; }
};

}  // namespace rak::fs
