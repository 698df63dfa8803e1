// What the run decides about one record: how its conversion ends, the
// header keys it warns about, and for a record to be written its output
// name and body. The run counts it for a person at a terminal; a tool that
// predicts the run makes a row of it. Every way of skipping a record
// matches one log line.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fs/file_times.h"

namespace rak::run {

enum class RecordOutcome {
  Converted,
  Status,            // "RAK File Error STATUS=..."
  Html,              // "RAK Contains HTML"
  TooShort,          // "RAK File Too Short"
  OpenError,         // "RAK File Open Error"
  ReadError,         // "RAK File Read Error"
  OutputOpenError,   // "CONVED File Open Error"
  OutputWriteError,  // "CONVED File Write Error"; the last (see below)
};

// The enumerators count up from 0 without gaps, so the counts kept per
// outcome are indexed by them; a new last outcome takes this one's place.
inline constexpr RecordOutcome kLastRecordOutcome = RecordOutcome::OutputWriteError;
inline constexpr std::size_t kRecordOutcomeCount = static_cast<std::size_t>(kLastRecordOutcome) + 1;

// The header keys in the order their warnings are logged.
enum class HeaderKey { ContentType, LastModified, Url, Referer };
inline constexpr std::array<std::string_view, 4> kHeaderKeyNames = {"ContentType", "LastModified",
                                                                    "URL", "Referer"};

// The header keys a record has no value for, one bit a key.
struct MissingKeys {
  std::uint8_t bits = 0;

  void add(HeaderKey key) {
    bits = static_cast<std::uint8_t>(bits | (1u << static_cast<unsigned>(key)));
  }
  bool has(HeaderKey key) const { return (bits >> static_cast<unsigned>(key)) & 1u; }
  std::size_t count() const { return static_cast<std::size_t>(std::popcount(bits)); }
};

struct RecordVerdict {
  RecordOutcome outcome = RecordOutcome::Converted;
  MissingKeys missing{};        // each logged as a warning
  std::uint64_t bytesRead = 0;  // of the record file
  fs::FileTimes times{};        // the record file's, taken before it was read
  // Read keeping its last-access time (fs::FileMode::ReadKeepingAccessTime)
  // only: the read moved that time all the same and it could not be put
  // back, so the record's time now is no longer `times`' (see
  // fs::File::accessTimeMoved). False for the run's own reads, and for a
  // record that could not be opened.
  bool accessTimeMoved = false;
  // Records to be written only: the converted file's name inside the output
  // folder, and the bytes to write, which lie inside the record's buffer
  // until the next record is read there.
  std::string outputName;
  std::span<char> body;
};

}  // namespace rak::run
