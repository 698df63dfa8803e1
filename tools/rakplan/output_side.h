// What a run will meet on the output side, foretold only by looking: the
// existence test the run makes, and what is at a name without following a
// link there (lstat, or GetFileAttributes). Nothing is created, opened for
// writing or given a new time.
#pragma once

#include <string>
#include <string_view>

namespace rak::plan {

struct OutputFolder {
  bool missing = false;     // nothing there at the start: the run makes it
  bool mkdirFails = false;  // making it fails part-way or at once
  bool usable = false;      // a folder is there once the run has made what it can
  bool notAFolder = false;  // something else stands at its name
  // New names can be made in it: this user may write into the folder there
  // (POSIX tells it; Windows only by trying, so there it is taken as so), or
  // the run makes it.
  bool writable = false;
  // For a folder the run makes: the innermost of its parents there at the
  // start, where the folders the run makes will be.
  std::string nearestPresent;
};

// The output folder as the run's start leaves it. Raises as the run's own
// existence test does (for a name that is not UTF-8).
OutputFolder foretellOutputFolder(std::string_view outputBase);

// Whether the run can create (or empty) the file at `path`, named `name`
// directly inside the output folder: nothing that is no plain file stands
// there, a plain file there may be written (not read-only, or not this
// user's to write), a new name may be made in the folder, and the system
// takes the name.
bool foretellCreate(std::string_view path, std::string_view name, const OutputFolder& folder);

}  // namespace rak::plan
