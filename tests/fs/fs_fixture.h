// Every file-service test runs in a fresh folder of its own, which is also the
// current folder while it runs, and which is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "fs/names.h"
#include "fs_platform.h"

namespace rak::fs {

// A UTF-8 name as the platform's path type (Windows paths are UTF-16), and back.
inline std::filesystem::path nativePath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

class FsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    do {
      root_ = base / ("rakfs-" + std::to_string(seed()));
    } while (!std::filesystem::create_directory(root_));
    savedFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    testing::redirectDrives(at("drives"));
  }

  void TearDown() override {
    testing::restoreDrives();
    std::filesystem::current_path(savedFolder_);
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  // The full name of an entry inside the test's folder; `name` may be any
  // bytes, including those of a name that is not valid UTF-8.
  std::string at(std::string_view name) const {
    return utf8Name(root_ / "") + std::string(name);
  }

  void writeFile(const std::string& name, std::string_view bytes) const {
    std::ofstream out(nativePath(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << name;
  }

  std::string contents(const std::string& name) const {
    std::ifstream in(nativePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // True when nothing but the drives folder made by the test is in its folder.
  bool folderIsEmpty() const {
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      if (entry.path().filename() != "drives") return false;
    }
    return true;
  }

  std::filesystem::path root_;

 private:
  std::filesystem::path savedFolder_;
};

}  // namespace rak::fs
