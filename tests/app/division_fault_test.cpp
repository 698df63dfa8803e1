// Telling a divisor of zero from a quotient too large, by the divisor the
// faulting DIV or IDIV names: a register, or memory through each way of
// forming an address.
#include "app/division_fault.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace rak::app {
namespace {

enum Register { Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi, R8, R9, R10, R11, R12, R13, R14, R15 };

// Where a case puts its divisor: `registers` and `memory` start zero.
using Placement =
    std::function<void(GeneralRegisters& registers, unsigned char* memory, std::uint64_t divisor)>;

Placement inRegister(Register r) {
  return [r](GeneralRegisters& registers, unsigned char*, std::uint64_t divisor) {
    registers[r] = divisor;
  };
}

// In memory at `offset`, reached through `base` (and `index` times `scale`
// holding 1 when given).
Placement inMemory(std::size_t offset, Register base, int index = -1, unsigned scale = 1) {
  return [=](GeneralRegisters& registers, unsigned char* memory, std::uint64_t divisor) {
    std::memcpy(memory + offset, &divisor, sizeof divisor);
    registers[base] = reinterpret_cast<std::uintptr_t>(memory);
    if (index >= 0) {
      registers[index] = 1;
      registers[base] -= scale;
    }
  };
}

struct DivisionCase {
  std::string what;
  std::vector<unsigned char> code;
  Placement divisor;
};

TEST(DivisionFaultTest, TheDivisorTellsZeroFromOverflow) {
  const std::vector<DivisionCase> cases = {
      {"idiv ecx", {0xF7, 0xF9}, inRegister(Rcx)},
      {"div esi", {0xF7, 0xF6}, inRegister(Rsi)},
      {"idiv r8d", {0x41, 0xF7, 0xF8}, inRegister(R8)},
      {"idiv rcx", {0x48, 0xF7, 0xF9}, inRegister(Rcx)},
      {"idiv cx", {0x66, 0xF7, 0xF9}, inRegister(Rcx)},
      {"idiv cl", {0xF6, 0xF9}, inRegister(Rcx)},
      {"idiv sil (a REX prefix)", {0x40, 0xF6, 0xFE}, inRegister(Rsi)},
      {"lock idiv ecx", {0xF0, 0xF7, 0xF9}, inRegister(Rcx)},
      {"idiv dword [rbp+8]", {0xF7, 0x7D, 0x08}, inMemory(8, Rbp)},
      {"idiv dword [rsp+4]", {0xF7, 0x7C, 0x24, 0x04}, inMemory(4, Rsp)},
      {"idiv dword [rdi]", {0xF7, 0x3F}, inMemory(0, Rdi)},
      {"idiv dword [r12]", {0x41, 0xF7, 0x3C, 0x24}, inMemory(0, R12)},
      {"idiv dword [r13+0]", {0x41, 0xF7, 0x7D, 0x00}, inMemory(0, R13)},
      {"idiv dword [rbx+512]", {0xF7, 0xBB, 0x00, 0x02, 0x00, 0x00}, inMemory(512, Rbx)},
      {"idiv qword [rax+rcx*8+16]", {0x48, 0xF7, 0x7C, 0xC8, 0x10}, inMemory(16, Rax, Rcx, 8)},
      {"idiv byte [rdx+r9*2]", {0x42, 0xF6, 0x3C, 0x4A}, inMemory(0, Rdx, R9, 2)},
  };
  for (const DivisionCase& c : cases) {
    for (const std::uint64_t divisor : {std::uint64_t{0}, ~std::uint64_t{0}}) {
      GeneralRegisters registers{};
      alignas(8) unsigned char memory[1024] = {};
      c.divisor(registers, memory, divisor);
      EXPECT_EQ(classifyDivisionFault(c.code.data(), registers),
                divisor == 0 ? DivisionFault::ByZero : DivisionFault::Overflow)
          << c.what << " by " << divisor;
    }
  }
}

// Only the divisor's own width counts: the rest of its register is not read.
TEST(DivisionFaultTest, ReadsTheDivisorAtItsWidth) {
  const unsigned char idivEcx[] = {0xF7, 0xF9};
  const unsigned char idivCh[] = {0xF6, 0xFD};  // without REX, byte register 5 is CH
  GeneralRegisters registers{};
  registers[Rcx] = 0xFFFF'FFFF'0000'0000;
  EXPECT_EQ(classifyDivisionFault(idivEcx, registers), DivisionFault::ByZero);
  registers[Rcx] = 0x00FF;
  EXPECT_EQ(classifyDivisionFault(idivCh, registers), DivisionFault::ByZero);
  registers[Rcx] = 0xFF00;
  EXPECT_EQ(classifyDivisionFault(idivCh, registers), DivisionFault::Overflow);
}

// The address is the next instruction's, plus the offset.
TEST(DivisionFaultTest, ReadsADivisorRelativeToTheInstruction) {
  alignas(8) unsigned char code[16] = {0xF7, 0x3D, 0x02, 0x00, 0x00, 0x00};  // [rip+2]
  const GeneralRegisters registers{};
  EXPECT_EQ(classifyDivisionFault(code, registers), DivisionFault::ByZero);
  code[8] = 1;
  EXPECT_EQ(classifyDivisionFault(code, registers), DivisionFault::Overflow);
}

TEST(DivisionFaultTest, AnythingElseIsUnknown) {
  const std::vector<std::vector<unsigned char>> others = {
      {0x89, 0xC8},              // mov eax, ecx
      {0xF7, 0xE1},              // mul ecx
      {0xF7, 0xD9},              // neg ecx
      {0x64, 0xF7, 0x38},        // idiv dword fs:[rax]
      {0x67, 0xF7, 0x38},        // idiv dword [eax]
      {0x66, 0x66, 0x66, 0x66, 0xF7, 0xF9},  // more prefixes than a division has here
  };
  const GeneralRegisters registers{};
  for (const auto& code : others) {
    EXPECT_EQ(classifyDivisionFault(code.data(), registers), DivisionFault::Unknown)
        << std::hex << static_cast<int>(code[0]);
  }
}

}  // namespace
}  // namespace rak::app
