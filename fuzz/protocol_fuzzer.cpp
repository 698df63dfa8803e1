// Fuzzer of rakpattern's line protocol: any bytes, cut into request lines as
// the tool cuts its standard input, each answered by the protocol core.
//
// Every line must get exactly one answer line, of the form its first word
// promises ("ok" with the fields of the operation, "error MESSAGE" or
// "bad DESCRIPTION"), and nothing else may happen: no failure leaves the
// core. Requests whose pattern and text would make a search slow by
// themselves (counted repeats that multiply the program, back-references on
// long texts) are left out, as the pattern fuzzer leaves them out: the engine
// is not what is tested here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pattern_shape.h"
#include "plain_text.h"
#include "rakpattern/protocol.h"

namespace {

constexpr std::uint64_t kMaxRepeatProduct = 20;
constexpr std::uint64_t kMaxSearchWork = std::uint64_t{1} << 22;

[[noreturn]] void fail(const char* what, std::string_view request, std::string_view answer) {
  std::fprintf(stderr, "protocol_fuzzer: %s\n", what);
  rak::fuzzing::printBytes("request", request);
  std::fprintf(stderr, "  answer: %.*s\n", static_cast<int>(answer.size()), answer.data());
  std::abort();
}

std::vector<std::string_view> fieldsOf(std::string_view text) {
  return rak::fuzzing::piecesBetween(text, '\t');
}

// The decoded bytes of a hex field, or nothing when it is not hex (the core
// then answers "bad" at once).
std::string decoded(std::string_view field) {
  std::string bytes(field.size() / 2, '\0');
  const rak::probe::HexDecoding result = rak::probe::decodeHex(field, bytes.data());
  bytes.resize(result.ok ? result.length : 0);
  return bytes;
}

bool searchStaysFast(std::string_view request) {
  const std::vector<std::string_view> fields = fieldsOf(request);
  if (fields.size() < 4) return true;  // compile, or a malformed request
  const rak::fuzzing::PatternShape shape =
      rak::fuzzing::shapeOf(decoded(fields[1]), kMaxRepeatProduct);
  if (shape.repeatProduct > kMaxRepeatProduct) return false;
  const std::size_t textSize = fields[3].size() / 2;
  if (shape.backReference) {
    return rak::fuzzing::backtrackingStaysFast(shape) &&
           textSize <= rak::fuzzing::backtrackTextLimit(shape);
  }
  return textSize * (fields[1].size() / 2 + 1) * shape.repeatProduct <= kMaxSearchWork;
}

bool isNumber(std::string_view field, bool signedNumber) {
  if (signedNumber && !field.empty() && field[0] == '-') field.remove_prefix(1);
  if (field.empty()) return false;
  for (char byte : field) {
    if (byte < '0' || byte > '9') return false;
  }
  return true;
}

bool isLowerHex(std::string_view field) {
  if (field.size() % 2 != 0) return false;
  for (char byte : field) {
    if (!((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f'))) return false;
  }
  return true;
}

// "ok N ITEM1 ... ITEMN", the items in hex.
bool isList(const std::vector<std::string_view>& fields) {
  if (fields.size() < 2 || !isNumber(fields[1], false)) return false;
  if (fields[1] != std::to_string(fields.size() - 2)) return false;
  for (std::size_t i = 2; i < fields.size(); ++i) {
    if (!isLowerHex(fields[i])) return false;
  }
  return true;
}

bool isOkAnswer(std::string_view operation, const std::vector<std::string_view>& fields) {
  if (operation == "compile") return fields.size() == 2 && isNumber(fields[1], false);
  if (operation == "find") return fields.size() == 2 && isNumber(fields[1], true);
  if (operation == "replace") return fields.size() == 2 && isLowerHex(fields[1]);
  if (operation == "split" || operation == "each") return isList(fields);
  if (operation == "match") {
    if (fields.size() == 2 && fields[1] == "nomatch") return true;
    if (fields.size() < 3 || fields.size() % 2 == 0) return false;
    for (std::size_t i = 1; i < fields.size(); ++i) {
      if (!isNumber(fields[i], true)) return false;
    }
    return true;
  }
  return false;
}

void checkAnswer(std::string_view request, std::string_view answer) {
  if (answer.find('\n') != std::string_view::npos) fail("an answer of more than one line", request, answer);
  const std::vector<std::string_view> fields = fieldsOf(answer);
  const std::string_view word = fields[0];
  if (word == "ok") {
    if (!isOkAnswer(fieldsOf(request)[0], fields)) fail("a malformed ok answer", request, answer);
  } else if (word == "error" || word == "bad") {
    if (fields.size() < 2 || fields[1].empty()) fail("a failure without its text", request, answer);
  } else {
    fail("an answer of no known kind", request, answer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t begin = 0;
  while (begin < input.size()) {
    std::size_t end = input.find('\n', begin);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view request = input.substr(begin, end - begin);
    begin = end + 1;
    if (!searchStaysFast(request)) continue;
    std::string line(request);
    std::string answer;
    rak::probe::answerRequest({line.data(), line.size()}, answer);
    checkAnswer(request, answer);
  }
  return 0;
}
