// What rakplan tells a person when it cannot do what was asked, or did
// nothing: its own words, one line each, and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "programs.h"

namespace rak::plantest {
namespace {

struct MessageCase {
  std::string what;
  std::vector<std::string> arguments;  // "{work}" stands for the working folder
  bool withSettings;                   // else a folder with no setting.txt at all
  int status;
  std::string errStart;  // the first line of standard error, "{work}" as above
  std::string forbidden = {};  // never on standard error
};

std::string filledIn(std::string text, const std::string& work) {
  for (std::size_t at = text.find("{work}"); at != std::string::npos; at = text.find("{work}", at)) {
    text.replace(at, 6, work);
    at += work.size();
  }
  return text;
}

TEST(Messages, SayWhatIsWrongInRakplansOwnWords) {
  const std::string noSettings = "rakconv would end the run before its first record, reporting: ";
  const std::vector<MessageCase> cases = {
      {"-C without a folder", {"-C"}, true, 2, "rakplan: -C needs a folder"},
      {"-C with an empty folder name", {"-C", ""}, true, 2, "rakplan: -C needs a folder"},
      {"-C to a missing folder", {"-C", "{work}/missing"}, true, 2,
       "rakplan: cannot work in {work}/missing: there is no such folder", "filesystem error"},
      {"-C to a file", {"-C", "{work}/setting.txt"}, true, 2,
       "rakplan: cannot work in {work}/setting.txt: it is not a folder", "filesystem error"},
      {"--unaccounted without --verify", {"--unaccounted"}, true, 2,
       "rakplan: --unaccounted goes with --verify"},
      {"--log without settings", {"--log"}, false, 1, "rakplan: no log: " + noSettings},
      {"--log of a run that logs nothing", {"--log"}, true, 0,
       "rakplan: no log: the run would log nothing, and write no errorlog.txt"},
      {"--verify without settings", {"--verify"}, false, 1,
       "rakplan: nothing to verify: " + noSettings, "verified"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace space;
    if (c.withSettings) {
      space.write("setting.txt", "rakbase=cache\r\n");
      space.write("target.txt", "a.dat\r\n");
      space.write("cache/a.dat", e2e::fullRecord(e2e::kBodyA));
    }
    const std::string work = support::genericName(space.work());
    std::vector<std::string> arguments;
    for (const std::string& word : c.arguments) arguments.push_back(filledIn(word, work));
    const Finished finished = space.plan(arguments);
    EXPECT_EQ(c.status, finished.status);
    const std::string expected = filledIn(c.errStart, work);
    EXPECT_EQ(expected, finished.err.substr(0, expected.size())) << finished.err;
    if (!c.forbidden.empty()) {
      EXPECT_EQ(std::string::npos, finished.err.find(c.forbidden)) << finished.err;
    }
    if (c.arguments == std::vector<std::string>{"--log"}) {
      EXPECT_EQ("", finished.out);
    }
  }
}

}  // namespace
}  // namespace rak::plantest
