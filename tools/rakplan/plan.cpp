#include "plan.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/failure.h"
#include "common/failure_text.h"
#include "fs/failures.h"
#include "fs/file.h"
#include "fs/file_times.h"
#include "fs/whole_file.h"
#include "name_map.h"
#include "quiet_read.h"
#include "run/driver.h"
#include "run/record.h"
#include "run/walk.h"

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

// A list file of the run read quietly; a time moved all the same is noted.
std::string readListFile(std::string_view name, Plan& plan) {
  QuietText text = readQuietly(name);
  if (text.accessTimeMoved) plan.movedAccessTimes.emplace_back(name.substr(name.rfind('/') + 1));
  return std::move(text.bytes);
}

// The bytes a console message becomes on standard output: the console
// stream writes each LF as CR LF.
std::string asWritten(std::string_view message) {
  std::string bytes;
  for (const char byte : message) {
    if (byte == '\n') bytes += '\r';
    bytes += byte;
  }
  return bytes;
}

RunEnd endOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const fs::UtfException&) {
    return RunEnd::BadName;
  } catch (const Exception&) {
    return RunEnd::Missing;
  } catch (...) {
    return RunEnd::Fails;
  }
}

std::uint32_t compactLine(std::size_t line) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(line, UINT32_MAX));
}

// What the plan keeps of each file met so far, by the one spelling Windows
// gives all the names of one file (letter case and a stripped end folded):
// the first spelling met and its line, the first line of another spelling
// (0: none yet), and the last line that wrote the file (on Windows in any
// spelling; elsewhere in its first spelling, as another spelling is another
// file there). Lines in 32 bits, so a file takes 32 bytes of the table; a
// list of more than 4,294,967,295 lines (some 8 GB) would show its later
// lines' replaces and folds at that line.
struct FileMet {
  std::uint64_t firstSpelling = 0;
  std::uint32_t firstLine = 0;
  std::uint32_t otherLine = 0;
  std::uint32_t lastWriter = 0;
};

// What the plan keeps of the names met so far.
struct NamesMet {
  HashKey key = randomHashKey();
  NameMap<FileMet> files;
  // Elsewhere than on Windows: the last line that wrote each spelling other
  // than the first of its file (a name that differs from an earlier one only
  // in letter case or a stripped end, which is seldom).
  NameMap<std::uint32_t> otherSpellingWriters;
};

// The line that wrote `writer` last, if any, now that `line` writes it.
std::optional<std::size_t> replaceWriter(std::uint32_t& writer, std::uint32_t line) {
  const std::uint32_t earlier = std::exchange(writer, line);
  if (earlier == 0) return std::nullopt;
  return earlier;
}

// Each file written is overwritten by the next later record of the same
// file; on Windows letter case and a stripped end do not tell files apart.
// Names of different bytes that are one file on Windows point at an earlier
// row of another spelling: the first one's rows at the first row of a second
// spelling, every other row at the first row of all (a name Windows refuses
// points at none).
void noteName(PlanRow& row, NamesMet& names) {
  const std::uint64_t spelling = nameHash(names.key, row.outputPath);
  const std::uint32_t line = compactLine(row.line);
  bool added = false;
  FileMet& file =
      findOrAdd(names.files, nameHash(names.key, windowsFileKey(row.outputPath)), added);
  if (added) file = {spelling, line, 0, 0};
  const bool firstSpelling = file.firstSpelling == spelling;
  if (kWindowsNamesHere || firstSpelling) {
    row.replaces = replaceWriter(file.lastWriter, line);
  } else {
    bool otherAdded = false;
    std::uint32_t& writer = findOrAdd(names.otherSpellingWriters, spelling, otherAdded);
    row.replaces = replaceWriter(writer, line);
  }
  if (refused(row.windows)) return;
  if (firstSpelling) {
    if (file.otherLine != 0) row.foldsOnto = file.otherLine;
  } else {
    if (file.otherLine == 0) file.otherLine = line;
    row.foldsOnto = file.firstLine;
  }
}

