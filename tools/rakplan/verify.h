// Checking a run afterwards: every file the plan converts is there, holds
// exactly its record's body and carries its record's last-access and
// last-write times to the millisecond; a file that a later record replaces
// is checked against that record. Nothing is written, and neither the
// records nor the converted files get a new last-access time from it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plan.h"

namespace rak::plan {

enum class DifferenceKind { Missing, BytesDiffer, TimesDiffer };

struct Difference {
  std::size_t line = 0;
  std::string recordPath;
  std::string outputPath;
  DifferenceKind kind = DifferenceKind::Missing;
  std::string detail;
};

struct Verification {
  Plan plan;
  std::size_t filesChecked = 0;
  // Converted files whose last-access time is older than their record's,
  // which the run's own read of the record moved after taking it (Linux
  // moves it on a read under relatime when it was not newer than the
  // last-write time, or more than a day old).
  std::size_t accessMovedByRun = 0;
  std::vector<Difference> differences;
};

// Verifies the run made in the current folder.
Verification verifyRun();

// "missing", "bytes-differ", "times-differ".
std::string differenceName(DifferenceKind kind);

}  // namespace rak::plan
