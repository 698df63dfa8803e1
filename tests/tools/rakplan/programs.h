// A folder to run rakplan and rakconv in, with the records a case gives it,
// and the plan's rows read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "platform.h"

namespace rak::plantest {

void setPlanner(std::string program);
const std::string& planner();

struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

// A fresh folder, removed at the end whether the test passed, failed or threw.
class Workspace {
 public:
  Workspace();

  const std::filesystem::path& work() const { return work_; }
  std::filesystem::path at(const std::string& path) const;  // "/" between folders

  // A file with its last-access and last-write times, in nanoseconds.
  void write(const std::string& path, const std::string& bytes, e2e::NanoTimes times);
  void write(const std::string& path, const std::string& bytes);
  void makeFolder(const std::string& path);

  Finished run(const std::string& program, std::vector<std::string> arguments = {},
               e2e::ProcessLimits limits = {.secondsLimit = kSecondsLimit}) const;
  Finished plan(std::vector<std::string> arguments = {}) const { return run(planner(), arguments); }
  // rakplan run by a user who owns none of the folder's files.
  Finished planAsAnotherUser(std::vector<std::string> arguments = {}) const {
    return run(planner(), arguments, {.secondsLimit = kSecondsLimit, .asAnotherUser = true});
  }
  Finished convert() const { return run(e2e::programUnderTest()); }

  // From now on every program runs as a user who is not root and owns the
  // folder (a suite run as root hands it to "nobody"), so that permissions
  // hold for it.
  void runUnprivileged() { unprivileged_ = true; }

 private:
  static constexpr unsigned kSecondsLimit = 300;
  support::ScratchFolder root_;
  std::filesystem::path work_;
  bool unprivileged_ = false;
};

// The rows of a tab-separated table, the header row first; fields as they
// stand (escaped).
using Row = std::vector<std::string>;
std::vector<Row> tableRows(const std::string& table);

// The columns of a plan row.
enum Column { kLine, kRecord, kOutcome, kOutput, kBytes, kLastWrite, kMissing, kReplaces, kWindows };

// A field as the plan writes it.
std::string asField(const std::string& bytes);

// Milliseconds, rounded down, of a time in nanoseconds.
std::int64_t floorMillis(std::int64_t nanos);

}  // namespace rak::plantest
