// Every file-service test runs in a fresh folder of its own, which is also the
// current folder while it runs, and which is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "fs/names.h"
#include "fs_platform.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace rak::fs {

// A UTF-8 name as the platform's path type (Windows paths are UTF-16), and back.
using support::nativePath;
using support::nativeName;

class FsTest : public support::TempFolderTest {
 protected:
  FsTest() : TempFolderTest("rakfs-") {}

  void SetUp() override {
    TempFolderTest::SetUp();
    root_ = folder();
    testing::redirectDrives(at("drives"));
  }

  void TearDown() override {
    testing::restoreDrives();
    TempFolderTest::TearDown();
  }

  // The full name of an entry inside the test's folder; `name` may be any
  // bytes, including those of a name that is not valid UTF-8.
  std::string at(std::string_view name) const {
    return nativeName(root_ / "") + std::string(name);
  }

  void writeFile(const std::string& name, std::string_view bytes) const {
    support::writeFile(nativePath(name), bytes);
  }

  std::string contents(const std::string& name) const {
    return support::readFile(nativePath(name));
  }

  // True when nothing but the drives folder made by the test is in its folder.
  bool folderIsEmpty() const {
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      if (entry.path().filename() != "drives") return false;
    }
    return true;
  }

  std::filesystem::path root_;
};

}  // namespace rak::fs
