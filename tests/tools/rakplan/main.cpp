// rakplan's tests run the built tool and converter as separate processes;
// which ones is given on the command line: --rakconv=PATH --rakplan=PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "harness.h"
#include "programs.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  constexpr std::string_view kConverter = "--rakconv=";
  constexpr std::string_view kPlanner = "--rakplan=";
  auto absolute = [](std::string_view name) {
    return std::filesystem::absolute(std::filesystem::path(name)).string();
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word.starts_with(kConverter)) {
      rak::e2e::setProgramUnderTest(absolute(word.substr(kConverter.size())));
    }
    if (word.starts_with(kPlanner)) rak::plantest::setPlanner(absolute(word.substr(kPlanner.size())));
  }
  return RUN_ALL_TESTS();
}
