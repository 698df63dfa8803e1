// rakpattern's bound on what one result may carry, in process, with the bound
// lowered so that small texts reach it: every operation whose result carries
// bytes is refused just past the bound and answered at it, in both modes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "rakpattern/human.h"
#include "rakpattern/protocol.h"

namespace rak::probe {
namespace {

std::string hexOf(std::string_view bytes) {
  std::string out;
  appendHex(out, bytes);
  return out;
}

std::string answerFor(std::vector<std::string_view> fields, std::size_t bound) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    // The word and FROM stand as they are; every other field is hex.
    const bool plain = i == 0 || (fields[0] == "match" && i == 4);
    line += plain ? std::string(fields[i]) : hexOf(fields[i]);
  }
  std::string answer;
  answerRequest(line, answer, bound);
  return answer;
}

std::string readBack(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

struct Printed {
  int status;
  std::string out;
  std::string err;
};

Printed commandLine(std::vector<std::string_view> args, std::size_t bound) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = runCommandLine(args, out, err, bound);
  return {status, readBack(out), readBack(err)};
}

constexpr std::size_t kBound = 8;
const std::string kRefusal = "result too large: more than 8 bytes";

struct BoundCase {
  const char* name;
  std::vector<std::string_view> request;  // protocol fields
  std::string answer;                     // at the bound of 8 bytes
};

TEST(RakpatternBounds, TheProtocolRefusesAResultPastItsBound) {
  const BoundCase cases[] = {
      {"split at the bound", {"split", ",", "", "abcd,efgh"},
       "ok\t2\t" + hexOf("abcd") + "\t" + hexOf("efgh")},
      {"split past it", {"split", ",", "", "abcd,efghi"}, "error\t" + kRefusal},
      {"split's group texts count", {"split", "(,)", "", "abcd,efgh"}, "error\t" + kRefusal},
      {"each at the bound", {"each", "[a-z]+", "", "abcd efgh"},
       "ok\t2\t" + hexOf("abcd") + "\t" + hexOf("efgh")},
      {"each past it", {"each", "[a-z]+", "", "abcd efghi"}, "error\t" + kRefusal},
      {"replace at the bound", {"replace", "b", "g", "abab", "$`"}, "ok\t" + hexOf("aaaaba")},
      {"replace past it", {"replace", "b", "g", "ababab", "$`"}, "error\t" + kRefusal},
      {"replace without a match, past it", {"replace", "z", "", "abcdefghi", ""},
       "error\t" + kRefusal},
      // A match answers offsets only, and a count carries no bytes.
      {"match", {"match", "(.+)", "", "abcdefghijkl", "0"}, "ok\t0\t12\t0\t12"},
      {"find", {"find", "l", "", "abcdefghijkl"}, "ok\t11"},
      {"compile", {"compile", "(a)", ""}, "ok\t1"},
  };
  for (const auto& c : cases) EXPECT_EQ(answerFor(c.request, kBound), c.answer) << c.name;
}

TEST(RakpatternBounds, TheCommandLineRefusesAResultPastItsBound) {
  const struct {
    const char* name;
    std::vector<std::string_view> args;
    int status;
    std::string out;
  } cases[] = {
      {"split past the bound", {"--split", ",", "abcd,efghi"}, 1, ""},
      {"each past it", {"--each", "[a-z]+", "abcd efghi"}, 1, ""},
      {"replace past it", {"-a", "g", "--replace", "b", "ababab", "$`"}, 1, ""},
      {"match texts at the bound", {"--match", "(.+)", "abcd"}, 0,
       "0: 0..4 \"abcd\"\n1: 0..4 \"abcd\"\n"},
      {"match texts past it", {"--match", "(.+)", "abcde"}, 1, ""},
  };
  for (const auto& c : cases) {
    const Printed printed = commandLine(c.args, kBound);
    EXPECT_EQ(printed.status, c.status) << c.name;
    EXPECT_EQ(printed.out, c.out) << c.name;
    EXPECT_EQ(printed.err, c.status == 0 ? "" : "rakpattern: error: " + kRefusal + "\n") << c.name;
  }
}

}  // namespace
}  // namespace rak::probe
