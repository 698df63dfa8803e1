// Other regular-expression engines, run on the same cases for comparison:
// std::regex always, RE2 and PCRE2 (JIT) when they were found at configure
// time. The product never uses them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rak::bench {

struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
};

// One compiled pattern of one engine: the leftmost match at `from` or later.
// A failure of the engine itself (a match limit, say) is thrown as
// std::runtime_error.
using SearchFunction = std::function<std::optional<Span>(std::string_view text, std::size_t from)>;

struct ComparisonEngine {
  std::string name;
  // Compiles; empty with `error` set when the engine refuses the pattern.
  std::function<std::optional<SearchFunction>(std::string_view pattern, bool ignoreCase,
                                              std::string& error)>
      compile;
  // std::regex recurses once per byte and can overflow the stack: it is run
  // in a child process, so a crash is reported instead of ending the run.
  bool runInChild = false;
};

std::vector<ComparisonEngine> comparisonEngines();

ComparisonEngine stdRegexEngine();
#ifdef RAK_BENCH_HAVE_RE2
ComparisonEngine re2Engine();
#endif
#ifdef RAK_BENCH_HAVE_PCRE2
ComparisonEngine pcre2Engine();
#endif

}  // namespace rak::bench
