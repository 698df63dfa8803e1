// The system primitives on Windows, over the file API of kernel32.
//
// Names reach the system as the Windows paths they already are. On the NT
// family every call that takes a name gets it as UTF-16 (the wide calls);
// on older systems the ANSI calls get it in the ANSI code page.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/interrupt.h"
#include "common/utf8.h"
#include "fs/device_names.h"
#include "fs/epochs.h"
#include "fs/names.h"
#include "fs/os.h"

namespace rak::fs::os {

namespace {

thread_local ErrorCode recordedError = 0;

// Taken right after the failed call, before anything else can change it.
void recordLastError() { recordedError = static_cast<ErrorCode>(::GetLastError()); }

bool useAnsiCalls = false;

HANDLE systemHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// A 64-bit position or size from its two halves.
std::int64_t joined(DWORD high, DWORD low) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

// The largest request one ReadFile or WriteFile can carry.
constexpr std::size_t kLargestRequest = std::numeric_limits<DWORD>::max();

DWORD requestLength(std::size_t length) {
  return static_cast<DWORD>(std::min(length, kLargestRequest));
}

// The UTF-16 form of a name that is valid UTF-8 (checked before it gets
// here), with its terminating zero unit.
std::wstring wideName(std::string_view name) {
  std::wstring wide;
  wide.reserve(name.size() + 1);
  for (std::string_view rest = name; !rest.empty();) {
    const utf8::Sequence sequence = utf8::decode(rest);
    char16_t units[2];
    const std::size_t count = utf8::encodeUtf16(sequence.codePoint, units);
    wide.append(units, units + count);
    rest.remove_prefix(sequence.length);
  }
  return wide;
}

bool isAscii(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
                     [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// The name in the ANSI code page into `ansi`: measured first, then
// converted; the system's error when either step fails or the two disagree.
std::optional<ErrorCode> formAnsiName(std::string_view name, std::string& ansi) {
  if (isAscii(name)) {
    ansi = name;
    return std::nullopt;
  }
  const std::wstring wide = wideName(name);
  const int wideLength = static_cast<int>(wide.size());
  const int measured =
      ::WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (measured == 0) return static_cast<ErrorCode>(::GetLastError());
  ansi.assign(static_cast<std::size_t>(measured), '\0');
  const int converted = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, ansi.data(),
                                              measured, nullptr, nullptr);
  if (converted != measured) return static_cast<ErrorCode>(::GetLastError());
  return std::nullopt;
}

// The most UTF-16 units a name given to the system can have.
constexpr std::size_t kLongestName = 32767;

// Whether a name is longer than any the system takes. Counted without
// building it, since the system would only measure such a name to refuse it.
bool isTooLong(std::string_view name) {
  if (name.size() <= kLongestName) return false;
  if (name.size() > 3 * kLongestName) return true;  // three bytes at most per unit
  return utf8::utf16Length(name) > kLongestName;
}

// Refuses a name that Windows takes for a device: opening a serial port or a
// printer already acts on it, and the null device or the console would take
// a converted file's bytes without keeping them.
bool refuseDevice(std::string_view name) {
  if (!namesWindowsDevice(name)) return false;
  recordedError = ERROR_NOT_SUPPORTED;
  return true;
}

// Hands `name` to a call that takes one, as every such call is made: a name
// the system refuses whatever the call is refused with its code, a name with
// no form in the ANSI code page raises the conversion failure, and any other
// goes to the wide form of the call (`wide`, given a const wchar_t*) or its
// ANSI form (`ansi`, given a const char*), as chosen at start. A result equal
// to `failure` records the call's error right after it, unless the caller
// takes that failure for no error (`recordFailure` false).
template <typename Result, typename WideCall, typename AnsiCall>
Result callWithName(const SystemName& name, Result failure, WideCall wide, AnsiCall ansi,
                    bool recordFailure = true) {
  if (name.refusal) {
    recordedError = *name.refusal;
    return failure;
  }
  if (name.conversionError) raiseConversionFailure(*name.conversionError);
  Result result = failure;
  if (useAnsiCalls) {
    result = ansi(name.bytes.c_str());
  } else {
    result = wide(name.wide.c_str());
  }
  if (result == failure && recordFailure) recordLastError();
  return result;
}

DWORD desiredAccess(Access access) { return access == Access::Read ? GENERIC_READ : GENERIC_WRITE; }

DWORD shareMode(Share share) {
  return share == Share::Read ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
}

DWORD creationDisposition(Disposition disposition) {
  return disposition == Disposition::OpenExisting ? OPEN_EXISTING : CREATE_ALWAYS;
}

// A file to be created or emptied is opened as whatever stands at its name,
// never through a link put there after the look at the name (refuseLink).
DWORD flagsAndAttributes(Flags flags, Disposition disposition) {
  if (flags == Flags::SequentialScan) return FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
  return disposition == Disposition::CreateAlways ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
}

// GetFileAttributes in the chosen form: INVALID_FILE_ATTRIBUTES when the
// name cannot be found, with the error recorded if `recordFailure`.
DWORD attributesOf(const SystemName& name, bool recordFailure) {
  return callWithName(
      name, INVALID_FILE_ATTRIBUTES, [](const wchar_t* wide) { return ::GetFileAttributesW(wide); },
      [](const char* ansi) { return ::GetFileAttributesA(ansi); }, recordFailure);
}

// Refuses a name taken by a link of any kind, a reparse point (a symbolic
// link, a junction, a mount point), where a file is to be created or
// emptied: CREATE_ALWAYS would create or empty the file the link leads to,
// wherever that is. The name's attributes are the link's own, not those of
// what it leads to, also for a link that leads nowhere. The look comes before
// the open because the open cannot refuse a link by itself: given
// FILE_FLAG_OPEN_REPARSE_POINT, CREATE_ALWAYS acts on the link itself,
// emptying or replacing it before a check of the handle could refuse it.
//
// A name not there yet, the common case, is no failure: nothing is recorded.
bool refuseLink(const SystemName& name) {
  const DWORD attributes = attributesOf(name, false);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return false;
  }
  recordedError = ERROR_CANT_RESOLVE_FILENAME;
  return true;
}

// CreateFile in the chosen form, for a name that is no device, nor a link
// where a file is to be created; the error is recorded when it fails.
HANDLE createFile(const SystemName& name, DWORD rights, DWORD sharing, DWORD creation,
                  DWORD attributes) {
  if (refuseDevice(name.name)) return INVALID_HANDLE_VALUE;
  if (creation == CREATE_ALWAYS && refuseLink(name)) return INVALID_HANDLE_VALUE;
  return callWithName(
      name, INVALID_HANDLE_VALUE,
      [&](const wchar_t* wide) {
        return ::CreateFileW(wide, rights, sharing, nullptr, creation, attributes, nullptr);
      },
      [&](const char* ansi) {
        return ::CreateFileA(ansi, rights, sharing, nullptr, creation, attributes, nullptr);
      });
}

// Handles read without moving the last-access time, with that time as it was
// at the open. A last-access time of 0xFFFFFFFF/0xFFFFFFFF given to
// SetFileTime tells the system not to move it for the handle's reads; not
// every system honours it (Wine moves the time all the same), so close()
// compares and puts the time back when it moved.
std::map<HANDLE, FILETIME>& accessTimesToKeep() {
  static std::map<HANDLE, FILETIME> kept;
  return kept;
}

// Needs FILE_WRITE_ATTRIBUTES on the handle; without it the reads may move
// the time, and nothing can put it back.
void keepAccessTime(HANDLE handle) {
  FILETIME keep;
  keep.dwLowDateTime = 0xFFFFFFFFu;
  keep.dwHighDateTime = 0xFFFFFFFFu;
  ::SetFileTime(handle, nullptr, &keep, nullptr);
  FILETIME lastAccess;
  if (::GetFileTime(handle, nullptr, &lastAccess, nullptr)) accessTimesToKeep()[handle] = lastAccess;
}

// Puts back a time the reads moved; whether it stayed moved, which it does
// when the handle may not change the file's attributes (it was opened
// without FILE_WRITE_ATTRIBUTES). A time that cannot be looked at is taken
// for one that did not move.
bool restoreAccessTime(HANDLE handle) {
  auto& kept = accessTimesToKeep();
  if (kept.empty()) return false;  // the run's own files: nothing kept
  const auto found = kept.find(handle);
  if (found == kept.end()) return false;
  FILETIME before = found->second;
  kept.erase(found);
  FILETIME now;
  if (!::GetFileTime(handle, nullptr, &now, nullptr)) return false;
  if (now.dwLowDateTime == before.dwLowDateTime && now.dwHighDateTime == before.dwHighDateTime) {
    return false;
  }
  return !::SetFileTime(handle, nullptr, &before, nullptr);
}

std::uint64_t ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME fileTime(std::uint64_t ticks) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

// A time the system cannot split into calendar fields reads as kUnknownTime.
// The fields count from 1601 exactly as the ticks do, so the ticks give the
// milliseconds since 1970 that the fields would.
std::int64_t toMillis(const FILETIME& time) {
  SYSTEMTIME fields;
  if (!::FileTimeToSystemTime(&time, &fields)) return kUnknownTime;
  return fileTimeToMillis(ticks(time));
}

struct FoundEntry {
  HANDLE search;
  FILETIME creation, lastAccess, lastWrite;
};

template <typename FindData>
FoundEntry foundEntry(HANDLE search, const FindData& entry) {
  return {search, entry.ftCreationTime, entry.ftLastAccessTime, entry.ftLastWriteTime};
}

// FindFirstFile in the chosen form: the name's own entry, or for a name with
// wildcards the first that matches.
FoundEntry findFirst(const SystemName& name) {
  FoundEntry found{};
  found.search = callWithName(
      name, INVALID_HANDLE_VALUE,
      [&](const wchar_t* wide) {
        WIN32_FIND_DATAW entry;
        const HANDLE search = ::FindFirstFileW(wide, &entry);
        found = foundEntry(search, entry);
        return search;
      },
      [&](const char* ansi) {
        WIN32_FIND_DATAA entry;
        const HANDLE search = ::FindFirstFileA(ansi, &entry);
        found = foundEntry(search, entry);
        return search;
      });
  return found;
}

// Whether listed folders keep their last-access time (keepListedFolderAccessTimes).
bool keepFolderAccessTimes = false;

// A folder's last-access time held over a search of it: the system's search
// opens a handle of its own, which SetFileTime on another cannot stop from
// moving the time, so it is put back afterwards. Needs FILE_WRITE_ATTRIBUTES
// on the folder; without it (or when not asked to keep folders' times) the
// hold is empty and the search moves the time as usual.
struct FolderTimeHold {
  HANDLE folder = INVALID_HANDLE_VALUE;
  FILETIME lastAccess{};
};

FolderTimeHold holdFolderAccessTime(std::string_view folder) {
  FolderTimeHold hold;
  if (!keepFolderAccessTimes) return hold;
  const ErrorCode kept = recordedError;  // the hold's own failure is no one's
  hold.folder = createFile(systemName(folder), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS);
  if (hold.folder != INVALID_HANDLE_VALUE &&
      !::GetFileTime(hold.folder, nullptr, &hold.lastAccess, nullptr)) {
    ::CloseHandle(hold.folder);
    hold.folder = INVALID_HANDLE_VALUE;
  }
  recordedError = kept;
  return hold;
}

void putBackFolderAccessTime(const FolderTimeHold& hold) {
  if (hold.folder == INVALID_HANDLE_VALUE) return;
  FILETIME now;
  if (::GetFileTime(hold.folder, nullptr, &now, nullptr) &&
      (now.dwLowDateTime != hold.lastAccess.dwLowDateTime ||
       now.dwHighDateTime != hold.lastAccess.dwHighDateTime)) {
    ::SetFileTime(hold.folder, nullptr, &hold.lastAccess, nullptr);
  }
  ::CloseHandle(hold.folder);
}

// The folder a search for `name` lists: all of it up to the last separator
// (or drive colon), "." for a bare name.
std::string_view searchedFolder(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/:");
  if (cut == std::string_view::npos) return ".";
  if (name[cut] == ':') return name.substr(0, cut + 1);
  return cut == 0 ? name.substr(0, 1) : name.substr(0, cut);
}

bool hasWildcards(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/:");
  const std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
  return last.find_first_of("*?") != std::string_view::npos;
}

// A name the system gave, as UTF-8; from the ANSI code page through UTF-16.
std::string utf8Name(const wchar_t* wide) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string name(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, name.data(), length, nullptr, nullptr);
  name.pop_back();  // the terminating zero
  return name;
}

std::string utf8Name(const char* ansi) {
  const int length = ::MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  if (length <= 1) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), length);
  return utf8Name(wide.c_str());
}

