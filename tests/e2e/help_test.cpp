// Asking for help or the version converts nothing: in a folder ready for a
// run, the answer goes to standard output, the exit status is 0 and not one
// file is made or changed. Every other argument is ignored (outputs_test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "platform.h"
#include "tree.h"

namespace rak::e2e {
namespace {

namespace fs = std::filesystem;

struct Answer {
  int status = -1;
  std::string output;
  bool touchedNothing = false;
};

// Runs the converter with `argument` in a folder it would convert.
Answer answerTo(const std::string& argument) {
  const support::ScratchFolder folder = caseFolder();
  const fs::path& root = folder.path;
  const fs::path work = workFolder(root, "rakbase=cache\r\noutbase=out\r\n", "a.dat\r\n");
  support::writeFile(work / "cache" / "a.dat", kUndated);
  const auto before = treeOf(work);
  const ProcessRun run{.program = programUnderTest(), .arguments = {argument}, .workFolder = work,
                       .stdoutFile = root / "stdout", .stderrFile = root / "stderr",
                       .limits = {.secondsLimit = 60}};
  Answer answer;
  answer.status = runProcess(run);
  answer.output = readBytes(root / "stdout");
  answer.touchedNothing = treeOf(work) == before && readBytes(root / "stderr").empty();
  return answer;
}

TEST(HelpTest, HelpAndVersionConvertNothing) {
  std::vector<std::string> helpWords = {"--help", "-h"};
  if (asksHelpWithSlashQuestion()) helpWords.push_back("/?");
  for (const std::string& word : helpWords) {
    const Answer answer = answerTo(word);
    EXPECT_EQ(answer.status, 0) << word;
    EXPECT_TRUE(answer.touchedNothing) << word;
    EXPECT_TRUE(answer.output.starts_with("Usage: rakconv\r\n")) << word << ": " << answer.output;
    EXPECT_TRUE(answer.output.ends_with("\r\nSee man rakconv.\r\n")) << word << ": " << answer.output;
    EXPECT_NE(answer.output.find("errorlog.txt"), std::string::npos) << word;
  }
  const Answer version = answerTo("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.touchedNothing);
  EXPECT_EQ(version.output, "rakconv " RAK_VERSION "\r\n");
}

// Words near the asking ones are arguments like any other, and so is "/?"
// where it asks nothing: the run goes on.
TEST(HelpTest, OtherWordsAreIgnored) {
  for (const std::string& word : {std::string("--HELP"), std::string("help"), std::string("-v")}) {
    const Answer answer = answerTo(word);
    EXPECT_EQ(answer.status, 0) << word;
    EXPECT_FALSE(answer.touchedNothing) << word << ": the run converts";
    EXPECT_EQ(answer.output, "") << word;
  }
  if (!asksHelpWithSlashQuestion()) {
    EXPECT_FALSE(answerTo("/?").touchedNothing);
  }
}

}  // namespace
}  // namespace rak::e2e
