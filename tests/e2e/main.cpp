// The end-to-end suite runs a built converter as a separate process; which
// one is given on the command line: e2e_tests --rakconv=PATH, and the
// test-only faulting program with --rakfault=PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "harness.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  constexpr std::string_view kOption = "--rakconv=";
  constexpr std::string_view kFaultOption = "--rakfault=";
  // Absolute, because each run starts in its own folder.
  auto absolute = [](std::string_view name) {
    return std::filesystem::absolute(std::filesystem::path(name)).string();
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word.starts_with(kOption)) rak::e2e::setProgramUnderTest(absolute(word.substr(kOption.size())));
    if (word.starts_with(kFaultOption)) rak::e2e::setFaultProgram(absolute(word.substr(kFaultOption.size())));
  }
  return RUN_ALL_TESTS();
}
