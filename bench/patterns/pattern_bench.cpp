// Benchmarks of the pattern engine on the system's own patterns, on the
// shapes that make backtracking engines blow up, and on compile time, each
// beside glibc memmem (for the literal) and the other engines found at build
// time. At the end the figures are set against the engine's targets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "child_timing.h"
#include "comparisons.h"
#include "patterns/regexp.h"
#include "patterns/strategies.h"
#include "texts.h"

namespace rak::bench {
namespace {

namespace patterns = rak::patterns;

// Limits the whole child, which repeats the work for about a fifth of a second, and not a single
// run. Our own engine's children get 60 seconds instead.
constexpr unsigned kChildTimeoutSeconds = 5;
constexpr std::size_t kSmallStack = 64 * kKiB;

enum class Operation { Find, Each, Replace, Split, Compile };

const char* operationWord(Operation operation) {
  switch (operation) {
    case Operation::Find: return "find";
    case Operation::Each: return "each";
    case Operation::Replace: return "replace";
    case Operation::Split: return "split";
    case Operation::Compile: return "compile";
  }
  return "?";
}

// One thing to measure: an operation, a pattern, a text.
struct Case {
  Operation operation;
  std::string pattern;
  std::string attributes;
  std::string textKind;  // "header", "binary", "run", "a"; empty for compile
  std::size_t size = 0;
};

// Line breaks are spelled out because the result goes into benchmark names and table rows, which
// must each stay on one line.
std::string printable(std::string_view bytes) {
  std::string out;
  for (char byte : bytes) {
    if (byte == '\r') out += "\\r";
    else if (byte == '\n') out += "\\n";
    else out += byte;
  }
  return out;
}

std::string sizeName(std::size_t size) {
  // Only whole multiples are shortened: 64 * kMiB becomes "64MB", while 100000 or one and a half
  // times kMiB is printed as a plain number of bytes.
  if (size >= kMiB && size % kMiB == 0) return std::to_string(size / kMiB) + "MB";
  return std::to_string(size);
}

// The name of a case without its engine, as the summary's rows show it.
std::string caseName(const Case& c) {
  // The result is also part of the key under which figures are stored, so two cases that differ
  // must not get the same name. A search for "html" with "i" in 64 MB of binary text is "find
  // 'html' /i binary 64MB".
  std::string name = std::string(operationWord(c.operation)) + " '" + printable(c.pattern) + "'";
  if (!c.attributes.empty()) name += " /" + c.attributes;
  if (c.operation != Operation::Compile) name += " " + c.textKind + " " + sizeName(c.size);
  return name;
}

const std::string& textFor(const std::string& kind, std::size_t size) {
  // Each text is made once per kind and size and kept until the program ends. A std::map does not
  // move its elements when others are added, so the references and views handed out earlier stay
  // valid.
  static std::map<std::pair<std::string, std::size_t>, std::string> made;
  auto key = std::make_pair(kind, size);
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  std::string text;
  if (kind == "header") text = headerLikeText(size);
  else if (kind == "binary") text = binaryText(size);
  else if (kind == "run") text = valueRunText(size);
  else text = repeatedText(size, kind[0]);
  return made.emplace(key, std::move(text)).first->second;
}

// ---- our engine, through the four operations the system calls

void runOurs(const Case& c, std::string_view text) {
  switch (c.operation) {
    case Operation::Find:
      benchmark::DoNotOptimize(patterns::findPattern(text, c.pattern, c.attributes));
      break;
    case Operation::Each: {
      // The sum of the match lengths gives the callback a result that depends on every match, so
      // the compiler cannot drop the work.
      std::size_t covered = 0;
      patterns::forEachMatch(
          text, c.pattern,
          [&covered](std::string_view match) {
            covered += match.size();
            return true;
          },
          c.attributes);
      benchmark::DoNotOptimize(covered);
      break;
    }
    case Operation::Replace:
      benchmark::DoNotOptimize(patterns::replacePattern(text, c.pattern, "", c.attributes));
      break;
    case Operation::Split:
      benchmark::DoNotOptimize(patterns::splitOnPattern(text, c.pattern, c.attributes));
      break;
    case Operation::Compile: {
      // The object is built inside the timed call because building it is the operation; reading
      // the group count keeps it in use.
      patterns::RegExp regexp(c.pattern, c.attributes);
      benchmark::DoNotOptimize(regexp.groupCount());
      break;
    }
  }
}

// ---- another engine, with the same operations built on its search

void runComparison(const Case& c, const SearchFunction& search, std::string_view text) {
  switch (c.operation) {
    case Operation::Find: {
      auto match = search(text, 0);
      benchmark::DoNotOptimize(match ? static_cast<std::int64_t>(match->start) : -1);
      break;
    }
    case Operation::Each: {
      std::size_t covered = 0;
      // The bound is inclusive so that an empty match at the very end of the text is still tried.
      // A match at 3 to 7 continues at 7, but an empty match at 7 continues at 8; restarting at 7
      // would find the same empty match forever.
      for (std::size_t from = 0; from <= text.size();) {
        auto match = search(text, from);
        if (!match) break;
        covered += match->end - match->start;
        from = match->end > match->start ? match->end : match->end + 1;
      }
      benchmark::DoNotOptimize(covered);
      break;
    }
    case Operation::Replace: {
      std::string result;
      // Only the first match is cut out, with nothing put in its place. Without a match the text
      // is still copied, so both paths produce a full result string.
      if (auto match = search(text, 0)) {
        result.reserve(text.size());
        result.append(text.substr(0, match->start)).append(text.substr(match->end));
      } else {
        result.assign(text);
      }
      benchmark::DoNotOptimize(result);
      break;
    }
    case Operation::Split: {
      std::vector<std::string_view> pieces;
      std::size_t pieceStart = 0;
      for (std::size_t from = 0; from <= text.size();) {
        auto match = search(text, from);
        if (!match) break;
        // Empty matches do not split. `pieceStart` stays where it was, so the byte stepped over
        // remains part of the next piece.
        if (match->end == match->start) {
          from = match->end + 1;
          continue;
        }
        // For "ab\n\ncd" and a class of line breaks the match is 2 to 4: "ab" is stored, both
        // positions move to 4, and the piece after the loop is "cd". A separator at the very end
        // leaves an empty last piece.
        pieces.push_back(text.substr(pieceStart, match->start - pieceStart));
        pieceStart = from = match->end;
      }
      pieces.push_back(text.substr(pieceStart));
      benchmark::DoNotOptimize(pieces);
      break;
    }
    // Nothing to do here: benchComparison times compilation itself and returns before it would
    // call this function.
    case Operation::Compile:
      break;
  }
}

std::string_view caseText(const Case& c) {
  // Compile cases carry no text kind, and textFor would read the first character of it, so they
  // must leave before that call.
  if (c.operation == Operation::Compile) return {};
  return textFor(c.textKind, c.size);
}

void countBytes(benchmark::State& state, const Case& c) {
  // One iteration counts as one pass over the whole text, even where a search stops at an early
  // match. Compile cases get no byte count and so no rate.
  if (c.operation != Operation::Compile)
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(c.size));
}

void benchOurs(benchmark::State& state, const Case& c) {
  // Fetched before the loop, so that generating a large text on first use is not timed.
  auto text = caseText(c);
  try {
    for (auto _ : state) runOurs(c, text);
  } catch (const std::exception& failure) {
    // Marks the run as failed with this message, which the reporter stores for the tables. The
    // return skips the byte count, as a failed run has no rate.
    state.SkipWithError((std::string("failed: ") + failure.what()).c_str());
    return;
  }
  countBytes(state, c);
}

// A pattern object whose program is compiled afresh each time, neither taken
// from the cache of compiled programs nor kept in it (the "rak" compile rows
// make pattern objects as the run does: after the first, from the cache).
void benchFreshCompile(benchmark::State& state, const Case& c) {
  try {
    for (auto _ : state) {
      patterns::RegExp regexp = patterns::freshRegExp(c.pattern, c.attributes);
      benchmark::DoNotOptimize(regexp.groupCount());
    }
  } catch (const std::exception& failure) {
    state.SkipWithError((std::string("failed: ") + failure.what()).c_str());
  }
}

// A 10 MB pattern whose program would pass the engine's limit, refused. In a
// child process, so that the peak memory it adds is its own.
constexpr std::size_t kLargePatternSize = 10'000'000;
const char* const kLargePatternRow = "compile 10 MB of 'a' (refused) | rak";

void benchLargePatternRefusal(benchmark::State& state) {
  // Built in the parent before the fork, so the pattern's own 10 MB is already there when the
  // child takes its baseline and is not counted as growth.
  const std::string pattern(kLargePatternSize, 'a');
  for (auto _ : state) {
    auto figures = timeAndPeakInChild(
        [&] {
          try {
            patterns::RegExp regexp(pattern);
          } catch (const patterns::RegExpException& refused) {
            // Only this exact message counts as the expected refusal. A pattern that compiles, or
            // is refused for another reason, falls through to the throw, which comes back as
            // "threw: not refused as too large".
            if (refused.message() == "pattern too large") return;
          }
          throw std::runtime_error("not refused as too large");
        },
        60);
    if (!figures.ok) {
      // The error does not end a range-based loop by itself, so the break has to.
      state.SkipWithError(figures.failure.c_str());
      break;
    }
    // The child's own clock supplies the time, which leaves out the cost of forking and of
    // collecting the report. This works only because the row is registered with manual time.
    state.SetIterationTime(figures.seconds);
    // The reporter looks this counter up by name, so the two spellings must agree.
    state.counters["peak_MiB"] = figures.peakGrowthBytes / static_cast<double>(kMiB);
  }
}

// One of the engine's strategies alone, on the shapes where the choice
// between them shows.
struct NamedStrategy {
  patterns::Strategy strategy;
  // Serves as the engine part of the benchmark name and again as the lookup key in the growth
  // table.
  const char* column;
};
constexpr NamedStrategy kStrategies[] = {
    {patterns::Strategy::PikeVm, "rak PikeVm"},
    {patterns::Strategy::BoundedBacktrack, "rak BoundedBacktrack"},
};

void benchStrategy(benchmark::State& state, const Case& c, patterns::Strategy strategy) {
  auto text = caseText(c);
  try {
    // Compiled once outside the loop: these rows time the search alone, whereas benchOurs also
    // passes through the pattern interface on every iteration.
    patterns::RegExp regexp(c.pattern, c.attributes);
    for (auto _ : state) benchmark::DoNotOptimize(patterns::searchWith(regexp, strategy, text, 0));
  } catch (const std::exception& failure) {
    state.SkipWithError((std::string("failed: ") + failure.what()).c_str());
    return;
  }
  countBytes(state, c);
}

// The pattern's bytes are searched for as they stand, so this fits only patterns without special
// characters; registerAll makes that choice.
void benchMemmem(benchmark::State& state, const Case& c) {
  auto text = caseText(c);
  for (auto _ : state)
    benchmark::DoNotOptimize(memmem(text.data(), text.size(), c.pattern.data(), c.pattern.size()));
  countBytes(state, c);
}

void benchComparison(benchmark::State& state, const Case& c, const ComparisonEngine& engine) {
  auto text = caseText(c);
  std::string error;
  // Only the exact attribute string "i" turns on case folding. The class compiled with "g" reaches
  // the other engines without any flag.
  auto compileOnce = [&] { return engine.compile(c.pattern, c.attributes == "i", error); };
  if (c.operation == Operation::Compile) {
    // Compilation is timed in this process for every engine, including those whose searches run in
    // a child.
    for (auto _ : state) {
      auto search = compileOnce();
      if (!search) {
        state.SkipWithError(("refused: " + error).c_str());
        break;
      }
      benchmark::DoNotOptimize(search);
    }
    return;
  }
  // For the other operations compilation stays outside the timing. A forked child inherits the
  // finished search object along with the text.
  auto search = compileOnce();
  if (!search) {
    state.SkipWithError(("refused: " + error).c_str());
    return;
  }
  // A search that may overflow the stack is timed in a child. The mean it reports becomes the
  // iteration's time, so the rate refers to one pass over the text, however often the child
  // repeated it.
  if (engine.runInChild) {
    for (auto _ : state) {
      auto timing = timeInChild([&] { runComparison(c, *search, text); }, kChildTimeoutSeconds);
      if (!timing.ok) {
        state.SkipWithError(timing.failure.c_str());
        break;
      }
      state.SetIterationTime(timing.secondsPerRun);
    }
  } else {
    try {
      for (auto _ : state) runComparison(c, *search, text);
    } catch (const std::exception& failure) {
      // An engine that gives up, at a match limit for example, becomes a failed row while the
      // remaining benchmarks go on.
      state.SkipWithError((std::string("failed: ") + failure.what()).c_str());
      return;
    }
  }
  countBytes(state, c);
}

// Our engine on a thread with a 64 KiB stack, in a child process so that an
// overflow is reported rather than fatal.
void benchSmallStack(benchmark::State& state, const Case& c) {
  // Generated before the fork, so the child neither spends its time limit nor its measured time on
  // it.
  auto text = caseText(c);
  for (auto _ : state) {
    // The thread is started anew for every repetition, so its creation and join are part of the
    // time. An exception in the engine is carried back by runOnSmallStack and reaches the parent
    // as the child's failure text.
    auto timing = timeInChild(
        [&] { runOnSmallStack([&] { runOurs(c, text); }, kSmallStack); }, 60);
    if (!timing.ok) {
      state.SkipWithError(timing.failure.c_str());
      break;
    }
    state.SetIterationTime(timing.secondsPerRun);
  }
  countBytes(state, c);
}

// ---- the cases

const std::vector<std::string>& systemPatterns() {
  // Used for the compile rows only; the searches have their own list in textCases.
  static const std::vector<std::string> list = {
      "[\n\r]+", "^#", "^rakbase=", "\\\\$", "STATUS=", "STATUS=[^\r\n]+",
      "URL=[^\r\n]+", "ContentType=", "URL=([^\r\n]+)\r\n", "Referer=([^\r\n]+)\r\n",
      "html", "/", "[\\/:*?\"><|,;]"};
  return list;
}

const std::vector<std::string>& redosShapes() {
  // Each shape gives a backtracking matcher many ways to divide the same run of 'a'. In "(a|a)*b"
  // every byte offers two equal choices, so 100 bytes without a 'b' allow 2^100 paths.
  static const std::vector<std::string> list = {"(a*)*b", "(a|a)*b", "(a+)+$"};
  return list;
}

const std::vector<std::size_t>& redosSizes() {
  // Each size is ten times the one before, which is what the limit on the growth per step in
  // printRedosGrowth relies on. The order must stay ascending.
  static const std::vector<std::size_t> list = {100, 1000, 10000, 100000};
  return list;
}

const std::vector<std::size_t>& textSizes() {
  // The larger size is also the threshold in classRunTarget, so changing it here alone would
  // change which target applies.
  static const std::vector<std::size_t> list = {kMiB, 64 * kMiB};
  return list;
}

// Crosses nine shapes with the given sizes: 18 cases by default, nine for the header size. The
// summary calls this again rather than keeping a list, so the same arguments must give the same
// cases.
std::vector<Case> textCases(const std::vector<std::size_t>& sizes = textSizes()) {
  struct Shape {
    Operation operation;
    std::string pattern;
    std::string attributes;
    std::string textKind;
  };
  const std::vector<Shape> shapes = {
      {Operation::Find, "STATUS=", "", "header"},
      {Operation::Find, "STATUS=", "", "binary"},
      {Operation::Find, "html", "i", "binary"},
      {Operation::Each, "URL=[^\r\n]+", "", "run"},
      {Operation::Each, "STATUS=[^\r\n]+", "", "header"},
      {Operation::Replace, "ContentType=", "", "header"},
      {Operation::Replace, "URL=([^\r\n]+)\r\n", "", "header"},
      {Operation::Replace, "URL=([^\r\n]+)\r\n", "", "binary"},
      {Operation::Split, "[\n\r]+", "", "header"},
  };
  std::vector<Case> cases;
  for (auto size : sizes)
    for (const auto& shape : shapes)
      cases.push_back({shape.operation, shape.pattern, shape.attributes, shape.textKind, size});
  return cases;
}

// The same operations on a text of a record header's size, as the run makes
// them some eighty times a record: what one use costs beyond its scan (the
// pattern object, its program from the cache, a search's working memory).
constexpr std::size_t kHeaderSize = 256;
std::vector<Case> headerCases() { return textCases({kHeaderSize}); }

std::vector<Case> redosCases() {
  std::vector<Case> cases;
  for (const auto& shape : redosShapes())
    for (auto size : redosSizes()) cases.push_back({Operation::Find, shape, "", "a", size});
  return cases;
}

std::vector<Case> compileCases() {
  std::vector<Case> cases;
  for (const auto& pattern : systemPatterns())
    cases.push_back({Operation::Compile, pattern, pattern == "html" ? "i" : "", "", 0});
  // The name check replaces every match of this class, so it is compiled with "g".
  cases.push_back({Operation::Compile, "[\\/:*?\"><|,;]", "g", "", 0});
  return cases;
}

std::vector<Case> smallStackCases() {
  // At 256 MB, an engine that used even one byte of stack for each byte matched would need 4096
  // times the 64 KiB it is given.
  return {{Operation::Each, "URL=[^\r\n]+", "", "run", 256 * kMiB},
          {Operation::Replace, "URL=([^\r\n]+)\r\n", "", "run", 256 * kMiB}};
}

// ---- results, kept for the summary

struct Result {
  bool ok = false;
  double seconds = 0;        // one iteration
  double bytesPerSecond = 0;
  double peakMiB = 0;  // the large-pattern row's counter
  std::string failure;
};

// Filled by the reporter during the run and read by the summary afterwards, keyed by the full
// benchmark name. Pointers to its entries stay valid when others are added.
std::map<std::string, Result>& results() {
  static std::map<std::string, Result> all;
  return all;
}

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that a saved run reads as plain text.
  CollectingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  // Stores the figures first and then lets the base class print its usual table, so the summary
  // comes in addition to the normal output.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      Result result;
      result.ok = !run.error_occurred;
      result.failure = run.error_message;
      // The accumulated time covers all iterations: 3 s over 1000 iterations is stored as 0.003.
      // For rows with manual time it is the sum of the times they set. A run without iterations
      // keeps 0 and avoids the division.
      if (run.iterations > 0)
        result.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto bytes = run.counters.find("bytes_per_second");
      if (bytes != run.counters.end()) result.bytesPerSecond = bytes->second.value;
      auto peak = run.counters.find("peak_MiB");
      if (peak != run.counters.end()) result.peakMiB = peak->second.value;
      // The function name is the registered name without the suffixes the library adds for fixed
      // iterations or manual time; with those, the lookups by benchName would find nothing. A
      // repeated run replaces the earlier figures.
      results()[run.run_name.function_name] = result;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Registration and lookup both build their names here, which is what ties a row of the summary to
// its benchmark.
std::string benchName(const Case& c, const std::string& engine) {
  return caseName(c) + " | " + engine;
}

const Result* resultOf(const Case& c, const std::string& engine) {
  auto found = results().find(benchName(c, engine));
  // Null means that the benchmark did not run, as under a filter. A run that failed has an entry,
  // with `ok` false.
  return found == results().end() ? nullptr : &found->second;
}

void registerAll() {
  // Static because the registered functions hold references to these engines and are called only
  // after registerAll has returned.
  static const auto engines = comparisonEngines();
  auto add = [](const Case& c, const std::string& engine, auto function) {
    auto* registered = benchmark::RegisterBenchmark(benchName(c, engine).c_str(), function);
    // The unit affects the console display alone. Texts of up to 10000 bytes and compilations show
    // microseconds, 100000 bytes and more show milliseconds.
    if (c.size >= 16 * kMiB) registered->Unit(benchmark::kMillisecond);
    else if (c.operation == Operation::Compile || c.size <= 10000)
      registered->Unit(benchmark::kMicrosecond);
    else registered->Unit(benchmark::kMillisecond);
    return registered;
  };
  auto addAll = [&](const Case& c) {
    // The case is captured by value: the vectors looped over below are temporaries, gone by the
    // time the benchmarks run.
    add(c, "rak", [c](benchmark::State& state) { benchOurs(state, c); });
    // memmem is a fair baseline only for a plain, case-sensitive literal. "STATUS=" qualifies;
    // "html" is left out by its "i", and the ReDoS shapes by their special characters and text.
    if (c.operation == Operation::Find && c.attributes.empty() &&
        c.pattern.find_first_of("^$[(*+?.\\") == std::string::npos && c.textKind != "a")
      add(c, "memmem", [c](benchmark::State& state) { benchMemmem(state, c); });
    for (const auto& engine : engines) {
      auto* registered = add(c, engine.name, [c, &engine](benchmark::State& state) {
        benchComparison(state, c, engine);
      });
      // The child already averages over many runs, so one iteration is enough. Compilation is
      // excluded because it runs in this process and sets no manual time.
      if (engine.runInChild && c.operation != Operation::Compile)
        registered->UseManualTime()->Iterations(1);
    }
  };
  for (const auto& c : textCases()) addAll(c);
  // Only our engine is measured at this size, since the figure wanted is its own fixed cost per
  // use.
  for (const auto& c : headerCases()) add(c, "rak", [c](benchmark::State& state) {
    benchOurs(state, c);
  });
  for (const auto& c : redosCases()) {
    addAll(c);
    for (const auto& named : kStrategies)
      add(c, named.column, [c, named](benchmark::State& state) {
        benchStrategy(state, c, named.strategy);
      });
  }
  for (const auto& c : compileCases()) {
    addAll(c);
    // Sits beside the "rak" row of the same case, so that printCompileFigures can set the cached
    // and the fresh time against each other.
    add(c, "rak fresh", [c](benchmark::State& state) { benchFreshCompile(state, c); });
  }
  benchmark::RegisterBenchmark(kLargePatternRow, benchLargePatternRefusal)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1);
  for (const auto& c : smallStackCases())
    add(c, "rak, 64 KiB stack", [c](benchmark::State& state) { benchSmallStack(state, c); })
        ->UseManualTime()
        ->Iterations(1);
}

