#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <iterator>

#include "app/interrupts.h"
#include "app/toplevel.h"
#include "common/interrupt.h"
#include "console/line.h"

namespace rak::app {

namespace {

// Every signal whose default action ends the process and that a person or
// the system sends to stop a run: Ctrl+C, kill, a closed terminal, Ctrl+\ (quit)
// and the processor-time limit. SIGKILL cannot be caught, and SIGXFSZ is
// ignored instead (installInterruptHandlers).
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU};
constexpr std::size_t kInterruptSignalCount = std::size(kInterruptSignals);

// Once an interrupt has arrived, its signal comes again every 10 ms for as
// long as a console write is under way. A console write that blocks on the
// way out (a pipe nobody reads, a terminal held with Ctrl+S) is then cut
// short within moments, even when it started in the instant between the
// interrupt and the call; each console write after an interrupt starts it
// (startRepeatForConsoleWrite). Outside console
// writes the signal stops, so that no open or read of the run is cut short
// again and again.
constexpr long kRepeatNanoseconds = 10'000'000;

// One timer per caught signal, made when its handler is installed.
timer_t repeatTimers[kInterruptSignalCount] = {};
bool timerMade[kInterruptSignalCount] = {};

void setRepeat(std::size_t index, long nanoseconds) noexcept {
  if (!timerMade[index]) return;
  itimerspec when{};
  when.it_value.tv_nsec = nanoseconds;
  when.it_interval.tv_nsec = nanoseconds;
  ::timer_settime(repeatTimers[index], 0, &when, nullptr);  // async-signal-safe
}

std::size_t indexOf(int signalNumber) noexcept {
  std::size_t index = 0;
  while (index < kInterruptSignalCount && kInterruptSignals[index] != signalNumber) ++index;
  return index;
}

extern "C" void onInterruptSignal(int signalNumber) {
  requestInterrupt(signalNumber);
  const std::size_t index = indexOf(signalNumber);
  if (index < kInterruptSignalCount) setRepeat(index, consoleWriteUnderway() ? kRepeatNanoseconds : 0);
}

// The console's guard: the signal of the interrupt repeats from now on, and
// each time it comes the handler looks whether the write still lasts.
void startRepeatForConsoleWrite() noexcept {
  const std::size_t index = indexOf(interruptCause());
  if (index < kInterruptSignalCount) setRepeat(index, kRepeatNanoseconds);
}

void makeRepeatTimer(std::size_t index) {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = kInterruptSignals[index];
  timerMade[index] = ::timer_create(CLOCK_MONOTONIC, &event, &repeatTimers[index]) == 0;
}

// No SA_RESTART: a call that blocks (a write to a slow device, a full pipe)
// returns early, with EINTR or a short count, so a write loop sees the
// request then rather than when the call would have ended by itself.
void catchUnlessIgnored(std::size_t index) {
  const int signalNumber = kInterruptSignals[index];
  struct sigaction previous{};
  if (::sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  makeRepeatTimer(index);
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
  for (std::size_t index = 0; index < kInterruptSignalCount; ++index) catchUnlessIgnored(index);
  setConsoleWriteGuard(startRepeatForConsoleWrite);
}

void endAsInterrupted() noexcept {
  console::releaseTerminal();  // no progress line, the console's own mode
  flushConsoleAtEnd();
  const int signalNumber = interruptCause();
  // The same signal again, now with the action it has by default (for
  // SIGQUIT and SIGXCPU a core dump, where one is configured).
  setConsoleWriteGuard(nullptr);
  for (std::size_t index = 0; index < kInterruptSignalCount; ++index) setRepeat(index, 0);
  ::signal(signalNumber, SIG_DFL);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
  ::_exit(128 + signalNumber);  // not reached: each of them ends the process
}

}  // namespace rak::app
