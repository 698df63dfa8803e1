// The one-line text by which a failure is reported: the program's report of
// a failure that ended the run, and a tool's account of what that report
// will say.
#pragma once

#include <exception>
#include <string>

namespace rak {

// reportText() for the library's own families, "<demangled type>: <what()>"
// for any other std::exception, and a fixed text for anything else.
std::string failureText(std::exception_ptr failure);

}  // namespace rak
