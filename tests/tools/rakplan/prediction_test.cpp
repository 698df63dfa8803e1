// The plan against the run: for many random caches, what rakplan predicts
// is what rakconv then does. Each convert row's file is there with its
// bytes and times (unless a later record replaces it), the log rakconv
// writes is the one rakplan foretells line for line (which covers every
// skipped row and every converted file that cannot be created), the
// console messages are the run's byte for byte, a run that ends early ends
// where and as foretold (and the plan goes on past it), and --verify passes
// afterwards. Then what stands on the output side, case by case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "platform.h"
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
  bool outputSideMade = false;  // something stands on the output side before the run
};

class CacheMaker {
 public:
  explicit CacheMaker(unsigned seed) : random_(seed) {}

  Cache make(Workspace& space) {
    Cache cache;
    space.write("setting.txt", pick({"rakbase=cache\r\noutbase=out\r\n", "rakbase=cache\noutbase=out\\\n",
                                     "# cache\r\nrakbase=cache\r\noutbase=.\\out\r\n",
                                     "rakbase=cache\r\noutbase=out/\r\n"}));
    // What the run may meet on the output side: the output folder a file, a
    // folder at a name many records take, a folder at the log's name.
    if (chance(3)) {
      cache.outputSideMade = true;
      switch (random_() % 3) {
        case 0: space.write("out", "not a folder"); break;
        case 1: space.makeFolder("out/site.example_dir_a.png"); break;
        default: space.makeFolder("out/errorlog.txt"); break;
      }
    }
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

// The console messages rakplan foretells, as the bytes they become on
// standard output (escaped), one after another.
std::string foretoldMessages(const std::string& summary) {
  constexpr std::string_view kMark = "rakplan: rakconv would print: ";
  std::string messages;
  std::size_t at = 0;
  while ((at = summary.find(kMark, at)) != std::string::npos) {
    at += kMark.size();
    const std::size_t end = summary.find('\n', at);
    messages += summary.substr(at, end - at);
  }
  return messages;
}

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
  if (!cache.outputSideMade) {
    EXPECT_FALSE(std::filesystem::exists(space.at("out"))) << "the plan made the output folder";
  }

  const Finished run = space.convert();
  EXPECT_EQ(run.status, plan.status) << plan.err;
  // Standard output: a report when the run ends early, then the console
  // messages the stream held.
  const std::size_t reportEnd = cache.endsEarly ? run.out.find('\n') : std::string::npos;
  const std::string report = run.out.substr(0, reportEnd);
  const std::string messages = cache.endsEarly ? run.out.substr(reportEnd + 1) : run.out;
  EXPECT_EQ(asField(messages), foretoldMessages(plan.err)) << plan.err;
  const std::filesystem::path logFile = space.at("out/errorlog.txt");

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
    EXPECT_NE(std::string::npos,
              plan.err.find("at line " + std::to_string(cache.listed[endRow].line) +
                            " (cache\\\\gone.dat), reporting: " + asField(report) + "\n"))
        << plan.err;
    EXPECT_EQ("", log.out) << "a run that ends early writes no log";
    EXPECT_FALSE(std::filesystem::is_regular_file(logFile));
  } else if (log.out.empty()) {
    EXPECT_EQ(0, run.status) << run.out;
    EXPECT_FALSE(std::filesystem::is_regular_file(logFile)) << "the run wrote a log";
  } else {
    EXPECT_EQ(0, run.status) << run.out;
    EXPECT_EQ(log.out, e2e::readBytes(logFile)) << "the log";
  }
  ASSERT_EQ(cache.listed.size(), planned) << plan.out;

