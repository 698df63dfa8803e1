// The plan's rows as text: tab-separated values with a header row, or
// comma-separated values quoted as RFC 4180 says.
//
// Every field is escaped first, so that no byte of a name can break a row
// or reach a terminal as a control: a tab is "\t", CR "\r", LF "\n", and
// every other control byte, every byte outside a valid UTF-8 sequence and
// the bidirectional-text controls are "\xHH" or "\uHHHH". In tab-separated
// rows a backslash is "\\" and a double quote "\"" as well; comma-separated
// ones need neither, their quoting keeps every byte. The result is valid
// UTF-8.
//
// Spreadsheets take a cell that starts with "=", "+", "-" or "@" (or a tab or
// a CR) for a formula, so such a field gets a leading "'", in both forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rak::plan {

enum class TableForm { TabSeparated, CommaSeparated };

// A field's bytes escaped as above (a backslash and a double quote only in
// tab-separated rows; comma-separated ones quote the field instead).
std::string escapedField(std::string_view bytes, TableForm form);

// The field as a cell: escaped, after a "'" when a spreadsheet would take it
// for a formula.
std::string cellText(std::string_view bytes, TableForm form);

// One row of fields, as cells, joined, ended by LF (CR LF in comma-separated
// rows, as RFC 4180 writes them).
std::string tableRow(const std::vector<std::string>& fields, TableForm form);

// Milliseconds since 1970 as UTC in ISO 8601: "2024-06-01T10:00:00.123Z";
// a year before 0 or after 9999 in the expanded form, signed and of six
// digits at least ("+012345-01-01T00:00:00.000Z"); "unknown" for a time the
// system could not give.
std::string isoTime(std::int64_t millis);

}  // namespace rak::plan
