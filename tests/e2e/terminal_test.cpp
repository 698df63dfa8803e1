// What a person at a terminal sees: the progress line and the summary on
// standard error when it is a terminal, and not one byte on it otherwise.
// Whatever standard error is, standard output, the log, the converted files
// and the exit status stay the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "platform.h"
#include "tree.h"

namespace rak::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kSettings = "rakbase=cache\r\noutbase=out\r\n";
const std::string kStatusRecord = record(kType + kModified + kUrl + kReferer + "STATUS=404\r\nx");
const std::string kHtmlRecord = record(kType + kModified + kUrl + kReferer + "<html>");
// Converted with two warnings: no content type, no date.
const std::string kWarnedRecord = record(kUrl + kReferer + kBody);
const std::string kClear = "\r\x1b[K";
const std::string kErase = "\x1b[K";

// ---- redirected: the same on every platform

// The harness checks that standard error, here a file, stays empty.
const RunCase kRedirectedCases[] = {
    {.name = "SkipsWarningsAndALog",
     .given = {settings(kSettings), targets("a.dat\r\nstatus.dat\r\nhtml.dat\r\nshort.dat\r\n"),
               file("cache/a.dat", kWarnedRecord), file("cache/status.dat", kStatusRecord),
               file("cache/html.dat", kHtmlRecord), file("cache/short.dat", "ab")},
     .made = {converted("out/" + kName, kBody, "cache/a.dat"),
              logFile("out/errorlog.txt",
                      missing("cache\\a.dat", "ContentType") +
                          missing("cache\\a.dat", "LastModified") +
                          statusError("cache\\status.dat", "STATUS=404") +
                          htmlError("cache\\html.dat") + tooShort("cache\\short.dat"))}},
    {.name = "AConsoleMessage",
     .given = {settings(kSettings), targets("a.dat\r\n"), file("cache/a.dat", kWarnedRecord),
               folder("out/errorlog.txt")},
     .made = {converted("out/" + kName, kBody, "cache/a.dat")},
     .stdoutBytes = logCreateMessage("out\\errorlog.txt")},
    {.name = "AFailureReport",
     .given = {settings(kSettings), targets("a.dat\r\nmissing.dat\r\n"),
               file("cache/a.dat", fullRecord())},
     .made = {converted("out/" + kName, kBody, "cache/a.dat")},
     .stdoutBytes = fileFailure("cache\\missing.dat: " + noSuchEntryText()),
     .exitStatus = 1},
};

INSTANTIATE_TEST_SUITE_P(RedirectedStandardError, Conversion,
                         testing::ValuesIn(kRedirectedCases), caseName);

// ---- on a pipe and on a terminal, beside the same run redirected to a file

// Only files and folders.
void writeGiven(const fs::path& work, const std::vector<Entry>& given) {
  for (const Entry& entry : given) {
    const fs::path where = work / nativePath(entry.path);
    if (entry.kind == Kind::Folder) {
      support::makeFolders(where);
      continue;
    }
    support::makeFolders(where.parent_path());
    support::writeFile(where, entry.bytes);
  }
}

struct SideBySide {
  CapturedRun other;             // standard error on a pipe or a terminal
  std::string redirectedOutput;  // standard output of the run with standard error on a file
};

enum class Sink { Pipe, Terminal, TerminalForBoth };

struct OneRun {
  ProcessRun run;
  fs::path work;
};

OneRun prepareRun(const fs::path& root, const std::string& side,
                  const std::vector<Entry>& given) {
  const fs::path work = root / side;
  support::makeFolders(work);
  writeGiven(work, given);
  return {ProcessRun{.program = programUnderTest(),
                     .arguments = {},
                     .workFolder = work,
                     .stdoutFile = root / (side + ".stdout"),
                     .stderrFile = root / (side + ".stderr"),
                     .limits = {}},
          work};
}

