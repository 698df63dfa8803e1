#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/division_fault.h"
#include "app/fault_handler.h"
#include "app/toplevel.h"
#include "console/handles.h"

namespace rak::app {

namespace {

// Large enough for the handler's few calls under the sanitizers too.
constexpr std::size_t kFaultStackSize = 256 * 1024;
alignas(16) char faultStack[kFaultStackSize];

// Below the lowest address the main thread's stack may grow to, the kernel
// keeps a gap of 256 pages (1 MiB); a frame too big for what is left faults
// inside it. Twice that is counted, for a frame larger than the gap.
constexpr std::uintptr_t kStackGuardGap = 2 * 1024 * 1024;

// The addresses the main thread's stack may take, with the gap below it;
// both zero when they cannot be told.
std::uintptr_t stackLow = 0;
std::uintptr_t stackHigh = 0;

void noteStackBounds() {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
  void* lowest = nullptr;
  std::size_t size = 0;
  if (::pthread_attr_getstack(&attributes, &lowest, &size) == 0) {
    const auto low = reinterpret_cast<std::uintptr_t>(lowest);
    stackLow = low > kStackGuardGap ? low - kStackGuardGap : 0;
    stackHigh = low + size;
  }
  ::pthread_attr_destroy(&attributes);
}

// An invalid access in the stack's own range or the gap below it: the stack
// ran out.
bool isStackOverflow(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  return stackHigh != 0 && at >= stackLow && at < stackHigh;
}

// Whether the division fault that `context` stopped at was a quotient too
// large for its register rather than a divisor of zero. Linux reports both
// as FPE_INTDIV on x86-64, where the processor raises one trap for both.
bool isDivisionOverflow(const void* context) noexcept {
#if defined(__x86_64__) && defined(__linux__)
  const greg_t* saved = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
  const GeneralRegisters registers = {
      static_cast<std::uint64_t>(saved[REG_RAX]), static_cast<std::uint64_t>(saved[REG_RCX]),
      static_cast<std::uint64_t>(saved[REG_RDX]), static_cast<std::uint64_t>(saved[REG_RBX]),
      static_cast<std::uint64_t>(saved[REG_RSP]), static_cast<std::uint64_t>(saved[REG_RBP]),
      static_cast<std::uint64_t>(saved[REG_RSI]), static_cast<std::uint64_t>(saved[REG_RDI]),
      static_cast<std::uint64_t>(saved[REG_R8]),  static_cast<std::uint64_t>(saved[REG_R9]),
      static_cast<std::uint64_t>(saved[REG_R10]), static_cast<std::uint64_t>(saved[REG_R11]),
      static_cast<std::uint64_t>(saved[REG_R12]), static_cast<std::uint64_t>(saved[REG_R13]),
      static_cast<std::uint64_t>(saved[REG_R14]), static_cast<std::uint64_t>(saved[REG_R15])};
  const auto* code = reinterpret_cast<const unsigned char*>(saved[REG_RIP]);
  return classifyDivisionFault(code, registers) == DivisionFault::Overflow;
#else
  static_cast<void>(context);
  return false;
#endif
}

// Each kind of fault has the same name on every platform.
std::string_view faultReportText(int signalNumber, const siginfo_t& info,
                                 const void* context) noexcept {
  switch (signalNumber) {
    case SIGSEGV:
      // Only a fault the kernel found (a positive code) carries an address.
      if (info.si_code > 0 && isStackOverflow(info.si_addr)) {
        return "rak::FaultError: Stack Overflow";
      }
      return "rak::FaultError: Access Violation";
    case SIGBUS:
      return "rak::FaultError: Access Violation";
    case SIGILL:
      return "rak::FaultError: Illegal Instruction";
    case SIGFPE:
      if (info.si_code == FPE_INTDIV) {
        return isDivisionOverflow(context) ? "rak::FaultError: Integer Overflow"
                                           : "rak::FaultError: Integer Divide by Zero";
      }
      if (info.si_code == FPE_INTOVF) return "rak::FaultError: Integer Overflow";
      return "rak::FaultError: Arithmetic Fault";
    default:
      return {};
  }
}

extern "C" void onProcessorFault(int signalNumber, siginfo_t* info, void* context) {
  reportFault(faultReportText(signalNumber, *info, context));
  ::_exit(1);
}

}  // namespace

void installFaultHandler() {
  // The report's device is made ready now, so that the handler only writes.
  static_cast<void>(console::standardOutputDevice());
  noteStackBounds();

  stack_t stack{};
  stack.ss_sp = faultStack;
  stack.ss_size = kFaultStackSize;
  stack.ss_flags = 0;
  ::sigaltstack(&stack, nullptr);

  struct sigaction action{};
  action.sa_sigaction = onProcessorFault;
  action.sa_flags = SA_ONSTACK | SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
    ::sigaction(signalNumber, &action, nullptr);
  }
}

}  // namespace rak::app
