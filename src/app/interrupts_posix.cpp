#include <signal.h>
#include <unistd.h>

#include "app/interrupts.h"
#include "common/interrupt.h"
#include "console/line.h"
#include "console/stream.h"

namespace rak::app {

namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onInterruptSignal(int signalNumber) { requestInterrupt(signalNumber); }

// No SA_RESTART: a call that blocks (a write to a slow device, a full pipe)
// returns early, with EINTR or a short count, so a write loop sees the
// request then rather than when the call would have ended by itself.
void catchUnlessIgnored(int signalNumber) {
  struct sigaction previous{};
  if (::sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  struct sigaction action{};
  action.sa_handler = onInterruptSignal;
  action.sa_flags = 0;
  sigemptyset(&action.sa_mask);
  for (int other : kInterruptSignals) sigaddset(&action.sa_mask, other);
  ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void installInterruptHandlers() {
  // As SIGPIPE is: a write past the file-size limit then comes back short
  // (EFBIG), and the run handles it like a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
  for (int signalNumber : kInterruptSignals) catchUnlessIgnored(signalNumber);
}

void endAsInterrupted() noexcept {
  console::releaseTerminal();  // no progress line, the console's own mode
  if (console::ConsoleStream* stream = console::openedStandardConsole()) {
    console::consoleFlushQuietly(*stream);
  }
  const int signalNumber = interruptCause();
  // The same signal again, now with the action it has by default.
  ::signal(signalNumber, SIG_DFL);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
  ::_exit(128 + signalNumber);  // not reached: each of them ends the process
}

}  // namespace rak::app
