// Fuzzer of the record checks: any bytes as a record file, examined in
// memory as the run examines a record it has read.
//
// Besides the invariants (the output name never holds "\", "/" or ":"; the
// body is never longer than the text; every log line ends in CR LF), the
// outcome is compared with a plain byte-by-byte reading of the rules, which
// uses no pattern: the outcome, every log line, the name and the body; and
// the keys found block by block, as a read finds them, with those found in
// the whole record.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plain_text.h"
#include "run/examine.h"
#include "run/record.h"
#include "run/record_keys.h"

namespace {

using rak::run::RecordOutcome;

constexpr std::string_view kPath = "C:\\cache\\0001.dat";
constexpr std::array<std::string_view, 4> kKeys = {"ContentType", "LastModified", "URL",
                                                   "Referer"};

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "record_fuzzer: %s\n", what);
  rak::fuzzing::printBytes("input", detail);
  std::abort();
}

bool endsLine(char byte) { return byte == '\r' || byte == '\n' || byte == '\0'; }

// The end of a value that starts at `from`: the first CR, LF or NUL, or the
// end of the text.
std::size_t valueEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && !endsLine(text[from])) ++from;
  return from;
}

// Every "key=" followed by at least one value byte, left to right, each
// search going on where the last one ended: the text of the last one, key
// included; nullopt when there is none.
std::optional<std::string_view> lastKeyLine(std::string_view text, std::string_view keyEquals) {
  std::optional<std::string_view> last;
  std::size_t from = 0;
  while ((from = text.find(keyEquals, from)) != std::string_view::npos) {
    const std::size_t valueStart = from + keyEquals.size();
    const std::size_t end = valueEnd(text, valueStart);
    if (end == valueStart) {
      ++from;
      continue;
    }
    last = text.substr(from, end - from);
    from = end;
  }
  return last;
}

// The text without its first line "key=" value CR LF (at least one value
// byte, none of them CR, LF or NUL).
std::string withoutFirstKeyLine(const std::string& text, std::string_view keyEquals) {
  std::size_t from = 0;
  while ((from = text.find(keyEquals, from)) != std::string::npos) {
    const std::size_t valueStart = from + keyEquals.size();
    const std::size_t end = valueEnd(text, valueStart);
    if (end > valueStart && text.compare(end, 2, "\r\n") == 0) {
      return text.substr(0, from) + text.substr(end + 2);
    }
    ++from;
  }
  return text;
}

char lowerAscii(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : byte; }

bool startsLikeHtml(std::string_view body) {
  const std::string_view head = body.substr(0, 10);
  for (std::size_t at = 0; at + 4 <= head.size(); ++at) {
    if (lowerAscii(head[at]) == 'h' && lowerAscii(head[at + 1]) == 't' &&
        lowerAscii(head[at + 2]) == 'm' && lowerAscii(head[at + 3]) == 'l') {
      return true;
    }
  }
  return false;
}

std::string_view pieceFromEnd(const std::vector<std::string_view>& pieces, std::size_t fromEnd) {
  return pieces.size() >= fromEnd ? pieces[pieces.size() - fromEnd] : std::string_view{};
}

std::string expectedName(std::string_view url, std::string_view referer) {
  const auto refererPieces = rak::fuzzing::piecesBetween(referer, '/');
  std::string name;
  name.append(pieceFromEnd(refererPieces, 3)).append("_");
  name.append(pieceFromEnd(refererPieces, 2)).append("_");
  for (char byte : pieceFromEnd(rak::fuzzing::piecesBetween(url, '/'), 1)) {
    if (std::string_view("/:*?\"><|,;").find(byte) == std::string_view::npos) name += byte;
  }
  for (char& byte : name) {
    if (byte == '\\' || byte == ':') byte = '_';
  }
  return name;
}

struct Expected {
  RecordOutcome outcome;
  std::size_t warnings;
  std::string log;
  std::string name;
  std::string body;
};

std::string line(std::string_view severity, std::string_view what) {
  return std::string(severity) + "[" + std::string(kPath) + "] " + std::string(what) + "\r\n";
}

