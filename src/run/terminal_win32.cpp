// Standard error as a console on Windows.
#include <windows.h>

#include "run/terminal.h"

namespace rak::run {

namespace {

// Wide characters per WriteConsoleW call; the text is converted piece by
// piece on the stack, so that a fault handler may write too.
constexpr int kWidePieceSize = 1024;

HANDLE standardErrorHandle() noexcept { return ::GetStdHandle(STD_ERROR_HANDLE); }

// The length of the longest start of `text`, at most `limit` bytes, that
// does not end inside a UTF-8 sequence.
std::size_t wholeCharactersIn(std::string_view text, std::size_t limit) noexcept {
  if (text.size() <= limit) return text.size();
  std::size_t length = limit;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length > 0 ? length : limit;
}

}  // namespace

bool standardErrorIsTerminal() noexcept {
  const HANDLE handle = standardErrorHandle();
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
    return false;
  }
  // A console before Windows 10 cannot be told to take ESC [ K; it shows no
  // progress rather than the escape bytes.
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::size_t standardErrorColumns() noexcept {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(standardErrorHandle(), &info)) return 0;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

bool standardErrorInForeground() noexcept { return true; }

// The console takes UTF-16, whatever its code page.
bool writeStandardError(std::string_view text) noexcept {
  const HANDLE handle = standardErrorHandle();
  wchar_t wide[kWidePieceSize];
  while (!text.empty()) {
    // One UTF-8 byte never makes more than one UTF-16 unit.
    const std::size_t length = wholeCharactersIn(text, kWidePieceSize);
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(length),
                                            wide, kWidePieceSize);
    if (units <= 0) return false;
    for (int done = 0; done < units;) {
      DWORD written = 0;
      if (!::WriteConsoleW(handle, wide + done, static_cast<DWORD>(units - done), &written,
                           nullptr) ||
          written == 0) {
        return false;
      }
      done += static_cast<int>(written);
    }
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace rak::run
