#include "run/progress.h"

namespace rak::run {

std::string platformPath(std::string_view name) { return std::string(name); }

std::string sameFileKey(std::string_view name) {
  std::string key(name);
  for (char& byte : key) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return key;
}

}  // namespace rak::run
