#include <windows.h>

#include "app/fault_handler.h"
#include "app/toplevel.h"

namespace rak::app {

namespace {

// Stack kept back on the main thread for the handler: after a stack overflow
// it runs in what is left, and writing the report takes a few kilobytes.
constexpr ULONG kStackKeptForHandler = 64 * 1024;

// Every fault the handler covers is reported as an invalid memory access.
constexpr std::string_view kFaultReport = "rak::FaultError: Access Violation";

bool isProcessorFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    // The same trap as a division by zero, for a quotient that does not fit
    // (the smallest integer divided by -1).
    case EXCEPTION_INT_OVERFLOW:
      return true;
    default:
      return false;
  }
}

// Called before any frame's own handler, so it also sees a fault deep in a
// stack that has no room left for a search through the frames. Everything
// else (the C++ exceptions among them) passes on untouched.
LONG WINAPI onProcessorFault(EXCEPTION_POINTERS* fault) {
  if (!isProcessorFault(fault->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  reportFault(kFaultReport);
  // Ends the process at once: no exit handler runs on a state the fault
  // may have left half-changed (the console stream was written out above).
  ::TerminateProcess(::GetCurrentProcess(), 1);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void installFaultHandler() {
  static_cast<void>(console::standardOutputDevice());
  ULONG kept = kStackKeptForHandler;
  ::SetThreadStackGuarantee(&kept);
  ::AddVectoredExceptionHandler(1, onProcessorFault);
}

}  // namespace rak::app
