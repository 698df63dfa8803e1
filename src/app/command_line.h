// The few words rakconv answers instead of converting: asking for help (or
// the version) must never start a run, which replaces earlier outputs.
// Every other argument is ignored, as it always was.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rak::app {

enum class Request { Help, Version };

// The request among the arguments (without the program's name): the first
// that is exactly "--help", "-h" or "--version", or on Windows "/?" too;
// nullopt when there is none, and the run goes ahead.
std::optional<Request> requestIn(std::span<const char* const> arguments);

// What a request prints: the usage text, or "rakconv <version>"; each line
// ends in LF, which the console writes as CR LF.
std::string requestText(Request request);

// Whether `word` asks for help on this platform beside "--help" and "-h"
// ("/?" on Windows). One implementation per platform (command_line_posix.cpp,
// command_line_win32.cpp).
bool isPlatformHelpWord(std::string_view word);

}  // namespace rak::app
