// The check that a block raises a failure of a given class, which is handed
// back so that the caller can check its message, code or report text:
//
//   if (const auto failure = expectThrow<FileException>([&] { readWholeFile(name); })) {
//     EXPECT_EQ(failure->message(), "Cannot open file to read: " + name + ": ...");
//   }
//
// Plain GoogleTest, since the Windows build has no gmock.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <typeinfo>
#include <utility>

namespace rak::support {

// A class's name as written in the code ("rak::fs::FileException").
std::string typeName(const std::type_info& type);

// The failure raised, the very object thrown (not a copy cut down to
// `Failure`, so its virtual members answer for its own class); empty when
// the block raised nothing or something else.
template <typename Failure>
class Raised {
 public:
  Raised() = default;
  explicit Raised(std::exception_ptr held) : held_(std::move(held)) {
    try {
      std::rethrow_exception(held_);
    } catch (const Failure& failure) {
      failure_ = &failure;
    }
  }

  explicit operator bool() const { return failure_ != nullptr; }
  const Failure& operator*() const { return *failure_; }
  const Failure* operator->() const { return failure_; }

 private:
  std::exception_ptr held_;  // keeps the thrown object alive
  const Failure* failure_ = nullptr;
};

// Runs `block`; records a test failure at the caller's line unless it raises
// a `Failure` or a class derived from it.
template <typename Failure, typename Block>
Raised<Failure> expectThrow(Block&& block, const char* file = __builtin_FILE(),
                            int line = __builtin_LINE()) {
  try {
    static_cast<void>(std::forward<Block>(block)());
  } catch (const Failure&) {
    return Raised<Failure>(std::current_exception());
  } catch (const std::exception& other) {
    ADD_FAILURE_AT(file, line) << "expected " << typeName(typeid(Failure)) << ", but "
                               << typeName(typeid(other)) << " was raised: " << other.what();
    return {};
  } catch (...) {
    ADD_FAILURE_AT(file, line) << "expected " << typeName(typeid(Failure))
                               << ", but something else was raised";
    return {};
  }
  ADD_FAILURE_AT(file, line) << "expected " << typeName(typeid(Failure))
                             << ", but nothing was raised";
  return {};
}

}  // namespace rak::support