// ---- the summary

std::string rate(double bytesPerSecond) {
  char text[32];
  // Units are decimal, as the table's heading says: 2.5e9 prints as "2.50 GB/s" and 999e6 as
  // "999.0 MB/s".
  if (bytesPerSecond >= 1e9) std::snprintf(text, sizeof text, "%.2f GB/s", bytesPerSecond / 1e9);
  else std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / 1e6);
  return text;
}

std::string duration(double seconds) {
  char text[32];
  // Picks the largest unit that leaves at least 1 before the point: 0.0042 s prints as "4.20 ms".
  // Anything under a millisecond is given in microseconds.
  if (seconds >= 1) std::snprintf(text, sizeof text, "%.2f s", seconds);
  else if (seconds >= 1e-3) std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  else std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  return text;
}

std::string cell(const Result* result, bool asRate) {
  // Tells three states apart: a dash for a benchmark that did not run, the failure text for one
  // that failed, and otherwise the figure.
  if (result == nullptr) return "-";
  if (!result->ok) return result->failure;
  return asRate ? rate(result->bytesPerSecond) : duration(result->seconds);
}

const char* verdict(bool met) { return met ? "meets" : "MISSES"; }

void printComparisonTable() {
  std::vector<std::string> columns = {"rak", "memmem"};
  // The names must be those used at registration, because each column is looked up by them. An
  // engine that was not built in has no column.
  for (const auto& engine : comparisonEngines()) columns.push_back(engine.name);
  std::printf(
      "\nAll engines (GB/s = 10^9 bytes per second; compile: time per pattern, rak's program "
      "from its cache; compiled afresh below):\n");
  std::printf("%-52s", "case");
  for (const auto& column : columns) std::printf(" | %-24s", column.c_str());
  std::printf("\n");
  std::vector<Case> all = textCases();
  for (const auto& c : redosCases()) all.push_back(c);
  for (const auto& c : compileCases()) all.push_back(c);
  for (const auto& c : all) {
    // A filtered run leaves cases out: no row for them.
    bool ran = std::any_of(columns.begin(), columns.end(),
                           [&c](const std::string& column) { return resultOf(c, column); });
    if (!ran) continue;
    std::printf("%-52s", caseName(c).c_str());
    for (const auto& column : columns) {
      auto text = cell(resultOf(c, column), c.operation != Operation::Compile);
      // Keeps a long failure message from pushing the later columns out of line. "crashed (stack
      // overflow)" has exactly 24 characters and still fits whole.
      if (text.size() > 24) text = text.substr(0, 24);
      std::printf(" | %-24s", text.c_str());
    }
    std::printf("\n");
  }
}

