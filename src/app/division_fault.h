// The two integer-division faults told apart on x86-64, where the processor
// raises one trap for a divisor of zero and for a quotient too large for its
// register (the smallest integer divided by -1). Linux reports both as a
// division by zero; the divisor, read from the instruction that faulted,
// tells which it was.
#pragma once

#include <cstdint>

namespace rak::app {

enum class DivisionFault { ByZero, Overflow, Unknown };

// The processor's sixteen general registers in its own numbering: rax, rcx,
// rdx, rbx, rsp, rbp, rsi, rdi, r8 to r15.
using GeneralRegisters = std::uint64_t[16];

// Which fault the DIV or IDIV instruction at `code` made, from its divisor:
// a register, or memory the processor has just read. Unknown when `code`
// holds no such instruction in a form read here (a segment or address-size
// prefix, say). Reads at most 15 bytes of `code`; safe inside a fault
// handler.
DivisionFault classifyDivisionFault(const unsigned char* code,
                                    const GeneralRegisters& registers) noexcept;

}  // namespace rak::app
