// Interrupts from outside the run: on POSIX the signals SIGINT (Ctrl+C at
// the terminal), SIGTERM and SIGHUP; on Windows the console's Ctrl+C,
// Ctrl+Break and close events. A handler only records the request
// (common/interrupt.h); the run stops at its next safe point, removes the
// file it was writing and leaves by RunInterrupted, and the top level then
// ends the process as the interrupt would have: by the same signal on POSIX
// (a shell sees 130, 143 or 129), with STATUS_CONTROL_C_EXIT on Windows.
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
