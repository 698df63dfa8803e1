// A rough look at a pattern, without parsing it, for fuzzers that must keep
// each input fast: how much counted repeats multiply the program, and what
// makes backtracking slow (back-references, repeated groups, alternatives).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rak::fuzzing {

struct PatternShape {
  std::uint64_t repeatProduct = 1;  // capped just above the cap given to shapeOf
  int repetitions = 0;
  int alternatives = 0;  // count of "|"
  bool backReference = false;
  bool repeatedGroup = false;  // ")" directly followed by a repetition
};

inline bool isRepetition(char byte) {
  return byte == '*' || byte == '+' || byte == '?' || byte == '{';
}

inline PatternShape shapeOf(std::string_view pattern, std::uint64_t repeatProductCap) {
  PatternShape shape;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char byte = pattern[i];
    if (byte == '\\') {
      if (i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9')
        shape.backReference = true;
      ++i;
    } else if (byte == ')' && i + 1 < pattern.size() && isRepetition(pattern[i + 1])) {
      shape.repeatedGroup = true;
    } else if (byte == '|') {
      ++shape.alternatives;
    } else if (byte == '*' || byte == '+' || byte == '?') {
      ++shape.repetitions;
    } else if (byte == '{') {
      ++shape.repetitions;
      // The largest number inside the braces counts.
      std::uint64_t largest = 0, number = 0;
      std::size_t j = i + 1;
      for (; j < pattern.size() && (pattern[j] == ',' || (pattern[j] >= '0' && pattern[j] <= '9'));
           ++j) {
        if (pattern[j] == ',') {
          number = 0;
          continue;
        }
        number = number * 10 + static_cast<std::uint64_t>(pattern[j] - '0');
        if (number > repeatProductCap) number = repeatProductCap + 1;
        if (number > largest) largest = number;
      }
      shape.repeatProduct *= largest > 1 ? largest : 1;
      if (shape.repeatProduct > repeatProductCap) shape.repeatProduct = repeatProductCap + 1;
    }
  }
  return shape;
}

// The plain backtracker may take exponential time: it only sees short texts
// and patterns with few repetitions. A repeated group is what makes it
// exponential, even on the empty text ("(|||){7}" tries 4^7 ways): with one,
// the pattern must also have few alternatives and counts, the text be tiny.
// With back-references every strategy backtracks.
inline constexpr std::size_t kMaxBacktrackText = 24;
inline constexpr std::size_t kMaxBacktrackTextRepeatedGroup = 6;
inline constexpr int kMaxBacktrackRepetitions = 4;
inline constexpr int kMaxBacktrackAlternativesRepeatedGroup = 3;
inline constexpr std::uint64_t kMaxBacktrackCountRepeatedGroup = 3;

inline bool backtrackingStaysFast(const PatternShape& shape) {
  return shape.repetitions <= kMaxBacktrackRepetitions &&
         (!shape.repeatedGroup || (shape.alternatives <= kMaxBacktrackAlternativesRepeatedGroup &&
                                   shape.repeatProduct <= kMaxBacktrackCountRepeatedGroup));
}

// The longest text the plain backtracker is given for a pattern of this shape.
inline std::size_t backtrackTextLimit(const PatternShape& shape) {
  return shape.repeatedGroup ? kMaxBacktrackTextRepeatedGroup : kMaxBacktrackText;
}

}  // namespace rak::fuzzing
