// The operations of rakpattern, in one table that both of its modes read:
// the fields each operation takes, and the handler that runs it and hands
// back what it found. The line protocol (protocol.h) and the command-line
// mode (human.h) differ only in how they read the fields and write out the
// result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "patterns/regexp.h"

namespace rak::probe {

// No result may carry more bytes than this (the texts of its pieces,
// matches, spans or replacement together): a replacement with "$`" grows
// as the square of the text, and an answer of many gigabytes serves no
// client. Checked before the result is built.
inline constexpr std::size_t kMaxResultBytes = std::size_t{1} << 30;

// A result past the bound, refused in either mode as a pattern that does
// not compile is.
class ResultTooLargeException : public Exception {
 public:
  explicit ResultTooLargeException(std::size_t bound);
  const char* className() const noexcept override {
    return "rak::probe::ResultTooLargeException";
  }
};

enum class Field { Pattern, Attributes, Text, From, Replacement };

// The fields of one request, decoded.
struct Operands {
  std::string_view pattern;
  std::string_view attributes;
  std::string_view text;
  std::string_view replacement;
  std::size_t from = 0;
};

// What an operation found, for a mode to write out.
struct Result {
  enum class Kind { Groups, Offset, Spans, NoMatch, Pieces, Matches, Replaced } kind;
  std::int64_t number = 0;                  // Groups, Offset
  std::vector<patterns::regmatch_t> spans;  // Spans, in the operands' text
  std::vector<std::string_view> items;      // Pieces, Matches
  std::string replaced;                     // Replaced
};

// Raises ResultTooLargeException when the byte strings of `texts` together
// pass `maxResultBytes`.
void checkResultBytes(std::span<const std::string_view> texts, std::size_t maxResultBytes);

struct Operation {
  std::string_view word;      // the protocol's word; "--" and it is the option
  std::vector<Field> fields;  // after the word, in order
  // In command-line mode the last field may be left out (match's FROM).
  bool lastIsOptional = false;
  Result (*run)(const Operands& operands, std::size_t maxResultBytes);
};

// The byte-string operand a field fills.
std::string_view& operandOf(Operands& operands, Field field);

// The operation named `word`, or nullptr.
const Operation* findOperation(std::string_view word);

// The protocol's name of a field ("PATTERN", "ATTRS", "TEXT", "FROM", "REPL").
std::string_view fieldName(Field field);

}  // namespace rak::probe