// Every entry of a search in the chosen form; false when it finds none.
template <typename FindData, typename First, typename Next>
bool listEntries(std::vector<std::string>& names, First first, Next next) {
  FindData entry;
  const HANDLE search = first(&entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const std::string name = utf8Name(entry.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (next(search, &entry));
  const DWORD error = ::GetLastError();  // the end of the entries, or a failure
  ::FindClose(search);
  ::SetLastError(error);
  return error == ERROR_NO_MORE_FILES;
}

}  // namespace

// A name longer than any the system takes is not formed: the system would
// only measure it to refuse it. A name is formed in the ANSI code page only
// for the ANSI calls, which is where it can fail.
void formSystemName(std::string_view name, SystemName& system) {
  system.name = name;
  system.bytes.clear();
  system.wide.clear();
  system.refusal.reset();
  system.conversionError.reset();
  if (isTooLong(name)) {
    system.refusal = ERROR_FILENAME_EXCED_RANGE;
  } else if (useAnsiCalls) {
    system.conversionError = formAnsiName(name, system.bytes);
  } else {
    system.wide = wideName(name);
  }
}

void startup() {
  // The high bit of the version is clear on the NT family of Windows.
  useAnsiCalls = (::GetVersion() & 0x80000000u) != 0;
}

void forceAnsiCalls(bool ansi) { useAnsiCalls = ansi; }

// The open asks for no size here; the first end test does.
Opened open(const SystemName& name, Access access, Share share, Disposition disposition,
            Flags flags) {
  const DWORD rights = desiredAccess(access);
  const DWORD sharing = shareMode(share);
  const DWORD creation = creationDisposition(disposition);
  const DWORD attributes = flagsAndAttributes(flags, disposition);
  const bool keepAccess = flags == Flags::KeepAccessTime;
  HANDLE handle = createFile(name, keepAccess ? rights | FILE_WRITE_ATTRIBUTES : rights, sharing,
                             creation, attributes);
  // A reader who may not change the file's attributes still reads it.
  if (handle == INVALID_HANDLE_VALUE && keepAccess && recordedError == ERROR_ACCESS_DENIED) {
    handle = createFile(name, rights, sharing, creation, attributes);
  }
  if (handle == INVALID_HANDLE_VALUE) return kNotOpened;
  // The last-access time to keep is taken before GetFileType, which under
  // Wine reads the file (see below).
  if (keepAccess) keepAccessTime(handle);
  // What opened may still be no disk file: a device reached by a name the
  // rule does not know, or a pipe. It is closed before a byte moves.
  //
  // Under Wine, GetFileType reads the first bytes of a disk file (it looks
  // for Wine's device placeholder), which moves the file's last-access time
  // as a read does. So it is asked only of the handles that read or write
  // bytes, and the times stay exact: a record's times are read before it is
  // opened, a converted file's are set after it is written and closed,
  // through a handle of setTimes that is not asked (a last-access time left
  // as it is would otherwise have moved), and a file read keeping its
  // last-access time gets the time back when it is closed.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    accessTimesToKeep().erase(handle);
    ::CloseHandle(handle);
    recordedError = ERROR_NOT_SUPPORTED;
    return kNotOpened;
  }
  return {reinterpret_cast<Handle>(handle), -1};
}

