// rakplan: shows what a rakconv run in this folder will do, before it runs,
// and checks afterwards that it did it. See rakplan --help.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "console/handles.h"
#include "fs/entries.h"
#include "fs/names.h"
#include "report.h"

namespace {

constexpr std::string_view kUsage =
    "usage: rakplan [-C FOLDER] [--csv] [--verify [--unaccounted] | --log]\n"
    "\n"
    "Reads setting.txt, target.txt and every listed record as rakconv would, and\n"
    "writes nothing anywhere, changing no file's times.\n"
    "\n"
    "  (no option)  the plan: one row per target line on standard output\n"
    "               (tab-separated, with a header row), a summary on standard error\n"
    "  --verify     after a run: one row per difference between the output folder\n"
    "               and what the run should have made; exit status 1 if any\n"
    "  --unaccounted\n"
    "               with --verify, name the output folder's entries that no\n"
    "               record of the run writes (else they are only counted)\n"
    "  --log        the errorlog.txt the run would write (nothing if none)\n"
    "  --csv        comma-separated rows, quoted as RFC 4180 says\n"
    "  -C FOLDER    work in FOLDER instead of the current folder\n"
    "\n"
    "Exit status: 0; 1 when the run would end early (after the rows up to that\n"
    "line), when --verify finds a difference or nothing to verify; 2 for a wrong\n"
    "option or a folder that cannot be entered.\n";

enum class Task { Plan, Verify, Log };

struct Options {
  Task task = Task::Plan;
  rak::plan::TableForm form = rak::plan::TableForm::TabSeparated;
  std::string folder;
  bool listUnaccounted = false;
};

void writeOut(std::string_view text) {
  rak::console::writeAllToDevice(rak::console::standardOutputDevice(), text.data(), text.size());
}

// The summaries, for a person: through the C library's standard error, which
// on Windows ends each line with CR LF.
void writeErr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int usageError(std::string_view problem) {
  writeErr("rakplan: " + std::string(problem) + "\n" + std::string(kUsage));
  return 2;
}

int runTask(const Options& options) {
  using namespace rak::plan;
  switch (options.task) {
    case Task::Plan: {
      const Plan plan = writePlan(options.form, writeOut);
      writeErr(planSummary(plan));
      return plan.endReport ? 1 : 0;
    }
    case Task::Log: {
      const Plan plan = streamPlan({});
      if (!plan.endReport) writeOut(plan.log.text);  // an ended run writes no log
      writeErr(logSummary(plan));
      return plan.endReport ? 1 : 0;
    }
    case Task::Verify: {
      const Verification verification = verifyRun();
      writeOut(differencesTable(verification, options.form));
      writeErr(verifySummary(verification, options.listUnaccounted));
      // A run that could not reach its first record leaves nothing to check:
      // that is no proof of a good folder.
      return verification.differences.empty() && !reachedNoRecord(verification) ? 0 : 1;
    }
  }
  return 2;
}

// Enters the folder given with -C; false, after saying why, when it cannot.
bool enterFolder(const std::string& folder) {
  namespace files = std::filesystem;
  std::error_code failure;
  const files::file_status status = files::status(folder, failure);
  std::string problem;
  if (status.type() == files::file_type::not_found) {
    problem = "there is no such folder";
  } else if (status.type() != files::file_type::none && !files::is_directory(status)) {
    problem = "it is not a folder";
  } else {
    files::current_path(folder, failure);
    if (!failure) return true;
    problem = "it cannot be entered (" + failure.message() + ")";
  }
  writeErr("rakplan: cannot work in " + folder + ": " + problem + "\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h" || word == "/?") {  // "/?" as on Windows
      writeOut(kUsage);
      return 0;
    } else if (word == "--csv") {
      options.form = rak::plan::TableForm::CommaSeparated;
    } else if (word == "--verify") {
      options.task = Task::Verify;
    } else if (word == "--unaccounted") {
      options.listUnaccounted = true;
    } else if (word == "--log") {
      options.task = Task::Log;
    } else if (word == "-C") {
      if (i + 1 == argc || argv[i + 1][0] == '\0') return usageError("-C needs a folder");
      options.folder = argv[++i];
    } else {
      return usageError("unknown option " + std::string(word));
    }
  }
  if (options.listUnaccounted && options.task != Task::Verify) {
    return usageError("--unaccounted goes with --verify");
  }
  if (!options.folder.empty() && !enterFolder(options.folder)) return 2;
  rak::fs::startFileServices();
  // rakplan only looks: the folders it lists keep their last-access times.
  rak::fs::keepListedFolderAccessTimes();
  return runTask(options);
}