Expected plainReading(std::string_view file) {
  if (file.size() < 4) {
    return {RecordOutcome::TooShort, 0, line("ERROR: ", "RAK File Too Short"), {}, {}};
  }
  const std::string_view text = file.substr(4);
  if (text.find("STATUS=") != std::string_view::npos) {
    const std::string_view status = lastKeyLine(text, "STATUS=").value_or("");
    return {RecordOutcome::Status, 0,
            line("EROOR: ", "RAK File Error " + std::string(status)), {}, {}};
  }
  Expected expected{RecordOutcome::Converted, 0, {}, {}, std::string(text)};
  std::array<std::string_view, 4> values{};
  for (std::size_t key = 0; key < kKeys.size(); ++key) {
    const std::string keyEquals = std::string(kKeys[key]) + "=";
    if (auto found = lastKeyLine(text, keyEquals)) values[key] = found->substr(keyEquals.size());
    if (values[key].empty()) {
      expected.log += line("WARNING: ", "RAK Contains No " + std::string(kKeys[key]));
      ++expected.warnings;
    }
  }
  for (std::string_view key : kKeys) {
    expected.body = withoutFirstKeyLine(expected.body, std::string(key) + "=");
  }
  if (startsLikeHtml(expected.body)) {
    expected.outcome = RecordOutcome::Html;
    expected.log += line("ERROR: ", "RAK Contains HTML");
    expected.body.clear();
    return expected;
  }
  expected.name = expectedName(values[2], values[3]);
  return expected;
}

void checkLogLines(std::string_view log) {
  std::size_t start = 0;
  while (start < log.size()) {
    const std::size_t end = log.find("\r\n", start);
    if (end == std::string_view::npos) fail("a log line does not end in CR LF", log);
    const std::string_view logLine = log.substr(start, end - start);
    if (logLine.find('\n') != std::string_view::npos) fail("a log line holds an LF", log);
    start = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  std::string buffer = file;
  rak::run::ErrorLog log;
  // Kept from input to input, as a run keeps them from record to record.
  static rak::run::RunPatterns patterns = rak::run::compileRunPatterns();
  const rak::run::RecordVerdict examined =
      rak::run::examineRecord(kPath, {buffer.data(), buffer.size()}, log, patterns);

  checkLogLines(log.text);
  const std::string_view name = examined.outputName;
  if (name.find_first_of("\\/:") != std::string_view::npos) fail("a separator in the name", name);
  const std::string_view body(examined.body.data(), examined.body.size());
  if (size >= 4 && body.size() > size - 4) fail("the body is longer than the text", file);
  if (examined.outcome != RecordOutcome::Converted && !body.empty()) {
    fail("a body for a skipped record", file);
  }

  const Expected expected = plainReading(file);
  if (examined.outcome != expected.outcome) fail("outcome differs", file);
  if (examined.missing.count() != expected.warnings) fail("warning count differs", file);
  if (log.text != expected.log) fail("log differs", file);
  if (name != expected.name) fail("name differs", file);
  if (expected.outcome == RecordOutcome::Converted && body != expected.body) fail("body differs", file);

  // The keys found as a read finds them, a block at a time (here of 1 to 64
  // bytes, as the first byte says), give the same examination.
  const std::size_t block = size == 0 ? 1 : data[0] % 64 + 1;
  std::string blockBuffer = file;
  rak::run::KeyScan scan = rak::run::startKeyScan(rak::run::kRecordPrefixSize);
  for (std::size_t read = block; read < size; read += block) {
    rak::run::scanKeys(scan, std::string_view(blockBuffer).substr(0, read));
  }
  rak::run::finishKeyScan(scan, blockBuffer);
  rak::run::ErrorLog blockLog;
  const rak::run::RecordVerdict inBlocks = rak::run::examineRecord(
      kPath, {blockBuffer.data(), blockBuffer.size()}, scan, blockLog, patterns);
  const std::string_view blockLogText = blockLog.text, logText = log.text;
  if (inBlocks.outcome != examined.outcome || blockLogText != logText ||
      inBlocks.outputName != examined.outputName ||
      std::string_view(inBlocks.body.data(), inBlocks.body.size()) != body) {
    fail("the keys found block by block examine otherwise", file);
  }
  return 0;
}
