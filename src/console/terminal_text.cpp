#include "console/terminal_text.h"

#include <algorithm>
#include <initializer_list>

#include "common/utf8.h"

namespace rak::console {

namespace {

constexpr std::string_view kCutMark = "...";

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Marks that reorder the text shown around them.
bool isBidirectionalControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

struct Range {
  char32_t first;
  char32_t last;
};

bool inRanges(char32_t c, std::initializer_list<Range> ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// Columns a character takes: none for combining marks and zero-width
// characters, two for the East Asian wide blocks and the common emoji. A
// character counted too wide only leaves the line a little short.
std::size_t characterColumns(char32_t c) {
  if (inRanges(c, {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
                   {0x064B, 0x065F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200D},
                   {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}})) {
    return 0;
  }
  if (inRanges(c, {{0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC},
                   {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x26AA, 0x26AB},
                   {0x26BD, 0x26BE}, {0x26F5, 0x26FA}, {0x2705, 0x2705}, {0x270A, 0x270B},
                   {0x2728, 0x2728}, {0x274C, 0x274C}, {0x2753, 0x2757}, {0x2795, 0x2797},
                   {0x2B1B, 0x2B1C}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
                   {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3},
                   {0xF900, 0xFAFF}, {0xFE10, 0xFE19}, {0xFE30, 0xFE6F}, {0xFF00, 0xFF60},
                   {0xFFE0, 0xFFE6}, {0x16FE0, 0x18AFF}, {0x1B000, 0x1B2FF}, {0x1F000, 0x1FAFF},
                   {0x20000, 0x3FFFD}})) {
    return 2;
  }
  return 1;
}

void appendHex(std::string& out, char32_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// Calls `take(shown, columns)` for each character of `bytes`, as
// terminalSafeText shows it and with the columns that takes.
template <typename Take>
void forEachShownCharacter(std::string_view bytes, Take&& take) {
  std::string escape;
  while (!bytes.empty()) {
    const utf8::Sequence character = utf8::decode(bytes);
    const std::string_view source = bytes.substr(0, character.length);
    bytes.remove_prefix(character.length);
    if (character.valid && !isControl(character.codePoint) &&
        !isBidirectionalControl(character.codePoint)) {
      take(source, characterColumns(character.codePoint));
      continue;
    }
    escape.clear();
    if (!character.valid || character.codePoint < 0x80) {
      escape += "\\x";
      appendHex(escape, static_cast<unsigned char>(source[0]), 2);
    } else {
      escape += "\\u";
      appendHex(escape, character.codePoint, 4);
    }
    take(std::string_view(escape), escape.size());
  }
}

}  // namespace

std::string terminalSafeText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  forEachShownCharacter(bytes, [&text](std::string_view shown, std::size_t) { text += shown; });
  return text;
}

std::string shownName(std::string_view name, std::size_t columns) {
  std::size_t total = 0;
  forEachShownCharacter(name, [&total](std::string_view, std::size_t width) { total += width; });
  if (total <= columns) return terminalSafeText(name);
  if (columns <= kCutMark.size()) return std::string(kCutMark.substr(0, columns));
  // Characters are dropped from the front until the rest fits beside the mark.
  const std::size_t toDrop = total - (columns - kCutMark.size());
  std::size_t dropped = 0;
  std::string shown(kCutMark);
  forEachShownCharacter(name, [&](std::string_view character, std::size_t width) {
    if (dropped < toDrop) {
      dropped += width;
    } else {
      shown += character;
    }
  });
  return shown;
}

}  // namespace rak::console