// Pattern objects as the run makes them (after the first, the program comes
// from the cache) against compiling each one afresh.
void printCompileFigures() {
  std::printf("\nCompile: a pattern object with its program from the cache, and compiled afresh\n");
  for (const auto& c : compileCases()) {
    auto* shared = resultOf(c, "rak");
    auto* fresh = resultOf(c, "rak fresh");
    // Under a filter one of the two may be absent; the row is still printed, with a dash in its
    // place.
    if (!shared && !fresh) continue;
    std::printf("  %-48s cached %-12s fresh %-12s\n", caseName(c).c_str(), cell(shared, false).c_str(),
                cell(fresh, false).c_str());
  }
}

void printHeaderFigures() {
  std::printf("\nOne use on a %zu-byte record header: time per operation\n", kHeaderSize);
  for (const auto& c : headerCases()) {
    auto* ours = resultOf(c, "rak");
    if (!ours) continue;
    std::printf("  %-48s %s\n", caseName(c).c_str(), cell(ours, false).c_str());
  }
}

void printLargePatternTarget() {
  auto found = results().find(kLargePatternRow);
  if (found == results().end()) return;
  const Result& refusal = found->second;
  std::printf("\nTarget: a 10 MB pattern too large for a program refused in well under a second and a few MB\n");
  if (!refusal.ok) {
    std::printf("  %s  MISSES\n", refusal.failure.c_str());
    return;
  }
  // The heading's "well under a second and a few MB" is tested as less than 0.5 s and less than 8
  // MiB, and both must hold.
  std::printf("  refused in %s, peak memory %.1f MiB above the pattern itself  %s\n",
              duration(refusal.seconds).c_str(), refusal.peakMiB,
              verdict(refusal.seconds < 0.5 && refusal.peakMiB < 8));
}