// Runs the converter on two fresh copies of `given`: with standard error on
// a file, and on `sink`. Both must leave the same folder and exit status, the
// file must stay empty, and, unless the terminal takes standard output too,
// standard output must be the same. nullopt: the platform cannot set up `sink`.
std::optional<SideBySide> runBesideRedirected(const std::vector<Entry>& given, Sink sink,
                                              unsigned short columns = 100) {
  const support::ScratchFolder folder = caseFolder();
  const fs::path& root = folder.path;
  const OneRun redirected = prepareRun(root, "redirected", given);
  const OneRun other = prepareRun(root, "other", given);
  const int redirectedStatus = runProcess(redirected.run);
  const std::optional<CapturedRun> captured =
      sink == Sink::Pipe ? runWithStandardErrorOnPipe(other.run)
                         : runOnPseudoTerminal(other.run, columns, sink == Sink::TerminalForBoth);
  std::optional<SideBySide> result;
  if (captured) {
    result = SideBySide{*captured, readBytes(redirected.run.stdoutFile)};
    EXPECT_EQ(readBytes(redirected.run.stderrFile), "") << "standard error on a file";
    EXPECT_EQ(captured->status, redirectedStatus) << "exit status";
    EXPECT_EQ(treeOf(other.work), treeOf(redirected.work)) << "the working folders";
    if (sink != Sink::TerminalForBoth) {
      EXPECT_EQ(readBytes(other.run.stdoutFile), result->redirectedOutput) << "standard output";
    }
  }
  return result;
}

// The terminal's bytes split at each CR.
std::vector<std::string> drawings(const std::string& bytes) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t next = bytes.find('\r', at + 1);
    pieces.push_back(bytes.substr(at, next - at));
    at = next == std::string::npos ? bytes.size() : next;
  }
  return pieces;
}

// Columns of UTF-8 text without wide characters: one per character.
std::size_t columnsOf(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
}

// Every escape the converter sends erases to the end of the line; no other
// control byte than CR, LF and those escapes reaches the terminal.
void expectOnlyLineEditing(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0x1b) {
      EXPECT_EQ(bytes.substr(at, 3), kErase) << "at " << at;
    } else if (byte < 0x20 && byte != '\r' && byte != '\n') {
      ADD_FAILURE() << "control byte " << int{byte} << " at " << at;
    }
  }
}

// Six records: three converted (one with two warnings), one of each skip.
std::vector<Entry> mixedCache(const std::string& firstName) {
  return {settings(kSettings),
          targets(firstName + "\r\nb.dat\r\nstatus.dat\r\nhtml.dat\r\nshort.dat\r\nwarned.dat\r\n"),
          file("cache/" + firstName, fullRecord()),
          file("cache/b.dat", fullRecord()),
          file("cache/status.dat", kStatusRecord),
          file("cache/html.dat", kHtmlRecord),
          file("cache/short.dat", "ab"),
          file("cache/warned.dat", kWarnedRecord)};
}

TEST(StandardErrorOnAPipe, GetsNotOneByte) {
  const auto runs = runBesideRedirected(mixedCache("first.dat"), Sink::Pipe);
  if (!runs) GTEST_SKIP() << "no pipes for standard error here";
  EXPECT_EQ(runs->other.received, "");
}

