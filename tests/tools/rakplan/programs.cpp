#include "programs.h"

#include <fstream>
#include <stdexcept>

#include "table.h"

namespace rak::plantest {

namespace fs = std::filesystem;

namespace {
std::string& plannerPath() {
  static std::string path;
  return path;
}
}  // namespace

void setPlanner(std::string program) { plannerPath() = std::move(program); }
const std::string& planner() { return plannerPath(); }

Workspace::Workspace() : root_(e2e::caseFolder()), work_(root_.path / "work") {
  fs::create_directories(work_);
}

fs::path Workspace::at(const std::string& path) const { return work_ / e2e::nativePath(path); }

void Workspace::write(const std::string& path, const std::string& bytes) {
  const fs::path where = at(path);
  fs::create_directories(where.parent_path());
  std::ofstream out(where, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + where.string());
}

void Workspace::write(const std::string& path, const std::string& bytes, e2e::NanoTimes times) {
  write(path, bytes);
  support::setFileTimes(at(path), times);
}

void Workspace::makeFolder(const std::string& path) { fs::create_directories(at(path)); }

Finished Workspace::run(const std::string& program, std::vector<std::string> arguments,
                        e2e::ProcessLimits limits) const {
  limits.unprivileged = limits.unprivileged || unprivileged_;
  e2e::ProcessRun process{.program = program,
                          .arguments = std::move(arguments),
                          .workFolder = work_,
                          .stdoutFile = root_.path / "stdout",
                          .stderrFile = root_.path / "stderr",
                          .limits = limits};
  Finished finished;
  finished.status = e2e::runProcess(process);
  finished.out = e2e::readBytes(process.stdoutFile);
  finished.err = e2e::readBytes(process.stderrFile);
  // Standard error is text for a person, with CR LF line ends on Windows.
  for (std::size_t at = finished.err.find("\r\n"); at != std::string::npos;
       at = finished.err.find("\r\n", at)) {
    finished.err.erase(at, 1);
  }
  return finished;
}

std::vector<Row> tableRows(const std::string& table) {
  std::vector<Row> rows;
  std::size_t at = 0;
  while (at < table.size()) {
    std::size_t end = table.find('\n', at);
    if (end == std::string::npos) end = table.size();
    const std::string line = table.substr(at, end - at);
    Row row;
    std::size_t from = 0;
    while (true) {
      const std::size_t tab = line.find('\t', from);
      row.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    rows.push_back(std::move(row));
    at = end + 1;
  }
  return rows;
}

std::string asField(const std::string& bytes) {
  return plan::escapedField(bytes, plan::TableForm::TabSeparated);
}

std::int64_t floorMillis(std::int64_t nanos) {
  std::int64_t millis = nanos / 1'000'000;
  if (nanos % 1'000'000 < 0) --millis;
  return millis;
}

}  // namespace rak::plantest
