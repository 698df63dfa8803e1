#include "common/utf8.h"

namespace rak::utf8 {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

struct Lead {
  std::size_t length;  // 0: the byte begins no sequence
  char32_t bits;       // the code point's bits the lead byte carries
  char32_t least;      // the smallest code point the length may carry
};

Lead leadOf(unsigned char byte) {
  if (byte < 0x80) return {1, byte, 0};
  if (byte < 0xC0) return {0, 0, 0};
  if (byte < 0xE0) return {2, byte & 0x1Fu, 0x80};
  if (byte < 0xF0) return {3, byte & 0x0Fu, 0x800};
  if (byte < 0xF8) return {4, byte & 0x07u, 0x10000};
  return {0, 0, 0};
}

}  // namespace

Sequence decode(std::string_view bytes) noexcept {
  const auto first = static_cast<unsigned char>(bytes[0]);
  const Sequence invalid{first, 1, false};
  const Lead lead = leadOf(first);
  if (lead.length == 0 || bytes.size() < lead.length) return invalid;
  char32_t codePoint = lead.bits;
  for (std::size_t i = 1; i < lead.length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (!isContinuation(next)) return invalid;
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  if (codePoint < lead.least || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return invalid;
  }
  return {codePoint, lead.length, true};
}

std::size_t utf16Length(std::string_view text) noexcept {
  std::size_t units = 0;
  while (!text.empty()) {
    const Sequence sequence = decode(text);
    units += sequence.valid ? utf16Length(sequence.codePoint) : 1;
    text.remove_prefix(sequence.length);
  }
  return units;
}

std::size_t encodeUtf16(char32_t codePoint, char16_t* out) noexcept {
  if (codePoint <= 0xFFFF) {
    out[0] = static_cast<char16_t>(codePoint);
    return 1;
  }
  const char32_t above = codePoint - 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (above >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (above & 0x3FF));
  return 2;
}

}  // namespace rak::utf8
