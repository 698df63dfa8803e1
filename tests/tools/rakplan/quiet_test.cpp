// rakplan moves no last-access time of what it reads or lists: the settings,
// the target list and the folder it lists for a wildcard line keep theirs
// when read by their owner; read by another user, whose reads the system
// lets move them, the summary names every one that moved.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "harness.h"
#include "programs.h"

namespace rak::plantest {
namespace {

// The last access older than the last write: a plain read or listing moves
// it under Linux's relatime.
constexpr e2e::NanoTimes kOld{1'500'000'000'000'000'000, 1'600'000'000'000'000'000};

// A target list with a wildcard line, which the run finds by listing the
// folder "cache" (and then fails to open, as on Windows), and a line that
// names its record in "plain" as it stands.
void writeListedCache(Workspace& space) {
  space.write("cache/a.dat", e2e::fullRecord(e2e::kBodyA), kOld);
  space.write("cache/plain/b.dat", e2e::kRecordB, kOld);
  space.write("setting.txt", "rakbase=cache\r\n", kOld);
  space.write("target.txt", "a*.dat\r\nplain\\b.dat\r\n", kOld);
  support::setFileTimes(space.at("cache/plain"), kOld);
  support::setFileTimes(space.at("cache"), kOld);
}

// The entries whose last-access time is no longer kOld's, in the order the
// summary names them.
std::vector<std::string> movedEntries(const Workspace& space) {
  std::vector<std::string> moved;
  for (const std::string name : {"setting.txt", "target.txt", "cache", "cache/plain"}) {
    if (e2e::readFileTimes(space.at(name)).lastAccess != floorMillis(kOld.lastAccess)) {
      moved.push_back(name);
    }
  }
  return moved;
}

TEST(Quiet, TheOwnersFilesAndFoldersKeepTheirTimes) {
  Workspace space;
  writeListedCache(space);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"--log"}, {"--verify"}}) {
    const Finished finished = space.plan(arguments);
    EXPECT_EQ(std::string::npos, finished.err.find("moved the last-access time")) << finished.err;
  }
  EXPECT_EQ(std::vector<std::string>{}, movedEntries(space));
}

TEST(Quiet, AnotherUsersMovedTimesAreNamed) {
  if (!e2e::canRunAsAnotherUser()) {
    std::cout << "[  SKIPPED ] no other user to run as here (needs a POSIX suite run as root)\n";
    return;
  }
  Workspace space;
  writeListedCache(space);
  const Finished plan = space.planAsAnotherUser();
  EXPECT_EQ(0, plan.status) << plan.err;
  const std::vector<std::string> moved = movedEntries(space);
  if (moved.empty()) {
    std::cout << "[  SKIPPED ] this file system moved no last-access time on a plain read\n";
    return;
  }
  EXPECT_EQ(std::vector<std::string>({"setting.txt", "target.txt", "cache"}), moved);
  EXPECT_NE(std::string::npos,
            plan.err.find("rakplan: warning: reading or listing moved the last-access time of "
                          "setting.txt, target.txt and cache, and it could not be put back: only "
                          "the owner may read a file or list a folder without moving that time\n"))
      << plan.err;
  // The record read (b.dat; a*.dat is found but cannot be opened) moved too,
  // and the close of its read told it.
  EXPECT_NE(floorMillis(kOld.lastAccess), e2e::readFileTimes(space.at("cache/plain/b.dat")).lastAccess);
  EXPECT_NE(std::string::npos,
            plan.err.find("rakplan: warning: reading moved the last-access time of 1 record, and "
                          "it could not be put back"))
      << plan.err;
}

// --verify reads the records and the converted files and lists the output
// folder: as another user, each kind whose time moved is told.
TEST(Quiet, AnotherUsersVerifyTellsWhatItMoved) {
  if (!e2e::canRunAsAnotherUser()) {
    std::cout << "[  SKIPPED ] no other user to run as here (needs a POSIX suite run as root)\n";
    return;
  }
  Workspace space;
  space.write("cache/a.dat", e2e::fullRecord(e2e::kBodyA), kOld);
  space.write("setting.txt", "rakbase=cache\r\n");
  space.write("target.txt", "a.dat\r\n");
  ASSERT_EQ(0, space.convert().status);
  for (const std::string name : {"setting.txt", "target.txt", "out", "cache/a.dat"}) {
    support::setFileTimes(space.at(name), kOld);
  }
  const Finished verified = space.planAsAnotherUser({"--verify"});
  EXPECT_EQ(0, verified.status) << verified.out << verified.err;
  if (e2e::readFileTimes(space.at("out/" + e2e::kName)).lastAccess == floorMillis(kOld.lastAccess)) {
    std::cout << "[  SKIPPED ] this file system moved no last-access time on a plain read\n";
    return;
  }
  const std::string notPutBack =
      ", and it could not be put back: only the owner may read a file or list a folder without "
      "moving that time";
  for (const std::string& line :
       {"rakplan: warning: reading moved the last-access time of 1 record" + notPutBack +
            ", and rakconv would copy the moved times\n",
        "rakplan: warning: reading moved the last-access time of 1 converted file" + notPutBack +
            "\n",
        "rakplan: warning: reading or listing moved the last-access time of setting.txt, "
        "target.txt and .\\\\out" + notPutBack + "\n"}) {
    EXPECT_NE(std::string::npos, verified.err.find(line)) << line << verified.err;
  }
}

}  // namespace
}  // namespace rak::plantest
