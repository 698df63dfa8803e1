// A folder's whole tree, to tell that a run left it as it was, or left two
// folders alike.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "harness.h"
#include "platform.h"

namespace rak::e2e {

// Every file and folder under `root` by relative path: a file's bytes, or "/".
inline std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    tree[genericName(entry.path().lexically_relative(root))] =
        entry.is_directory() ? "/" : readBytes(entry.path());
  }
  return tree;
}

}  // namespace rak::e2e
