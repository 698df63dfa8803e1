// The checks of one record, on its bytes in memory: what the run decides
// about a record once it has been read, without any file around it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "run/error_log.h"
#include "run/outcome.h"
#include "run/record_keys.h"
#include "run/run_patterns.h"

namespace rak::run {

struct RecordExamination {
  // How the checks ended: TooShort, Status or Html when one of them skipped
  // the record; Converted when it is to be written as a converted file.
  RecordOutcome outcome = RecordOutcome::Converted;
  std::size_t warnings = 0;  // missing header values logged
  // Records to be written only: the converted file's name inside the output
  // folder, and the bytes to write, which lie inside the record's buffer.
  std::string outputName;
  std::span<char> body;
};

// Checks a record file's bytes (prefix included) in the run's order: length,
// status, header values and their warnings, header removal, the HTML test and
// the output name, searching with the run's `patterns`. Every line the
// checks produce is appended to `log`, under `path`. The header lines are
// removed in place, so `fileBytes` is changed.
RecordExamination examineRecord(std::string_view path, std::span<char> fileBytes, ErrorLog& log,
                                RunPatterns& patterns);
// The same, with the keys that reading the record found in `fileBytes` (a
// finished scan of them), so that they are not looked for again.
RecordExamination examineRecord(std::string_view path, std::span<char> fileBytes,
                                const KeyScan& keys, ErrorLog& log, RunPatterns& patterns);

}  // namespace rak::run
