#include "run/examine.h"

#include <optional>
#include <utility>

#include "run/output.h"
#include "run/record.h"
#include "run/record_keys.h"

namespace rak::run {

namespace {

MissingKeys missingKeys(const RecordHeader& header) {
  MissingKeys missing;
  if (header.contentType.empty()) missing.add(HeaderKey::ContentType);
  if (header.lastModified.empty()) missing.add(HeaderKey::LastModified);
  if (header.url.empty()) missing.add(HeaderKey::Url);
  if (header.referer.empty()) missing.add(HeaderKey::Referer);
  return missing;
}

}  // namespace

RecordVerdict examineRecord(std::string_view path, std::span<char> fileBytes,
                            const KeyScan& keyScan, ErrorLog& log, RunPatterns& patterns,
                            std::string nameStorage) {
  RecordVerdict result;
  const std::optional<std::span<char>> recordBytes = recordText(fileBytes);
  if (!recordBytes) {
    logRecordTooShort(log, path);
    result.outcome = RecordOutcome::TooShort;
    return result;
  }
  const std::span<char> text = *recordBytes;
  const RecordKeys keys = recordKeysOf(keyScan, {fileBytes.data(), fileBytes.size()});
  if (keys.status) {
    logRecordStatus(log, path, *keys.status);
    result.outcome = RecordOutcome::Status;
    return result;
  }
  const RecordHeader& header = keys.header;
  logMissingHeaderValues(log, path, header);
  result.missing = missingKeys(header);

  // Named while the header values still stand in the text: removing the
  // header lines moves the bytes they view.
  outputNameInto(nameStorage, header.url, header.referer);

  const std::span<char> body = removeHeaderLines(text, headerLinesFound(keyScan), patterns);
  if (bodyLooksLikeHtml({body.data(), body.size()})) {
    logRecordHoldsHtml(log, path);
    result.outcome = RecordOutcome::Html;
    return result;
  }
  result.outputName = std::move(nameStorage);
  result.body = body;
  return result;
}

RecordVerdict examineRecord(std::string_view path, std::span<char> fileBytes, ErrorLog& log,
                            RunPatterns& patterns) {
  const std::string_view bytes(fileBytes.data(), fileBytes.size());
  KeyScan keyScan = startKeyScan(kRecordPrefixSize);
  finishKeyScan(keyScan, bytes);
  return examineRecord(path, fileBytes, keyScan, log, patterns);
}

}  // namespace rak::run
