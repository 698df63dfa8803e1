// Apart from the other folder services: only a tool that looks ahead of a
// run asks it, so what links the run alone (the tests' fake system too, which
// has no such primitive) needs no pathKind primitive.
#include "fs/folders.h"
#include "fs/names.h"

namespace rak::fs {

PathKind pathKind(std::string_view name) { return os::pathKind(checkedName(name)); }

}  // namespace rak::fs
