// raktime: runs one command and prints what it cost, on one line:
//
//   wall <seconds> user <seconds> sys <seconds> maxrss_kb <kilobytes> status <code>
//
//   raktime <folder> <program> [arguments...]
//
// The command runs with <folder> as its current directory and with its
// standard output and error sent to /dev/null. The wall time is measured
// around fork and wait on a monotonic clock; the other figures are the
// child's own resource use as wait4 reports it, its largest resident set
// included.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

[[noreturn]] void runChild(const char* folder, char** command) {
  if (chdir(folder) != 0) {
    std::perror("raktime: chdir");
    _exit(126);
  }
  const int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) {
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    close(quiet);
  }
  execvp(command[0], command);
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: raktime <folder> <program> [arguments...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("raktime: fork");
    return 1;
  }
  if (child == 0) runChild(argv[1], argv + 2);

  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("raktime: wait4");
    return 1;
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("wall %.6f user %.6f sys %.6f maxrss_kb %ld status %d\n", wall.count(),
              seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss, code);
  return 0;
}
