// Long and hostile texts: runs of many megabytes on a small stack, the
// shapes that make backtracking engines take exponential time, offsets past
// 2 GiB, and texts made of every byte value.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#if defined(__unix__)
#include <sys/mman.h>
#endif

#include "patterns/parse.h"
#include "span_helpers.h"

namespace rak::patterns {
namespace {

using namespace testing;

// 64 KiB, or the smallest stack the platform's threads may have where that
// is more (128 KiB on aarch64 Linux).
std::size_t smallStackBytes() {
  constexpr std::size_t kSmallStack = 64 * 1024;
#if defined(PTHREAD_STACK_MIN)
  return std::max(kSmallStack, static_cast<std::size_t>(PTHREAD_STACK_MIN));
#else
  return kSmallStack;
#endif
}

// Runs `work` on a thread with a small stack: a matcher that recursed once
// per byte would overflow it within a few thousand bytes.
void runOnSmallStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, smallStackBytes()), 0);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// `size` bytes of every value except CR, LF and NUL.
std::string runWithoutLineEnds(std::size_t size) {
  std::string text(size, '\0');
  unsigned char value = 1;
  for (auto& c : text) {
    c = static_cast<char>(value);
    do {
      ++value;
    } while (value == 0 || value == '\r' || value == '\n');
  }
  return text;
}

TEST(LongTexts, A64MegabyteRunOnASmallStack) {
  const std::size_t size = 64u << 20;
  const std::string value = runWithoutLineEnds(size);
  const std::string record = "ContentType=x\r\nURL=" + value + "\r\nbody";
  std::vector<std::size_t> runs;
  std::string removed;
  std::int64_t status = 0;
  runOnSmallStack([&] {
    forEachMatch(value, "[^\r\n]+", [&](std::string_view m) {
      runs.push_back(m.size());
      return true;
    });
    forEachMatch(record, "URL=[^\r\n]+", [&](std::string_view m) {
      runs.push_back(m.size());
      return true;
    });
    removed = replacePattern(record, "URL=([^\r\n]+)\r\n", "");
    status = findPattern(record, "STATUS=");
  });
  EXPECT_EQ(runs, (std::vector<std::size_t>{size, size + 4}));
  EXPECT_EQ(removed, "ContentType=x\r\nbody");
  EXPECT_EQ(status, -1);
}

TEST(LongTexts, EveryStrategyRunsOnASmallStack) {
  // Appended rather than "a" + ...: g++ 12 then sees a string overlap that cannot be.
  std::string text = "a";
  text += runWithoutLineEnds(1u << 20);
  text += '\n';
  Spans pike, onePass, bounded, backtrack;
  runOnSmallStack([&] {
    RegExp re("a([^\r\n]+)\n", "");
    pike = searchSpans(re, Strategy::PikeVm, text, 0);
    onePass = searchSpans(re, Strategy::OnePass, text, 0);
    bounded = searchSpans(re, Strategy::BoundedBacktrack, text, 0);
    backtrack = searchSpans(re, Strategy::Backtrack, text, 0);
    RegExp withBackRef("(a)[^\r\n]+\\1?\n", "");
    backtrack.push_back(searchSpans(withBackRef, Strategy::Automatic, text, 0).at(0));
  });
  const auto end = static_cast<std::ptrdiff_t>(text.size());
  EXPECT_EQ(pike, (Spans{{0, end}, {1, end - 1}}));
  EXPECT_EQ(onePass, pike);
  EXPECT_EQ(bounded, pike);
  EXPECT_EQ(backtrack, (Spans{{0, end}, {1, end - 1}, {0, end}}));
}

// The deepest nesting the parser accepts, in the shapes that walk every part
// of compilation and analysis: plain groups, a choice at every level, a run
// the one-pass matcher takes, repetitions of repetitions, and a sequence at
// every level that the one-pass matcher refuses (its bytes make a long
// prefix, and the bytes every match holds are looked for). Compiled afresh
// on the small stack (a program from the cache would skip the compiler), and
// searched there by every strategy that needs no back-reference.
TEST(LongTexts, TheDeepestNestingCompilesAndRunsOnASmallStack) {
  const std::string open(kMaxNesting, '(');
  const std::string close(kMaxNesting, ')');
  std::string choices;
  for (int k = 0; k < kMaxNesting; ++k) choices += "(x|";
  std::string stars;
  for (int k = 0; k < kMaxNesting; ++k) stars += ")*";
  std::string sequences;  // a byte and a group at every level
  for (int k = 0; k < kMaxNesting; ++k) sequences += "(a";
  std::string manyAs = "x";
  manyAs.append(kMaxNesting, 'a').append("bb");
  const struct {
    std::string pattern;
    std::string text;
    Span whole;
  } cases[] = {
      {open + "a" + close, "xxa", {2, 3}},
      {choices + "a" + close, "ba", {1, 2}},
      {open + "[^\r\n]+" + close, "ab\ncd", {0, 2}},
      {open + "a" + stars, "aab", {0, 2}},
      {sequences + "b*b" + close, manyAs, {1, kMaxNesting + 3}},
  };
  std::vector<std::vector<Spans>> found;
  runOnSmallStack([&] {
    for (const auto& c : cases) {
      RegExp re = freshRegExp(c.pattern);
      auto& spans = found.emplace_back();
      for (Strategy s : {Strategy::Automatic, Strategy::PikeVm, Strategy::BoundedBacktrack,
                         Strategy::OnePass})
        spans.push_back(searchSpans(re, s, c.text, 0));
    }
  });
  ASSERT_EQ(found.size(), std::size(cases));
  for (std::size_t k = 0; k < found.size(); ++k) {
    const Spans& automatic = found[k][0];
    ASSERT_EQ(automatic.size(), static_cast<std::size_t>(kMaxNesting) + 1) << "case " << k;
    EXPECT_EQ(automatic[0], cases[k].whole) << "case " << k;
    EXPECT_EQ(found[k][1], automatic) << "case " << k << " by PikeVm";
    EXPECT_EQ(found[k][2], automatic) << "case " << k << " by BoundedBacktrack";
    EXPECT_EQ(found[k][3], automatic) << "case " << k << " by OnePass";
  }
}

