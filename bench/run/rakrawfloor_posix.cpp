// rakrawfloor: the floor of a conversion made of the bare system calls. For
// every line of the target list it makes the calls that converting a record
// is prescribed, straight on the system, and nothing else: statx for the
// record's times; open; before each 1000-byte read and once at the end, the
// end test's lseek (the position) and fstat (the size); close; open, one
// write (as many as it takes past 2 GiB, which Linux moves at most in one)
// and close of the output; open, futimens and close to give it the
// record's last-access and last-write times. 29 calls for a record of 5.5
// blocks. One buffer serves the whole run, grown when a record needs more
// room, so no record's pages are faulted in again. No header work, no
// names, no file services: what rakconv costs beyond this, rakfloor (which
// goes through the project's file services) and the services themselves
// included, shows against it.
//
//   rakrawfloor <record folder> <target list> <output folder>
//
// The output file of a record has the record's name, in the output folder.
// Prints the number of records and bytes copied; exits 1 on a failed call or
// a short read or write, so a timing never counts a copy that did not happen.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kBlockSize = 1000;

[[noreturn]] void fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "rakrawfloor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

// The one buffer of the run.
struct Buffer {
  std::unique_ptr<char[]> storage;
  std::size_t capacity = 0;

  // Room for `needed` bytes, keeping the first `keep`.
  void reserve(std::size_t needed, std::size_t keep) {
    if (needed <= capacity) return;
    auto grown = std::make_unique_for_overwrite<char[]>(needed);
    if (keep > 0) std::memcpy(grown.get(), storage.get(), keep);
    storage = std::move(grown);
    capacity = needed;
  }
};

// The whole list, read once.
std::string readList(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open", name);
  std::string list;
  char block[65536];
  for (;;) {
    const ssize_t count = ::read(fd, block, sizeof block);
    if (count < 0) fail("cannot read", name);
    if (count == 0) break;
    list.append(block, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return list;
}

// The record's bytes into the buffer under the end test of the converter:
// the position and the size before every block; the count read.
std::size_t readRecord(const std::string& name, Buffer& buffer) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open", name);
  std::size_t length = 0;
  for (;;) {
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    struct stat status {};
    if (position < 0 || ::fstat(fd, &status) != 0) fail("cannot test the end of", name);
    if (position == status.st_size) break;
    buffer.reserve(static_cast<std::size_t>(status.st_size) + kBlockSize, length);
    if (buffer.capacity - length < kBlockSize) buffer.reserve(buffer.capacity * 2, length);
    const ssize_t count = ::read(fd, buffer.storage.get() + length, kBlockSize);
    if (count < 0) fail("cannot read", name);
    if (count == 0) break;
    length += static_cast<std::size_t>(count);
  }
  ::close(fd);
  return length;
}

void writeOutput(const std::string& name, const char* bytes, std::size_t length) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail("cannot create", name);
  // One write, as prescribed, for any body up to the most Linux moves in
  // one call (2,147,479,552 bytes); a bigger one takes as many as it needs.
  for (std::size_t done = 0; done < length;) {
    const ssize_t written = ::write(fd, bytes + done, length - done);
    if (written <= 0) fail("short write on", name);
    done += static_cast<std::size_t>(written);
  }
  ::close(fd);
}

void setTimes(const std::string& name, const struct statx& record) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open", name);
  // Cut to whole milliseconds, as the converter's times are.
  const struct timespec times[2] = {
      {static_cast<time_t>(record.stx_atime.tv_sec), record.stx_atime.tv_nsec / 1000000 * 1000000},
      {static_cast<time_t>(record.stx_mtime.tv_sec), record.stx_mtime.tv_nsec / 1000000 * 1000000}};
  if (::futimens(fd, times) != 0) fail("cannot set the times of", name);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: rakrawfloor <record folder> <target list> <output folder>\n");
    return 2;
  }
  const std::string recordFolder = std::string(argv[1]) + "/";
  const std::string outputFolder = std::string(argv[3]) + "/";
  const std::string list = readList(argv[2]);
  Buffer buffer;
  std::uint64_t records = 0;
  std::uint64_t bytes = 0;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string_view line(list.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::string from = recordFolder + std::string(line);
    const std::string to = outputFolder + std::string(line);
    struct statx times {};
    if (::statx(AT_FDCWD, from.c_str(), 0, STATX_ATIME | STATX_MTIME | STATX_BTIME, &times) != 0) {
      fail("cannot read the times of", from);
    }
    const std::size_t length = readRecord(from, buffer);
    writeOutput(to, buffer.storage.get(), length);
    setTimes(to, times);
    records += 1;
    bytes += length;
  }
  std::printf("records %llu bytes %llu\n", static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(bytes));
  return 0;
}
