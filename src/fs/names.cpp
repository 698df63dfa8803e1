#include "fs/names.h"

#include <cstddef>
#include <string>
#include <utility>

#include "common/failure.h"
#include "fs/os.h"

namespace rak::fs {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The number of bytes of the sequence a lead byte begins; 0 when the byte
// cannot begin one (a continuation byte, or five or more leading one bits).
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 0;
}

// Whether the well-formed-looking sequence at `bytes` names a code point that
// UTF-8 may carry in that length: no overlong form, no surrogate, nothing
// above U+10FFFF.
bool isAllowedSequence(const unsigned char* bytes, std::size_t length) {
  const unsigned char lead = bytes[0];
  const unsigned char second = bytes[1];
  switch (length) {
    case 2:
      return lead >= 0xC2;
    case 3:
      if (lead == 0xE0) return second >= 0xA0;
      if (lead == 0xED) return second < 0xA0;  // U+D800..U+DFFF
      return true;
    default:
      if (lead == 0xF0) return second >= 0x90;
      if (lead == 0xF4) return second < 0x90;  // above U+10FFFF
      return lead < 0xF4;
  }
}

}  // namespace

void startFileServices() { os::startup(); }

void validateUtf8(std::string_view name) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  std::size_t at = 0;
  while (at < name.size()) {
    const std::size_t length = sequenceLength(bytes[at]);
    bool good = length != 0 && at + length <= name.size();
    for (std::size_t i = 1; good && i < length; ++i) good = isContinuation(bytes[at + i]);
    if (good && length > 1) good = isAllowedSequence(bytes + at, length);
    if (!good) throw UtfException(bytes[at]);
    at += length;
  }
}

void checkName(std::string_view name) {
  validateUtf8(name);
  if (name.find('\0') != std::string_view::npos) {
    throw systemFailure("", name, os::invalidNameCode());
  }
}

FileException systemFailure(std::string_view prefix, std::string_view name) {
  return systemFailure(prefix, name, os::lastError());
}

FileException systemFailure(std::string_view prefix, std::string_view name,
                            os::ErrorCode code) {
  std::string message(prefix);
  message.append(name).append(": ").append(os::errorText(code));
  return FileException(std::move(message), code);
}

namespace os {

void raiseConversionFailure(ErrorCode code) {
  throw Exception("Couldn't convert string: " + errorText(code));
}

}  // namespace os

}  // namespace rak::fs
