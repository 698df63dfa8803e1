// Standard error as a person's terminal: whether it is one, how wide it is,
// and writing to it. Each platform has its own implementation file.
#pragma once

#include <cstddef>
#include <string_view>

namespace rak::run {

// True when standard error is a terminal that takes the line-editing bytes
// the progress line is drawn with (CR, and ESC [ K to erase to the end of
// the line); asks a console that has to be told for them.
bool standardErrorIsTerminal() noexcept;

// The terminal's width in columns; 0 when it cannot be told.
std::size_t standardErrorColumns() noexcept;

// False while the process runs in the background of its controlling
// terminal, where a write would stop it or mix into the shell's line.
bool standardErrorInForeground() noexcept;

// Writes all of `text` (valid UTF-8) to standard error; false when that
// fails. Safe inside a fault handler.
bool writeStandardError(std::string_view text) noexcept;

}  // namespace rak::run
