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

void writePlanTable(const Plan& plan, TableForm form, const TableSink& write) {
  constexpr std::size_t kPiece = 64 * 1024;
  std::string table = tableRow({"line", "record", "outcome", "output", "bytes", "last-write",
                                "missing", "replaced-by", "windows"},
                               form);
  for (const PlanRow& row : plan.rows) {
    const bool converted = row.outcome == run::RecordOutcome::Converted;
    table += tableRow({std::to_string(row.line), row.recordPath, outcomeName(row.outcome),
                       row.outputPath, converted ? std::to_string(row.bodyBytes) : "",
                       isoTime(row.times.lastWriteTime), row.missingKeys,
                       lineField(row.replacedBy), windowsField(row)},
                      form);
    if (table.size() >= kPiece) {
      write(table);
      table.clear();
    }
  }
  write(table);
}

std::string planSummary(const Plan& plan) {
  std::array<std::size_t, run::kRecordOutcomeCount> counts{};
  std::size_t replaced = 0, windowsChanges = 0, accessMoved = 0;
  std::uint64_t bytes = 0;
  for (const PlanRow& row : plan.rows) {
    ++counts[static_cast<std::size_t>(row.outcome)];
    if (row.replacedBy) ++replaced;
    if (anyChange(row.windows) || row.foldsOnto) ++windowsChanges;
    if (row.accessTimeMoved) ++accessMoved;
    if (row.outcome == run::RecordOutcome::Converted && !refusedHere(row)) bytes += row.bodyBytes;
  }
  std::string text = "rakplan: " + plural(plan.rows.size(), "record", "records") + ":";
  for (std::size_t i = 0; i < kRecordOutcomes.size(); ++i) {
    text += (i == 0 ? " " : ", ") +
            std::to_string(counts[static_cast<std::size_t>(kRecordOutcomes[i])]) + " " +
            outcomeName(kRecordOutcomes[i]);
  }
  text += "; " + plural(replaced, "file", "files") + " replaced by a later record; " +
          plural(windowsChanges, "name", "names") + " Windows would refuse or change; " +
          plural(static_cast<std::size_t>(bytes), "byte", "bytes") + " to write\n";
  if (plan.outputFolderMissing && !plan.endReport) {
    text += "rakplan: the output folder " +
            escapedField(plan.settings.outputBase, TableForm::TabSeparated) +
            " does not exist; rakconv would create it\n";
  }
  if (accessMoved > 0) {
    text += "rakplan: warning: the system moved the last-access time of " +
            plural(accessMoved, "record", "records") +
            " though asked not to, and it could not be put back\n";
  }
  if (plan.endReport) text += endText(plan);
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
