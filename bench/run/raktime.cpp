// raktime: runs one command and prints what it cost, on one line:
//
//   wall <seconds> user <seconds> sys <seconds> maxrss_kb <kilobytes> status <code>
//   minflt <page faults>
//
//   raktime [--stderr-on-terminal] <folder> <program> [arguments...]
//
// The command runs with <folder> as its current directory and with its
// standard output and error sent to /dev/null. The wall time is measured
// around fork and wait on a monotonic clock; the other figures are the
// child's own resource use as wait4 reports it, its largest resident set
// and the page faults it took without reading from disk (each first touch of
// a fresh page) included.
//
// With --stderr-on-terminal, standard error goes to a new pseudo-terminal
// instead (120 columns, the command's controlling terminal, with the command
// in its foreground, as for a person at a terminal), which raktime reads
// and discards as a terminal window would; the line then ends with
// "terminal_bytes <count>", what came through it.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// The two ends of a new pseudo-terminal, or -1s.
struct Terminal {
  int master = -1;
  int slave = -1;
};

Terminal openTerminal() {
  Terminal terminal;
  terminal.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.master < 0 || grantpt(terminal.master) != 0 || unlockpt(terminal.master) != 0) {
    return {};
  }
  const char* name = ptsname(terminal.master);
  terminal.slave = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 120;
  if (terminal.slave < 0 || ioctl(terminal.slave, TIOCSWINSZ, &size) != 0) return {};
  return terminal;
}

// Reads the terminal until the command's side is closed (EIO on Linux).
long long drainTerminal(int master) {
  long long total = 0;
  char block[4096];
  for (;;) {
    const ssize_t count = read(master, block, sizeof block);
    if (count > 0) {
      total += count;
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      return total;
    }
  }
}

[[noreturn]] void runChild(const char* folder, char** command, int terminal) {
  if (chdir(folder) != 0) {
    std::perror("raktime: chdir");
    _exit(126);
  }
  const int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) {
    dup2(quiet, STDOUT_FILENO);
    dup2(terminal >= 0 ? terminal : quiet, STDERR_FILENO);
    close(quiet);
  }
  if (terminal >= 0 && (setsid() < 0 || ioctl(STDERR_FILENO, TIOCSCTTY, 0) != 0)) _exit(126);
  execvp(command[0], command);
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  const bool onTerminal = argc > 1 && std::strcmp(argv[1], "--stderr-on-terminal") == 0;
  if (onTerminal) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: raktime [--stderr-on-terminal] <folder> <program> [arguments...]\n");
    return 2;
  }
  Terminal terminal;
  if (onTerminal) {
    terminal = openTerminal();
    if (terminal.slave < 0) {
      std::perror("raktime: pseudo-terminal");
      return 1;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("raktime: fork");
    return 1;
  }
  if (child == 0) runChild(argv[1], argv + 2, terminal.slave);

  long long terminalBytes = 0;
  if (onTerminal) {
    close(terminal.slave);
    terminalBytes = drainTerminal(terminal.master);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("raktime: wait4");
    return 1;
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("wall %.6f user %.6f sys %.6f maxrss_kb %ld status %d minflt %ld", wall.count(),
              seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss, code,
              usage.ru_minflt);
  if (onTerminal) std::printf(" terminal_bytes %lld", terminalBytes);
  std::printf("\n");
  return 0;
}
