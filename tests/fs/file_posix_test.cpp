// The file stream against what POSIX adds to plain files and folders: FIFOs,
// devices, symbolic links, reads that fail, and permissions that hold even
// for a test run as root. Also folder names nested past what POSIX holds.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fs/failures.h"
#include "fs/file.h"
#include "fs/folders.h"
#include "fs/os.h"
#include "fs/file_times.h"
#include "fs/whole_file.h"
#include "fs_fixture.h"
#include "support/expect_throw.h"

namespace rak::fs {
namespace {

namespace stdfs = std::filesystem;

using PosixFileStream = FsTest;

// The user and group "nobody" runs as, for files it is to own.
std::pair<uid_t, gid_t> nobodyIds() {
  const passwd* nobody = ::getpwnam("nobody");
  return nobody != nullptr ? std::pair{nobody->pw_uid, nobody->pw_gid}
                           : std::pair<uid_t, gid_t>{65534, 65534};
}

// The exit status of a child that could not become the unprivileged user.
constexpr int kNotDropped = 99;

// Runs `body` in a child that has become the unprivileged user "nobody"
// (root may read and write any file, and may always keep a last-access
// time); its exit status, or kNotDropped. Only root can become another
// user, so the callers skip otherwise.
int exitStatusAsNobody(const std::function<int()>& body) {
  const auto [user, group] = nobodyIds();
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) {
      ::_exit(kNotDropped);
    }
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A FIFO with no other end would block an open for writing forever, and one
// for reading at the first read; a device never ends. None is a file.
TEST_F(PosixFileStream, FifosAndDevicesAreRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0) << std::strerror(errno);
  const std::vector<std::pair<std::string, FileMode>> cases = {
      {at("fifo"), FileMode::ReadExisting},
      {at("fifo"), FileMode::CreateOrTruncate},
      {"/dev/zero", FileMode::ReadExisting},
      {"/dev/null", FileMode::CreateOrTruncate},
  };
  for (const auto& [name, mode] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(File(name, mode), OpenException);
  }
  for (const std::string& name : {at("fifo"), std::string("/dev/zero")}) {
    SCOPED_TRACE(name);
    if (const auto e = support::expectThrow<FileException>([&] { readWholeFile(name); })) {
      EXPECT_EQ(e->message(),
                "Cannot open file to read: " + name + ": " + std::strerror(EOPNOTSUPP));
      EXPECT_EQ(e->systemCode(), EOPNOTSUPP);
    }
  }
  EXPECT_TRUE(stdfs::is_fifo(at("fifo")));
}

// A plain file's descriptor keeps the O_NONBLOCK of its open, which changes
// nothing for a plain file: a block far bigger than any pipe's buffer is
// written and read whole.
TEST_F(PosixFileStream, APlainFileIsReadAndWrittenWholeWithoutBlocking) {
  const std::string bytes(8 << 20, 'w');
  {
    File file(at("plain"), FileMode::CreateOrTruncate);
    EXPECT_EQ(file.write(bytes), bytes.size());
  }
  File file(at("plain"), FileMode::ReadExisting);
  std::string buffer(bytes.size() + 1, '.');
  EXPECT_EQ(file.read(buffer.data(), buffer.size()), bytes.size());
  EXPECT_TRUE(file.atEnd());

  struct Case {
    os::Access access;
    os::Disposition disposition;
    os::Flags flags;
  };
  const std::vector<Case> cases = {
      {os::Access::Read, os::Disposition::OpenExisting, os::Flags::None},
      {os::Access::Read, os::Disposition::OpenExisting, os::Flags::SequentialScan},
      {os::Access::Write, os::Disposition::CreateAlways, os::Flags::None},  // emptied
      {os::Access::Write, os::Disposition::CreateAlways, os::Flags::None},  // created
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    if (i == 3) stdfs::remove(at("plain"));
    const os::Handle handle = os::open(os::systemName(at("plain")), c.access, os::Share::ReadWrite,
                                       c.disposition, c.flags)
                                  .handle;
    ASSERT_NE(handle, os::kNoHandle) << i;
    const int flags = ::fcntl(static_cast<int>(handle), F_GETFL);
    ASSERT_GE(flags, 0) << std::strerror(errno);
    EXPECT_EQ(flags & O_NONBLOCK, O_NONBLOCK) << i;
    EXPECT_EQ(flags & O_ACCMODE, c.access == os::Access::Read ? O_RDONLY : O_WRONLY) << i;
    EXPECT_TRUE(os::close(handle).ok);
  }
}

// The open checks that it opened a plain file, and that check's status
// gives the size the first end test takes; a file the open has just created
// needs no check and tells no size.
TEST_F(PosixFileStream, TheOpensCheckTellsTheSize) {
  writeFile(at("five"), "12345");
  struct Case {
    std::string name;
    os::Access access;
    os::Disposition disposition;
    os::Flags flags;
    std::int64_t size;
  };
  const std::vector<Case> cases = {
      {"five", os::Access::Read, os::Disposition::OpenExisting, os::Flags::None, 5},
      {"new", os::Access::Write, os::Disposition::CreateAlways, os::Flags::None, -1},
      {"five", os::Access::Write, os::Disposition::CreateAlways, os::Flags::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const os::Opened opened = os::open(os::systemName(at(c.name)), c.access,
                                       os::Share::ReadWrite, c.disposition, c.flags);
    ASSERT_NE(opened.handle, os::kNoHandle);
    EXPECT_EQ(opened.size, c.size);
    EXPECT_TRUE(os::close(opened.handle).ok);
  }
  const os::Opened missing =
      os::open(os::systemName(at("missing")), os::Access::Read, os::Share::ReadWrite,
               os::Disposition::OpenExisting, os::Flags::None);
  EXPECT_EQ(missing.handle, os::kNoHandle);
  EXPECT_EQ(missing.size, -1);
}

// The times are set on the name, without opening it: a FIFO is refused
// without blocking, and a link at the name is not followed.
TEST_F(PosixFileStream, TimesAreSetOnlyOnAPlainFileAtTheName) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0) << std::strerror(errno);
  writeFile(at("target"), "x");
  applyFileTimes(at("target"), 5000, 7000);
  stdfs::create_symlink(at("target"), at("link"));
  const std::vector<std::pair<std::string, int>> cases = {
      {at("fifo"), EOPNOTSUPP}, {"/dev/null", EOPNOTSUPP}, {at("link"), ELOOP}};
  for (const auto& [refused, code] : cases) {
    const std::string& name = refused;  // clang before 16 captures no structured binding
    SCOPED_TRACE(name);
    if (const auto e = support::expectThrow<FileException>([&] { applyFileTimes(name, 0, 0); })) {
      EXPECT_EQ(e->systemCode(), code);
      EXPECT_EQ(e->message(), "Cannot open file to set times: " + name + ": " + std::strerror(code));
    }
  }
  const FileTimes kept = readFileTimes(at("target"));
  EXPECT_EQ(kept.lastAccessTime, 5000);
  EXPECT_EQ(kept.lastWriteTime, 7000);
}

