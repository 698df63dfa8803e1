// The POSIX side of the suite's platform needs.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform.h"

extern char** environ;

namespace rak::e2e {

namespace {

// Descriptors the child takes in place of the files the run names; -1: the file.
struct ChildStreams {
  int out = -1;
  int err = -1;
  bool errIsControllingTerminal = false;  // a new session, in the terminal's foreground
};

// The standard output the child takes: the stream given, a file opened here,
// the full device, or `pipeWriteEnd`.
int openStandardOutput(const ProcessRun& run, ChildStreams streams, int pipeWriteEnd) {
  if (streams.out >= 0) return streams.out;
  switch (run.stdoutTo) {
    case StandardOutput::File: break;
    case StandardOutput::FullDevice: return open("/dev/full", O_WRONLY);
    case StandardOutput::NullDevice: return open("/dev/null", O_WRONLY);
    case StandardOutput::PipeWithoutReader: return pipeWriteEnd;
  }
  return open(run.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

// The user a suite run as root becomes for an unprivileged run; nullopt when
// the suite is not root and so is unprivileged already.
struct DroppedUser {
  uid_t user;
  gid_t group;
};

// Looked up, and the working folder handed over, before the fork: getpwnam
// is no call for a forked child.
std::optional<DroppedUser> prepareUnprivilegedRun(const ProcessRun& run) {
  if (!run.limits.unprivileged || geteuid() != 0) return std::nullopt;
  const passwd* nobody = getpwnam("nobody");
  const DroppedUser dropped{nobody != nullptr ? nobody->pw_uid : 65534,
                            nobody != nullptr ? nobody->pw_gid : 65534};
  namespace fs = std::filesystem;
  const auto handOver = [&](const fs::path& path) {
    if (lchown(path.c_str(), dropped.user, dropped.group) != 0) {
      throw std::runtime_error("cannot hand over " + path.string() + ": " + std::strerror(errno));
    }
  };
  handOver(run.workFolder);
  for (const auto& entry : fs::recursive_directory_iterator(run.workFolder)) handOver(entry.path());
  // The case's own folder is made for its owner alone; the user must pass it.
  fs::permissions(run.workFolder.parent_path(), fs::perms::others_exec, fs::perm_options::add);
  return dropped;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void becomeProgram(const ProcessRun& run, char* const* argv, ChildStreams streams,
                                int pipeWriteEnd, std::optional<DroppedUser> dropped) {
  int in = open("/dev/null", O_RDONLY);
  int out = openStandardOutput(run, streams, pipeWriteEnd);
  int err = streams.err >= 0 ? streams.err
                             : open(run.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (streams.errIsControllingTerminal && (setsid() < 0 || ioctl(err, TIOCSCTTY, 0) != 0)) {
    _exit(126);
  }
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
      chdir(run.workFolder.c_str()) != 0) {
    _exit(126);
  }
  // As a shell starts a program in the foreground, whatever the suite was
  // started under (nohup, a background job): the converter itself must ignore
  // SIGXFSZ and catch the interrupts.
  sigset_t unblocked{};
  sigemptyset(&unblocked);
  for (int signalNumber : {SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU}) {
    signal(signalNumber, SIG_DFL);
    sigaddset(&unblocked, signalNumber);
  }
  sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  // SIGQUIT and SIGXCPU dump core by default: not here, of a run holding a
  // record of hundreds of megabytes.
  const rlimit noCore{};
  if (setrlimit(RLIMIT_CORE, &noCore) != 0) _exit(126);
  if (run.limits.fileSizeLimit) {
    rlimit limit{};
    limit.rlim_cur = *run.limits.fileSizeLimit;
    limit.rlim_max = *run.limits.fileSizeLimit;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (run.limits.secondsLimit) {
    signal(SIGALRM, SIG_DFL);  // the timer outlives execve and then kills
    alarm(*run.limits.secondsLimit);
  }
  if (run.limits.creationMask) umask(static_cast<mode_t>(*run.limits.creationMask));
  if (dropped && (setgroups(0, nullptr) != 0 || setgid(dropped->group) != 0 || setuid(dropped->user) != 0)) {
    _exit(126);
  }
  execve(run.program.c_str(), argv, environ);
  _exit(127);
}

// Starts the program; its process id, or -1.
pid_t startProcess(const ProcessRun& run, ChildStreams streams) {
  std::vector<std::string> words{run.program};
  words.insert(words.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The reader is gone before the child starts, so its first write fails.
  int pipeEnds[2] = {-1, -1};
  if (run.stdoutTo == StandardOutput::PipeWithoutReader) {
    if (pipe(pipeEnds) != 0) return -1;
    close(pipeEnds[0]);
  }
  const std::optional<DroppedUser> dropped = prepareUnprivilegedRun(run);
  pid_t child = fork();
  if (child == 0) becomeProgram(run, argv.data(), streams, pipeEnds[1], dropped);
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  return child;
}

int waitForProcess(pid_t child) {
  if (child < 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Everything `fd` gives until its other end is closed: the end of a pipe, or
// EIO once no process holds a terminal's other side any more.
std::string readToTheEnd(int fd) {
  std::string bytes;
  char block[4096];
  for (;;) {
    const ssize_t count = read(fd, block, sizeof block);
    if (count > 0) {
      bytes.append(block, static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      return bytes;
    }
  }
}

// Answers the kernel's permission requests for reads of one marked file:
// the first `goodReads` go on, later ones are denied and fail with EPERM.
// The requests are answered on a thread of the suite's own while the
// converter runs as another process.
struct ReadRefusal {
  int events = -1;     // the fanotify group
  int stopPipe[2] = {-1, -1};
  int goodReads = 0;
  std::thread answering;

  ReadRefusal() = default;
  ReadRefusal(const ReadRefusal&) = delete;
  ReadRefusal& operator=(const ReadRefusal&) = delete;
  ~ReadRefusal() {
    if (answering.joinable()) {
      [[maybe_unused]] ssize_t ignored = write(stopPipe[1], "x", 1);
      answering.join();
    }
    for (int fd : {events, stopPipe[0], stopPipe[1]}) {
      if (fd >= 0) close(fd);  // requests still waiting are then allowed
    }
  }
};

void answerReads(ReadRefusal& refusal) {
  int answered = 0;
  for (;;) {
    pollfd waiting[2] = {{refusal.events, POLLIN, 0}, {refusal.stopPipe[0], POLLIN, 0}};
    if (poll(waiting, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waiting[1].revents != 0) return;
    alignas(fanotify_event_metadata) char buffer[4096];
    const ssize_t length = read(refusal.events, buffer, sizeof buffer);
    if (length <= 0) continue;
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
    for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      const bool allowed = ++answered <= refusal.goodReads;
      const fanotify_response response{event->fd, static_cast<std::uint32_t>(allowed ? FAN_ALLOW : FAN_DENY)};
      [[maybe_unused]] ssize_t ignored = write(refusal.events, &response, sizeof response);
      if (event->fd >= 0) close(event->fd);
    }
  }
}

int openReadRequests() {
  return fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE);
}

}  // namespace

int runProcess(const ProcessRun& run) { return waitForProcess(startProcess(run, {})); }

std::string converterName(const std::filesystem::path& absolute) {
  std::string name = absolute.lexically_normal().string();
  for (char& byte : name) {
    if (byte == '/') byte = '\\';
  }
  return name;
}

bool canMakeSymbolicLinks() { return true; }
bool canLimitFileSize() { return true; }
bool allowsAnyNameBytes() { return true; }
bool takesDeviceNames() { return false; }
bool asksHelpWithSlashQuestion() { return false; }
bool canRunUnprivilegedWithMask() { return true; }

bool canMakeFifos() { return true; }

void makeFifo(const std::filesystem::path& where) {
  if (mkfifo(where.c_str(), 0644) != 0) {
    throw std::runtime_error("cannot make a FIFO at " + where.string() + ": " + std::strerror(errno));
  }
}

// fanotify's permission requests need CAP_SYS_ADMIN and a kernel built with them.
std::shared_ptr<void> failReadsAfter(const std::filesystem::path& file, int goodReads) {
  auto refusal = std::make_shared<ReadRefusal>();
  refusal->goodReads = goodReads;
  refusal->events = openReadRequests();
  if (refusal->events < 0 || pipe2(refusal->stopPipe, O_CLOEXEC) != 0 ||
      fanotify_mark(refusal->events, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, file.c_str()) != 0) {
    return nullptr;
  }
  refusal->answering = std::thread(answerReads, std::ref(*refusal));
  return refusal;
}

bool canFailReads() {
  const int events = openReadRequests();
  if (events < 0) return false;
  close(events);
  return true;
}

std::optional<std::string> fullDevicePath() {
  if (access("/dev/full", W_OK) == 0) return "/dev/full";
  return std::nullopt;
}

bool reportsQuotientOverflowAsDivision() { return false; }

std::string noSuchEntryText() { return std::strerror(ENOENT); }
std::string invalidArgumentText() { return std::strerror(EINVAL); }
std::string invalidNameText() { return std::strerror(EINVAL); }

std::optional<CapturedRun> runWithStandardErrorOnPipe(const ProcessRun& run) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = startProcess(run, {.err = ends[1]});
  close(ends[1]);
  CapturedRun captured;
  captured.received = readToTheEnd(ends[0]);
  close(ends[0]);
  captured.status = waitForProcess(child);
  return captured;
}

std::optional<CapturedRun> runOnPseudoTerminal(const ProcessRun& run, unsigned short columns,
                                               bool outputToo) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return std::nullopt;
  const char* slaveName = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  const int slave = slaveName ? open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  termios settings{};
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  if (slave < 0 || tcgetattr(slave, &settings) != 0) {
    if (slave >= 0) close(slave);
    close(master);
    return std::nullopt;
  }
  cfmakeraw(&settings);
  tcsetattr(slave, TCSANOW, &settings);
  ioctl(slave, TIOCSWINSZ, &size);
  const pid_t child = startProcess(
      run, {.out = outputToo ? slave : -1, .err = slave, .errIsControllingTerminal = true});
  close(slave);
  CapturedRun captured;
  captured.received = readToTheEnd(master);
  close(master);
  captured.status = waitForProcess(child);
  return captured;
}

std::optional<MeasuredRun> runProcessMeasured(const ProcessRun& run) {
  const pid_t child = startProcess(run, {});
  if (child < 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  MeasuredRun measured;
  measured.peakKiB = static_cast<std::uint64_t>(usage.ru_maxrss);  // KiB on Linux
  if (WIFEXITED(status)) measured.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) measured.status = 128 + WTERMSIG(status);
  return measured;
}

std::vector<Interrupt> platformInterrupts() {
  return {{"SIGINT", SIGINT, 128 + SIGINT},    {"SIGTERM", SIGTERM, 128 + SIGTERM},
          {"SIGHUP", SIGHUP, 128 + SIGHUP},    {"SIGQUIT", SIGQUIT, 128 + SIGQUIT},
          {"SIGXCPU", SIGXCPU, 128 + SIGXCPU}};
}

namespace {

bool holdsAByte(const std::filesystem::path& file) {
  struct stat info {};
  return stat(file.c_str(), &info) == 0 && info.st_size > 0;
}

// Whether the process sleeps, as it does only when a write waits on its
// reader: a run of a few small records never sleeps otherwise.
bool sleeping(pid_t process) {
  std::ifstream file("/proc/" + std::to_string(process) + "/stat");
  const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::size_t end = stat.rfind(')');
  return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] == 'S';
}

// Sends `interrupt` to `child` once `watched` holds a byte (or, when it is
// empty, once the child sleeps), and waits for its end.
std::optional<int> interruptWhenReady(pid_t child, const std::filesystem::path& watched,
                                      const Interrupt& interrupt) {
  if (child < 0) return std::nullopt;
  while (watched.empty() ? !sleeping(child) : !holdsAByte(watched)) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return std::nullopt;
    usleep(100);
  }
  kill(child, interrupt.code);
  return waitForProcess(child);
}

// A pipe already full: a write to `ends[1]` waits until `ends[0]` is read.
bool openFullPipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  const int flags = fcntl(ends[1], F_GETFL);
  fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(ends[1], block.data(), block.size()) > 0) {
  }
  while (write(ends[1], "x", 1) > 0) {
  }
  fcntl(ends[1], F_SETFL, flags);
  return true;
}

}  // namespace

std::optional<int> runInterruptedWhileWriting(const ProcessRun& run,
                                              const std::filesystem::path& watched,
                                              const Interrupt& interrupt) {
  return interruptWhenReady(startProcess(run, {}), watched, interrupt);
}

std::optional<int> runInterruptedWhileStalled(const ProcessRun& run, Stall stall,
                                              const std::filesystem::path& watched,
                                              const Interrupt& interrupt) {
  if (stall == Stall::StandardOutputPipe) {
    int ends[2];
    if (!openFullPipe(ends)) return std::nullopt;
    const pid_t child = startProcess(run, {.out = ends[1]});
    close(ends[1]);
    const std::optional<int> status = interruptWhenReady(child, watched, interrupt);
    close(ends[0]);  // nothing was read
    return status;
  }
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  const char* slaveName =
      master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  const int slave = slaveName ? open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (slave < 0 || tcflow(slave, TCOOFF) != 0) {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
    return std::nullopt;
  }
  const pid_t child = startProcess(run, {.err = slave, .errIsControllingTerminal = true});
  const std::optional<int> status = interruptWhenReady(child, watched, interrupt);
  tcflow(slave, TCOON);
  close(slave);
  close(master);
  return status;
}

}  // namespace rak::e2e
