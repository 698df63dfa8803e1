#include "fs/device_names.h"

#include <array>
#include <cstddef>

namespace rak::fs {

namespace {

char toUpperAscii(char byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : byte;
}

bool equalsIgnoringCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (toUpperAscii(text[at]) != upper[at]) return false;
  }
  return true;
}

// A digit as the port names take it: 0 to 9, or the UTF-8 superscript 1, 2
// or 3 (U+00B9, U+00B2, U+00B3).
bool isPortDigit(std::string_view digit) {
  if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// Whether one piece of a name, up to its first dot and without trailing
// blanks, spells a device.
bool isDevicePiece(std::string_view piece) {
  piece = piece.substr(0, piece.find('.'));
  while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL",
                                                               "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (equalsIgnoringCase(piece, device)) return true;
  }
  if (piece.size() < 4) return false;
  const std::string_view family = piece.substr(0, 3);
  return (equalsIgnoringCase(family, "COM") || equalsIgnoringCase(family, "LPT")) &&
         isPortDigit(piece.substr(3));
}

}  // namespace

// The colon counts as a cut too: it ends a drive designation ("C:nul"), and
// Windows reads "NUL:" and "NUL:.txt" as the device as well.
bool namesWindowsDevice(std::string_view name) {
  const std::size_t separator = name.find_last_of("\\/");
  std::string_view rest = separator == std::string_view::npos ? name : name.substr(separator + 1);
  for (;;) {
    const std::size_t colon = rest.find(':');
    if (isDevicePiece(rest.substr(0, colon))) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace rak::fs
