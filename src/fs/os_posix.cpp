// The system primitives on POSIX (Linux).
//
// Names reach the system in their POSIX form (posixName). Share modes are not
// enforced: POSIX has no mandatory locks, so other processes may always read
// and write a file that is open here.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/interrupt.h"
#include "fs/os.h"
#include "fs/posix_name.h"
#include "fs/epochs.h"
#include "fs/wildcard.h"

namespace rak::fs::os {

namespace {

thread_local ErrorCode recordedError = 0;

void recordError(int code) { recordedError = code; }
void recordErrno() { recordError(errno); }

int descriptor(Handle handle) { return static_cast<int>(handle); }

// strerror_r comes in two forms: GNU returns the text, XSI fills the buffer.
[[maybe_unused]] const char* describe(const char* text, const char*) { return text; }
[[maybe_unused]] const char* describe(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}

// Never blocks: a FIFO or a device would otherwise hold the open (or a later
// read) until some other process answers; what opens is then checked to be a
// plain file. O_NONBLOCK stays on a plain file's descriptor: Linux completes
// every read and write of a plain file whatever the flag says (it speaks only
// to pipes, sockets, terminals and other devices, and to mandatory locks,
// which Linux no longer has), so clearing it would be one more system call
// for each file that changes nothing.
int openFlags(Access access) {
  return O_CLOEXEC | O_NONBLOCK | (access == Access::Read ? O_RDONLY : O_WRONLY);
}

// Every read leaves the file's last-access time as it was, where the system
// allows it: O_NOATIME is allowed only to the file's owner (or with
// CAP_FOWNER), and anyone else reads the file the plain way, which may move
// the time. A file opened KeepAccessTime gets more: some file systems move
// the time all the same (over NFS the server keeps it), so close() compares
// and puts the time back, which again only the owner may.
//
// The descriptors opened KeepAccessTime, with the time as it was at the open.
std::map<int, struct timespec>& accessTimesToKeep() {
  static std::map<int, struct timespec> kept;
  return kept;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Puts back a time the reads moved; whether it stayed moved, which it does
// for a reader who may not set it (not the owner). A time that cannot be
// looked at is taken for one that did not move.
bool restoreAccessTime(int fd) {
  auto& kept = accessTimesToKeep();
  if (kept.empty()) return false;  // the run's own files: nothing kept
  const auto found = kept.find(fd);
  if (found == kept.end()) return false;
  const struct timespec before = found->second;
  kept.erase(found);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || sameTime(status.st_atim, before)) return false;
  struct timespec times[2] = {before, {}};
  times[1].tv_nsec = UTIME_OMIT;
  return ::futimens(fd, times) != 0;
}

int openDescriptor(const std::string& path, int flags) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A file to be created or emptied is first created new: O_EXCL never follows
// a link and never opens anything but the plain file it has just made, so
// that needs no check (`created`). A name already taken is emptied in place
// instead, never reached through a symbolic link at its own name, which
// could point anywhere outside its folder.
int openOrCreate(const std::string& path, int flags, Disposition disposition, bool& created) {
  created = false;
  if (disposition == Disposition::OpenExisting) return openDescriptor(path, flags);
  const int fd = openDescriptor(path, flags | O_CREAT | O_EXCL);
  if (fd >= 0 || errno != EEXIST) {
    created = fd >= 0;
    return fd;
  }
  return openDescriptor(path, flags | O_CREAT | O_TRUNC | O_NOFOLLOW);
}

// Why an entry is no plain file to read, write or set the times of (a
// folder opens for reading on POSIX, and a FIFO or a device is no file to
// convert or to write); 0 for a plain file.
int plainFileRefusal(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return EOPNOTSUPP;
  return 0;
}

// Only plain files are opened, as on Windows; `status` is the file's. A file
// this very open has created needs no check. 0, or the error.
int checkPlainFile(int fd, struct stat& status) {
  if (::fstat(fd, &status) != 0) return errno;
  return plainFileRefusal(status);
}

std::int64_t toMillis(const struct timespec& time) {
  return unixTimeToMillis({static_cast<std::int64_t>(time.tv_sec),
                           static_cast<std::int64_t>(time.tv_nsec)});
}

std::int64_t toMillis(const struct statx_timestamp& time) {
  return unixTimeToMillis({time.tv_sec, static_cast<std::int64_t>(time.tv_nsec)});
}

struct timespec toTimespec(std::int64_t millis) {
  struct timespec time {};
  if (millis == kUnknownTime) {
    time.tv_nsec = UTIME_OMIT;
    return time;
  }
  const UnixTime unixTime = millisToUnixTime(millis);
  time.tv_sec = static_cast<time_t>(unixTime.seconds);
  time.tv_nsec = static_cast<long>(unixTime.nanoseconds);
  return time;
}

// statx knows the birth time; where the kernel or a sandbox refuses it, stat
// still gives the other two times.
bool readTimesWithStat(const std::string& path, FileTimes& times) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    recordErrno();
    return false;
  }
  times = {kUnknownTime, toMillis(status.st_atim), toMillis(status.st_mtim)};
  return true;
}