void countRow(PlanCounts& counts, const PlanRow& row) {
  if (row.afterEnd) {
    ++counts.afterEnd;
    if (row.end != RunEnd::None) {
      ++counts.afterEndEnds[static_cast<std::size_t>(row.end)];
    } else {
      ++counts.afterEndOutcomes[static_cast<std::size_t>(row.outcome)];
    }
    return;
  }
  ++counts.outcomes[static_cast<std::size_t>(row.outcome)];
  if (row.replaces) ++counts.replaced;
  if (anyChange(row.windows) || row.foldsOnto) ++counts.windowsChanges;
  if (row.accessTimeMoved) ++counts.accessMoved;
  if (row.outcome == run::RecordOutcome::Converted) counts.bytesToWrite += row.bodyBytes;
}

// The plan while the walk goes through the list.
struct Planner {
  Plan& plan;
  const RowSink& sink;
  LineCounter lines;
  // What the rows tell of other lines (replaces, folds); none when they are
  // not asked for.
  std::optional<NamesMet> names{};
  run::RecordVerdict noVerdict{};  // for the rows of lines that end the run
  // The folder the system lists to find the record being looked up, when
  // its name holds wildcards: that listing must keep the folder's time too.
  std::optional<ListedFolder> listed{};

  std::size_t lineOf(const run::TargetRecord& record) {
    return lines.lineAt(static_cast<std::size_t>(record.line.data() - lines.text.data()));
  }
};

// Where the run ends, and from there on what it would not reach: nothing
// of it is logged, and no file is foretold.
bool ended(const Plan& plan) { return plan.endReport.has_value(); }

// The output side of a record the checks let through: whether its file can
// be created (else the run logs it), and what it shares with other names.
void foretellWrite(PlanRow& row, const run::RecordVerdict& verdict, Planner& planner) {
  Plan& plan = planner.plan;
  row.outputPath = run::convertedFilePath(plan.settings, verdict.outputName);
  row.bodyBytes = verdict.body.size();
  row.windows = examineWindowsName(row.outputPath);
  if (row.afterEnd) return;
  if (refusedHere(row) || !foretellCreate(row.outputPath, verdict.outputName, plan.folder)) {
    row.outcome = run::RecordOutcome::OutputOpenError;
    run::logOutputOpenError(plan.log, row.outputPath);
    return;
  }
  if (planner.names) noteName(row, *planner.names);
}

void planRecord(Planner& planner, const run::TargetRecord& record, run::RecordVerdict& verdict) {
  Plan& plan = planner.plan;
  PlanRow row;
  row.line = planner.lineOf(record);
  row.recordPath = record.path;
  row.outcome = verdict.outcome;
  row.afterEnd = ended(plan);
  row.times = verdict.times;
  row.missing = verdict.missing;
  row.accessTimeMoved = verdict.accessTimeMoved;
  if (verdict.outcome == run::RecordOutcome::Converted) foretellWrite(row, verdict, planner);
  noteListedFolder(planner.listed, plan.movedAccessTimes);
  if (row.afterEnd) plan.log = run::ErrorLog{};  // a run that ends writes no log
  countRow(plan.counts, row);
  if (planner.sink) planner.sink(row, verdict);
}

void planEnd(Planner& planner, const run::TargetRecord& record, std::exception_ptr failure) {
  Plan& plan = planner.plan;
  PlanRow row;
  row.line = planner.lineOf(record);
  row.recordPath = record.path;
  row.end = endOf(failure);
  row.afterEnd = true;
  row.times = {fs::kUnknownTime, fs::kUnknownTime, fs::kUnknownTime};
  if (!ended(plan)) {
    plan.endReport = failureText(failure);
    plan.endLine = row.line;
    plan.endPath = record.path;
    plan.log = run::ErrorLog{};
  }
  noteListedFolder(planner.listed, plan.movedAccessTimes);
  countRow(plan.counts, row);
  if (planner.sink) planner.sink(row, planner.noVerdict);
}

// At the end of a complete run: the log is written when anything was
// logged, unless it cannot be created.
void foretellLog(Plan& plan) {
  if (plan.log.text.empty()) return;  // an older log stays untouched
  const std::string logPath = run::errorLogPath(plan.settings);
  if (foretellCreate(logPath, run::kErrorLogName, plan.folder)) return;
  plan.consoleMessages.push_back(asWritten(run::logCreateErrorMessage(logPath)));
  plan.log = run::ErrorLog{};
}

// Each row that a later one replaces, given that later one's line.
void markReplacements(std::vector<PlanRow>& rows) {
  for (const PlanRow& row : rows) {
    if (!row.replaces) continue;
    const auto earlier = std::lower_bound(
        rows.begin(), rows.end(), *row.replaces,
        [](const PlanRow& candidate, std::size_t line) { return candidate.line < line; });
    earlier->replacedBy = row.line;
  }
}

}  // namespace

