// The run's settings and its list of records, both read from small text files
// in the current folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rak::run {

inline constexpr std::string_view kSettingsFile = "./setting.txt";
inline constexpr std::string_view kTargetListFile = "./target.txt";
inline constexpr std::string_view kDefaultOutputBase = ".\\out";

struct RunSettings {
  std::string recordBase;  // folder of the record files; empty: names are used as they stand
  std::string outputBase;  // folder of the converted files and of the log
};

// Lines are separated by any run of CR and LF bytes; blank lines vanish.
std::vector<std::string_view> splitLines(std::string_view text);

// The settings a settings file's text gives: "rakbase=" and "outbase=" at the
// first byte of a line set the folders (a later line wins), "#" starts a
// comment, everything else is ignored. `outputBase` loses one trailing
// backslash and falls back to ".\out" when empty.
RunSettings parseSettings(std::string_view text);

// parseSettings of "./setting.txt", read whole; a missing file raises.
RunSettings loadSettings();

// The record paths a target list's text names, in order: every non-empty
// line joined to `recordBase`, untrimmed.
std::vector<std::string> recordPaths(std::string_view targetListText,
                                     std::string_view recordBase);

}  // namespace rak::run
