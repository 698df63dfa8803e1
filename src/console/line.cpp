#include "console/line.h"

#include <csignal>
#include <string>

#include "console/handles.h"

namespace rak::console {

namespace {

constexpr std::string_view kEraseToEndOfLine = "\x1b[K";
constexpr std::string_view kClearLine = "\r\x1b[K";

// Set while a line may stand on the screen.
volatile std::sig_atomic_t lineOnScreen = 0;

std::string inPlace(std::string_view line) {
  std::string bytes = "\r";
  bytes.append(line).append(kEraseToEndOfLine);
  return bytes;
}

}  // namespace

bool drawLine(std::string_view line) {
  const std::string bytes = inPlace(line);
  lineOnScreen = 1;  // before the write: a fault during it still clears
  return writeStandardError(bytes);
}

void finishLine(std::string_view line) {
  writeStandardError(inPlace(line) + "\n");
  lineOnScreen = 0;
}

void clearProgressLine() noexcept {
  if (lineOnScreen == 0) return;
  lineOnScreen = 0;
  writeStandardError(kClearLine);
}

void releaseTerminal() noexcept {
  clearProgressLine();
  restoreStandardErrorMode();
}

}  // namespace rak::console
