#include "app/command_line.h"

namespace rak::app {

// Here "/?" names a file ("?" in the root): like any other argument it is
// ignored.
bool isPlatformHelpWord(std::string_view) { return false; }

}  // namespace rak::app