bool readTimesOfPath(const std::string& path, FileTimes& times) {
  struct statx status {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_ATIME | STATX_MTIME | STATX_BTIME, &status) != 0) {
    if (errno == ENOSYS || errno == EPERM) return readTimesWithStat(path, times);
    recordErrno();
    return false;
  }
  const bool hasBirthTime = (status.stx_mask & STATX_BTIME) != 0;
  times = {hasBirthTime ? toMillis(status.stx_btime) : kUnknownTime,
           toMillis(status.stx_atime), toMillis(status.stx_mtime)};
  return true;
}

// Whether listed folders keep their last-access time (keepListedFolderAccessTimes).
bool keepFolderAccessTimes = false;

// A folder opened for listing, or nullptr with errno set. Kept folders are
// opened with O_NOATIME, which only the owner (or CAP_FOWNER) may ask for;
// anyone else lists the folder as usual.
DIR* openListing(const std::string& path) {
  if (!keepFolderAccessTimes) return ::opendir(path.c_str());
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  int fd = openDescriptor(path, kFlags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = openDescriptor(path, kFlags);
  if (fd < 0) return nullptr;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return listing;
}

// The times of the first entry, in byte order of names, that matches the
// wildcards in the last part of `path`; false, with ENOENT, when the last
// part has none or no entry matches.
bool readTimesOfFirstMatch(const std::string& path, FileTimes& times) {
  const std::size_t cut = path.rfind('/');
  const std::string pattern = cut == std::string::npos ? path : path.substr(cut + 1);
  const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut == 0 ? 1 : cut);
  recordError(ENOENT);
  if (pattern.find_first_of("*?") == std::string::npos) return false;
  DIR* listing = openListing(folder);
  if (listing == nullptr) return false;
  std::optional<std::string> first;
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string_view entryName = entry->d_name;
    if (matchesWildcards(entryName, pattern) && (!first || entryName < *first)) {
      first = std::string(entryName);
    }
  }
  ::closedir(listing);
  if (!first) return false;
  return readTimesOfPath(folder + "/" + *first, times);
}

}  // namespace

// Every name is handed to the system in its POSIX form, which any call takes.
void formSystemName(std::string_view name, SystemName& system) {
  system.name = name;
  posixNameInto(system.bytes, name, drivesRoot());
  system.wide.clear();
  system.refusal.reset();
  system.conversionError.reset();
}

// POSIX offers one form of each call; there is nothing to choose at start.
void startup() {}
void forceAnsiCalls(bool) {}

Opened open(const SystemName& name, Access access, Share, Disposition disposition,
            Flags flags) {
  const std::string& path = name.bytes;
  const int plainFlags = openFlags(access);
  const bool reading = access == Access::Read;
  bool created = false;
  int fd = openOrCreate(path, reading ? plainFlags | O_NOATIME : plainFlags, disposition, created);
  // Refused to a reader who does not own the file: read it the plain way.
  if (fd < 0 && reading && errno == EPERM) fd = openOrCreate(path, plainFlags, disposition, created);
  if (fd < 0) {
    recordErrno();
    return kNotOpened;
  }
  struct stat status {};
  if (!created) {
    if (const int refusal = checkPlainFile(fd, status); refusal != 0) {
      ::close(fd);
      recordError(refusal);
      return kNotOpened;
    }
  }
  if (flags == Flags::SequentialScan) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (flags == Flags::KeepAccessTime) accessTimesToKeep()[fd] = status.st_atim;
  // The check's status holds the size; a file just created was not checked.
  return {fd, created ? -1 : static_cast<std::int64_t>(status.st_size)};
}

ReadResult read(Handle handle, char* buffer, std::size_t length) {
  ssize_t count = -1;
  do {
    count = ::read(descriptor(handle), buffer, length);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    recordErrno();
    return {0, false};
  }
  return {static_cast<std::size_t>(count), true};
}

// A block is written in as many requests as it takes. A signal caught
// during one makes it return early (no handler of the program restarts
// calls), and the loop then looks for an interrupt before going on.
std::size_t write(Handle handle, const char* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    if (interruptRequested()) {
      recordError(EINTR);
      break;
    }
    const ssize_t count = ::write(descriptor(handle), bytes + done,
                                  std::min(length - done, kLargestWriteRequest));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      recordErrno();
      break;
    }
    if (count == 0) {  // no progress and no error: give up rather than spin
      recordError(EIO);
      break;
    }
    done += static_cast<std::size_t>(count);
  }
  return done;
}

std::int64_t seekCurrent(Handle handle, std::int64_t distance) {
  const off_t position = ::lseek(descriptor(handle), static_cast<off_t>(distance), SEEK_CUR);
  if (position < 0) {
    recordErrno();
    return -1;
  }
  return static_cast<std::int64_t>(position);
}

