#include "rakpattern/operations.h"

#include <array>

namespace rak::probe {
namespace {

using Kind = Result::Kind;

Result runCompile(const Operands& operands, std::size_t) {
  patterns::RegExp regexp(operands.pattern, operands.attributes);
  return {Kind::Groups, static_cast<std::int64_t>(regexp.groupCount()), {}, {}, {}};
}

Result runFind(const Operands& operands, std::size_t) {
  return {Kind::Offset, patterns::findPattern(operands.text, operands.pattern, operands.attributes),
          {}, {}, {}};
}

Result runMatch(const Operands& operands, std::size_t) {
  patterns::RegExp regexp(operands.pattern, operands.attributes);
  // No match can start past the end of the text.
  if (operands.from > operands.text.size() || !regexp.search(operands.text, operands.from))
    return {Kind::NoMatch, 0, {}, {}, {}};
  const auto spans = regexp.matches();
  return {Kind::Spans, 0, {spans.begin(), spans.end()}, {}, {}};
}

Result runSplit(const Operands& operands, std::size_t maxResultBytes) {
  Result result{Kind::Pieces, 0, {}, {}, {}};
  result.items = patterns::splitOnPattern(operands.text, operands.pattern, operands.attributes);
  checkResultBytes(result.items, maxResultBytes);
  return result;
}

Result runReplace(const Operands& operands, std::size_t maxResultBytes) {
  // Counted first: the result is built only when it fits.
  const std::size_t length = patterns::replacedLength(operands.text, operands.pattern,
                                                      operands.replacement, operands.attributes);
  if (length > maxResultBytes) throw ResultTooLargeException(maxResultBytes);
  return {Kind::Replaced, 0, {}, {},
          patterns::replacePattern(operands.text, operands.pattern, operands.replacement,
                                   operands.attributes)};
}

Result runEach(const Operands& operands, std::size_t maxResultBytes) {
  Result result{Kind::Matches, 0, {}, {}, {}};
  std::size_t bytes = 0;
  patterns::forEachMatch(
      operands.text, operands.pattern,
      [&](std::string_view match) {
        bytes += match.size();  // matches do not overlap: the sum stays within the text
        if (bytes > maxResultBytes) throw ResultTooLargeException(maxResultBytes);
        result.items.push_back(match);
        return true;
      },
      operands.attributes);
  return result;
}

using enum Field;

const std::array<Operation, 6> table = {{
    {"compile", {Pattern, Attributes}, false, runCompile},
    {"find", {Pattern, Attributes, Text}, false, runFind},
    {"match", {Pattern, Attributes, Text, From}, true, runMatch},
    {"split", {Pattern, Attributes, Text}, false, runSplit},
    {"replace", {Pattern, Attributes, Text, Replacement}, false, runReplace},
    {"each", {Pattern, Attributes, Text}, false, runEach},
}};

}  // namespace

ResultTooLargeException::ResultTooLargeException(std::size_t bound)
    : Exception("result too large: more than " + std::to_string(bound) + " bytes") {}

void checkResultBytes(std::span<const std::string_view> texts, std::size_t maxResultBytes) {
  std::size_t bytes = 0;
  for (std::string_view text : texts) {
    if (text.size() > maxResultBytes - bytes) throw ResultTooLargeException(maxResultBytes);
    bytes += text.size();
  }
}

std::string_view& operandOf(Operands& operands, Field field) {
  switch (field) {
    case Pattern: return operands.pattern;
    case Attributes: return operands.attributes;
    case Text: return operands.text;
    case Replacement:
    case From: break;
  }
  return operands.replacement;  // FROM is a number, read apart
}

const Operation* findOperation(std::string_view word) {
  for (const Operation& operation : table)
    if (operation.word == word) return &operation;
  return nullptr;
}

std::string_view fieldName(Field field) {
  switch (field) {
    case Pattern: return "PATTERN";
    case Attributes: return "ATTRS";
    case Text: return "TEXT";
    case From: return "FROM";
    case Replacement: return "REPL";
  }
  return "?";
}

}  // namespace rak::probe
