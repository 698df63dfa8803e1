// rakconv: converts the cached download records listed in ./target.txt into
// plain files, as ./setting.txt says. Arguments are ignored, but for the
// requests for help and the version, which convert nothing.
#include <span>

#include "app/command_line.h"
#include "app/interrupts.h"
#include "app/toplevel.h"
#include "common/interrupt.h"
#include "console/handles.h"
#include "console/stream.h"
#include "fs/names.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  const std::span<const char* const> arguments(argv + 1, argc > 1 ? argc - 1 : 0);
  if (const auto request = rak::app::requestIn(arguments)) {
    return rak::app::answerRequest(*request);
  }
  rak::app::installFaultHandler();
  rak::app::installInterruptHandlers();
  const int status = rak::app::runReportingFailures([] {
    rak::fs::startFileServices();
    // Progress and a summary only for a person at a terminal.
    rak::run::runConversion(rak::console::standardConsole(),
                            rak::console::standardErrorIsTerminal());
  });
  // The console's held messages, after a failure report; an interrupt that
  // comes while they are written (or after the run's last safe point) still
  // ends the process as an interrupted one: whoever sent it learns that it
  // was obeyed.
  rak::app::flushConsoleAtEnd();
  if (rak::interruptRequested()) rak::app::endAsInterrupted();
  return status;
}
