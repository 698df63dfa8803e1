// The engine's own way into a pattern object, for its files alone: the
// search (exec.cpp) fills in the object's spans, the split takes the
// compiled program straight to the one-pass matcher, and the tests' pattern
// objects compile afresh. The public header shows none of it.
#pragma once

#include <span>
#include <string_view>

#include "patterns/regexp.h"

namespace rak::patterns {

struct RegExpAccess {
  static const Program& program(const RegExp& re) { return *re.program_; }

  // The spans a search of `text` fills in, the text kept for matchText().
  static std::span<regmatch_t> startSearch(RegExp& re, std::string_view text) {
    re.text_ = text;
    return {re.spans(), re.spanCount_};
  }

  static RegExp compiledAfresh(std::string_view pattern, std::string_view attributes) {
    return RegExp(RegExp::Compilation::Fresh, pattern, attributes);
  }
};

}  // namespace rak::patterns
