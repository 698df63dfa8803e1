// The end-to-end suite runs a built converter as a separate process; which
// one is given on the command line: e2e_tests --rakconv=PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "harness.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  constexpr std::string_view kOption = "--rakconv=";
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word.starts_with(kOption)) {
      // Absolute, because each run starts in its own folder.
      auto path = std::filesystem::absolute(std::filesystem::path(word.substr(kOption.size())));
      rak::e2e::setProgramUnderTest(path.string());
    }
  }
  return RUN_ALL_TESTS();
}
