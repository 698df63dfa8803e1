#include "app/toplevel.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/interrupts.h"
#include "common/failure.h"
#include "common/interrupt.h"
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

void writeFailureReport(run::DeviceHandle device, std::string_view text) noexcept {
  // Nothing is left to tell a failure of the report to.
  run::writeAllToDevice(device, text.data(), text.size());
  run::writeAllToDevice(device, "\n", 1);
}

int runReportingFailures(const std::function<void()>& run) {
  try {
    run();
    return 0;
  } catch (const RunInterrupted&) {
    endAsInterrupted();
  } catch (...) {
    std::string text;
    try {
      text = failureText(std::current_exception());
    } catch (...) {
      // Building the text itself failed (out of memory): still say something.
      text = "unknown failure: the failure's text could not be built";
    }
    writeFailureReport(run::standardOutputDevice(), text);
    return 1;
  }
}

void reportFault(std::string_view text) noexcept {
  run::clearProgressLine();  // the report stands on a line of its own
  writeFailureReport(run::standardOutputDevice(), text);
  if (run::ConsoleStream* console = run::openedStandardConsole()) {
    run::consoleFlushQuietly(*console);
  }
}

}  // namespace rak::app