// A part too long is refused by Windows itself, and asking the system of the
// name does not tell it apart from a missing file (Wine says "not found").
bool refusedHere(const PlanRow& row) {
  return kWindowsNamesHere && (refused(row.windows) || row.windows.longPart);
}

Plan streamPlan(const RowSink& sink) {
  Plan plan;
  try {
    plan.settings = run::parseSettings(readListFile(run::kSettingsFile, plan));
    // The run's existence test comes first; it refuses a name that is not
    // UTF-8, which ends the run.
    plan.folder = foretellOutputFolder(plan.settings.outputBase);
    if (plan.folder.mkdirFails) plan.consoleMessages.push_back(asWritten(run::kMkdirFailedMessage));
    const std::string targetList = readListFile(run::kTargetListFile, plan);
    Planner planner{plan, sink, LineCounter{targetList}};
    // Only rows tell what other lines did: a plan of the log alone keeps
    // nothing per name, and takes the run's memory.
    if (sink) {
      // Made once for a file a line, so that it never grows (which would
      // hold two tables at once).
      planner.names.emplace();
      reserveNames(planner.names->files, LineCounter{targetList}.lineAt(targetList.size()));
    }
    run::walkTargets(
        plan.settings, targetList, plan.log,
        {.readMode = fs::FileMode::ReadKeepingAccessTime,
         .starting = [&planner](const run::TargetRecord& record) {
           planner.listed = watchListedFolder(record.path);
         },
         .examined = [&planner](const run::TargetRecord& record,
                                run::RecordVerdict& verdict) { planRecord(planner, record, verdict); },
         .failed = [&planner](const run::TargetRecord& record, std::exception_ptr failure) {
           planEnd(planner, record, failure);
         }});
  } catch (...) {
    plan.endReport = failureText(std::current_exception());
    plan.log = run::ErrorLog{};
  }
  if (!ended(plan)) foretellLog(plan);
  return plan;
}

Plan makePlan(const RecordVisitor& visit) {
  std::vector<PlanRow> rows;
  Plan plan = streamPlan([&](const PlanRow& row, const run::RecordVerdict& verdict) {
    rows.push_back(row);
    // A name the output side refuses (a link or a folder holds it) is still
    // visited: checking the folder after a run must show what holds it.
    if (visit && !row.afterEnd && verdict.outcome == run::RecordOutcome::Converted) {
      visit(rows.back(), verdict);
    }
  });
  markReplacements(rows);
  plan.rows = std::move(rows);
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
    case run::RecordOutcome::OutputOpenError: return "create-error";
    case run::RecordOutcome::OutputWriteError: return "write-error";
  }
  return "unknown";
}

std::string endName(RunEnd end) {
  switch (end) {
    case RunEnd::Missing: return "missing";
    case RunEnd::BadName: return "bad-name";
    case RunEnd::Fails: return "fails";
    case RunEnd::None: break;
  }
  return "";
}

std::string outcomeField(const PlanRow& row) {
  const std::string outcome = row.end != RunEnd::None ? endName(row.end) : outcomeName(row.outcome);
  return row.afterEnd ? "after-end:" + outcome : outcome;
}

namespace {

void appendListed(std::string& field, std::string_view word) {
  if (!field.empty()) field += ',';
  field += word;
}

}  // namespace

std::string missingField(run::MissingKeys missing) {
  std::string field;
  for (std::size_t key = 0; key < run::kHeaderKeyNames.size(); ++key) {
    if (missing.has(static_cast<run::HeaderKey>(key))) appendListed(field, run::kHeaderKeyNames[key]);
  }
  return field;
}

std::string windowsField(const PlanRow& row) {
  std::string field;
  if (row.windows.device) appendListed(field, "device");
  if (row.windows.refusedBytes) appendListed(field, "refused-bytes");
  if (row.windows.stripsEnd) appendListed(field, "strips-end");
  if (row.foldsOnto) appendListed(field, "folds:" + std::to_string(*row.foldsOnto));
  if (row.windows.longPart) appendListed(field, "long-part");
  if (row.windows.longPath) appendListed(field, "long-path");
  return field;
}

}  // namespace rak::plan
