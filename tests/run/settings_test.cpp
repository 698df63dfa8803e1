#include "run/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "fs/path.h"
#include "fs/os.h"
#include "fs_platform.h"
#include "support/expect_throw.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace rak::run {
namespace {

struct SettingsCase {
  std::string text;
  std::string recordBase;
  std::string outputBase;
};

class SettingsTextTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsTextTest, GivesTheFolders) {
  const SettingsCase& c = GetParam();
  const RunSettings settings = parseSettings(c.text);
  EXPECT_EQ(settings.recordBase, c.recordBase);
  EXPECT_EQ(settings.outputBase, c.outputBase);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsTextTest,
    ::testing::Values(
        SettingsCase{"rakbase=C:\\cache", "C:\\cache", ".\\out"},
        SettingsCase{"rakbase=C:\\cache\\", "C:\\cache\\", ".\\out"},
        SettingsCase{"outbase=D:\\conv", "", "D:\\conv"},
        SettingsCase{"outbase=D:\\conv\\", "", "D:\\conv"},
        SettingsCase{"outbase=D:\\conv\\\\", "", "D:\\conv\\"},
        SettingsCase{"outbase=", "", ".\\out"},
        SettingsCase{"outbase=out/", "", "out/"},
        SettingsCase{"outbase=\\", "", ".\\out"},
        SettingsCase{"", "", ".\\out"},
        // Keys count only at the first byte, case-sensitive, outside comments.
        SettingsCase{"#rakbase=X\r\n rakbase=X\r\nRAKBASE=X\r\nxoutbase=Y", "", ".\\out"},
        // A later line wins, an empty value included.
        SettingsCase{"rakbase=A\r\nrakbase=B\r\n", "B", ".\\out"},
        SettingsCase{"outbase=A\r\noutbase=\r\n", "", ".\\out"},
        // Any mix of CR and LF ends a line; values keep their blanks.
        SettingsCase{"\n\r\nrakbase= a b \routbase=o \n\n", " a b ", "o "},
        // A backslash before the line break is the value's last byte.
        SettingsCase{"outbase=o\\\r\nrakbase=r\\\r\n", "r\\", "o"},
        SettingsCase{"outbase=o\\ ", "", "o\\ "}));

struct TargetCase {
  std::string text;
  std::string recordBase;
  std::vector<std::string> paths;
};

class TargetListTest : public ::testing::TestWithParam<TargetCase> {};

// The record paths the walk of `text` gives, each line joined as it is reached.
std::vector<std::string> walkedPaths(std::string_view text, std::string_view recordBase) {
  std::vector<std::string> paths;
  std::size_t position = 0;
  while (const std::optional<std::string_view> line = nextTargetLine(text, position)) {
    paths.push_back(fs::joinPath(recordBase, *line));
  }
  return paths;
}

TEST_P(TargetListTest, NamesTheRecords) {
  const TargetCase& c = GetParam();
  EXPECT_EQ(walkedPaths(c.text, c.recordBase), c.paths);
  EXPECT_EQ(makeTargetList(c.text).recordCount, c.paths.size());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, TargetListTest,
    ::testing::Values(
        TargetCase{"", "C:\\cache", {}},
        TargetCase{"\r\n\n\r", "C:\\cache", {}},
        TargetCase{"a.dat\r\n\r\nsub\\b.dat\r\n", "C:\\cache",
                   {"C:\\cache\\a.dat", "C:\\cache\\sub\\b.dat"}},
        TargetCase{" a.dat \n", "", {" a.dat "}},
        TargetCase{"D:\\x\\a.dat\n\\root.dat", "cache", {"D:\\x\\a.dat", "\\root.dat"}},
        TargetCase{"a.dat", "C:\\cache\\", {"C:\\cache\\a.dat"}}));

// The walk gives the pieces splitLines gives, without the empty ones, each a
// view into the list's own text: nothing of a line is copied before it is
// reached, whatever bytes the lines hold.
TEST(TargetListWalk, GivesTheNonEmptyLinesAsViewsIntoTheText) {
  using namespace std::string_literals;
  for (const std::string& text :
       {""s, "\r"s, "a"s, "\n\na\r\rb\r\n"s, "a\0b\r\n\0\n"s, " \r\n \n"s, "x\n\r\n\r\ny"s,
        std::string(10'000, '\n') + "last"}) {
    std::vector<std::string_view> expected = splitLines(text);
    std::erase(expected, std::string_view{});
    const TargetList list = makeTargetList(text);
    EXPECT_EQ(list.text.data(), text.data());
    EXPECT_EQ(list.recordCount, expected.size());
    std::vector<std::string_view> walked;
    std::size_t position = 0;
    while (const std::optional<std::string_view> line = nextTargetLine(list.text, position)) {
      EXPECT_GE(line->data(), text.data());
      EXPECT_LE(line->data() + line->size(), text.data() + text.size());
      walked.push_back(*line);
    }
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(position, text.size());
    EXPECT_EQ(nextTargetLine(list.text, position), std::nullopt);  // the end stays the end
  }
}

using LoadSettingsTest = support::TempFolderTest;

TEST_F(LoadSettingsTest, ReadsTheSettingsFileOfTheCurrentFolder) {
  support::writeFile("setting.txt", "# folders\r\nrakbase=cache\r\noutbase=conv\\\r\n");
  const RunSettings settings = loadSettings();
  EXPECT_EQ(settings.recordBase, "cache");
  EXPECT_EQ(settings.outputBase, "conv");
}

TEST_F(LoadSettingsTest, AMissingSettingsFileRaises) {
  if (const auto failure = support::expectThrow<Exception>([] { loadSettings(); })) {
    const fs::os::ErrorCode missing = fs::testing::expectedCode(fs::testing::Failure::NoSuchFile);
    EXPECT_EQ(failure->reportText(),
              "rak::fs::FileException: Cannot open file to read: ./setting.txt: " +
                  fs::os::errorText(missing));
  }
}

}  // namespace
}  // namespace rak::run
