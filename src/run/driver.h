// The run: load the settings, make sure the output folder exists, walk the
// target list converting every record, and write the error log if anything
// was logged. Failures that only skip work are caught here; every other one
// leaves the run for the top level to report.
#pragma once

#include <string>
#include <string_view>

#include "console/stream.h"
#include "fs/names.h"
#include "run/error_log.h"
#include "run/outcome.h"
#include "run/record.h"
#include "run/run_patterns.h"
#include "run/settings.h"

namespace rak::run {

inline constexpr std::string_view kErrorLogName = "errorlog.txt";

// The console messages of a run: the output folder could not be made, and
// the log could not be created or written.
inline constexpr std::string_view kMkdirFailedMessage = "Exception occured at mkdirRecurse\n";
std::string logCreateErrorMessage(std::string_view logPath);
std::string logWriteErrorMessage(std::string_view logPath);

// Creates the output folder when nothing of that name exists; a failure only
// prints "Exception occured at mkdirRecurse" (later file creations in a
// missing folder are logged one by one).
void ensureOutputFolder(const RunSettings& settings, console::ConsoleStream& console);

// The converted file of a record named `outputName`.
std::string convertedFilePath(const RunSettings& settings, std::string_view outputName);

// Writes the converted file of a record the checks let through, or logs why
// it could not be made; the verdict's outcome then tells how it ended. The
// converted file's path when it was written, else empty.
std::string writeVerdict(RecordVerdict& verdict, const RunSettings& settings, ErrorLog& log);

// The converted file's path and its form for the system, made anew for each
// record in storage that the run keeps: no record's names cost storage of
// their own.
struct ConvertedFileNames {
  std::string path;
  fs::CheckedName name;
};
// As writeVerdict, with the names formed in `names`: true when the file was
// written, whose path names.path then holds.
bool writeVerdict(RecordVerdict& verdict, const RunSettings& settings, ErrorLog& log,
                  ConvertedFileNames& names);

// Converts the record at `path` into the output folder, or logs why not;
// tells how it ended, for the counts shown on a terminal. The record is read
// into `buffer`, the run's one record buffer, and searched with the run's
// `patterns`.
RecordVerdict convertRecord(std::string_view path, const RunSettings& settings, ErrorLog& log,
                            RecordBuffer& buffer, RunPatterns& patterns);

// "errorlog.txt" in the output folder (also where a tool foretelling the run
// looks for what stands in the log's way).
std::string errorLogPath(const RunSettings& settings);

// Writes the log to "errorlog.txt" in the output folder when it is not empty;
// a log that cannot be created or written is told on the console. True when
// the file now holds the whole log.
bool writeErrorLog(const ErrorLog& log, const RunSettings& settings,
                   console::ConsoleStream& console);

// The whole run, in the current folder, with console messages on `console`;
// with `showProgress`, a progress line and a closing summary on standard
// error (for a person at a terminal). Once an interrupt is requested it stops
// at the next safe point (before a record and each block of it read, before
// and after a converted file's write, before and after the log's) and raises
// RunInterrupted, with the file it was writing removed and the progress line
// cleared.
void runConversion(console::ConsoleStream& console, bool showProgress = false);

}  // namespace rak::run
