#include "harness.h"

#include <map>
#include <string>

namespace rak::e2e {

namespace fs = std::filesystem;

namespace {

std::string& program() {
  static std::string path;
  return path;
}

// Bytes shown so that a difference is visible: CR, LF, NUL and every byte
// outside printable ASCII are escaped.
std::string shown(std::string_view bytes) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    switch (byte) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (byte >= 0x20 && byte < 0x7f) {
          out += static_cast<char>(byte);
        } else {
          out += "\\x";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        }
    }
  }
  return out;
}

// A tree as one line per entry, sorted by path: "name/" for a folder,
// "name -> target" for a link, "name = \"bytes\"" for a file.
using Tree = std::map<std::string, std::string>;

std::string folderLine() { return "/"; }
std::string fileLine(std::string_view bytes) { return " = \"" + shown(bytes) + "\""; }
std::string linkLine(std::string_view target) { return " -> " + shown(target); }
std::string fifoLine() { return " (fifo)"; }

std::string lineFor(Kind kind, std::string_view bytes) {
  switch (kind) {
    case Kind::Folder: return folderLine();
    case Kind::Link: return linkLine(bytes);
    case Kind::Fifo: return fifoLine();
    case Kind::File: break;
  }
  return fileLine(bytes);
}

void addParents(Tree& tree, const std::string& path) {
  for (auto cut = path.find('/'); cut != std::string::npos; cut = path.find('/', cut + 1)) {
    tree[path.substr(0, cut)] = folderLine();
  }
}

std::string render(const Tree& tree) {
  std::string text;
  for (const auto& [path, line] : tree) text += shown(path) + line + "\n";
  return text;
}

Tree actualTree(const fs::path& root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string path = genericName(it->path().lexically_relative(root));
    auto status = it->symlink_status();
    if (fs::is_symlink(status)) {
      tree[path] = linkLine(genericName(fs::read_symlink(it->path())));
    } else if (fs::is_directory(status)) {
      tree[path] = folderLine();
    } else if (fs::is_regular_file(status)) {
      tree[path] = fileLine(readBytes(it->path()));
    } else if (fs::is_fifo(status)) {
      tree[path] = fifoLine();
    } else {
      tree[path] = " (neither file, folder nor link)";
    }
  }
  return tree;
}

Tree expectedTree(const RunCase& runCase) {
  Tree tree;
  for (const auto& entry : runCase.given) {
    addParents(tree, entry.path);
    tree[entry.path] = lineFor(entry.kind, entry.bytes);
  }
  for (const auto& gone : runCase.removed) {
    tree.erase(gone);
    for (auto it = tree.lower_bound(gone + "/"); it != tree.end() && it->first.starts_with(gone + "/");) {
      it = tree.erase(it);
    }
  }
  for (const auto& output : runCase.made) {
    addParents(tree, output.path);
    tree[output.path] = lineFor(output.kind, output.bytes);
  }
  return tree;
}

