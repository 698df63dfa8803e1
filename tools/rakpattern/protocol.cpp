#include "rakpattern/protocol.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

#include "patterns/regexp.h"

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

// What each operation takes after its word, and the names used in messages.
struct Operation {
  std::string_view word;
  std::vector<std::string_view> fields;
};

const std::vector<Operation>& operations() {
  static const std::vector<Operation> table = {
      {"compile", {"PATTERN", "ATTRS"}},
      {"find", {"PATTERN", "ATTRS", "TEXT"}},
      {"match", {"PATTERN", "ATTRS", "TEXT", "FROM"}},
      {"split", {"PATTERN", "ATTRS", "TEXT"}},
      {"replace", {"PATTERN", "ATTRS", "TEXT", "REPL"}},
      {"each", {"PATTERN", "ATTRS", "TEXT"}},
  };
  return table;
}

const Operation* findOperation(std::string_view word) {
  for (const auto& operation : operations())
    if (operation.word == word) return &operation;
  return nullptr;
}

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

void answerCompile(std::string_view pattern, std::string_view attrs, std::string& answer) {
  patterns::RegExp regexp(pattern, attrs);
  answer += "ok\t";
  appendNumber(answer, static_cast<std::int64_t>(regexp.groupCount()));
}

void answerFind(std::string_view pattern, std::string_view attrs, std::string_view text,
                std::string& answer) {
  auto offset = patterns::findPattern(text, pattern, attrs);
  answer += "ok\t";
  appendNumber(answer, offset);
}

void answerMatch(std::string_view pattern, std::string_view attrs, std::string_view text,
                 std::size_t from, std::string& answer) {
  patterns::RegExp regexp(pattern, attrs);
  // No match can start past the end of the text.
  if (from > text.size() || !regexp.search(text, from)) {
    answer += "ok\tnomatch";
    return;
  }
  answer += "ok";
  for (const auto& span : regexp.matches()) {
    answer += tab;
    appendNumber(answer, span.rm_so);
    answer += tab;
    appendNumber(answer, span.rm_eo);
  }
}

void appendList(const std::vector<std::string_view>& items, std::string& answer) {
  answer += "ok\t";
  appendNumber(answer, static_cast<std::int64_t>(items.size()));
  for (auto item : items) {
    answer += tab;
    appendHex(answer, item);
  }
}

void answerSplit(std::string_view pattern, std::string_view attrs, std::string_view text,
                 std::string& answer) {
  appendList(patterns::splitOnPattern(text, pattern, attrs), answer);
}

void answerReplace(std::string_view pattern, std::string_view attrs, std::string_view text,
                   std::string_view replacement, std::string& answer) {
  auto result = patterns::replacePattern(text, pattern, replacement, attrs);
  answer += "ok\t";
  appendHex(answer, result);
}

void answerEach(std::string_view pattern, std::string_view attrs, std::string_view text,
                std::string& answer) {
  std::vector<std::string_view> matches;
  patterns::forEachMatch(
      text, pattern,
      [&matches](std::string_view match) {
        matches.push_back(match);
        return true;
      },
      attrs);
  appendList(matches, answer);
}

// Runs a request whose fields are decoded; `args` are the operation's fields.
void dispatch(const Operation& operation, const std::vector<std::string_view>& args,
              std::size_t from, std::string& answer) {
  auto word = operation.word;
  if (word == "compile") {
    answerCompile(args[0], args[1], answer);
  } else if (word == "find") {
    answerFind(args[0], args[1], args[2], answer);
  } else if (word == "match") {
    answerMatch(args[0], args[1], args[2], from, answer);
  } else if (word == "split") {
    answerSplit(args[0], args[1], args[2], answer);
  } else if (word == "replace") {
    answerReplace(args[0], args[1], args[2], args[3], answer);
  } else {
    answerEach(args[0], args[1], args[2], answer);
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

void answerRequest(std::span<char> line, std::string& answer) {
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

  std::vector<std::string_view> args;
  std::size_t from = 0;
  for (std::size_t i = 0; i < expected; ++i) {
    auto field = fields[i + 1];
    auto name = operation->fields[i];
    if (name == "FROM") {
      auto value = parseDecimal(asView(field));
      if (!value) {
        answer += "bad\tFROM is not a decimal number: '" + printable(asView(field)) + "'";
        return;
      }
      from = *value;
      args.emplace_back();
      continue;
    }
    auto decoded = decodeHex(asView(field), field.data());
    if (!decoded.ok) {
      answer += "bad\t" + std::string(name);
      answer += decoded.oddLength ? ": odd number of hex digits"
                                  : ": not a hex digit at offset " +
                                        std::to_string(decoded.badOffset);
      return;
    }
    args.emplace_back(field.data(), decoded.length);
  }

  // Only the engine's own refusal of a pattern is an answer; any other
  // failure is a fault of the engine and must not pass for a result.
  auto start = answer.size();
  try {
    dispatch(*operation, args, from, answer);
  } catch (const patterns::RegExpException& failure) {
    answer.resize(start);
    answer += "error\t";
    answer += failure.message();
  }
}

}  // namespace rak::probe
