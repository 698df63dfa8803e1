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

// Checks a record file's bytes (prefix included) in the run's order: length,
// status, header values and their warnings, header removal, the HTML test and
// the output name, searching with the run's `patterns`. Every line the
// checks produce is appended to `log`, under `path`. The header lines are
// removed in place, so `fileBytes` is changed. The verdict's outcome is
// TooShort, Status or Html when a check skipped the record, Converted when
// it is to be written; its times and bytes read are the reader's to fill.
RecordVerdict examineRecord(std::string_view path, std::span<char> fileBytes, ErrorLog& log,
                            RunPatterns& patterns);
// The same, with the keys that reading the record found in `fileBytes` (a
// finished scan of them), so that they are not looked for again, and the
// output name made in `nameStorage`, whose storage the verdict's name then
// holds: the walk hands each verdict's name back for the next record, so
// that names are not given storage of their own.
RecordVerdict examineRecord(std::string_view path, std::span<char> fileBytes, const KeyScan& keys,
                            ErrorLog& log, RunPatterns& patterns, std::string nameStorage = {});

}  // namespace rak::run
