#include "fs/names.h"

#include <cstddef>
#include <string>
#include <utility>

#include "common/failure.h"
#include "common/utf8.h"
#include "fs/os.h"

namespace rak::fs {

void startFileServices() { os::startup(); }

void validateUtf8(std::string_view name) {
  for (std::string_view rest = name; !rest.empty();) {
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
