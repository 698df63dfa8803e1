// rakgen: writes a synthetic record cache for timing whole conversion runs.
//
//   rakgen <folder> small [count] [seed]
//   rakgen <folder> medium [count] [seed]
//   rakgen <folder> big [megabytes] [seed]
//
// The folder receives cache/ (the record files), setting.txt, target.txt and
// expected.txt (record count, record bytes, body bytes, largest record), so a
// run's output can be checked and its throughput computed.
//
// "small": many records (50,000 by default) of 1 to 10 KB; "medium": 2,000
// records of 5 to 200 KB; both with bodies of mixed bytes (binary, text, CR
// and LF). "big": 200 records of about the given size in all (1000 MB by
// default): three of them with bodies of 50 MiB that hold no CR and no LF
// (two of random bytes, one of plain text), which make every header search
// run over the whole record without a line end to stop at; the other 197
// share the rest with mixed bodies.
//
// Every record is convertible: the four header lines are well formed, and
// no body holds a header key, "STATUS=", or "html" among its first 10 bytes.
// The same arguments always give the same bytes.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// xoshiro256**, seeded by splitmix64: fast and the same on every platform,
// unlike the distributions of <random>.
struct Rng {
  std::array<std::uint64_t, 4> state{};

  explicit Rng(std::uint64_t seed) {
    for (auto& word : state) {
      seed += 0x9E3779B97F4A7C15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      word = z ^ (z >> 31);
    }
  }

  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  std::uint64_t next() {
    const std::uint64_t result = rotl(state[1] * 5, 7) * 9;
    const std::uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = rotl(state[3], 45);
    return result;
  }

  // A value in [low, high].
  std::uint64_t between(std::uint64_t low, std::uint64_t high) {
    return low + next() % (high - low + 1);
  }
};

void appendRandomBytes(std::string& out, std::size_t count, Rng& rng) {
  const std::size_t start = out.size();
  out.resize(start + count);
  char* at = out.data() + start;
  std::size_t left = count;
  while (left > 0) {
    std::uint64_t word = rng.next();
    const std::size_t take = std::min<std::size_t>(left, 8);
    for (std::size_t i = 0; i < take; ++i) {
      at[i] = static_cast<char>(word & 0xFF);
      word >>= 8;
    }
    at += take;
    left -= take;
  }
}

constexpr std::array<std::string_view, 24> kWords = {
    "the",    "cache",  "record", "holds", "bytes",   "of",    "a",      "page",
    "image",  "style",  "sheet",  "font",  "script",  "with",  "data",   "from",
    "server", "every",  "block",  "read",  "written", "plain", "folder", "name"};

void appendText(std::string& out, std::size_t count, Rng& rng) {
  const std::size_t end = out.size() + count;
  while (out.size() < end) {
    out += kWords[rng.next() % kWords.size()];
    out += (rng.next() % 13 == 0) ? ". " : " ";
  }
  out.resize(end);
}

// Small bodies mix runs of binary, text and line breaks.
void appendMixedBody(std::string& out, std::size_t count, Rng& rng) {
  const std::size_t end = out.size() + count;
  while (out.size() < end) {
    const std::size_t run = std::min<std::size_t>(rng.between(16, 400), end - out.size());
    switch (rng.next() % 3) {
      case 0: appendRandomBytes(out, run, rng); break;
      case 1: appendText(out, run, rng); break;
      default:
        appendText(out, run, rng);
        out.back() = '\n';
        if (out.size() >= 2) out[out.size() - 2] = '\r';
        break;
    }
  }
}

// Overwrites the first byte of every "html", in any letter case, that starts
// within the first 10 bytes, so that the body is not taken for a page.
void breakHtmlAtStart(std::string& body) {
  constexpr std::string_view word = "html";
  for (std::size_t at = 0; at < 10 && at + word.size() <= body.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(body[at + i])) == word[i];
    }
    if (same) body[at] = '_';
  }
}

// Keeps the body from changing what the run decides about the record: no
// header key or "STATUS=" anywhere (each would change a value or reject the
// record), no "html" at the start. "_" occurs in none of these words, so
// overwriting a first byte with it cannot make a new occurrence.
void makeBodyNeutral(std::string& body) {
  constexpr std::array<std::string_view, 5> keys = {"ContentType=", "LastModified=", "URL=",
                                                     "Referer=", "STATUS="};
  for (const std::string_view key : keys) {
    for (std::size_t at = body.find(key); at != std::string::npos; at = body.find(key, at)) {
      body[at] = '_';
    }
  }
  breakHtmlAtStart(body);
}

void removeLineBreaks(std::string& body) {
  std::replace(body.begin(), body.end(), '\r', ' ');
  std::replace(body.begin(), body.end(), '\n', ' ');
}

std::string headerLines(std::size_t index, std::string_view contentType) {
  char number[32];
  std::snprintf(number, sizeof number, "%06zu", index);
  std::string header;
  header += "ContentType=";
  header += contentType;
  header += "\r\nLastModified=Sat, 01 Jan 2000 00:00:00 GMT\r\n";
  header += "URL=http://img.bench.example/assets/r";
  header += number;
  header += ".bin?v=1\r\n";
  header += "Referer=http://www.bench.example/site";
  header += std::to_string(index % 97);
  header += "/page.html\r\n";
  return header;
}

std::string recordName(std::size_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "r%06zu.dat", index);
  return name;
}

