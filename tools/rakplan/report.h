// What rakplan prints: the plan's rows and the differences verify finds on
// standard output, the summaries on standard error.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "plan.h"
#include "table.h"
#include "verify.h"

namespace rak::plan {

// Where tables go, a piece at a time, so that a plan of many rows is never
// held twice.
using TableSink = std::function<void(std::string_view)>;

// Makes the plan, writing the header row and each row as it is made.
Plan writePlan(TableForm form, const TableSink& write);

// Records by outcome, files a later record replaces, names Windows would
// refuse or change, and the bytes to be written; the output folder and the
// console messages the run would print; then, for a run that would end
// early, where and with which report, and what the rest of the list holds.
// Lines ended by LF.
std::string planSummary(const Plan& plan);

// Why --log printed nothing, when it did not: a run that would end early, or
// one that logs nothing. Empty when there is a log.
std::string logSummary(const Plan& plan);

std::string differencesTable(const Verification& verification, TableForm form);
// The files checked and the differences, the access times the run's own
// reads explain, the output folder's other entries (their names when
// `listUnaccounted`), and the early end; for a run that would end before its
// first record, that alone.
std::string verifySummary(const Verification& verification, bool listUnaccounted);

}  // namespace rak::plan
