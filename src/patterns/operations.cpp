// The four operations on texts: split, find, replace (with the $ references
// of the replacement text) and visit every match, over the pattern object's
// search.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "patterns/prog.h"
#include "patterns/regexp.h"
#include "patterns/regexp_access.h"

namespace rak::patterns {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where a replacement's bytes go: into the result, or only into a count of
// them, so that a caller can learn a result's length without building it.
struct BuildResult {
  std::string& out;
  void reserve(std::size_t bytes) { out.reserve(bytes); }
  void append(std::string_view bytes) { out.append(bytes); }
  void push(char byte) { out.push_back(byte); }
};

struct CountResult {
  std::size_t bytes = 0;  // held at the largest size_t rather than wrapping round
  void reserve(std::size_t) {}
  void add(std::size_t more) { bytes = more > SIZE_MAX - bytes ? SIZE_MAX : bytes + more; }
  void append(std::string_view more) { add(more.size()); }
  void push(char) { add(1); }
};

// Appends the expansion of `replacement` for the current match of `re`.
template <typename Sink>
void expandReplacement(const RegExp& re, std::string_view replacement, Sink& out) {
  const std::string_view text = re.text();
  const regmatch_t whole = re.matches()[0];
  std::size_t i = 0;
  while (i < replacement.size()) {
    char c = replacement[i];
    if (c != '$' || i + 1 == replacement.size()) {
      out.push(c);
      ++i;
      continue;
    }
    char next = replacement[i + 1];
    if (next == '&') {
      out.append(re.matchText(0));
      i += 2;
    } else if (next == '`') {
      out.append(text.substr(0, static_cast<std::size_t>(whole.rm_so)));
      i += 2;
    } else if (next == '\'') {
      out.append(text.substr(static_cast<std::size_t>(whole.rm_eo)));
      i += 2;
    } else if (isDigit(next)) {
      std::size_t digits = 1;
      std::size_t number = static_cast<std::size_t>(next - '0');
      if (i + 2 < replacement.size() && isDigit(replacement[i + 2])) {
        number = number * 10 + static_cast<std::size_t>(replacement[i + 2] - '0');
        digits = 2;
      }
      if (number == 0) {
        out.append(replacement.substr(i, 1 + digits));  // "$0" and "$00" stay as they are
      } else if (number <= re.groupCount()) {
        out.append(re.matchText(number));
      }
      i += 1 + digits;
    } else {
      out.append(replacement.substr(i, 2));
      i += 2;
    }
  }
}

// The text with the first match, or every match with "g", replaced by the
// expansion of `replacement`, into `out`; false (and nothing in `out`) when
// nothing matches.
template <typename Sink>
bool replaceMatches(RegExp& re, std::string_view text, std::string_view replacement, Sink& out) {
  std::size_t copied = 0;
  std::size_t from = 0;
  bool matched = false;
  while (from <= text.size() && re.search(text, from)) {
    const regmatch_t match = re.matches()[0];
    const auto start = static_cast<std::size_t>(match.rm_so);
    const auto end = static_cast<std::size_t>(match.rm_eo);
    if (!matched) out.reserve(text.size());
    matched = true;
    out.append(text.substr(copied, start - copied));
    expandReplacement(re, replacement, out);
    copied = end;
    if (!re.global()) break;
    // After an empty match the next search starts one byte on, so that no
    // match is found (and replaced) twice.
    from = end == start ? end + 1 : end;
  }
  if (matched) out.append(text.substr(copied));
  return matched;
}

// Room for the pieces still to come when the list is full, judged from how
// many the text has given so far (with a sixteenth to spare): a line split of
// a big text makes a piece every few tens of bytes, and growing the list by
// doubling would copy it and fault in fresh memory again and again. The room
// at most quadruples, so that a text whose pieces grow longer further on
// leaves little of it unused.
void growPieces(std::vector<std::string_view>& pieces, std::size_t consumed,
                std::size_t textSize) {
  const std::size_t held = std::max<std::size_t>(pieces.capacity(), 8);
  const double expected = static_cast<double>(pieces.size() + 1) *
                          static_cast<double>(textSize) /
                          static_cast<double>(std::max<std::size_t>(consumed, 1)) * 1.0625;
  const double room = std::clamp(expected, 2.0 * static_cast<double>(held),
                                 4.0 * static_cast<double>(held));
  pieces.reserve(static_cast<std::size_t>(room));
}

// The pieces of a text that is not empty between the matches that
// `findMatch(from, start, end)` finds; `addGroups` appends the group texts of
// the match just found.
template <typename FindMatch, typename AddGroups>
void splitPieces(std::string_view text, std::vector<std::string_view>& pieces,
                 FindMatch findMatch, AddGroups addGroups) {
  std::size_t piece = 0;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t start = 0;
    std::size_t end = 0;
    if (!findMatch(from, start, end)) break;  // no later search finds one either
    if (end == piece) {
      ++from;  // an empty match where the piece begins cuts nothing
      continue;
    }
    if (pieces.size() == pieces.capacity()) growPieces(pieces, end, text.size());
    pieces.push_back(text.substr(piece, start - piece));
    addGroups();
    piece = from = end;
  }
  pieces.push_back(text.substr(piece));
}

}  // namespace

