// Per-thread values in fiber-local storage: the system calls a slot's
// release function with each thread's value when the thread ends, whatever
// made the thread, and none of it lives in the compiler's emulated
// thread-local storage. A thread's thread_local objects are destroyed
// before that (winpthreads runs their destructors when the thread function
// returns), so their searches still find the thread's values.
#include <windows.h>

#include "patterns/thread_slot.h"

namespace rak::patterns {
namespace {

// On x86-64 there is one calling convention, so a plain function is what
// FlsAlloc calls back.
static_assert(sizeof(void*) == 8, "the release functions are called as WINAPI callbacks");

// Searches may come between a failing system call and the read of its error
// code, so the slot calls leave that code as they found it.
struct KeptLastError {
  DWORD code = ::GetLastError();
  ~KeptLastError() { ::SetLastError(code); }
};

}  // namespace

ThreadSlot makeThreadSlot(ReleaseThreadValue release) {
  KeptLastError kept;
  const DWORD index = ::FlsAlloc(release);
  if (index == FLS_OUT_OF_INDEXES) return {0, release, false};
  return {static_cast<std::uint32_t>(index), release, true};
}

void* threadValue(const ThreadSlot& slot) noexcept {
  if (!slot.usable) return nullptr;
  KeptLastError kept;
  return ::FlsGetValue(slot.number);
}

bool setThreadValue(const ThreadSlot& slot, void* value) {
  if (!slot.usable) return false;
  KeptLastError kept;
  return ::FlsSetValue(slot.number, value) != 0;
}

}  // namespace rak::patterns
