// entryKind, folderEntries and the listing that keeps a folder's time, on
// real folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "fs/entries.h"
#include "fs/failures.h"
#include "fs/file_times.h"
#include "fs_fixture.h"
#include "support/expect_throw.h"

namespace rak::fs {
namespace {

namespace stdfs = std::filesystem;

using Entries = FsTest;

TEST_F(Entries, KindsAreFoundWithoutFollowingALink) {
  writeFile(at("file.txt"), "x");
  stdfs::create_directory(nativePath(at("folder")));
  EXPECT_EQ(EntryKind::File, entryKind(at("file.txt")));
  EXPECT_EQ(EntryKind::Folder, entryKind(at("folder")));
  EXPECT_EQ(EntryKind::Missing, entryKind(at("missing")));
  EXPECT_EQ(EntryKind::Missing, entryKind(at("file.txt\\below")));
  std::error_code noLinks;
  stdfs::create_symlink(nativePath(at("file.txt")), nativePath(at("link")), noLinks);
  if (noLinks) {
    std::cout << "no symbolic links here: " << noLinks.message() << "\n";
  } else {
    EXPECT_EQ(EntryKind::Link, entryKind(at("link")));
  }
  EXPECT_THROW(entryKind("\x83"), UtfException);
}

TEST_F(Entries, AFolderListsItsNamesOnly) {
  stdfs::create_directory(nativePath(at("folder")));
  writeFile(at("folder/b.txt"), "b");
  writeFile(at("folder/a.txt"), "a");
  stdfs::create_directory(nativePath(at("folder/sub")));
  std::vector<std::string> names = folderEntries(at("folder"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt", "sub"}), names);
  EXPECT_EQ(std::vector<std::string>{}, folderEntries(at("folder\\sub")));
  if (const auto failure = support::expectThrow<FileException>(
          [&] { folderEntries(at("missing")); })) {
    EXPECT_EQ(0u, failure->message().find(at("missing") + ": ")) << failure->message();
  }
}

// The last access older than the last write: a listing moves it under
// Linux's relatime, and under Wine's search of the folder.
TEST_F(Entries, AListedFolderKeepsItsTimeOnceAskedTo) {
  constexpr testing::NanoTimes kOld{1'500'000'000'000'000'000, 1'600'000'000'000'000'000};
  stdfs::create_directory(nativePath(at("folder")));
  writeFile(at("folder/a.dat"), "a");
  testing::setNanoTimes(at("folder"), kOld);
  keepListedFolderAccessTimes();
  folderEntries(at("folder"));
  readFileTimes(at("folder\\a*.dat"));
  EXPECT_EQ(kOld.lastAccess / 100, testing::nanoTimes(at("folder")).lastAccess / 100);
}

}  // namespace
}  // namespace rak::fs