// Distinct times for every given file, with digits below the millisecond
// (the .999999 ms would round up if rounding took the place of truncation).
NanoTimes chosenTimes(std::size_t index) {
  auto i = static_cast<std::int64_t>(index);
  return NanoTimes{(1'300'000'000'000 + i * 86'400'001) * 1'000'000 + 999'999,
                   (1'200'000'000'000 + i * 3'600'007) * 1'000'000 + 500'001};
}

std::int64_t floorMillis(std::int64_t nanos) {
  std::int64_t millis = nanos / 1'000'000;
  if (nanos % 1'000'000 < 0) --millis;
  return millis;
}

bool platformHas(Need need) {
  switch (need) {
    case Need::AnyNameBytes: return allowsAnyNameBytes();
    case Need::SymbolicLinks: return canMakeSymbolicLinks();
    case Need::FileSizeLimit: return canLimitFileSize();
    case Need::FullDevice: return fullDevicePath().has_value();
    case Need::Fifos: return canMakeFifos();
    case Need::ReadFailures: return canFailReads();
    case Need::UnprivilegedWithMask: return canRunUnprivilegedWithMask();
  }
  return false;
}

std::map<std::string, NanoTimes> writeGiven(const fs::path& work, const RunCase& runCase) {
  std::map<std::string, NanoTimes> times;
  support::makeFolders(work);
  for (const auto& entry : runCase.given) {
    fs::path where = work / nativePath(entry.path);
    support::makeFolders(where.parent_path());
    switch (entry.kind) {
      case Kind::Folder: support::makeFolders(where); break;
      case Kind::Link: fs::create_symlink(nativePath(entry.bytes), where); break;
      case Kind::File: support::writeFile(where, entry.bytes); break;
      case Kind::Fifo: makeFifo(where); break;
    }
  }
  // Times last: writing a file inside a folder changes only the folder's.
  for (std::size_t i = 0; i < runCase.given.size(); ++i) {
    const auto& entry = runCase.given[i];
    if (entry.kind != Kind::File) continue;
    NanoTimes chosen = entry.times.value_or(chosenTimes(i));
    support::setFileTimes(work / nativePath(entry.path), chosen);
    times[entry.path] = chosen;
  }
  return times;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The case with every "{work}" in file contents and on standard output
// replaced by the working folder's name as the converter reads names.
RunCase inFolder(RunCase runCase, const std::string& workName) {
  for (auto& entry : runCase.given) replaceAll(entry.bytes, kWorkFolder, workName);
  for (auto& output : runCase.made) replaceAll(output.bytes, kWorkFolder, workName);
  replaceAll(runCase.stdoutBytes, kWorkFolder, workName);
  return runCase;
}

}  // namespace

fs::path workFolder(const fs::path& root, std::string_view settingsText, std::string_view list) {
  const fs::path work = root / "work";
  support::makeFolders(work / "cache");
  support::writeFile(work / "setting.txt", settingsText);
  support::writeFile(work / "target.txt", list);
  return work;
}

std::string readBytes(const fs::path& file, const char* sourceFile, int sourceLine) {
  return support::readFile(file, sourceFile, sourceLine);
}

MilliTimes readFileTimes(const fs::path& file) {
  const NanoTimes times = support::fileTimes(file);
  return MilliTimes{floorMillis(times.lastAccess), floorMillis(times.lastWrite)};
}

std::vector<Entry> twoRecordCache(std::string list, std::string recordA, std::vector<Entry> more,
                                  std::string settingsText) {
  std::vector<Entry> given{settings(std::move(settingsText)), targets(std::move(list)),
                           file("cache/a.dat", std::move(recordA)), file("cache/b.dat", kRecordB)};
  given.insert(given.end(), more.begin(), more.end());
  return given;
}

void PrintTo(const RunCase& runCase, std::ostream* out) { *out << runCase.name; }

void setProgramUnderTest(std::string path) { program() = std::move(path); }
const std::string& programUnderTest() { return program(); }

namespace {
std::string& theFaultProgram() {
  static std::string path;
  return path;
}
}  // namespace

std::string faultArgument(Fault fault) {
  switch (fault) {
    case Fault::Access: return "access";
    case Fault::Stack: return "stack";
    case Fault::Illegal: return "illegal";
    case Fault::Divide: return "divide";
    case Fault::DivideOverflow: return "overflow";
    case Fault::OverflowCode: return "overflow-code";
  }
  return "";
}

void setFaultProgram(std::string path) { theFaultProgram() = std::move(path); }
const std::string& faultProgram() { return theFaultProgram(); }

std::string caseName(const testing::TestParamInfo<RunCase>& info) { return info.param.name; }

void runAndCheck(const RunCase& givenCase) {
  ASSERT_FALSE(program().empty()) << "give the converter to test with --rakconv=PATH";
  ASSERT_TRUE(fs::exists(program())) << "no converter at " << program();
  for (Need need : givenCase.needs) {
    if (!platformHas(need)) GTEST_SKIP() << "this platform cannot set up the case";
  }

  const support::ScratchFolder folder = caseFolder();
  fs::path work = folder.path / "work";
  RunCase runCase = inFolder(givenCase, converterName(work));
  auto recordTimes = writeGiven(work, runCase);

  ProcessRun run{.program = program(),
                 .arguments = runCase.arguments,
                 .workFolder = work,
                 .stdoutFile = folder.path / "stdout",
                 .stderrFile = folder.path / "stderr",
                 .limits = runCase.limits,
                 .stdoutTo = runCase.stdoutTo};
  std::shared_ptr<void> failingReads;
  if (runCase.readFailure) {
    failingReads = failReadsAfter(work / nativePath(runCase.readFailure->path), runCase.readFailure->goodReads);
    if (!failingReads) GTEST_SKIP() << "reads cannot be made to fail here";
  }
  int status = runProcess(run);
  failingReads.reset();  // the checks read the files

  EXPECT_EQ(runCase.exitStatus, status) << "exit status";
  // Elsewhere than a file, standard output leaves nothing to read.
  const std::string output = run.stdoutTo == StandardOutput::File ? readBytes(run.stdoutFile) : "";
  EXPECT_EQ(shown(runCase.stdoutBytes), shown(output)) << "standard output";
  EXPECT_EQ("", readBytes(run.stderrFile)) << "standard error";

  // Times before contents: reading a file may move its last-access time.
  for (const auto& output : runCase.made) {
    if (output.timesOf.empty()) continue;
    auto source = recordTimes.find(output.timesOf);
    ASSERT_NE(source, recordTimes.end()) << output.timesOf << " is not a given file";
    fs::path where = work / nativePath(output.path);
    if (!fs::exists(fs::symlink_status(where))) continue;  // the tree check reports it
    MilliTimes expected{floorMillis(source->second.lastAccess), floorMillis(source->second.lastWrite)};
    MilliTimes actual = readFileTimes(where);
    EXPECT_EQ(expected.lastAccess, actual.lastAccess) << "last-access time of " << output.path;
    EXPECT_EQ(expected.lastWrite, actual.lastWrite) << "last-write time of " << output.path;
  }

  EXPECT_EQ(render(expectedTree(runCase)), render(actualTree(work))) << "the working folder";
}

TEST_P(Conversion, Run) { runAndCheck(GetParam()); }

// ---- building the folder ---------------------------------------------------

Entry file(std::string path, std::string bytes) {
  return Entry{Kind::File, std::move(path), std::move(bytes), std::nullopt};
}

Entry file(std::string path, std::string bytes, NanoTimes times) {
  return Entry{Kind::File, std::move(path), std::move(bytes), times};
}

Entry folder(std::string path) { return Entry{Kind::Folder, std::move(path), "", std::nullopt}; }

Entry link(std::string path, std::string target) {
  return Entry{Kind::Link, std::move(path), std::move(target), std::nullopt};
}

Entry fifo(std::string path) { return Entry{Kind::Fifo, std::move(path), "", std::nullopt}; }

Entry settings(std::string bytes) { return file("setting.txt", std::move(bytes)); }
Entry targets(std::string bytes) { return file("target.txt", std::move(bytes)); }

Output converted(std::string path, std::string bytes, std::string record) {
  return Output{Kind::File, std::move(path), std::move(bytes), std::move(record)};
}

Output logFile(std::string path, std::string bytes) {
  return Output{Kind::File, std::move(path), std::move(bytes), ""};
}

Output madeFolder(std::string path) { return Output{Kind::Folder, std::move(path), "", ""}; }

std::string crlfLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (auto line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// ---- records -----------------------------------------------------------------

std::string record(std::string_view text) {
  // A prefix with a NUL, a high byte and "ht": none of it may count.
  return std::string("\x00\xfeht", 4) + std::string(text);
}

std::string fullRecord(std::string_view body) {
  return record(kType + kModified + kUrl + kReferer + std::string(body));
}

// ---- the log's lines -----------------------------------------------------------

namespace {
std::string line(std::string_view severity, std::string_view path, std::string_view text) {
  return std::string(severity) + ": [" + std::string(path) + "] " + std::string(text) + "\r\n";
}
}  // namespace

std::string openError(std::string_view path) { return line("EROOR", path, "RAK File Open Error"); }
std::string readError(std::string_view path) { return line("ERROR", path, "RAK File Read Error"); }
std::string statusError(std::string_view path, std::string_view status) {
  return line("EROOR", path, "RAK File Error " + std::string(status));
}
std::string missing(std::string_view path, std::string_view key) {
  return line("WARNING", path, "RAK Contains No " + std::string(key));
}
std::string htmlError(std::string_view path) { return line("ERROR", path, "RAK Contains HTML"); }
std::string tooShort(std::string_view path) { return line("ERROR", path, "RAK File Too Short"); }
std::string outputOpenError(std::string_view outputPath) {
  return line("ERROR", outputPath, "CONVED File Open Error");
}
std::string outputWriteError(std::string_view outputPath) {
  return line("ERROR", outputPath, "CONVED File Write Error");
}

// ---- the console's messages -----------------------------------------------------

std::string logCreateMessage(std::string_view logPath) {
  return "LOG File Create Error: " + std::string(logPath) + "\r\r\n\r\n";
}
std::string logWriteMessage(std::string_view logPath) {
  return "LOG File Write Error: " + std::string(logPath) + "\r\r\n\r\n";
}
std::string fileFailure(std::string_view message) {
  return "rak::fs::FileException: " + std::string(message) + "\n";
}

}  // namespace rak::e2e
