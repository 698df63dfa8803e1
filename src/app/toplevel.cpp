#include "app/toplevel.h"

#include <cxxabi.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "common/failure.h"
#include "run/console.h"
#include "run/progress.h"

namespace rak::app {

namespace {

std::string demangledTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// Large enough for the handler's few calls under the sanitizers too.
constexpr std::size_t kFaultStackSize = 256 * 1024;
alignas(16) char faultStack[kFaultStackSize];

extern "C" void onProcessorFault(int signalNumber) {
  run::clearProgressLine();
  writeFailureReport(STDOUT_FILENO, faultReportText(signalNumber));
  if (run::ConsoleStream* console = run::openedStandardConsole()) {
    run::consoleFlushQuietly(*console);
  }
  ::_exit(1);
}

}  // namespace

std::string failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Exception& exception) {
    return exception.reportText();
  } catch (const Error& error) {
    return error.reportText();
  } catch (const std::exception& other) {
    return demangledTypeName(typeid(other)) + ": " + other.what();
  } catch (...) {
    return "unknown failure: non-standard exception";
  }
}

void writeFailureReport(int fd, std::string_view text) noexcept {
  // Nothing is left to tell a failure of the report to.
  [[maybe_unused]] ssize_t ignored = ::write(fd, text.data(), text.size());
  ignored = ::write(fd, "\n", 1);
}

int runReportingFailures(const std::function<void()>& run) {
  try {
    run();
    return 0;
  } catch (...) {
    std::string text;
    try {
      text = failureText(std::current_exception());
    } catch (...) {
      // Building the text itself failed (out of memory): still say something.
      text = "unknown failure: the failure's text could not be built";
    }
    writeFailureReport(STDOUT_FILENO, text);
    return 1;
  }
}

std::string_view faultReportText(int signalNumber) noexcept {
  switch (signalNumber) {
    case SIGSEGV:
    case SIGBUS:
      return "rak::FaultError: Access Violation";
    case SIGILL:
      return "rak::FaultError: Illegal Instruction";
    case SIGFPE:
      return "rak::FaultError: Arithmetic Fault";
    default:
      return {};
  }
}

void installFaultHandler() {
  stack_t stack{};
  stack.ss_sp = faultStack;
  stack.ss_size = kFaultStackSize;
  stack.ss_flags = 0;
  ::sigaltstack(&stack, nullptr);

  struct sigaction action{};
  action.sa_handler = onProcessorFault;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
    ::sigaction(signalNumber, &action, nullptr);
  }
}

}  // namespace rak::app