  // The output folder's files by their names as the plan writes them (on
  // Windows, by the one spelling Windows gives all the names of one file).
  auto fileKey = [](const std::string& field) {
    return kOnWindows ? plan::windowsFileKey(field) : field;
  };
  std::map<std::string, std::filesystem::path> onDisk;
  if (std::filesystem::is_directory(space.at("out"))) {
    for (const auto& entry : std::filesystem::directory_iterator(space.at("out"))) {
      const std::string name = support::genericName(entry.path().filename());
      if (name != "errorlog.txt" && entry.is_regular_file()) onDisk[fileKey(asField(name))] = entry.path();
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

// Which earlier line each row replaces and which it folds onto, by name:
// elsewhere than on Windows only the same bytes are the same file; on
// Windows letter case and a stripped end do not tell files apart, and the
// device names are refused (create-error rows, which replace nothing).
TEST(Prediction, ReplacesAndFoldsByName) {
  struct Line {
    std::string folder, file;  // of the Referer and the URL
    std::string replacesHere, replacesOnWindows, windows;
  };
  const std::vector<Line> lines = {
      {"dir", "a.png", "", "", ""},
      {"Dir", "a.png", "", "1", "folds:1"},
      {"dir", "a.png", "1", "2", "folds:2"},
      {"Dir", "A.png", "", "3", "folds:1"},
      {"Dir", "a.png", "2", "4", "folds:1"},
      {"dir", "a.png.", "", "5", "strips-end,folds:1"},
      {"nul", "a.png", "", "", "device"},
      {"NUL", "a.png", "", "", "device"},
      {"nul", "a.png", "7", "", "device"},
      {"dir", "b.png", "", "", ""},
      {"Dir", "b.png", "", "10", "folds:10"},
      {"dir", "a.png", "3", "6", "folds:2"},
  };
  Workspace space;
  space.write("setting.txt", "rakbase=cache\r\n");
  std::string targets;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const bool device = line.folder == "nul" || line.folder == "NUL";
    std::string header = e2e::kType;
    header.append("URL=http://u/").append(line.file).append("\r\nReferer=http://");
    if (device) {
      header.append(line.folder).append(".example/d/p\r\n");
    } else {
      header.append("site.example/").append(line.folder).append("/page.html\r\n");
    }
    const std::string name = std::string("r").append(std::to_string(i + 1)).append(".dat");
    space.write("cache/" + name, e2e::record(header + e2e::kBody));
    targets.append(name).append("\r\n");
  }
  space.write("target.txt", targets);
  const Finished plan = space.plan();
  const std::vector<Row> rows = tableRows(plan.out);
  ASSERT_EQ(lines.size() + 1, rows.size()) << plan.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    const Row& row = rows[i + 1];
    const bool refusedHere = kOnWindows && lines[i].windows == "device";
    EXPECT_EQ(refusedHere ? "create-error" : "convert", outcomeOf(row));
    EXPECT_EQ(kOnWindows ? lines[i].replacesOnWindows : lines[i].replacesHere, row[kReplaces]);
    EXPECT_EQ(lines[i].windows, row[kWindows]);
  }
}

// ---- the output side, case by case

// a.dat and b.dat convert (to kName and kNameB) when nothing is in the way,
// s.dat is a status record, so that there is always a log to write.
void writeThreeRecords(Workspace& space, const std::string& settings) {
  space.write("setting.txt", settings);
  space.write("target.txt", "a.dat\r\nb.dat\r\ns.dat\r\n");
  space.write("cache/a.dat", e2e::fullRecord(e2e::kBodyA));
  space.write("cache/b.dat", e2e::kRecordB);
  space.write("cache/s.dat", e2e::record("STATUS=404\r\n"));
}

// What a case takes away from the user who runs the programs (who is then
// not root, for whom permissions hold).
enum class Locked {
  Nothing,
  // A read-only file: a POSIX mode without write permission, or the Windows
  // attribute. Wine run as root writes such a file all the same (as Linux
  // lets root), so there the case is left out.
  File,
  // A folder's write permission, which Windows tells only by trying: POSIX
  // only.
  Folder,
};

struct OutputCase {
  std::string name;
  std::string settings;
  std::function<void(Workspace&)> prepare;  // what stands on the output side
  std::vector<std::string> outcomes;        // of a.dat, b.dat, s.dat
  std::string logFile;                      // errorlog.txt, when the run writes one
  bool needsLinks = false, needsFifos = false;
  bool linuxOnly = false;  // a limit of Linux's own
  Locked locked = Locked::Nothing;
  std::string lockedFile{};  // Locked::File: which
  std::string summaryLine{};  // a line the plan's summary holds
};

const std::string kOut = "rakbase=cache\r\noutbase=out\r\n";

// Write permission taken away from a file or a folder (which can still be
// listed and entered).
void lock(const std::filesystem::path& path) {
  using std::filesystem::perms;
  std::filesystem::permissions(path, perms::owner_write | perms::group_write | perms::others_write,
                               std::filesystem::perm_options::remove);
}

// The folders given back their owner's write permission, so that a suite
// not run as root can remove what they hold.
void unlockFolders(const Workspace& space) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(space.work())) {
    if (entry.is_directory() && !entry.is_symlink()) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add);
    }
  }
}

// Whether this user can write the file all the same (Wine run as root).
bool writableAfterAll(const std::filesystem::path& file) {
  return static_cast<bool>(std::ofstream(file, std::ios::binary | std::ios::app));
}

