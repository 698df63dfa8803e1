#include "fs/names.h"

#include <cstddef>
#include <string>
#include <utility>

#include "fs/os.h"
#include "fs/path.h"
#include "fs/testing.h"

#ifndef RAK_DRIVES_ROOT
#define RAK_DRIVES_ROOT "/mnt"
#endif

namespace rak::fs {

namespace {

std::string& drivesRootSetting() {
  static std::string root = RAK_DRIVES_ROOT;
  return root;
}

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

bool isAsciiLetter(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

char toLowerAscii(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

}  // namespace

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

std::string posixName(std::string_view name, std::string_view drivesRoot) {
  std::string result;
  result.reserve(name.size() + drivesRoot.size() + 3);
  std::string_view rest = name;
  if (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':') {
    result.append(drivesRoot).append("/").push_back(toLowerAscii(name[0]));
    rest = name.substr(2);
    if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') result.push_back('/');
  }
  // Copied whole, then mapped in one pass without branches (one the compiler
  // can vectorise): a deep folder climb hands every parent of a long name here.
  const std::size_t start = result.size();
  result.append(rest);
  char* const mapped = result.data() + start;
  for (std::size_t at = 0; at < rest.size(); ++at) {
    mapped[at] = mapped[at] == '\\' ? '/' : mapped[at];
  }
  return result;
}

std::string drivesRoot() { return drivesRootSetting(); }

void setDrivesRootForTesting(std::string root) { drivesRootSetting() = std::move(root); }

FileException systemFailure(std::string_view prefix, std::string_view name) {
  return systemFailure(prefix, name, os::lastError());
}

FileException systemFailure(std::string_view prefix, std::string_view name,
                            os::ErrorCode code) {
  std::string message(prefix);
  message.append(name).append(": ").append(os::errorText(code));
  return FileException(std::move(message), code);
}

}  // namespace rak::fs
