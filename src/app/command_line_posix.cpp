#include "app/command_line.h"

namespace rak::app {

// "/?" is a name here: the root's entry "?".
bool isPlatformHelpWord(std::string_view) { return false; }

}  // namespace rak::app
