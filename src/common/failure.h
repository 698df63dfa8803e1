// The two families of failures.
//
// Exception: raised by the services (file system, patterns); the run catches
// some of them at the few places where a failure only skips work.
// Error: bounds failures and processor faults; only the top level catches
// them, and they always end the run.
//
// Every failure knows its class name, qualified by its namespace, because the
// top level's one-line report starts with it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace rak {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }

  virtual const char* className() const noexcept { return "rak::Exception"; }

  // The failure's text in the top level's report: "class: message".
  virtual std::string reportText() const {
    return std::string(className()) + ": " + message_;
  }

 private:
  std::string message_;
};

class Error : public std::exception {
 public:
  // The raising place is taken where the failure is constructed (the
  // builtins serve both g++ and clang, whose std::source_location differ).
  explicit Error(std::string message, const char* sourceFile = __builtin_FILE(),
                 unsigned line = __builtin_LINE())
      : message_(std::move(message)), sourceUnit_(baseName(sourceFile)), line_(line) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }

  virtual const char* className() const noexcept { return "rak::Error"; }

  // An Error carries the place that raised it: "class@unit(line): message".
  virtual std::string reportText() const {
    return std::string(className()) + "@" + sourceUnit_ + "(" +
           std::to_string(line_) + "): " + message_;
  }

 private:
  static std::string baseName(std::string_view path) {
    auto cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
  }

  std::string message_;
  std::string sourceUnit_;
  unsigned line_;
};

// An index or slice outside a text or a list.
class BoundsError : public Error {
 public:
  using Error::Error;
  const char* className() const noexcept override { return "rak::BoundsError"; }
};

}  // namespace rak
