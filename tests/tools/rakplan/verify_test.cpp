// rakplan on small fixed caches: the plan's rows and summary, the early end,
// its options, that it changes no time, and --verify finding each kind of
// difference after a real run.
#include <gtest/gtest.h>

#include <iostream>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "programs.h"
#include "verify.h"

namespace rak::plantest {
namespace {

using e2e::kBodyA;
using e2e::kBodyB;
using e2e::NanoTimes;

// The last access older than the last write: a read moves it on Linux.
constexpr NanoTimes kTimesA{1'500'000'000'000'000'000 + 999'999, 1'600'000'000'123'000'000 + 500'001};
constexpr NanoTimes kTimesB{1'700'000'000'000'000'000 + 1, 1'650'000'000'456'000'000};

// a.dat and b.dat convert; c.dat has the name of a.dat, so it replaces it;
// d.dat is a status record.
void writeCache(Workspace& space) {
  space.write("setting.txt", "rakbase=cache\r\n");
  space.write("target.txt", "a.dat\r\nb.dat\r\n\r\nc.dat\r\nd.dat\r\n");
  space.write("cache/a.dat", e2e::fullRecord(kBodyA), kTimesA);
  space.write("cache/b.dat", e2e::kRecordB, kTimesB);
  space.write("cache/c.dat", e2e::record(e2e::kType + e2e::kUrl + e2e::kReferer + "third body 0123"),
              kTimesB);
  space.write("cache/d.dat", e2e::record("STATUS=404\r\n" + e2e::kUrl), kTimesA);
}

TEST(Plan, RowsAndSummary) {
  Workspace space;
  writeCache(space);
  const Finished plan = space.plan();
  EXPECT_EQ(0, plan.status);
  EXPECT_EQ(
      "line\trecord\toutcome\toutput\tbytes\tlast-write\tmissing\treplaces\twindows\n"
      "1\tcache\\\\a.dat\tconvert\t.\\\\out\\\\site.example_dir_a.png\t21\t2020-09-13T12:26:40.123Z\t\t\t\n"
      "2\tcache\\\\b.dat\tconvert\t.\\\\out\\\\site.example_dir_b.png\t21\t2022-04-15T05:20:00.456Z\t\t\t\n"
      "4\tcache\\\\c.dat\tconvert\t.\\\\out\\\\site.example_dir_a.png\t15\t2022-04-15T05:20:00.456Z\tLastModified\t1\t\n"
      "5\tcache\\\\d.dat\tstatus\t\t\t2020-09-13T12:26:40.123Z\t\t\t\n",
      plan.out);
  EXPECT_EQ(
      "rakplan: 4 records: 3 convert, 1 status, 0 html, 0 too-short, 0 open-error, 0 read-error; "
      "1 file replaced by a later record; 0 names Windows would refuse or change; 57 bytes to write\n"
      "rakplan: the output folder .\\\\out does not exist; rakconv would create it\n",
      plan.err);
  const Finished csv = space.plan({"--csv"});
  EXPECT_EQ(0, csv.status);
  EXPECT_EQ(0u, csv.out.find("line,record,outcome,output,bytes,last-write,missing,replaces,windows\r\n"
                             "1,cache\\a.dat,convert,.\\out\\site.example_dir_a.png,21,"))
      << csv.out;
}

TEST(Plan, ChangesNoTimeAndWritesNothing) {
  Workspace space;
  writeCache(space);
  space.write("setting.txt", "rakbase=cache\r\n", kTimesA);
  space.write("target.txt", "a.dat\r\nb.dat\r\n", kTimesA);
  space.plan();
  space.plan({"--log"});
  space.plan({"--verify"});
  EXPECT_FALSE(std::filesystem::exists(space.at("out")));
  for (const auto& [name, times] : {std::pair{"cache/a.dat", kTimesA}, {"cache/b.dat", kTimesB},
                                    {"setting.txt", kTimesA}, {"target.txt", kTimesA}}) {
    const e2e::MilliTimes now = e2e::readFileTimes(space.at(name));
    EXPECT_EQ(floorMillis(times.lastAccess), now.lastAccess) << name;
    EXPECT_EQ(floorMillis(times.lastWrite), now.lastWrite) << name;
  }
}

TEST(Plan, EndsWhereTheRunEnds) {
  Workspace space;
  writeCache(space);
  space.write("target.txt", "a.dat\nmissing.dat\nb.dat\n");
  const Finished plan = space.plan();
  const Finished run = space.convert();
  EXPECT_EQ(1, plan.status);
  EXPECT_EQ(1, run.status);
  // The header and a.dat, then the rest of the list after the end.
  const std::vector<Row> rows = tableRows(plan.out);
  ASSERT_EQ(4u, rows.size()) << plan.out;
  EXPECT_EQ("convert", rows[1][kOutcome]);
  EXPECT_EQ("after-end:missing", rows[2][kOutcome]);
  EXPECT_EQ("after-end:convert", rows[3][kOutcome]);
  const std::string report = run.out.substr(0, run.out.size() - 1);
  EXPECT_NE(std::string::npos,
            plan.err.find("rakplan: rakconv would end the run at line 2 (cache\\\\missing.dat), "
                          "reporting: " + asField(report) + "\n"))
      << plan.err;

  std::filesystem::remove(space.at("target.txt"));
  const Finished noList = space.plan();
  const Finished noListRun = space.convert();
  EXPECT_EQ(1, noList.status);
  EXPECT_EQ(1, noListRun.status);
  EXPECT_NE(std::string::npos,
            noList.err.find("before its first record, reporting: " +
                            asField(noListRun.out.substr(0, noListRun.out.size() - 1)) + "\n"))
      << noList.err << noListRun.out;

  space.write("setting.txt", "outbase=\x83\r\n");
  const Finished early = space.plan();
  EXPECT_EQ(1, early.status);
  EXPECT_NE(std::string::npos,
            early.err.find("before its first record, reporting: Invalid UTF sequence: 131\n"))
      << early.err;
}

TEST(Plan, Options) {
  Workspace space;
  writeCache(space);
  // -C: the folder to work in.
  Workspace elsewhere;
  const Finished there = elsewhere.plan({"-C", support::genericName(space.work())});
  EXPECT_EQ(0, there.status) << there.err;
  EXPECT_EQ(space.plan().out, there.out);
  const Finished wrong = space.plan({"--bogus"});
  EXPECT_EQ(2, wrong.status);
  EXPECT_NE(std::string::npos, wrong.err.find("unknown option --bogus")) << wrong.err;
  const Finished help = space.plan({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(space.plan({"/?"}).out, help.out);  // as Windows programs are asked
}

TEST(Verify, PassesAfterTheRunAndFindsEachDifference) {
  Workspace space;
  writeCache(space);
  ASSERT_EQ(0, space.convert().status);
  const Finished clean = space.plan({"--verify"});
  EXPECT_EQ(0, clean.status) << clean.out << clean.err;
  EXPECT_EQ("line\trecord\toutput\tdifference\tdetail\n", clean.out);
  EXPECT_NE(std::string::npos, clean.err.find("rakplan: verified 2 converted files: 0 differences\n"))
      << clean.err;

  // A changed byte in the file of c.dat (which replaced a.dat's), a changed
  // time of b.dat's, then b.dat's file gone.
  const std::filesystem::path a = space.at("out/site.example_dir_a.png");
  const std::filesystem::path b = space.at("out/site.example_dir_b.png");
  const e2e::MilliTimes aTimes = e2e::readFileTimes(a);
  std::string changed = e2e::readBytes(a);
  changed[3] ^= 1;
  space.write("out/site.example_dir_a.png", changed);
  support::setFileTimes(a, {aTimes.lastAccess * 1'000'000, aTimes.lastWrite * 1'000'000});
  support::setFileTimes(b, {kTimesB.lastAccess, kTimesB.lastWrite + 1'000'000});
  const Finished found = space.plan({"--verify"});
  EXPECT_EQ(1, found.status);
  EXPECT_EQ(
      "line\trecord\toutput\tdifference\tdetail\n"
      "2\tcache\\\\b.dat\t.\\\\out\\\\site.example_dir_b.png\ttimes-differ\t"
      "last-write 2022-04-15T05:20:00.457Z, expected 2022-04-15T05:20:00.456Z\n"
      "4\tcache\\\\c.dat\t.\\\\out\\\\site.example_dir_a.png\tbytes-differ\t"
      "15 bytes, expected 15; first difference at byte 3\n",
      found.out);

  std::filesystem::remove(b);
  const Finished gone = space.plan({"--verify", "--csv"});
  EXPECT_EQ(1, gone.status);
  EXPECT_NE(std::string::npos,
            gone.out.find("2,cache\\b.dat,.\\out\\site.example_dir_b.png,missing,no file\r\n"))
      << gone.out;

  // Without a target list the run reaches no record: nothing was checked.
  std::filesystem::remove(space.at("target.txt"));
  EXPECT_EQ(1, space.plan({"--verify"}).status);
}

TEST(Verify, ReadsNothingThatMovesATime) {
  Workspace space;
  writeCache(space);
  ASSERT_EQ(0, space.convert().status);
  const std::filesystem::path b = space.at("out/site.example_dir_b.png");
  const e2e::MilliTimes before = e2e::readFileTimes(b);
  // The converted file's last access older than its last write, as a read
  // would move it.
  support::setFileTimes(b, {before.lastWrite * 1'000'000 - 86'400'000'000'000, before.lastWrite * 1'000'000});
  const e2e::MilliTimes set = e2e::readFileTimes(b);
  space.plan({"--verify"});
  const e2e::MilliTimes after = e2e::readFileTimes(b);
  EXPECT_EQ(set, after);
}

// What stands at a converted file's name in place of the file: a difference
// of its own, however good the file a link points at, and never followed.
TEST(Verify, AnythingButAPlainFileAtAnOutputNameDiffers) {
  struct Case {
    std::string what;
    bool possible;
    std::function<void(const std::filesystem::path& at, const std::filesystem::path& copy)> make;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"a link to a correct copy", e2e::canMakeSymbolicLinks(),
       [](const auto& at, const auto& copy) { std::filesystem::create_symlink(copy, at); },
       "a symbolic link"},
      {"a folder", true, [](const auto& at, const auto&) { std::filesystem::create_directory(at); },
       "a folder"},
      {"a FIFO", e2e::canMakeFifos(), [](const auto& at, const auto&) { e2e::makeFifo(at); },
       "not a plain file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.possible) {
      std::cout << "not tried here: " << c.what << "\n";
      continue;
    }
    Workspace space;
    writeCache(space);
    ASSERT_EQ(0, space.convert().status);
    // The converted file moved away whole, times and all.
    const std::filesystem::path at = space.at("out/" + e2e::kNameB);
    const std::filesystem::path copy = space.at("elsewhere/" + e2e::kNameB);
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::rename(at, copy);
    c.make(at, copy);
    const Finished found = space.plan({"--verify"});
    EXPECT_EQ(1, found.status);
    EXPECT_EQ("line\trecord\toutput\tdifference\tdetail\n"
              "2\tcache\\\\b.dat\t.\\\\out\\\\" + e2e::kNameB + "\tnot-a-file\t" + c.detail + "\n",
              found.out);
  }
}

// A file of another size differs at once: verify reads no further, so a
// sparse file claiming terabytes costs it nothing.
TEST(Verify, AFileOfAnotherSizeIsNotRead) {
  Workspace space;
  writeCache(space);
  ASSERT_EQ(0, space.convert().status);
  const std::filesystem::path b = space.at("out/" + e2e::kNameB);
  const support::NanoTimes times = support::fileTimes(b);
  // The body, then one byte 15 TiB on: no block between them is stored.
  constexpr std::int64_t kClaimed = std::int64_t{15} << 40;
  {
    std::fstream file(b, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(kClaimed - 1);
    file.put('\0');
    ASSERT_TRUE(file.good()) << "cannot write 15 TiB on";
  }
  ASSERT_EQ(static_cast<std::uintmax_t>(kClaimed), std::filesystem::file_size(b));
  support::setFileTimes(b, times);
  const Finished found = space.plan({"--verify"});
  EXPECT_EQ(1, found.status);
  EXPECT_EQ("line\trecord\toutput\tdifference\tdetail\n"
            "2\tcache\\\\b.dat\t.\\\\out\\\\" + e2e::kNameB + "\tbytes-differ\t" +
                std::to_string(kClaimed) + " bytes, expected 21\n",
            found.out);
}

// Which last-access times of a converted file its record's own read by the
// run explains: the run copies the time the record had before that read.
TEST(Verify, AccessTimesTheRunsReadExplains) {
  using plan::AccessTime;
  struct Case {
    std::string what;
    std::int64_t copied, recordAccess, recordWrite;
    AccessTime verdict;
  };
  const std::vector<Case> cases = {
      {"as copied", 500, 500, 900, AccessTime::Same},
      {"the read moved it forward", 100, 500, 900, AccessTime::OlderByRunRead},
      {"a record dated ahead, moved back by the read", 2000, 800, 2000, AccessTime::NewerByRunRead},
      {"newer, yet not newer than the last write", 1500, 800, 2000, AccessTime::NewerByRunRead},
      {"newer than the record's and its last write", 2001, 800, 2000, AccessTime::Differs},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.verdict, plan::judgeAccessTime(c.copied, {0, c.recordAccess, c.recordWrite}))
        << c.what;
  }
}

// A record dated in the future, both times alike as tar and cp -p leave
// them: a read after the run copied its times moves its last-access time
// back to the time of the read (the run's own read does so where the system
// moves the time of what it reads), and its converted file keeps the time
// the run copied.
TEST(Verify, ARecordDatedAheadPasses) {
  Workspace space;
  constexpr std::int64_t kAhead = 4'102'444'800'000'000'000;  // 2100-01-01
  space.write("setting.txt", "rakbase=cache\r\n");
  space.write("target.txt", "b.dat\r\n");
  space.write("cache/b.dat", e2e::kRecordB, {kAhead, kAhead});
  ASSERT_EQ(0, space.convert().status);
  const std::int64_t readNow = 1'800'000'000'000'000'000;  // before 2100, as any read is
  support::setFileTimes(space.at("cache/b.dat"), {readNow, kAhead});
  const Finished verified = space.plan({"--verify"});
  EXPECT_EQ(0, verified.status) << verified.out << verified.err;
  EXPECT_EQ("line\trecord\toutput\tdifference\tdetail\n", verified.out);
  EXPECT_NE(std::string::npos,
            verified.err.find("rakplan: 1 converted file has a newer last-access time than its "
                              "record (not newer than its last write), as expected"))
      << verified.err;
}

// Entries of the output folder that no record writes are counted, and named
// on request, but are no differences; the folder keeps its last-access time.
TEST(Verify, CountsWhatNoRecordWrites) {
  Workspace space;
  writeCache(space);
  ASSERT_EQ(0, space.convert().status);
  space.write("out/stray.txt", "left by someone");
  space.makeFolder("out/kept");
  const support::NanoTimes old{1'500'000'000'000'000'000, 1'600'000'000'000'000'000};
  support::setFileTimes(space.at("out"), old);
  const Finished counted = space.plan({"--verify"});
  EXPECT_EQ(0, counted.status) << counted.out << counted.err;
  EXPECT_EQ("line\trecord\toutput\tdifference\tdetail\n", counted.out);
  EXPECT_NE(std::string::npos,
            counted.err.find("rakplan: the output folder also holds 2 entries that no record of "
                             "this run writes (not counted as differences; --unaccounted lists "
                             "them)\n"))
      << counted.err;
  const Finished named = space.plan({"--verify", "--unaccounted"});
  EXPECT_EQ(0, named.status);
  EXPECT_NE(std::string::npos,
            named.err.find("(not counted as differences):\n"
                           "rakplan:   .\\\\out\\\\kept\n"
                           "rakplan:   .\\\\out\\\\stray.txt\n"))
      << named.err;
  const e2e::MilliTimes folder = e2e::readFileTimes(space.at("out"));
  EXPECT_EQ(floorMillis(old.lastAccess), folder.lastAccess);
}

}  // namespace
}  // namespace rak::plantest
