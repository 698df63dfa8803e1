#include "table.h"

#include <chrono>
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

}  // namespace

std::string escapedField(std::string_view bytes, TableForm form) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      switch (byte) {
        case '\\': out += "\\\\"; break;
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

std::string tableRow(const std::vector<std::string>& fields, TableForm form) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += form == TableForm::TabSeparated ? '\t' : ',';
    std::string field = escapedField(fields[i], form);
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
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds(millis)};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> clock{time - day};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()),
                static_cast<int>(clock.subseconds().count()));
  return text;
}

}  // namespace rak::plan
