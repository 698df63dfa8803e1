#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <string_view>

#include "app/fault_handler.h"
#include "app/toplevel.h"

namespace rak::app {

namespace {

// Large enough for the handler's few calls under the sanitizers too.
constexpr std::size_t kFaultStackSize = 256 * 1024;
alignas(16) char faultStack[kFaultStackSize];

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

extern "C" void onProcessorFault(int signalNumber) {
  reportFault(faultReportText(signalNumber));
  ::_exit(1);
}

}  // namespace

void installFaultHandler() {
  // The report's device is made ready now, so that the handler only writes.
  static_cast<void>(console::standardOutputDevice());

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