struct Totals {
  std::size_t records = 0;
  std::uint64_t recordBytes = 0;
  std::uint64_t bodyBytes = 0;
  std::uint64_t largestRecord = 0;
};

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::cerr << "rakgen: cannot write " << path << "\n";
    std::exit(1);
  }
}

// One record file: the four-byte prefix, the header lines, the body.
void writeRecord(const std::filesystem::path& cache, std::size_t index, std::string_view header,
                 std::string_view body, Rng& rng, std::string& targets, Totals& totals) {
  std::string record;
  record.reserve(4 + header.size() + body.size());
  appendRandomBytes(record, 4, rng);
  record += header;
  record += body;
  const std::string name = recordName(index);
  writeFile(cache / name, record);
  targets += name;
  targets += "\r\n";
  totals.records += 1;
  totals.recordBytes += record.size();
  totals.bodyBytes += body.size();
  totals.largestRecord = std::max<std::uint64_t>(totals.largestRecord, record.size());
}

constexpr std::array<std::string_view, 5> kContentTypes = {
    "image/png", "image/jpeg", "text/css", "application/javascript", "font/woff2"};

// Records whose whole size, header and prefix included, lies in [low, high].
Totals writeMixedSet(const std::filesystem::path& cache, std::size_t count, std::size_t low,
                     std::size_t high, Rng& rng, std::string& targets) {
  Totals totals;
  std::string body;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string header = headerLines(i, kContentTypes[i % kContentTypes.size()]);
    const std::size_t overhead = 4 + header.size();
    body.clear();
    appendMixedBody(body, rng.between(low, high) - overhead, rng);
    makeBodyNeutral(body);
    writeRecord(cache, i, header, body, rng, targets, totals);
  }
  return totals;
}

constexpr std::size_t kBigRecords = 200;
constexpr std::size_t kLongLines = 3;
constexpr std::size_t kLongLineBody = 50 * 1024 * 1024;

// A body of `size` bytes without CR or LF: random bytes, or plain text.
void appendLongLine(std::string& body, std::size_t size, bool text, Rng& rng) {
  if (text) {
    appendText(body, size, rng);
  } else {
    appendRandomBytes(body, size, rng);
    removeLineBreaks(body);
  }
}

// The long-line records stand first, in the middle and last of the list.
bool isLongLineRecord(std::size_t index) {
  return index == 0 || index == kBigRecords / 2 || index == kBigRecords - 1;
}

Totals writeBigSet(const std::filesystem::path& cache, std::size_t megabytes, Rng& rng,
                   std::string& targets) {
  Totals totals;
  const std::size_t total = megabytes * 1000 * 1000;
  const std::size_t rest = total > kLongLines * kLongLineBody ? total - kLongLines * kLongLineBody : 0;
  const std::size_t mixedSize = std::max<std::size_t>(rest / (kBigRecords - kLongLines), 1000);
  std::size_t longLines = 0;
  std::string body;
  for (std::size_t i = 0; i < kBigRecords; ++i) {
    body.clear();
    const bool longLine = isLongLineRecord(i);
    if (longLine) {
      appendLongLine(body, kLongLineBody, longLines++ == kLongLines - 1, rng);
    } else {
      // Within a quarter of the mean either way.
      appendMixedBody(body, rng.between(mixedSize * 3 / 4, mixedSize * 5 / 4), rng);
    }
    makeBodyNeutral(body);
    writeRecord(cache, i, headerLines(i, longLine ? "application/octet-stream" : "image/png"), body,
                rng, targets, totals);
  }
  return totals;
}

[[noreturn]] void usage() {
  std::cerr << "usage: rakgen <folder> small [count=50000] [seed=1]\n"
               "       rakgen <folder> medium [count=2000] [seed=1]\n"
               "       rakgen <folder> big [megabytes=1000] [seed=1]\n";
  std::exit(2);
}

std::size_t numberArgument(int argc, char** argv, int index, std::size_t fallback) {
  if (index >= argc) return fallback;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(argv[index], &end, 10);
  if (end == argv[index] || *end != '\0' || value == 0) usage();
  return static_cast<std::size_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) usage();
  const std::filesystem::path folder = argv[1];
  const std::string_view set = argv[2];
  if (set != "small" && set != "medium" && set != "big") usage();
  const std::size_t amount =
      numberArgument(argc, argv, 3, set == "small" ? 50000 : set == "medium" ? 2000 : 1000);
  const std::size_t seed = numberArgument(argc, argv, 4, 1);

  const std::filesystem::path cache = folder / "cache";
  std::filesystem::create_directories(cache);
  Rng rng(seed);
  std::string targets;
  const Totals totals =
      set == "small"    ? writeMixedSet(cache, amount, 1000, 10000, rng, targets)
      : set == "medium" ? writeMixedSet(cache, amount, 5000, 200000, rng, targets)
                        : writeBigSet(cache, amount, rng, targets);

  writeFile(folder / "setting.txt", "# synthetic cache\r\nrakbase=cache\r\noutbase=out\r\n");
  writeFile(folder / "target.txt", targets);
  const std::string expected = "records " + std::to_string(totals.records) + "\nrecord_bytes " +
                               std::to_string(totals.recordBytes) + "\nbody_bytes " +
                               std::to_string(totals.bodyBytes) + "\nlargest_record " +
                               std::to_string(totals.largestRecord) + "\n";
  writeFile(folder / "expected.txt", expected);
  std::cout << expected;
  return 0;
}
