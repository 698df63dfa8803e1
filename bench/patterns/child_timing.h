// Timing work in a child process, so that a crash or a runaway is reported
// as a failed case instead of ending the whole benchmark run.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace rak::bench {

struct ChildTiming {
  bool ok = false;
  double secondsPerRun = 0;
  std::string failure;  // "crashed (stack overflow)", "gave up after 8 s", ...
};

// Runs `work` in a forked child, repeated until about a fifth of a second has
// passed (at least once), and returns the mean time of one run.
ChildTiming timeInChild(const std::function<void()>& work, unsigned timeoutSeconds);

struct ChildPeak {
  bool ok = false;
  double seconds = 0;
  double peakGrowthBytes = 0;  // how far `work` raised the peak resident memory
  std::string failure;
};

// Runs `work` once in a forked child and returns its time and how far it
// raised the child's peak resident memory above what the child started with.
ChildPeak timeAndPeakInChild(const std::function<void()>& work, unsigned timeoutSeconds);

// Runs `work` on a new thread whose stack is `stackBytes`, and waits for it.
void runOnSmallStack(const std::function<void()>& work, std::size_t stackBytes);

}  // namespace rak::bench
