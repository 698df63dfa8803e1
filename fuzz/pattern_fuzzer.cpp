// Differential fuzzer of the pattern engine: every matching strategy must
// find the same spans for the same pattern and text.
//
// Input layout: one byte of attribute bits (g, i, m; with the top bit set a
// short raw attribute string follows, to reach the attribute errors), then
// the pattern (at most 200 bytes, cut as FuzzedDataProvider cuts a random
// length string), then the text: the rest, at most 4 KiB.
//
// PATTERN_FUZZER_SKIP=PikeVm,Backtrack leaves the named strategies out, so
// that fuzzing can go on past a difference already known.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pattern_shape.h"
#include "patterns/regexp.h"
#include "patterns/strategies.h"

namespace {

namespace patterns = rak::patterns;
using patterns::Strategy;

constexpr std::size_t kMaxPattern = 200;
constexpr std::size_t kMaxText = 4096;
// Counted repeats multiply the program; their product is kept small so that
// every input runs in milliseconds.
constexpr std::uint64_t kMaxRepeatProduct = 20;
// Pattern size times repeat product times text size, the work of one linear
// search, is kept under this by cutting the text.
constexpr std::uint64_t kMaxSearchWork = std::uint64_t{1} << 22;
// Searches compared per input, walking the text as forEachMatch does.
constexpr int kMaxSearches = 8;

struct Strategies {
  Strategy strategy;
  const char* name;
};
constexpr Strategies kCompared[] = {
    {Strategy::PikeVm, "PikeVm"},
    {Strategy::OnePass, "OnePass"},
    {Strategy::BoundedBacktrack, "BoundedBacktrack"},
    {Strategy::Backtrack, "Backtrack"},
};

bool skipped(const char* name) {
  static const std::string list = [] {
    const char* value = std::getenv("PATTERN_FUZZER_SKIP");
    return "," + std::string(value ? value : "") + ",";
  }();
  return list.find("," + std::string(name) + ",") != std::string::npos;
}

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char byte : bytes) {
    out += digits[static_cast<unsigned char>(byte) >> 4];
    out += digits[static_cast<unsigned char>(byte) & 15];
  }
  return out;
}

struct Outcome {
  bool found = false;
  std::vector<patterns::regmatch_t> spans;
};

Outcome searchOnce(patterns::RegExp& re, Strategy strategy, std::string_view text,
                   std::size_t from) {
  Outcome outcome;
  outcome.found = patterns::searchWith(re, strategy, text, from);
  if (outcome.found) outcome.spans.assign(re.matches().begin(), re.matches().end());
  return outcome;
}

std::string describe(const Outcome& outcome) {
  if (!outcome.found) return "no match";
  std::string out;
  for (const auto& span : outcome.spans)
    out += "(" + std::to_string(span.rm_so) + "," + std::to_string(span.rm_eo) + ")";
  return out;
}

[[noreturn]] void fail(const char* what, std::string_view pattern, std::string_view attributes,
                       std::string_view text, std::size_t from, const std::string& detail) {
  std::fprintf(stderr,
               "pattern_fuzzer: %s\n  pattern %s\n  attributes %s\n  text %s\n  from %zu\n  %s\n",
               what, hex(pattern).c_str(), hex(attributes).c_str(), hex(text).c_str(), from,
               detail.c_str());
  std::abort();
}

bool sameOutcome(const Outcome& a, const Outcome& b) {
  if (a.found != b.found) return false;
  if (a.spans.size() != b.spans.size()) return false;
  for (std::size_t i = 0; i < a.spans.size(); ++i)
    if (a.spans[i].rm_so != b.spans[i].rm_so || a.spans[i].rm_eo != b.spans[i].rm_eo)
      return false;
  return true;
}

// Spans lie inside the text, the whole match at `from` or later, a group
// either takes part with an ordered span or has both ends -1.
void checkSpans(const Outcome& outcome, std::size_t groups, std::string_view pattern,
                std::string_view attributes, std::string_view text, std::size_t from) {
  if (!outcome.found) return;
  auto size = static_cast<std::ptrdiff_t>(text.size());
  if (outcome.spans.size() != groups + 1)
    fail("wrong number of spans", pattern, attributes, text, from, describe(outcome));
  for (std::size_t i = 0; i < outcome.spans.size(); ++i) {
    auto span = outcome.spans[i];
    bool unused = span.rm_so == -1 && span.rm_eo == -1;
    bool inside = span.rm_so >= 0 && span.rm_so <= span.rm_eo && span.rm_eo <= size;
    if (i == 0 ? !inside || span.rm_so < static_cast<std::ptrdiff_t>(from) : !(unused || inside))
      fail("span out of place", pattern, attributes, text, from, describe(outcome));
  }
}

