// The type of a name that has passed the services' checks, for a caller that
// gives one name to several services in turn.
#pragma once

namespace rak::fs {

namespace os {
struct SystemName;
}

// A name checked as every service checks it and in the form the system takes,
// made by checkedName() (names.h, which holds the whole type). It refers to
// the caller's name, which must outlive it.
using CheckedName = os::SystemName;

}  // namespace rak::fs
