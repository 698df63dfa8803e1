// The run: load the settings, make sure the output folder exists, walk the
// target list converting every record, and write the error log if anything
// was logged. Failures that only skip work are caught here; every other one
// leaves the run for the top level to report.
#pragma once

#include <string>
#include <string_view>

#include "run/console.h"
#include "run/error_log.h"
#include "run/outcome.h"
#include "run/record.h"
#include "run/settings.h"

namespace rak::run {

inline constexpr std::string_view kErrorLogName = "errorlog.txt";

// Creates the output folder when nothing of that name exists; a failure only
// prints "Exception occured at mkdirRecurse" (later file creations in a
// missing folder are logged one by one).
void ensureOutputFolder(const RunSettings& settings, ConsoleStream& console);

// Converts the record at `path` into the output folder, or logs why not;
// tells how it ended, for the counts shown on a terminal. The record is read
// into `buffer`, the run's one record buffer.
RecordResult convertRecord(std::string_view path, const RunSettings& settings, ErrorLog& log,
                           RecordBuffer& buffer);

// "errorlog.txt" in the output folder.
std::string errorLogPath(const RunSettings& settings);

// Writes the log to "errorlog.txt" in the output folder when it is not empty;
// a log that cannot be created or written is told on the console. True when
// the file now holds the whole log.
bool writeErrorLog(const ErrorLog& log, const RunSettings& settings, ConsoleStream& console);

// The whole run, in the current folder, with console messages on `console`;
// with `showProgress`, a progress line and a closing summary on standard
// error (for a person at a terminal).
void runConversion(ConsoleStream& console, bool showProgress = false);

}  // namespace rak::run