ReadResult read(Handle handle, char* buffer, std::size_t length) {
  DWORD count = 0;
  if (!::ReadFile(systemHandle(handle), buffer, requestLength(length), &count, nullptr)) {
    recordLastError();
    return {0, false};
  }
  return {count, true};
}

// A block is written in as many requests as it takes; the console's control
// handler runs on a thread of its own, so an interrupt is looked for before
// each request.
std::size_t write(Handle handle, const char* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    if (interruptRequested()) {
      recordedError = ERROR_OPERATION_ABORTED;
      break;
    }
    DWORD count = 0;
    if (!::WriteFile(systemHandle(handle), bytes + done,
                     requestLength(std::min(length - done, kLargestWriteRequest)), &count,
                     nullptr)) {
      recordLastError();
      break;
    }
    if (count == 0) {  // no progress and no error: give up rather than spin
      recordedError = ERROR_WRITE_FAULT;
      break;
    }
    done += count;
  }
  return done;
}

// A low part of INVALID_SET_FILE_POINTER is also a valid position; only the
// error code tells them apart, and it may still hold an older code. Moving
// by 0 changes nothing, so the query is made again, with the code cleared,
// only for that one low part: every other answer is told by the call alone.
// A real move cannot be made twice, so the code is cleared before it.
std::int64_t seekCurrent(Handle handle, std::int64_t distance) {
  const LONG low = static_cast<LONG>(static_cast<std::uint32_t>(distance & 0xFFFFFFFF));
  const LONG distanceHigh = static_cast<LONG>(distance >> 32);
  if (distance != 0) ::SetLastError(NO_ERROR);
  LONG high = distanceHigh;
  DWORD position = ::SetFilePointer(systemHandle(handle), low, &high, FILE_CURRENT);
  if (position == INVALID_SET_FILE_POINTER && distance == 0) {
    ::SetLastError(NO_ERROR);
    high = distanceHigh;
    position = ::SetFilePointer(systemHandle(handle), low, &high, FILE_CURRENT);
  }
  if (position == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) {
    recordLastError();
    return -1;
  }
  return joined(static_cast<DWORD>(high), position);
}

