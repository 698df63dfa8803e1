// rakpattern, driven from outside: request lines in, answer lines out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"

namespace {

using rak::support::readFile;

std::string toolPath;

struct ToolRun {
  int exitStatus = -1;  // -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

// Runs the tool with `args`, `input` on its standard input. Input and output
// go through files, so that neither side can block the other however long
// the lines are.
ToolRun runTool(const std::vector<std::string>& args, std::string_view input) {
  const auto folder = rak::support::makeFreshFolder("rakpattern_tests.");
  auto inPath = folder / "in", outPath = folder / "out", errPath = folder / "err";
  rak::support::writeFile(inPath, input);
  std::vector<char*> argv;
  argv.push_back(toolPath.data());
  std::vector<std::string> argsCopy = args;
  for (auto& arg : argsCopy) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t child = fork();
  if (child == 0) {
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ToolRun run;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    run.exitStatus = WEXITSTATUS(status);
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  std::filesystem::remove_all(folder);
  return run;
}

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char byte : bytes) {
    auto value = static_cast<unsigned char>(byte);
    out += digits[value >> 4];
    out += digits[value & 15];
  }
  return out;
}

std::string joinTabs(std::initializer_list<std::string> fields) {
  std::string line;
  for (const auto& field : fields) {
    if (!line.empty() || &field != fields.begin()) line += '\t';
    line += field;
  }
  return line;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start) + "<no LF>");
  return lines;
}

// Every byte value once, in order.
std::string allBytes() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

struct ProtocolCase {
  std::string name;
  std::string request;
  std::string answer;
};

