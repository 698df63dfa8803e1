// A file-size limit makes writes come up short, as a full disk does; POSIX
// has one per process, Windows has nothing like it.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <functional>

namespace rak::run::testing {

// Runs `body` while no file may grow beyond `bytes`.
inline void withFileSizeLimit(std::uint64_t bytes, const std::function<void()>& body) {
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Ignored, the signal lets the write that crosses the limit come up short.
  auto* previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous;
  limited.rlim_cur = bytes;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  body();
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, previousHandler);
}

}  // namespace rak::run::testing
