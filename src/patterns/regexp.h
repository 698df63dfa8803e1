// Regular expressions over byte strings, and the four operations the run
// builds on: split, find, replace and visit every match.
//
// Matching is byte by byte; no character encoding is decoded. A negated class
// never matches NUL. Without back-references a search takes time linear in
// the text and a stack that does not grow with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "patterns/regexp_exception.h"

namespace rak::patterns {

// The span of the whole match or of one group; both -1 when the group took
// no part.
struct regmatch_t {
  std::ptrdiff_t rm_so;
  std::ptrdiff_t rm_eo;
};

struct Program;  // the compiled form, private to the engine

// A pattern object serves one use, or one caller's searches one after
// another (each search replaces what the last one found). Its compiled
// program is made once for each pattern and attributes and shared by every
// pattern object made from them; what a search finds is the object's own.
class RegExp {
 public:
  // Checks `attributes` ("g", "i", "m", each at most once), then parses and
  // compiles `pattern` unless it has been compiled before; raises
  // RegExpException, with the same message every time for the same pattern.
  explicit RegExp(std::string_view pattern, std::string_view attributes = {});
  ~RegExp();
  RegExp(RegExp&&) noexcept;
  RegExp& operator=(RegExp&&) noexcept;

  const std::string& pattern() const noexcept;
  bool global() const noexcept { return global_; }
  bool ignoreCase() const noexcept { return ignoreCase_; }
  bool multiline() const noexcept { return multiline_; }
  std::size_t groupCount() const noexcept;

  // The leftmost match starting at `from` or later. On success the spans of
  // the match (index 0) and of every group (1 upward) are in matches(); on
  // failure every span is -1. Searching keeps a view of `text`, not a copy.
  bool search(std::string_view text, std::size_t from);

  std::string_view text() const noexcept { return text_; }
  std::span<const regmatch_t> matches() const noexcept { return {spans(), spanCount_}; }
  // The bytes of span `index` of the last match; empty for a group that took no part.
  std::string_view matchText(std::size_t index) const noexcept;

 private:
  friend struct RegExpAccess;  // the engine's own files
  enum class Compilation { Shared, Fresh };
  RegExp(Compilation compilation, std::string_view pattern, std::string_view attributes);

  // The spans live in the object itself up to kInlineSpans (the run's
  // patterns need two), so that making a pattern object allocates nothing.
  static constexpr std::size_t kInlineSpans = 4;
  const regmatch_t* spans() const noexcept {
    return spanCount_ <= kInlineSpans ? inlineSpans_.data() : manySpans_.data();
  }
  regmatch_t* spans() noexcept {
    return spanCount_ <= kInlineSpans ? inlineSpans_.data() : manySpans_.data();
  }

  bool global_ = false;
  bool ignoreCase_ = false;
  bool multiline_ = false;
  std::shared_ptr<const Program> program_;
  std::string_view text_;
  std::size_t spanCount_ = 0;
  std::array<regmatch_t, kInlineSpans> inlineSpans_{};
  std::vector<regmatch_t> manySpans_;
};

// The pieces of `text` between matches (group texts inserted after each).
std::vector<std::string_view> splitOnPattern(std::string_view text, std::string_view pattern,
                                             std::string_view attributes = {});

// Start of the first match, or -1.
std::int64_t findPattern(std::string_view text, std::string_view pattern,
                         std::string_view attributes = {});
// The same with a pattern object the caller keeps, so that a pattern
// searched with again and again is looked up once.
std::int64_t findPattern(RegExp& re, std::string_view text);

// `text` with the first match (every match with "g") replaced by the expansion
// of `replacement` ($&, $`, $', $1..$99).
std::string replacePattern(std::string_view text, std::string_view pattern,
                           std::string_view replacement, std::string_view attributes = {});
// The same with a pattern object the caller keeps.
std::string replacePattern(RegExp& re, std::string_view text, std::string_view replacement);

// The length of replacePattern's result, counted without building it, for
// callers that must bound what they build (a "$`" per match grows as the
// square of the text). A count past the largest size_t stays at it.
std::size_t replacedLength(std::string_view text, std::string_view pattern,
                           std::string_view replacement, std::string_view attributes = {});

// Calls `visitor` with the text of every match, left to right, while it answers true.
using MatchVisitor = std::function<bool(std::string_view match)>;
void forEachMatch(std::string_view text, std::string_view pattern, const MatchVisitor& visitor,
                  std::string_view attributes = {});

}  // namespace rak::patterns
