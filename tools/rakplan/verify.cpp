#include "verify.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <string_view>

#include "common/failure.h"
#include "fs/file.h"
#include "fs/file_times.h"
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

// What a converted file holds against the body it should hold, read in
// blocks, so that only the record's body is in memory whole.
struct Comparison {
  std::uint64_t size = 0;  // bytes read
  std::optional<std::uint64_t> firstDifference;
  bool readFailed = false;
};

Comparison compareWithBody(fs::File& file, std::string_view body) {
  constexpr std::size_t kBlock = 64 * 1024;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
  Comparison result;
  while (!file.atEnd()) {
    const std::size_t count = file.read(buffer.get(), kBlock);
    if (count == 0) break;
    if (!result.firstDifference) {
      const std::string_view block(buffer.get(), count);
      const std::string_view expected =
          result.size < body.size() ? body.substr(static_cast<std::size_t>(result.size), count)
                                    : std::string_view();
      const auto mismatch =
          std::mismatch(block.begin(), block.end(), expected.begin(), expected.end());
      if (mismatch.first != block.end()) {
        result.firstDifference = result.size + static_cast<std::uint64_t>(mismatch.first - block.begin());
      }
    }
    result.size += count;
  }
  result.readFailed = file.readFailed();
  // A file that is a prefix of the body differs where it ends.
  if (!result.firstDifference && result.size < body.size()) result.firstDifference = result.size;
  return result;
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
  const Comparison contents = compareWithBody(*file, body);
  file->close();
  if (contents.readFailed) {
    differ(DifferenceKind::BytesDiffer,
           "a read failed after " + std::to_string(contents.size) + " bytes");
  } else if (contents.firstDifference) {
    differ(DifferenceKind::BytesDiffer,
           std::to_string(contents.size) + " bytes, expected " + std::to_string(body.size()) +
               "; first difference at byte " + std::to_string(*contents.firstDifference));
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
  result.plan = makePlan([&checks](PlanRow& row, const run::RecordVerdict& record) {
    if (refusedHere(row)) return;  // this platform writes no such file
    const std::span<char> body = record.body;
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
