/*
 * Lists the engines in a fixed order, those chosen at build time first and std::regex always last.
 */
#include "comparisons.h"

namespace rak::bench {

std::vector<ComparisonEngine> comparisonEngines() {
  std::vector<ComparisonEngine> engines;
#ifdef RAK_BENCH_HAVE_RE2
  engines.push_back(re2Engine());
#endif
#ifdef RAK_BENCH_HAVE_PCRE2
  engines.push_back(pcre2Engine());
#endif
  engines.push_back(stdRegexEngine());
  return engines;
}

}  // namespace rak::bench