// The four operations must run through without faults; their results follow
// from search, which the strategies check.
void runOperations(std::string_view text, std::string_view pattern, std::string_view attributes,
                   std::int64_t firstStart) {
  auto found = patterns::findPattern(text, pattern, attributes);
  if (found != firstStart)
    fail("findPattern differs from search", pattern, attributes, text, 0,
         std::to_string(found) + " vs " + std::to_string(firstStart));
  auto pieces = patterns::splitOnPattern(text, pattern, attributes);
  // Only an empty text that the pattern matches splits into no piece at all.
  bool matchesEmptyText = text.empty() && firstStart == 0;
  if (pieces.empty() != matchesEmptyText)
    fail("split gave the wrong kind of list", pattern, attributes, text, 0,
         std::to_string(pieces.size()) + " pieces");
  constexpr std::string_view replacement = "[$&$1$2$$]";
  const std::string replaced = patterns::replacePattern(text, pattern, replacement, attributes);
  const std::size_t counted = patterns::replacedLength(text, pattern, replacement, attributes);
  if (counted != replaced.size())
    fail("replacedLength differs from the replacement's length", pattern, attributes, text, 0,
         std::to_string(counted) + " vs " + std::to_string(replaced.size()));
  int visited = 0;
  patterns::forEachMatch(
      text, pattern, [&visited](std::string_view) { return ++visited < 64; }, attributes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  auto bits = input.ConsumeIntegral<std::uint8_t>();
  std::string attributes;
  if (bits & 0x80) {
    attributes = input.ConsumeRandomLengthString(4);
  } else {
    if (bits & 1) attributes += 'g';
    if (bits & 2) attributes += 'i';
    if (bits & 4) attributes += 'm';
  }
  std::string pattern = input.ConsumeRandomLengthString(kMaxPattern);
  std::string text = input.ConsumeRemainingBytesAsString();
  if (text.size() > kMaxText) text.resize(kMaxText);

  auto shape = rak::fuzzing::shapeOf(pattern, kMaxRepeatProduct);
  if (shape.repeatProduct > kMaxRepeatProduct) return 0;
  auto programWeight = (pattern.size() + 1) * shape.repeatProduct;
  if (text.size() * programWeight > kMaxSearchWork) text.resize(kMaxSearchWork / programWeight);
  const bool backtrackSafe = rak::fuzzing::backtrackingStaysFast(shape);
  const std::size_t backtrackText = rak::fuzzing::backtrackTextLimit(shape);
  // With back-references every strategy backtracks: keep the text short.
  if (shape.backReference) {
    if (!backtrackSafe) return 0;
    if (text.size() > backtrackText) text.resize(backtrackText);
  }

  std::unique_ptr<patterns::RegExp> re;
  try {
    re = std::make_unique<patterns::RegExp>(pattern, attributes);
  } catch (const patterns::RegExpException&) {
    return 0;
  }
  auto groups = re->groupCount();

  std::int64_t firstStart = -1;
  std::size_t from = 0;
  for (int search = 0; search < kMaxSearches && from <= text.size(); ++search) {
    auto expected = searchOnce(*re, Strategy::Automatic, text, from);
    checkSpans(expected, groups, pattern, attributes, text, from);
    if (search == 0 && expected.found) firstStart = expected.spans[0].rm_so;
    for (const auto& compared : kCompared) {
      if (skipped(compared.name)) continue;
      if (compared.strategy == Strategy::Backtrack &&
          (!backtrackSafe || text.size() > backtrackText))
        continue;
      auto outcome = searchOnce(*re, compared.strategy, text, from);
      if (!sameOutcome(expected, outcome))
        fail("strategies differ", pattern, attributes, text, from,
             std::string("Automatic ") + describe(expected) + ", " + compared.name + " " +
                 describe(outcome));
    }
    if (!expected.found) break;
    auto end = static_cast<std::size_t>(expected.spans[0].rm_eo);
    from = end > static_cast<std::size_t>(expected.spans[0].rm_so) ? end : end + 1;
  }
  runOperations(text, pattern, attributes, firstStart);
  return 0;
}
