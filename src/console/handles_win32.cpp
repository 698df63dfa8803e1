// The standard handles on Windows.
#include <windows.h>

#include <algorithm>

#include "common/interrupt.h"
#include "common/utf8.h"
#include "console/handles.h"

namespace rak::console {

namespace {

HANDLE asHandle(DeviceHandle device) { return reinterpret_cast<HANDLE>(device); }

HANDLE standardErrorHandle() noexcept { return ::GetStdHandle(STD_ERROR_HANDLE); }

// The most one WriteFile or WriteConsoleW call is asked to move: its count
// is a DWORD.
constexpr std::size_t kLargestWrite = 0x7fff'f000;

// Writes all `count` units through `writeSome(units, request, &written)`,
// a call that moves some of them; false when it fails or moves none. Once
// an interrupt has come, a call that moved only part is the last: the rest
// is given up. A call blocked on a reader that takes nothing is cancelled
// from the control handler's thread (app/interrupts_win32.cpp), and fails.
template <typename Unit, typename WriteSome>
bool writeAll(const Unit* units, std::size_t count, WriteSome writeSome) noexcept {
  markConsoleWriting(true);
  bool complete = true;
  while (count > 0) {
    const DWORD request = static_cast<DWORD>(std::min(count, kLargestWrite));
    DWORD written = 0;
    if (!writeSome(units, request, &written) || written == 0) {
      complete = false;
      break;
    }
    units += written;
    count -= written;
    if (count > 0 && interruptRequested()) {
      complete = false;
      break;
    }
  }
  markConsoleWriting(false);
  return complete;
}

// Wide characters per WriteConsoleW call; the text is converted piece by
// piece on the stack, so that a fault handler may write too.
constexpr std::size_t kWidePieceSize = 1024;

// What a byte outside any valid sequence is shown as.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// The mode standard error's console had before it was told to take escape
// sequences; `modeChanged` is set only while the console runs in the other.
DWORD modeFound = 0;
bool modeChanged = false;

}  // namespace

// WriteFile on the handle itself: bytes go out exactly as given, so no CR is
// added in front of the CR LF the console already wrote. A pipe whose reader
// has gone makes WriteFile fail; there is no signal to ignore.
DeviceHandle standardOutputDevice() noexcept {
  return reinterpret_cast<DeviceHandle>(::GetStdHandle(STD_OUTPUT_HANDLE));
}

bool isCharacterDevice(DeviceHandle device) noexcept {
  return ::GetFileType(asHandle(device)) == FILE_TYPE_CHAR;
}

bool writeAllToDevice(DeviceHandle device, const char* bytes, std::size_t length) noexcept {
  const HANDLE handle = asHandle(device);
  return writeAll(bytes, length, [handle](const char* some, DWORD request, DWORD* written) {
    return ::WriteFile(handle, some, request, written, nullptr) != 0;
  });
}

bool standardErrorIsTerminal() noexcept {
  const HANDLE handle = standardErrorHandle();
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
    return false;
  }
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  // A console before Windows 10 cannot be told to take ESC [ K; it shows no
  // progress rather than the escape bytes.
  if (!::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  modeFound = mode;
  modeChanged = true;
  return true;
}

void restoreStandardErrorMode() noexcept {
  if (!modeChanged) return;
  modeChanged = false;
  ::SetConsoleMode(standardErrorHandle(), modeFound);
}

std::size_t standardErrorColumns() noexcept {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(standardErrorHandle(), &info)) return 0;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

bool standardErrorInForeground() noexcept { return true; }

// The console takes UTF-16, whatever its code page. Each piece holds whole
// characters, so no surrogate pair is split between two calls.
bool writeStandardError(std::string_view text) noexcept {
  const HANDLE handle = standardErrorHandle();
  const auto writeSome = [handle](const wchar_t* some, DWORD request, DWORD* written) {
    return ::WriteConsoleW(handle, some, request, written, nullptr) != 0;
  };
  wchar_t wide[kWidePieceSize];
  while (!text.empty()) {
    std::size_t units = 0;
    while (!text.empty() && units + 2 <= kWidePieceSize) {
      const utf8::Sequence sequence = utf8::decode(text);
      char16_t character[2];
      const std::size_t count = utf8::encodeUtf16(
          sequence.valid ? sequence.codePoint : kReplacementCharacter, character);
      for (std::size_t i = 0; i < count; ++i) wide[units++] = static_cast<wchar_t>(character[i]);
      text.remove_prefix(sequence.length);
    }
    if (!writeAll(wide, units, writeSome)) return false;
  }
  return true;
}

}  // namespace rak::console
