// Checking a run afterwards: every file the plan converts is there, is a
// plain file (never a link, however good the file it points at), holds
// exactly its record's body and carries its record's last-access and
// last-write times to the millisecond; a file that a later record replaces
// is checked against that record. Nothing is written, and neither the
// records, the converted files nor the output folder get a new last-access
// time from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"

namespace rak::plan {

enum class DifferenceKind { Missing, NotAFile, BytesDiffer, TimesDiffer };

struct Difference {
  std::size_t line = 0;
  std::string recordPath;
  std::string outputPath;
  DifferenceKind kind = DifferenceKind::Missing;
  std::string detail;
};

// How a converted file's last-access time stands to its record's now. The
// run copies the record's time as it was before its own read, and that read
// may then move the record's time (Linux does under relatime when the time
// is not newer than the last write, or more than a day old): forward to the
// time of the read, or, for a record dated ahead of it, backward.
enum class AccessTime {
  Same,
  OlderByRunRead,  // older than the record's: a read moved the record's time forward
  NewerByRunRead,  // newer, but not newer than the last write: a read moved it back
  Differs,
};

// The verdict on a converted file's last-access time `copied` against its
// record's times now.
AccessTime judgeAccessTime(std::int64_t copied, const fs::FileTimes& record);

struct Verification {
  Plan plan;
  std::size_t filesChecked = 0;
  std::size_t accessOlderByRun = 0;  // AccessTime::OlderByRunRead
  std::size_t accessNewerByRun = 0;  // AccessTime::NewerByRunRead
  std::vector<Difference> differences;
  // Converted files whose last-access time verify's own read moved after
  // all (another user's), as records' are told in the plan's rows.
  std::size_t convertedAccessMoved = 0;
  // What the output folder holds beside the converted files and the log,
  // as paths, in byte order: no difference, but worth a look.
  std::vector<std::string> unaccounted;
};

// Verifies the run made in the current folder.
Verification verifyRun();

// Whether the run would end before its first record (no settings, no target
// list): then nothing was checked, which proves nothing about the folder.
bool reachedNoRecord(const Verification& verification);

// "missing", "not-a-file", "bytes-differ", "times-differ".
std::string differenceName(DifferenceKind kind);

}  // namespace rak::plan
