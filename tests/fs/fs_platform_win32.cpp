// The Windows side of the file-service tests' platform needs.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>

#include "fs_platform.h"

namespace rak::fs::testing {

// Drive letters are the system's own on Windows.
void redirectDrives(const std::string&) {}
void restoreDrives() {}

os::ErrorCode expectedCode(Failure failure) {
  switch (failure) {
    case Failure::NoSuchFile:
      return ERROR_FILE_NOT_FOUND;
    case Failure::NoSuchFolder:
    case Failure::NoSuchDrive:
    case Failure::ParentIsAFile:
      return ERROR_PATH_NOT_FOUND;
    case Failure::FileOnNoSuchDrive:
      // Wine looks the file up on the drive's missing folder and reports the
      // file; Windows reports the path.
      return support::runsUnderWine() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case Failure::IsAFolder:
      return ERROR_ACCESS_DENIED;
    case Failure::AlreadyExists:
      return ERROR_ALREADY_EXISTS;
  }
  return 0;
}

// Wine on Linux, which has no settable birth time, reports the last-write
// time as the creation time.
bool creationTimeFollowsLastWrite() { return support::runsUnderWine(); }

}  // namespace rak::fs::testing
