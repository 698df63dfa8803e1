// Fuzzer of the settings file and the target list: any bytes as setting.txt
// and target.txt, read as the run reads them, compared with a plain reading
// of the rules that uses no pattern.
//
// Input layout: the settings text, then the line "===target.txt===" (LF
// before and after it), then the target list; without that line the whole
// input is the settings text and the target list is empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/path.h"
#include "plain_text.h"
#include "run/settings.h"

namespace {

constexpr std::string_view kSeparator = "\n===target.txt===\n";

[[noreturn]] void fail(const char* what, std::string_view settings, std::string_view targets) {
  std::fprintf(stderr, "settings_fuzzer: %s\n", what);
  rak::fuzzing::printBytes("settings", settings);
  rak::fuzzing::printBytes("targets", targets);
  std::abort();
}

bool isLineBreak(char byte) { return byte == '\r' || byte == '\n'; }

// The pieces between runs of CR and LF; a text that starts or ends with a
// run has an empty first or last piece, and the empty text is one empty piece.
std::vector<std::string_view> plainLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (!isLineBreak(text[at])) {
      ++at;
      continue;
    }
    lines.push_back(text.substr(start, at - start));
    while (at < text.size() && isLineBreak(text[at])) ++at;
    start = at;
  }
  lines.push_back(text.substr(start));
  return lines;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

rak::run::RunSettings plainSettings(std::string_view text) {
  rak::run::RunSettings settings;
  for (std::string_view line : plainLines(text)) {
    if (startsWith(line, "#")) continue;
    if (startsWith(line, "rakbase=")) {
      settings.recordBase = line.substr(8);
    } else if (startsWith(line, "outbase=")) {
      std::string_view value = line.substr(8);
      if (!value.empty() && value.back() == '\\') value.remove_suffix(1);
      settings.outputBase = value;
    }
  }
  if (settings.outputBase.empty()) settings.outputBase = ".\\out";
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find(kSeparator);
  const std::string_view settingsText = input.substr(0, cut);
  const std::string_view targetText =
      cut == std::string_view::npos ? std::string_view{} : input.substr(cut + kSeparator.size());

  for (std::string_view text : {settingsText, targetText}) {
    if (rak::run::splitLines(text) != plainLines(text)) fail("lines differ", settingsText, targetText);
  }

  const rak::run::RunSettings settings = rak::run::parseSettings(settingsText);
  const rak::run::RunSettings expected = plainSettings(settingsText);
  if (settings.recordBase != expected.recordBase) fail("recordBase differs", settingsText, targetText);
  if (settings.outputBase != expected.outputBase) fail("outputBase differs", settingsText, targetText);

  std::vector<std::string> expectedPaths;
  for (std::string_view line : plainLines(targetText)) {
    if (!line.empty()) expectedPaths.push_back(rak::fs::joinPath(expected.recordBase, line));
  }
  std::vector<std::string> walkedPaths;
  std::size_t position = 0;
  while (const std::optional<std::string_view> line = rak::run::nextTargetLine(targetText, position)) {
    walkedPaths.push_back(rak::fs::joinPath(settings.recordBase, *line));
  }
  if (walkedPaths != expectedPaths) fail("record paths differ", settingsText, targetText);
  if (rak::run::makeTargetList(targetText).recordCount != expectedPaths.size()) {
    fail("record count differs", settingsText, targetText);
  }
  return 0;
}
