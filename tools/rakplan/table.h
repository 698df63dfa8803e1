// The plan's rows as text: tab-separated values with a header row, or
// comma-separated values quoted as RFC 4180 says.
//
// Every field is escaped first, the same way in both forms, so that no byte
// of a name can break a row or reach a terminal as a control: a backslash is
// "\\", a tab "\t", CR "\r", LF "\n", a double quote in tab-separated rows
// "\"", and every other control byte, every byte outside a valid UTF-8
// sequence and the bidirectional-text controls are "\xHH" or "\uHHHH". The
// result is valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rak::plan {

enum class TableForm { TabSeparated, CommaSeparated };

// A field's bytes escaped as above (a double quote only in tab-separated
// rows; comma-separated ones quote the field instead).
std::string escapedField(std::string_view bytes, TableForm form);

// One row of fields, escaped and joined, ended by LF (CR LF in
// comma-separated rows, as RFC 4180 writes them).
std::string tableRow(const std::vector<std::string>& fields, TableForm form);

// Milliseconds since 1970 as UTC in ISO 8601: "2024-06-01T10:00:00.123Z";
// "unknown" for a time the system could not give.
std::string isoTime(std::int64_t millis);

}  // namespace rak::plan
