// The plan against the run: for many random caches, what rakplan predicts
// is what rakconv then does. Each convert row's file is there with its
// bytes and times (unless a later record replaces it), the log rakconv
// writes is the one rakplan foretells line for line (which covers every
// skipped row, and under Windows every name it refuses), a run that ends
// early ends where and as foretold, and --verify passes afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "programs.h"
#include "table.h"
#include "windows_names.h"

namespace rak::plantest {
namespace {

using e2e::NanoTimes;

// rakconv.exe refuses the Windows device names itself (the file services'
// device check), so the random caches hold device names on Windows too.
constexpr bool kRakconvRefusesDeviceNames = true;

// Set by the build: whether these tests run the Windows programs.
constexpr bool kOnWindows = RAKPLAN_TESTS_ON_WINDOWS;

struct Listed {
  std::size_t line;
  std::string path;  // as the run names it: "cache\" + the listed name
  bool isRecordFile;
  NanoTimes times{};
};

struct Cache {
  std::vector<Listed> listed;
  bool endsEarly = false;
};

class CacheMaker {
 public:
  explicit CacheMaker(unsigned seed) : random_(seed) {}

  Cache make(Workspace& space) {
    Cache cache;
    space.write("setting.txt", pick({"rakbase=cache\r\noutbase=out\r\n", "rakbase=cache\noutbase=out\\\n",
                                     "# cache\r\nrakbase=cache\r\noutbase=.\\out\r\n"}));
    std::string targets;
    std::size_t line = 1;
    const int count = 4 + static_cast<int>(random_() % 20);
    const int missingAt = chance(3) ? static_cast<int>(random_() % count) : -1;
    for (int i = 0; i < count; ++i) {
      while (chance(3)) {  // blank lines count as lines
        targets += lineEnd();
        ++line;
      }
      const std::string name = std::string("r").append(std::to_string(i)).append(".dat");
      if (i == missingAt) {
        targets += "gone.dat";
        cache.listed.push_back({line, "cache\\gone.dat", false});
        cache.endsEarly = true;
      } else if (chance(1)) {
        targets += "sub";
        space.makeFolder("cache/sub");
        cache.listed.push_back({line, "cache\\sub", false});
      } else {
        const NanoTimes times = someTimes();
        space.write("cache/" + name, record(), times);
        targets += name;
        cache.listed.push_back({line, "cache\\" + name, true, times});
      }
      targets += lineEnd();
      ++line;
    }
    space.write("target.txt", targets);
    return cache;
  }

 private:
  bool chance(unsigned inTwenty) { return random_() % 20 < inTwenty; }

  std::string pick(std::initializer_list<std::string> choices) {
    auto it = choices.begin();
    std::advance(it, random_() % choices.size());
    return *it;
  }

  // A CR, then an LF at the start of the next end, would be one CR LF.
  std::string lineEnd() {
    const std::string end = lastEndWasCr_ ? pick({"\r\n", "\r"}) : pick({"\r\n", "\r\n", "\n", "\r"});
    lastEndWasCr_ = end == "\r";
    return end;
  }

