// The Win32 side of the suite's platform needs.
#include <windows.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "platform.h"

namespace rak::e2e {

namespace {

// The exit status of a process ended for running past its time limit, as a
// POSIX run ended by SIGALRM reads (128 + 14).
constexpr UINT kKilledForTime = 142;

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
  return text;
}

// The system's text for `code`, as FormatMessageA gives it, without the
// line break that ends it.
std::string systemText(DWORD code) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string result;
  if (length != 0 && text != nullptr) result.assign(text, length >= 2 ? length - 2 : length);
  if (text != nullptr) ::LocalFree(text);
  return result;
}

// One argument as CommandLineToArgvW and the C runtime read it back:
// quoted when it holds blanks or quotes or is empty, backslashes doubled
// only where a quote follows them.
void appendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// A handle the child inherits.
struct Inherited {
  HANDLE handle = INVALID_HANDLE_VALUE;
  Inherited() = default;
  explicit Inherited(HANDLE h) : handle(h) {}
  Inherited(const Inherited&) = delete;
  Inherited& operator=(const Inherited&) = delete;
  ~Inherited() {
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) ::CloseHandle(handle);
  }
  bool ok() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
};

SECURITY_ATTRIBUTES inheritable() {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;
  return attributes;
}

HANDLE openInherited(const std::wstring& name, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES attributes = inheritable();
  return ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The write end of a pipe whose read end is closed before the child starts.
HANDLE pipeWithoutReader() {
  SECURITY_ATTRIBUTES attributes = inheritable();
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &attributes, 0)) return INVALID_HANDLE_VALUE;
  ::CloseHandle(readEnd);
  return writeEnd;
}

HANDLE openStandardOutput(const ProcessRun& run) {
  switch (run.stdoutTo) {
    case StandardOutput::File: break;
    case StandardOutput::FullDevice: return INVALID_HANDLE_VALUE;  // there is none
    case StandardOutput::PipeWithoutReader: return pipeWithoutReader();
    case StandardOutput::NullDevice: return openInherited(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
  }
  return openInherited(run.stdoutFile.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
}

// Starts the program with its standard error on `errorOverride` when given,
// else on the run's file; the process handle, or nullptr.
HANDLE startProcess(const ProcessRun& run, HANDLE errorOverride = nullptr, DWORD creationFlags = 0,
                    DWORD* processId = nullptr, HANDLE outputOverride = nullptr) {
  std::wstring line;
  appendArgument(line, wide(run.program));
  for (const auto& argument : run.arguments) appendArgument(line, wide(argument));

  Inherited in(openInherited(L"NUL", GENERIC_READ, OPEN_EXISTING));
  Inherited out(outputOverride != nullptr ? INVALID_HANDLE_VALUE : openStandardOutput(run));
  Inherited err(errorOverride != nullptr
                    ? INVALID_HANDLE_VALUE
                    : openInherited(run.stderrFile.wstring(), GENERIC_WRITE, CREATE_ALWAYS));
  if (!in.ok() || (outputOverride == nullptr && !out.ok()) ||
      (errorOverride == nullptr && !err.ok())) {
    return nullptr;
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.handle;
  startup.hStdOutput = outputOverride != nullptr ? outputOverride : out.handle;
  startup.hStdError = errorOverride != nullptr ? errorOverride : err.handle;
  PROCESS_INFORMATION process{};
  const std::wstring program = wide(run.program);
  const std::wstring workFolder = run.workFolder.wstring();
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, creationFlags, nullptr,
                        workFolder.c_str(), &startup, &process)) {
    return nullptr;
  }
  ::CloseHandle(process.hThread);
  if (processId != nullptr) *processId = process.dwProcessId;
  return process.hProcess;
}

// The exit status, once the process has ended; -1 when it cannot be had.
// A process still running after `secondsLimit` is ended, as hung.
int waitForProcess(HANDLE process, std::optional<unsigned> secondsLimit = std::nullopt) {
  if (process == nullptr) return -1;
  const DWORD timeout = secondsLimit ? *secondsLimit * 1000 : INFINITE;
  if (::WaitForSingleObject(process, timeout) == WAIT_TIMEOUT) {
    ::TerminateProcess(process, kKilledForTime);
    ::WaitForSingleObject(process, INFINITE);
  }
  DWORD status = 0;
  const bool waited = ::GetExitCodeProcess(process, &status);
  ::CloseHandle(process);
  return waited ? static_cast<int>(status) : -1;
}

}  // namespace

