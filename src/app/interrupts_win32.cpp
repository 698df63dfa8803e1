#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "app/interrupts.h"
#include "common/interrupt.h"
#include "console/line.h"
#include "console/stream.h"

namespace rak::app {

namespace {

// The handler runs on a thread of its own while the run goes on. After a
// close the system ends the process once the handler returns (or about five
// seconds after the event), so the handler waits there for the run to reach
// its safe point and end the process itself. Ctrl+C and Ctrl+Break return
// at once: the run ends the process at its next safe point.
BOOL WINAPI onConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      requestInterrupt(static_cast<int>(event) + 1);
      return TRUE;
    case CTRL_CLOSE_EVENT:
      requestInterrupt(static_cast<int>(event) + 1);
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;  // logoff and shutdown: the system's own handling
  }
}

}  // namespace

void installInterruptHandlers() { ::SetConsoleCtrlHandler(onConsoleControl, TRUE); }

void endAsInterrupted() noexcept {
  console::releaseTerminal();  // no progress line, the console's own mode
  if (console::ConsoleStream* stream = console::openedStandardConsole()) {
    console::consoleFlushQuietly(*stream);
  }
  // As the system's own handling of Ctrl+C ends a process.
  ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace rak::app
