#include "windows_names.h"

#include <algorithm>
#include <array>

#include "common/utf8.h"

namespace rak::plan {

namespace {

constexpr std::size_t kLongestPart = 255;
constexpr std::size_t kMaxPath = 260;  // MAX_PATH, the terminating zero included

std::size_t nameStart(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? 0 : cut + 1;
}

char upperAscii(char byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : byte;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view withoutTrailingDotsAndBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.remove_suffix(1);
  return text;
}

bool isDeviceName(std::string_view name) {
  const std::string_view stem = withoutTrailingBlanks(name.substr(0, name.find('.')));
  static constexpr std::array<std::string_view, 6> kFixed = {"CON", "PRN", "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kFixed) {
    if (equalIgnoringAsciiCase(stem, device)) return true;
  }
  if (stem.size() < 4) return false;
  const std::string_view family = stem.substr(0, 3);
  if (!equalIgnoringAsciiCase(family, "COM") && !equalIgnoringAsciiCase(family, "LPT")) {
    return false;
  }
  const std::string_view number = stem.substr(3);
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  // The superscript digits one, two and three: U+00B9, U+00B2, U+00B3.
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

bool isRefusedByte(unsigned char byte) {
  return byte < 0x20 || byte == '<' || byte == '>' || byte == '"' || byte == '|' ||
         byte == '?' || byte == '*';
}

// The longest part of a path cut at backslashes and slashes, in UTF-16 units.
std::size_t longestPart(std::string_view path) {
  std::size_t longest = 0;
  while (true) {
    const std::size_t cut = path.find_first_of("\\/");
    longest = std::max(longest, utf16Length(path.substr(0, cut)));
    if (cut == std::string_view::npos) return longest;
    path.remove_prefix(cut + 1);
  }
}

char32_t upperCodePoint(char32_t point) {
  if (point >= U'a' && point <= U'z') return point - 0x20;
  if (point >= 0xE0 && point <= 0xFE && point != 0xF7) return point - 0x20;
  if (point == 0xFF) return 0x178;
  if (point >= 0x3B1 && point <= 0x3C9 && point != 0x3C2) return point - 0x20;
  if (point >= 0x430 && point <= 0x44F) return point - 0x20;
  if (point >= 0x450 && point <= 0x45F) return point - 0x50;
  return point;
}

void appendUtf8(std::string& text, char32_t point) {
  if (point < 0x80) {
    text.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (point >> 6)));
    text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xE0 | (point >> 12)));
    text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

// Letters of two-byte sequences folded; every other sequence copied.
std::string upperCase(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const utf8::Sequence sequence = utf8::decode(text.substr(at));
    if (sequence.length == 1) {
      folded.push_back(upperAscii(text[at]));
    } else if (sequence.length == 2) {
      appendUtf8(folded, upperCodePoint(sequence.codePoint));
    } else {
      folded.append(text.substr(at, sequence.length));
    }
    at += sequence.length;
  }
  return folded;
}

}  // namespace

std::size_t utf16Length(std::string_view text) { return utf8::utf16Length(text); }

WindowsName examineWindowsName(std::string_view outputPath) {
  const std::string_view name = outputPath.substr(nameStart(outputPath));
  WindowsName result;
  result.device = isDeviceName(name);
  result.refusedBytes = std::any_of(name.begin(), name.end(), [](char byte) {
    return isRefusedByte(static_cast<unsigned char>(byte));
  });
  result.stripsEnd = !name.empty() && (name.back() == '.' || name.back() == ' ');
  result.longPart = longestPart(outputPath) > kLongestPart;
  result.longPath = utf16Length(outputPath) >= kMaxPath;
  return result;
}

std::string windowsFileKey(std::string_view outputPath) {
  const std::size_t start = nameStart(outputPath);
  const std::string_view kept = withoutTrailingDotsAndBlanks(outputPath.substr(start));
  return upperCase(outputPath.substr(0, start)) + upperCase(kept);
}

}  // namespace rak::plan
