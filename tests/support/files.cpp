#include "support/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace rak::support {

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write the test's file " + nativeName(file));
}

std::string readFile(const std::filesystem::path& file, const char* sourceFile, int sourceLine) {
  // A folder opens on POSIX too, and then reads as empty.
  std::error_code notThere;
  std::ifstream in;
  if (std::filesystem::is_regular_file(file, notThere)) in.open(file, std::ios::binary);
  if (!in.is_open()) {
    ADD_FAILURE_AT(sourceFile, sourceLine) << "no file to read at " << nativeName(file);
    return "";
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void makeFolders(const std::filesystem::path& folder) { std::filesystem::create_directories(folder); }

}  // namespace rak::support