void printLiteralTarget() {
  std::printf("\nTarget: a literal search ('STATUS=') at no less than half of memmem's speed\n");
  for (const auto& c : textCases()) {
    if (c.operation != Operation::Find || c.pattern != "STATUS=") continue;
    auto* ours = resultOf(c, "rak");
    auto* baseline = resultOf(c, "memmem");
    // The ratio needs both rows, so a filter that drops either one drops the line instead of
    // counting as a miss.
    if (!ours || !baseline) continue;
    if (!ours->ok || !baseline->ok) {
      std::printf("  %-40s rak %s, memmem %s: MISSES\n", caseName(c).c_str(),
                  cell(ours, true).c_str(), cell(baseline, true).c_str());
      continue;
    }
    // Both rates refer to the same text, so this is the relative speed: 6 GB/s against 10 GB/s
    // gives 0.60 and meets the target, 4 against 10 gives 0.40 and misses it.
    double ratio = ours->bytesPerSecond / baseline->bytesPerSecond;
    std::printf("  %-40s rak %-12s memmem %-12s ratio %.2f  %s\n", caseName(c).c_str(),
                rate(ours->bytesPerSecond).c_str(), rate(baseline->bytesPerSecond).c_str(), ratio,
                verdict(ratio >= 0.5));
  }
}

