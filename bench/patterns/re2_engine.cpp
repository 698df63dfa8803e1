#include <re2/re2.h>

#include <memory>
#include <stdexcept>

#include "comparisons.h"

namespace rak::bench {

ComparisonEngine re2Engine() {
  ComparisonEngine engine;
  engine.name = "re2";
  engine.compile = [](std::string_view pattern, bool ignoreCase,
                      std::string& error) -> std::optional<SearchFunction> {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);  // bytes, as our engine sees them
    options.set_case_sensitive(!ignoreCase);
    options.set_log_errors(false);
    options.set_max_mem(std::int64_t{256} << 20);
    auto regex = std::make_shared<RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
    if (!regex->ok()) {
      error = regex->error();
      return std::nullopt;
    }
    return SearchFunction([regex](std::string_view text, std::size_t from) -> std::optional<Span> {
      re2::StringPiece whole(text.data(), text.size());
      re2::StringPiece match;
      if (!regex->Match(whole, from, text.size(), RE2::UNANCHORED, &match, 1)) return std::nullopt;
      auto start = static_cast<std::size_t>(match.data() - text.data());
      return Span{start, start + match.size()};
    });
  };
  return engine;
}

}  // namespace rak::bench
