// The console's own mode on Windows: the progress line asks standard error's
// console to take escape sequences, and the top level gives the console the
// mode it had back when the run ends, by returning or by a failure, before
// the failure report.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "app/toplevel.h"
#include "console/handles.h"
#include "console/line.h"
#include "pipe_capture.h"
#include "support/platform.h"

namespace rak::app {
namespace {

constexpr DWORD kPlainMode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

HANDLE asHandle(console::DeviceHandle device) { return reinterpret_cast<HANDLE>(device); }

// Standard error is a console screen buffer of the test's own, and standard
// output a pipe, for the test's length.
class ConsoleModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_ = newScreenBuffer();
    if (buffer_ == INVALID_HANDLE_VALUE && ::AllocConsole()) buffer_ = newScreenBuffer();
    // Wine gives a program a console only on a terminal; the build runs these
    // cases once more on a pseudo-terminal, where they must not be skipped.
    if (buffer_ == INVALID_HANDLE_VALUE) {
      if (std::getenv("RAK_CONSOLE_REQUIRED") != nullptr) FAIL() << "no console";
      GTEST_SKIP() << "no console here";
    }
    ASSERT_TRUE(::SetConsoleMode(buffer_, kPlainMode));
    savedError_ = ::GetStdHandle(STD_ERROR_HANDLE);
    savedOutput_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    pipe_ = run::testing::openPipe();
    ::SetStdHandle(STD_ERROR_HANDLE, buffer_);
    ::SetStdHandle(STD_OUTPUT_HANDLE, asHandle(pipe_.writeEnd));
  }
  void TearDown() override {
    if (buffer_ == INVALID_HANDLE_VALUE) return;
    console::restoreStandardErrorMode();  // what a case left changed
    ::SetStdHandle(STD_ERROR_HANDLE, savedError_);
    ::SetStdHandle(STD_OUTPUT_HANDLE, savedOutput_);
    run::testing::closePipe(pipe_);
    ::CloseHandle(buffer_);
  }

  static HANDLE newScreenBuffer() {
    return ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
  }

  DWORD mode() const {
    DWORD mode = 0;
    ::GetConsoleMode(buffer_, &mode);
    return mode;
  }

  // The row the cursor stands on, without the blanks at its end.
  std::wstring cursorRow() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(buffer_, &info)) return L"?";
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(buffer_, row.data(), static_cast<DWORD>(row.size()),
                                  {0, info.dwCursorPosition.Y}, &read);
    row.resize(read);
    row.erase(row.find_last_not_of(L' ') + 1);
    return row;
  }

  // Standard error taken as the progress line's terminal, as the run does.
  void startProgressTerminal() const {
    ASSERT_TRUE(console::standardErrorIsTerminal());
    EXPECT_EQ(mode(), kPlainMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }

  HANDLE buffer_ = INVALID_HANDLE_VALUE;
  HANDLE savedError_ = nullptr;
  HANDLE savedOutput_ = nullptr;
  run::testing::Pipe pipe_;
};

TEST_F(ConsoleModeTest, ARunThatEndsGivesTheModeBack) {
  EXPECT_EQ(runReportingFailures([this] { startProgressTerminal(); }), 0);
  EXPECT_EQ(mode(), kPlainMode);
  EXPECT_EQ(run::testing::drain(pipe_), "");
}

TEST_F(ConsoleModeTest, AFailureGivesTheModeBackAndIsReported) {
  EXPECT_EQ(runReportingFailures([this] {
              startProgressTerminal();
              throw std::runtime_error("\x1b]0;title\x07");
            }),
            1);
  EXPECT_EQ(mode(), kPlainMode);
  EXPECT_EQ(run::testing::drain(pipe_), "std::runtime_error: \x1b]0;title\x07\n");
}

TEST_F(ConsoleModeTest, AFaultGivesTheModeBack) {
  startProgressTerminal();
  reportFault("rak::FaultError: Access Violation");
  EXPECT_EQ(mode(), kPlainMode);
  EXPECT_EQ(run::testing::drain(pipe_), "rak::FaultError: Access Violation\n");
}

// The line is UTF-8; the console gets it as UTF-16, whatever its code page.
// Wine takes the mode but keeps the escape sequences in the buffer as they
// are, so only Windows shows the erasing.
TEST_F(ConsoleModeTest, TheLineIsShownAsWideCharacters) {
  startProgressTerminal();
  ASSERT_TRUE(console::drawLine("1/2 records | caf\xc3\xa9 \xc3\xbc" "ber \xe2\x82\xac"));
  const std::wstring shown = L"1/2 records | caf\u00e9 \u00fcber \u20ac";
  EXPECT_EQ(cursorRow().substr(0, shown.size()), shown);
  console::clearProgressLine();
  if (!support::runsUnderWine()) {
    EXPECT_EQ(cursorRow(), L"");
  }
}

// A console that took escape sequences already keeps its mode.
TEST_F(ConsoleModeTest, AModeThatTookEscapesStays) {
  const DWORD escapes = kPlainMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  ASSERT_TRUE(::SetConsoleMode(buffer_, escapes));
  EXPECT_EQ(runReportingFailures([] { EXPECT_TRUE(console::standardErrorIsTerminal()); }), 0);
  EXPECT_EQ(mode(), escapes);
}

}  // namespace
}  // namespace rak::app
