// The pattern object: its attributes, its shared or fresh program, and the
// spans of the last match. How a search runs is in exec.cpp; the operations
// on texts are in operations.cpp.
#include "patterns/regexp.h"

#include <algorithm>

#include "patterns/parse.h"
#include "patterns/prog.h"
#include "patterns/program_cache.h"

namespace rak::patterns {

RegExp::RegExp(std::string_view pattern, std::string_view attributes)
    : RegExp(Compilation::Shared, pattern, attributes) {}

RegExp::RegExp(Compilation compilation, std::string_view pattern, std::string_view attributes) {
  Attributes parsed = parseAttributes(attributes);
  global_ = parsed.global;
  ignoreCase_ = parsed.ignoreCase;
  multiline_ = parsed.multiline;
  program_ = compilation == Compilation::Shared ? sharedProgram(pattern, parsed)
                                                : freshProgram(pattern, parsed);
  spanCount_ = static_cast<std::size_t>(program_->groupCount) + 1;
  if (spanCount_ > kInlineSpans) manySpans_.resize(spanCount_);
  std::fill_n(spans(), spanCount_, regmatch_t{-1, -1});
}

RegExp::~RegExp() = default;
RegExp::RegExp(RegExp&&) noexcept = default;
RegExp& RegExp::operator=(RegExp&&) noexcept = default;

const std::string& RegExp::pattern() const noexcept {
  static const std::string none;  // a pattern object moved from holds no program
  return program_ ? program_->pattern : none;
}

std::size_t RegExp::groupCount() const noexcept {
  return program_ ? static_cast<std::size_t>(program_->groupCount) : 0;
}

std::string_view RegExp::matchText(std::size_t index) const noexcept {
  if (index >= spanCount_ || spans()[index].rm_so < 0) return {};
  const regmatch_t span = spans()[index];
  return text_.substr(static_cast<std::size_t>(span.rm_so),
                      static_cast<std::size_t>(span.rm_eo - span.rm_so));
}

}  // namespace rak::patterns
