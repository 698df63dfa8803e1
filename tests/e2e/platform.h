// What the end-to-end suite needs from the operating system, kept in one
// place so that the same cases can run against another platform's build:
// starting the converter as a separate process, reading and setting file
// times, and the system's texts for the few error codes the cases expect.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/platform.h"
#include "support/temp_folder.h"

namespace rak::e2e {

// Limits placed on the converter's process.
struct ProcessLimits {
  // Largest file the process may write; writes beyond it come up short.
  std::optional<std::uint64_t> fileSizeLimit{};
  // Longest the process may run before it is killed, so that a converter
  // that hangs fails its case instead of stopping the suite.
  std::optional<unsigned> secondsLimit{};
  // The file-creation mask (umask) the process starts with, where there is one.
  std::optional<unsigned> creationMask{};
  // Runs the process as a user who is not root and owns the working folder:
  // a suite run as root hands the folder to "nobody" and becomes that user.
  bool unprivileged = false;
};

// Where the process's standard output goes.
enum class StandardOutput {
  File,               // the run's stdoutFile
  FullDevice,         // the device of fullDevicePath(): every write fails
  PipeWithoutReader,  // a pipe whose reading end is closed before the start
  NullDevice,         // the null device: a character device that takes every write
};

struct ProcessRun {
  std::string program;  // absolute path
  std::vector<std::string> arguments;
  std::filesystem::path workFolder;  // the process's current directory
  std::filesystem::path stdoutFile;  // standard output goes here
  std::filesystem::path stderrFile;  // standard error goes here
  ProcessLimits limits;
  StandardOutput stdoutTo = StandardOutput::File;
};

// A new empty folder of its own under the system's temporary folder for a
// case, removed with everything in it when the case is done with it, whether
// it passed, failed or threw.
inline support::ScratchFolder caseFolder() { return support::ScratchFolder("rakconv-e2e-"); }

// Runs the program to its end. The exit status, or 128 + the signal number
// when a signal ended it; -1 when it could not be started.
int runProcess(const ProcessRun& run);

// Names as paths and back, and the nesting of the deep-name cases, as every
// suite has them.
using support::deepNestingLevels;
using support::genericName;
using support::nativePath;

// An absolute folder's name as the converter reads names, with backslashes
// between folders: /tmp/x is \tmp\x.
std::string converterName(const std::filesystem::path& absolute);

// Nanoseconds since 1970-01-01 UTC (negative before), set with
// support::setFileTimes.
using NanoTimes = support::NanoTimes;

// Milliseconds since 1970-01-01 UTC, rounded down.
struct MilliTimes {
  std::int64_t lastAccess;
  std::int64_t lastWrite;
  bool operator==(const MilliTimes&) const = default;
};
MilliTimes readFileTimes(const std::filesystem::path& file);

// What a case may need beyond plain files and folders.
bool canMakeSymbolicLinks();
bool canLimitFileSize();
// A file-creation mask and a user who is not root for the process.
bool canRunUnprivilegedWithMask();
// Names holding colons or bytes that other platforms refuse.
bool allowsAnyNameBytes();
// Whether names such as "nul.txt" or "com1" are devices here (Windows).
bool takesDeviceNames();
// Whether programs here are asked for help with "/?" (Windows).
bool asksHelpWithSlashQuestion();
// A device on which every write fails for lack of space, if there is one.
std::optional<std::string> fullDevicePath();

// A FIFO (named pipe), where the platform has them.
bool canMakeFifos();
void makeFifo(const std::filesystem::path& where);

// Makes reads of one file fail, by any process, while the returned guard
// lives: the first `goodReads` requests read as usual, every later one fails.
// Null where the platform cannot.
std::shared_ptr<void> failReadsAfter(const std::filesystem::path& file, int goodReads);
bool canFailReads();

// The system's text for "no such file or folder" and for an invalid argument.
std::string noSuchEntryText();
std::string invalidArgumentText();
// The faults that the test-only program rakfault makes on purpose. OverflowCode
// is no processor fault but the system's own signal of an integer overflow,
// raised by hand: Wine never raises it for a real fault.
enum class Fault { Access, Stack, Illegal, Divide, DivideOverflow, OverflowCode };
// Whether the system reports a quotient that does not fit (INT_MIN / -1) as a
// division by zero. Linux on x86 gives both one signal code, and the handler
// there reads the divisor to tell them apart; Windows raises a code of its
// own for each, but Wine, which gets both from Linux as one, raises the
// division by zero for both.
bool reportsQuotientOverflowAsDivision();

// The system's text for the code a name holding NUL is refused with.
std::string invalidNameText();

// ---- standard error on something other than a file

struct CapturedRun {
  int status = -1;        // as runProcess gives it
  std::string received;   // every byte that came through the pipe or the terminal
};

// Like runProcess, with standard error on a pipe instead of a file; nullopt
// where the platform cannot set that up.
std::optional<CapturedRun> runWithStandardErrorOnPipe(const ProcessRun& run);

// Like runProcess, with standard error on a new pseudo-terminal `columns`
// wide (and, with `outputToo`, standard output on it as well instead of the
// file). The terminal is the process's controlling terminal, with the process
// in its foreground, and is set raw, so its bytes arrive exactly as written.
// nullopt where the platform has no pseudo-terminals.
std::optional<CapturedRun> runOnPseudoTerminal(const ProcessRun& run, unsigned short columns,
                                               bool outputToo);

// Runs the program to its end; the most memory it held at once, in KiB,
// with its exit status. nullopt where the platform cannot tell.
struct MeasuredRun {
  int status = -1;
  std::uint64_t peakKiB = 0;
};
std::optional<MeasuredRun> runProcessMeasured(const ProcessRun& run);

// ---- interrupts

// One way this platform asks a program to stop, and the exit status (as
// runProcess gives it) of a program that it ends.
struct Interrupt {
  std::string name;  // for the test's name: letters and digits
  int code = 0;      // the signal number; the console event on Windows
  int endStatus = 0;
};
std::vector<Interrupt> platformInterrupts();
inline void PrintTo(const Interrupt& interrupt, std::ostream* out) { *out << interrupt.name; }

// Starts the program and sends `interrupt` as soon as `watched` holds a byte;
// the exit status as runProcess gives it. nullopt when the process ended
// before that, or when the interrupt cannot be sent here.
std::optional<int> runInterruptedWhileWriting(const ProcessRun& run,
                                              const std::filesystem::path& watched,
                                              const Interrupt& interrupt);

// ---- a console that takes nothing

enum class Stall {
  StandardOutputPipe,  // standard output on a pipe that is full and that nobody reads
  HeldTerminal,        // standard error on a terminal held with Ctrl+S (XOFF)
};

// Starts the program with its console stalled as `stall` says (the rest as
// `run` says) and sends `interrupt` once `watched` holds a byte or, when
// `watched` is empty, once the program waits on a write; the exit status as
// runProcess gives it. nullopt when the platform cannot set up the stall or
// send the interrupt, or when the program ended before.
std::optional<int> runInterruptedWhileStalled(const ProcessRun& run, Stall stall,
                                              const std::filesystem::path& watched,
                                              const Interrupt& interrupt);

}  // namespace rak::e2e
