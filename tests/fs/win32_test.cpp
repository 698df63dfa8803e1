// What only the Win32 back-end shows: share modes that other handles must
// respect, the ANSI form of the calls, and the system texts of FormatMessageA.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fs/failures.h"
#include "fs/file.h"
#include "fs/folders.h"
#include "fs/os.h"
#include "fs/file_times.h"
#include "fs/whole_file.h"
#include "fs_fixture.h"
#include "support/expect_throw.h"
#include "support/platform.h"

namespace rak::fs {
namespace {

namespace stdfs = std::filesystem;

// FormatMessageA's own text for a code, as the services must quote it.
std::string formatMessageText(DWORD code) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text),
      0, nullptr);
  std::string result(text == nullptr ? "" : text, length);
  if (text != nullptr) ::LocalFree(text);
  return result;
}

// That text without the line break that ends it.
std::string systemText(DWORD code) {
  const std::string full = formatMessageText(code);
  return full.substr(0, full.size() - 2);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(SystemText, IsFormatMessageWithoutItsLineBreak) {
  for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                     ERROR_SHARING_VIOLATION, ERROR_ALREADY_EXISTS, ERROR_INVALID_NAME}) {
    SCOPED_TRACE(code);
    const std::string full = formatMessageText(code);
    ASSERT_GE(full.size(), 2u);
    EXPECT_EQ(full.substr(full.size() - 2), "\r\n");
    EXPECT_EQ(os::errorText(code), systemText(code));
  }
  // A code the system has no text for.
  EXPECT_EQ(formatMessageText(0x2FFFFFFF), "");
  EXPECT_EQ(os::errorText(0x2FFFFFFF), "");
}

using LongNames = FsTest;

// A name beyond the 32767 UTF-16 units the system's calls can carry is
// refused with the system's own code for it, whatever its bytes.
TEST_F(LongNames, BeyondWhatTheSystemTakesAreRefusedAsTooLong) {
  const std::string longest = at("") + std::string(32767 - at("").size(), 'x');
  const std::vector<std::string> names = {
      longest + "x",
      at("") + std::string(20000, 'x') + std::string(20000, 'a'),
      at("") + [] {  // 16384 characters of four bytes, two units each
        std::string emoji;
        for (int i = 0; i < 16384; ++i) emoji += "\xF0\x9F\x98\x80";
        return emoji;
      }(),
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    EXPECT_FALSE(pathExists(name));
    if (const auto e = support::expectThrow<FileException>([&] { readWholeFile(name); })) {
      EXPECT_EQ(e->systemCode(), ERROR_FILENAME_EXCED_RANGE);
      EXPECT_EQ(e->message(), "Cannot open file to read: " + name + ": " +
                                  systemText(ERROR_FILENAME_EXCED_RANGE));
    }
  }
  // One unit less is asked of the system, which finds nothing there.
  if (const auto e = support::expectThrow<FileException>([&] { readWholeFile(longest); })) {
    EXPECT_NE(e->systemCode(), ERROR_FILENAME_EXCED_RANGE);
  }
}

using ShareModes = FsTest;

