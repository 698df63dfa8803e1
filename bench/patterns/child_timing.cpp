/*
 * Forks a child for each measurement and brings its result back as text through a pipe, so the
 * parent survives whatever the work does. The child writes "ok " and its figures, or the message
 * of a caught exception, and the parent reads to the end before it collects the exit status. A
 * death by signal outranks the report text. The two public timing functions differ in the
 * measurement they pass in and in how they parse the figures. The small-stack runner stands apart:
 * it starts a thread in the calling process.
 */
#include "child_timing.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace rak::bench {
namespace {

// A pipe may take only part of the text at a time, so the loop resumes behind the bytes already
// written. An error ends it silently, and the reader then sees a shortened or empty report.
void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    auto wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

// Runs `work` until about a fifth of a second has passed: "<seconds per run>".
std::string repeatedRuns(const std::function<void()>& work) {
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  std::size_t runs = 0;
  double elapsed = 0;
  // The test comes after the work, so there is at least one run to divide by. Work of 0.07 s stops
  // after the third run, at 0.21 s, and reports 0.07.
  do {
    work();
    ++runs;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < 0.2);
  return std::to_string(elapsed / static_cast<double>(runs));
}

long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs `work` once: "<seconds> <bytes the peak resident memory grew by>".
std::string oneRunWithPeak(const std::function<void()>& work) {
  // The kernel's figure is a high-water mark that never falls, so work that stays below an earlier
  // peak shows a growth of 0.
  const long before = peakResidentKiB();
  auto start = std::chrono::steady_clock::now();
  work();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return std::to_string(seconds) + " " + std::to_string((peakResidentKiB() - before) * 1024.0);
}

[[noreturn]] void childMain(const std::function<std::string()>& measure,
                            unsigned timeoutSeconds, int reportFd) {
  // SIGALRM is left at its default action, which ends the process; the parent recognises the time
  // limit by that signal.
  alarm(timeoutSeconds);
  std::string report;
  try {
    report = "ok " + measure();
  } catch (const std::exception& failure) {
    report = std::string("threw: ") + failure.what();
  }
  writeAll(reportFd, report);
  // Skips exit handlers and stdio flushing, which belong to the parent's copy of the state.
  _exit(0);
}

std::string describeSignal(int signal, unsigned timeoutSeconds) {
  if (signal == SIGSEGV || signal == SIGBUS) return "crashed (stack overflow)";
  if (signal == SIGALRM) return "gave up after " + std::to_string(timeoutSeconds) + " s";
  return std::string("killed by signal ") + strsignal(signal);
}

// Runs `measure` in a forked child: its report after "ok ", or the failure.
struct ChildReport {
  bool ok = false;
  std::string text;
};

ChildReport reportFromChild(const std::function<std::string()>& measure,
                            unsigned timeoutSeconds) {
  ChildReport result;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    result.text = "no pipe";
    return result;
  }
  // Output still buffered here would be copied into the child, and could then appear twice.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    childMain(measure, timeoutSeconds, pipeFds[1]);
  }
  // While the parent held this write end open, the read loop below would never see the end of the
  // pipe.
  close(pipeFds[1]);
  std::string report;
  char buffer[256];
  ssize_t got;
  // Reading comes before waiting: a child with more to say than the pipe holds would block in its
  // write and never exit.
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
    report.append(buffer, static_cast<std::size_t>(got));
  close(pipeFds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    result.text = "could not start a child process";
  } else if (WIFSIGNALED(status)) {
    result.text = describeSignal(WTERMSIG(status), timeoutSeconds);
  } else if (report.rfind("ok ", 0) == 0) {
    result.ok = true;
    result.text = report.substr(3);
  } else {
    result.text = report.empty() ? "ended without a report" : report;
  }
  return result;
}

}  // namespace

ChildTiming timeInChild(const std::function<void()>& work, unsigned timeoutSeconds) {
  ChildTiming timing;
  ChildReport report = reportFromChild([&] { return repeatedRuns(work); }, timeoutSeconds);
  timing.ok = report.ok;
  if (report.ok) timing.secondsPerRun = std::stod(report.text);
  else timing.failure = report.text;
  return timing;
}

ChildPeak timeAndPeakInChild(const std::function<void()>& work, unsigned timeoutSeconds) {
  ChildPeak peak;
  ChildReport report = reportFromChild([&] { return oneRunWithPeak(work); }, timeoutSeconds);
  peak.ok = report.ok;
  if (!report.ok) {
    peak.failure = report.text;
    return peak;
  }
  const std::size_t blank = report.text.find(' ');
  peak.seconds = std::stod(report.text.substr(0, blank));
  peak.peakGrowthBytes = std::stod(report.text.substr(blank + 1));
  return peak;
}

void runOnSmallStack(const std::function<void()>& work, std::size_t stackBytes) {
  struct Job {
    const std::function<void()>* work;
    // Carries an exception out of the thread, since one that left the thread's entry function
    // would terminate the process.
    std::exception_ptr failure;
  } job{&work, nullptr};
  auto entry = [](void* argument) -> void* {
    auto* running = static_cast<Job*>(argument);
    try {
      (*running->work)();
    } catch (...) {
      running->failure = std::current_exception();
    }
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // A size below the system's minimum is refused by pthread_attr_setstacksize, so smaller requests
  // are raised to it.
  if (stackBytes < static_cast<std::size_t>(PTHREAD_STACK_MIN))
    stackBytes = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_t thread;
  int started = pthread_create(&thread, &attributes, entry, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) throw std::runtime_error("could not start a thread");
  // The thread uses `job` on this function's stack, so the function must not return before the
  // join.
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace rak::bench
