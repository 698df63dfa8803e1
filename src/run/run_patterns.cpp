#include "run/run_patterns.h"

namespace rak::run {

using patterns::RegExp;

RunPatterns compileRunPatterns() {
  return RunPatterns{
      .headerLines = {RegExp("ContentType=([^\r\n]+)\r\n"), RegExp("LastModified=([^\r\n]+)\r\n"),
                      RegExp("URL=([^\r\n]+)\r\n"), RegExp("Referer=([^\r\n]+)\r\n")},
      // A class of ten bytes (the slash escaped).
      .fileNameBytes = RegExp("[\\/:*?\"><|,;]", "g"),
      .nameSeparators = RegExp("[\\\\:]", "g"),
      .html = RegExp("html", "i"),
  };
}

}  // namespace rak::run