// As for the position: a low part of INVALID_FILE_SIZE is asked again with
// the error code cleared, every other answer needs no code.
std::int64_t size(Handle handle) {
  DWORD high = 0;
  DWORD low = ::GetFileSize(systemHandle(handle), &high);
  if (low == INVALID_FILE_SIZE) {
    ::SetLastError(NO_ERROR);
    low = ::GetFileSize(systemHandle(handle), &high);
  }
  if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) {
    recordLastError();
    return -1;
  }
  return joined(high, low);
}

Closed close(Handle handle) {
  const bool accessTimeMoved = restoreAccessTime(systemHandle(handle));
  if (!::CloseHandle(systemHandle(handle))) {
    recordLastError();
    return {false, accessTimeMoved};
  }
  return {true, accessTimeMoved};
}

bool exists(const SystemName& name) {
  return attributesOf(name, true) != INVALID_FILE_ATTRIBUTES;
}

PathKind pathKind(const SystemName& name) { return lookAtPath(name).kind; }

// A file's read-only attribute refuses every writer, whatever the rights; a
// folder's only marks it for the shell, and whether a new name may be made
// in it is known only by trying.
PathLook lookAtPath(const SystemName& name) {
  if (refuseDevice(name.name)) return {PathKind::Refused, false};
  const DWORD attributes = attributesOf(name, true);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const bool missing =
        recordedError == ERROR_FILE_NOT_FOUND || recordedError == ERROR_PATH_NOT_FOUND;
    return {missing ? PathKind::Missing : PathKind::Refused, false};
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return {PathKind::Link, true};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {PathKind::Folder, true};
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return {PathKind::Other, false};
  return {PathKind::File, (attributes & FILE_ATTRIBUTE_READONLY) == 0};
}

