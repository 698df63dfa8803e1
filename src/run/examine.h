// The checks of one record, on its bytes in memory: what the run decides
// about a record once it has been read, without any file around it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "run/error_log.h"

namespace rak::run {

// How the checks ended for a record.
enum class RecordVerdict {
  TooShort,        // shorter than the four-byte prefix
  FailedDownload,  // the text holds "STATUS="
  HoldsHtml,       // the body starts like an HTML page
  Accepted,        // to be written as a converted file
};

struct RecordExamination {
  RecordVerdict verdict = RecordVerdict::TooShort;
  // Accepted records only: the converted file's name inside the output
  // folder, and the bytes to write, which lie inside the record's buffer.
  std::string outputName;
  std::span<char> body;
};

// Checks a record file's bytes (prefix included) in the run's order: length,
// status, header values and their warnings, header removal, the HTML test and
// the output name. Every line the checks produce is appended to `log`, under
// `path`. The header lines are removed in place, so `fileBytes` is changed.
RecordExamination examineRecord(std::string_view path, std::span<char> fileBytes,
                                ErrorLog& log);

}  // namespace rak::run
