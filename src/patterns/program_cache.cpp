// The process's cache of compiled programs: a map from pattern and
// attributes to the entry in a list kept in order of use, most recent first.
// The map's keys view the pattern text that each program holds, so a look-up
// allocates nothing. A mutex guards it; compilation runs outside the lock.
#include "patterns/program_cache.h"

#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "patterns/held_bytes.h"
#include "patterns/prog.h"

namespace rak::patterns {
namespace {

struct ProgramKey {
  std::string_view pattern;
  bool ignoreCase = false;
  bool multiline = false;
  friend bool operator==(const ProgramKey&, const ProgramKey&) = default;
};

struct ProgramKeyHash {
  std::size_t operator()(const ProgramKey& key) const noexcept {
    std::size_t flags = (key.ignoreCase ? 1U : 0U) | (key.multiline ? 2U : 0U);
    return std::hash<std::string_view>{}(key.pattern) ^ (flags * 0x9E3779B97F4A7C15ULL);
  }
};

ProgramKey keyOf(std::string_view pattern, const Attributes& attributes) {
  return {pattern, attributes.ignoreCase, attributes.multiline};
}

struct CacheEntry {
  std::shared_ptr<const Program> program;
  std::size_t bytes = 0;
};

using UseOrder = std::list<CacheEntry>;

struct ProgramCache {
  std::mutex lock;
  UseOrder entries;  // most recently used first
  std::unordered_map<ProgramKey, UseOrder::iterator, ProgramKeyHash> index;
  std::size_t bytes = 0;
  std::size_t compilations = 0;
  std::size_t hits = 0;
};

// Never destroyed, so that pattern objects of static lifetime can still be
// made and dropped while the process ends.
ProgramCache& theCache() {
  static ProgramCache* cache = new ProgramCache;
  return *cache;
}

ProgramKey keyOf(const Program& program) {
  return {program.pattern, program.ignoreCase, program.multiline};
}

void evictOldest(ProgramCache& cache) {
  const CacheEntry& oldest = cache.entries.back();
  cache.index.erase(keyOf(*oldest.program));
  cache.bytes -= oldest.bytes;
  cache.entries.pop_back();
}

// The bytes a program holds, as the cache counts them.
std::size_t programBytes(const Program& program) {
  const OnePassPlan& plan = program.onePass;
  return sizeof(Program) + sizeof(CacheEntry) + program.pattern.capacity() +
         capacityBytes(program.insts) + capacityBytes(program.sets) +
         program.prefix.capacity() + program.required.capacity() + capacityBytes(plan.steps) +
         capacityBytes(plan.scanners);
}

// Keeps `program` unless another thread kept the same one meanwhile, or it
// is larger than the whole cache.
void keep(ProgramCache& cache, const std::shared_ptr<const Program>& program) {
  const std::size_t bytes = programBytes(*program);
  if (bytes > kMaxCachedProgramBytes || cache.index.contains(keyOf(*program))) return;
  while (!cache.entries.empty() && (cache.entries.size() >= kMaxCachedPrograms ||
                                    cache.bytes + bytes > kMaxCachedProgramBytes))
    evictOldest(cache);
  cache.entries.push_front({program, bytes});
  try {
    cache.index.emplace(keyOf(*program), cache.entries.begin());
  } catch (...) {
    cache.entries.pop_front();  // the list and the map stay in step
    throw;
  }
  cache.bytes += bytes;
}

}  // namespace

std::shared_ptr<const Program> freshProgram(std::string_view pattern,
                                            const Attributes& attributes) {
  SyntaxTree tree = parsePattern(pattern, attributes);
  auto program = std::make_shared<Program>();
  program->pattern = pattern;
  program->multiline = attributes.multiline;
  compileProgram(tree, attributes, *program);
  return program;
}

std::shared_ptr<const Program> sharedProgram(std::string_view pattern,
                                             const Attributes& attributes) {
  ProgramCache& cache = theCache();
  {
    std::lock_guard<std::mutex> held(cache.lock);
    auto found = cache.index.find(keyOf(pattern, attributes));
    if (found != cache.index.end()) {
      cache.entries.splice(cache.entries.begin(), cache.entries, found->second);
      ++cache.hits;
      return found->second->program;
    }
  }
  std::shared_ptr<const Program> program = freshProgram(pattern, attributes);
  std::lock_guard<std::mutex> held(cache.lock);
  ++cache.compilations;
  keep(cache, program);
  return program;
}

ProgramCacheCounts programCacheCounts() {
  ProgramCache& cache = theCache();
  std::lock_guard<std::mutex> held(cache.lock);
  return {cache.entries.size(), cache.bytes, cache.compilations, cache.hits};
}

}  // namespace rak::patterns
