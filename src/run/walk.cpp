#include "run/walk.h"

#include <optional>
#include <utility>

#include "common/interrupt.h"
#include "fs/path.h"
#include "fs/file_times.h"
#include "fs/names.h"
#include "run/examine.h"
#include "run/output.h"

namespace rak::run {

namespace {

RecordVerdict skipped(RecordOutcome outcome, const fs::FileTimes& times, std::uint64_t bytesRead,
                      bool accessTimeMoved) {
  RecordVerdict verdict;
  verdict.outcome = outcome;
  verdict.times = times;
  verdict.bytesRead = bytesRead;
  verdict.accessTimeMoved = accessTimeMoved;
  return verdict;
}

}  // namespace

RecordVerdict readAndExamineRecord(std::string_view path, ErrorLog& log, RecordBuffer& buffer,
                                   RunPatterns& patterns, fs::FileMode mode) {
  // Checked and formed for the system once, for the times and the open.
  const fs::CheckedName& name = fs::checkedNameInto(path, buffer.recordName);
  const fs::FileTimes times = fs::readFileTimes(name);
  std::optional<fs::File> file = tryOpen(name, mode);
  if (!file) {
    logRecordOpenError(log, path);
    return skipped(RecordOutcome::OpenError, times, 0, false);
  }
  const std::span<char> bytes = readRecordBytes(*file, buffer);
  // A record too big to hold is skipped as one whose read failed.
  const bool readFailed = file->readFailed() || buffer.recordRefused;
  file->close();
  // Told by the close, which alone looks at the time again (in the mode
  // that keeps it): nothing resolves the record's name a third time.
  const bool accessTimeMoved = file->accessTimeMoved();
  if (readFailed) {
    logRecordReadError(log, path);
    return skipped(RecordOutcome::ReadError, times, bytes.size(), accessTimeMoved);
  }
  RecordVerdict verdict =
      examineRecord(path, bytes, buffer.keys, log, patterns, std::move(buffer.outputName));
  verdict.bytesRead = bytes.size();
  verdict.times = times;
  verdict.accessTimeMoved = accessTimeMoved;
  return verdict;
}

void walkTargets(const RunSettings& settings, std::string_view targetText, ErrorLog& log,
                 const WalkVisitor& visitor) {
  RecordBuffer buffer;                          // every record is read into it in turn
  RunPatterns patterns = compileRunPatterns();  // and searched with these
  std::size_t position = 0;
  TargetRecord record;  // its path's storage serves every line
  while (const std::optional<std::string_view> line = nextTargetLine(targetText, position)) {
    stopIfInterrupted();
    // Joined only now: a list of many lines below a long rakbase would
    // otherwise hold every long path at once.
    record.line = *line;
    fs::joinPathInto(record.path, settings.recordBase, *line);
    if (visitor.starting) visitor.starting(record);
    RecordVerdict verdict;
    try {
      verdict = readAndExamineRecord(record.path, log, buffer, patterns, visitor.readMode);
    } catch (const RunInterrupted&) {
      throw;  // stops every walk
    } catch (...) {
      if (!visitor.failed) throw;
      visitor.failed(record, std::current_exception());
      continue;
    }
    visitor.examined(record, verdict);
    buffer.outputName = std::move(verdict.outputName);  // its storage serves the next name
  }
}

}  // namespace rak::run
