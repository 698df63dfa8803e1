#include "app/command_line.h"

namespace rak::app {

// How Windows programs are asked for help.
bool isPlatformHelpWord(std::string_view word) { return word == "/?"; }

}  // namespace rak::app
