// The top level: everything that ends the run early ends here. A failure
// that leaves the run is reported as one line straight on standard output
// (its text, then one LF byte, bypassing the console stream) and the process
// exits with status 1; the console stream is still written out at exit, after
// the report. Processor faults end the same way, from a signal handler.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace rak::app {

// The failure's text in the report: reportText() for the library's own
// families, "<demangled type>: <what()>" for any other std::exception, and a
// fixed text for anything else.
std::string failureText(std::exception_ptr failure);

// Writes `text` and then one LF to `fd`, as two plain writes whose outcome is
// ignored.
void writeFailureReport(int fd, std::string_view text) noexcept;

// Runs `run`; 0 when it returns, 1 after reporting a failure that left it.
int runReportingFailures(const std::function<void()>& run);

// The report of a processor fault by signal number, e.g.
// "rak::FaultError: Access Violation" for SIGSEGV; empty for other signals.
std::string_view faultReportText(int signalNumber) noexcept;

// Catches SIGSEGV, SIGBUS, SIGILL and SIGFPE on a stack of their own (so that
// a stack overflow is caught too): writes the report, writes out the console
// stream and ends the process with status 1.
void installFaultHandler();

}  // namespace rak::app
