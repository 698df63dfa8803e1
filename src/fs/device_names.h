// The names Windows takes for its devices rather than for files.
#pragma once

#include <string_view>

namespace rak::fs {

// True when Windows would open a device for `name`, in whatever folder: when
// its last part (after the last backslash or slash), or a piece of that part
// between colons, is before its first dot and without trailing blanks one of
// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9 or LPT0-LPT9 (also with the
// superscript digits 1, 2 and 3), in any letter case: "nul.example.com_a.jpg",
// "Com1 .txt", "C:aux", "LPT1:". Such a name is never a file to read or write.
bool namesWindowsDevice(std::string_view name);

}  // namespace rak::fs