// A link at the name of a file being created is never followed, wherever
// it points; one that is read through is.
TEST_F(PosixFileStream, CreationDoesNotFollowALinkAtItsName) {
  writeFile(at("target"), "keep");
  stdfs::create_symlink(at("target"), at("link"));
  stdfs::create_symlink(at("nothing"), at("dangling"));
  EXPECT_THROW(File(at("link"), FileMode::CreateOrTruncate), OpenException);
  EXPECT_THROW(File(at("dangling"), FileMode::CreateOrTruncate), OpenException);
  EXPECT_EQ(contents(at("target")), "keep");
  EXPECT_FALSE(stdfs::exists(at("nothing")));
  EXPECT_TRUE(stdfs::is_symlink(at("link")));

  File reader(at("link"), FileMode::ReadExisting);
  char buffer[8];
  EXPECT_EQ(reader.read(buffer, sizeof buffer), 4u);

  // Folders above the name are followed.
  stdfs::create_directory(at("real"));
  stdfs::create_directory_symlink(at("real"), at("folder"));
  File(at("folder/new"), FileMode::CreateOrTruncate).write("new");
  EXPECT_EQ(contents(at("real/new")), "new");
}

// A plain file of the kernel's whose every read fails (a network device's
// speed, which the loopback device does not have). The failed read counts as
// the end, and the stream tells it apart until it is closed.
TEST_F(PosixFileStream, AFailedReadIsToldApartFromTheEnd) {
  const std::string failing = "/sys/class/net/lo/speed";
  const int probe = ::open(failing.c_str(), O_RDONLY);
  char buffer[1000];
  const bool fails = probe >= 0 && ::read(probe, buffer, sizeof buffer) < 0;
  if (probe >= 0) ::close(probe);
  if (!fails) GTEST_SKIP() << "no file here whose reads fail";

  File file(failing, FileMode::ReadExisting);
  EXPECT_FALSE(file.readFailed());
  EXPECT_FALSE(file.atEnd());
  EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
  EXPECT_TRUE(file.readFailed());
  EXPECT_TRUE(file.endSeen());
  EXPECT_TRUE(file.atEnd());
  file.close();
  EXPECT_FALSE(file.readFailed());

  writeFile(at("plain"), "abc");
  File plain(at("plain"), FileMode::ReadExisting);
  EXPECT_EQ(plain.read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(plain.read(buffer, sizeof buffer), 0u);  // the end is no failure
  EXPECT_FALSE(plain.readFailed());
}

// Root may write any file, so the case runs in a child that becomes an
// unprivileged user and owns the read-only file. Its exit status is the result.
TEST_F(PosixFileStream, ReadOnlyFileCannotBeTruncatedByItsUnprivilegedOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs as root; the plain case covers other users";
  const auto [user, group] = nobodyIds();
  writeFile(at("locked"), "keep");
  ASSERT_EQ(::chown(at("locked").c_str(), user, group), 0) << std::strerror(errno);
  stdfs::permissions(at("locked"), stdfs::perms::owner_read);
  stdfs::permissions(root_, stdfs::perms::others_exec, stdfs::perm_options::add);

  enum Outcome { Refused = 0, Opened = 1, OtherFailure = 2 };
  const int status = exitStatusAsNobody([&] {
    try {
      File file(at("locked"), FileMode::CreateOrTruncate);
      return Opened;
    } catch (const OpenException&) {
      return Refused;
    } catch (...) {
      return OtherFailure;
    }
  });
  EXPECT_EQ(status, Refused);
  EXPECT_EQ(contents(at("locked")), "keep");
}

// Setting times needs ownership, not write access: the unprivileged owner of
// a read-only file sets them (in a child, as above), and one who is not its
// owner cannot.
TEST_F(PosixFileStream, TheOwnerOfAReadOnlyFileSetsItsTimes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const auto [user, group] = nobodyIds();
  writeFile(at("owned"), "keep");
  writeFile(at("foreign"), "keep");
  ASSERT_EQ(::chown(at("owned").c_str(), user, group), 0) << std::strerror(errno);
  for (const char* name : {"owned", "foreign"}) {
    stdfs::permissions(at(name), stdfs::perms::owner_read);
  }
  stdfs::permissions(root_, stdfs::perms::others_exec, stdfs::perm_options::add);

  enum Outcome { Set = 0, OwnedRefused = 1, ForeignSet = 2 };
  const int status = exitStatusAsNobody([&] {
    try {
      applyFileTimes(at("owned"), 5000, 7000);
    } catch (const Exception&) {
      return OwnedRefused;
    }
    try {
      applyFileTimes(at("foreign"), 5000, 7000);
      return ForeignSet;
    } catch (const FileException&) {
      return Set;
    }
  });
  EXPECT_EQ(status, Set);
  const FileTimes times = readFileTimes(at("owned"));
  EXPECT_EQ(times.lastAccessTime, 5000);
  EXPECT_EQ(times.lastWriteTime, 7000);
  EXPECT_EQ(contents(at("owned")), "keep");
}

// The whole of a file read through the stream in blocks, then at once.
std::string readThroughBothWays(const std::string& name) {
  File file(name, FileMode::ReadExisting);
  std::string bytes;
  char block[4];
  while (!file.atEnd()) bytes.append(block, file.read(block, sizeof block));
  file.close();
  return bytes + "|" + readWholeFile(name);
}

// Reading a file leaves its last-access time as it was, for its owner (and
// for root): a record of 1970 still reads 1970 after the run. The time is
// older than the last write, which a read moves even under relatime.
TEST_F(PosixFileStream, ReadingLeavesTheLastAccessTimeAsItWas) {
  writeFile(at("record"), "record bytes");
  testing::setNanoTimes(at("record"), {5000000001, 7000000002});
  EXPECT_EQ(readThroughBothWays(at("record")), "record bytes|record bytes");
  const testing::NanoTimes after = testing::nanoTimes(at("record"));
  EXPECT_EQ(after.lastAccess, 5000000001);
  EXPECT_EQ(after.lastWrite, 7000000002);
}

// A reader who does not own the file may not read it without moving the
// time (O_NOATIME is refused): it is opened once more the plain way and
// read all the same; its last-access time may move.
TEST_F(PosixFileStream, AReaderWhoIsNotTheOwnerReadsItThePlainWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  writeFile(at("record"), "record bytes");
  stdfs::permissions(at("record"), stdfs::perms::owner_all | stdfs::perms::others_read);
  stdfs::permissions(root_, stdfs::perms::others_exec, stdfs::perm_options::add);
  enum Outcome { Read = 0, WrongBytes = 1, Failed = 2 };
  const int status = exitStatusAsNobody([&] {
    try {
      return readThroughBothWays(at("record")) == "record bytes|record bytes" ? Read : WrongBytes;
    } catch (const Exception&) {
      return Failed;
    }
  });
  EXPECT_EQ(status, Read);
}

// Another user's read may move the time and may not set it back: the close
// of a file read keeping the time says so, exactly when the time moved.
TEST_F(PosixFileStream, TheCloseTellsAnotherUsersReadMovedTheTime) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  writeFile(at("record"), "record bytes");
  stdfs::permissions(at("record"), stdfs::perms::owner_all | stdfs::perms::others_read);
  stdfs::permissions(root_, stdfs::perms::others_exec, stdfs::perm_options::add);
  constexpr testing::NanoTimes kOld{5'000'000'000, 7'000'000'000};  // a read moves it
  testing::setNanoTimes(at("record"), kOld);
  enum Outcome { Kept = 0, Moved = 1, Failed = 2 };
  const int status = exitStatusAsNobody([&] {
    try {
      File file(at("record"), FileMode::ReadKeepingAccessTime);
      char block[4];
      while (!file.atEnd()) file.read(block, sizeof block);
      if (file.accessTimeMoved()) return Failed;  // told by the close only
      file.close();
      return file.accessTimeMoved() ? Moved : Kept;
    } catch (const Exception&) {
      return Failed;
    }
  });
  const bool moved = testing::nanoTimes(at("record")).lastAccess != kOld.lastAccess;
  EXPECT_EQ(status, moved ? Moved : Kept);
  if (!moved) GTEST_SKIP() << "this file system moved no last-access time on a plain read";
}