bool createFolder(const SystemName& name) {
  return callWithName(
             name, FALSE, [](const wchar_t* wide) { return ::CreateDirectoryW(wide, nullptr); },
             [](const char* ansi) { return ::CreateDirectoryA(ansi, nullptr); }) != FALSE;
}

bool removeFile(const SystemName& name) {
  return callWithName(
             name, FALSE, [](const wchar_t* wide) { return ::DeleteFileW(wide); },
             [](const char* ansi) { return ::DeleteFileA(ansi); }) != FALSE;
}

EntryKind entryKind(const SystemName& name) {
  if (refuseDevice(name.name)) return EntryKind::Other;
  const DWORD attributes = attributesOf(name, true);
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::Link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Other;
  return EntryKind::File;
}

bool listFolder(const SystemName& name, std::vector<std::string>& names) {
  const std::string patternName = std::string(name.name) + "\\*";
  const FolderTimeHold hold = holdFolderAccessTime(name.name);
  const bool listed = callWithName(
      systemName(patternName), false,
      [&](const wchar_t* wide) {
        return listEntries<WIN32_FIND_DATAW>(
            names, [&](WIN32_FIND_DATAW* entry) { return ::FindFirstFileW(wide, entry); },
            [](HANDLE search, WIN32_FIND_DATAW* entry) { return ::FindNextFileW(search, entry); });
      },
      [&](const char* ansi) {
        return listEntries<WIN32_FIND_DATAA>(
            names, [&](WIN32_FIND_DATAA* entry) { return ::FindFirstFileA(ansi, entry); },
            [](HANDLE search, WIN32_FIND_DATAA* entry) { return ::FindNextFileA(search, entry); });
      });
  putBackFolderAccessTime(hold);
  return listed;
}

