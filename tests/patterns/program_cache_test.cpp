// Compiled programs are shared between pattern objects: every pattern object
// made from the same pattern and attributes must find exactly what one with
// a program compiled just for it finds, whatever was compiled and searched in
// between, on any thread; a bad pattern fails alike every time; and the cache
// stays within its bounds however many distinct patterns come.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "patterns/program_cache.h"
#include "span_helpers.h"

namespace rak::patterns {
namespace {

using namespace testing;

// Patterns of every kind of program: the converter's own (one-pass), literal
// prefixes, first-byte classes, alternatives, lazy and counted repetitions,
// anchors, word boundaries and back-references.
const std::vector<std::string> kPatterns = {
    "[\n\r]+", "^#", "^rakbase=", "\\\\$", "STATUS=", "URL=[^\r\n]+", "URL=([^\r\n]+)\r\n",
    "html", "/", "[\\/:*?\"><|,;]", "(a|b)*c", "(a*)*b", "a+?b", "x(ab|cd){1,3}y",
    "^a|b$", "\\bab\\B", "(a)(b)?\\1", "(A|b)\\1?", "[a-c]{2,}", "$", "", "(|a)+",
};

// Attribute strings that differ in order or only in "g" share a program.
const std::vector<std::string> kAttributes = {"", "g", "i", "gi", "ig", "m", "mg", "im", "mi",
                                              "gim", "mig"};

std::string randomText(std::mt19937& random, std::size_t maxLength) {
  static const std::string alphabet = "abcxyABC\n\r#=/$URL";
  std::string text(random() % (maxLength + 1), ' ');
  for (char& c : text) c = alphabet[random() % alphabet.size()];
  return text;
}

// The spans of a search at every start offset, by both pattern objects.
void expectSameSearches(RegExp& shared, RegExp& fresh, std::string_view text) {
  for (std::size_t from = 0; from <= text.size() + 1; ++from) {
    Spans want = searchSpans(fresh, Strategy::Automatic, text, from);
    Spans got = searchSpans(shared, Strategy::Automatic, text, from);
    ASSERT_EQ(visible(got), visible(want))
        << visible(shared.pattern()) << " on " << visible(text) << " from " << from;
  }
}

// The fixed patterns and as many random ones that compile.
std::vector<std::string> patternPool(std::mt19937& random) {
  std::vector<std::string> pool = kPatterns;
  while (pool.size() < 2 * kPatterns.size()) {
    std::string pattern = randomPattern(random);
    try {
      freshRegExp(pattern);
      pool.push_back(pattern);
    } catch (const RegExpException&) {
    }
  }
  return pool;
}

TEST(ProgramCache, SharedProgramsFindWhatFreshOnesFind) {
  std::mt19937 random(8);
  const std::vector<std::string> pool = patternPool(random);
  // Pattern objects of the same pair live side by side and search in turn.
  std::vector<RegExp> alive;
  for (int step = 0; step < 3000; ++step) {
    const std::string& pattern = pool[random() % pool.size()];
    const std::string& attributes = kAttributes[random() % kAttributes.size()];
    RegExp fresh = freshRegExp(pattern, attributes);
    if (alive.size() < 16) alive.emplace_back(pattern, attributes);
    RegExp& shared = alive[random() % alive.size()];
    std::string sharedAttributes;
    if (shared.ignoreCase()) sharedAttributes.push_back('i');
    if (shared.multiline()) sharedAttributes.push_back('m');
    RegExp reference = freshRegExp(shared.pattern(), sharedAttributes);
    ASSERT_NO_FATAL_FAILURE(expectSameSearches(shared, reference, randomText(random, 12)));
    RegExp made(pattern, attributes);
    EXPECT_EQ(made.global(), fresh.global()) << attributes;
    EXPECT_EQ(made.ignoreCase(), fresh.ignoreCase()) << attributes;
    EXPECT_EQ(made.multiline(), fresh.multiline()) << attributes;
    EXPECT_EQ(made.groupCount(), fresh.groupCount()) << pattern;
    ASSERT_NO_FATAL_FAILURE(expectSameSearches(made, fresh, randomText(random, 12)));
    if (random() % 8 == 0) alive.erase(alive.begin() + static_cast<long>(random() % alive.size()));
  }
}

TEST(ProgramCache, APairIsCompiledOnceWhateverTheOrderOfItsAttributesOrG) {
  const std::string pattern = "cache-once-(x|y)+z";
  const std::size_t before = programCacheCounts().compilations;
  for (const char* attributes : {"im", "mi", "gim", "mig", "img"}) {
    RegExp re(pattern, attributes);
    EXPECT_TRUE(re.ignoreCase() && re.multiline());
  }
  EXPECT_EQ(programCacheCounts().compilations, before + 1);
  RegExp plain(pattern, "g");
  RegExp plainAgain(pattern);
  EXPECT_TRUE(plain.global());
  EXPECT_FALSE(plainAgain.global());
  EXPECT_EQ(programCacheCounts().compilations, before + 2);  // without "i" and "m": its own
}

TEST(ProgramCache, ABadPatternFailsWithTheSameMessageEveryTime) {
  auto messageOf = [](auto&& make) -> std::string {
    try {
      make();
    } catch (const RegExpException& e) {
      return e.message();
    }
    return "(compiled)";
  };
  const std::pair<std::string, std::string> bad[] = {
      {"(a", ""}, {"a{2,1}", "i"}, {"[z-a]", "m"}, {"x", "gg"}, {"(a{1000}){1000}", ""},
      {"\\1(a)", "gi"}};
  const ProgramCacheCounts before = programCacheCounts();
  for (int round = 0; round < 3; ++round) {
    for (const auto& pair : bad) {
      const std::string& pattern = pair.first;
      const std::string& attributes = pair.second;
      std::string fresh = messageOf([&] { freshRegExp(pattern, attributes); });
      EXPECT_NE(fresh, "(compiled)") << pattern;
      EXPECT_EQ(messageOf([&] { RegExp re(pattern, attributes); }), fresh) << pattern;
      RegExp good("good-" + std::to_string(round), "");  // compiled between the failures
    }
  }
  // The good patterns alone were compiled, and failures take no entry.
  const ProgramCacheCounts after = programCacheCounts();
  EXPECT_LE(after.compilations - before.compilations, 3u);
}

TEST(ProgramCache, StaysWithinItsBoundsWithEndlessDistinctPatterns) {
  // Small programs fill the entries; programs of a few hundred KB fill the bytes.
  for (int k = 0; k < 5 * static_cast<int>(kMaxCachedPrograms); ++k) {
    RegExp re("distinct-" + std::to_string(k) + "[a-z]+", "");
    ASSERT_TRUE(re.search("distinct-" + std::to_string(k) + "abc", 0));
    ProgramCacheCounts counts = programCacheCounts();
    ASSERT_LE(counts.entries, kMaxCachedPrograms);
    ASSERT_LE(counts.bytes, kMaxCachedProgramBytes);
  }
  for (int k = 0; k < 60; ++k) {
    RegExp re("[ab]{" + std::to_string(20000 + k) + "}", "");
    ASSERT_FALSE(re.search("ab", 0));
    ProgramCacheCounts counts = programCacheCounts();
    ASSERT_LE(counts.entries, kMaxCachedPrograms);
    ASSERT_LE(counts.bytes, kMaxCachedProgramBytes);
  }
  // A program larger than the whole cache serves its pattern objects and is not kept.
  const std::string literal(190000, 'q');
  const std::size_t before = programCacheCounts().compilations;
  for (int k = 0; k < 2; ++k) {
    RegExp re(literal, "");
    EXPECT_TRUE(re.search("x" + literal, 0));
    EXPECT_EQ(re.matches()[0].rm_so, 1);
  }
  EXPECT_EQ(programCacheCounts().compilations, before + 2);
  EXPECT_LE(programCacheCounts().bytes, kMaxCachedProgramBytes);
}

TEST(ProgramCache, AProgramLeftByTheCacheLivesOnForItsPatternObjects) {
  RegExp held("evicted-(a+)(b)?", "");
  for (std::size_t k = 0; k < 2 * kMaxCachedPrograms; ++k) RegExp other("push-out-" + std::to_string(k));
  RegExp fresh = freshRegExp("evicted-(a+)(b)?");
  ASSERT_NO_FATAL_FAILURE(expectSameSearches(held, fresh, "xevicted-aab evicted-a"));
  const std::size_t before = programCacheCounts().compilations;
  RegExp again("evicted-(a+)(b)?", "");
  EXPECT_EQ(programCacheCounts().compilations, before + 1);
}

// One program, searched on several threads at once: each search works in a
// space of its own, taken from the pool or made when the pool has none left.
TEST(ProgramCache, ThreadsShareAProgramAndSearchApart) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"(a|b)*c", ""}, {"(a*)*b", ""}, {"URL=([^\r\n]+)\r\n", ""}, {"(A|b)\\1", "i"},
      {"x(ab|cd){1,3}y", "m"}};
  std::vector<std::string> texts;
  std::mt19937 random(99);
  for (int k = 0; k < 40; ++k) texts.push_back(randomText(random, 300));
  std::vector<std::vector<Spans>> want;
  for (const auto& [pattern, attributes] : pairs) {
    RegExp fresh = freshRegExp(pattern, attributes);
    auto& spans = want.emplace_back();
    for (const std::string& text : texts) spans.push_back(searchSpans(fresh, Strategy::Automatic, text, 0));
  }
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 30; ++round) {
        for (std::size_t p = 0; p < pairs.size(); ++p) {
          RegExp re(pairs[p].first, pairs[p].second);
          for (std::size_t k = 0; k < texts.size(); ++k)
            if (searchSpans(re, Strategy::Automatic, texts[k], 0) != want[p][k]) ++mismatches[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// Threads that search with every matcher and end, one after another, while
// two others go on compiling and searching: the spaces that pass from one
// thread to the next through the pool carry nothing of an earlier search
// into a later one.
TEST(ProgramCache, ThreadsThatEndWhileOthersSearchShareNoSearchState) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"(a|b)*c", ""}, {"(A|b)\\1", "i"}, {"x(ab|cd){1,3}y", "m"}};
  std::mt19937 random(7);
  const std::string text = randomText(random, 200) + "xabcdy abbc";
  std::vector<std::vector<Spans>> want;
  for (const auto& [pattern, attributes] : pairs) {
    RegExp fresh = freshRegExp(pattern, attributes);
    auto& spans = want.emplace_back();
    for (Strategy strategy : kStrategies) spans.push_back(searchSpans(fresh, strategy, text, 0));
  }
  auto searchAll = [&] {
    int mismatches = 0;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      RegExp re(pairs[p].first, pairs[p].second);
      for (std::size_t s = 0; s < kStrategies.size(); ++s)
        if (searchSpans(re, kStrategies[s], text, 0) != want[p][s]) ++mismatches;
    }
    return mismatches;
  };
  const std::vector<std::string> pool = patternPool(random);
  std::atomic<bool> stop = false;
  std::vector<int> busyMismatches(2, 0);
  std::vector<std::thread> busy;
  for (int t = 0; t < 2; ++t) {
    busy.emplace_back([&, t] {
      for (std::size_t k = static_cast<std::size_t>(t); !stop; ++k) {
        RegExp fresh = freshRegExp(pool[k % pool.size()]);  // compiled anew each time
        searchSpans(fresh, Strategy::PikeVm, text, 0);
        busyMismatches[t] += searchAll();
      }
    });
  }
  int mismatches = 0;
  for (int round = 0; round < 300; ++round) std::thread([&] { mismatches += searchAll(); }).join();
  stop = true;
  for (auto& thread : busy) thread.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(busyMismatches, std::vector<int>(2, 0));
}

}  // namespace
}  // namespace rak::patterns
