// The plan of a run: what rakconv will do with every line of its target
// list, found with the run's own code (settings, record paths, record
// examination, output naming) on records read without moving their
// last-access times. Nothing is written anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fs/file_times.h"
#include "run/driver.h"
#include "run/error_log.h"
#include "run/outcome.h"
#include "run/settings.h"
#include "windows_names.h"

namespace rak::plan {

struct PlanRow {
  std::size_t line = 0;  // in target.txt, from 1; CR LF, CR and LF each end a line
  std::string recordPath;
  run::RecordOutcome outcome = run::RecordOutcome::Converted;
  std::string outputPath;  // converted records only
  std::uint64_t bodyBytes = 0;  // converted records only
  fs::FileTimes times{};  // the record's
  std::string missingKeys;  // the header keys warned about, comma-separated
  std::optional<std::size_t> replacedBy;  // the line whose record overwrites this one's file
  WindowsName windows{};
  std::optional<std::size_t> foldsOnto;  // a line whose name is this one's file on Windows
  bool accessTimeMoved = false;  // reading moved the record's last-access time after all
};

struct Plan {
  run::RunSettings settings;
  bool outputFolderMissing = false;  // rakconv would create it
  std::vector<PlanRow> rows;
  // When the run would end early: the report rakconv would give, and the
  // line it would end at (none when it ends before the target list).
  std::optional<std::string> endReport;
  std::optional<std::size_t> endLine;
  std::string endPath;
  run::ErrorLog log;  // what errorlog.txt would hold
  // Files and folders other than records whose last-access time moved as
  // they were read or listed, for all that was asked: setting.txt,
  // target.txt, the folder of a wildcard line, the output folder verify
  // lists. In the order met.
  std::vector<std::string> movedAccessTimes;
};

// Called for each converted record, while its body is in memory (the body
// lies inside `record.bytes`).
using RecordVisitor = std::function<void(PlanRow&, const run::ExaminedRecord& record)>;

// The plan of a run in the current folder. Failures that would end the run
// end the plan the same way (Plan::endReport); any other failure passes.
Plan makePlan(const RecordVisitor& visit = {});

// Whether this build's own platform refuses the row's name, so that rakconv
// here logs "CONVED File Open Error" and writes nothing (on Windows, the
// names Windows refuses; elsewhere none).
bool refusedHere(const PlanRow& row);

// "convert", "status", "html", "too-short", "open-error", "read-error".
std::string outcomeName(run::RecordOutcome outcome);

// The row's `windows` field: "device", "refused-bytes", "strips-end",
// "folds:LINE", "long-part", "long-path", comma-separated; empty when
// Windows takes the name as it is.
std::string windowsField(const PlanRow& row);

}  // namespace rak::plan
