#include "report.h"

#include <algorithm>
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
  if (!plan.folder.missing && !plan.folder.writable) {
    return folder + " takes no new file from this user: only a file there that this user may "
                    "write can be converted\n";
  }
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

// The end of a run that would end early, as a person reads it, after
// `lead` (which says what that means for the task at hand).
std::string endText(const Plan& plan, std::string_view lead = "") {
  std::string text = "rakplan: " + std::string(lead) + "rakconv would end the run ";
  if (plan.endLine) {
    text += "at line " + std::to_string(*plan.endLine) + " (" +
            escapedField(plan.endPath, TableForm::TabSeparated) + ")";
  } else {
    text += "before its first record";
  }
  text += ", reporting: " + escapedField(*plan.endReport, TableForm::TabSeparated) + "\n";
  return text;
}

// Why a time moved though rakplan reads without moving times.
constexpr std::string_view kNotPutBack =
    ", and it could not be put back: only the owner may read a file or list a folder without "
    "moving that time";

// Names escaped for a line of prose: "a", "a and b", "a, b and c".
std::string namesInProse(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += escapedField(names[i], TableForm::TabSeparated);
  }
  return text;
}

// What rakplan's reads and listings moved for all that was asked.
struct MovedTimes {
  std::size_t records = 0;
  const std::vector<std::string>& named;  // setting.txt, target.txt, folders
  std::size_t convertedFiles = 0;          // read by --verify
};

// One warning for each kind of entry whose time moved.
std::string movedTimesWarnings(const MovedTimes& moved) {
  std::string text;
  if (moved.records > 0) {
    text += "rakplan: warning: reading moved the last-access time of " +
            plural(moved.records, "record", "records") + std::string(kNotPutBack) +
            ", and rakconv would copy the moved times\n";
  }
  if (moved.convertedFiles > 0) {
    text += "rakplan: warning: reading moved the last-access time of " +
            plural(moved.convertedFiles, "converted file", "converted files") +
            std::string(kNotPutBack) + "\n";
  }
  if (!moved.named.empty()) {
    text += "rakplan: warning: reading or listing moved the last-access time of " +
            namesInProse(moved.named) + std::string(kNotPutBack) + "\n";
  }
  return text;
}

// "1 converted file has an older last-access time than its record".
std::string filesWhoseAccessIs(std::size_t count, std::string_view comparison) {
  return plural(count, "converted file has ", "converted files have ") + std::string(comparison) +
         " last-access time than " + (count == 1 ? "its record" : "their records");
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
  text += movedTimesWarnings({.records = counts.accessMoved, .named = plan.movedAccessTimes});
  if (plan.endReport) text += endText(plan) + afterEndText(counts);
  return text;
}

std::string logSummary(const Plan& plan) {
  const std::string warnings = movedTimesWarnings(
      {.records = plan.counts.accessMoved, .named = plan.movedAccessTimes});
  if (plan.endReport) return warnings + endText(plan, "no log: ");
  if (plan.log.text.empty()) {
    return warnings + "rakplan: no log: the run would log nothing, and write no errorlog.txt\n";
  }
  return warnings;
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

std::string verifySummary(const Verification& verification, bool listUnaccounted) {
  if (reachedNoRecord(verification)) return endText(verification.plan, "nothing to verify: ");
  std::string text = "rakplan: verified " +
                     plural(verification.filesChecked, "converted file", "converted files") +
                     ": " + plural(verification.differences.size(), "difference", "differences") +
                     "\n";
  if (verification.accessOlderByRun > 0) {
    text += "rakplan: " + filesWhoseAccessIs(verification.accessOlderByRun, "an older") +
            ", as expected: rakconv copies a record's time before reading it, and the read "
            "moves it\n";
  }
  if (verification.accessNewerByRun > 0) {
    text += "rakplan: " + filesWhoseAccessIs(verification.accessNewerByRun, "a newer") +
            " (not newer than its last write), as expected: rakconv copies a record's time "
            "before reading it, and the read moves a time dated ahead back to the time of the "
            "read\n";
  }
  text += movedTimesWarnings({.records = verification.plan.counts.accessMoved,
                              .named = verification.plan.movedAccessTimes,
                              .convertedFiles = verification.convertedAccessMoved});
  const std::vector<std::string>& unaccounted = verification.unaccounted;
  if (!unaccounted.empty()) {
    text += "rakplan: the output folder also holds " +
            plural(unaccounted.size(), "entry", "entries") +
            " that no record of this run writes (not counted as differences" +
            (listUnaccounted ? std::string("):\n") : std::string("; --unaccounted lists them)\n"));
    if (listUnaccounted) {
      for (const std::string& path : unaccounted) {
        text += "rakplan:   " + escapedField(path, TableForm::TabSeparated) + "\n";
      }
    }
  }
  if (verification.plan.endReport) text += endText(verification.plan);
  return text;
}

}  // namespace rak::plan
