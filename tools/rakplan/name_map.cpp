#include "name_map.h"

#include <cstring>
#include <random>

namespace rak::plan {

namespace {

std::uint64_t rotate(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;
};

void sipRound(SipState& s) {
  s.v0 += s.v1;
  s.v1 = rotate(s.v1, 13) ^ s.v0;
  s.v0 = rotate(s.v0, 32);
  s.v2 += s.v3;
  s.v3 = rotate(s.v3, 16) ^ s.v2;
  s.v0 += s.v3;
  s.v3 = rotate(s.v3, 21) ^ s.v0;
  s.v2 += s.v1;
  s.v1 = rotate(s.v1, 17) ^ s.v2;
  s.v2 = rotate(s.v2, 32);
}

void absorb(SipState& s, std::uint64_t word) {
  s.v3 ^= word;
  sipRound(s);
  sipRound(s);
  s.v0 ^= word;
}

// Eight bytes (or fewer, zero-filled above) as a little-endian word.
std::uint64_t littleEndianWord(const char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) {
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return word;
}

}  // namespace

HashKey randomHashKey() {
  std::random_device system;
  auto word = [&system] { return (std::uint64_t{system()} << 32) ^ system(); };
  return {word(), word()};
}

std::uint64_t nameHash(const HashKey& key, std::string_view bytes) {
  SipState s{key.first ^ 0x736f6d6570736575u, key.second ^ 0x646f72616e646f6du,
             key.first ^ 0x6c7967656e657261u, key.second ^ 0x7465646279746573u};
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) absorb(s, littleEndianWord(bytes.data() + at, 8));
  absorb(s, littleEndianWord(bytes.data() + whole, bytes.size() - whole) |
                (static_cast<std::uint64_t>(bytes.size()) << 56));
  s.v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) sipRound(s);
  const std::uint64_t hash = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  return hash == 0 ? 1 : hash;
}

}  // namespace rak::plan
