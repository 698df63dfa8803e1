// rakpattern: with arguments, one operation from the command line; without,
// the line protocol on standard input and output (see protocol.h).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define RAK_READ _read
#define RAK_STDIN 0
#else
#include <unistd.h>
#define RAK_READ ::read
#define RAK_STDIN STDIN_FILENO
#endif

#include "rakpattern/human.h"
#include "rakpattern/protocol.h"

namespace {

// Reads what standard input has, at most `room` bytes; 0 at its end.
std::size_t readSome(char* into, std::size_t room) {
  constexpr std::size_t largestRead = std::size_t{1} << 30;
  if (room > largestRead) room = largestRead;
  for (;;) {
    auto got = RAK_READ(RAK_STDIN, into, static_cast<unsigned>(room));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      std::fprintf(stderr, "rakpattern: reading standard input: %s\n", std::strerror(errno));
      return 0;
    }
  }
}

void writeAnswer(const std::string& answer) {
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  std::fputc('\n', stdout);
}

// Answers every line of standard input. Lines may be of any length: the
// buffer grows until the longest line fits. The answers are flushed before
// every read, so a client that waits for each answer gets it.
int serveProtocol() {
  std::vector<char> buffer(std::size_t{1} << 20);
  std::size_t begin = 0;    // the first byte not yet answered
  std::size_t end = 0;      // the end of the bytes read
  std::size_t scanned = 0;  // bytes before this hold no LF of the current line
  std::string answer;
  bool atEnd = false;
  for (;;) {
    auto* lineFeed = static_cast<char*>(
        std::memchr(buffer.data() + scanned, '\n', end - scanned));
    if (lineFeed != nullptr) {
      auto length = static_cast<std::size_t>(lineFeed - (buffer.data() + begin));
      answer.clear();
      rak::probe::answerRequest(std::span<char>(buffer.data() + begin, length), answer);
      writeAnswer(answer);
      begin += length + 1;
      scanned = begin;
      continue;
    }
    scanned = end;
    if (atEnd) break;
    std::fflush(stdout);
    if (begin > 0) {
      std::memmove(buffer.data(), buffer.data() + begin, end - begin);
      end -= begin;
      scanned -= begin;
      begin = 0;
    }
    if (end == buffer.size()) buffer.resize(2 * buffer.size());
    auto got = readSome(buffer.data() + end, buffer.size() - end);
    if (got == 0) atEnd = true;
    end += got;
  }
  // A last line without its LF is still a request.
  if (begin < end) {
    answer.clear();
    rak::probe::answerRequest(std::span<char>(buffer.data() + begin, end - begin), answer);
    writeAnswer(answer);
  }
  std::fflush(stdout);
  return std::ferror(stdout) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::puts("rakpattern " RAK_VERSION);
    return 0;
  }
  if (argc > 1) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "/?") args[0] = "--help";  // as Windows programs are asked
    return rak::probe::runCommandLine(args, stdout, stderr);
  }
  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  return serveProtocol();
}
