// rakfault: a test-only program that installs the converter's fault handler,
// holds a console message, and then faults on purpose in the way its one
// argument names. The end-to-end suite checks what the handler makes of it.
// Nothing like it is in the converter, whose input cannot choose a fault.
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/fault_handler.h"
#include "console/stream.h"

namespace {

volatile bool stopRecursion = false;
// Kept in variables so that the compiler cannot see the faults coming.
volatile std::uintptr_t invalidAddress = 16;
volatile int zero = 0;
volatile int minusOne = -1;
volatile int numerator = 7;
volatile int smallest = INT_MIN;
// Where each fault's result goes, so that no fault is optimized away.
volatile int sink = 0;

int recurseWithoutEnd(int depth) {
  if (stopRecursion) return 0;
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return recurseWithoutEnd(depth + 1) + frame[0];
}

// The divisions are meant to trap: the sanitizers' own checks must not
// catch them first.
__attribute__((no_sanitize("undefined"))) int divide(int dividend, int divisor) {
  return dividend / divisor;
}

// An instruction the processor refuses. On x86 the compiler's trap is one
// (ud2); on AArch64 it is a breakpoint (brk), so the permanently undefined
// instruction is named there.
void executeIllegalInstruction() {
#if defined(__aarch64__)
  asm volatile("udf #0");
#endif
  __builtin_trap();
}

// The signal an integer overflow is told by, sent to this process as the
// system would send it: Wine raises it for no real fault, and Linux on
// x86-64 sends it for none.
void raiseOverflowCode() {
#ifdef _WIN32
  ::RaiseException(EXCEPTION_INT_OVERFLOW, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#else
  siginfo_t info{};
  info.si_signo = SIGFPE;
  info.si_code = FPE_INTOVF;
  ::syscall(SYS_rt_sigqueueinfo, ::getpid(), SIGFPE, &info);
#endif
}

// False when the kind is unknown; a known kind does not return.
bool fault(std::string_view kind) {
  if (kind == "access") {
    sink = *reinterpret_cast<volatile int*>(invalidAddress);
  } else if (kind == "stack") {
    sink = recurseWithoutEnd(0);
  } else if (kind == "illegal") {
    executeIllegalInstruction();
  } else if (kind == "divide") {
    sink = divide(numerator, zero);
  } else if (kind == "overflow") {
    // The same trap as a division by zero: the quotient does not fit.
    sink = divide(smallest, minusOne);
  } else if (kind == "overflow-code") {
    raiseOverflowCode();
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: rakfault access|stack|illegal|divide|overflow|overflow-code\n", stderr);
    return 2;
  }
  rak::app::installFaultHandler();
  rak::console::consoleWrite(rak::console::standardConsole(), "held\n");
  return fault(argv[1]) ? 0 : 2;
}
