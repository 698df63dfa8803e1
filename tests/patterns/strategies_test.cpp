// Every matching strategy must give the same spans, whole match and groups,
// on random small patterns and texts: the Pike VM, the bounded backtracker,
// the plain backtracker (the engine of back-references) and the automatic
// choice with its accelerators and single-pass matcher.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "span_helpers.h"

namespace rak::patterns {
namespace {

using namespace testing;

struct Generator {
  std::mt19937 rng;
  bool sequenceOnly;  // shapes the single-pass matcher takes

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }

  std::string atom(int depth) {
    static const char* const simple[] = {"a", "b", ".", "[ab]", "[^a]", "[a-b]", "\\w", "\\W",
                                         "A", "\n", "\\n", "[^\\n]"};
    static const char* const zeroWidth[] = {"\\b", "\\B", "^", "$"};
    std::size_t roll = pick(10);
    if (roll < 6 || depth >= 3) return simple[pick(std::size(simple))];
    if (roll < 8) return zeroWidth[pick(std::size(zeroWidth))];
    std::string group = "(";
    group.append(sequenceOnly ? sequence(depth + 1) : alternatives(depth + 1));
    group.push_back(')');
    return group;
  }

  std::string repetition() {
    static const char* const all[] = {"*", "+", "?", "{0,2}", "{1}", "{2,}", "*?", "+?", "??",
                                      "{1,2}?", "{2}"};
    static const char* const greedy[] = {"*", "+", "?", "{0,2}", "{1}", "{2,}", "{2}"};
    std::size_t roll = pick(3);
    if (roll < 2) return "";
    return sequenceOnly ? greedy[pick(std::size(greedy))] : all[pick(std::size(all))];
  }

  std::string sequence(int depth) {
    std::string out;
    std::size_t items = pick(4);
    for (std::size_t k = 0; k < items; ++k) {
      out.append(atom(depth));
      out.append(repetition());
    }
    return out;
  }

  std::string alternatives(int depth) {
    std::string out = sequence(depth);
    std::size_t more = pick(3) == 0 ? 1 + pick(2) : 0;
    for (std::size_t k = 0; k < more; ++k) {
      out.push_back('|');
      out.append(sequence(depth));
    }
    return out;
  }

