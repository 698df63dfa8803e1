// One converter run as a table row: the files and folders the run starts
// from, and everything it must leave behind.
//
// A case is checked whole: the exit status, the exact standard-output bytes,
// nothing on standard error, the entire tree of the working folder (every
// name, every file's bytes; nothing more, nothing less) and the last-access
// and last-write times of every converted file.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace rak::e2e {

enum class Kind { File, Folder, Link, Fifo };

// Something in the working folder before the run. Paths are relative to it,
// with "/" between folders; missing parent folders are made as well.
struct Entry {
  Kind kind = Kind::File;
  std::string path{};
  std::string bytes{};               // a file's contents, or a link's target
  std::optional<NanoTimes> times{};  // a file's times; chosen per file if not given
};

// Something the run adds or replaces.
struct Output {
  Kind kind = Kind::File;
  std::string path{};
  std::string bytes{};
  std::string timesOf{};  // a converted file: the record whose times it carries
};

enum class Need { AnyNameBytes, SymbolicLinks, FileSizeLimit, FullDevice, Fifos, ReadFailures,
                  UnprivilegedWithMask };

// Reads of a given file that fail while the converter runs: the first
// `goodReads` requests succeed, every later one fails.
struct ReadFailure {
  std::string path{};
  int goodReads = 0;
};

// Fields left out of a designated initializer keep these defaults.
struct RunCase {
  std::string name{};
  std::vector<Entry> given{};
  std::vector<Output> made{};
  std::string stdoutBytes{};
  int exitStatus = 0;
  std::vector<std::string> removed{};  // given entries the run takes away
  std::vector<std::string> arguments{};
  ProcessLimits limits{};
  std::vector<Need> needs{};
  // Elsewhere than a file, nothing is seen of standard output: stdoutBytes
  // stays empty.
  StandardOutput stdoutTo = StandardOutput::File;
  std::optional<ReadFailure> readFailure{};  // needs Need::ReadFailures
};

void PrintTo(const RunCase& runCase, std::ostream* out);

void setProgramUnderTest(std::string program);
const std::string& programUnderTest();

// The test-only program that faults on purpose under the converter's fault
// handler (--rakfault=PATH); empty when not given.
void setFaultProgram(std::string program);
const std::string& faultProgram();
// rakfault's argument for the fault.
std::string faultArgument(Fault fault);

// Builds the case's folder, runs the converter in it and checks the result.
void runAndCheck(const RunCase& runCase);

class Conversion : public testing::TestWithParam<RunCase> {};

std::string caseName(const testing::TestParamInfo<RunCase>& info);

// ---- building the folder ---------------------------------------------------

Entry file(std::string path, std::string bytes);
Entry file(std::string path, std::string bytes, NanoTimes times);
Entry folder(std::string path);
Entry link(std::string path, std::string target);
Entry fifo(std::string path);
Entry settings(std::string bytes);
Entry targets(std::string bytes);

// setting.txt (`settingsText`), target.txt (`list`), cache/a.dat holding
// `recordA` and cache/b.dat holding kRecordB, then `more`.
std::vector<Entry> twoRecordCache(std::string list, std::string recordA,
                                  std::vector<Entry> more = {},
                                  std::string settingsText = "rakbase=cache\r\n");

// The folder a run starts in, `root`/work, with setting.txt, target.txt and
// an empty cache folder; the records are the caller's.
std::filesystem::path workFolder(const std::filesystem::path& root, std::string_view settingsText,
                                 std::string_view list);

// All the bytes of a file; a missing file fails the test at the caller's
// line (support::readFile).
std::string readBytes(const std::filesystem::path& file, const char* sourceFile = __builtin_FILE(),
                      int sourceLine = __builtin_LINE());

Output converted(std::string path, std::string bytes, std::string record);
Output logFile(std::string path, std::string bytes);
Output madeFolder(std::string path);

// Stands for the working folder's absolute name, as the converter reads
// names, in the contents of given and made files and on standard output.
inline constexpr std::string_view kWorkFolder = "{work}";

// Lines joined, each ended by CR LF.
std::string crlfLines(std::initializer_list<std::string_view> lines);

// ---- records -----------------------------------------------------------------

// A record file: the 4-byte prefix (never interpreted), then the text.
std::string record(std::string_view text);

inline const std::string kType = "ContentType=image/png\r\n";
inline const std::string kModified = "LastModified=Sat, 01 Jun 2024 10:00:00 GMT\r\n";
inline const std::string kUrl = "URL=http://img.example/pics/a.png\r\n";
inline const std::string kReferer = "Referer=http://site.example/dir/page.html\r\n";
inline const std::string kBody = "body bytes 0123456789\n";
// The output name of a record with kUrl and kReferer.
inline const std::string kName = "site.example_dir_a.png";

// A record with all four header lines, then `body`.
std::string fullRecord(std::string_view body = kBody);

// A second accepted record, beside fullRecord(kBodyA): its own URL, its own
// output name.
inline const std::string kBodyA = "bytes of a 0123456789";
inline const std::string kBodyB = "bytes of b 0123456789";
inline const std::string kNameB = "site.example_dir_b.png";
inline const std::string kRecordB =
    record(kType + kModified + "URL=http://img.example/pics/b.png\r\n" + kReferer + kBodyB);
// Warned about (no date), so that a run that ends writes a log; listed as
// cache\a.dat it logs kUndatedLog.
inline const std::string kUndated = record(kType + kUrl + kReferer + kBodyA);

// ---- the log's lines -----------------------------------------------------------

std::string openError(std::string_view path);
std::string readError(std::string_view path);
std::string statusError(std::string_view path, std::string_view status);
std::string missing(std::string_view path, std::string_view key);
std::string htmlError(std::string_view path);
std::string tooShort(std::string_view path);
std::string outputOpenError(std::string_view outputPath);
std::string outputWriteError(std::string_view outputPath);

inline const std::string kUndatedLog = missing("cache\\a.dat", "LastModified");

// ---- the console's messages -----------------------------------------------------

inline const std::string kMkdirMessage = "Exception occured at mkdirRecurse\r\n";
std::string logCreateMessage(std::string_view logPath);
std::string logWriteMessage(std::string_view logPath);
// The one-line report of a file-service failure that ended the run.
std::string fileFailure(std::string_view message);

}  // namespace rak::e2e
