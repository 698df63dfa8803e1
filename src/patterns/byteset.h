// A set of byte values as 256 bits: the members of a class, the bytes a
// single pattern byte stands for under "i", the first bytes of a match.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace rak::patterns {

struct ByteSet {
  std::array<std::uint64_t, 4> words{};

  bool has(std::uint8_t b) const noexcept { return (words[b >> 6] >> (b & 63)) & 1U; }
  void add(std::uint8_t b) noexcept { words[b >> 6] |= std::uint64_t{1} << (b & 63); }
  void remove(std::uint8_t b) noexcept { words[b >> 6] &= ~(std::uint64_t{1} << (b & 63)); }
  void addRange(std::uint8_t lo, std::uint8_t hi) noexcept {
    for (unsigned b = lo; b <= hi; ++b) add(static_cast<std::uint8_t>(b));
  }
  void addSet(const ByteSet& other) noexcept {
    for (int i = 0; i < 4; ++i) words[i] |= other.words[i];
  }
  // Keeps only the members that `other` has too.
  void keepOnly(const ByteSet& other) noexcept {
    for (int i = 0; i < 4; ++i) words[i] &= other.words[i];
  }
  void invert() noexcept {
    for (auto& w : words) w = ~w;
  }
  int count() const noexcept {
    int n = 0;
    for (auto w : words) n += std::popcount(w);
    return n;
  }
  bool empty() const noexcept { return (words[0] | words[1] | words[2] | words[3]) == 0; }
  // Exactly one member (cheaper than count() where popcount is a library call).
  bool isSingle() const noexcept {
    int nonZero = 0;
    for (auto w : words) {
      if (w == 0) continue;
      if ((w & (w - 1)) != 0) return false;
      ++nonZero;
    }
    return nonZero == 1;
  }
  bool intersects(const ByteSet& other) const noexcept {
    for (int i = 0; i < 4; ++i)
      if (words[i] & other.words[i]) return true;
    return false;
  }
  // The lowest member; only for a set that is not empty.
  std::uint8_t first() const noexcept {
    for (int i = 0; i < 4; ++i)
      if (words[i]) return static_cast<std::uint8_t>(i * 64 + std::countr_zero(words[i]));
    return 0;
  }
  // Every ASCII letter brings in its other case; no other byte folds.
  void foldAsciiCase() noexcept {
    for (unsigned b = 'A'; b <= 'Z'; ++b) {
      auto upper = static_cast<std::uint8_t>(b);
      auto lower = static_cast<std::uint8_t>(b + 32);
      if (has(upper) || has(lower)) {
        add(upper);
        add(lower);
      }
    }
  }
  friend bool operator==(const ByteSet&, const ByteSet&) = default;

  static ByteSet single(std::uint8_t b) noexcept {
    ByteSet s;
    s.add(b);
    return s;
  }
  static ByteSet all() noexcept {
    ByteSet s;
    s.invert();
    return s;
  }
  static ByteSet digits() noexcept {
    ByteSet s;
    s.addRange('0', '9');
    return s;
  }
  static ByteSet spaces() noexcept {  // space, TAB, LF, VT, FF, CR
    ByteSet s;
    s.add(' ');
    s.addRange('\t', '\r');
    return s;
  }
  static ByteSet wordBytes() noexcept {
    ByteSet s;
    s.addRange('a', 'z');
    s.addRange('A', 'Z');
    s.addRange('0', '9');
    s.add('_');
    return s;
  }
};

inline bool isWordByte(std::uint8_t b) noexcept {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

inline std::uint8_t foldAscii(std::uint8_t b) noexcept {
  return (b >= 'A' && b <= 'Z') ? static_cast<std::uint8_t>(b + 32) : b;
}

}  // namespace rak::patterns