namespace {

// Now and then, under load, Wine does not start a program: it ends with
// status 1 before writing a byte. None of the programs tested ends so (each
// says why it fails), and such a run touched nothing, so it is started again.
bool wineDidNotStart(const ProcessRun& run, int status) {
  if (status != 1 || !support::runsUnderWine() || run.stdoutTo != StandardOutput::File) {
    return false;
  }
  std::error_code error;
  return std::filesystem::file_size(run.stdoutFile, error) == 0 && !error &&
         std::filesystem::file_size(run.stderrFile, error) == 0 && !error;
}

}  // namespace

int runProcess(const ProcessRun& run) {
  for (int attempt = 1;; ++attempt) {
    const int status = waitForProcess(startProcess(run), run.limits.secondsLimit);
    if (attempt == 3 || !wineDidNotStart(run, status)) return status;
    std::cerr << "Wine did not start " << run.program << " (status 1, no output): started again\n";
  }
}

std::string converterName(const std::filesystem::path& absolute) {
  const std::u8string text = absolute.lexically_normal().make_preferred().u8string();
  return std::string(text.begin(), text.end());
}

// A symbolic link needs a privilege (or developer mode) that a test cannot
// count on; the process has no file size limit; names must be valid UTF-8
// and free of the bytes Windows reserves; there is no full device.
bool canMakeSymbolicLinks() { return false; }
bool canLimitFileSize() { return false; }
bool allowsAnyNameBytes() { return false; }
bool takesDeviceNames() { return true; }
bool asksHelpWithSlashQuestion() { return true; }
bool canRunUnprivilegedWithMask() { return false; }
bool canRunAsAnotherUser() { return false; }
std::optional<std::string> fullDevicePath() { return std::nullopt; }

bool reportsQuotientOverflowAsDivision() { return support::runsUnderWine(); }

std::string noSuchEntryText() { return systemText(ERROR_FILE_NOT_FOUND); }
std::string invalidArgumentText() { return systemText(ERROR_INVALID_PARAMETER); }
std::string invalidNameText() { return systemText(ERROR_INVALID_NAME); }

std::optional<CapturedRun> runWithStandardErrorOnPipe(const ProcessRun& run) {
  SECURITY_ATTRIBUTES attributes = inheritable();
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &attributes, 0)) return std::nullopt;
  // Only the child holds the writing end, so the reading ends with it.
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE process = startProcess(run, writeEnd);
  ::CloseHandle(writeEnd);
  CapturedRun captured;
  char block[4096];
  DWORD count = 0;
  while (::ReadFile(readEnd, block, sizeof block, &count, nullptr) && count > 0) {
    captured.received.append(block, count);
  }
  ::CloseHandle(readEnd);
  captured.status = waitForProcess(process);
  return captured;
}

// Windows's pseudo-consoles translate what passes through them; no case
// here can count on the bytes arriving as written.
std::optional<CapturedRun> runOnPseudoTerminal(const ProcessRun&, unsigned short, bool) {
  return std::nullopt;
}

// Windows has named pipes only in its own namespace, never as a file in a
// folder; and no way for one process to make another's reads fail.
bool canMakeFifos() { return false; }
void makeFifo(const std::filesystem::path&) {
  throw std::logic_error("no FIFOs in a Windows folder");
}
std::shared_ptr<void> failReadsAfter(const std::filesystem::path&, int) { return nullptr; }
bool canFailReads() { return false; }

std::optional<MeasuredRun> runProcessMeasured(const ProcessRun&) { return std::nullopt; }

