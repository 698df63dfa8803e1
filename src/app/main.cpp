// rakconv: converts the cached download records listed in ./target.txt into
// plain files, as ./setting.txt says. Arguments are ignored.
#include "app/interrupts.h"
#include "app/toplevel.h"
#include "common/interrupt.h"
#include "console/handles.h"
#include "console/stream.h"
#include "fs/names.h"
#include "run/driver.h"

int main() {
  rak::app::installFaultHandler();
  rak::app::installInterruptHandlers();
  const int status = rak::app::runReportingFailures([] {
    rak::fs::startFileServices();
    // Progress and a summary only for a person at a terminal.
    rak::run::runConversion(rak::console::standardConsole(),
                            rak::console::standardErrorIsTerminal());
  });
  // An interrupt after the run's last safe point still ends the process as
  // an interrupted one: whoever sent it learns that it was obeyed.
  if (rak::interruptRequested()) rak::app::endAsInterrupted();
  // Returning (rather than exiting here) lets the console stream be written
  // out at exit, after a failure report.
  return status;
}
