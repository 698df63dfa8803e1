// The patterns every record is searched with, compiled once for the run.
#pragma once

#include <array>

#include "patterns/regexp.h"

namespace rak::run {

// The run keeps one pattern object for each of its patterns and searches
// with it record after record: making a pattern object looks its compiled
// program up in the engine's shared cache (a hash, a lock and a lookup),
// which for seven patterns a record cost more than the searches on a small
// record. What a search finds is overwritten by the next search.
struct RunPatterns {
  // The well-formed line of each header key ("key=", at least one byte,
  // CR LF), in the order ContentType, LastModified, URL, Referer.
  std::array<patterns::RegExp, 4> headerLines;
  // Every byte the file part of an output name drops: / : * ? " > < | , ;
  patterns::RegExp fileNameBytes;
  // Every backslash and colon of an output name.
  patterns::RegExp nameSeparators;
  // "html" in any letter case.
  patterns::RegExp html;
};

RunPatterns compileRunPatterns();

}  // namespace rak::run
