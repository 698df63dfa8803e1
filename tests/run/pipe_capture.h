// A pipe whose write end stands in for standard output, and a child process
// whose standard output is captured with its exit status.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace rak::run::testing {

struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;
};

inline Pipe openPipe() {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::pipe(ends), 0);
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  return {ends[0], ends[1]};
}

inline void closePipe(Pipe& pipe) {
  if (pipe.readEnd >= 0) ::close(pipe.readEnd);
  if (pipe.writeEnd >= 0) ::close(pipe.writeEnd);
  pipe = {};
}

// Everything the pipe holds right now.
inline std::string drain(const Pipe& pipe) {
  std::string bytes;
  char block[4096];
  for (ssize_t count; (count = ::read(pipe.readEnd, block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<std::size_t>(count));
  }
  return bytes;
}

struct ChildOutcome {
  bool exited = false;  // false: ended by a signal
  int status = -1;      // exit status, or the signal number
  std::string output;   // what it wrote to standard output
};

// Runs `body` in a child whose standard output is a pipe; the child exits
// with status 0 when `body` returns.
inline ChildOutcome runInChild(const std::function<void()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    body();
    std::exit(0);
  }
  ::close(ends[1]);
  ChildOutcome outcome;
  char block[4096];
  for (ssize_t count; (count = ::read(ends[0], block, sizeof block)) > 0;) {
    outcome.output.append(block, static_cast<std::size_t>(count));
  }
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.exited = WIFEXITED(status);
  outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return outcome;
}

}  // namespace rak::run::testing