// Ctrl+C goes to every process on the console, this one too, which lets it
// pass; Ctrl+Break goes to the converter alone, started in a group of its own.
// A console closed under the converter cannot be made from here.
std::vector<Interrupt> platformInterrupts() {
  const int status = static_cast<int>(STATUS_CONTROL_C_EXIT);
  return {{"CtrlC", CTRL_C_EVENT, status}, {"CtrlBreak", CTRL_BREAK_EVENT, status}};
}

namespace {

BOOL WINAPI letCtrlCPass(DWORD event) { return event == CTRL_C_EVENT ? TRUE : FALSE; }


bool holdsAByte(const std::filesystem::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return ::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) &&
         (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

// How long a run of a few small records takes at most under Wine before it
// waits on its console; there is no telling from here that it waits.
constexpr DWORD kTimeToReachTheWait = 3000;

// Starts the program (standard output on `output` when given) and sends
// `interrupt` once `watched` holds a byte, or when it is empty once the run
// has had time to reach its wait; the exit status, or nullopt.
std::optional<int> interruptWhenReady(const ProcessRun& run, const std::filesystem::path& watched,
                                      const Interrupt& interrupt, HANDLE output = nullptr) {
  const bool toAll = interrupt.code == CTRL_C_EVENT;
  DWORD processId = 0;
  HANDLE process =
      startProcess(run, nullptr, toAll ? 0 : CREATE_NEW_PROCESS_GROUP, &processId, output);
  if (process == nullptr) return std::nullopt;
  for (DWORD waited = 0; watched.empty() ? waited < kTimeToReachTheWait : !holdsAByte(watched);
       waited += 10) {
    if (::WaitForSingleObject(process, watched.empty() ? 10 : 0) == WAIT_OBJECT_0) {
      ::CloseHandle(process);
      return std::nullopt;
    }
  }
  if (toAll) ::SetConsoleCtrlHandler(letCtrlCPass, TRUE);
  const bool sent = ::GenerateConsoleCtrlEvent(static_cast<DWORD>(interrupt.code), toAll ? 0 : processId);
  // Wine refuses the event to a process without a console, as under a test
  // runner (ERROR_INVALID_ACCESS), and Ctrl+Break to a process group even on
  // a terminal (ERROR_INVALID_HANDLE).
  if (!sent) ::TerminateProcess(process, 1);
  const int status = waitForProcess(process, run.limits.secondsLimit);
  if (toAll) ::SetConsoleCtrlHandler(letCtrlCPass, FALSE);
  if (!sent) return std::nullopt;
  return status;
}

}  // namespace

std::optional<int> runInterruptedWhileWriting(const ProcessRun& run,
                                              const std::filesystem::path& watched,
                                              const Interrupt& interrupt) {
  return interruptWhenReady(run, watched, interrupt);
}

// A pipe filled while its writing end does not wait, then handed over
// waiting: the program's first write to it waits for a reader that never
// reads. Windows pseudo-consoles cannot be held from here.
std::optional<int> runInterruptedWhileStalled(const ProcessRun& run, Stall stall,
                                              const std::filesystem::path& watched,
                                              const Interrupt& interrupt) {
  if (stall != Stall::StandardOutputPipe) return std::nullopt;
  SECURITY_ATTRIBUTES attributes = inheritable();
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &attributes, 4096)) return std::nullopt;
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  bool filled = ::SetNamedPipeHandleState(writeEnd, &mode, nullptr, nullptr) != 0;
  const std::string block(512, 'x');
  for (DWORD written = 1; filled && written > 0;) {
    written = 0;
    if (!::WriteFile(writeEnd, block.data(), static_cast<DWORD>(block.size()), &written, nullptr)) break;
  }
  mode = PIPE_READMODE_BYTE | PIPE_WAIT;
  filled = filled && ::SetNamedPipeHandleState(writeEnd, &mode, nullptr, nullptr) != 0;
  std::optional<int> status;
  if (filled) status = interruptWhenReady(run, watched, interrupt, writeEnd);
  ::CloseHandle(writeEnd);
  ::CloseHandle(readEnd);
  return status;
}

}  // namespace rak::e2e
