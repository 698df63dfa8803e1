// rakconv: converts the cached download records listed in ./target.txt into
// plain files, as ./setting.txt says. Arguments are ignored.
#include "app/toplevel.h"
#include "console/handles.h"
#include "console/stream.h"
#include "fs/path.h"
#include "run/driver.h"

int main() {
  rak::app::installFaultHandler();
  // Returning (rather than exiting here) lets the console stream be written
  // out at exit, after a failure report.
  return rak::app::runReportingFailures([] {
    rak::fs::startFileServices();
    // Progress and a summary only for a person at a terminal.
    rak::run::runConversion(rak::console::standardConsole(),
                            rak::console::standardErrorIsTerminal());
  });
}