std::vector<ProtocolCase> protocolCases() {
  using namespace std::string_literals;
  const std::string crlf = "\r\n";
  const std::string everyByte = allBytes();
  return {
      // compile
      {"groups are counted", joinTabs({"compile", hex("(a)(b(c))"), ""}), "ok\t3"},
      {"all attributes", joinTabs({"compile", hex("abc"), hex("gim")}), "ok\t0"},
      {"bad attribute", joinTabs({"compile", hex("a"), hex("x")}), "error\tunrecognized attribute"},
      {"attribute twice", joinTabs({"compile", hex("a"), hex("gig")}), "error\tredundant attribute"},
      {"unclosed group", joinTabs({"compile", hex("(a"), ""}), "error\t')' expected"},
      {"stray paren", joinTabs({"compile", hex("a)"), ""}), "error\tunmatched ')'"},
      {"leading star", joinTabs({"compile", hex("*a"), ""}), "error\t*+? not allowed in atom"},
      {"trailing backslash", joinTabs({"compile", hex("a\\"), ""}),
       "error\tno character past '\\'"},
      {"unclosed class", joinTabs({"compile", hex("[a"), ""}), "error\tinvalid range"},
      {"attributes before pattern", joinTabs({"compile", hex("(a"), hex("q")}),
       "error\tunrecognized attribute"},
      {"empty pattern compiles", joinTabs({"compile", "", ""}), "ok\t0"},

      // find
      {"literal offset", joinTabs({"find", hex("STATUS="), "", hex("0123456789abSTATUS=404")}),
       "ok\t12"},
      {"literal is case-sensitive", joinTabs({"find", hex("STATUS="), "", hex("Status=404")}),
       "ok\t-1"},
      {"ignore case", joinTabs({"find", hex("html"), hex("i"), hex("<HtMl>")}), "ok\t1"},
      {"empty text", joinTabs({"find", hex("^#"), "", ""}), "ok\t-1"},
      {"empty pattern and text", joinTabs({"find", "", "", ""}), "ok\t0"},
      {"upper-case hex digits", joinTabs({"find", "4A", "", "4b4B4A"}), "ok\t2"},
      {"NUL and 0xFF in pattern and text", joinTabs({"find", "00FF", "", hex("a\0\0\xff"s)}),
       "ok\t2"},
      {"0xFF found among all bytes", joinTabs({"find", "ff", "", hex(everyByte)}), "ok\t255"},
      {"find reports a bad pattern", joinTabs({"find", hex("a{1"), "", hex("a")}),
       "error\tbadly formed {n,m}"},

      // match
      {"spans of groups, one unused",
       joinTabs({"match", hex("(a+)(b)?"), "", hex("xaac"), "0"}), "ok\t1\t3\t1\t3\t-1\t-1"},
      {"match from an offset", joinTabs({"match", hex("a"), "", hex("aba"), "1"}), "ok\t2\t3"},
      {"no match after the offset", joinTabs({"match", hex("a"), "", hex("aba"), "3"}),
       "ok\tnomatch"},
      {"offset past the text", joinTabs({"match", hex("a"), "", hex("a"), "5"}), "ok\tnomatch"},
      {"empty match at the end", joinTabs({"match", hex("x*"), "", hex("ab"), "2"}),
       "ok\t2\t2"},
      {"empty text, empty match", joinTabs({"match", hex("x*"), "", "", "0"}), "ok\t0\t0"},
      {"match reports a bad pattern", joinTabs({"match", hex("\\1(a)"), "", hex("a"), "0"}),
       "error\tno matching back reference"},

      // split
      {"split on line ends", joinTabs({"split", hex("[\n\r]+"), "", hex("a\r\nb\r\n")}),
       joinTabs({"ok", "3", hex("a"), hex("b"), ""})},
      {"split of the empty text", joinTabs({"split", hex("/"), "", ""}), "ok\t1\t"},
      {"split keeps empty pieces", joinTabs({"split", hex("/"), "", hex("s://h")}),
       joinTabs({"ok", "3", hex("s:"), "", hex("h")})},
      {"split on NUL", joinTabs({"split", "00", "", hex("a\0b"s)}),
       joinTabs({"ok", "2", hex("a"), hex("b")})},

      // replace
      {"global replace of empty matches", joinTabs({"replace", hex("x*"), hex("g"), hex("abxd"), hex("-")}),
       joinTabs({"ok", hex("-a-b--d-")})},
      {"first line removed only",
       joinTabs({"replace", hex("URL=([^\r\n]+)\r\n"), "", hex("URL=a" + crlf + "URL=b" + crlf), ""}),
       joinTabs({"ok", hex("URL=b" + crlf)})},
      {"group and whole-match references",
       joinTabs({"replace", hex("(b)"), "", hex("abc"), hex("[$1$&]")}),
       joinTabs({"ok", hex("a[bb]c")})},
      {"replace to the empty text", joinTabs({"replace", hex("^rakbase="), "", hex("rakbase="), ""}),
       "ok\t"},
      {"0xFF bytes removed", joinTabs({"replace", "ff", hex("g"), "FF00ff", ""}),
       joinTabs({"ok", "00"})},

      // each
      {"every status value",
       joinTabs({"each", hex("STATUS=[^\r\n]+"), "", hex("STATUS=404" + crlf + "STATUS=500")}),
       joinTabs({"ok", "2", hex("STATUS=404"), hex("STATUS=500")})},
      {"NUL ends a negated class run",
       joinTabs({"each", hex("STATUS=[^\r\n]+"), "", hex("STATUS=4\0" "04"s)}),
       joinTabs({"ok", "1", hex("STATUS=4")})},
      {"no matches", joinTabs({"each", hex("z"), "", hex("abc")}), "ok\t0"},
      {"empty matches are empty fields", joinTabs({"each", hex("x*"), "", hex("ab")}),
       "ok\t3\t\t\t"},
      {"negated class over every byte", joinTabs({"each", hex("[^a]+"), "", hex(everyByte)}),
       joinTabs({"ok", "2", hex(everyByte.substr(1, 0x60)), hex(everyByte.substr(0x62))})},

      // malformed requests
      {"empty line", "", "bad\tempty request"},
      {"unknown operation", joinTabs({"frob", "00"}), "bad\tunknown operation 'frob'"},
      {"operation words are lower case", joinTabs({"FIND", "61", "", "61"}),
       "bad\tunknown operation 'FIND'"},
      {"spaces do not separate fields", "find 61  61", "bad\tunknown operation 'find 61  61'"},
      {"too few fields", joinTabs({"find", "61", ""}),
       "bad\tfind takes 3 fields after the operation, not 2"},
      {"too many fields", joinTabs({"compile", "61", "", ""}),
       "bad\tcompile takes 2 fields after the operation, not 3"},
      {"odd count of digits", joinTabs({"find", "6", "", "61"}),
       "bad\tPATTERN: odd number of hex digits"},
      {"bad first digit", joinTabs({"find", "61", "", "zz"}),
       "bad\tTEXT: not a hex digit at offset 0"},
      {"bad second digit", joinTabs({"replace", "61", "", "61", "616g"}),
       "bad\tREPL: not a hex digit at offset 3"},
      {"a CR is no hex digit", joinTabs({"find", "61", "", "61\r"}),
       "bad\tTEXT: odd number of hex digits"},
      {"malformed before compiled", joinTabs({"find", hex("("), "zz", "61"}),
       "bad\tATTRS: not a hex digit at offset 0"},
      {"negative FROM", joinTabs({"match", "61", "", "61", "-1"}),
       "bad\tFROM is not a decimal number: '-1'"},
      {"empty FROM", joinTabs({"match", "61", "", "61", ""}),
       "bad\tFROM is not a decimal number: ''"},
      {"FROM too large", joinTabs({"match", "61", "", "61", "99999999999999999999999"}),
       "bad\tFROM is not a decimal number: '99999999999999999999999'"},
  };
}