  std::string text(std::size_t maxLength = 8) {
    static const char alphabet[] = {'a', 'b', 'A', '\n', ' ', '\0'};
    std::string out;
    std::size_t length = pick(maxLength + 1);
    for (std::size_t k = 0; k < length; ++k)
      out.push_back(alphabet[pick(pick(4) == 0 ? 6 : 2)]);
    return out;
  }
};

// Texts stay short: the plain backtracker may take exponential time.
void compareStrategies(bool sequenceOnly, unsigned seed, int patterns) {
  Generator gen{std::mt19937(seed), sequenceOnly};
  static const char* const attributeChoices[] = {"", "", "i", "m"};
  int mismatches = 0;
  for (int p = 0; p < patterns && mismatches < 5; ++p) {
    std::string pattern = gen.alternatives(0);
    std::string attributes = attributeChoices[gen.pick(4)];
    RegExp re(pattern, attributes);
    for (int t = 0; t < 4; ++t) {
      std::string text = gen.text();
      std::size_t from = gen.pick(3) == 0 ? gen.pick(text.size() + 1) : 0;
      Spans reference = searchSpans(re, Strategy::PikeVm, text, from);
      for (Strategy s : kStrategies) {
        Spans got = searchSpans(re, s, text, from);
        if (got != reference) {
          ++mismatches;
          ADD_FAILURE() << visible(pattern) << " /" << attributes << " on " << visible(text)
                        << " from " << from << ": PikeVm " << visible(reference) << ", "
                        << strategyName(s) << " " << visible(got);
        }
      }
    }
  }
}

// Longer texts give the accelerators and the single-pass matcher's skips
// something to do; the linear strategies only.
TEST(Strategies, LinearOnesAgreeOnLongerTexts) {
  Generator gen{std::mt19937(314159u), false};
  int mismatches = 0;
  for (int p = 0; p < 2000 && mismatches < 5; ++p) {
    gen.sequenceOnly = p % 2 == 0;
    std::string pattern = gen.alternatives(0);
    RegExp re(pattern, p % 3 == 0 ? "i" : "");
    for (int t = 0; t < 3; ++t) {
      std::string text = gen.text(200);
      std::size_t from = gen.pick(text.size() + 1) / 2;
      Spans reference = searchSpans(re, Strategy::PikeVm, text, from);
      for (Strategy s : {Strategy::Automatic, Strategy::OnePass, Strategy::BoundedBacktrack}) {
        Spans got = searchSpans(re, s, text, from);
        if (got != reference) {
          ++mismatches;
          ADD_FAILURE() << visible(pattern) << " on " << visible(text) << " from " << from
                        << ": PikeVm " << visible(reference) << ", " << strategyName(s) << " "
                        << visible(got);
        }
      }
    }
  }
}

// Bytes that every match must contain let the automatic choice give up
// before any matcher runs; such bytes may lie anywhere in the match, before
// or after the start offset, or only in a part of the text already passed.
// One pattern object serves every text, so the matchers' scratch space also
// goes from long texts to short ones and back.
TEST(Strategies, AgreeAtEveryStartOffset) {
  struct Case {
    const char* pattern;
    const char* attributes;
    std::vector<std::string> texts;
  };
  const std::string longRun = std::string(3000, 'a') + "cd" + std::string(3000, 'b');
  const std::vector<Case> cases = {
      {"(a|b)*cd", "", {"abcdabab", "xxcd", "cdab", "abab", longRun, "c d", ""}},
      {"(a*)*b", "", {"aaab", "aaaa", "baaa", longRun, "b"}},
      {"(a+)+$", "", {"aaa", "aab", "", longRun}},
      {"x(ab|cd)+yz", "", {"xabcdyz", "xabyxcdyz", "yzxab", longRun, "xyz"}},
      {"(a|b)+ \\bb", "", {"ab b", "a bb", " b", "ab  b", longRun}},
      {"(a|b)*C", "i", {"abc", "ABc", "abC", longRun}},
      {"(a|b)*(cd)+", "", {"abcdcd", "ab", "cdab", longRun}},
      {"(a*)\\1b", "", {"aab", "aaaab", "aaaa", "ab", "b"}},
      {"(a|b)*?c", "m", {"ab\nc", "abab", "c\nc"}},
  };
  for (const auto& c : cases) {
    RegExp re(c.pattern, c.attributes);
    for (const std::string& text : c.texts) {
      for (std::size_t from = 0; from <= text.size(); from += text.size() > 100 ? 997 : 1) {
        Spans reference = searchSpans(re, Strategy::PikeVm, text, from);
        for (Strategy s : {Strategy::Automatic, Strategy::OnePass, Strategy::BoundedBacktrack})
          EXPECT_EQ(visible(searchSpans(re, s, text, from)), visible(reference))
              << c.pattern << " /" << c.attributes << " on " << visible(text.substr(0, 20))
              << " (" << text.size() << " bytes) from " << from << " by " << strategyName(s);
      }
    }
  }
}

// The pieces of a split taken from the Pike VM's searches, by the split's
// rules: an empty match where a piece begins cuts nothing, the group texts
// follow each piece, the empty text gives one piece unless it matches.
std::vector<std::string> splitByPikeVm(RegExp& re, std::string_view text) {
  std::vector<std::string> pieces;
  if (text.empty()) {
    if (searchSpans(re, Strategy::PikeVm, text, 0).empty()) pieces.emplace_back();
    return pieces;
  }
  std::size_t piece = 0;
  std::size_t from = 0;
  while (from < text.size()) {
    Spans spans = searchSpans(re, Strategy::PikeVm, text, from);
    if (spans.empty()) break;
    auto start = static_cast<std::size_t>(spans[0].first);
    auto end = static_cast<std::size_t>(spans[0].second);
    if (end == piece) {
      ++from;
      continue;
    }
    pieces.emplace_back(text.substr(piece, start - piece));
    for (std::size_t g = 1; g < spans.size(); ++g) {
      if (spans[g].first < 0) {
        pieces.emplace_back();
      } else {
        auto groupStart = static_cast<std::size_t>(spans[g].first);
        auto groupEnd = static_cast<std::size_t>(spans[g].second);
        pieces.emplace_back(text.substr(groupStart, groupEnd - groupStart));
      }
    }
    piece = from = end;
  }
  pieces.emplace_back(text.substr(piece));
  return pieces;
}

std::vector<std::string> splitPieces(std::string_view text, std::string_view pattern,
                                     std::string_view attributes) {
  std::vector<std::string> pieces;
  for (std::string_view piece : splitOnPattern(text, pattern, attributes))
    pieces.emplace_back(piece);
  return pieces;
}

// Patterns without groups that the single-pass matcher takes are split on
// its whole matches alone; with groups, or another matcher, through the
// pattern object's searches. Both must cut as the Pike VM's searches do.
TEST(Strategies, SplitsAgreeWithThePikeVm) {
  const std::vector<std::string> patterns = {
      "[\\n\\r]+", "\\r\\n", "[^a]", "x*", "a*", "a{2}", "^a", "a$", "$", "^", "\\bb",
      "a+$", "[ab]{1,3}", "\n+", "b\\B", "(a)+", "([\\n\\r])+", "(a)(b)?"};
  using namespace std::string_literals;
  const std::vector<std::string> texts = {
      "", "a", "\n", "\r\n\r\n", "a\r\nb\n\rc\r", "aa\naab", "ba ab\n", "\0a\0\r"s,
      "aaaa", "\n\nb", "abab ba"};
  for (const std::string& pattern : patterns) {
    for (const std::string& text : texts) {
      for (const char* attributes : {"", "i", "m"}) {
        RegExp re(pattern, attributes);
        EXPECT_EQ(splitPieces(text, pattern, attributes), splitByPikeVm(re, text))
            << pattern << " /" << attributes << " on " << visible(text);
      }
    }
  }
  Generator gen{std::mt19937(20261221u), true};
  int mismatches = 0;
  for (int p = 0; p < 3000 && mismatches < 5; ++p) {
    std::string pattern = gen.alternatives(0);
    RegExp re(pattern, p % 3 == 0 ? "m" : "");
    for (int t = 0; t < 3; ++t) {
      std::string text = gen.text(p % 10 == 0 ? 200 : 12);
      auto got = splitPieces(text, pattern, re.multiline() ? "m" : "");
      auto reference = splitByPikeVm(re, text);
      if (got != reference) {
        ++mismatches;
        ADD_FAILURE() << visible(pattern) << " on " << visible(text) << ": pieces differ";
      }
    }
  }
}

TEST(Strategies, AgreeOnRandomPatterns) { compareStrategies(false, 20261220u, 3000); }

TEST(Strategies, AgreeOnRandomSequences) { compareStrategies(true, 7u, 2000); }

}  // namespace
}  // namespace rak::patterns
