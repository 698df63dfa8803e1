// Per-thread pointers that are released when their thread ends: where the
// matchers keep each thread's working memory. One implementation per
// platform is compiled in (thread_slot_posix.cpp, thread_slot_win32.cpp).
//
// Why not a thread_local object with a destructor: where the compiler
// emulates thread-local storage (mingw-w64's g++ with winpthreads), a
// thread's emulated storage is freed at its end before the destructors of
// its thread_local objects run, so those destructors would run on freed
// memory. The values here live on the heap and the platform hands each one
// to its release function, so nothing is read from storage already gone.
#pragma once

#include <cstdint>

namespace rak::patterns {

// Deletes a value that a thread set, when that thread ends.
using ReleaseThreadValue = void (*)(void* value);

// A slot: one value per thread, null on each thread until that thread sets
// it. Made once for the process and never given back, since threads may
// still end after static objects are gone.
struct ThreadSlot {
  std::uint32_t number = 0;  // as the platform counts its slots
  ReleaseThreadValue release = nullptr;
  bool usable = false;  // false when the system had no slot left
};

ThreadSlot makeThreadSlot(ReleaseThreadValue release);

// The calling thread's value in `slot`: null before the thread set one, and
// once the thread's values have been released at its end.
void* threadValue(const ThreadSlot& slot) noexcept;

// Sets the calling thread's value in `slot`, to be released when the thread
// ends. False, and nothing kept, when the slot is not usable or the thread's
// values have already been released; the caller keeps `value` then.
bool setThreadValue(const ThreadSlot& slot, void* value);

}  // namespace rak::patterns
