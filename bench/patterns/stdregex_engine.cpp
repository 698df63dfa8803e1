#include <memory>
#include <regex>

#include "comparisons.h"

namespace rak::bench {

ComparisonEngine stdRegexEngine() {
  ComparisonEngine engine;
  engine.name = "std::regex";
  engine.runInChild = true;
  engine.compile = [](std::string_view pattern, bool ignoreCase,
                      std::string& error) -> std::optional<SearchFunction> {
    auto flags = std::regex::ECMAScript;
    if (ignoreCase) flags |= std::regex::icase;
    std::shared_ptr<std::regex> regex;
    try {
      regex = std::make_shared<std::regex>(pattern.begin(), pattern.end(), flags);
    } catch (const std::regex_error& failure) {
      error = failure.what();
      return std::nullopt;
    }
    return SearchFunction([regex](std::string_view text, std::size_t from) -> std::optional<Span> {
      std::cmatch match;
      auto flags = from > 0 ? std::regex_constants::match_prev_avail
                            : std::regex_constants::match_default;
      if (!std::regex_search(text.data() + from, text.data() + text.size(), match, *regex, flags))
        return std::nullopt;
      auto start = from + static_cast<std::size_t>(match.position(0));
      return Span{start, start + static_cast<std::size_t>(match.length(0))};
    });
  };
  return engine;
}

}  // namespace rak::bench
