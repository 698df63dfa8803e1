// A request from outside to stop the run: an interrupt at the terminal, a
// request to end, a closed console. Whatever receives it (a signal handler,
// or the console's control handler on a thread of its own) only records it
// here, with one lock-free store. The run looks at it at its safe points,
// and a long write between its requests, and then stops: the file being
// written is removed and the process ends as the interrupt would have ended
// it (app/interrupts.h).
#pragma once

#include <atomic>

namespace rak {

namespace interrupt_detail {
// 0 while nothing asked the run to stop; else what asked, in the form the
// platform's handler gives (a signal number on POSIX).
inline std::atomic<int> requestedBy{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handlers may only make lock-free stores");
// True while the console writes to a device that may block (a pipe nobody
// reads, a held terminal).
inline std::atomic<bool> consoleWriting{false};
// Called at the start of a console write once an interrupt has come; null
// where nothing is needed.
inline std::atomic<void (*)() noexcept> consoleWriteGuard{nullptr};
}  // namespace interrupt_detail

// Safe inside a signal handler and from any thread. The first request counts.
inline void requestInterrupt(int cause) noexcept {
  int none = 0;
  interrupt_detail::requestedBy.compare_exchange_strong(none, cause);
}

inline bool interruptRequested() noexcept { return interrupt_detail::requestedBy.load() != 0; }

// What asked, as given to requestInterrupt; 0 when nothing did.
inline int interruptCause() noexcept { return interrupt_detail::requestedBy.load(); }

// Set around a console write, for the whole of its calls: after an
// interrupt, only such a write is cut short again and again (by a repeated
// signal on POSIX, cancelled from the control handler's thread on Windows),
// never a file operation of the run.
inline void markConsoleWriting(bool writing) noexcept {
  interrupt_detail::consoleWriting.store(writing);
}

inline bool consoleWriteUnderway() noexcept { return interrupt_detail::consoleWriting.load(); }

// What the interrupt handlers of a platform that needs it give the console,
// so that a write begun after an interrupt cannot wait for good (POSIX: the
// signal made to come again while the write lasts).
inline void setConsoleWriteGuard(void (*guard)() noexcept) noexcept {
  interrupt_detail::consoleWriteGuard.store(guard);
}

// Called by a console write once it is marked as under way.
inline void guardConsoleWrite() noexcept {
  if (!interruptRequested()) return;
  if (void (*guard)() noexcept = interrupt_detail::consoleWriteGuard.load()) guard();
}

// Thrown at a safe point once an interrupt has been requested. It is no
// failure: no catch of the Exception or Error family takes it, and the top
// level ends the process the way the interrupt asked.
struct RunInterrupted {};

// A safe point of the run: nothing is half-written here.
inline void stopIfInterrupted() {
  if (interruptRequested()) throw RunInterrupted{};
}

}  // namespace rak
