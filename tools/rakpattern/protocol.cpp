#include "rakpattern/protocol.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

#include "patterns/regexp.h"
#include "rakpattern/operations.h"

namespace rak::probe {
namespace {

constexpr char tab = '\t';

// Nibble value of every byte, or -1 for a byte that is not a hex digit.
constexpr std::array<std::int8_t, 256> makeNibbleTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& value : table) value = -1;
  for (int digit = 0; digit < 10; ++digit) table['0' + digit] = static_cast<std::int8_t>(digit);
  for (int letter = 0; letter < 6; ++letter) {
    table['a' + letter] = static_cast<std::int8_t>(10 + letter);
    table['A' + letter] = static_cast<std::int8_t>(10 + letter);
  }
  return table;
}
constexpr auto nibbleOf = makeNibbleTable();

// The two lowercase digits of every byte value, side by side.
constexpr std::array<char, 512> makeDigitPairs() {
  constexpr char digits[] = "0123456789abcdef";
  std::array<char, 512> pairs{};
  for (int value = 0; value < 256; ++value) {
    pairs[2 * value] = digits[value >> 4];
    pairs[2 * value + 1] = digits[value & 15];
  }
  return pairs;
}
constexpr auto digitPairs = makeDigitPairs();

std::string_view asView(std::span<char> field) { return {field.data(), field.size()}; }

// A short, printable form of a word the client sent, for a message.
std::string printable(std::string_view word) {
  constexpr std::size_t shown = 40;
  std::string out;
  for (std::size_t i = 0; i < word.size() && i < shown; ++i) {
    auto byte = static_cast<unsigned char>(word[i]);
    if (byte >= 0x20 && byte < 0x7f) {
      out += static_cast<char>(byte);
    } else {
      out += "\\x";
      out.append(&digitPairs[2 * byte], 2);
    }
  }
  if (word.size() > shown) out += "...";
  return out;
}

void appendNumber(std::string& out, std::int64_t value) {
  std::array<char, 24> digits{};
  auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

void appendList(const std::vector<std::string_view>& items, std::string& answer) {
  answer += "ok\t";
  appendNumber(answer, static_cast<std::int64_t>(items.size()));
  for (auto item : items) {
    answer += tab;
    appendHex(answer, item);
  }
}

void appendResult(const Result& result, std::string& answer) {
  switch (result.kind) {
    case Result::Kind::Groups:
    case Result::Kind::Offset:
      answer += "ok\t";
      appendNumber(answer, result.number);
      return;
    case Result::Kind::NoMatch: answer += "ok\tnomatch"; return;
    case Result::Kind::Spans:
      answer += "ok";
      for (const auto& span : result.spans) {
        answer += tab;
        appendNumber(answer, span.rm_so);
        answer += tab;
        appendNumber(answer, span.rm_eo);
      }
      return;
    case Result::Kind::Pieces:
    case Result::Kind::Matches: appendList(result.items, answer); return;
    case Result::Kind::Replaced:
      answer += "ok\t";
      appendHex(answer, result.replaced);
      return;
  }
}

}  // namespace

void appendHex(std::string& out, std::string_view bytes) {
  auto start = out.size();
  out.resize(start + 2 * bytes.size());
  char* write = out.data() + start;
  for (char byte : bytes) {
    const char* pair = &digitPairs[2 * static_cast<unsigned char>(byte)];
    write[0] = pair[0];
    write[1] = pair[1];
    write += 2;
  }
}

HexDecoding decodeHex(std::string_view hex, char* out) {
  HexDecoding result;
  if (hex.size() % 2 != 0) {
    result.oddLength = true;
    result.badOffset = hex.size();
    return result;
  }
  const auto* digits = reinterpret_cast<const unsigned char*>(hex.data());
  std::size_t count = hex.size() / 2;
  for (std::size_t i = 0; i < count; ++i) {
    int high = nibbleOf[digits[2 * i]];
    int low = nibbleOf[digits[2 * i + 1]];
    if ((high | low) < 0) {
      result.badOffset = 2 * i + (high < 0 ? 0 : 1);
      return result;
    }
    out[i] = static_cast<char>((high << 4) | low);
  }
  result.ok = true;
  result.length = count;
  return result;
}

std::optional<std::size_t> parseDecimal(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::size_t value = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    auto next = static_cast<std::size_t>(digit - '0');
    if (value > (std::numeric_limits<std::size_t>::max() - next) / 10) return std::nullopt;
    value = value * 10 + next;
  }
  return value;
}

std::vector<std::span<char>> splitFields(std::span<char> line) {
  std::vector<std::span<char>> fields;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == tab) {
      fields.push_back(line.subspan(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

void answerRequest(std::span<char> line, std::string& answer, std::size_t maxResultBytes) {
  if (line.empty()) {
    answer += "bad\tempty request";
    return;
  }
  auto fields = splitFields(line);
  auto word = asView(fields[0]);
  const Operation* operation = findOperation(word);
  if (operation == nullptr) {
    answer += "bad\tunknown operation '" + printable(word) + "'";
    return;
  }
  auto expected = operation->fields.size();
  if (fields.size() - 1 != expected) {
    answer += "bad\t" + std::string(word) + " takes " + std::to_string(expected) +
              " fields after the operation, not " + std::to_string(fields.size() - 1);
    return;
  }

  Operands operands;
  for (std::size_t i = 0; i < expected; ++i) {
    auto field = fields[i + 1];
    const Field kind = operation->fields[i];
    if (kind == Field::From) {
      auto value = parseDecimal(asView(field));
      if (!value) {
        answer += "bad\tFROM is not a decimal number: '" + printable(asView(field)) + "'";
        return;
      }
      operands.from = *value;
      continue;
    }
    auto decoded = decodeHex(asView(field), field.data());
    if (!decoded.ok) {
      answer += "bad\t" + std::string(fieldName(kind));
      answer += decoded.oddLength ? ": odd number of hex digits"
                                  : ": not a hex digit at offset " +
                                        std::to_string(decoded.badOffset);
      return;
    }
    operandOf(operands, kind) = std::string_view(field.data(), decoded.length);
  }

  // Only the engine's own refusal of a pattern, and a result past the bound,
  // are answers; any other failure is a fault of the engine and must not
  // pass for a result.
  try {
    appendResult(operation->run(operands, maxResultBytes), answer);
  } catch (const patterns::RegExpException& failure) {
    answer += "error\t";
    answer += failure.message();
  } catch (const ResultTooLargeException& failure) {
    answer += "error\t";
    answer += failure.message();
  }
}

}  // namespace rak::probe
