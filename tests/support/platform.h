// What every suite's tests need to know of the platform they run on: how a
// name's bytes become one of the platform's paths and back, how deep the
// deep-name cases nest, and whether Wine stands in for Windows. Each
// platform answers in its own file (platform_posix.cpp, platform_win32.cpp),
// which also sets and reads the file times of files.h.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace rak::support {

// A name's bytes, as the converter reads names, as the platform's path type:
// on POSIX the bytes pass unchanged, valid UTF-8 or not; on Windows they are
// UTF-8, made UTF-16.
std::filesystem::path nativePath(std::string_view name);
// The way back: the name with the platform's own separator between folders
// ("\" on Windows), and with "/" between folders on every platform.
std::string nativeName(const std::filesystem::path& path);
std::string genericName(const std::filesystem::path& path);

// How many nested folder names the deep-name cases pass through: enough that
// a climb recursing once per name would run out of stack.
std::size_t deepNestingLevels();

// True when the Windows build runs under Wine rather than on Windows; false
// on POSIX.
bool runsUnderWine();

}  // namespace rak::support
