#include "support/temp_folder.h"

#include <random>

namespace rak::support {

std::filesystem::path makeFreshFolder(std::string_view prefix) {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::filesystem::path folder;
  do {
    folder = base / (std::string(prefix) + std::to_string(seed()));
  } while (!std::filesystem::create_directory(folder));
  return folder;
}

void removeFolder(const std::filesystem::path& folder) {
  // A test may have taken the write permission away to make a service fail.
  std::error_code ignored;
  std::filesystem::permissions(folder, std::filesystem::perms::all, ignored);
  std::filesystem::remove_all(folder, ignored);
}

void TempFolderTest::SetUp() {
  folder_ = makeFreshFolder(prefix_);
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
}

void TempFolderTest::TearDown() {
  std::filesystem::current_path(previous_);
  removeFolder(folder_);
}

}  // namespace rak::support