// The look at what is at a name tells whether this user may write there as
// the system would judge an open or a create: root may write anything; a
// user who is not the owner may not write a read-only file, nor make a name
// in a folder without write permission, nor write through a link to one.
TEST_F(PosixFileStream, TheLookTellsWhatThisUserMayWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  writeFile(at("locked"), "keep");
  stdfs::permissions(at("locked"), stdfs::perms::owner_read | stdfs::perms::others_read);
  writeFile(at("open"), "keep");
  stdfs::permissions(at("open"), stdfs::perms::all);
  stdfs::create_directory(at("shut"));
  stdfs::permissions(at("shut"), stdfs::perms::owner_all | stdfs::perms::others_read |
                                     stdfs::perms::others_exec);
  stdfs::create_directory_symlink(at("shut"), at("to-shut"));
  stdfs::permissions(root_, stdfs::perms::others_exec, stdfs::perm_options::add);
  const std::vector<std::pair<std::string, PathKind>> cases = {
      {at("locked"), PathKind::File}, {at("open"), PathKind::File},
      {at("shut"), PathKind::Folder}, {at("to-shut"), PathKind::Link}};
  // One bit a case: writable.
  auto writableBits = [&] {
    int bits = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const PathLook look = lookAtPath(cases[i].first);
      if (look.kind != cases[i].second) return 64;
      if (look.writable) bits |= 1 << i;
    }
    return bits;
  };
  EXPECT_EQ(writableBits(), 0b1111);  // root
  EXPECT_EQ(exitStatusAsNobody(writableBits), 0b0010);
}

// A hundred thousand nested names: the folders POSIX can hold (names up to
// PATH_MAX) are made, outermost first, then the first one longer fails.
TEST_F(PosixFileStream, DeepNameCreatesWhatTheSystemHoldsThenFails) {
  std::string path = "top";
  for (int level = 0; level < 100'000; ++level) path += "\\a";
  EXPECT_THROW(mkdirRecurse(path), FileException);
  EXPECT_TRUE(stdfs::is_directory(at("top/a/a/a")));
}

}  // namespace
}  // namespace rak::fs
