#include "child_timing.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace rak::bench {
namespace {

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    auto wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

[[noreturn]] void childMain(const std::function<void()>& work, unsigned timeoutSeconds,
                            int reportFd) {
  alarm(timeoutSeconds);
  std::string report;
  try {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    std::size_t runs = 0;
    double elapsed = 0;
    do {
      work();
      ++runs;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 0.2);
    report = "ok " + std::to_string(elapsed / static_cast<double>(runs));
  } catch (const std::exception& failure) {
    report = std::string("threw: ") + failure.what();
  }
  writeAll(reportFd, report);
  _exit(0);
}

std::string describeSignal(int signal, unsigned timeoutSeconds) {
  if (signal == SIGSEGV || signal == SIGBUS) return "crashed (stack overflow)";
  if (signal == SIGALRM) return "gave up after " + std::to_string(timeoutSeconds) + " s";
  return std::string("killed by signal ") + strsignal(signal);
}

}  // namespace

ChildTiming timeInChild(const std::function<void()>& work, unsigned timeoutSeconds) {
  ChildTiming timing;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    timing.failure = "no pipe";
    return timing;
  }
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    childMain(work, timeoutSeconds, pipeFds[1]);
  }
  close(pipeFds[1]);
  std::string report;
  char buffer[256];
  ssize_t got;
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
    report.append(buffer, static_cast<std::size_t>(got));
  close(pipeFds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    timing.failure = "could not start a child process";
    return timing;
  }
  if (WIFSIGNALED(status)) {
    timing.failure = describeSignal(WTERMSIG(status), timeoutSeconds);
  } else if (report.rfind("ok ", 0) == 0) {
    timing.ok = true;
    timing.secondsPerRun = std::stod(report.substr(3));
  } else {
    timing.failure = report.empty() ? "ended without a report" : report;
  }
  return timing;
}

void runOnSmallStack(const std::function<void()>& work, std::size_t stackBytes) {
  struct Job {
    const std::function<void()>* work;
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
  if (stackBytes < static_cast<std::size_t>(PTHREAD_STACK_MIN))
    stackBytes = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_t thread;
  int started = pthread_create(&thread, &attributes, entry, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) throw std::runtime_error("could not start a thread");
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace rak::bench