TEST_F(ShareModes, ReadWholeFileRaisesWhileAnotherHandleWrites) {
  writeFile(at("busy.txt"), "held");
  File writer(at("busy.txt"), FileMode::CreateOrTruncate);
  if (const auto e = support::expectThrow<FileException>([&] { readWholeFile(at("busy.txt")); })) {
    EXPECT_EQ(e->systemCode(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(e->message(), "Cannot open file to read: " + at("busy.txt") + ": " +
                                systemText(ERROR_SHARING_VIOLATION));
  }
  writer.close();
  EXPECT_EQ(readWholeFile(at("busy.txt")), "");
}

TEST_F(ShareModes, ReadWholeFileReadsWhileAnotherHandleReads) {
  writeFile(at("shared.txt"), "both");
  File reader(at("shared.txt"), FileMode::ReadExisting);
  EXPECT_EQ(readWholeFile(at("shared.txt")), "both");
}

// The times are compared while the holder is open: under Wine, opening a
// File reads its first bytes (GetFileType looks for Wine's device
// placeholder), which may move its last-access time as any read does.
TEST_F(ShareModes, ApplyFileTimesFailsWhileAnotherHandleHoldsTheFile) {
  writeFile(at("held.dat"), "x");
  applyFileTimes(at("held.dat"), 5000, 7000);
  for (FileMode mode : {FileMode::ReadExisting, FileMode::CreateOrTruncate}) {
    File holder(at("held.dat"), mode);
    const FileTimes before = readFileTimes(at("held.dat"));
    if (const auto e =
            support::expectThrow<FileException>([&] { applyFileTimes(at("held.dat"), 0, 0); })) {
      EXPECT_EQ(e->systemCode(), ERROR_SHARING_VIOLATION);
      EXPECT_EQ(e->message(), "Cannot open file to set times: " + at("held.dat") + ": " +
                                  systemText(ERROR_SHARING_VIOLATION));
    }
    const FileTimes after = readFileTimes(at("held.dat"));
    EXPECT_EQ(after.lastAccessTime, before.lastAccessTime);
    EXPECT_EQ(after.lastWriteTime, before.lastWriteTime);
  }
}

// Every test of this group runs with the ANSI calls and ends with the wide ones.
class AnsiCalls : public FsTest {
 protected:
  void TearDown() override {
    os::forceAnsiCalls(false);
    FsTest::TearDown();
  }
};

// What a round of services does with `name`, as text to compare.
std::string serviceOutcomes(const std::string& name) {
  std::string outcomes;
  const std::vector<std::function<std::string()>> steps = {
      [&] { return std::to_string(pathExists(name)); },
      [&] { return std::to_string(File(name, FileMode::CreateOrTruncate).write("bytes")); },
      [&] { return readWholeFile(name); },
      [&] {
        applyFileTimes(name, 86400000, 172800000);
        const FileTimes times = readFileTimes(name);
        return std::to_string(times.lastAccessTime) + "," + std::to_string(times.lastWriteTime);
      },
      [&] { return std::to_string(pathExists(name)); },
      [&] {
        removeFile(name);
        return std::to_string(pathExists(name));
      },
      [&] {
        mkdirRecurse(name + "\\sub");
        return std::to_string(pathExists(name + "\\sub"));
      },
      [&] { return readWholeFile(name + "\\missing"); },
  };
  for (const auto& step : steps) {
    try {
      outcomes += step();
    } catch (const Exception& e) {
      outcomes += e.reportText();
    }
    outcomes += "\n";
  }
  return outcomes;
}

TEST_F(AnsiCalls, GiveTheSameResultsAsTheWideCallsForAsciiNames) {
  const std::string wide = serviceOutcomes(at("wide"));
  os::forceAnsiCalls(true);
  const std::string ansi = serviceOutcomes(at("ansi"));
  EXPECT_EQ(ansi, replaceAll(wide, "wide", "ansi"));
}

TEST_F(AnsiCalls, ConvertANonAsciiNameToTheAnsiCodePage) {
  const std::string name = at("caf\xC3\xA9.txt");  // U+00E9, in every Western code page
  writeFile(name, "made wide");
  os::forceAnsiCalls(true);
  EXPECT_TRUE(pathExists(name));
  EXPECT_EQ(readWholeFile(name), "made wide");
  File(at("na\xC3\xAFve.txt"), FileMode::CreateOrTruncate).write("made ansi");
  EXPECT_EQ(contents(at("na\xC3\xAFve.txt")), "made ansi");
  EXPECT_TRUE(stdfs::exists(nativePath(at("na\xC3\xAFve.txt"))));
}

}  // namespace
}  // namespace rak::fs

