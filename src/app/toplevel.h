// The top level: everything that ends the run early ends here. A failure
// that leaves the run is reported as one line straight on standard output
// (its text, then one LF byte, bypassing the console stream) and the process
// exits with status 1; the console stream is still written out at exit, after
// the report. Processor faults end the same way, from the fault handler
// (fault_handler.h).
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/fault_handler.h"
#include "common/failure_text.h"  // the report's text
#include "console/handles.h"

namespace rak::app {

// Writes `text` and then one LF to `device`, as two plain writes whose
// outcome is ignored. Safe inside the fault handler.
void writeFailureReport(console::DeviceHandle device, std::string_view text) noexcept;

// Runs `run`; 0 when it returns, 1 after reporting a failure that left it.
// Either way the terminal is given back as it was found (no progress line,
// the console's own mode) before the report and before returning. A
// RunInterrupted that leaves it ends the process (endAsInterrupted).
int runReportingFailures(const std::function<void()>& run);

// Prints what `request` asks for on standard output, through the console
// stream; 0 when it was written, 1 when standard output refused it. No file
// is touched.
int answerRequest(Request request);

// Writes out what the standard console holds, ignoring a failure; the exit
// handler then finds it empty.
void flushConsoleAtEnd() noexcept;

// What the fault handler does once it knows the fault's text: the terminal
// given back as it was found, the report on standard output, then what the
// console stream holds; the caller then ends the process with status 1.
void reportFault(std::string_view text) noexcept;

}  // namespace rak::app