// All requests go to one process: a bad line must not stop the ones after it.
TEST(RakpatternProtocol, AnswersEveryRequestLine) {
  auto cases = protocolCases();
  std::string input;
  for (const auto& c : cases) input += c.request + "\n";
  auto run = runTool({}, input);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  auto answers = splitLines(run.out);
  ASSERT_EQ(answers.size(), cases.size()) << run.out;
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(answers[i], cases[i].answer) << cases[i].name << "\nrequest: " << cases[i].request;
}

TEST(RakpatternProtocol, LastLineWithoutLineFeedIsAnswered) {
  auto run = runTool({}, joinTabs({"find", hex("b"), "", hex("ab")}) + "\n" +
                              joinTabs({"find", hex("b"), "", hex("bb")}));
  EXPECT_EQ(run.out, "ok\t1\nok\t0\n");
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(RakpatternProtocol, NoInputNoAnswer) {
  auto run = runTool({}, "");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exitStatus, 0);
}

// Lines far longer than any read buffer, next to short ones.
TEST(RakpatternProtocol, MultiMegabyteLines) {
  const std::string value(6 << 20, 'v');
  const std::string text = "URL=" + value + "\r\nRest";
  std::string input = joinTabs({"each", hex("URL=[^\r\n]+"), "", hex(text)}) + "\n" +
                      joinTabs({"find", hex("Rest"), "", hex(text)}) + "\n" +
                      joinTabs({"replace", hex("v"), hex("g"), hex(text), hex("")}) + "\n" +
                      joinTabs({"compile", hex("a"), ""}) + "\n";
  auto run = runTool({}, input);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  auto answers = splitLines(run.out);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_TRUE(answers[0] == joinTabs({"ok", "1", hex("URL=" + value)}))
      << "each answered " << answers[0].size() << " bytes: " << answers[0].substr(0, 80);
  EXPECT_EQ(answers[1], "ok\t" + std::to_string(text.size() - 4));
  EXPECT_EQ(answers[2], joinTabs({"ok", hex("URL=\r\nRest")}));
  EXPECT_EQ(answers[3], "ok\t0");
}

