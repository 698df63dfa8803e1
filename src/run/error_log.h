// The run's error log: one byte string of complete lines, each ending in
// CR LF, in the order the records were processed. It is written once, at the
// end of a complete run, and only when it is not empty.
#pragma once

#include <string>
#include <string_view>

namespace rak::run {

struct ErrorLog {
  std::string text;
};

// Appends `severity` + "[" + `path` + "] " + `what` + `detail` + CR LF. Two
// lines keep the historic "EROOR" spelling, which tools reading old logs rely on.
inline void appendLogLine(ErrorLog& log, std::string_view severity, std::string_view path,
                          std::string_view what, std::string_view detail = {}) {
  log.text.append(severity).append("[").append(path).append("] ");
  log.text.append(what).append(detail).append("\r\n");
}

inline void logRecordOpenError(ErrorLog& log, std::string_view path) {
  appendLogLine(log, "EROOR: ", path, "RAK File Open Error");
}

inline void logRecordTooShort(ErrorLog& log, std::string_view path) {
  appendLogLine(log, "ERROR: ", path, "RAK File Too Short");
}

inline void logRecordReadError(ErrorLog& log, std::string_view path) {
  appendLogLine(log, "ERROR: ", path, "RAK File Read Error");
}

inline void logRecordStatus(ErrorLog& log, std::string_view path, std::string_view status) {
  appendLogLine(log, "EROOR: ", path, "RAK File Error ", status);
}

// `key` is one of "ContentType", "LastModified", "URL", "Referer".
inline void logMissingHeaderValue(ErrorLog& log, std::string_view path, std::string_view key) {
  appendLogLine(log, "WARNING: ", path, "RAK Contains No ", key);
}

inline void logRecordHoldsHtml(ErrorLog& log, std::string_view path) {
  appendLogLine(log, "ERROR: ", path, "RAK Contains HTML");
}

inline void logOutputOpenError(ErrorLog& log, std::string_view outputPath) {
  appendLogLine(log, "ERROR: ", outputPath, "CONVED File Open Error");
}

inline void logOutputWriteError(ErrorLog& log, std::string_view outputPath) {
  appendLogLine(log, "ERROR: ", outputPath, "CONVED File Write Error");
}

}  // namespace rak::run
