// The run's settings and its list of records, both read from small text files
// in the current folder.
#pragma once

#include <cstddef>
#include <optional>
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

// The target list: the text of "./target.txt" as read, and how many of its
// lines name a record (the non-empty ones). Nothing is copied or joined ahead:
// the walk takes each line as a view into the text when it reaches it, so a
// long list costs its text and no more.
struct TargetList {
  std::string_view text;
  std::size_t recordCount = 0;
};

TargetList makeTargetList(std::string_view text);

// The next line at or after `position` that names a record, as a view into
// `text`, and `position` moved past it; nullopt when no line is left. The
// lines are splitLines(text) without the empty ones, untrimmed.
std::optional<std::string_view> nextTargetLine(std::string_view text, std::size_t& position);

}  // namespace rak::run