// A "$`" per match grows as the square of the text: 50,000 matches would
// make 1.25 GB. The result is refused in both modes, before it is built, and
// the protocol goes on with the next request.
TEST(RakpatternBounds, AResultPastOneGibibyteIsRefusedInBothModes) {
  const std::string text(50'000, 'a');
  const std::string message = "result too large: more than 1073741824 bytes";
  auto served = runTool({}, joinTabs({"replace", hex("a"), hex("g"), hex(text), hex("$`")}) +
                                "\n" + joinTabs({"find", hex("b"), "", hex("ab")}) + "\n");
  EXPECT_EQ(served.exitStatus, 0) << served.err;
  EXPECT_EQ(served.out, "error\t" + message + "\nok\t1\n");
  auto commanded = runTool({"-a", "g", "--replace", "a", text, "$`"}, "");
  EXPECT_EQ(commanded.exitStatus, 1);
  EXPECT_EQ(commanded.out, "");
  EXPECT_EQ(commanded.err, "rakpattern: error: " + message + "\n");
}

struct CommandLineCase {
  std::string name;
  std::vector<std::string> args;
  int exitStatus;
  std::string out;
  std::string err;
};

TEST(RakpatternCommandLine, RunsOneOperation) {
  const std::vector<CommandLineCase> cases = {
      {"find with escapes in the text", {"--find", "STATUS=", "x\\r\\nSTATUS=404"}, 0, "3\n", ""},
      {"find without a match", {"--find", "z", "abc"}, 0, "-1\n", ""},
      {"match shows every span",
       {"--match", "(a+)(b)?", "xaa"},
       0,
       "0: 1..3 \"aa\"\n1: 1..3 \"aa\"\n2: no part\n",
       ""},
      {"match from an offset", {"--match", "a", "aab", "1"}, 0, "0: 1..2 \"a\"\n", ""},
      {"match finds nothing", {"--match", "c", "aab"}, 0, "no match\n", ""},
      {"attributes option", {"-a", "g", "--replace", "x*", "abxd", "-"}, 0, "\"-a-b--d-\"\n", ""},
      {"split lists the pieces",
       {"--split", "[\\r\\n]+", "a\\r\\nb\\r\\n"},
       0,
       "3 pieces\n1: \"a\"\n2: \"b\"\n3: \"\"\n",
       ""},
      {"each quotes unprintable bytes",
       {"--each", ".", "a\\0\\xff"},
       0,
       "3 matches\n1: \"a\"\n2: \"\\x00\"\n3: \"\\xff\"\n",
       ""},
      {"compile counts groups", {"--attributes", "i", "--compile", "(a)|(b)"}, 0, "2 groups\n", ""},
      {"operands after --", {"--find", "--", "-a", "x-a"}, 0, "1\n", ""},
      {"pattern error", {"--compile", "("}, 1, "", "rakpattern: error: ')' expected\n"},
      {"attribute error", {"-a", "z", "--find", "a", "a"}, 1, "",
       "rakpattern: error: unrecognized attribute\n"},
      {"missing operand", {"--find", "a"}, 2, "",
       "rakpattern: --find takes 2 operands (see rakpattern --help)\n"},
      {"no operation", {"a", "b"}, 2, "", "rakpattern: no operation given (see rakpattern --help)\n"},
      {"unknown escape", {"--find", "a", "x\\q"}, 2, "",
       "rakpattern: unknown escape \\q (see rakpattern --help)\n"},
      {"unknown option", {"--frob", "a"}, 2, "",
       "rakpattern: unknown option \"--frob\" (see rakpattern --help)\n"},
  };
  for (const auto& c : cases) {
    auto run = runTool(c.args, "");
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
  }
}

TEST(RakpatternCommandLine, HelpDescribesBothModes) {
  auto run = runTool({"--help"}, "");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.out.find("--replace"), std::string::npos);
  EXPECT_NE(run.out.find("Line protocol"), std::string::npos);
  EXPECT_EQ(runTool({"/?"}, "").out, run.out);  // as Windows programs are asked
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::string_view option = "--rakpattern=";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, option.size()) == option) toolPath = arg.substr(option.size());
  }
  // Without the option, the tool is looked for beside the test program.
  if (toolPath.empty())
    toolPath = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "rakpattern")
                   .string();
  if (!GTEST_FLAG_GET(list_tests) && !std::filesystem::exists(toolPath)) {
    std::fprintf(stderr, "rakpattern not found at %s; pass --rakpattern=PATH\n",
                 toolPath.c_str());
    return 2;
  }
  return RUN_ALL_TESTS();
}
