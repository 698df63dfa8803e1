// The patterns every record is searched with, compiled once for the run.
#pragma once

#include <array>

#include "patterns/regexp.h"
#include "run/record_keys.h"

namespace rak::run {

// The run keeps one pattern object for each of its patterns and searches
// with it record after record: making a pattern object looks its compiled
// program up in the engine's shared cache (a hash, a lock and a lookup),
// which for several patterns a record cost more than the searches on a
// small record. What a search finds is overwritten by the next search.
struct RunPatterns {
  // The well-formed line of each header key ("key=", at least one byte,
  // CR LF), in the order of the header keys. The header removal uses them
  // when the lines the key scan found cannot simply be cut together.
  std::array<patterns::RegExp, kHeaderKeyCount> headerLines;
};

RunPatterns compileRunPatterns();

}  // namespace rak::run
