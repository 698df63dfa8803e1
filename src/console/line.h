// The one line a run keeps on standard error when it is a terminal, redrawn
// in place. Whether a line stands on the screen is one flag, owned here and
// read by clearProgressLine, which a fault or an interrupt may call at any
// point: its report then starts on a clean line.
#pragma once

#include <string_view>

namespace rak::console {

// Draws `line` (free of control bytes, narrower than the terminal) over the
// one on the screen: CR, the line, erase to the end of the line. False when
// the terminal refuses the write (it went away).
bool drawLine(std::string_view line);

// Like drawLine, then a line feed: `line` stays, and no line is left to
// clear.
void finishLine(std::string_view line);

// Erases the line when one stands on the screen, so that what comes next
// starts on a clean line. Safe inside a fault or signal handler (one flag,
// one write).
void clearProgressLine() noexcept;

// clearProgressLine, then the console gets back the mode it had before the
// line was drawn (restoreStandardErrorMode), so that text written later is
// shown as it is. Before a failure report and at the end of the run; safe
// inside a fault handler.
void releaseTerminal() noexcept;

}  // namespace rak::console
