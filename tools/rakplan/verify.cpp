#include "verify.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "common/failure.h"
#include "fs/file.h"
#include "fs/path.h"
#include "fs/times.h"
#include "run/record.h"
#include "table.h"

namespace rak::plan {

namespace {

// What the check of one converted file found, kept until the whole plan
// tells which record wrote each file last.
struct FileCheck {
  std::vector<Difference> differences;
  bool accessMovedByRun = false;
};

std::string bytesDetail(std::string_view actual, std::string_view expected) {
  const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(),
                                      expected.end());
  const auto at = static_cast<std::size_t>(mismatch.first - actual.begin());
  return std::to_string(actual.size()) + " bytes, expected " + std::to_string(expected.size()) +
         "; first difference at byte " + std::to_string(at);
}

// The times that differ, each with the one expected.
std::string timesDetail(const fs::FileTimes& actual, const fs::FileTimes& expected,
                        bool accessDiffers, bool writeDiffers) {
  std::string detail;
  if (accessDiffers) {
    detail += "last-access " + isoTime(actual.lastAccessTime) + ", expected " +
              isoTime(expected.lastAccessTime);
  }
  if (accessDiffers && writeDiffers) detail += "; ";
  if (writeDiffers) {
    detail += "last-write " + isoTime(actual.lastWriteTime) + ", expected " +
              isoTime(expected.lastWriteTime);
  }
  return detail;
}

// The run copies the record's last-access time as it was before its own
// read, which may then move the record's (and a later record of the same
// name rewrites the file without creating it anew, so no time of the
// converted file tells when that read was). So a converted file's time
// older than its record's is taken for the run's doing.
bool movedByRunRead(const fs::FileTimes& output, const fs::FileTimes& record) {
  return output.lastAccessTime < record.lastAccessTime;
}

FileCheck checkConvertedFile(const PlanRow& row, std::string_view body,
                             const fs::FileTimes& recordTimes) {
  FileCheck check;
  auto differ = [&](DifferenceKind kind, std::string detail) {
    check.differences.push_back({row.line, row.recordPath, row.outputPath, kind, std::move(detail)});
  };
  fs::FileTimes outputTimes{};
  std::optional<fs::File> file;
  try {
    // Times first: reading may not move them, but a system might.
    outputTimes = fs::readFileTimes(row.outputPath);
    file.emplace(row.outputPath, fs::FileMode::ReadKeepingAccessTime);
  } catch (const Exception&) {
    differ(DifferenceKind::Missing, "no file");
    return check;
  }
  run::RecordBytes contents = run::readRecordBytes(*file);
  const bool readFailed = file->readFailed();
  file->close();
  const std::string_view actual(contents.storage.get(), contents.length);
  if (readFailed) {
    differ(DifferenceKind::BytesDiffer, "a read failed after " + std::to_string(actual.size()) + " bytes");
  } else if (actual != body) {
    differ(DifferenceKind::BytesDiffer, bytesDetail(actual, body));
  }
  const bool accessMatches = outputTimes.lastAccessTime == recordTimes.lastAccessTime;
  check.accessMovedByRun = !accessMatches && movedByRunRead(outputTimes, recordTimes);
  const bool accessDiffers = !accessMatches && !check.accessMovedByRun;
  const bool writeDiffers = outputTimes.lastWriteTime != recordTimes.lastWriteTime;
  if (accessDiffers || writeDiffers) {
    differ(DifferenceKind::TimesDiffer,
           timesDetail(outputTimes, recordTimes, accessDiffers, writeDiffers));
  }
  return check;
}

}  // namespace

Verification verifyRun() {
  Verification result;
  std::map<std::size_t, FileCheck> checks;  // by line
  result.plan = makePlan([&checks](PlanRow& row, const run::ExaminedRecord& record) {
    if (refusedHere(row)) return;  // this platform writes no such file
    const std::span<char> body = record.examination.body;
    checks[row.line] = checkConvertedFile(row, {body.data(), body.size()}, record.times);
  });
  for (const PlanRow& row : result.plan.rows) {
    if (row.replacedBy) continue;  // checked against the record that replaced it
    const auto found = checks.find(row.line);
    if (found == checks.end()) continue;
    ++result.filesChecked;
    if (found->second.accessMovedByRun) ++result.accessMovedByRun;
    for (Difference& difference : found->second.differences) {
      result.differences.push_back(std::move(difference));
    }
  }
  return result;
}

std::string differenceName(DifferenceKind kind) {
  switch (kind) {
    case DifferenceKind::Missing: return "missing";
    case DifferenceKind::BytesDiffer: return "bytes-differ";
    case DifferenceKind::TimesDiffer: return "times-differ";
  }
  return "unknown";
}

}  // namespace rak::plan
