// An OS interface held in memory, for the tests of the file services that no
// real file system can fail on demand: it keeps files, folders and times in
// maps, counts every call by kind and fails the Nth call of a kind when asked.
// It stands in for the platform's implementation of fs/os.h in the builds
// that link it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/os.h"

namespace rak::fs::fake {

// The kinds of call that can be made to fail.
enum class Call { Open, Read, Size, Seek, Write, SetTimes, Close };

// The error code an injected failure records, and its system text.
inline constexpr os::ErrorCode kInjectedError = 9001;
inline constexpr std::string_view kInjectedErrorText = "injected failure";
// The code for a name that is missing, or that names a folder.
inline constexpr os::ErrorCode kNotFoundError = 2;

// No files, no folders but ".", no failures to come, every count at 0.
void reset();

// Makes the `nth` call of `kind` from now (1 is the next one) fail. A failed
// close still releases its handle, as the systems do.
void failCall(Call kind, int nth);

// Appends `bytes` to the file `name` right after the `nth` read from now (1
// is the next one): a file that grows while it is read.
void growAfterRead(const std::string& name, int nth, std::string bytes);

// The calls of `kind` made since the last reset.
int callCount(Call kind);

// Handles opened and not yet closed.
std::size_t openHandleCount();

void putFile(const std::string& name, std::string bytes, FileTimes times = {});
void putFolder(const std::string& name);
std::optional<std::string> fileBytes(const std::string& name);
std::optional<FileTimes> fileTimes(const std::string& name);
// The folders createFolder made, in the order it made them.
const std::vector<std::string>& createdFolders();

}  // namespace rak::fs::fake
