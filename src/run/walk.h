// The walk over the target list, one record after another, that the run
// and a tool predicting the run share: each line's record path joined, the
// record read and examined, and the verdict handed to the caller, which
// writes the converted file or reports what would happen. So the two can
// never walk the list differently.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "fs/file.h"
#include "run/error_log.h"
#include "run/outcome.h"
#include "run/record.h"
#include "run/run_patterns.h"
#include "run/settings.h"

namespace rak::run {

struct TargetRecord {
  std::string_view line;  // the target line, a view into the list's text
  std::string path;       // the line joined to the record folder
};

struct WalkVisitor {
  // How each record is opened: the run's plain reading, or one that moves
  // no last-access time.
  fs::FileMode readMode = fs::FileMode::ReadExisting;
  // Before the record is read; may be empty.
  std::function<void(const TargetRecord&)> starting;
  // Once it is read and examined, with what it logged already in the log.
  // The verdict's body lies in the walk's buffer until the next record.
  std::function<void(const TargetRecord&, RecordVerdict&)> examined;
  // A failure the run does not catch while reading the record (its times
  // cannot be read, its name is not UTF-8), which ends the run there. When
  // empty, the failure leaves the walk as it leaves the run; otherwise it is
  // handed over and the walk goes on with the next line.
  std::function<void(const TargetRecord&, std::exception_ptr)> failed;
};

// Reads the times of the record at `path`, opens it in `mode`, reads it into
// `buffer` and examines it with the run's `patterns`, logging what the run
// logs for it. Every failure the run does not catch passes out of it.
RecordVerdict readAndExamineRecord(std::string_view path, ErrorLog& log, RecordBuffer& buffer,
                                   RunPatterns& patterns,
                                   fs::FileMode mode = fs::FileMode::ReadExisting);

// Walks the record lines of `targetText` in order, with one record buffer
// and one set of compiled patterns for the whole list, logging into `log`.
// Stops at an interrupt (RunInterrupted) before each record.
void walkTargets(const RunSettings& settings, std::string_view targetText, ErrorLog& log,
                 const WalkVisitor& visitor);

}  // namespace rak::run
