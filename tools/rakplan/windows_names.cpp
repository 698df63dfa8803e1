#include "windows_names.h"

#include <algorithm>

#include "common/utf8.h"
#include "fs/device_names.h"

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

std::string_view withoutTrailingDotsAndBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.remove_suffix(1);
  return text;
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
    longest = std::max(longest, utf8::utf16Length(path.substr(0, cut)));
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

WindowsName examineWindowsName(std::string_view outputPath) {
  const std::string_view name = outputPath.substr(nameStart(outputPath));
  WindowsName result;
  // The very test the Win32 back-end refuses a name with.
  result.device = fs::namesWindowsDevice(outputPath);
  result.refusedBytes = std::any_of(name.begin(), name.end(), [](char byte) {
    return isRefusedByte(static_cast<unsigned char>(byte));
  });
  result.stripsEnd = !name.empty() && (name.back() == '.' || name.back() == ' ');
  result.longPart = longestPart(outputPath) > kLongestPart;
  result.longPath = utf8::utf16Length(outputPath) >= kMaxPath;
  return result;
}

std::string windowsFileKey(std::string_view outputPath) {
  const std::size_t start = nameStart(outputPath);
  const std::string_view kept = withoutTrailingDotsAndBlanks(outputPath.substr(start));
  return upperCase(outputPath.substr(0, start)) + upperCase(kept);
}

}  // namespace rak::plan
