#include "run/output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fs/path.h"
#include "fs/file_times.h"
#include "fs/names.h"
#include "fs_platform.h"
#include "patterns/regexp.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace rak::run {
namespace {

struct NameCase {
  std::string url;
  std::string referer;
  std::string name;
};

class OutputNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputNameTest, IsOnePlainName) {
  EXPECT_EQ(outputName(GetParam().url, GetParam().referer), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputNameTest,
    ::testing::Values(
        NameCase{"http://h/img/f.jpg", "http://h/d/p.html", "h_d_f.jpg"},
        NameCase{"u1/u2/f.jpg", "p1/p2/p3/p4", "p2_p3_f.jpg"},
        NameCase{"f.jpg", "a/b/c", "a_b_f.jpg"},
        NameCase{"u/f", "s://h/p", "_h_f"},
        NameCase{"u/f", "s://h/", "_h_f"},
        NameCase{"u/", "s://h/d/p", "h_d_"},
        NameCase{"u/page.cgi?a=1,b", "s://h/d/p", "h_d_page.cgia=1b"},
        NameCase{"u/a*b\"c<d>e|f;g", "s://h/d/p", "h_d_abcdefg"},
        // Backslashes and colons, wherever they come from, become "_".
        NameCase{"u/f.jpg", "s://h:81/d/p", "h_81_d_f.jpg"},
        NameCase{"u/f.jpg", "s://h", "s___f.jpg"},
        NameCase{"u/a\\b.jpg", "s://h/d/p", "h_d_a_b.jpg"},
        NameCase{"u/f.jpg", "\\\\srv\\x/..\\..\\d/p", "__srv_x_.._.._d_f.jpg"},
        NameCase{"u/f.jpg", "C:/d/p", "C__d_f.jpg"},
        NameCase{"u/f.jpg", "s://C:\\d/p", "_C__d_f.jpg"},
        NameCase{"u/f.jpg:stream", "s://h/d/p", "h_d_f.jpgstream"},
        // Missing pieces of a short referring page count as empty.
        NameCase{"u/f.jpg", "a/b", "_a_f.jpg"},
        NameCase{"u/f.jpg", "ab", "__f.jpg"},
        NameCase{"u/f.jpg", "", "__f.jpg"},
        NameCase{"", "", "__"}));

// The name as the split gives it: every piece of both texts cut at "/".
std::string nameFromSplit(std::string_view url, std::string_view referer) {
  const auto pieceFromEnd = [](std::string_view text, std::size_t fromEnd) {
    const std::vector<std::string_view> pieces = patterns::splitOnPattern(text, "/");
    return pieces.size() >= fromEnd ? pieces[pieces.size() - fromEnd] : std::string_view{};
  };
  std::string name = std::string(pieceFromEnd(referer, 3)) + "_" +
                     std::string(pieceFromEnd(referer, 2)) + "_" +
                     patterns::replacePattern(pieceFromEnd(url, 1), "[\\/:*?\"><|,;]", "", "g");
  return patterns::replacePattern(name, "[\\\\:]", "_", "g");
}

// Short texts over slashes and a few other bytes meet every way pieces can
// be empty, missing or cut; the second alphabet holds every byte the name
// drops or changes, and bytes that look like them (NUL, 0x80-0xFF, "_").
// The longer texts of the third, with few slashes, put them at every place
// of the eight-byte steps that the slashes are looked for in, and bytes
// that differ from a slash only in the high bit ("\xAF") or one bit
// ("." and "o") beside them.
TEST(OutputNameProperty, IsWhatSplittingAndReplacingGive) {
  std::mt19937 random(20261221);
  struct Alphabet {
    std::string bytes;
    std::size_t longest;
  };
  const std::vector<Alphabet> alphabets = {
      {"//a:b\\?", 11},
      {std::string("//\\:*?\"><|,;_.a\0\x80\xff", 18), 11},
      {"/abcdefghijklmno.\xAF:\\?", 48},
  };
  for (const auto& [alphabet, longest] : alphabets) {
    const auto text = [&, &alphabet = alphabet, longest = longest] {
      std::string bytes(random() % (longest + 1), ' ');
      for (char& byte : bytes) byte = alphabet[random() % alphabet.size()];
      return bytes;
    };
    std::string reused;  // formed into in turn, as a run does
    for (int round = 0; round < 20000; ++round) {
      const std::string url = text();
      const std::string referer = text();
      const std::string expected = nameFromSplit(url, referer);
      ASSERT_EQ(outputName(url, referer), expected)
          << "url \"" << url << "\" referer \"" << referer << "\"";
      outputNameInto(reused, url, referer);
      ASSERT_EQ(reused, expected) << "url \"" << url << "\" referer \"" << referer << "\"";
    }
  }
}

// A value of nothing but slashes: three empty pieces, however long it is.
TEST(OutputNameProperty, LongRunOfSlashesGivesEmptyPieces) {
  const std::string slashes(10'000'000, '/');
  EXPECT_EQ(outputName(slashes, slashes), "__");
  EXPECT_EQ(outputName(slashes + "f.jpg", "a/b" + slashes + "c/d"), "_c_f.jpg");
}

struct PathCase {
  std::string outputBase;
  std::string path;
};

class OutputPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(OutputPathTest, StaysInTheOutputFolder) {
  EXPECT_EQ(fs::joinPath(GetParam().outputBase, outputName("u/f.jpg", "s://h:81/d/p")),
            GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Folders, OutputPathTest,
                         ::testing::Values(PathCase{".\\out", ".\\out\\h_81_d_f.jpg"},
                                           PathCase{"D:\\conv", "D:\\conv\\h_81_d_f.jpg"},
                                           PathCase{"D:", "D:h_81_d_f.jpg"},
                                           PathCase{"out/", "out/\\h_81_d_f.jpg"}));

// ---- writing

class ConvertedFileTest : public support::TempFolderTest {
 protected:
  static constexpr fs::FileTimes kRecordTimes{1000, 1'600'000'000'123, 1'500'000'000'456};
};

TEST_F(ConvertedFileTest, HoldsTheBodyAndTheRecordTimes) {
  ErrorLog log;
  EXPECT_EQ(writeConvertedFile("a.bin", std::string("body\0\xff", 6), kRecordTimes, log),
            RecordOutcome::Converted);
  // The times first: reading the file may move its last-access time.
  const fs::testing::NanoTimes times = fs::testing::nanoTimes("a.bin");
  EXPECT_EQ(times.lastWrite, kRecordTimes.lastWriteTime * 1'000'000);
  EXPECT_EQ(times.lastAccess, kRecordTimes.lastAccessTime * 1'000'000);
  EXPECT_EQ(support::readFile("a.bin"), std::string("body\0\xff", 6));
  EXPECT_EQ(log.text, "");
}

TEST_F(ConvertedFileTest, AnExistingFileIsRewritten) {
  support::writeFile("a.bin", "a much longer older content");
  ErrorLog log;
  writeConvertedFile("a.bin", "new", kRecordTimes, log);
  EXPECT_EQ(support::readFile("a.bin"), "new");
}

TEST_F(ConvertedFileTest, AFileThatCannotBeCreatedIsLogged) {
  ErrorLog log;
  EXPECT_EQ(writeConvertedFile("missing\\a.bin", "body", kRecordTimes, log),
            RecordOutcome::OutputOpenError);
  EXPECT_EQ(log.text, "ERROR: [missing\\a.bin] CONVED File Open Error\r\n");
  EXPECT_FALSE(std::filesystem::exists("missing"));
}

// A run keeps one name storage for all its converted files: each file gets
// its own body and times, whatever name was formed there before, and a name
// refused in between (a NUL byte) is logged and spoils nothing after it.
TEST_F(ConvertedFileTest, OneNameStorageServesFileAfterFile) {
  struct Write {
    std::string path;
    RecordOutcome outcome;
  };
  const std::vector<Write> writes = {
      {"a-rather-long-name-first.bin", RecordOutcome::Converted},
      {"b.bin", RecordOutcome::Converted},
      {std::string("c\0.bin", 6), RecordOutcome::OutputOpenError},
      {"d.bin", RecordOutcome::Converted},
  };
  fs::CheckedName storage;
  ErrorLog log;
  for (const Write& w : writes) {
    EXPECT_EQ(writeConvertedFile(w.path, storage, "body of " + w.path, kRecordTimes, log),
              w.outcome);
  }
  for (const Write& w : writes) {
    if (w.outcome != RecordOutcome::Converted) continue;
    SCOPED_TRACE(w.path);
    EXPECT_EQ(fs::testing::nanoTimes(w.path).lastWrite, kRecordTimes.lastWriteTime * 1'000'000);
    EXPECT_EQ(support::readFile(w.path), "body of " + w.path);
  }
  EXPECT_EQ(log.text, "ERROR: [" + writes[2].path + "] CONVED File Open Error\r\n");
  EXPECT_FALSE(std::filesystem::exists("c"));
}

}  // namespace
}  // namespace rak::run