// The class run at 5 GB/s on the big text; elsewhere (the small text, the
// run on a small stack in a child process) at 1 GB/s.
double classRunTarget(const Case& c, const std::string& engine) {
  // The small-stack rows use a text of 256 MB but another engine name, so they stay at the lower
  // target despite their size.
  return engine == "rak" && c.size >= 64 * kMiB ? 5e9 : 1e9;
}

void printClassRunTarget() {
  std::printf("\nTarget: a '[^\\r\\n]+' run at 5 GB/s or more on 64 MB, 1 GB/s or more elsewhere\n");
  auto cases = textCases();
  for (const auto& c : smallStackCases()) cases.push_back(c);
  for (const auto& c : cases) {
    if (c.textKind != "run" || c.operation != Operation::Each) continue;
    // A case normally has a result under just one of these names: the text cases under the first,
    // the small-stack case under the second. The missing one is skipped.
    for (const std::string engine : {"rak", "rak, 64 KiB stack"}) {
      auto* ours = resultOf(c, engine);
      if (!ours) continue;
      std::printf("  %-48s %-18s %-12s %s\n", caseName(c).c_str(), engine.c_str(),
                  cell(ours, true).c_str(),
                  verdict(ours->ok && ours->bytesPerSecond >= classRunTarget(c, engine)));
    }
  }
}