struct HostileCase {
  const char* pattern;
  std::string text;
  Spans expected;
};

TEST(LongTexts, BacktrackingTrapsFinishWithTheRightAnswer) {
  const std::size_t n = 100000;
  const auto length = static_cast<std::ptrdiff_t>(n);
  const std::string as(n, 'a');
  const HostileCase cases[] = {
      {"(a*)*b", as, {}},
      {"(a|a)*b", as, {}},
      {"(a+)+$", as, {{0, length}, {0, length}}},
      {"(a*)*b", as + "b", {{0, length + 1}, {0, length}}},
      {"(a|aa)*c", as, {}},
      {"(.*)(.*)(.*)x", as, {}},
      {"(a+a+)+y", as, {}},
      {"a*a*a*a*a*[^a]", as, {}},
      {"(a?){50}a{50}", std::string(50, 'a'), {{0, 50}, {0, 0}}},
  };
  for (const auto& c : cases) {
    RegExp re(c.pattern, "");
    for (Strategy s : {Strategy::Automatic, Strategy::PikeVm, Strategy::OnePass,
                       Strategy::BoundedBacktrack})
      EXPECT_EQ(visible(searchSpans(re, s, c.text, 0)), visible(c.expected))
          << c.pattern << " by " << strategyName(s);
  }
}

TEST(LongTexts, VisitingEveryMatchOfARunStaysLinear) {
  // Each failed attempt inside a long run would rescan the run without the
  // skip past it; finishing at all is the point here.
  std::string text(1u << 20, 'x');
  std::size_t count = 0;
  forEachMatch(text, "x[^\r\n]+y", [&](std::string_view) { return ++count > 0; });
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(findPattern(text + "y", "x[^\r\n]+y"), 0);
  EXPECT_EQ(findPattern(text, "[^\r\n]+y"), -1);
}

#if defined(__unix__)
TEST(LongTexts, OffsetsPastTwoGigabytes) {
  const std::size_t size = (5u << 29);  // 2.5 GiB, mostly untouched zero pages
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) GTEST_SKIP() << "cannot map 2.5 GiB";
  char* bytes = static_cast<char*>(memory);
  const std::size_t at = (std::size_t{1} << 31) + 12345;
  std::string_view marker = "STATUS=404\r\n";
  std::copy(marker.begin(), marker.end(), bytes + at);
  std::string_view text(bytes, size);
  EXPECT_EQ(findPattern(text, "STATUS="), static_cast<std::int64_t>(at));
  RegExp re("STATUS=([^\r\n]+)", "");
  ASSERT_TRUE(re.search(text, 1000));
  const auto start = static_cast<std::ptrdiff_t>(at);
  EXPECT_EQ(spansOf(re), (Spans{{start, start + 10}, {start + 7, start + 10}}));
  munmap(memory, size);
}
#endif

TEST(BinaryTexts, EveryByteValueIsAnOrdinaryByte) {
  std::string text;
  for (int round = 0; round < 4; ++round)
    for (int b = 0; b < 256; ++b) text.push_back(static_cast<char>(b));
  std::shuffle(text.begin(), text.end(), std::mt19937(42));

  std::string withoutLineEnds;
  for (char c : text)
    if (c != '\r' && c != '\n') withoutLineEnds.push_back(c);
  std::string joined;
  for (std::string_view piece : splitOnPattern(text, "[\n\r]+")) joined.append(piece);
  EXPECT_EQ(joined, withoutLineEnds);

  std::string cleaned;
  for (char c : text)
    if (std::string_view("/:*?\"><|,;").find(c) == std::string_view::npos) cleaned.push_back(c);
  EXPECT_EQ(replacePattern(text, "[\\/:*?\"><|,;]", "", "g"), cleaned);

  std::string lowered = text;
  for (auto& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  auto html = lowered.find("html");
  std::string marked = text.substr(0, 1000) + "HtMl" + text.substr(1000);
  EXPECT_EQ(findPattern(marked, "html", "i"),
            html == std::string::npos ? 1000 : static_cast<std::int64_t>(std::min<std::size_t>(html, 1000)));

  std::size_t runs = 0, covered = 0;
  forEachMatch(text, "[^\r\n]+", [&](std::string_view m) {
    ++runs;
    covered += m.size();
    EXPECT_EQ(m.find_first_of(std::string_view("\r\n\0", 3)), std::string_view::npos);
    return true;
  });
  EXPECT_EQ(covered, text.size() - 12);  // every byte but the four CRs, LFs and NULs
  EXPECT_GT(runs, 0u);
}

}  // namespace
}  // namespace rak::patterns
