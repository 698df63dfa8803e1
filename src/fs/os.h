// The few system primitives the file services stand on. One implementation per
// platform is compiled in (os_posix.cpp, os_win32.cpp); the services above
// them are written once.
//
// Every name given here is a SystemName: the caller's Windows-style name,
// which has passed checkName() (valid UTF-8 and free of NUL bytes), with the
// platform's own form of it. systemName() forms it once, so a name given to
// several primitives in turn (a record's times, then its open) is not formed
// again for each.
//
// A primitive that fails records its system error code, which lastError()
// returns until the next failure. Callers read it right after the failed call.
// A primitive that takes a name may also raise the plain rak::Exception of
// raiseConversionFailure() (names.h) when the name has no form the system
// accepts (a name outside the ANSI code page on Windows), as the system's
// call for it would be made; nothing else is raised here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/file_times.h"

namespace rak::fs::os {

using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

using ErrorCode = std::int64_t;

enum class Access { Read, Write };
// Which access other processes keep while the handle is open.
enum class Share { Read, ReadWrite };
enum class Disposition {
  OpenExisting,  // fails when the file is missing
  CreateAlways,  // creates the file, or empties the existing one
};
// How the file will be used, which the system may take as a hint.
enum class Flags {
  None,            // no flags, no attributes
  SequentialScan,  // a plain file, read once from start to end
  // Read without moving the last-access time; when the system moves it all
  // the same, close() puts it back. (The POSIX primitives read every file
  // without moving it where the system allows, whatever the flags.)
  KeepAccessTime,
};

// The step of setting a file's times that failed.
enum class TimesStep { Open, Set, Close };

struct ReadResult {
  std::size_t count;  // bytes placed at the start of the buffer
  bool ok;            // false: the request failed (count is then 0)
};

// A name as the system takes it. It refers to the caller's name, which must
// outlive it. Only the fields of the platform's calls are filled.
struct SystemName {
  std::string_view name;  // the caller's Windows-style name
  std::string bytes;      // the form of the calls that take bytes: POSIX's, Windows' ANSI calls
  std::wstring wide;      // the form of Windows' wide calls
  // Set when every call refuses the name, with this code, as the system
  // would (Windows: a name longer than any it takes).
  std::optional<ErrorCode> refusal;
  // Set when the name has no form in the calls' code page: each call raises
  // the conversion failure for this code where it would have formed the name.
  std::optional<ErrorCode> conversionError;
};

// The system's form of a name that has passed checkName(), made in `system`
// (every field set anew; the storage of its strings reused where it is big
// enough, so a caller forming one name after another keeps one SystemName
// for them); raises nothing.
void formSystemName(std::string_view name, SystemName& system);
// The same, in a SystemName of its own.
inline SystemName systemName(std::string_view name) {
  SystemName system;
  formSystemName(name, system);
  return system;
}

// Called once per process before any other primitive: picks the form of the
// calls that take a name.
void startup();
// For the tests only: whether names go through the ANSI calls from now on,
// whatever startup() chose (POSIX has one form of each call and ignores it).
void forceAnsiCalls(bool ansi);

// What an open obtained. The size is the file's, where the open asked the
// system for it anyway (-1 where it learned none): the size a query right
// after the open would give, so a stream may take it for its first end test
// instead of asking again.
struct Opened {
  Handle handle;      // kNoHandle when the open failed
  std::int64_t size;  // -1 when unknown
};
inline constexpr Opened kNotOpened{kNoHandle, -1};

// A handle on the file (never a folder) to read or write its bytes.
Opened open(const SystemName& name, Access access, Share share, Disposition disposition,
            Flags flags);
// One request for up to `length` bytes.
ReadResult read(Handle handle, char* buffer, std::size_t length);
// Writes all `length` bytes unless an error or an interrupt stops it; the
// count written. A count short of `length` means an error was recorded (for
// an interrupt, the system's "interrupted" code).
//
// The bytes go in requests of at most kLargestWriteRequest, and an interrupt
// requested meanwhile (rak::interruptRequested) stops the write before the
// next one: the system finishes a request to a disk file before it lets a
// caught signal in, and a body of hundreds of megabytes in one request would
// keep the run that long from stopping.
inline constexpr std::size_t kLargestWriteRequest = std::size_t{16} << 20;
std::size_t write(Handle handle, const char* bytes, std::size_t length);
// Moves the position by `distance`; the new position, or -1 on failure.
std::int64_t seekCurrent(Handle handle, std::int64_t distance);
// The file's size in bytes, or -1 on failure.
std::int64_t size(Handle handle);

// What closing a handle found.
struct Closed {
  bool ok;  // false: the close failed, and its error is recorded
  // A handle opened KeepAccessTime only: its reads moved the file's
  // last-access time, and it could not be put back (only the file's owner
  // may set it on POSIX; on Windows, whoever may change its attributes).
  // False for every other handle, which is closed without a look.
  bool accessTimeMoved;
};
Closed close(Handle handle);

// True when a file or folder of that name exists.
bool exists(const SystemName& name);

// What is at a name, looked at without following a link there, opening
// anything or moving a time.
enum class PathKind {
  Missing,  // nothing there, or a folder on the way is missing
  File,     // a plain file
  Folder,
  Link,     // a symbolic link (on Windows, any reparse point)
  Other,    // a FIFO, a socket or a device
  Refused,  // the system refuses the name or the way to it (too long, a file
            // on the way, no access, a Windows device name); error recorded
};
PathKind pathKind(const SystemName& name);

// What is at a name, as pathKind tells it, and whether this process may
// write there: open the plain file at it for writing, or make names in the
// folder at it (or in the folder a link there leads to). Looked at only, as
// the system shows permissions: POSIX asks access(2) for the effective user
// (faccessat with AT_EACCESS, which knows root, ACLs and read-only mounts);
// Windows reads the read-only attribute of a file from the attributes the
// look has anyway, and cannot tell a folder's permissions without trying,
// so a folder there counts as writable.
struct PathLook {
  PathKind kind;
  bool writable;  // for a File, a Folder or a Link; false for any other kind
};
PathLook lookAtPath(const SystemName& name);

bool createFolder(const SystemName& name);
// Removes a file (never a folder).
bool removeFile(const SystemName& name);

// What a name is, found without following a symbolic link at the name.
enum class EntryKind {
  Missing,  // also a name that cannot be looked at; its error is recorded
  File,     // a plain file
  Folder,
  Link,     // a symbolic link; on Windows any reparse point (a link, a junction)
  Other,    // a FIFO, a device, a socket
};
EntryKind entryKind(const SystemName& name);

// The names a folder holds, without "." and "..", in the system's order;
// false when the folder cannot be listed.
bool listFolder(const SystemName& name, std::vector<std::string>& names);

// From now on a folder listed to find names (listFolder, and readTimes of a
// name with wildcards) keeps its last-access time where the system lets it:
// for a tool that only looks. Off at the start, so a run lists folders as
// it always has.
void keepListedFolderAccessTimes();

// The entry's times in milliseconds since 1970 (kUnknownTime where the system
// has none); false when the name cannot be found.
bool readTimes(const SystemName& name, FileTimes& times);
// Sets the last-access and last-write times of the file `name` (never a
// folder); the creation time stays, and a time of kUnknownTime is left as it
// is. Nothing when it worked; else the first step that failed, whose error is
// the one recorded.
std::optional<TimesStep> setTimes(const SystemName& name, std::int64_t lastAccessTime,
                                  std::int64_t lastWriteTime);

ErrorCode lastError();
// The system's description of an error code.
std::string errorText(ErrorCode code);
// The code reported for a name the system must not be given (one holding NUL).
ErrorCode invalidNameCode();
// The code reported when a file ends before the size it gave.
ErrorCode endOfDataCode();

}  // namespace rak::fs::os
