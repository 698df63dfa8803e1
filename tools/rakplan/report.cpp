#include "report.h"

#include <array>
#include <cstdint>

namespace rak::plan {

namespace {

constexpr std::array<run::RecordOutcome, 6> kRecordOutcomes = {
    run::RecordOutcome::Converted, run::RecordOutcome::Status,    run::RecordOutcome::Html,
    run::RecordOutcome::TooShort,  run::RecordOutcome::OpenError, run::RecordOutcome::ReadError};

std::string lineField(const std::optional<std::size_t>& line) {
  return line ? std::to_string(*line) : std::string();
}

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::size_t countOf(const std::array<std::size_t, run::kRecordOutcomeCount>& counts,
                    run::RecordOutcome outcome) {
  return counts[static_cast<std::size_t>(outcome)];
}

// What the run's start does with the output folder, when it is not simply there.
std::string outputFolderText(const Plan& plan) {
  if (plan.endReport && !plan.endLine) return "";  // the run may not get that far
  const std::string folder =
      "rakplan: the output folder " + escapedField(plan.settings.outputBase, TableForm::TabSeparated);
  if (plan.folder.notAFolder) return folder + " is no folder: no converted file can be made\n";
  if (!plan.folder.missing) return "";
  if (!plan.folder.usable) {
    return folder + " does not exist and rakconv cannot create it: no converted file can be made\n";
  }
  if (plan.folder.mkdirFails) {
    return folder + " does not exist; rakconv would create it, and fail on a second name of it\n";
  }
  return folder + " does not exist; rakconv would create it\n";
}

// What the rest of the list holds, past the line where the run ends.
std::string afterEndText(const PlanCounts& counts) {
  if (counts.afterEnd == 0) return "";
  std::string text = "rakplan: from the line where the run ends, " +
                     plural(counts.afterEnd, "line", "lines") + " the run would not reach (after-end rows):";
  const std::array<RunEnd, 3> ends = {RunEnd::Missing, RunEnd::BadName, RunEnd::Fails};
  for (std::size_t i = 0; i < ends.size(); ++i) {
    text += (i == 0 ? " " : ", ") +
            std::to_string(counts.afterEndEnds[static_cast<std::size_t>(ends[i])]) + " " + endName(ends[i]);
  }
  for (const run::RecordOutcome outcome : kRecordOutcomes) {
    text += ", " + std::to_string(countOf(counts.afterEndOutcomes, outcome)) + " " + outcomeName(outcome);
  }
  return text + "\n";
}

// The end of a run that would end early, as a person reads it.
std::string endText(const Plan& plan) {
  std::string text = "rakplan: rakconv would end the run ";
  if (plan.endLine) {
    text += "at line " + std::to_string(*plan.endLine) + " (" +
            escapedField(plan.endPath, TableForm::TabSeparated) + ")";
  } else {
    text += "before its first record";
  }
  text += ", reporting: " + escapedField(*plan.endReport, TableForm::TabSeparated) + "\n";
  return text;
}

}  // namespace

Plan writePlan(TableForm form, const TableSink& write) {
  constexpr std::size_t kPiece = 64 * 1024;
  std::string table = tableRow({"line", "record", "outcome", "output", "bytes", "last-write",
                                "missing", "replaces", "windows"},
                               form);
  Plan plan = streamPlan([&](const PlanRow& row, const run::RecordVerdict&) {
    const bool converted = row.outcome == run::RecordOutcome::Converted && row.end == RunEnd::None;
    table += tableRow({std::to_string(row.line), row.recordPath, outcomeField(row), row.outputPath,
                       converted ? std::to_string(row.bodyBytes) : "",
                       row.end == RunEnd::None ? isoTime(row.times.lastWriteTime) : "",
                       missingField(row.missing), lineField(row.replaces), windowsField(row)},
                      form);
    if (table.size() >= kPiece) {
      write(table);
      table.clear();
    }
  });
  write(table);
  return plan;
}

std::string planSummary(const Plan& plan) {
  const PlanCounts& counts = plan.counts;
  std::size_t recordRows = 0;
  for (const std::size_t count : counts.outcomes) recordRows += count;
  std::string text = "rakplan: " + plural(recordRows, "record", "records") + ":";
  for (std::size_t i = 0; i < kRecordOutcomes.size(); ++i) {
    text += (i == 0 ? " " : ", ") +
            std::to_string(counts.outcomes[static_cast<std::size_t>(kRecordOutcomes[i])]) + " " +
            outcomeName(kRecordOutcomes[i]);
  }
  text += "; " + plural(counts.replaced, "file", "files") + " replaced by a later record; " +
          plural(counts.windowsChanges, "name", "names") + " Windows would refuse or change; " +
          plural(static_cast<std::size_t>(counts.bytesToWrite), "byte", "bytes") + " to write\n";
  text += outputFolderText(plan);
  if (const std::size_t failing = countOf(counts.outcomes, run::RecordOutcome::OutputOpenError)) {
    text += "rakplan: " + plural(failing, "converted file", "converted files") +
            " could not be created (create-error rows), each logged as CONVED File Open Error\n";
  }
  for (const std::string& message : plan.consoleMessages) {
    text += "rakplan: rakconv would print: " + escapedField(message, TableForm::TabSeparated) + "\n";
  }
  if (counts.accessMoved > 0) {
    text += "rakplan: warning: the system moved the last-access time of " +
            plural(counts.accessMoved, "record", "records") +
            " though asked not to, and it could not be put back\n";
  }
  if (plan.endReport) text += endText(plan) + afterEndText(counts);
  return text;
}

std::string differencesTable(const Verification& verification, TableForm form) {
  std::string table =
      tableRow({"line", "record", "output", "difference", "detail"}, form);
  for (const Difference& difference : verification.differences) {
    table += tableRow({std::to_string(difference.line), difference.recordPath,
                       difference.outputPath, differenceName(difference.kind),
                       difference.detail},
                      form);
  }
  return table;
}

std::string verifySummary(const Verification& verification) {
  std::string text = "rakplan: verified " +
                     plural(verification.filesChecked, "converted file", "converted files") +
                     ": " + plural(verification.differences.size(), "difference", "differences") +
                     "\n";
  if (verification.accessMovedByRun > 0) {
    text += "rakplan: " + plural(verification.accessMovedByRun, "file carries", "files carry") +
            " an older last-access time than its record: the run's own read of the record "
            "moved the record's time after taking it\n";
  }
  if (verification.plan.endReport) text += endText(verification.plan);
  return text;
}

}  // namespace rak::plan
