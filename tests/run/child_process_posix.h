// A child process whose standard output is captured with its exit status,
// to watch what ends a process: exit handlers, signals, the fault handler.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace rak::run::testing {

struct ChildOutcome {
  bool exited = false;  // false: ended by a signal
  int status = -1;      // exit status, or the signal number
  std::string output;   // what it wrote to standard output
};

enum class ChildOutput {
  Captured,        // a pipe the parent reads to the end
  ClosedPipe,      // a pipe whose reader is gone before the child starts
};

// Runs `body` in a child; the child exits with status 0 when `body` returns.
inline ChildOutcome runInChild(const std::function<void()>& body,
                               ChildOutput output = ChildOutput::Captured) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  if (output == ChildOutput::ClosedPipe) {
    ::close(ends[0]);
    ends[0] = -1;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (ends[0] >= 0) ::close(ends[0]);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    body();
    std::exit(0);
  }
  ::close(ends[1]);
  ChildOutcome outcome;
  if (ends[0] >= 0) {
    char block[4096];
    for (ssize_t count; (count = ::read(ends[0], block, sizeof block)) > 0;) {
      outcome.output.append(block, static_cast<std::size_t>(count));
    }
    ::close(ends[0]);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.exited = WIFEXITED(status);
  outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return outcome;
}

}  // namespace rak::run::testing
