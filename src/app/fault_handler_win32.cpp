#include <windows.h>

#include <string_view>

#include "app/fault_handler.h"
#include "app/toplevel.h"
#include "console/handles.h"

namespace rak::app {

namespace {

// Stack kept back on the main thread for the handler: after a stack overflow
// it runs in what is left, and writing the report takes a few kilobytes.
constexpr ULONG kStackKeptForHandler = 64 * 1024;

// The report of each fault the handler covers, with the same name on every
// platform for the same kind; empty for everything else.
std::string_view faultReportText(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "rak::FaultError: Access Violation";
    case EXCEPTION_STACK_OVERFLOW:
      return "rak::FaultError: Stack Overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "rak::FaultError: Illegal Instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "rak::FaultError: Integer Divide by Zero";
    // The same trap as a division by zero, for a quotient that does not fit
    // (the smallest integer divided by -1).
    case EXCEPTION_INT_OVERFLOW:
      return "rak::FaultError: Integer Overflow";
    default:
      return {};
  }
}

// Called before any frame's own handler, so it also sees a fault deep in a
// stack that has no room left for a search through the frames. Everything
// else (the C++ exceptions among them) passes on untouched.
LONG WINAPI onProcessorFault(EXCEPTION_POINTERS* fault) {
  const std::string_view report = faultReportText(fault->ExceptionRecord->ExceptionCode);
  if (report.empty()) return EXCEPTION_CONTINUE_SEARCH;
  reportFault(report);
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