// The first and the last two records share one output name: the summary
// says that two files were replaced. Paths are written as the platform
// writes them.
TEST(StandardErrorOnATerminal, ShowsTheProgressAndTheSummary) {
  if (!allowsAnyNameBytes()) GTEST_SKIP() << "names with control bytes are refused here";
  const auto runs =
      runBesideRedirected(mixedCache("\x1b]0;owned\x07\xc3\xa9-first.dat"), Sink::Terminal);
  if (!runs) GTEST_SKIP() << "no pseudo-terminals here";
  const std::string& bytes = runs->other.received;
  expectOnlyLineEditing(bytes);
  const std::vector<std::string> lines = drawings(bytes);
  ASSERT_GE(lines.size(), 3u) << bytes;
  // The first record is shown at once, its control bytes escaped, with the
  // share done.
  EXPECT_TRUE(lines.front().starts_with(
      "\r0/6 records | 0% | 0 converted, 0 skipped | 0 B read | "))
      << bytes;
  EXPECT_TRUE(lines.front().ends_with(" | cache\\\\x1b]0;owned\\x07\xc3\xa9-first.dat" + kErase))
      << bytes;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].ends_with(kErase)) << lines[i];
    EXPECT_LE(columnsOf(lines[i]) - 1 - kErase.size(), 99u) << lines[i];
  }
  const std::string& summary = lines[lines.size() - 2];
  EXPECT_TRUE(summary.starts_with(
      "\rrakconv: 3 converted, 3 skipped (1 status, 1 HTML, 1 too short), 2 warnings; "
      "output out, log out/errorlog.txt; "))
      << bytes;
  EXPECT_TRUE(summary.ends_with("/s" + kErase + "\n")) << bytes;
  EXPECT_EQ(lines.back(), "\rrakconv: 2 converted files were replaced by a later record of the "
                          "same name" + kErase + "\n");
}

