// rakfloor: the input and output that converting a cache cannot avoid, and
// nothing else. For every line of the target list it opens the record,
// reads it whole in 1000-byte blocks with the same end test the converter
// uses, closes it, and writes all its bytes with one write to a file of the
// same name in the output folder. No header work, no names, no times.
//
//   rakfloor <record folder> <target list> <output folder>
//
// Prints the number of records and bytes copied; exits 1 on a short read or
// write, so a timing never counts a copy that did not happen.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "fs/file.h"
#include "fs/path.h"

namespace {

constexpr std::size_t kBlockSize = 1000;

// Returns the bytes copied.
std::uint64_t copyRecord(const std::string& from, const std::string& to) {
  rak::fs::File in(from, rak::fs::FileMode::ReadExisting);
  const auto size = static_cast<std::size_t>(in.size());
  auto buffer = std::make_unique_for_overwrite<char[]>(size);
  std::size_t total = 0;
  while (!in.atEnd()) {
    // A file that grows while it is read is cut at the size it had when opened.
    const std::size_t room = size - total;
    if (room == 0) break;
    const std::size_t count = in.read(buffer.get() + total, room < kBlockSize ? room : kBlockSize);
    total += count;
  }
  in.close();
  if (total != size) {
    std::cerr << "rakfloor: short read on " << from << "\n";
    std::exit(1);
  }

  rak::fs::File out(to, rak::fs::FileMode::CreateOrTruncate);
  const std::size_t written = out.write(std::string_view(buffer.get(), total));
  out.close();
  if (written != total) {
    std::cerr << "rakfloor: short write on " << to << "\n";
    std::exit(1);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: rakfloor <record folder> <target list> <output folder>\n";
    return 2;
  }
  const std::string recordFolder = argv[1];
  const std::string outputFolder = argv[3];
  std::ifstream targets(argv[2], std::ios::binary);
  if (!targets) {
    std::cerr << "rakfloor: cannot read " << argv[2] << "\n";
    return 1;
  }

  try {
    rak::fs::startFileServices();
    std::uint64_t records = 0;
    std::uint64_t bytes = 0;
    std::string line;
    while (std::getline(targets, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      bytes += copyRecord(recordFolder + "/" + line, outputFolder + "/" + line);
      records += 1;
    }
    std::cout << "records " << records << " bytes " << bytes << "\n";
  } catch (const std::exception& failure) {
    std::cerr << "rakfloor: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
