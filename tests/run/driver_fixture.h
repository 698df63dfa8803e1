// The run driver's tests: each in a fresh current folder, with a console
// whose bytes land in a pipe.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/stream.h"
#include "pipe_capture.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace rak::run {

class DriverTest : public support::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    pipe_ = testing::openPipe();
    console::openConsole(*console_, pipe_.writeEnd);
  }
  void TearDown() override {
    testing::closePipe(pipe_);
    TempFolderTest::TearDown();
  }

  std::string consoleBytes() {
    console::consoleFlush(*console_);
    return testing::drain(pipe_);
  }

  testing::Pipe pipe_;
  std::unique_ptr<console::ConsoleStream> console_ = std::make_unique<console::ConsoleStream>();
};

}  // namespace rak::run