// The scans where the fastest engines set the bar: a literal in binary text,
// "html" with "i", the class run and the split on line breaks.
void printPcre2Target() {
  std::printf("\nTarget: the scans at PCRE2-JIT's speed or above\n");
  for (const auto& c : textCases()) {
    // Selects four cases for each text size: the two binary searches, the class run and the split.
    const bool scan = (c.operation == Operation::Find && c.textKind == "binary") ||
                      (c.operation == Operation::Each && c.textKind == "run") ||
                      c.operation == Operation::Split;
    auto* ours = resultOf(c, "rak");
    // This name must equal the one the engine registers under. Where it was not built in, the
    // lookup gives null and the section has only its heading.
    auto* theirs = resultOf(c, "pcre2-jit");
    if (!scan || !ours || !theirs) continue;
    if (!ours->ok || !theirs->ok) {
      std::printf("  %-40s rak %s, pcre2-jit %s: MISSES\n", caseName(c).c_str(),
                  cell(ours, true).c_str(), cell(theirs, true).c_str());
      continue;
    }
    double ratio = ours->bytesPerSecond / theirs->bytesPerSecond;
    std::printf("  %-40s rak %-12s pcre2-jit %-12s ratio %.2f  %s\n", caseName(c).c_str(),
                rate(ours->bytesPerSecond).c_str(), rate(theirs->bytesPerSecond).c_str(), ratio,
                verdict(ratio >= 1));
  }
}

