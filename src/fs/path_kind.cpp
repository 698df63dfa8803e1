// Apart from the other folder services: only a tool that looks ahead of a
// run asks them, so what links the run alone (the tests' fake system too,
// which has no such primitives) needs no pathKind or lookAtPath primitive.
#include "fs/folders.h"
#include "fs/names.h"

namespace rak::fs {

PathKind pathKind(std::string_view name) { return os::pathKind(checkedName(name)); }

PathLook lookAtPath(std::string_view name) { return os::lookAtPath(checkedName(name)); }

}  // namespace rak::fs
