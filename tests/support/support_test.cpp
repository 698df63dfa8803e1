#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/expect_throw.h"
#include "support/files.h"
#include "support/platform.h"
#include "support/temp_folder.h"

namespace rak::support {
namespace {

struct BaseFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
  virtual std::string kind() const { return "base"; }
};
struct DerivedFailure : BaseFailure {
  using BaseFailure::BaseFailure;
  std::string kind() const override { return "derived"; }
};

TEST(ExpectThrow, HandsBackTheObjectThrownNotACutDownCopy) {
  const auto failure = expectThrow<BaseFailure>([] { throw DerivedFailure("went wrong"); });
  ASSERT_TRUE(failure);
  EXPECT_STREQ(failure->what(), "went wrong");
  EXPECT_EQ(failure->kind(), "derived");
  EXPECT_NE(dynamic_cast<const DerivedFailure*>(&*failure), nullptr);
}

TEST(ExpectThrow, FailsWhenNothingIsRaised) {
  EXPECT_NONFATAL_FAILURE(
      { EXPECT_FALSE(expectThrow<BaseFailure>([] {})); },
      "expected rak::support::(anonymous namespace)::BaseFailure, but nothing was raised");
}

TEST(ExpectThrow, FailsWhenAnotherFailureIsRaised) {
  EXPECT_NONFATAL_FAILURE(
      { EXPECT_FALSE(expectThrow<DerivedFailure>([] { throw BaseFailure("only a base"); })); },
      "BaseFailure was raised: only a base");
  EXPECT_NONFATAL_FAILURE({ EXPECT_FALSE(expectThrow<BaseFailure>([] { throw 42; })); },
                          "something else was raised");
}

TEST(ExpectThrow, TakesABlockThatGivesAValue) {
  EXPECT_TRUE(expectThrow<std::out_of_range>([] { return std::string("ab").at(5); }));
}

using FreshFolder = TempFolderTest;

TEST_F(FreshFolder, IsTheCurrentFolderAndStartsEmpty) {
  EXPECT_EQ(std::filesystem::current_path(), folder());
  EXPECT_TRUE(std::filesystem::is_empty(folder()));
  makeFolders("a/b");
  writeFile("a/b/c.txt", std::string("x\0\r\n", 4));
  EXPECT_EQ(readFile(folder() / "a" / "b" / "c.txt"), std::string("x\0\r\n", 4));
  writeFile("empty", "");
  EXPECT_EQ(readFile("empty"), "");
}

// A test that expects an empty file must not pass when there is no file.
TEST_F(FreshFolder, ReadingWhatIsNoFileFailsTheTest) {
  EXPECT_NONFATAL_FAILURE({ EXPECT_EQ(readFile("missing"), ""); }, "no file to read at");
  makeFolders("a");
  EXPECT_NONFATAL_FAILURE({ EXPECT_EQ(readFile("a"), ""); }, "no file to read at");
}

TEST(NativePath, TakesANameToThePlatformsPathAndBack) {
  const std::string name = "d/na\xC3\xAFve \xE2\x82\xAC.txt";  // UTF-8 beyond ASCII
  const std::filesystem::path path = nativePath(name);
  EXPECT_EQ(path.filename(), std::filesystem::path(u8"na\u00EFve \u20AC.txt"));
  EXPECT_EQ(genericName(path), name);
  const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
  EXPECT_EQ(nativeName(path.parent_path() / path.filename()), "d" + separator + nativeName(path.filename()));
}

TEST(ScratchFolder, IsRemovedWhenTheTestThrows) {
  std::filesystem::path made;
  try {
    const ScratchFolder scratch("rak-test-");
    made = scratch.path;
    writeFile(made / "left.txt", "x");
    makeFolders(made / "sub");
    throw std::runtime_error("the test gave up");
  } catch (const std::runtime_error&) {
  }
  ASSERT_FALSE(made.empty());
  EXPECT_FALSE(std::filesystem::exists(made));
}

}  // namespace
}  // namespace rak::support