void printRedosGrowth(const std::string& column, bool isTarget);

void printRedosTarget() {
  std::printf("\nTarget: every ReDoS shape linear (10 times the text, at most 12 times the time)\n");
  // Only the default choice of strategy is held to the target. The single strategies below print
  // their growth without a verdict.
  printRedosGrowth("rak", true);
  std::printf("  the same shapes with one strategy alone (for comparison):\n");
  for (const auto& named : kStrategies) printRedosGrowth(named.column, false);
}

void printRedosGrowth(const std::string& column, bool isTarget) {
  for (const auto& shape : redosShapes()) {
    bool ran = std::any_of(redosSizes().begin(), redosSizes().end(), [&](std::size_t size) {
      return resultOf(Case{Operation::Find, shape, "", "a", size}, column) != nullptr;
    });
    if (!ran) continue;
    std::printf("  %-10s %-21s", shape.c_str(), column.c_str());
    double worst = 0;
    bool complete = true;
    double previous = 0;
    for (auto size : redosSizes()) {
      Case c{Operation::Find, shape, "", "a", size};
      auto* ours = resultOf(c, column);
      // A size that failed or was left out makes the verdict a miss, however good the other steps
      // are, because linear growth was then not shown over the whole range.
      if (!ours || !ours->ok) {
        complete = false;
        std::printf("  %zu: %s", size, cell(ours, false).c_str());
        continue;
      }
      std::printf("  %zu: %s", size, duration(ours->seconds).c_str());
      // The first size has nothing to be compared with. Times of 1, 10 and 130 us give steps of 10
      // and 13, so the worst is 13 and exceeds the limit of 12, although the average step would
      // pass.
      if (previous > 0) worst = std::max(worst, ours->seconds / previous);
      previous = ours->seconds;
    }
    std::printf("   worst step x%.1f  %s\n", worst,
                isTarget ? verdict(complete && worst <= 12) : "");
  }
}

