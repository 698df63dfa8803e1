// Helpers shared by the pattern tests: spans as plain pairs, and every
// matching strategy by name.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "patterns/regexp.h"
#include "patterns/strategies.h"

namespace rak::patterns::testing {

using Span = std::pair<std::ptrdiff_t, std::ptrdiff_t>;
using Spans = std::vector<Span>;  // empty: no match

inline constexpr std::array<Strategy, 4> kStrategies = {
    Strategy::Automatic, Strategy::PikeVm, Strategy::BoundedBacktrack, Strategy::Backtrack};

inline const char* strategyName(Strategy s) {
  switch (s) {
    case Strategy::Automatic: return "Automatic";
    case Strategy::PikeVm: return "PikeVm";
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
