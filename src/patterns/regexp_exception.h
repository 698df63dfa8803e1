// The failure a bad attribute string or pattern raises. The engine's own
// files raise it without seeing the public pattern object.
#pragma once

#include "common/failure.h"

namespace rak::patterns {

// A bad attribute string or pattern; the message names the first fault.
class RegExpException : public Exception {
 public:
  using Exception::Exception;
  const char* className() const noexcept override {
    return "rak::patterns::RegExpException";
  }
};

}  // namespace rak::patterns
