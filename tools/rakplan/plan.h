// The plan of a run: what rakconv will do with every line of its target
// list, found by the run's own walk (settings, record paths, record
// examination, output naming) on records read without moving their
// last-access times, and what it will meet on the output side, found by
// looking only. Nothing is written anywhere.
//
// A plan is made row by row: each row is handed over as it is made and then
// dropped, so that a plan of a million lines takes no more memory than the
// run beside what a row tells about other lines (a file an earlier line
// wrote, a name Windows takes for an earlier one's), which is kept per file
// as hashes and line numbers, 32 bytes a file of a table made once with
// room for every line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fs/file_times.h"
#include "output_side.h"
#include "run/error_log.h"
#include "run/outcome.h"
#include "run/settings.h"
#include "windows_names.h"

namespace rak::plan {

// What ends the run at a line, when something does: the record's times
// cannot be read (it does not exist, or a folder on its way cannot be
// searched), its name is not UTF-8, or another failure.
enum class RunEnd { None, Missing, BadName, Fails };

struct PlanRow {
  std::size_t line = 0;  // in target.txt, from 1; CR LF, CR and LF each end a line
  std::string recordPath;
  // The record's outcome; OutputOpenError when its converted file cannot be
  // created (what stands at its name, or the name itself).
  run::RecordOutcome outcome = run::RecordOutcome::Converted;
  RunEnd end = RunEnd::None;  // the line where the run ends, or would end
  bool afterEnd = false;      // on or after the line where the run ends
  std::string outputPath;     // converted records and those that fail to be created
  std::uint64_t bodyBytes = 0;
  fs::FileTimes times{};  // the record's
  run::MissingKeys missing{};
  std::optional<std::size_t> replaces;    // the earlier line whose file this one overwrites
  std::optional<std::size_t> replacedBy;  // kept plans only: the later line that overwrites it
  WindowsName windows{};
  std::optional<std::size_t> foldsOnto;  // an earlier line whose name is this one's file on Windows
  bool accessTimeMoved = false;  // reading moved the record's last-access time after all
};

struct PlanCounts {
  std::array<std::size_t, run::kRecordOutcomeCount> outcomes{};  // rows up to the end
  std::size_t replaced = 0;
  std::size_t windowsChanges = 0;
  std::size_t accessMoved = 0;
  std::uint64_t bytesToWrite = 0;
  // Rows on and after the line where the run ends.
  std::size_t afterEnd = 0;
  std::array<std::size_t, 4> afterEndEnds{};  // by RunEnd
  std::array<std::size_t, run::kRecordOutcomeCount> afterEndOutcomes{};
};

struct Plan {
  run::RunSettings settings;
  OutputFolder folder;
  // The console messages the run prints on standard output, as the bytes
  // they become there (each LF written as CR LF), in their order.
  std::vector<std::string> consoleMessages;
  // When the run would end early: the report rakconv would give, and the
  // line it would end at (none when it ends before the target list).
  std::optional<std::string> endReport;
  std::optional<std::size_t> endLine;
  std::string endPath;
  // What errorlog.txt would hold; empty when the run writes none.
  run::ErrorLog log;
  PlanCounts counts;
  std::vector<PlanRow> rows;  // makePlan's only
  // Files and folders other than records whose last-access time moved as
  // they were read or listed, for all that was asked: setting.txt,
  // target.txt, the folder of a wildcard line, the output folder verify
  // lists. In the order met.
  std::vector<std::string> movedAccessTimes;
};

// Called with each row as it is made, while the record's body is in memory
// (the verdict's body).
using RowSink = std::function<void(const PlanRow& row, const run::RecordVerdict& verdict)>;

// The plan of a run in the current folder, each row handed to `sink` and
// not kept. Failures that would end the run end it the same way
// (Plan::endReport), and the plan goes on through the rest of the list, in
// rows marked afterEnd. Any other failure passes. Without a sink (for the
// log alone) nothing is kept per name: no row tells replaces or foldsOnto,
// and the counts of both stay 0.
Plan streamPlan(const RowSink& sink);

// Called for each record the run converts, while its body is in memory.
using RecordVisitor = std::function<void(PlanRow&, const run::RecordVerdict& record)>;

// The plan with every row kept, each with its replacedBy (for a check of the
// whole output folder).
Plan makePlan(const RecordVisitor& visit = {});

// Whether this build's own platform refuses the row's name, so that rakconv
// here logs "CONVED File Open Error" and writes nothing (on Windows, the
// names Windows refuses and those with a part too long; elsewhere none).
bool refusedHere(const PlanRow& row);

// "convert", "status", "html", "too-short", "open-error", "read-error",
// "create-error".
std::string outcomeName(run::RecordOutcome outcome);

// The row's outcome column: outcomeName, or "missing", "bad-name", "fails"
// for the line that ends the run; "after-end:" before it from the line
// where the run ends on.
std::string outcomeField(const PlanRow& row);

// "ContentType", "LastModified", "URL", "Referer", comma-separated.
std::string missingField(run::MissingKeys missing);

// The row's `windows` field: "device", "refused-bytes", "strips-end",
// "folds:LINE", "long-part", "long-path", comma-separated; empty when
// Windows takes the name as it is.
std::string windowsField(const PlanRow& row);

// "missing", "bad-name", "fails".
std::string endName(RunEnd end);

}  // namespace rak::plan
