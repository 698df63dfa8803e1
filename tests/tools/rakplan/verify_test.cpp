// rakplan on small fixed caches: the plan's rows and summary, the early end,
// its options, that it changes no time, and --verify finding each kind of
// difference after a real run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.h"
#include "programs.h"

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

}  // namespace
}  // namespace rak::plantest
