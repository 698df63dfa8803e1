// What the file-service tests need to do or expect differently on each
// platform (fs_platform_posix.cpp, fs_platform_win32.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "fs/os.h"
#include "support/files.h"

namespace rak::fs::testing {

// Points drive letters into `folder` while a test runs, where the platform
// maps them onto a folder (POSIX); Windows drives are the system's own.
void redirectDrives(const std::string& folder);
void restoreDrives();

// The failures whose system codes the tests expect.
enum class Failure {
  NoSuchFile,     // the last part of the name is missing
  NoSuchFolder,   // a folder on the way to the name is missing
  NoSuchDrive,    // the drive root of the name is missing
  FileOnNoSuchDrive,  // a file to open lies on a missing drive
  IsAFolder,      // a file service was given a folder
  AlreadyExists,  // a folder to create is there already
  ParentIsAFile,  // a folder to create lies below a file
};
os::ErrorCode expectedCode(Failure failure);

// True where the system keeps no creation time of its own and reports the
// last-write time instead (Wine on Linux).
bool creationTimeFollowsLastWrite();

// A file's last-access and last-write times in the platform's own precision,
// as nanoseconds since 1970-01-01 UTC, set and read beside the services.
using NanoTimes = support::NanoTimes;
inline void setNanoTimes(const std::string& name, NanoTimes times) {
  support::setFileTimes(support::nativePath(name), times);
}
inline NanoTimes nanoTimes(const std::string& name) {
  return support::fileTimes(support::nativePath(name));
}

}  // namespace rak::fs::testing
