#include "fake_os.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>

namespace rak::fs {

namespace {

struct OpenFile {
  std::string name;
  std::int64_t position = 0;
};

struct Growth {
  std::string name;
  int afterRead;  // the number of the read call it follows
  std::string bytes;
};

struct FakeSystem {
  std::map<std::string, std::string, std::less<>> files;
  std::map<std::string, FileTimes, std::less<>> times;
  std::set<std::string, std::less<>> folders{"."};
  std::vector<std::string> created;
  std::map<os::Handle, OpenFile> handles;
  os::Handle nextHandle = 3;
  std::array<int, 7> calls{};
  std::array<std::set<int>, 7> failingCalls;
  os::ErrorCode lastError = 0;
  std::vector<Growth> growths;
};

FakeSystem& fakeSystem() {
  static FakeSystem system;
  return system;
}

std::size_t indexOf(fake::Call kind) { return static_cast<std::size_t>(kind); }

// Counts a call of `kind`; true when it is one that was asked to fail, whose
// error is then recorded.
bool injectedFailure(fake::Call kind) {
  FakeSystem& system = fakeSystem();
  const int number = ++system.calls[indexOf(kind)];
  if (system.failingCalls[indexOf(kind)].erase(number) == 0) return false;
  system.lastError = fake::kInjectedError;
  return true;
}

bool fails(os::ErrorCode code) {
  fakeSystem().lastError = code;
  return false;
}

}  // namespace

namespace fake {

void reset() { fakeSystem() = FakeSystem{}; }

void failCall(Call kind, int nth) {
  FakeSystem& system = fakeSystem();
  system.failingCalls[indexOf(kind)].insert(system.calls[indexOf(kind)] + nth);
}

void growAfterRead(const std::string& name, int nth, std::string bytes) {
  FakeSystem& system = fakeSystem();
  system.growths.push_back({name, system.calls[indexOf(Call::Read)] + nth, std::move(bytes)});
}

int callCount(Call kind) { return fakeSystem().calls[indexOf(kind)]; }

std::size_t openHandleCount() { return fakeSystem().handles.size(); }

void putFile(const std::string& name, std::string bytes, FileTimes times) {
  fakeSystem().files[name] = std::move(bytes);
  fakeSystem().times[name] = times;
}

void putFolder(const std::string& name) { fakeSystem().folders.insert(name); }

std::optional<std::string> fileBytes(const std::string& name) {
  const auto found = fakeSystem().files.find(name);
  if (found == fakeSystem().files.end()) return std::nullopt;
  return found->second;
}

std::optional<FileTimes> fileTimes(const std::string& name) {
  const auto found = fakeSystem().times.find(name);
  if (found == fakeSystem().times.end()) return std::nullopt;
  return found->second;
}

const std::vector<std::string>& createdFolders() { return fakeSystem().created; }

}  // namespace fake

namespace os {

using fake::Call;

// The fake keeps its files under the names as the caller gives them.
void formSystemName(std::string_view name, SystemName& system) {
  system = SystemName{};
  system.name = name;
}

void startup() {}
void forceAnsiCalls(bool) {}

// The open tells no size: the end tests ask for every size, so that the
// counts of Size calls show them.
Opened open(const SystemName& given, Access, Share, Disposition disposition, Flags) {
  const std::string_view name = given.name;
  if (injectedFailure(Call::Open)) return kNotOpened;
  FakeSystem& system = fakeSystem();
  const auto file = system.files.find(name);
  if (disposition == Disposition::OpenExisting) {
    if (file == system.files.end()) {
      fails(fake::kNotFoundError);
      return kNotOpened;
    }
  } else {
    if (system.folders.count(name) != 0) {
      fails(fake::kNotFoundError);
      return kNotOpened;
    }
    system.files[std::string(name)].clear();
    system.times.try_emplace(std::string(name), FileTimes{});
  }
  const Handle handle = system.nextHandle++;
  system.handles[handle] = OpenFile{std::string(name)};
  return {handle, -1};
}

ReadResult read(Handle handle, char* buffer, std::size_t length) {
  if (injectedFailure(Call::Read)) return {0, false};
  OpenFile& open = fakeSystem().handles.at(handle);
  const std::string& bytes = fakeSystem().files.at(open.name);
  const auto position = static_cast<std::size_t>(open.position);
  const std::size_t count = position < bytes.size() ? std::min(length, bytes.size() - position) : 0;
  std::copy_n(bytes.data() + position, count, buffer);
  open.position += static_cast<std::int64_t>(count);
  FakeSystem& system = fakeSystem();
  for (const Growth& growth : system.growths) {
    if (growth.afterRead == system.calls[indexOf(Call::Read)]) {
      system.files.at(growth.name).append(growth.bytes);
    }
  }
  return {count, true};
}

std::size_t write(Handle handle, const char* bytes, std::size_t length) {
  if (injectedFailure(Call::Write)) return 0;
  OpenFile& open = fakeSystem().handles.at(handle);
  std::string& contents = fakeSystem().files.at(open.name);
  const auto position = static_cast<std::size_t>(open.position);
  if (contents.size() < position + length) contents.resize(position + length);
  std::copy_n(bytes, length, contents.data() + position);
  open.position += static_cast<std::int64_t>(length);
  return length;
}

std::int64_t seekCurrent(Handle handle, std::int64_t distance) {
  if (injectedFailure(Call::Seek)) return -1;
  OpenFile& open = fakeSystem().handles.at(handle);
  open.position += distance;
  return open.position;
}

std::int64_t size(Handle handle) {
  if (injectedFailure(Call::Size)) return -1;
  return static_cast<std::int64_t>(fakeSystem().files.at(fakeSystem().handles.at(handle).name).size());
}

Closed close(Handle handle) {
  const bool failed = injectedFailure(Call::Close);
  fakeSystem().handles.erase(handle);
  return {!failed, false};
}

bool exists(const SystemName& given) {
  const std::string_view name = given.name;
  const FakeSystem& system = fakeSystem();
  if (system.files.count(name) != 0 || system.folders.count(name) != 0) return true;
  return fails(fake::kNotFoundError);
}

bool createFolder(const SystemName& given) {
  const std::string_view name = given.name;
  FakeSystem& system = fakeSystem();
  if (system.files.count(name) != 0 || system.folders.count(name) != 0) {
    return fails(fake::kNotFoundError + 1);
  }
  system.folders.insert(std::string(name));
  system.created.emplace_back(name);
  return true;
}

bool removeFile(const SystemName& given) {
  const std::string_view name = given.name;
  FakeSystem& system = fakeSystem();
  const auto file = system.files.find(name);
  if (file == system.files.end()) return fails(fake::kNotFoundError);
  system.files.erase(file);
  return true;
}

bool readTimes(const SystemName& given, FileTimes& times) {
  const std::string_view name = given.name;
  const auto found = fakeSystem().times.find(name);
  if (found == fakeSystem().times.end()) return fails(fake::kNotFoundError);
  times = found->second;
  return true;
}

// As the Win32 back-end does it: open, set, close, each able to fail.
std::optional<TimesStep> setTimes(const SystemName& given, std::int64_t lastAccessTime,
                                  std::int64_t lastWriteTime) {
  const std::string_view name = given.name;
  if (injectedFailure(Call::Open)) return TimesStep::Open;
  FakeSystem& system = fakeSystem();
  const auto found = system.times.find(name);
  if (system.files.count(name) == 0 || found == system.times.end()) {
    fails(fake::kNotFoundError);
    return TimesStep::Open;
  }
  std::optional<TimesStep> failed;
  if (injectedFailure(Call::SetTimes)) {
    failed = TimesStep::Set;
  } else {
    if (lastAccessTime != kUnknownTime) found->second.lastAccessTime = lastAccessTime;
    if (lastWriteTime != kUnknownTime) found->second.lastWriteTime = lastWriteTime;
  }
  // A failed close must not hide the error of a failed setting.
  const os::ErrorCode settingError = system.lastError;
  if (injectedFailure(Call::Close) && !failed) return TimesStep::Close;
  if (failed) system.lastError = settingError;
  return failed;
}

ErrorCode lastError() { return fakeSystem().lastError; }

std::string errorText(ErrorCode code) {
  if (code == fake::kInjectedError) return std::string(fake::kInjectedErrorText);
  return "error " + std::to_string(code);
}

ErrorCode invalidNameCode() { return 22; }

ErrorCode endOfDataCode() { return 61; }

}  // namespace os

}  // namespace rak::fs
