// Compiled programs, made once per pattern and attributes and shared: every
// pattern object made from the same pattern, "i" and "m" ("g" changes no
// program) shares one immutable program. The cache is bounded in entries and
// bytes; the least recently used program leaves first, and lives on for the
// pattern objects that still hold it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "patterns/parse.h"

namespace rak::patterns {

struct Program;

inline constexpr std::size_t kMaxCachedPrograms = 128;
inline constexpr std::size_t kMaxCachedProgramBytes = std::size_t{8} << 20;

// The program of `pattern` under `attributes`, from the cache or compiled and
// kept there. Raises RegExpException; a failed compilation is not kept, so a
// bad pattern is parsed again, and refused with the same message, every time.
std::shared_ptr<const Program> sharedProgram(std::string_view pattern,
                                             const Attributes& attributes);

// Compiled afresh, neither taken from the cache nor kept in it.
std::shared_ptr<const Program> freshProgram(std::string_view pattern,
                                            const Attributes& attributes);

struct ProgramCacheCounts {
  std::size_t entries = 0;
  std::size_t bytes = 0;
  std::size_t compilations = 0;  // successful ones, by sharedProgram, since the start
  std::size_t hits = 0;
};
ProgramCacheCounts programCacheCounts();

}  // namespace rak::patterns
