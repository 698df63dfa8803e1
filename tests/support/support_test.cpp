#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/expect_throw.h"
#include "support/files.h"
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
  EXPECT_EQ(readFile("missing"), "");
}

}  // namespace
}  // namespace rak::support
