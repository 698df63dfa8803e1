#include "plan.h"

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/toplevel.h"
#include "common/failure.h"
#include "fs/file.h"
#include "fs/folders.h"
#include "fs/path.h"
#include "fs/file_times.h"
#include "fs/whole_file.h"

namespace rak::plan {

namespace {

// Set by the build: whether this platform's names are Windows names.
constexpr bool kWindowsNamesHere = RAKPLAN_WINDOWS_NAMES;

// Counts the line ends in target.txt up to each line, so that a row names
// the line a person sees in an editor: CR LF is one end, and so are a CR or
// an LF alone.
struct LineCounter {
  std::string_view text;
  std::size_t at = 0;
  std::size_t line = 1;

  std::size_t lineAt(std::size_t offset) {
    for (; at < offset; ++at) {
      if (text[at] == '\n') {
        ++line;
      } else if (text[at] == '\r') {
        if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
        ++line;
      }
    }
    return line;
  }
};

constexpr std::string_view kWarningStart = "WARNING: [";
constexpr std::string_view kMissingMark = "] RAK Contains No ";

// The keys the record's own log lines warn about, in their order.
std::string missingKeysOf(std::string_view recordLog) {
  std::string keys;
  while (!recordLog.empty()) {
    const std::size_t end = recordLog.find("\r\n");
    const std::string_view line = recordLog.substr(0, end);
    recordLog = end == std::string_view::npos ? std::string_view() : recordLog.substr(end + 2);
    if (!line.starts_with(kWarningStart)) continue;
    const std::size_t mark = line.rfind(kMissingMark);
    if (mark == std::string_view::npos) continue;
    if (!keys.empty()) keys += ',';
    keys += line.substr(mark + kMissingMark.size());
  }
  return keys;
}

// A small text file of the run's (setting.txt, target.txt) read as the run
// reads it, but without moving its last-access time. When that way fails,
// the run's own reading gives the failure rakconv would meet.
std::string readKeepingAccessTime(std::string_view name) {
  try {
    fs::File file(name, fs::FileMode::ReadKeepingAccessTime);
    run::RecordBuffer buffer;
    const std::span<char> bytes = run::readRecordBytes(file, buffer);
    if (!file.readFailed()) return std::string(bytes.data(), bytes.size());
  } catch (const Exception&) {
  }
  return fs::readWholeFile(name);
}

bool writesFile(const PlanRow& row) {
  return row.outcome == run::RecordOutcome::Converted && !refusedHere(row);
}

// The record file's last-access time once more: a system that moved it for
// all that was asked shows it here.
bool accessTimeMoved(const std::string& path, const fs::FileTimes& before) {
  try {
    return fs::readFileTimes(path).lastAccessTime != before.lastAccessTime;
  } catch (const Exception&) {
    return false;
  }
}

PlanRow planRecord(std::size_t line, const std::string& path, Plan& plan,
                   run::RecordBuffer& buffer, run::RunPatterns& patterns,
                   const RecordVisitor& visit) {
  PlanRow row;
  row.line = line;
  row.recordPath = path;
  run::ErrorLog recordLog;
  run::ExaminedRecord record = run::readAndExamineRecord(path, recordLog, buffer, patterns,
                                                         fs::FileMode::ReadKeepingAccessTime);
  row.outcome = record.result.outcome;
  row.times = record.times;
  row.missingKeys = missingKeysOf(recordLog.text);
  if (row.outcome == run::RecordOutcome::Converted) {
    row.outputPath = run::convertedFilePath(plan.settings, record.examination.outputName);
    row.bodyBytes = record.examination.body.size();
    row.windows = examineWindowsName(row.outputPath);
    if (refusedHere(row)) run::logOutputOpenError(recordLog, row.outputPath);
    if (visit) visit(row, record);
  }
  if (record.result.outcome != run::RecordOutcome::OpenError) {
    row.accessTimeMoved = accessTimeMoved(path, record.times);
  }
  plan.log.text += recordLog.text;
  return row;
}

// Each file written is overwritten by the next later record of the same
// file; on Windows letter case and a stripped end do not tell files apart.
void findReplacements(std::vector<PlanRow>& rows) {
  std::map<std::string, std::size_t> laterWriter;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (!writesFile(*row)) continue;
    std::string key = kWindowsNamesHere ? windowsFileKey(row->outputPath) : row->outputPath;
    const auto [found, isNew] = laterWriter.try_emplace(std::move(key), row->line);
    if (!isNew) {
      row->replacedBy = found->second;
      found->second = row->line;
    }
  }
}

// Names of different bytes that are one file on Windows point at each
// other: each at the first row of the other spelling.
void findFolds(std::vector<PlanRow>& rows) {
  struct Spellings {
    std::optional<std::size_t> first, second;  // rows of the first two spellings
  };
  std::map<std::string, Spellings> byKey;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].outcome != run::RecordOutcome::Converted || refused(rows[i].windows)) continue;
    Spellings& seen = byKey[windowsFileKey(rows[i].outputPath)];
    if (!seen.first) {
      seen.first = i;
    } else if (!seen.second && rows[*seen.first].outputPath != rows[i].outputPath) {
      seen.second = i;
    }
  }
  for (PlanRow& row : rows) {
    if (row.outcome != run::RecordOutcome::Converted || refused(row.windows)) continue;
    const Spellings& seen = byKey[windowsFileKey(row.outputPath)];
    if (!seen.second) continue;
    const PlanRow& first = rows[*seen.first];
    row.foldsOnto = first.outputPath == row.outputPath ? rows[*seen.second].line : first.line;
  }
}

}  // namespace