std::vector<OutputCase> outputCases() {
  const std::string longUrl = "URL=http://img.example/pics/" + std::string(300, 'x') + "\r\n";
  return {
      {"the output folder a file", kOut, [](Workspace& s) { s.write("out", "x"); },
       {"create-error", "create-error", "status"}, ""},
      {"the output folder on a missing drive", "rakbase=cache\r\noutbase=Q:\\conv\r\n", {},
       {"create-error", "create-error", "status"}, ""},
      {"the output folder made under a second name", "rakbase=cache\r\noutbase=out/\r\n", {},
       {"convert", "convert", "status"}, "out/errorlog.txt"},
      // One of the two trailing backslashes goes: "out\" is made as "out".
      {"the output folder with a trailing backslash", "rakbase=cache\r\noutbase=out\\\\\r\n", {},
       {"convert", "convert", "status"}, "out/errorlog.txt"},
      {"the output folder below folders the run makes", "rakbase=cache\r\noutbase=new\\deeper\r\n",
       {}, {"convert", "convert", "status"}, "new/deeper/errorlog.txt"},
      {"the output folder below a file", "rakbase=cache\r\noutbase=file\\out\r\n",
       [](Workspace& s) { s.write("file", "x"); }, {"create-error", "create-error", "status"}, ""},
      {"a folder at an output name", kOut, [](Workspace& s) { s.makeFolder("out/" + e2e::kName); },
       {"create-error", "convert", "status"}, "out/errorlog.txt"},
      {"a link at an output name", kOut,
       [](Workspace& s) {
         s.write("elsewhere", "a copy");
         s.makeFolder("out");
         std::filesystem::create_symlink(s.at("elsewhere"), s.at("out/" + e2e::kName));
       },
       {"create-error", "convert", "status"}, "out/errorlog.txt", true},
      {"a dangling link at an output name", kOut,
       [](Workspace& s) {
         s.makeFolder("out");
         std::filesystem::create_symlink(s.at("nothing"), s.at("out/" + e2e::kName));
       },
       {"create-error", "convert", "status"}, "out/errorlog.txt", true},
      {"a FIFO at an output name", kOut,
       [](Workspace& s) {
         s.makeFolder("out");
         e2e::makeFifo(s.at("out/" + e2e::kName));
       },
       {"create-error", "convert", "status"}, "out/errorlog.txt", false, true},
      {"a name part too long, in a folder the run makes", kOut,
       [longUrl](Workspace& s) {
         s.write("cache/a.dat", e2e::record(e2e::kType + longUrl + e2e::kReferer + e2e::kBodyA));
       },
       {"create-error", "convert", "status"}, "out/errorlog.txt"},
      {"a name that is not UTF-8", kOut,
       [](Workspace& s) {
         s.write("cache/a.dat",
                 e2e::record(e2e::kType + "URL=http://u/\xff.png\r\n" + e2e::kReferer + e2e::kBodyA));
       },
       {"create-error", "convert", "status"}, "out/errorlog.txt"},
      // PATH_MAX counts the name as given: the folder, 4075 bytes of "./",
      // leaves room for the log's name but not for a converted file's.
      {"a path too long", "rakbase=cache\r\noutbase=" + [] {
         std::string deep;
         for (int i = 0; i < 2036; ++i) deep += "./";
         return deep;
       }() + "out\r\n",
       [](Workspace& s) { s.makeFolder("out"); }, {"create-error", "create-error", "status"},
       "out/errorlog.txt", false, false, true},
      {"a folder at the log's name", kOut, [](Workspace& s) { s.makeFolder("out/errorlog.txt"); },
       {"convert", "convert", "status"}, ""},
      {"a link at the log's name", kOut,
       [](Workspace& s) {
         s.write("elsewhere", "an old log");
         s.makeFolder("out");
         std::filesystem::create_symlink(s.at("elsewhere"), s.at("out/errorlog.txt"));
       },
       {"convert", "convert", "status"}, "", true},
      // What this user may not write: the run fails to create the file and
      // logs it, or prints the log's or the folder's failure.
      {"a read-only file at an output name", kOut,
       [](Workspace& s) {
         s.write("out/" + e2e::kName, "an old copy");
         lock(s.at("out/" + e2e::kName));
       },
       {"create-error", "convert", "status"}, "out/errorlog.txt", false, false, false,
       Locked::File, "out/" + e2e::kName},
      {"a read-only log at the log's name", kOut,
       [](Workspace& s) {
         s.write("out/errorlog.txt", "an old log");
         lock(s.at("out/errorlog.txt"));
       },
       {"convert", "convert", "status"}, "", false, false, false, Locked::File, "out/errorlog.txt"},
      {"an output folder this user cannot write into", kOut,
       [](Workspace& s) {
         s.makeFolder("out");
         lock(s.at("out"));
       },
       {"create-error", "create-error", "status"}, "", false, false, false, Locked::Folder, "",
       "rakplan: the output folder out takes no new file from this user: only a file there that "
       "this user may write can be converted\n"},
      // A file there is emptied in place, which needs no new name.
      {"a file this user may write, in a folder that takes no new name", kOut,
       [](Workspace& s) {
         s.write("out/" + e2e::kName, "an old copy");
         lock(s.at("out"));
       },
       {"convert", "create-error", "status"}, "", false, false, false, Locked::Folder},
      {"the output folder to be made in a folder this user cannot write into",
       "rakbase=cache\r\noutbase=locked\\out\r\n",
       [](Workspace& s) {
         s.makeFolder("locked");
         lock(s.at("locked"));
       },
       {"create-error", "create-error", "status"}, "", false, false, false, Locked::Folder},
  };
}

