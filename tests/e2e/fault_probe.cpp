// rakfault: a test-only program that installs the converter's fault handler,
// holds a console message, and then faults on purpose in the way its one
// argument names. The end-to-end suite checks what the handler makes of it.
// Nothing like it is in the converter, whose input cannot choose a fault.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/fault_handler.h"
#include "run/console.h"

namespace {

volatile bool stopRecursion = false;
// Kept in variables so that the compiler cannot see the faults coming.
volatile std::uintptr_t invalidAddress = 16;
volatile int zero = 0;
volatile int numerator = 7;
// Where each fault's result goes, so that no fault is optimized away.
volatile int sink = 0;

int recurseWithoutEnd(int depth) {
  if (stopRecursion) return 0;
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return recurseWithoutEnd(depth + 1) + frame[0];
}

// False when the kind is unknown; a known kind does not return.
bool fault(std::string_view kind) {
  if (kind == "access") {
    sink = *reinterpret_cast<volatile int*>(invalidAddress);
  } else if (kind == "stack") {
    sink = recurseWithoutEnd(0);
  } else if (kind == "illegal") {
    __builtin_trap();
  } else if (kind == "divide") {
    sink = numerator / zero;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: rakfault access|stack|illegal|divide\n", stderr);
    return 2;
  }
  rak::app::installFaultHandler();
  rak::run::consoleWrite(rak::run::standardConsole(), "held\n");
  return fault(argv[1]) ? 0 : 2;
}
