// The POSIX side of the file-service tests' platform needs.
#include <cerrno>
#include <string>

#include "fs/posix_name.h"
#include "fs_platform.h"

namespace rak::fs::testing {

namespace {

std::string savedDrivesRoot;

}  // namespace

void redirectDrives(const std::string& folder) {
  savedDrivesRoot = drivesRoot();
  setDrivesRootForTesting(folder);
}

void restoreDrives() { setDrivesRootForTesting(savedDrivesRoot); }

os::ErrorCode expectedCode(Failure failure) {
  switch (failure) {
    case Failure::NoSuchFile:
    case Failure::NoSuchFolder:
    case Failure::NoSuchDrive:
    case Failure::FileOnNoSuchDrive:
      return ENOENT;
    case Failure::IsAFolder:
      return EISDIR;
    case Failure::AlreadyExists:
      return EEXIST;
    case Failure::ParentIsAFile:
      return ENOTDIR;
  }
  return 0;
}

bool creationTimeFollowsLastWrite() { return false; }

}  // namespace rak::fs::testing