std::int64_t size(Handle handle) {
  // Left unfilled: fstat fills it, and a failure reads nothing of it. A
  // size is asked for before every block a record is read in.
  struct stat status;
  if (::fstat(descriptor(handle), &status) != 0) {
    recordErrno();
    return -1;
  }
  return static_cast<std::int64_t>(status.st_size);
}

Closed close(Handle handle) {
  const bool accessTimeMoved = restoreAccessTime(descriptor(handle));
  // Not retried on EINTR: Linux has released the descriptor by then.
  if (::close(descriptor(handle)) != 0) {
    recordErrno();
    return {false, accessTimeMoved};
  }
  return {true, accessTimeMoved};
}

bool exists(const SystemName& name) {
  const std::string& path = name.bytes;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    recordErrno();
    return false;
  }
  return true;
}

PathKind pathKind(const SystemName& name) {
  struct stat status {};
  if (::lstat(name.bytes.c_str(), &status) != 0) {
    recordErrno();
    return errno == ENOENT ? PathKind::Missing : PathKind::Refused;
  }
  if (S_ISREG(status.st_mode)) return PathKind::File;
  if (S_ISDIR(status.st_mode)) return PathKind::Folder;
  if (S_ISLNK(status.st_mode)) return PathKind::Link;
  return PathKind::Other;
}

// The permissions of the effective user, as an open or a create would be
// judged; a failure of the look itself is no permission either.
bool effectiveUserMay(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

PathLook lookAtPath(const SystemName& name) {
  const PathKind kind = pathKind(name);
  switch (kind) {
    case PathKind::File: return {kind, effectiveUserMay(name.bytes, W_OK)};
    // A new name needs the right to write the folder and to search it.
    case PathKind::Folder:
    case PathKind::Link: return {kind, effectiveUserMay(name.bytes, W_OK | X_OK)};
    case PathKind::Missing:
    case PathKind::Other:
    case PathKind::Refused: break;
  }
  return {kind, false};
}

bool createFolder(const SystemName& name) {
  const std::string& path = name.bytes;
  if (::mkdir(path.c_str(), 0777) != 0) {
    recordErrno();
    return false;
  }
  return true;
}

bool removeFile(const SystemName& name) {
  const std::string& path = name.bytes;
  if (::unlink(path.c_str()) != 0) {
    recordErrno();
    return false;
  }
  return true;
}

EntryKind entryKind(const SystemName& name) {
  struct stat status {};
  if (::lstat(name.bytes.c_str(), &status) != 0) {
    recordErrno();
    return EntryKind::Missing;
  }
  if (S_ISLNK(status.st_mode)) return EntryKind::Link;
  if (S_ISDIR(status.st_mode)) return EntryKind::Folder;
  if (S_ISREG(status.st_mode)) return EntryKind::File;
  return EntryKind::Other;
}

bool listFolder(const SystemName& name, std::vector<std::string>& names) {
  DIR* listing = openListing(name.bytes);
  if (listing == nullptr) {
    recordErrno();
    return false;
  }
  errno = 0;
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string_view entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.emplace_back(entryName);
  }
  const int error = errno;  // readdir's end, or its failure
  ::closedir(listing);
  if (error != 0) recordError(error);
  return error == 0;
}

void keepListedFolderAccessTimes() { keepFolderAccessTimes = true; }

bool readTimes(const SystemName& name, FileTimes& times) {
  const std::string& path = name.bytes;
  if (readTimesOfPath(path, times)) return true;
  // As FindFirstFile does on Windows, a name with wildcards that is not itself
  // there stands for the first entry that matches it.
  if (lastError() != ENOENT) return false;
  return readTimesOfFirstMatch(path, times);
}

// Setting times needs the file's ownership, not write access, so the file is
// not opened: a converted file made read-only by the file-creation mask gets
// its times too. Neither call follows a symbolic link at the name; the
// folders above it are followed as usual.
std::optional<TimesStep> setTimes(const SystemName& name, std::int64_t lastAccessTime,
                                  std::int64_t lastWriteTime) {
  const std::string& path = name.bytes;
  struct stat status {};
  if (::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    recordErrno();
    return TimesStep::Open;
  }
  // A link at the name is refused as an open that does not follow it is.
  const int refusal = S_ISLNK(status.st_mode) ? ELOOP : plainFileRefusal(status);
  if (refusal != 0) {
    recordError(refusal);
    return TimesStep::Open;
  }
  const struct timespec times[2] = {toTimespec(lastAccessTime), toTimespec(lastWriteTime)};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    recordErrno();
    return TimesStep::Set;
  }
  return std::nullopt;
}

ErrorCode lastError() { return recordedError; }

std::string errorText(ErrorCode code) {
  char buffer[256] = {};
  return describe(::strerror_r(static_cast<int>(code), buffer, sizeof buffer), buffer);
}

ErrorCode invalidNameCode() { return EINVAL; }

ErrorCode endOfDataCode() { return ENODATA; }

}  // namespace rak::fs::os
