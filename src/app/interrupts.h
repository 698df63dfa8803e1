// Interrupts from outside the run: on POSIX the signals SIGINT (Ctrl+C at
// the terminal), SIGTERM, SIGHUP, SIGQUIT (Ctrl+\) and SIGXCPU (the
// processor-time limit); on Windows the console's Ctrl+C, Ctrl+Break and
// close events. A handler only records the request
// (common/interrupt.h); the run stops at its next safe point, removes the
// file it was writing and leaves by RunInterrupted, and the top level then
// ends the process as the interrupt would have: by the same signal on POSIX
// (a shell sees 130, 143, 129, 131 or 152; SIGQUIT and SIGXCPU dump core
// where that is configured, after the removal), with STATUS_CONTROL_C_EXIT
// on Windows. Once an interrupt has come, no console write may keep the
// process from ending: a write blocked on a reader that takes nothing is cut
// short, and what it could not write is lost.
// The log collected so far is not written; converted files already complete
// stay. One implementation per platform is compiled in (interrupts_posix.cpp,
// interrupts_win32.cpp).
#pragma once

namespace rak::app {

// Called once, at the start of the process. On POSIX it also ignores
// SIGXFSZ, so that a write past the file-size limit comes back short (EFBIG)
// and is handled like a full disk instead of ending the process. A signal
// ignored when the process started (nohup, a background job) stays ignored.
void installInterruptHandlers();

// Ends the process after an interrupt: the progress line cleared, what the
// console stream holds written out, and nothing else said.
[[noreturn]] void endAsInterrupted() noexcept;

}  // namespace rak::app
