#include "app/toplevel.h"

#include "app/interrupts.h"
#include "common/failure.h"
#include "common/failure_text.h"
#include "common/interrupt.h"
#include "console/line.h"
#include "console/stream.h"

namespace rak::app {

void writeFailureReport(console::DeviceHandle device, std::string_view text) noexcept {
  // Nothing is left to tell a failure of the report to.
  console::writeAllToDevice(device, text.data(), text.size());
  console::writeAllToDevice(device, "\n", 1);
}

int runReportingFailures(const std::function<void()>& run) {
  try {
    run();
    console::restoreStandardErrorMode();
    return 0;
  } catch (const RunInterrupted&) {
    endAsInterrupted();
  } catch (...) {
    // A failure after an interrupt (a console write given up for it) is the
    // interrupt's doing: the run ends as interrupted, with nothing new said.
    if (interruptRequested()) endAsInterrupted();
    std::string text;
    try {
      text = failureText(std::current_exception());
    } catch (...) {
      // Building the text itself failed (out of memory): still say something.
      text = "unknown failure: the failure's text could not be built";
    }
    // The report carries names as they are: the console must not read them
    // as escape sequences.
    console::releaseTerminal();
    writeFailureReport(console::standardOutputDevice(), text);
    return 1;
  }
}

int answerRequest(Request request) {
  try {
    console::ConsoleStream& console = console::standardConsole();
    console::consoleWrite(console, requestText(request));
    console::consoleFlush(console);
    return 0;
  } catch (const Exception&) {
    return 1;
  }
}

void flushConsoleAtEnd() noexcept {
  if (console::ConsoleStream* stream = console::openedStandardConsole()) {
    console::consoleFlushQuietly(*stream);
  }
}

void reportFault(std::string_view text) noexcept {
  console::releaseTerminal();  // the report stands on a line of its own
  writeFailureReport(console::standardOutputDevice(), text);
  flushConsoleAtEnd();
}

}  // namespace rak::app
