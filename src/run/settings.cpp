#include "run/settings.h"

#include "fs/path.h"
#include "fs/whole_file.h"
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

std::vector<std::string> recordPaths(std::string_view targetListText,
                                     std::string_view recordBase) {
  std::vector<std::string> paths;
  for (std::string_view line : splitLines(targetListText)) {
    if (!line.empty()) paths.push_back(fs::joinPath(recordBase, line));
  }
  return paths;
}

}  // namespace rak::run
