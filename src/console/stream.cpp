#include "console/stream.h"

#include <cstdlib>

#include "common/failure.h"

namespace rak::console {

namespace {

void putByte(ConsoleStream& console, char byte) {
  console.buffer[console.length++] = byte;
  if (console.length == kConsoleBufferSize) consoleFlush(console);
}

ConsoleStream* theStandardConsole = nullptr;

void flushStandardConsoleAtExit() {
  if (theStandardConsole != nullptr) consoleFlushQuietly(*theStandardConsole);
}

}  // namespace

void openConsole(ConsoleStream& console, DeviceHandle device) {
  console.device = device;
  console.flushAtEachLineFeed = isCharacterDevice(device);
  console.length = 0;
}

void consoleWrite(ConsoleStream& console, std::string_view text) {
  for (char byte : text) {
    if (byte == '\n') {
      putByte(console, '\r');
      putByte(console, '\n');
      if (console.flushAtEachLineFeed) consoleFlush(console);
    } else {
      putByte(console, byte);
    }
  }
}

void consoleFlush(ConsoleStream& console) {
  const std::size_t length = console.length;
  console.length = 0;
  // The wording names a failed check rather than the fault, but it is the
  // message this failure has always carried, and the report that ends the
  // run shows it byte for byte; so it stays.
  if (!writeAllToDevice(console.device, console.buffer, length)) {
    throw Exception("Enforcement failed");
  }
}

void consoleFlushQuietly(ConsoleStream& console) noexcept {
  const std::size_t length = console.length;
  console.length = 0;
  writeAllToDevice(console.device, console.buffer, length);
}

ConsoleStream& standardConsole() {
  if (theStandardConsole == nullptr) {
    static ConsoleStream console;
    openConsole(console, standardOutputDevice());
    theStandardConsole = &console;
    std::atexit(flushStandardConsoleAtExit);
  }
  return *theStandardConsole;
}

ConsoleStream* openedStandardConsole() noexcept { return theStandardConsole; }

}  // namespace rak::console
