// Fuzzer of the name rules: joinPath, the parent rule and the climb of
// mkdirRecurse, UTF-8 validation and the POSIX form of a name. Nothing is
// created: mkdirRecurse only climbs on a drive whose folder is missing.
//
// Input layout: a folder, a NUL byte, a name (a name can never hold a NUL, so
// the first one separates them); without a NUL the whole input is the folder
// and the name is empty.
//
// Invariants: a parent is never longer than its path (the empty path's
// parent "." aside); climbing from parent to parent reaches a path that is
// its own parent, one shorter step at a time; joinPath of valid names is
// valid; validation agrees with a decoder written from the code-point ranges;
// the POSIX form holds no backslash and changes nothing but the drive and the
// separators.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "fs/failures.h"
#include "fs/folders.h"
#include "fs/names.h"
#include "fs/path.h"
#include "fs/posix_name.h"
#include "plain_text.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "names_fuzzer: %s\n", what);
  rak::fuzzing::printBytes("name", detail);
  std::abort();
}

// The byte that begins the first sequence which is not well-formed UTF-8,
// found by decoding code points and checking their ranges; nullopt when the
// whole text is well-formed.
std::optional<unsigned char> firstBadSequence(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char lead = bytes[at];
    std::size_t length;
    std::uint32_t codePoint;
    std::uint32_t smallest;
    if (lead < 0x80) {
      ++at;
      continue;
    } else if ((lead >> 5) == 0x6) {
      length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead >> 4) == 0xE) {
      length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead >> 3) == 0x1E) {
      length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
      return lead;
    }
    if (at + length > text.size()) return lead;
    for (std::size_t i = 1; i < length; ++i) {
      if ((bytes[at + i] >> 6) != 0x2) return lead;
      codePoint = (codePoint << 6) | (bytes[at + i] & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF) return lead;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return lead;
    at += length;
  }
  return std::nullopt;
}

// Whether validateUtf8 takes the text, checked against the decoder.
bool checkValidation(std::string_view text) {
  const std::optional<unsigned char> expected = firstBadSequence(text);
  try {
    rak::fs::validateUtf8(text);
  } catch (const rak::fs::UtfException& failure) {
    if (!expected) fail("a valid name refused", text);
    if (failure.badByte() != *expected) fail("the wrong bad byte", text);
    return false;
  }
  if (expected) fail("an invalid name taken", text);
  return true;
}

void checkClimb(std::string_view path) {
  std::string current(path);
  // Each step shortens the path or reaches ".", so the climb ends within as
  // many steps as the path has bytes, plus one.
  for (std::size_t step = 0; step <= path.size() + 1; ++step) {
    const std::string parent(rak::fs::parentView(current));
    if (parent == current) return;
    if (parent.size() > current.size() && !(current.empty() && parent == ".")) {
      fail("a parent longer than its path", current);
    }
    // "x" climbs to ".", of the same length, which is its own parent.
    if (parent.size() == current.size() && parent != ".") {
      fail("a climb step that shortens nothing", current);
    }
    current = parent;
  }
  fail("the climb does not end", path);
}

void checkPosixName(std::string_view name) {
  const std::string root = "/mnt";
  const std::string mapped = rak::fs::posixName(name, root);
  if (mapped.find('\\') != std::string::npos) fail("a backslash in the POSIX form", name);
  std::string_view rest = name;
  std::string_view mappedRest = mapped;
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (drive) {
    const std::string prefix = root + "/" + static_cast<char>(name[0] | 0x20);
    if (mappedRest.substr(0, prefix.size()) != prefix) fail("the drive is not mapped", name);
    mappedRest.remove_prefix(prefix.size());
    rest.remove_prefix(2);
    if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') {
      if (mappedRest.empty() || mappedRest[0] != '/') fail("no separator after the drive", name);
      mappedRest.remove_prefix(1);
    }
  }
  if (mappedRest.size() != rest.size()) fail("the POSIX form changes the length", name);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char expected = rest[i] == '\\' ? '/' : rest[i];
    if (mappedRest[i] != expected) fail("the POSIX form changes a byte", name);
  }
  if (firstBadSequence(name) == std::nullopt && firstBadSequence(mapped) != std::nullopt) {
    fail("the POSIX form of a valid name is invalid", name);
  }
}

// mkdirRecurse itself, on a name under a drive whose folder does not exist:
// every parent it climbs to keeps the drive, so the climb must end at the
// missing drive root (or at a name that is its own parent) with a failure,
// and nothing is ever created.
constexpr std::string_view kMissingDrives = "/nonexistent-rakconv-fuzz-drives";

void checkMkdirClimb(std::string_view folder) {
  const std::string path = "Q:" + std::string(folder);
  try {
    rak::fs::mkdirRecurse(path);
  } catch (const rak::Exception&) {
    return;
  }
  fail("mkdirRecurse made a folder on a missing drive", path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rak::fs::setDrivesRootForTesting(std::string(kMissingDrives));
  if (rak::fs::pathExists("Q:\\")) fail("the missing drives folder exists", kMissingDrives);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string_view folder = input.substr(0, cut);
  const std::string_view name =
      cut == std::string_view::npos ? std::string_view{} : input.substr(cut + 1);

  const bool folderValid = checkValidation(folder);
  const bool nameValid = checkValidation(name);
  const std::string joined = rak::fs::joinPath(folder, name);
  const bool joinedValid = checkValidation(joined);
  if (folderValid && nameValid && !joinedValid) fail("joinPath of valid names is invalid", input);
  if (joined.size() > folder.size() + name.size() + 1) fail("joinPath adds more than one byte", input);

  for (std::string_view path : {folder, name, std::string_view(joined)}) {
    checkClimb(path);
    checkPosixName(path);
  }
  checkMkdirClimb(folder);
  return 0;
}