bool refusedHere(const PlanRow& row) { return kWindowsNamesHere && refused(row.windows); }

Plan makePlan(const RecordVisitor& visit) {
  Plan plan;
  try {
    plan.settings = run::parseSettings(readKeepingAccessTime(run::kSettingsFile));
    // The existence test the run makes first; it refuses a name that is not
    // UTF-8, which ends the run.
    plan.outputFolderMissing = !fs::pathExists(plan.settings.outputBase);
    const std::string targetList = readKeepingAccessTime(run::kTargetListFile);
    LineCounter counter{targetList};
    plan.rows.reserve(run::makeTargetList(targetList).recordCount);
    // As the run does: one buffer and one set of compiled patterns for every record.
    run::RecordBuffer buffer;
    run::RunPatterns patterns = run::compileRunPatterns();
    // As the run walks the list: each path joined when its line is reached.
    std::size_t position = 0;
    while (const std::optional<std::string_view> piece = run::nextTargetLine(targetList, position)) {
      const std::size_t line = counter.lineAt(static_cast<std::size_t>(piece->data() - targetList.data()));
      const std::string path = fs::joinPath(plan.settings.recordBase, *piece);
      plan.endLine = line;
      plan.endPath = path;
      plan.rows.push_back(planRecord(line, path, plan, buffer, patterns, visit));
    }
    plan.endLine.reset();
    plan.endPath.clear();
  } catch (...) {
    plan.endReport = app::failureText(std::current_exception());
  }
  findReplacements(plan.rows);
  findFolds(plan.rows);
  return plan;
}

std::string outcomeName(run::RecordOutcome outcome) {
  switch (outcome) {
    case run::RecordOutcome::Converted: return "convert";
    case run::RecordOutcome::Status: return "status";
    case run::RecordOutcome::Html: return "html";
    case run::RecordOutcome::TooShort: return "too-short";
    case run::RecordOutcome::OpenError: return "open-error";
    case run::RecordOutcome::ReadError: return "read-error";
    case run::RecordOutcome::OutputOpenError: return "output-open-error";
    case run::RecordOutcome::OutputWriteError: return "output-write-error";
  }
  return "unknown";
}

std::string windowsField(const PlanRow& row) {
  std::string field;
  auto add = [&field](std::string_view word) {
    if (!field.empty()) field += ',';
    field += word;
  };
  if (row.windows.device) add("device");
  if (row.windows.refusedBytes) add("refused-bytes");
  if (row.windows.stripsEnd) add("strips-end");
  if (row.foldsOnto) add("folds:" + std::to_string(*row.foldsOnto));
  if (row.windows.longPart) add("long-part");
  if (row.windows.longPath) add("long-path");
  return field;
}

}  // namespace rak::plan
