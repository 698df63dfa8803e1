#include "verify.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "common/failure.h"
#include "fs/entries.h"
#include "fs/file.h"
#include "fs/file_times.h"
#include "quiet_read.h"
#include "run/driver.h"
#include "run/record.h"
#include "table.h"

namespace rak::plan {

namespace {

// Set by the build: whether this platform's names are Windows names.
constexpr bool kWindowsNamesHere = RAKPLAN_WINDOWS_NAMES;

// What the check of one converted file found, kept until the whole plan
// tells which record wrote each file last.
struct FileCheck {
  std::vector<Difference> differences;
  AccessTime access = AccessTime::Same;
  bool accessTimeMoved = false;  // by verify's own read, for all that was asked
};

// Where a converted file's contents first differ from the body it should
// hold, when they do; read in blocks, and never more than the body's size,
// so that only the record's body is in memory whole and no file, however
// large it claims to be, is read further.
struct Comparison {
  std::uint64_t size = 0;  // bytes read
  std::optional<std::uint64_t> firstDifference;
  bool readFailed = false;
};

Comparison compareWithBody(fs::File& file, std::string_view body) {
  constexpr std::size_t kBlock = 64 * 1024;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
  Comparison result;
  while (result.size < body.size() && !result.firstDifference && !file.atEnd()) {
    const std::size_t wanted =
        std::min<std::uint64_t>(kBlock, body.size() - static_cast<std::size_t>(result.size));
    const std::size_t count = file.read(buffer.get(), wanted);
    if (count == 0) break;
    const std::string_view block(buffer.get(), count);
    const std::string_view expected = body.substr(static_cast<std::size_t>(result.size), count);
    const auto mismatch = std::mismatch(block.begin(), block.end(), expected.begin());
    if (mismatch.first != block.end()) {
      result.firstDifference =
          result.size + static_cast<std::uint64_t>(mismatch.first - block.begin());
    }
    result.size += count;
  }
  result.readFailed = file.readFailed();
  // A file that ended early (it shrank while read) differs where it ends.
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

// Why an entry at a converted file's name is no converted file; empty for
// a plain file.
std::string_view notAFileDetail(fs::EntryKind kind) {
  switch (kind) {
    case fs::EntryKind::Link: return "a symbolic link";
    case fs::EntryKind::Folder: return "a folder";
    case fs::EntryKind::Other: return "not a plain file";
    case fs::EntryKind::Missing:
    case fs::EntryKind::File: break;
  }
  return {};
}

// The bytes of the file at `path` against the body; the difference found,
// if any. The size is looked at first: a file of another size differs at
// once, and is not read.
std::optional<std::string> bytesDifference(const std::string& path, std::string_view body) {
  std::optional<fs::File> file;
  try {
    file.emplace(path, fs::FileMode::ReadKeepingAccessTime);
  } catch (const Exception&) {
    return "cannot be opened";
  }
  const std::int64_t size = file->size();
  if (size < 0) return "its size cannot be read";
  if (size != static_cast<std::int64_t>(body.size())) {
    return std::to_string(size) + " bytes, expected " + std::to_string(body.size());
  }
  const Comparison contents = compareWithBody(*file, body);
  file->close();
  if (contents.readFailed) {
    return "a read failed after " + std::to_string(contents.size) + " bytes";
  }
  if (contents.firstDifference) {
    return std::to_string(size) + " bytes, expected " + std::to_string(body.size()) +
           "; first difference at byte " + std::to_string(*contents.firstDifference);
  }
  return std::nullopt;
}

FileCheck checkConvertedFile(const PlanRow& row, std::string_view body,
                             const fs::FileTimes& recordTimes) {
  FileCheck check;
  auto differ = [&](DifferenceKind kind, std::string detail) {
    check.differences.push_back({row.line, row.recordPath, row.outputPath, kind, std::move(detail)});
  };
  // Never followed: a link is no converted file, whatever it points at.
  const fs::EntryKind kind = fs::entryKind(row.outputPath);
  // A name the run could not create is rightly missing; anything that holds
  // it now (a link to a good copy, say) is still no converted file.
  const bool creatable = row.outcome != run::RecordOutcome::OutputOpenError;
  if (kind == fs::EntryKind::Missing) {
    if (creatable) differ(DifferenceKind::Missing, "no file");
    return check;
  }
  if (kind != fs::EntryKind::File) {
    differ(DifferenceKind::NotAFile, std::string(notAFileDetail(kind)));
    return check;
  }
  fs::FileTimes outputTimes{};
  try {
    // Times first: reading may not move them, but a system might.
    outputTimes = fs::readFileTimes(row.outputPath);
  } catch (const Exception&) {
    differ(DifferenceKind::Missing, "no file");
    return check;
  }
  if (std::optional<std::string> detail = bytesDifference(row.outputPath, body)) {
    differ(DifferenceKind::BytesDiffer, std::move(*detail));
  }
  const std::optional<std::int64_t> accessNow = lastAccessNow(row.outputPath);
  check.accessTimeMoved = accessNow && *accessNow != outputTimes.lastAccessTime;
  check.access = judgeAccessTime(outputTimes.lastAccessTime, recordTimes);
  const bool accessDiffers = check.access == AccessTime::Differs;
  const bool writeDiffers = outputTimes.lastWriteTime != recordTimes.lastWriteTime;
  if (accessDiffers || writeDiffers) {
    differ(DifferenceKind::TimesDiffer,
           timesDetail(outputTimes, recordTimes, accessDiffers, writeDiffers));
  }
  return check;
}

// One key for names this platform takes for one file.
std::string fileKey(std::string_view path) {
  return kWindowsNamesHere ? windowsFileKey(path) : std::string(path);
}

// The output folder's entries that are neither a file some record of the
// run writes nor its log, as paths in byte order; none when there is no
// folder to list. A listing that moved the folder's time is noted in the
// plan.
std::vector<std::string> unaccountedEntries(Plan& plan) {
  const std::string& folder = plan.settings.outputBase;
  if (folder.empty()) return {};
  std::vector<std::string> names;
  try {
    if (fs::entryKind(folder) != fs::EntryKind::Folder) return {};
    const std::optional<std::int64_t> before = lastAccessNow(folder);
    names = fs::folderEntries(folder);
    if (lastAccessNow(folder) != before) plan.movedAccessTimes.push_back(folder);
  } catch (const Exception&) {
    return {};
  }
  std::set<std::string> accounted{fileKey(run::convertedFilePath(plan.settings, run::kErrorLogName))};
  for (const PlanRow& row : plan.rows) {
    if (!row.outputPath.empty() && !row.afterEnd) accounted.insert(fileKey(row.outputPath));
  }
  std::vector<std::string> unaccounted;
  for (const std::string& name : names) {
    std::string path = run::convertedFilePath(plan.settings, name);
    if (accounted.count(fileKey(path)) == 0) unaccounted.push_back(std::move(path));
  }
  std::sort(unaccounted.begin(), unaccounted.end());
  return unaccounted;
}

}  // namespace

AccessTime judgeAccessTime(std::int64_t copied, const fs::FileTimes& record) {
  if (copied == record.lastAccessTime) return AccessTime::Same;
  if (copied < record.lastAccessTime) return AccessTime::OlderByRunRead;
  if (copied <= record.lastWriteTime) return AccessTime::NewerByRunRead;
  return AccessTime::Differs;
}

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
    if (found->second.access == AccessTime::OlderByRunRead) ++result.accessOlderByRun;
    if (found->second.access == AccessTime::NewerByRunRead) ++result.accessNewerByRun;
    if (found->second.accessTimeMoved) ++result.convertedAccessMoved;
    for (Difference& difference : found->second.differences) {
      result.differences.push_back(std::move(difference));
    }
  }
  if (!reachedNoRecord(result)) result.unaccounted = unaccountedEntries(result.plan);
  return result;
}

bool reachedNoRecord(const Verification& verification) {
  return verification.plan.endReport && !verification.plan.endLine;
}

std::string differenceName(DifferenceKind kind) {
  switch (kind) {
    case DifferenceKind::Missing: return "missing";
    case DifferenceKind::NotAFile: return "not-a-file";
    case DifferenceKind::BytesDiffer: return "bytes-differ";
    case DifferenceKind::TimesDiffer: return "times-differ";
  }
  return "unknown";
}

}  // namespace rak::plan
