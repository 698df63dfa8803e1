#include "fs/names.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "common/failure.h"
#include "common/utf8.h"
#include "fs/os.h"

namespace rak::fs {

namespace {

// The length of the ASCII bytes `text` starts with, eight at a time: they are
// most of nearly every name, and each is a valid sequence by itself.
std::size_t asciiPrefixLength(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, 8);
    if ((word & kHighBits) != 0) break;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

}  // namespace

void startFileServices() { os::startup(); }

void validateUtf8(std::string_view name) {
  for (std::string_view rest = name; !rest.empty();) {
    rest.remove_prefix(asciiPrefixLength(rest));
    if (rest.empty()) return;
    const utf8::Sequence sequence = utf8::decode(rest);
    if (!sequence.valid) throw UtfException(static_cast<unsigned char>(rest[0]));
    rest.remove_prefix(sequence.length);
  }
}

void checkName(std::string_view name) {
  validateUtf8(name);
  if (name.find('\0') != std::string_view::npos) {
    throw systemFailure("", name, os::invalidNameCode());
  }
}

CheckedName checkedName(std::string_view name) {
  checkName(name);
  return os::systemName(name);
}

const CheckedName& checkedNameInto(std::string_view name, CheckedName& storage) {
  checkName(name);
  os::formSystemName(name, storage);
  return storage;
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

void raiseConversionFailure(os::ErrorCode code) {
  throw Exception("Couldn't convert string: " + os::errorText(code));
}

}  // namespace rak::fs
