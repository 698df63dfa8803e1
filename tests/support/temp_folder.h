// A fresh folder of its own for each test, the current folder while the
// test runs, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace rak::support {

// A new empty folder under the system's temporary folder, its name
// `prefix` and a random number; throws std::filesystem::filesystem_error
// when none can be made.
std::filesystem::path makeFreshFolder(std::string_view prefix);

class TempFolderTest : public ::testing::Test {
 protected:
  explicit TempFolderTest(std::string prefix = "rak-test-") : prefix_(std::move(prefix)) {}

  void SetUp() override;
  void TearDown() override;

  // The test's folder, as an absolute name.
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::string prefix_;
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

}  // namespace rak::support
