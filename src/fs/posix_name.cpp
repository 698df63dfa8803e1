#include "fs/posix_name.h"

#include <string>
#include <utility>

#include "fs/drives_root.h"

namespace rak::fs {

namespace {

std::string& drivesRootSetting() {
  static std::string root(kBuiltInDrivesRoot);
  return root;
}

bool isAsciiLetter(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

char toLowerAscii(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

}  // namespace

std::string posixName(std::string_view name, std::string_view drivesRoot) {
  std::string result;
  posixNameInto(result, name, drivesRoot);
  return result;
}

void posixNameInto(std::string& result, std::string_view name, std::string_view drivesRoot) {
  result.clear();
  result.reserve(name.size() + drivesRoot.size() + 3);
  std::string_view rest = name;
  if (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':') {
    result.append(drivesRoot).append("/").push_back(toLowerAscii(name[0]));
    rest = name.substr(2);
    if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') result.push_back('/');
  }
  // Copied whole, then mapped in one pass without branches (one the compiler
  // can vectorise): a deep folder climb hands every parent of a long name here.
  const std::size_t start = result.size();
  result.append(rest);
  char* const mapped = result.data() + start;
  for (std::size_t at = 0; at < rest.size(); ++at) {
    mapped[at] = mapped[at] == '\\' ? '/' : mapped[at];
  }
}

const std::string& drivesRoot() { return drivesRootSetting(); }

void setDrivesRootForTesting(std::string root) { drivesRootSetting() = std::move(root); }

}  // namespace rak::fs
