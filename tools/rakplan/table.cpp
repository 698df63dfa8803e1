#include "table.h"

#include <cstdint>
#include <cstdio>

#include "common/utf8.h"
#include "fs/file_times.h"

namespace rak::plan {

namespace {

constexpr const char* kHex = "0123456789abcdef";

void appendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

void appendPointEscape(std::string& out, char32_t point) {
  char text[16];
  std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(point));
  out += text;
}

// C1 controls and the controls that reorder text on the screen.
bool isHiddenControl(char32_t point) {
  return (point >= 0x80 && point <= 0x9F) || point == 0x61C || point == 0x200E ||
         point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069);
}

bool needsQuotes(std::string_view field) {
  return field.find_first_of(",\"") != std::string_view::npos;
}

bool startsFormula(std::string_view bytes) {
  return !bytes.empty() && std::string_view("=+-@\t\r").find(bytes.front()) != std::string_view::npos;
}

// The days since 1970-01-01 as a proleptic Gregorian date, for any count of
// days an int64 of milliseconds gives (from H. Hinnant's civil_from_days).
struct CivilDate {
  std::int64_t year;
  unsigned month, day;
};

CivilDate civilDate(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<std::uint64_t>(days - era * 146097);
  const std::uint64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::uint64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // March is 0
  const auto day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

std::int64_t floorDivide(std::int64_t value, std::int64_t by) {
  const std::int64_t quotient = value / by;
  return quotient - ((value % by != 0 && (value < 0) != (by < 0)) ? 1 : 0);
}

}  // namespace

std::string escapedField(std::string_view bytes, TableForm form) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      switch (byte) {
        case '\\':
          out += form == TableForm::TabSeparated ? "\\\\" : "\\";
          break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '"':
          out += form == TableForm::TabSeparated ? "\\\"" : "\"";
          break;
        default:
          if (byte < 0x20 || byte == 0x7F) {
            appendByteEscape(out, byte);
          } else {
            out.push_back(static_cast<char>(byte));
          }
      }
      ++at;
      continue;
    }
    const utf8::Sequence sequence = utf8::decode(bytes.substr(at));
    if (!sequence.valid) {
      appendByteEscape(out, byte);
      ++at;
    } else {
      if (isHiddenControl(sequence.codePoint)) {
        appendPointEscape(out, sequence.codePoint);
      } else {
        out.append(bytes.substr(at, sequence.length));
      }
      at += sequence.length;
    }
  }
  return out;
}

std::string cellText(std::string_view bytes, TableForm form) {
  std::string cell = escapedField(bytes, form);
  if (startsFormula(bytes)) cell.insert(0, 1, '\'');
  return cell;
}

std::string tableRow(const std::vector<std::string>& fields, TableForm form) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += form == TableForm::TabSeparated ? '\t' : ',';
    std::string field = cellText(fields[i], form);
    if (form == TableForm::CommaSeparated && needsQuotes(field)) {
      std::string quoted = "\"";
      for (char byte : field) {
        quoted += byte;
        if (byte == '"') quoted += '"';
      }
      field = quoted + "\"";
    }
    row += field;
  }
  row += form == TableForm::TabSeparated ? "\n" : "\r\n";
  return row;
}

std::string isoTime(std::int64_t millis) {
  if (millis == fs::kUnknownTime) return "unknown";
  constexpr std::int64_t kMillisPerDay = 86'400'000;
  const std::int64_t days = floorDivide(millis, kMillisPerDay);
  const std::int64_t ofDay = millis - days * kMillisPerDay;
  const CivilDate date = civilDate(days);
  const bool plainYear = date.year >= 0 && date.year <= 9999;
  char text[64];
  std::snprintf(text, sizeof text, plainYear ? "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ"
                                             : "%+07lld-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<long long>(date.year), date.month, date.day,
                static_cast<int>(ofDay / 3'600'000), static_cast<int>(ofDay / 60'000 % 60),
                static_cast<int>(ofDay / 1000 % 60), static_cast<int>(ofDay % 1000));
  return text;
}

}  // namespace rak::plan
