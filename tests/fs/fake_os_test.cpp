// The rules for failures that no real file system produces on demand, run on
// the shared code of both back-ends over an OS held in memory: every call of
// a kind can be made to fail at its Nth use.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_os.h"
#include "fs/failures.h"
#include "fs/file.h"
#include "fs/file_times.h"
#include "fs/whole_file.h"
#include "run/driver.h"
#include "run/record.h"
#include "support/expect_throw.h"

namespace rak::fs {
namespace {

using fake::Call;

class FakeOsTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  void TearDown() override { EXPECT_EQ(fake::openHandleCount(), 0u) << "a handle was left open"; }
};

struct Failing {
  Call kind;
  int nth;
};

struct ServiceCase {
  std::string name;
  std::vector<Failing> failing;
  std::optional<std::string> message;  // of the FileException; nullopt: none raised
  int closes;                          // close calls the service makes
};

// The message of the FileException `service` raises, checked to carry the
// injected error's code; nullopt when it raises nothing.
template <typename Service>
std::optional<std::string> failureOf(Service service) {
  try {
    service();
  } catch (const FileException& failure) {
    EXPECT_EQ(failure.systemCode(), fake::kInjectedError) << failure.message();
    return failure.message();
  }
  return std::nullopt;
}

void failAll(const std::vector<Failing>& failing) {
  for (const Failing& call : failing) fake::failCall(call.kind, call.nth);
}

// readWholeFile releases its handle on every path and reports the first
// failure, whichever steps fail after it.
TEST_F(FakeOsTest, ReadWholeFileClosesAndReportsTheFirstFailure) {
  const std::vector<ServiceCase> cases = {
      {"open", {{Call::Open, 1}}, "Cannot open file to read: f.txt: injected failure", 0},
      {"size", {{Call::Size, 1}}, "Cannot get size of file: f.txt: injected failure", 1},
      {"read", {{Call::Read, 1}}, "Cannot read file: f.txt: injected failure", 1},
      {"close", {{Call::Close, 1}}, "Cannot close file: f.txt: injected failure", 1},
      {"size and close", {{Call::Size, 1}, {Call::Close, 1}},
       "Cannot get size of file: f.txt: injected failure", 1},
      {"read and close", {{Call::Read, 1}, {Call::Close, 1}},
       "Cannot read file: f.txt: injected failure", 1},
      {"none", {}, std::nullopt, 1},
  };
  for (const ServiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    fake::putFile("f.txt", "settings");
    failAll(c.failing);
    std::string bytes;
    EXPECT_EQ(failureOf([&bytes] { bytes = readWholeFile("f.txt"); }), c.message);
    EXPECT_EQ(fake::callCount(Call::Close), c.closes);
    EXPECT_EQ(fake::openHandleCount(), 0u);
    if (!c.message) {
      EXPECT_EQ(bytes, "settings");
    }
  }
}

// applyFileTimes likewise; the times are set unless setting them failed.
TEST_F(FakeOsTest, ApplyFileTimesClosesAndReportsTheFirstFailure) {
  const std::vector<ServiceCase> cases = {
      {"open", {{Call::Open, 1}}, "Cannot open file to set times: f.jpg: injected failure", 0},
      {"set times", {{Call::SetTimes, 1}}, "Cannot set file times: f.jpg: injected failure", 1},
      {"close", {{Call::Close, 1}}, "Cannot close file: f.jpg: injected failure", 1},
      {"set times and close", {{Call::SetTimes, 1}, {Call::Close, 1}},
       "Cannot set file times: f.jpg: injected failure", 1},
      {"none", {}, std::nullopt, 1},
  };
  for (const ServiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    fake::putFile("f.jpg", "body", {1, 2, 3});
    failAll(c.failing);
    EXPECT_EQ(failureOf([] { applyFileTimes("f.jpg", 20, 30); }), c.message);
    EXPECT_EQ(fake::callCount(Call::Close), c.closes);
    EXPECT_EQ(fake::openHandleCount(), 0u);
    const bool timesSet = c.name == "none" || c.name == "close";
    EXPECT_EQ(fake::fileTimes("f.jpg")->lastAccessTime, timesSet ? 20 : 2);
    EXPECT_EQ(fake::fileTimes("f.jpg")->lastWriteTime, timesSet ? 30 : 3);
  }
}

TEST_F(FakeOsTest, AFailedSeekInAtEndRaises) {
  fake::putFile("r.dat", "record");
  File file("r.dat", FileMode::ReadExisting);
  fake::failCall(Call::Seek, 1);
  if (const auto failure = support::expectThrow<SeekException>([&] { file.atEnd(); })) {
    EXPECT_EQ(failure->message(), "unable to move file pointer");
  }
  // The stream stays usable: the next question is answered.
  EXPECT_FALSE(file.atEnd());
}

// A size that cannot be had is -1, which no position equals: the stream is
// not at its end until a read delivers nothing.
TEST_F(FakeOsTest, AFailedSizeInAtEndIsNotTheEnd) {
  fake::putFile("r.dat", "");
  File file("r.dat", FileMode::ReadExisting);
  fake::failCall(Call::Size, 1);
  EXPECT_FALSE(file.atEnd());
  char block[8];
  EXPECT_EQ(file.read(block, sizeof block), 0u);
  EXPECT_TRUE(file.atEnd());
}

// A read that fails delivers nothing and counts as the end of the file, so
// atEnd answers at once, without asking the position.
TEST_F(FakeOsTest, AFailedReadIsSeenByTheStreamAsItsEnd) {
  fake::putFile("r.dat", std::string(2500, 'x'));
  File file("r.dat", FileMode::ReadExisting);
  char block[1000];
  EXPECT_EQ(file.read(block, sizeof block), 1000u);
  EXPECT_FALSE(file.endSeen());
  fake::failCall(Call::Read, 1);
  EXPECT_EQ(file.read(block, sizeof block), 0u);
  EXPECT_TRUE(file.endSeen());
  const int seeks = fake::callCount(Call::Seek);
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ(fake::callCount(Call::Seek), seeks);
}

// Each read is one request to the system, an empty buffer's too, which
// delivers no byte and so is the end as the stream tells it.
TEST_F(FakeOsTest, AReadOfAnEmptyBufferIsOneRequestAndSeesTheEnd) {
  fake::putFile("r.dat", "record");
  File file("r.dat", FileMode::ReadExisting);
  char block[1];
  EXPECT_EQ(file.read(block, 0), 0u);
  EXPECT_EQ(fake::callCount(Call::Read), 1);
  EXPECT_TRUE(file.endSeen());
  EXPECT_TRUE(file.atEnd());
  EXPECT_FALSE(file.readFailed());
}

// The record's reading loop stops at a failed read, block by block, and asks
// for nothing after it.
TEST_F(FakeOsTest, AFailedReadEndsTheRecordsReadingLoop) {
  struct Case {
    int failingRead;
    std::size_t bytesBefore;
  };
  const std::string bytes(2500, 'r');
  for (const Case& c : {Case{1, 0}, Case{2, 1000}, Case{3, 2000}}) {
    SCOPED_TRACE(c.failingRead);
    fake::reset();
    fake::putFile("r.dat", bytes);
    File file("r.dat", FileMode::ReadExisting);
    fake::failCall(Call::Read, c.failingRead);
    run::RecordBuffer buffer;
    EXPECT_EQ(run::readRecordBytes(file, buffer).size(), c.bytesBefore);
    EXPECT_EQ(fake::callCount(Call::Read), c.failingRead);
    EXPECT_TRUE(file.endSeen());
  }
}

// Reading a record asks for nothing but its blocks and, before each of them
// and once at the end, the position and the size of the end test: the buffer
// is sized from the first test's size, not from a size query of its own.
TEST_F(FakeOsTest, TheRecordsReadingLoopMakesOnlyTheEndTestsQueries) {
  struct Case {
    std::size_t length;
    int reads;  // the blocks; one end test more than that
  };
  for (const Case& c : {Case{0, 0}, Case{4, 1}, Case{999, 1}, Case{1000, 1}, Case{2500, 3},
                        Case{70001, 71}}) {
    SCOPED_TRACE(c.length);
    fake::reset();
    const std::string bytes(c.length, 'r');
    fake::putFile("r.dat", bytes);
    File file("r.dat", FileMode::ReadExisting);
    run::RecordBuffer buffer;
    const std::span<char> record = run::readRecordBytes(file, buffer);
    EXPECT_EQ(std::string_view(record.data(), record.size()), bytes);
    EXPECT_EQ(fake::callCount(Call::Read), c.reads);
    EXPECT_EQ(fake::callCount(Call::Seek), c.reads + 1);
    EXPECT_EQ(fake::callCount(Call::Size), c.reads + 1);
    // One block more than the file, for the read that reaches the end; an
    // empty file needs no buffer.
    EXPECT_EQ(buffer.capacity, c.length == 0 ? 0 : c.length + 1000);
  }
}

// A record that grows while it is read is read to its new end: each end test
// asks for the size again, and the buffer grows past the size it began with.
TEST_F(FakeOsTest, TheRecordsReadingLoopFollowsAFileThatGrows) {
  struct Case {
    std::size_t length;
    int growsAfterRead;
    std::size_t added;
  };
  for (const Case& c : {Case{2500, 1, 5000}, Case{2000, 2, 1}, Case{10, 1, 70000}}) {
    SCOPED_TRACE(c.length);
    fake::reset();
    std::string bytes(c.length, 'a');
    fake::putFile("r.dat", bytes);
    fake::growAfterRead("r.dat", c.growsAfterRead, std::string(c.added, 'b'));
    File file("r.dat", FileMode::ReadExisting);
    run::RecordBuffer buffer;
    const std::span<char> record = run::readRecordBytes(file, buffer);
    bytes.append(c.added, 'b');
    EXPECT_EQ(std::string_view(record.data(), record.size()), bytes);
    EXPECT_EQ(fake::callCount(Call::Read), static_cast<int>((bytes.size() + 999) / 1000));
  }
}

// A write that fails reports a count of 0 and raises nothing; the caller
// sees the short write by the count.
TEST_F(FakeOsTest, AFailedWriteReportsNothingWritten) {
  File file("out.jpg", FileMode::CreateOrTruncate);
  fake::failCall(Call::Write, 1);
  EXPECT_EQ(file.write("body"), 0u);
  EXPECT_EQ(file.write("body"), 4u);
  file.close();
  EXPECT_EQ(fake::fileBytes("out.jpg"), "body");
}

// A failing close raises nothing, and the handle is gone all the same.
TEST_F(FakeOsTest, AFailedCloseOfTheStreamRaisesNothing) {
  fake::putFile("r.dat", "record");
  File file("r.dat", FileMode::ReadExisting);
  fake::failCall(Call::Close, 1);
  file.close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(fake::callCount(Call::Close), 1);
}

// One record converted over the fake, with one call failing: the failures
// the run catches become their log lines, the one it does not (setting the
// times) leaves the conversion.
TEST_F(FakeOsTest, ConvertingARecordWithOneFailingCall) {
  struct Case {
    std::string name;
    Failing failing;
    std::string log;
    std::optional<std::string> raised;  // the FileException's message
    std::optional<std::string> output;  // the converted file's bytes
  };
  const std::string record =
      "abcdURL=http://img/x/pic.jpg\r\nReferer=http://host/dir/page.html\r\n"
      "ContentType=image/jpeg\r\nLastModified=then\r\nJPEG bytes";
  const std::string outputPath = ".\\out\\host_dir_pic.jpg";
  const std::vector<Case> cases = {
      {"record open", {Call::Open, 1}, "EROOR: [r.dat] RAK File Open Error\r\n", std::nullopt,
       std::nullopt},
      {"output open", {Call::Open, 2}, "ERROR: [" + outputPath + "] CONVED File Open Error\r\n",
       std::nullopt, std::nullopt},
      {"output write", {Call::Write, 1},
       "ERROR: [" + outputPath + "] CONVED File Write Error\r\n", std::nullopt, std::nullopt},
      {"output close", {Call::Close, 2}, "", std::nullopt, "JPEG bytes"},
      {"set times", {Call::SetTimes, 1}, "",
       "Cannot set file times: " + outputPath + ": injected failure", "JPEG bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    fake::putFile("r.dat", record, {1, 2, 3});
    failAll({c.failing});
    run::ErrorLog log;
    run::RecordBuffer buffer;
    run::RunPatterns patterns = run::compileRunPatterns();
    EXPECT_EQ(failureOf([&] { run::convertRecord("r.dat", {"", ".\\out"}, log, buffer, patterns); }),
              c.raised);
    EXPECT_EQ(log.text, c.log);
    EXPECT_EQ(fake::fileBytes(outputPath), c.output);
    EXPECT_EQ(fake::openHandleCount(), 0u);
  }
}

}  // namespace
}  // namespace rak::fs
