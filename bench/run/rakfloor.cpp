// rakfloor: the input and output that converting a cache cannot avoid, and
// nothing else. For every line of the target list it reads the record's
// times, opens the record, reads it whole in 1000-byte blocks with the same
// end test the converter uses, closes it, writes all its bytes with one
// write to a file of the same name in the output folder, closes that, and
// gives it the record's last-access and last-write times (open, set, close).
// No header work and no names.
//
//   rakfloor <record folder> <target list> <output folder> [passes]
//
// With `passes`, it also reads the whole buffer that many times between the
// read and the write, summing its 64-bit words: no system call, no pattern,
// only what touching the record costs, to tell that apart from the
// converter's own work.
//
// Prints the number of records and bytes copied; exits 1 on a short read or
// write, so a timing never counts a copy that did not happen.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "fs/file.h"
#include "fs/names.h"
#include "fs/file_times.h"

namespace {

constexpr std::size_t kBlockSize = 1000;

// Reads every word of the bytes, `passes` times over.
std::uint64_t touchBytes(const char* bytes, std::size_t size, unsigned passes) {
  std::uint64_t sum = 0;
  for (unsigned pass = 0; pass < passes; ++pass) {
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at, 8);
      sum += word;
    }
  }
  return sum;
}

// Returns the bytes copied.
std::uint64_t copyRecord(const std::string& from, const std::string& to, unsigned passes,
                         std::uint64_t& touched) {
  const rak::fs::FileTimes times = rak::fs::readFileTimes(from);
  rak::fs::File in(from, rak::fs::FileMode::ReadExisting);
  // The buffer is sized from the first end test's size query, as the
  // converter does: no size query of its own.
  std::size_t size = 0;
  std::unique_ptr<char[]> buffer;
  std::size_t total = 0;
  while (!in.atEnd()) {
    if (!buffer) {
      size = static_cast<std::size_t>(in.sizeAtLastEndTest());
      buffer = std::make_unique_for_overwrite<char[]>(size);
    }
    // A file that grows while it is read is cut at the size it had first.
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

  touched += touchBytes(buffer.get(), total, passes);

  rak::fs::File out(to, rak::fs::FileMode::CreateOrTruncate);
  const std::size_t written = out.write(std::string_view(buffer.get(), total));
  out.close();
  if (written != total) {
    std::cerr << "rakfloor: short write on " << to << "\n";
    std::exit(1);
  }
  rak::fs::applyFileTimes(to, times.lastAccessTime, times.lastWriteTime);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: rakfloor <record folder> <target list> <output folder> [passes]\n";
    return 2;
  }
  const unsigned passes = (argc == 5) ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 0;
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
    std::uint64_t touched = 0;
    std::string line;
    while (std::getline(targets, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      bytes += copyRecord(recordFolder + "/" + line, outputFolder + "/" + line, passes, touched);
      records += 1;
    }
    std::cout << "records " << records << " bytes " << bytes;
    // The sum is printed so that the passes cannot be optimised away.
    if (passes > 0) std::cout << " word sum " << touched;
    std::cout << "\n";
  } catch (const std::exception& failure) {
    std::cerr << "rakfloor: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