std::vector<std::string_view> splitOnPattern(std::string_view text, std::string_view pattern,
                                             std::string_view attributes) {
  RegExp re(pattern, attributes);
  std::vector<std::string_view> pieces;
  if (text.empty()) {
    if (!re.search(text, 0)) pieces.push_back(text);
    return pieces;
  }
  const Program& prog = RegExpAccess::program(re);
  if (prog.onePass.usable && prog.groupCount == 0) {
    // One search per line on the run's line splits: taking the whole match
    // straight from the one-pass matcher spares each search the capture
    // array and the pattern object's spans.
    splitPieces(
        text, pieces,
        [&](std::size_t from, std::size_t& start, std::size_t& end) {
          return onePassWholeMatch(prog, text, from, start, end);
        },
        [] {});
  } else {
    splitPieces(
        text, pieces,
        [&](std::size_t from, std::size_t& start, std::size_t& end) {
          if (!re.search(text, from)) return false;
          start = static_cast<std::size_t>(re.matches()[0].rm_so);
          end = static_cast<std::size_t>(re.matches()[0].rm_eo);
          return true;
        },
        [&] {
          for (std::size_t g = 1; g <= re.groupCount(); ++g) pieces.push_back(re.matchText(g));
        });
  }
  return pieces;
}

std::int64_t findPattern(std::string_view text, std::string_view pattern,
                         std::string_view attributes) {
  RegExp re(pattern, attributes);
  return findPattern(re, text);
}

std::int64_t findPattern(RegExp& re, std::string_view text) {
  if (!re.search(text, 0)) return -1;
  return static_cast<std::int64_t>(re.matches()[0].rm_so);
}

std::string replacePattern(std::string_view text, std::string_view pattern,
                           std::string_view replacement, std::string_view attributes) {
  RegExp re(pattern, attributes);
  return replacePattern(re, text, replacement);
}

std::string replacePattern(RegExp& re, std::string_view text, std::string_view replacement) {
  std::string result;
  BuildResult sink{result};
  if (!replaceMatches(re, text, replacement, sink)) return std::string(text);
  return result;
}

std::size_t replacedLength(std::string_view text, std::string_view pattern,
                           std::string_view replacement, std::string_view attributes) {
  RegExp re(pattern, attributes);
  CountResult count;
  if (!replaceMatches(re, text, replacement, count)) return text.size();
  return count.bytes;
}

void forEachMatch(std::string_view text, std::string_view pattern, const MatchVisitor& visitor,
                  std::string_view attributes) {
  RegExp re(pattern, attributes);
  std::size_t from = 0;
  while (from <= text.size() && re.search(text, from)) {
    const regmatch_t match = re.matches()[0];
    if (!visitor(re.matchText(0))) return;
    const auto end = static_cast<std::size_t>(match.rm_eo);
    from = match.rm_eo == match.rm_so ? end + 1 : end;  // never stand still on an empty match
  }
}

}  // namespace rak::patterns