TEST(StandardErrorOnATerminal, CutsTheNameToTheWidth) {
  const std::string name = std::string(40 * 2, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9.dat";
  const std::vector<Entry> given = {settings(kSettings), targets(name + "\r\n"),
                                    file("cache/" + name, fullRecord())};
  const auto runs = runBesideRedirected(given, Sink::Terminal, 80);
  if (!runs) GTEST_SKIP() << "no pseudo-terminals here";
  const std::vector<std::string> lines = drawings(runs->other.received);
  ASSERT_EQ(lines.size(), 2u) << runs->other.received;
  // The fields and the separator take 63 columns; 16 are left for "..." and the name's end.
  EXPECT_EQ(columnsOf(lines.front()) - 1 - kErase.size(), 79u) << lines.front();
  EXPECT_TRUE(lines.front().ends_with(" | ...xxxxxx\xc3\xa9\xc3\xa9\xc3\xa9.dat" + kErase))
      << lines.front();
}

// On a narrow terminal whole fields are left out, never a word cut: what
// stays is the wide line's own fields (the name may be cut at its front),
// the share done among them.
TEST(StandardErrorOnATerminal, ANarrowTerminalKeepsWholeFields) {
  const std::vector<Entry> given = mixedCache("first.dat");
  const auto wide = runBesideRedirected(given, Sink::Terminal, 200);
  if (!wide) GTEST_SKIP() << "no pseudo-terminals here";
  const std::string wideLine = drawings(wide->other.received).front();
  const std::string wideFields = wideLine.substr(1, wideLine.size() - 1 - kErase.size());
  for (const unsigned short columns : {50, 30, 20, 8}) {
    const auto narrow = runBesideRedirected(given, Sink::Terminal, columns);
    ASSERT_TRUE(narrow);
    const std::string line = drawings(narrow->other.received).front();
    ASSERT_TRUE(line.ends_with(kErase)) << line;
    const std::string fields = line.substr(1, line.size() - 1 - kErase.size());
    EXPECT_LE(fields.size(), columns - 1u) << line;
    std::size_t at = 0;
    for (std::size_t end = 0; end != std::string::npos; at = end + 3) {
      end = fields.find(" | ", at);
      const std::string field = fields.substr(at, end == std::string::npos ? end : end - at);
      // Only the name, last, is cut, at its front.
      if (end == std::string::npos && field.starts_with("...")) {
        EXPECT_TRUE(wideFields.ends_with(field.substr(3))) << field << " in " << line;
        continue;
      }
      EXPECT_NE(wideFields.find(field), std::string::npos) << field << " in " << line;
      const std::size_t found = wideFields.find(field);
      if (found == std::string::npos) continue;
      const bool startsAField = found == 0 || wideFields.substr(found - 3, 3) == " | ";
      const std::size_t after = found + field.size();
      const bool endsAField = after == wideFields.size() || wideFields.substr(after, 3) == " | ";
      EXPECT_TRUE(startsAField && endsAField) << "a cut field: " << field << " in " << line;
    }
    EXPECT_NE(fields.find("0%"), std::string::npos) << line;
  }
}

// Nothing logged beside an older log: the summary says it was left as it
// was, with its date; with something logged, the log is this run's.
TEST(StandardErrorOnATerminal, NamesAnOlderLogLeftAsItWas) {
  const std::vector<Entry> clean = {settings(kSettings), targets("a.dat\r\n"),
                                    file("cache/a.dat", fullRecord()),
                                    file("out/errorlog.txt", openError("old.dat"))};
  const auto runs = runBesideRedirected(clean, Sink::Terminal);
  if (!runs) GTEST_SKIP() << "no pseudo-terminals here";
  const std::vector<std::string> lines = drawings(runs->other.received);
  ASSERT_EQ(lines.size(), 3u) << runs->other.received;
  EXPECT_TRUE(lines[1].starts_with("\rrakconv: 1 converted, 0 skipped, 0 warnings; output out; "))
      << lines[1];
  EXPECT_TRUE(lines[2].starts_with("\rrakconv: nothing was logged; the older out/errorlog.txt of 20"))
      << lines[2];
  EXPECT_TRUE(lines[2].ends_with(" UTC was left as it was" + kErase + "\n")) << lines[2];

  std::vector<Entry> warned = clean;
  warned[2] = file("cache/a.dat", kWarnedRecord);
  const auto logged = runBesideRedirected(warned, Sink::Terminal);
  ASSERT_TRUE(logged);
  EXPECT_EQ(logged->other.received.find("older"), std::string::npos) << logged->other.received;
}

// On one terminal with standard output, a console message starts on a clean
// line and the summary follows it.
TEST(StandardErrorOnATerminal, ClearsTheLineBeforeAConsoleMessage) {
  const std::vector<Entry> given = {settings(kSettings), targets("a.dat\r\n"),
                                    file("cache/a.dat", kWarnedRecord), folder("out/errorlog.txt")};
  const auto runs = runBesideRedirected(given, Sink::TerminalForBoth);
  if (!runs) GTEST_SKIP() << "no pseudo-terminals here";
  const std::string& bytes = runs->other.received;
  ASSERT_EQ(runs->redirectedOutput, logCreateMessage("out\\errorlog.txt"));
  const std::size_t message = bytes.find(kClear + runs->redirectedOutput);
  ASSERT_NE(message, std::string::npos) << bytes;
  EXPECT_EQ(bytes.substr(0, message).find('\n'), std::string::npos) << bytes;
  EXPECT_TRUE(bytes.substr(message + kClear.size() + runs->redirectedOutput.size())
                  .starts_with("\rrakconv: 1 converted, 0 skipped, 2 warnings; output out; "))
      << bytes;
  EXPECT_EQ(bytes.find("replaced"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("older"), std::string::npos)
      << bytes;
}

// The report stands alone on a clean line, and no summary follows.
TEST(StandardErrorOnATerminal, ClearsTheLineBeforeAFailureReport) {
  const std::vector<Entry> given = {settings(kSettings), targets("a.dat\r\nmissing.dat\r\n"),
                                    file("cache/a.dat", fullRecord())};
  const auto runs = runBesideRedirected(given, Sink::TerminalForBoth);
  if (!runs) GTEST_SKIP() << "no pseudo-terminals here";
  const std::string& bytes = runs->other.received;
  EXPECT_EQ(runs->other.status, 1);
  EXPECT_TRUE(bytes.starts_with("\r0/2 records | ")) << bytes;
  EXPECT_TRUE(bytes.ends_with(kErase + kClear + runs->redirectedOutput)) << bytes;
  EXPECT_EQ(bytes.find("rakconv:"), std::string::npos) << bytes;
}

}  // namespace
}  // namespace rak::e2e
