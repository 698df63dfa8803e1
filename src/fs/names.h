// How a name gets from the caller to the system, and the failures raised on
// the way.
#pragma once

#include <string>
#include <string_view>

#include "fs/checked_name.h"
#include "fs/failures.h"
#include "fs/os.h"

namespace rak::fs {

// Once per process, before any other service: picks how names reach the system.
void startFileServices();

// Raises UtfException when `name` is not well-formed UTF-8.
void validateUtf8(std::string_view name);

// Refuses a name before the system sees it: UtfException when it is not valid
// UTF-8, FileException "<name>: <system text>" when it holds a NUL byte (a
// C-string call would silently use a shorter name).
void checkName(std::string_view name);

// A name checked (checkName) and formed for the system once, for a caller that
// gives it to several services in turn: a record's times and its open, a
// converted file's open and its times. Raises what checkName() raises; the
// services given the result neither check nor form it again. The result
// refers to `name`.
CheckedName checkedName(std::string_view name);
// The same, formed in `storage`, which a caller checking one name after
// another keeps for them all (its strings' storage is reused); `storage`,
// which then refers to `name`. Raises what checkName() raises, and leaves
// `storage` unfit for use when it does.
const CheckedName& checkedNameInto(std::string_view name, CheckedName& storage);

// A FileException "<prefix><name>: <system text>" for the error the last
// failed primitive recorded, or for `code`.
FileException systemFailure(std::string_view prefix, std::string_view name);
FileException systemFailure(std::string_view prefix, std::string_view name, os::ErrorCode code);

// Raises rak::Exception "Couldn't convert string: <system text for code>", for
// a name that has no form the system takes.
[[noreturn]] void raiseConversionFailure(os::ErrorCode code);

}  // namespace rak::fs
