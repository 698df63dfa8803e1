#include "output_side.h"

#include <algorithm>
#include <vector>

#include "common/failure.h"
#include "fs/folders.h"
#include "fs/path.h"
#include "windows_names.h"

namespace rak::plan {

namespace {

// Set by the build: whether this platform's names are Windows names.
constexpr bool kWindowsNamesHere = RAKPLAN_WINDOWS_NAMES;

bool isSeparator(char byte) { return byte == '\\' || byte == '/'; }

// The part after the last separator (empty for a name that ends in one).
std::string_view lastPart(std::string_view name) {
  const auto cut = std::find_if(name.rbegin(), name.rend(), isSeparator);
  return name.substr(static_cast<std::size_t>(name.rend() - cut));
}

// One spelling for the names of one folder: runs of separators as one, no
// "." parts, no trailing separator; on Windows, letters in one case and no
// trailing dots or blanks. A ".." part is kept as it is.
std::string folderKey(std::string_view name) {
  std::string key;
  if (!name.empty() && isSeparator(name.front())) key.push_back('/');
  while (!name.empty()) {
    const auto cut = std::find_if(name.begin(), name.end(), isSeparator);
    const std::string_view part = name.substr(0, static_cast<std::size_t>(cut - name.begin()));
    if (!part.empty() && part != ".") {
      if (!key.empty() && key.back() != '/') key.push_back('/');
      key.append(part);
    }
    name.remove_prefix(part.size() + (cut == name.end() ? 0 : 1));
  }
  if (key.empty()) key.push_back('.');
  if constexpr (kWindowsNamesHere) key = windowsFileKey(key);
  return key;
}

// A root such as "X:\" of a drive, which mkdirRecurse does not try to make.
bool looksLikeDriveRoot(std::string_view path) {
  return path.size() >= 3 && path[path.size() - 2] == ':';
}

// Every file system of Linux and Windows takes a part of 255 bytes (at most
// 255 UTF-16 units).
constexpr std::size_t kPartEveryoneTakes = 255;

// Whether a name fits the system's limits in a folder the run makes: asked
// of that name in the folder that is there, where the folders will be made,
// the system refuses a name too long for it.
bool nameFitsThere(std::string_view name, const OutputFolder& folder) {
  if (name.size() <= kPartEveryoneTakes) return true;
  return fs::pathKind(fs::joinPath(folder.nearestPresent, name)) != fs::PathKind::Refused;
}

// Whether creating `folder` works, with the run's earlier folders `made`.
bool folderCreates(std::string_view folder, const std::vector<std::string>& made,
                   const OutputFolder& planned) {
  // Another spelling of a folder just made ("out/" after "out") exists by now.
  if (std::find(made.begin(), made.end(), folderKey(folder)) != made.end()) return false;
  const std::string_view part = lastPart(folder);
  if (part == "." || part == "..") return false;  // always there, or not reachable
  return fs::pathKind(folder) == fs::PathKind::Missing &&
         (part.empty() || nameFitsThere(part, planned));
}

// A folder, or a link that stat() follows to one (the run's existence test
// found something there).
bool holdsFolders(fs::PathKind kind) {
  return kind == fs::PathKind::Folder || kind == fs::PathKind::Link;
}

}  // namespace

OutputFolder foretellOutputFolder(std::string_view outputBase) {
  OutputFolder folder;
  if (fs::pathExists(outputBase)) {
    const fs::PathLook look = fs::lookAtPath(outputBase);
    folder.usable = holdsFolders(look.kind);
    folder.notAFolder = !folder.usable;
    folder.writable = folder.usable && look.writable;
    return folder;
  }
  folder.missing = true;
  // As mkdirRecurse climbs: every parent that is not there, innermost first.
  std::vector<std::string_view> missing{outputBase};
  for (;;) {
    const std::string_view inner = missing.back();
    const std::string_view parent = fs::parentView(inner);
    if (fs::pathExists(parent)) {
      folder.nearestPresent = parent;
      break;
    }
    if (looksLikeDriveRoot(parent) || parent == inner) {
      folder.mkdirFails = true;
      return folder;
    }
    missing.push_back(parent);
  }
  // Nothing can be made below a file (Wine tells a name below one only as
  // missing), nor in a folder this user may not write into.
  const fs::PathLook parent = fs::lookAtPath(folder.nearestPresent);
  if (!holdsFolders(parent.kind) || !parent.writable) {
    folder.mkdirFails = true;
    return folder;
  }
  std::vector<std::string> made;
  for (auto inner = missing.rbegin(); inner != missing.rend(); ++inner) {
    if (!folderCreates(*inner, made, folder)) {
      folder.mkdirFails = true;
      break;
    }
    made.push_back(folderKey(*inner));
  }
  folder.usable = std::find(made.begin(), made.end(), folderKey(outputBase)) != made.end();
  folder.writable = folder.usable;  // the run's own new folder
  return folder;
}

bool foretellCreate(std::string_view path, std::string_view name, const OutputFolder& folder) {
  if (!folder.usable) return false;
  try {
    const fs::PathLook look = fs::lookAtPath(path);
    // A plain file there is emptied in place, by a user who may write it
    // (whether or not the folder takes new names).
    if (look.kind == fs::PathKind::File) return look.writable;
    if (look.kind != fs::PathKind::Missing) return false;
    return folder.missing ? nameFitsThere(name, folder) : folder.writable;
  } catch (const Exception&) {
    return false;  // a name the file services refuse before the system sees it
  }
}

}  // namespace rak::plan