void printStackTarget() {
  std::printf("\nTarget: no stack growth on a 256 MB run (run on a thread with a %zu KiB stack)\n",
              kSmallStack / kKiB);
  for (const auto& c : smallStackCases()) {
    auto* ours = resultOf(c, "rak, 64 KiB stack");
    if (!ours) continue;
    // The joined string is a temporary that lives until the whole printf call has ended, so its
    // characters remain valid while they are printed. Moving the expression into a pointer
    // variable first would break that.
    std::printf("  %-48s %s  %s\n", caseName(c).c_str(),
                ours->ok ? ("completed in " + duration(ours->seconds) + ", " +
                            rate(ours->bytesPerSecond))
                               .c_str()
                         : ours->failure.c_str(),
                verdict(ours->ok));
  }
}

}  // namespace
}  // namespace rak::bench

int main(int argc, char** argv) {
  // Takes the library's own flags out of the arguments, so that whatever remains is unknown and
  // ends the program with status 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  rak::bench::registerAll();
  rak::bench::CollectingReporter reporter;
  // Registration has to come before this call, and the printing functions after it, since they
  // read only what the reporter collected.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  rak::bench::printComparisonTable();
  rak::bench::printCompileFigures();
  rak::bench::printHeaderFigures();
  rak::bench::printLargePatternTarget();
  rak::bench::printLiteralTarget();
  rak::bench::printClassRunTarget();
  rak::bench::printPcre2Target();
  rak::bench::printRedosTarget();
  rak::bench::printStackTarget();
  benchmark::Shutdown();
  // A missed target shows in the printed text alone and does not change the exit status.
  return 0;
}