namespace rak::fs {
namespace {

using WriteLook = FsTest;

// A file's read-only attribute refuses every writer, so the look says so
// whoever asks (Wine run as root writes such a file all the same, as Linux
// lets root; Windows does not). A folder's attribute refuses nothing, and
// its permissions are not told by a look: a folder counts as writable.
TEST_F(WriteLook, AReadOnlyFileIsNotWritableAndAFolderIs) {
  writeFile(at("locked"), "keep");
  ASSERT_TRUE(::SetFileAttributesW(stdfs::path(at("locked")).c_str(), FILE_ATTRIBUTE_READONLY));
  stdfs::create_directory(at("folder"));
  ASSERT_TRUE(::SetFileAttributesW(stdfs::path(at("folder")).c_str(), FILE_ATTRIBUTE_READONLY));
  const PathLook file = lookAtPath(at("locked"));
  EXPECT_EQ(file.kind, PathKind::File);
  EXPECT_FALSE(file.writable);
  const PathLook folder = lookAtPath(at("folder"));
  EXPECT_EQ(folder.kind, PathKind::Folder);
  EXPECT_TRUE(folder.writable);
  ::SetFileAttributesW(stdfs::path(at("locked")).c_str(), FILE_ATTRIBUTE_NORMAL);
  ::SetFileAttributesW(stdfs::path(at("folder")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

using Devices = FsTest;

// A device name is refused before the system sees it, in either mode and in
// either form of the calls; nothing is created and no device is opened.
TEST_F(Devices, NamesOfDevicesAreRefusedBeforeAnyOpen) {
  const std::vector<std::string> names = {
      at("nul.example.com_dir_pic.jpg"), at("CON.txt"), at("aux"), at("prn .log"),
      at("com1.dat"), at("LPT9"), at("COM\xC2\xB9.x"), at("conin$"), at("CONOUT$.txt"),
  };
  for (bool ansi : {false, true}) {
    os::forceAnsiCalls(ansi);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      EXPECT_THROW(File(name, FileMode::CreateOrTruncate), OpenException);
      EXPECT_THROW(File(name, FileMode::ReadExisting), OpenException);
      if (const auto e = support::expectThrow<FileException>([&] { readWholeFile(name); })) {
        EXPECT_EQ(e->systemCode(), ERROR_NOT_SUPPORTED);
        EXPECT_EQ(e->message(), "Cannot open file to read: " + name + ": " +
                                    systemText(ERROR_NOT_SUPPORTED));
      }
    }
  }
  os::forceAnsiCalls(false);
  EXPECT_TRUE(folderIsEmpty());
}

// What opens under a name the rule does not know may still be no disk file:
// a pipe here. The handle is closed again and nothing is written to it.
TEST_F(Devices, AHandleThatIsNoDiskFileIsClosedAgain) {
  const std::wstring pipeName = L"\\\\.\\pipe\\rakfs-" + std::to_wstring(::GetCurrentProcessId());
  const HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_BYTE | PIPE_NOWAIT, 2, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << ::GetLastError();
  const std::string name = nativeName(stdfs::path(pipeName));
  for (FileMode mode : {FileMode::CreateOrTruncate, FileMode::ReadExisting}) {
    EXPECT_THROW(File(name, mode), OpenException);
  }
  char buffer[16];
  DWORD got = 0;
  ::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr);  // fails once the other end is gone
  EXPECT_EQ(got, 0u);
  ::CloseHandle(pipe);
}

}  // namespace
}  // namespace rak::fs

namespace rak::fs {
namespace {

using Links = FsTest;

// Runs a shell command of the machine Wine runs on, in `folder`, to its
// end; false when it cannot be started or does not end within 10 s. Wine
// neither waits for a Unix program nor reports its exit status, so the
// command leaves a mark when it is done, which is awaited and removed.
bool runUnixCommand(const stdfs::path& folder, const std::wstring& command) {
  const stdfs::path mark = folder / "command-done";
  std::wstring line = L"sh -c \"" + command + L"; : > command-done\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  for (int waited = 0; !stdfs::exists(mark); waited += 10) {
    if (waited > 10000) return false;
    ::Sleep(10);
  }
  stdfs::remove(mark);
  return true;
}

// Makes the symbolic link `name` to `target`, both relative to the test's
// folder. Under Wine a Unix link made by ln(1), which Wine takes for a
// Windows link; on Windows CreateSymbolicLinkW, which needs developer mode
// or a privilege. False when no link could be made.
bool makeLink(const stdfs::path& folder, const std::wstring& name, const std::wstring& target,
              bool toFolder) {
  if (support::runsUnderWine()) return runUnixCommand(folder, L"ln -s " + target + L" " + name);
  constexpr DWORD kAllowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const DWORD flags = kAllowUnprivileged | (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  return ::CreateSymbolicLinkW((folder / name).c_str(), target.c_str(), flags) != 0;
}

// Removes a link made by makeLink, not what it leads to. (The C runtime's
// removal of a folder's contents does not end on a Unix link under Wine.)
void removeLink(const stdfs::path& folder, const std::wstring& name, bool toFolder) {
  if (support::runsUnderWine()) {
    runUnixCommand(folder, L"rm -f " + name);
  } else if (toFolder) {
    ::RemoveDirectoryW((folder / name).c_str());
  } else {
    ::DeleteFileW((folder / name).c_str());
  }
}

// Whether the system shows `name` as a link (a reparse point) at all: Wine
// 8 shows a Unix link to a folder so, but a link to a file as that file, and
// a link that leads nowhere as nothing.
bool showsAsLink(const std::string& name) {
  const DWORD attributes = ::GetFileAttributesW(nativePath(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A link at a name where a file is to be created or emptied is never
// followed: the open fails before anything is touched, the link stays, and
// what it leads to keeps its bytes and times. A link where the times are set
// is not followed either.
TEST_F(Links, AtANameToCreateAreRefusedAndWhatTheyLeadToIsUntouched) {
  writeFile(at("outside.txt"), "kept");
  testing::setNanoTimes(at("outside.txt"), {86400000000000, 172800000000000});
  stdfs::create_directory(root_ / "outside");
  struct Case {
    std::wstring link, target;
    bool toFolder;
  };
  const std::vector<Case> cases = {
      {L"to-file", L"outside.txt", false},
      {L"to-nothing", L"created.txt", false},
      {L"to-folder", L"outside", true},
  };
  int checked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(nativeName(c.link));
    if (!makeLink(root_, c.link, c.target, c.toFolder)) GTEST_SKIP() << "no link can be made here";
    ASSERT_TRUE(stdfs::exists(root_ / "outside.txt"));
    const std::string link = at(nativeName(c.link));
    if (!showsAsLink(link)) continue;  // nothing the system can tell from a file
    ++checked;
    EXPECT_THROW(File(link, FileMode::CreateOrTruncate), OpenException);
    EXPECT_EQ(os::lastError(), ERROR_CANT_RESOLVE_FILENAME);
    EXPECT_TRUE(showsAsLink(link));
    // Set on the link itself, or refused: never on what it leads to.
    try {
      applyFileTimes(link, 0, 0);
    } catch (const FileException&) {
    }
  }
  for (const Case& c : cases) removeLink(root_, c.link, c.toFolder);
  const testing::NanoTimes times = testing::nanoTimes(at("outside.txt"));
  EXPECT_EQ(times.lastAccess, 86400000000000);
  EXPECT_EQ(times.lastWrite, 172800000000000);
  EXPECT_EQ(contents(at("outside.txt")), "kept");
  EXPECT_FALSE(stdfs::exists(root_ / "created.txt"));
  EXPECT_TRUE(stdfs::is_empty(root_ / "outside"));
  // Wine 8 shows only the link to a folder as a link; Windows shows all three.
  EXPECT_GE(checked, 1);
}

}  // namespace
}  // namespace rak::fs
