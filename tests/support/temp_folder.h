// Fresh folders for tests under the system's temporary folder, each removed
// with everything in it when the test is done with it, whether the test
// passed, failed or threw.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace rak::support {

// A new empty folder under the system's temporary folder, its name
// `prefix` and a random number; throws std::filesystem::filesystem_error
// when none can be made. The caller removes it (removeFolder).
std::filesystem::path makeFreshFolder(std::string_view prefix);

// Removes the folder and everything in it, as far as it can, whatever a test
// left there.
void removeFolder(const std::filesystem::path& folder);

// A fresh folder removed when it goes out of scope.
struct ScratchFolder {
  explicit ScratchFolder(std::string_view prefix) : path(makeFreshFolder(prefix)) {}
  ~ScratchFolder() { removeFolder(path); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::filesystem::path path;  // absolute
};

// A fresh folder for each test, the current folder while the test runs.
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
