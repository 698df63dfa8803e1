// Helpers shared by the pattern tests: spans as plain pairs, and every
// matching strategy by name.
#pragma once

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "patterns/regexp.h"
#include "patterns/strategies.h"

namespace rak::patterns::testing {

using Span = std::pair<std::ptrdiff_t, std::ptrdiff_t>;
using Spans = std::vector<Span>;  // empty: no match

inline constexpr std::array<Strategy, 5> kStrategies = {Strategy::Automatic, Strategy::PikeVm,
                                                        Strategy::OnePass, Strategy::BoundedBacktrack,
                                                        Strategy::Backtrack};

inline const char* strategyName(Strategy s) {
  switch (s) {
    case Strategy::Automatic: return "Automatic";
    case Strategy::PikeVm: return "PikeVm";
    case Strategy::OnePass: return "OnePass";
    case Strategy::BoundedBacktrack: return "BoundedBacktrack";
    case Strategy::Backtrack: return "Backtrack";
  }
  return "?";
}

inline Spans spansOf(const RegExp& re) {
  Spans spans;
  for (const regmatch_t& m : re.matches()) spans.emplace_back(m.rm_so, m.rm_eo);
  return spans;
}

inline Spans searchSpans(RegExp& re, Strategy strategy, std::string_view text, std::size_t from) {
  if (!searchWith(re, strategy, text, from)) return {};
  return spansOf(re);
}

// A random pattern with every construct but back-references: bytes,
// classes, anchors, word boundaries, groups, alternatives, and every kind
// of repetition with counts up to a few hundred.
inline std::string randomPattern(std::mt19937& random, int depth = 0) {
  static const char* const atoms[] = {"a", "[ab]", ".", "^", "$", "\\b", "\\B", "\\d", "x"};
  static const char* const repeats[] = {"", "", "*", "+", "?", "{0}", "{1}", "{3}", "{2,5}",
                                        "{0,}", "{4,}", "*?", "{2,3}?", "{0,1}"};
  std::string out;
  const int items = static_cast<int>(random() % 4);
  for (int k = 0; k < items; ++k) {
    if (depth < 3 && random() % 4 == 0) {
      out.push_back('(');
      out += randomPattern(random, depth + 1);
      out.push_back(')');
    } else {
      out += atoms[random() % std::size(atoms)];
    }
    out += repeats[random() % std::size(repeats)];
    if (random() % 8 == 0) {
      out.push_back('{');
      out += std::to_string(random() % 300);
      out.push_back('}');
    }
  }
  if (random() % 4 == 0) {
    out.push_back('|');
    out += randomPattern(random, depth + 1);
  }
  return out;
}

// Printable form of a byte string for failure messages.
inline std::string visible(std::string_view bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

inline std::string visible(const Spans& spans) {
  if (spans.empty()) return "no match";
  std::string out;
  for (const auto& [s, e] : spans) {
    out.push_back('(');
    out.append(std::to_string(s));
    out.push_back(',');
    out.append(std::to_string(e));
    out.push_back(')');
  }
  return out;
}

}  // namespace rak::patterns::testing
