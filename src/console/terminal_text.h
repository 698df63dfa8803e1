// Text from outside (names from a target list) as a terminal may show it:
// every byte that could steer the terminal escaped, and measured in the
// columns it takes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rak::console {

// `bytes` as a terminal may show them: UTF-8 characters as they are; control
// characters and bytes outside any valid UTF-8 sequence as \xHH, the C1
// controls and the bidirectional-text controls as \uHHHH. A name from a
// target list must not move the cursor, recolour or retitle the terminal.
std::string terminalSafeText(std::string_view bytes);

// terminalSafeText(name) in at most `columns` columns: when it is wider, "..."
// and as much of its end as fits, never part of a character or an escape.
std::string shownName(std::string_view name, std::size_t columns);

}  // namespace rak::console
