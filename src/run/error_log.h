// The run's error log: one byte string of complete lines, each ending in
// CR LF, in the order the records were processed. It is written once, at the
// end of a complete run, and only when it is not empty.
#pragma once

#include <concepts>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string_view>

namespace rak::run {

// The log's bytes, with the few operations of a string its writers and
// readers use. A status line can be as long as its record, so a log can
// reach hundreds of megabytes; a string grown by doubling copies itself
// into storage twice its size and holds both at once (a 158 MB log peaked
// at 252 MiB). This storage grows with realloc, which for a large block
// moves the pages to a bigger place (mremap on Linux) instead of copying
// the bytes, so the log never holds much more than its own size.
struct LogText {
  struct FreeStorage {
    void operator()(char* bytes) const noexcept { std::free(bytes); }
  };
  std::unique_ptr<char, FreeStorage> storage;
  std::size_t length = 0;
  std::size_t capacity = 0;

  LogText() = default;
  // From any bytes a string view takes, as a string is made.
  template <typename Bytes>
    requires std::convertible_to<const Bytes&, std::string_view>
  LogText(const Bytes& bytes) {
    append(bytes);
  }

  LogText& append(std::string_view bytes) {
    if (bytes.size() > capacity - length) {
      // Bytes of the log itself move with it, as a string's would.
      const char* const old = storage.get();
      const bool own = old != nullptr && std::less_equal<>{}(old, bytes.data()) &&
                       std::less<>{}(bytes.data(), old + length);
      const std::size_t offset = own ? static_cast<std::size_t>(bytes.data() - old) : 0;
      grow(length + bytes.size());
      if (own) bytes = {storage.get() + offset, bytes.size()};
    }
    if (!bytes.empty()) std::memcpy(storage.get() + length, bytes.data(), bytes.size());
    length += bytes.size();
    return *this;
  }
  LogText& operator+=(std::string_view bytes) { return append(bytes); }
  bool empty() const noexcept { return length == 0; }
  std::size_t size() const noexcept { return length; }
  const char* data() const noexcept { return storage.get(); }
  operator std::string_view() const noexcept { return {storage.get(), length}; }
  friend bool operator==(const LogText& text, std::string_view bytes) noexcept {
    return std::string_view(text) == bytes;
  }

 private:
  void grow(std::size_t needed) {
    const std::size_t grown = needed > 2 * capacity ? needed : 2 * capacity;
    void* moved = std::realloc(storage.get(), grown);
    if (moved == nullptr) throw std::bad_alloc();
    static_cast<void>(storage.release());
    storage.reset(static_cast<char*>(moved));
    capacity = grown;
  }
};

struct ErrorLog {
  LogText text;
};

// Appends `severity` + "[" + `path` + "] " + `what` + `detail` + CR LF. Two
// lines keep the historic "EROOR" spelling, which tools reading old logs rely on.
inline void appendLogLine(ErrorLog& log, std::string_view severity, std::string_view path,
                          std::string_view what, std::string_view detail = {}) {
  log.text.append(severity).append("[").append(path).append("] ");
  log.text.append(what).append(detail).append("\r\n");
}

inline void logRecordOpenError(ErrorLog& log, std::string_view path) {
  appendLogLine(log, "EROOR: ", path, "RAK File Open Error");
}

inline void logRecordTooShort(ErrorLog& log, std::string_view path) {
  appendLogLine(log, "ERROR: ", path, "RAK File Too Short");
}

inline void logRecordReadError(ErrorLog& log, std::string_view path) {
  appendLogLine(log, "ERROR: ", path, "RAK File Read Error");
}

inline void logRecordStatus(ErrorLog& log, std::string_view path, std::string_view status) {
  appendLogLine(log, "EROOR: ", path, "RAK File Error ", status);
}

// `key` is one of "ContentType", "LastModified", "URL", "Referer".
inline void logMissingHeaderValue(ErrorLog& log, std::string_view path, std::string_view key) {
  appendLogLine(log, "WARNING: ", path, "RAK Contains No ", key);
}

inline void logRecordHoldsHtml(ErrorLog& log, std::string_view path) {
  appendLogLine(log, "ERROR: ", path, "RAK Contains HTML");
}

inline void logOutputOpenError(ErrorLog& log, std::string_view outputPath) {
  appendLogLine(log, "ERROR: ", outputPath, "CONVED File Open Error");
}

inline void logOutputWriteError(ErrorLog& log, std::string_view outputPath) {
  appendLogLine(log, "ERROR: ", outputPath, "CONVED File Write Error");
}

}  // namespace rak::run
