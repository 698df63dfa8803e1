// The run: load the settings, make sure the output folder exists, walk the
// target list converting every record, and write the error log if anything
// was logged. Failures that only skip work are caught here; every other one
// leaves the run for the top level to report.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/stream.h"
#include "fs/file.h"
#include "fs/file_times.h"
#include "run/error_log.h"
#include "run/examine.h"
#include "run/outcome.h"
#include "run/record.h"
#include "run/settings.h"

namespace rak::run {

inline constexpr std::string_view kErrorLogName = "errorlog.txt";

// Creates the output folder when nothing of that name exists; a failure only
// prints "Exception occured at mkdirRecurse" (later file creations in a
// missing folder are logged one by one).
void ensureOutputFolder(const RunSettings& settings, console::ConsoleStream& console);

// A record as the run has it once it is read and examined, before anything
// is written: its times, how it ends so far (Converted: it is to be
// written), its bytes (in the record buffer it was read into, until the next
// record is read there) and, for a record to be written, its output name and
// body (inside `bytes`).
struct ExaminedRecord {
  fs::FileTimes times{};
  RecordResult result{};
  std::span<char> bytes{};
  RecordExamination examination{};
};

// Reads the times of the record at `path`, opens it in `mode`, reads it into
// `buffer` and examines it with the run's `patterns`, logging what the run
// logs for it; every failure
// the run does not catch passes out of it. What rakconv does with a record
// up to the writing of its converted file, and what a tool predicting the
// run does.
ExaminedRecord readAndExamineRecord(std::string_view path, ErrorLog& log, RecordBuffer& buffer,
                                    RunPatterns& patterns,
                                    fs::FileMode mode = fs::FileMode::ReadExisting);

// The converted file of a record named `outputName`.
std::string convertedFilePath(const RunSettings& settings, std::string_view outputName);

// Converts the record at `path` into the output folder, or logs why not;
// tells how it ended, for the counts shown on a terminal. The record is read
// into `buffer`, the run's one record buffer, and searched with the run's
// `patterns`. A converted file's path is put in `convertedPath` when given.
RecordResult convertRecord(std::string_view path, const RunSettings& settings, ErrorLog& log,
                           RecordBuffer& buffer, RunPatterns& patterns,
                           std::string* convertedPath = nullptr);

// "errorlog.txt" in the output folder.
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
