// The run's tests take the support library's fresh folder and file helpers
// by the names they have always used here.
#pragma once

#include "support/files.h"
#include "support/temp_folder.h"

namespace rak::run::testing {

using TempFolderTest = support::TempFolderTest;
using support::readFile;
using support::writeFile;

}  // namespace rak::run::testing
