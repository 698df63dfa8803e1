// What Windows does with a converted file's name: the names it refuses, the
// ones it changes, and when two names of one run are one file there.
//
// The checks are made on every platform, so that a run prepared on Linux for
// a Windows machine (or the reverse) shows what Windows will do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rak::plan {

struct WindowsName {
  // The part before the first dot, without trailing blanks, is a device in
  // any letter case: CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 (also with the
  // superscript digits 1, 2, 3), CONIN$, CONOUT$.
  bool device = false;
  bool refusedBytes = false;  // < > " | ? * or a control byte
  bool stripsEnd = false;     // ends in a dot or a blank, which Windows drops
  bool longPart = false;      // a part of more than 255 UTF-16 units
  bool longPath = false;      // 260 UTF-16 units or more: no room in MAX_PATH for its zero
};

// The name is the last part of `outputPath` (after its last backslash, slash
// or colon); the lengths count the whole path as written.
WindowsName examineWindowsName(std::string_view outputPath);

// Whether Windows refuses to create the file at all.
inline bool refused(const WindowsName& name) { return name.device || name.refusedBytes; }

inline bool anyChange(const WindowsName& name) {
  return name.device || name.refusedBytes || name.stripsEnd || name.longPart || name.longPath;
}

// Equal for two paths exactly when Windows takes them for one file: letters
// folded to one case (ASCII, Latin-1, Greek and Cyrillic) and the name's
// trailing dots and blanks dropped.
std::string windowsFileKey(std::string_view outputPath);

}  // namespace rak::plan
