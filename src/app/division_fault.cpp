#include "app/division_fault.h"

#include <cstddef>
#include <cstring>

namespace rak::app {

namespace {

constexpr unsigned char kOperandSizePrefix = 0x66;

// Prefixes that change nothing this reading needs: LOCK, REP, and the
// segments that are flat in 64-bit mode.
bool isIgnoredPrefix(unsigned char byte) {
  return byte == 0xF0 || byte == 0xF2 || byte == 0xF3 || byte == 0x26 || byte == 0x2E ||
         byte == 0x36 || byte == 0x3E;
}

template <typename Value>
Value readAt(const unsigned char* bytes) {
  Value value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::uint64_t readDivisor(std::uint64_t address, std::size_t width) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(address));
  switch (width) {
    case 1: return readAt<std::uint8_t>(bytes);
    case 2: return readAt<std::uint16_t>(bytes);
    case 4: return readAt<std::uint32_t>(bytes);
    default: return readAt<std::uint64_t>(bytes);
  }
}

}  // namespace

DivisionFault classifyDivisionFault(const unsigned char* code,
                                    const GeneralRegisters& registers) noexcept {
  std::size_t at = 0;
  bool operandSize16 = false;
  for (;; ++at) {
    if (at == 4) return DivisionFault::Unknown;
    if (code[at] == kOperandSizePrefix) {
      operandSize16 = true;
    } else if (!isIgnoredPrefix(code[at])) {
      break;
    }
  }
  const unsigned char rex = (code[at] & 0xF0) == 0x40 ? code[at++] : 0;
  const unsigned char opcode = code[at++];
  if (opcode != 0xF6 && opcode != 0xF7) return DivisionFault::Unknown;
  const unsigned char modrm = code[at++];
  const unsigned operation = (modrm >> 3) & 7;  // 6: DIV, 7: IDIV
  if (operation < 6) return DivisionFault::Unknown;
  const unsigned mode = modrm >> 6;
  const unsigned rm = modrm & 7;
  const unsigned rexB = (rex & 1) << 3;
  const std::size_t width = opcode == 0xF6 ? 1 : (rex & 8) != 0 ? 8 : operandSize16 ? 2 : 4;

  std::uint64_t divisor = 0;
  if (mode == 3) {
    // Without REX, byte registers 4 to 7 are AH, CH, DH and BH.
    divisor = width == 1 && rex == 0 && rm >= 4 ? registers[rm - 4] >> 8 : registers[rm | rexB];
  } else {
    std::uint64_t address = 0;
    if (rm == 4) {
      const unsigned char sib = code[at++];
      const unsigned index = ((sib >> 3) & 7) | ((rex & 2) << 2);
      const unsigned base = (sib & 7) | rexB;
      if (index != 4) address = registers[index] << (sib >> 6);
      if ((base & 7) == 5 && mode == 0) {
        address += static_cast<std::uint64_t>(readAt<std::int32_t>(code + at));
        at += 4;
      } else {
        address += registers[base];
      }
    } else if (rm == 5 && mode == 0) {
      // Relative to the next instruction; these take no immediate operand.
      const auto offset = readAt<std::int32_t>(code + at);
      at += 4;
      address = reinterpret_cast<std::uintptr_t>(code + at) + static_cast<std::uint64_t>(offset);
    } else {
      address = registers[rm | rexB];
    }
    if (mode == 1) address += static_cast<std::uint64_t>(static_cast<std::int8_t>(code[at]));
    if (mode == 2) address += static_cast<std::uint64_t>(readAt<std::int32_t>(code + at));
    divisor = readDivisor(address, width);
  }
  if (width < 8) divisor &= (std::uint64_t{1} << (8 * width)) - 1;
  return divisor == 0 ? DivisionFault::ByZero : DivisionFault::Overflow;
}

}  // namespace rak::app
