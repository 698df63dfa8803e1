#include "run/settings.h"

#include <algorithm>

#include "fs/path.h"
#include "fs/whole_file.h"
#include "patterns/literal_set.h"
#include "patterns/regexp.h"

namespace rak::run {

using patterns::findPattern;
using patterns::replacePattern;
using patterns::splitOnPattern;

std::vector<std::string_view> splitLines(std::string_view text) {
  return splitOnPattern(text, "[\n\r]+");
}

RunSettings parseSettings(std::string_view text) {
  RunSettings settings;
  for (std::string_view line : splitLines(text)) {
    if (findPattern(line, "^#") >= 0) continue;
    if (findPattern(line, "^rakbase=") >= 0) {
      settings.recordBase = replacePattern(line, "^rakbase=", "");
    } else if (findPattern(line, "^outbase=") >= 0) {
      // "\\$" is a backslash that is the last byte: D:\conv\ names D:\conv.
      settings.outputBase = replacePattern(replacePattern(line, "^outbase=", ""), "\\\\$", "");
    }
  }
  if (settings.outputBase.empty()) settings.outputBase = kDefaultOutputBase;
  return settings;
}

RunSettings loadSettings() { return parseSettings(fs::readWholeFile(kSettingsFile)); }

namespace {

// The bytes that end a line; a run of them, in any mix, is one separator.
constexpr std::string_view kLineBreaks = "\r\n";

bool isLineBreak(char byte) { return byte == '\r' || byte == '\n'; }

}  // namespace

TargetList makeTargetList(std::string_view text) {
  TargetList list{.text = text};
  for (std::size_t position = 0; nextTargetLine(text, position);) ++list.recordCount;
  return list;
}

std::optional<std::string_view> nextTargetLine(std::string_view text, std::size_t& position) {
  std::size_t start = std::min(position, text.size());
  while (start < text.size() && isLineBreak(text[start])) ++start;
  if (start == text.size()) {
    position = text.size();
    return std::nullopt;
  }
  // The line's end by the engine's vector byte search: a set of bytes given
  // to find_first_of is looked for one text byte at a time, which on a list
  // of 50,000 records cost more than the rest of the list's handling.
  const std::size_t end = patterns::findAnyByte(text, start, kLineBreaks);
  position = end;
  return text.substr(start, end - start);
}

}  // namespace rak::run
