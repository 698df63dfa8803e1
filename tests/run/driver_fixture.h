// The run driver's tests: each in a fresh current folder, with a console
// whose bytes land in a pipe.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pipe_capture.h"
#include "run/console.h"
#include "temp_folder.h"

namespace rak::run {

class DriverTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    pipe_ = testing::openPipe();
    openConsole(*console_, pipe_.writeEnd);
  }
  void TearDown() override {
    testing::closePipe(pipe_);
    TempFolderTest::TearDown();
  }

  std::string consoleBytes() {
    consoleFlush(*console_);
    return testing::drain(pipe_);
  }

  testing::Pipe pipe_;
  std::unique_ptr<ConsoleStream> console_ = std::make_unique<ConsoleStream>();
};

}  // namespace rak::run