  // Times with digits below the millisecond; the last access often older
  // than the last write, which Linux moves on a read.
  NanoTimes someTimes() {
    const std::int64_t write = (1'600'000'000'000 + static_cast<std::int64_t>(random_() % 1'000'000'000)) *
                                   1'000'000 + 999'999;
    const std::int64_t access = chance(10) ? write - 86'400'000'000'000 - 123'456
                                           : write + static_cast<std::int64_t>(random_() % 1'000'000'000'000);
    return {access, write};
  }

  std::string referer() {
    std::vector<std::string> choices = {
        "http://site.example/dir/page.html", "http://site.example/dir/page.html",
        "http://site.example/Dir/page.html",  // one file with the above on Windows
        "http://img.example/pics/x.html",     "http://we<ird>.example/a|b/p",
        "http://ctl\x01.example/d/p",         "s://h",
        "http://h:81/d/p",                    "a/b"};
    if (!kOnWindows || kRakconvRefusesDeviceNames) choices.push_back("http://nul.example/d/p");
    return choices[random_() % choices.size()];
  }

  std::string url() {
    return pick({"http://u/a.png", "http://u/a.png", "http://u/A.png", "http://u/b.png?x=1,2",
                 "http://u/trail.", "http://u/sp ", "http://u/", "http://u/q\"t*.png",
                 "http://u/back\\slash.png"});
  }

  std::string headerLine(const std::string& key, const std::string& value) {
    if (chance(1)) return key + "=" + pick({"\r\n", "\n"});  // no value
    return key + "=" + value + (chance(1) ? "\n" : "\r\n");
  }

  std::string body() {
    if (chance(2)) return pick({"<html><body>x</body></html>", "  <HTML>0123456789"});
    if (chance(1)) return "short";
    std::string bytes;
    const std::size_t length = 10 + random_() % 3000;
    for (std::size_t i = 0; i < length; ++i) {
      bytes += static_cast<char>("abc\r\n\0\x80\xff Z"[random_() % 10]);
    }
    return bytes;
  }

  std::string record() {
    if (chance(1)) return std::string("ab").substr(0, random_() % 3);  // shorter than the prefix
    std::string text;
    if (chance(2)) text += "STATUS=" + pick({"404", "", "500 Server Error"}) + "\r\n";
    if (!chance(2)) text += headerLine("ContentType", "image/png");
    if (!chance(2)) text += headerLine("LastModified", "Sat, 01 Jun 2024 10:00:00 GMT");
    if (!chance(2)) text += headerLine("URL", url());
    if (chance(1)) text += headerLine("URL", url());
    if (!chance(2)) text += headerLine("Referer", referer());
    return e2e::record(text + body());
  }

  std::mt19937 random_;
  bool lastEndWasCr_ = false;
};

std::string outcomeOf(const Row& row) { return row.size() > kOutcome ? row[kOutcome] : ""; }

// Runs a cache through rakplan, then rakconv, and compares.
void predictAndRun(unsigned seed) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  Workspace space;
  CacheMaker maker(seed);
  const Cache cache = maker.make(space);

  const Finished plan = space.plan();
  const Finished log = space.plan({"--log"});
  // The plan moved no time of any record.
  for (const Listed& listed : cache.listed) {
    if (!listed.isRecordFile) continue;
    const e2e::MilliTimes now = e2e::readFileTimes(space.at("cache/" + listed.path.substr(6)));
    EXPECT_EQ(floorMillis(listed.times.lastAccess), now.lastAccess) << listed.path;
    EXPECT_EQ(floorMillis(listed.times.lastWrite), now.lastWrite) << listed.path;
  }
  EXPECT_FALSE(std::filesystem::exists(space.at("out"))) << "the plan made the output folder";

  const Finished run = space.convert();
  EXPECT_EQ(run.status, plan.status) << plan.err;

  const std::vector<Row> rows = tableRows(plan.out);
  ASSERT_FALSE(rows.empty());
  const std::size_t planned = rows.size() - 1;
  // Every line has its row; from the line where the run ends on, marked.
  std::size_t endRow = cache.listed.size();
  if (cache.endsEarly) {
    // The rows up to the missing record, then rakconv's own report.
    for (std::size_t i = 0; i < cache.listed.size(); ++i) {
      if (cache.listed[i].path == "cache\\gone.dat") endRow = i;
    }
    EXPECT_EQ(1, run.status);
    ASSERT_FALSE(run.out.empty());
    const std::string report = run.out.substr(0, run.out.size() - 1);
    EXPECT_NE(std::string::npos,
              plan.err.find("at line " + std::to_string(cache.listed[endRow].line) +
                            " (cache\\\\gone.dat), reporting: " + asField(report) + "\n"))
        << plan.err;
    EXPECT_EQ("", log.out) << "a run that ends early writes no log";
    EXPECT_FALSE(std::filesystem::exists(space.at("out/errorlog.txt")));
  } else {
    EXPECT_EQ(0, run.status) << run.out;
    EXPECT_EQ(log.out, e2e::readBytes(space.at("out/errorlog.txt"))) << "the log";
  }
  ASSERT_EQ(cache.listed.size(), planned) << plan.out;

  // The output folder's files by their names as the plan writes them (on
  // Windows, by the one spelling Windows gives all the names of one file).
  auto fileKey = [](const std::string& field) {
    return kOnWindows ? plan::windowsFileKey(field) : field;
  };
  std::map<std::string, std::filesystem::path> onDisk;
  if (std::filesystem::exists(space.at("out"))) {
    for (const auto& entry : std::filesystem::directory_iterator(space.at("out"))) {
      const std::string name = e2e::pathBytes(entry.path().filename());
      if (name != "errorlog.txt") onDisk[fileKey(asField(name))] = entry.path();
    }
  }
  // The lines whose file a later row replaces: that row names the same file.
  std::set<std::string> replaced;
  for (std::size_t i = 0; i < planned; ++i) {
    const Row& row = rows[i + 1];
    ASSERT_EQ(9u, row.size()) << plan.out;
    if (row[kReplaces].empty()) continue;
    std::size_t earlier = 0;
    for (std::size_t j = 0; j < i; ++j) {
      if (rows[j + 1][kLine] == row[kReplaces]) earlier = j + 1;
    }
    ASSERT_NE(0u, earlier) << "no earlier row of line " << row[kReplaces];
    EXPECT_EQ(fileKey(row[kOutput]), fileKey(rows[earlier][kOutput]));
    replaced.insert(row[kReplaces]);
  }
  std::set<std::string> filesLeft;
  for (std::size_t i = 0; i < planned; ++i) {
    const Row& row = rows[i + 1];
    const Listed& listed = cache.listed[i];
    EXPECT_EQ(std::to_string(listed.line), row[kLine]);
    EXPECT_EQ(asField(listed.path), row[kRecord]);
    const std::string mark = i >= endRow ? "after-end:" : "";
    if (!listed.isRecordFile) {
      EXPECT_EQ(mark + (listed.path == "cache\\gone.dat" ? "missing" : "open-error"), outcomeOf(row));
      continue;
    }
    EXPECT_EQ(plan::isoTime(floorMillis(listed.times.lastWrite)), row[kLastWrite]);
    EXPECT_TRUE(outcomeOf(row).starts_with(mark)) << outcomeOf(row);
    if (outcomeOf(row) != "convert" || replaced.contains(row[kLine])) continue;
    // The file this record leaves: its name is what follows "out" (escaped).
    const std::string& output = row[kOutput];
    const std::string key = fileKey(output.substr(output.rfind("\\\\") + 2));
    const auto found = onDisk.find(key);
    ASSERT_NE(found, onDisk.end()) << output << " is not in the output folder";
    const std::filesystem::path file = found->second;
    const e2e::MilliTimes times = e2e::readFileTimes(file);
    EXPECT_EQ(floorMillis(listed.times.lastAccess), times.lastAccess) << output;
    EXPECT_EQ(floorMillis(listed.times.lastWrite), times.lastWrite) << output;
    EXPECT_EQ(row[kBytes], std::to_string(std::filesystem::file_size(file))) << output;
    EXPECT_TRUE(filesLeft.insert(key).second) << "two rows that nothing replaces leave " << output;
  }
  // Nothing else in the output folder but the log.
  std::set<std::string> found;
  for (const auto& [key, path] : onDisk) found.insert(key);
  EXPECT_EQ(filesLeft, found);

  const Finished verify = space.plan({"--verify"});
  EXPECT_EQ(0, verify.status) << verify.out << verify.err;
  EXPECT_EQ(1u, tableRows(verify.out).size()) << verify.out;
}

TEST(Prediction, RandomCachesAgainstTheRun) {
  const unsigned scenarios = kOnWindows ? 20 : 60;
  for (unsigned seed = 1; seed <= scenarios; ++seed) {
    predictAndRun(seed);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Names whose part before the first dot is a device: Windows refuses them,
// and so does rakconv.exe, logging "CONVED File Open Error" for each; on
// other systems they are plain names.
TEST(Prediction, DeviceNames) {
  if (kOnWindows && !kRakconvRefusesDeviceNames) {
    GTEST_SKIP() << "rakconv.exe does not refuse device names yet: set "
                    "kRakconvRefusesDeviceNames once the file services refuse them";
  }
  Workspace space;
  space.write("setting.txt", "rakbase=cache\r\n");
  space.write("target.txt", "a.dat\r\nb.dat\r\nc.dat\r\n");
  space.write("cache/a.dat", e2e::record(e2e::kUrl + "Referer=http://nul.example/d/p\r\n" + e2e::kBody));
  space.write("cache/b.dat", e2e::record(e2e::kUrl + "Referer=http://Con .x/d/p\r\n" + e2e::kBody));
  space.write("cache/c.dat", e2e::fullRecord());
  const Finished plan = space.plan();
  const std::vector<Row> rows = tableRows(plan.out);
  ASSERT_EQ(4u, rows.size()) << plan.out;
  EXPECT_EQ("device", rows[1][kWindows]);
  EXPECT_EQ("device", rows[2][kWindows]);
  EXPECT_EQ("", rows[3][kWindows]);
  const Finished log = space.plan({"--log"});
  ASSERT_EQ(0, space.convert().status);
  EXPECT_EQ(log.out, e2e::readBytes(space.at("out/errorlog.txt")));
  EXPECT_EQ(kOnWindows, log.out.find("CONVED File Open Error") != std::string::npos) << log.out;
  EXPECT_EQ(0, space.plan({"--verify"}).status);
}

}  // namespace
}  // namespace rak::plantest
