#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "app/interrupts.h"
#include "app/toplevel.h"
#include "common/interrupt.h"
#include "console/line.h"

namespace rak::app {

namespace {

// The thread the run goes on, as a handle the control handler's thread can
// cancel its writes with; null when it could not be had.
HANDLE runThread = nullptr;

// How often a write of the run is cancelled once an interrupt has come.
constexpr DWORD kCancelIntervalMs = 10;

// Once an interrupt has come, no console write of the run may keep it from
// ending: a WriteFile or WriteConsoleW blocked on a pipe nobody reads (or
// one begun in the instant after the interrupt) is cancelled, and again
// every 10 ms until the process ends, which ends this thread too. Only a
// console write is cancelled: the removal of a half-written file is not.
[[noreturn]] void cancelTheRunsWrites() {
  for (;;) {
    if (runThread != nullptr && consoleWriteUnderway()) ::CancelSynchronousIo(runThread);
    ::Sleep(kCancelIntervalMs);
  }
}

// The handler runs on a thread of its own while the run goes on, and stays
// there: the run ends the process at its next safe point. After a close
// the system would end the process once the handler returned (or about five
// seconds after the event), so the handler must not return before the run
// has removed the file it was writing.
BOOL WINAPI onConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      requestInterrupt(static_cast<int>(event) + 1);
      cancelTheRunsWrites();
    default:
      return FALSE;  // logoff and shutdown: the system's own handling
  }
}

}  // namespace

void installInterruptHandlers() {
  const HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, ::GetCurrentThread(), process, &runThread, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    runThread = nullptr;
  }
  ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

void endAsInterrupted() noexcept {
  console::releaseTerminal();  // no progress line, the console's own mode
  flushConsoleAtEnd();
  // As the system's own handling of Ctrl+C ends a process.
  ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace rak::app
