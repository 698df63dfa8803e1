// The processor faults that end the run (an invalid memory access, a stack
// overflow, an illegal instruction, an arithmetic fault) are caught here and
// end the process like any other failure: the one-line report
// "rak::FaultError: <fault>" on standard output, then what the console stream
// holds, then exit status 1. The fault is named by its kind, the same on every
// platform: "Access Violation", "Stack Overflow", "Illegal Instruction",
// "Integer Divide by Zero", "Integer Overflow". One implementation per platform is compiled in
// (fault_handler_posix.cpp, fault_handler_win32.cpp).
#pragma once

namespace rak::app {

// Called once, first thing in the process. A stack overflow is caught too:
// the handler runs on stack kept aside for it.
void installFaultHandler();

}  // namespace rak::app
