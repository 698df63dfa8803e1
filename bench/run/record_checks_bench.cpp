// The work a run does on a big record between reading it and writing it: the
// status search, the four header values, the header removal and the HTML
// test, on a 64 MB record text held in memory (no file system in the way).
// Beside it, the status and the header values alone,
// and the cost of the same five whole-text searches done with plain
// memmem and with memchr on the key's first byte, to show how much of the
// pattern work is the search for the key itself.
//
// Two bodies, neither with a CR or LF: random bytes, where every byte value
// is as frequent as any other, and lower-case plain text, where the keys'
// capital first letters never occur.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "run/record.h"
#include "run/record_keys.h"

namespace {

constexpr std::size_t kBodySize = 64 * 1000 * 1000;
constexpr const auto& kKeys = rak::run::kRecordKeys;

std::string header() {
  return "ContentType=application/octet-stream\r\n"
         "LastModified=Sat, 01 Jan 2000 00:00:00 GMT\r\n"
         "URL=http://img.bench.example/assets/r000001.bin?v=1\r\n"
         "Referer=http://www.bench.example/site1/page.html\r\n";
}

// No key may occur in the body, or it would change the header values.
void breakKeys(std::string& body) {
  for (const std::string_view key : kKeys) {
    for (std::size_t at = body.find(key); at != std::string::npos; at = body.find(key, at)) {
      body[at] = '_';
    }
  }
}

std::string randomBody() {
  std::string body(kBodySize, '\0');
  std::uint64_t state = 0x243F6A8885A308D3ULL;
  for (char& byte : body) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    byte = static_cast<char>(state >> 56);
    if (byte == '\r' || byte == '\n') byte = ' ';
  }
  breakKeys(body);
  // The body must not look like a page to the HTML test.
  std::memcpy(body.data(), "0123456789", 10);
  return body;
}

std::string textBody() {
  constexpr std::array<std::string_view, 8> words = {"the ",   "cache ", "record ", "holds ",
                                                     "bytes ", "of ",    "a ",      "page "};
  std::string body;
  body.reserve(kBodySize + 16);
  std::uint64_t state = 0x13198A2E03707344ULL;
  while (body.size() < kBodySize) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    body += words[state >> 61];
  }
  body.resize(kBodySize);
  return body;
}

const std::string& recordText(bool text) {
  static const std::string random = header() + randomBody();
  static const std::string plain = header() + textBody();
  return text ? plain : random;
}

void setBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}

// Everything the run does to the text of an accepted record: the status and
// the header values from one pass, the header lines it found cut, the HTML
// test.
void BM_RecordChecks(benchmark::State& state) {
  std::string text = recordText(state.range(0) != 0);
  const std::string head = text.substr(0, 1024);
  rak::run::RunPatterns patterns = rak::run::compileRunPatterns();  // as a run keeps them
  for (auto _ : state) {
    // Header removal moves the header bytes in place; put them back.
    std::memcpy(text.data(), head.data(), head.size());
    const std::string_view view(text);
    rak::run::KeyScan scan = rak::run::startKeyScan(0);
    rak::run::finishKeyScan(scan, view);
    rak::run::RecordKeys keys = rak::run::recordKeysOf(scan, view);
    benchmark::DoNotOptimize(keys);
    const std::span<char> body = rak::run::removeHeaderLines(
        std::span<char>(text), rak::run::headerLinesFound(scan), patterns);
    benchmark::DoNotOptimize(rak::run::bodyLooksLikeHtml({body.data(), body.size()}));
  }
  setBytes(state, text.size());
}

void BM_FindRecordKeys(benchmark::State& state) {
  const std::string_view text = recordText(state.range(0) != 0);
  for (auto _ : state) {
    rak::run::RecordKeys keys = rak::run::findRecordKeys(text);
    benchmark::DoNotOptimize(keys);
  }
  setBytes(state, text.size());
}

// The five whole-text searches for the keys alone, past the header. The bytes
// counted are those of one pass, as for the record checks, which also make
// five passes.
void BM_FiveKeysMemmem(benchmark::State& state) {
  const std::string_view body = std::string_view(recordText(state.range(0) != 0)).substr(512);
  for (auto _ : state) {
    for (const std::string_view key : kKeys) {
      benchmark::DoNotOptimize(memmem(body.data(), body.size(), key.data(), key.size()));
    }
  }
  setBytes(state, body.size());
}

const char* findWithMemchr(std::string_view text, std::string_view key) {
  const char* at = text.data();
  const char* const last = text.data() + text.size() - key.size();
  while (at <= last) {
    at = static_cast<const char*>(std::memchr(at, key[0], static_cast<std::size_t>(last - at) + 1));
    if (at == nullptr) return nullptr;
    if (std::memcmp(at, key.data(), key.size()) == 0) return at;
    ++at;
  }
  return nullptr;
}

void BM_FiveKeysMemchr(benchmark::State& state) {
  const std::string_view body = std::string_view(recordText(state.range(0) != 0)).substr(512);
  for (auto _ : state) {
    for (const std::string_view key : kKeys) benchmark::DoNotOptimize(findWithMemchr(body, key));
  }
  setBytes(state, body.size());
}

// Tests the key's first and last byte at 16 positions at once with the
// compilers' vector extension (g++ and clang++ alike; plain SSE2 on x86-64),
// and compares the whole key only where both agree.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

const char* findWithFirstAndLast(std::string_view text, std::string_view key) {
  const std::size_t span = key.size() - 1;
  Bytes16 first;
  Bytes16 last;
  for (int lane = 0; lane < 16; ++lane) {
    first[lane] = static_cast<unsigned char>(key.front());
    last[lane] = static_cast<unsigned char>(key.back());
  }
  std::size_t at = 0;
  for (; at + span + 16 <= text.size(); at += 16) {
    Bytes16 head;
    Bytes16 tail;
    std::memcpy(&head, text.data() + at, 16);
    std::memcpy(&tail, text.data() + at + span, 16);
    const auto both = (head == first) & (tail == last);
    std::uint64_t halves[2];
    std::memcpy(halves, &both, 16);
    if ((halves[0] | halves[1]) == 0) continue;
    for (std::size_t lane = 0; lane < 16; ++lane) {
      if (both[lane] != 0 && std::memcmp(text.data() + at + lane, key.data(), key.size()) == 0) {
        return text.data() + at + lane;
      }
    }
  }
  for (; at + key.size() <= text.size(); ++at) {
    if (std::memcmp(text.data() + at, key.data(), key.size()) == 0) return text.data() + at;
  }
  return nullptr;
}

void BM_FiveKeysFirstAndLast(benchmark::State& state) {
  const std::string_view body = std::string_view(recordText(state.range(0) != 0)).substr(512);
  for (auto _ : state) {
    for (const std::string_view key : kKeys) {
      benchmark::DoNotOptimize(findWithFirstAndLast(body, key));
    }
  }
  setBytes(state, body.size());
}

// Argument 0: random body; 1: plain text body.
BENCHMARK(BM_RecordChecks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRecordKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveKeysMemmem)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveKeysMemchr)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveKeysFirstAndLast)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