void keepListedFolderAccessTimes() { keepFolderAccessTimes = true; }

bool readTimes(const SystemName& name, FileTimes& times) {
  const FolderTimeHold hold = hasWildcards(name.name)
                                  ? holdFolderAccessTime(searchedFolder(name.name))
                                  : FolderTimeHold{};
  const FoundEntry found = findFirst(name);
  if (found.search != INVALID_HANDLE_VALUE) {
    times = {toMillis(found.creation), toMillis(found.lastAccess), toMillis(found.lastWrite)};
    ::FindClose(found.search);
  }
  putBackFolderAccessTime(hold);
  return found.search != INVALID_HANDLE_VALUE;
}

std::optional<TimesStep> setTimes(const SystemName& name, std::int64_t lastAccessTime,
                                  std::int64_t lastWriteTime) {
  // No sharing: the times are not set while another handle holds the file.
  // A link at the name is opened as itself, never followed: the times go
  // to nothing outside the name.
  const HANDLE handle = createFile(name, GENERIC_WRITE, 0, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return TimesStep::Open;
  // An unknown time is passed as none, which leaves that time as it is.
  const FILETIME access = fileTime(millisToFileTime(lastAccessTime));
  const FILETIME write = fileTime(millisToFileTime(lastWriteTime));
  std::optional<TimesStep> failed;
  if (!::SetFileTime(handle, nullptr, lastAccessTime == kUnknownTime ? nullptr : &access,
                     lastWriteTime == kUnknownTime ? nullptr : &write)) {
    recordLastError();
    failed = TimesStep::Set;
  }
  // Closed also when setting the times failed, whose error stays the one told.
  if (!::CloseHandle(handle) && !failed) {
    recordLastError();
    failed = TimesStep::Close;
  }
  return failed;
}

ErrorCode lastError() { return recordedError; }

// The system's text without the line break that ends it; empty when the
// system has none.
std::string errorText(ErrorCode code) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string result;
  if (length != 0 && text != nullptr) {
    result.assign(text, length >= 2 ? length - 2 : length);
  }
  if (text != nullptr) ::LocalFree(text);
  return result;
}

// What the system itself answers for a name it cannot take.
ErrorCode invalidNameCode() { return ERROR_INVALID_NAME; }

ErrorCode endOfDataCode() { return ERROR_HANDLE_EOF; }

}  // namespace rak::fs::os
