// The machine's memory, for the bound on the records a run holds.
#include <windows.h>

#include "run/record.h"

namespace rak::run {

std::uint64_t machineMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status) == 0) return 0;
  return status.ullTotalPhys;
}

}  // namespace rak::run