// Whether a case can be made here at all.
bool canMake(const OutputCase& c) {
  return !(c.needsLinks && !e2e::canMakeSymbolicLinks()) && !(c.needsFifos && !e2e::canMakeFifos()) &&
         !(c.linuxOnly && kOnWindows) && !(c.locked == Locked::Folder && kOnWindows);
}

// Whether what the case locked holds for the user who runs the programs,
// after its preparation (see Locked::File).
bool lockHolds(const OutputCase& c, const Workspace& space) {
  return !kOnWindows || c.locked != Locked::File || !writableAfterAll(space.at(c.lockedFile));
}

// What the run meets on the output side is foretold: each row's outcome,
// the log --log prints is the one the run writes (none when it cannot), and
// the console messages are the run's, byte for byte.
TEST(Prediction, TheOutputSide) {
  for (const OutputCase& c : outputCases()) {
    SCOPED_TRACE(c.name);
    if (!canMake(c)) continue;
    Workspace space;
    writeThreeRecords(space, c.settings);
    if (c.prepare) c.prepare(space);
    if (!lockHolds(c, space)) continue;
    if (c.locked != Locked::Nothing) space.runUnprivileged();
    const Finished plan = space.plan();
    const Finished log = space.plan({"--log"});
    const Finished run = space.convert();
    if (c.locked != Locked::Nothing) unlockFolders(space);
    EXPECT_EQ(0, plan.status) << plan.err;
    EXPECT_EQ(0, run.status) << run.out;
    const std::vector<Row> rows = tableRows(plan.out);
    ASSERT_EQ(4u, rows.size()) << plan.out;
    for (std::size_t i = 0; i < c.outcomes.size(); ++i) {
      EXPECT_EQ(c.outcomes[i], outcomeOf(rows[i + 1])) << plan.out;
    }
    EXPECT_EQ(asField(run.out), foretoldMessages(plan.err)) << plan.err;
    if (!c.summaryLine.empty()) {
      EXPECT_NE(std::string::npos, plan.err.find(c.summaryLine)) << plan.err;
    }
    if (c.logFile.empty()) {
      EXPECT_EQ("", log.out);
    } else {
      EXPECT_EQ(log.out, e2e::readBytes(space.at(c.logFile)));
    }
  }
}

// The plan goes on past the line where the run ends, so one plan lists
// every record that would end it.
TEST(Prediction, EveryRecordThatEndsTheRun) {
  Workspace space;
  space.write("setting.txt", "rakbase=cache\r\n");
  space.write("target.txt", "a.dat\r\ngone.dat\r\nb.dat\r\n\xff.dat\r\nsub\r\ngone2.dat\r\n");
  space.write("cache/a.dat", e2e::fullRecord(e2e::kBodyA));
  space.write("cache/b.dat", e2e::kRecordB);
  space.makeFolder("cache/sub");
  const Finished plan = space.plan();
  EXPECT_EQ(1, plan.status);
  const std::vector<Row> rows = tableRows(plan.out);
  ASSERT_EQ(7u, rows.size()) << plan.out;
  const std::vector<std::string> outcomes = {"convert", "after-end:missing", "after-end:convert",
                                             "after-end:bad-name", "after-end:open-error",
                                             "after-end:missing"};
  for (std::size_t i = 0; i < outcomes.size(); ++i) EXPECT_EQ(outcomes[i], outcomeOf(rows[i + 1]));
  EXPECT_NE(std::string::npos, plan.err.find("rakconv would end the run at line 2")) << plan.err;
  EXPECT_NE(std::string::npos,
            plan.err.find("5 lines the run would not reach (after-end rows): 2 missing, 1 bad-name, "
                          "0 fails, 1 convert, 0 status, 0 html, 0 too-short, 1 open-error, "
                          "0 read-error\n"))
      << plan.err;
  EXPECT_EQ("", space.plan({"--log"}).out);
}

}  // namespace
}  // namespace rak::plantest
