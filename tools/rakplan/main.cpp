// rakplan: shows what a rakconv run in this folder will do, before it runs,
// and checks afterwards that it did it. See rakplan --help.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/handles.h"
#include "fs/names.h"
#include "report.h"

namespace {

constexpr std::string_view kUsage =
    "usage: rakplan [-C FOLDER] [--csv] [--verify | --log]\n"
    "\n"
    "Reads setting.txt, target.txt and every listed record as rakconv would, and\n"
    "writes nothing anywhere, changing no file's times.\n"
    "\n"
    "  (no option)  the plan: one row per target line on standard output\n"
    "               (tab-separated, with a header row), a summary on standard error\n"
    "  --verify     after a run: one row per difference between the output folder\n"
    "               and what the run should have made; exit status 1 if any\n"
    "  --log        the errorlog.txt the run would write (nothing if none)\n"
    "  --csv        comma-separated rows, quoted as RFC 4180 says\n"
    "  -C FOLDER    work in FOLDER instead of the current folder\n"
    "\n"
    "Exit status: 0; 1 when the run would end early (after the rows up to that\n"
    "line), when --verify finds a difference, or on a wrong option (2).\n";

enum class Task { Plan, Verify, Log };

struct Options {
  Task task = Task::Plan;
  rak::plan::TableForm form = rak::plan::TableForm::TabSeparated;
  std::string folder;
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
      return plan.endReport ? 1 : 0;
    }
    case Task::Verify: {
      const Verification verification = verifyRun();
      writeOut(differencesTable(verification, options.form));
      writeErr(verifySummary(verification));
      // A run that could not reach its first record leaves nothing to check:
      // that is no proof of a good folder.
      const bool reachedNoRecord = verification.plan.endReport && !verification.plan.endLine;
      return verification.differences.empty() && !reachedNoRecord ? 0 : 1;
    }
  }
  return 2;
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
    } else if (word == "--log") {
      options.task = Task::Log;
    } else if (word == "-C" && i + 1 < argc) {
      options.folder = argv[++i];
    } else {
      return usageError("unknown option " + std::string(word));
    }
  }
  try {
    if (!options.folder.empty()) std::filesystem::current_path(options.folder);
  } catch (const std::exception& failure) {
    writeErr("rakplan: cannot work in " + options.folder + ": " +
                                 failure.what() + "\n");
    return 2;
  }
  rak::fs::startFileServices();
  return runTask(options);
}
