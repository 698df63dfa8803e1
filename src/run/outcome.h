// How the conversion of one record ended, for the counts a person at a
// terminal is shown. Every way of skipping a record matches one log line.
#pragma once

#include <cstddef>
#include <cstdint>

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

struct RecordResult {
  RecordOutcome outcome = RecordOutcome::Converted;
  std::size_t warnings = 0;     // missing header values logged
  std::uint64_t bytesRead = 0;  // of the record file
};

}  // namespace rak::run
