// Names: UTF-8 checking, the NUL refusal, joinPath, the parent rule and the
// failure of a name that has no form the system takes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fs/device_names.h"
#include "fs/failures.h"
#include "fs/file.h"
#include "fs/folders.h"
#include "fs/names.h"
#include "fs/os.h"
#include "fs/path.h"
#include "fs/file_times.h"
#include "fs/whole_file.h"
#include "fs_fixture.h"
#include "support/expect_throw.h"

namespace rak::fs {
namespace {

struct BadUtf8 {
  const char* what;
  std::string name;
  unsigned badByte;
};

TEST(Utf8, RefusesEveryIllFormedSequenceAtItsFirstByte) {
  const std::vector<BadUtf8> cases = {
      {"continuation byte alone", "\x83", 0x83},
      {"continuation where a lead is due", "ab\x80z", 0x80},
      {"continuation after a complete pair", "\xC3\xA9\xA9", 0xA9},
      {"lead of five one bits", "\xF8\x88\x80\x80\x80", 0xF8},
      {"byte 0xFF", "x\xFF", 0xFF},
      {"pair cut by the end", "ok\xC3", 0xC3},
      {"triple cut by the end", "\xE2\x82", 0xE2},
      {"quad cut by the end", "\xF0\x9F\x98", 0xF0},
      {"lead followed by ASCII", "\xC3" "A", 0xC3},
      {"triple broken in its last byte", "\xE2\x82" "A", 0xE2},
      {"overlong pair C0", "\xC0\xAF", 0xC0},
      {"overlong pair C1", "\xC1\xBF", 0xC1},
      {"overlong triple", "\xE0\x9F\xBF", 0xE0},
      {"overlong quad", "\xF0\x8F\xBF\xBF", 0xF0},
      {"first surrogate", "\xED\xA0\x80", 0xED},
      {"last surrogate", "\xED\xBF\xBF", 0xED},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0xF4},
      {"lead F5", "\xF5\x80\x80\x80", 0xF5},
      {"bad byte after good ones", "a\xC3\xA9\xF0\x9F\x98\x80\x83", 0x83},
      // ASCII runs are passed over eight bytes at a time: a bad byte in, just
      // after, and between such steps.
      {"bad byte as the eighth", "cache\\a\x83", 0x83},
      {"bad byte as the ninth", "cache\\ab\x83", 0x83},
      {"bad byte after two steps", "0123456789abcdef\xFF", 0xFF},
      {"pair cut in the middle of a step", "abc\xC3" "defghijk", 0xC3},
      {"bad byte after a pair and a step", "\xC3\xA9" "01234567" "\xC3\xA9" "x\x80", 0x80},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    if (const auto e = support::expectThrow<UtfException>([&] { validateUtf8(bad.name); })) {
      EXPECT_EQ(e->badByte(), bad.badByte);
      EXPECT_STREQ(e->what(), "4invalid UTF-8 sequence");
      EXPECT_EQ(e->reportText(), "Invalid UTF sequence: " + std::to_string(bad.badByte));
    }
  }
}

TEST(Utf8, AcceptsWellFormedNamesAtTheEdgesOfEachLength) {
  const std::vector<std::string> names = {
      "",
      "plain\\ascii:/name.txt",
      std::string("nul\0inside", 10),  // NUL is refused elsewhere, not as UTF-8
      "\xC2\x80",                      // U+0080
      "\xDF\xBF",                      // U+07FF
      "\xE0\xA0\x80",                  // U+0800
      "\xED\x9F\xBF",                  // U+D7FF, below the surrogates
      "\xEE\x80\x80",                  // U+E000, above them
      "\xEF\xBF\xBF",                  // U+FFFF
      "\xF0\x90\x80\x80",              // U+10000, first four-byte sequence
      "caf\xC3\xA9 \xF0\x9F\x98\x80",  // a four-byte emoji among others
      "\xF4\x8F\xBF\xBF",              // U+10FFFF
      "cache\\sub\\r000001.dat",        // ASCII steps and a tail
      "01234567\xC3\xA9" "89abcdef\xF0\x9F\x98\x80",  // sequences between steps
  };
  for (const auto& name : names) EXPECT_NO_THROW(validateUtf8(name)) << name;
}

struct Join {
  const char* folder;
  const char* name;
  const char* joined;
};

TEST(JoinPath, FollowsTheDriveAndSeparatorRules) {
  const std::vector<Join> cases = {
      {"C:\\cache", "0001.dat", "C:\\cache\\0001.dat"},
      {"C:\\cache\\", "0001.dat", "C:\\cache\\0001.dat"},
      {"", "0001.dat", "0001.dat"},
      {"C:\\cache", "", "C:\\cache"},
      {"C:", "0001.dat", "C:0001.dat"},
      {"C:\\cache", "\\sub\\0001.dat", "C:\\cache\\sub\\0001.dat"},
      {"C:\\cache\\", "\\sub\\0001.dat", "C:\\cache\\sub\\0001.dat"},
      {".\\out", "\\sub\\0001.dat", "\\sub\\0001.dat"},
      {".\\out", "D:\\x\\0001.dat", "D:\\x\\0001.dat"},
      {".\\out", "s:__a.jpg", "s:__a.jpg"},
      {".\\out", "host:81_dir_a.jpg", "host:81_dir_a.jpg"},
      {"out/", "a.jpg", "out/\\a.jpg"},
      {"C:\\cache\\\\", "a.jpg", "C:\\cache\\\\a.jpg"},
      {"", "", ""},
      {"a:b", "c", "a:b\\c"},  // the folder's colon is not its last byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
  }
  // Joined into one string in turn, as a run joins its records: each join
  // is whole, whatever longer or shorter one the string held before.
  std::string joined = "left over from an earlier join, longer than any case";
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const Join& c = pass == 0 ? cases[k] : cases[cases.size() - 1 - k];
      joinPathInto(joined, c.folder, c.name);
      EXPECT_EQ(joined, c.joined) << c.folder << " + " << c.name;
    }
  }
}

TEST(ParentPath, StopsAtDrivesAndRoots) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {".\\out", "."},     {"out", "."},  {"D:\\conv\\sub", "D:\\conv"},
      {"D:\\conv", "D:\\"}, {"D:\\", "D:\\"}, {"D:x", "D:"},
      {"D:", "D:"},         {"\\out", "\\"}, {"a/b", "a"},
      {"a\\b\\", "a\\b"},   {"", "."},      {"/", "/"},
      {"host:81/x", "host:81"},
  };
  for (const auto& [path, parent] : cases) EXPECT_EQ(parentView(path), parent) << path;
}

TEST(WindowsDeviceNames, AreTheDevicesBeforeTheFirstDotInAnyCase) {
  const std::vector<const char*> devices = {
      "CON", "prn", "Aux", "nUl", "CONIN$", "conout$",
      "COM0", "com9", "LPT0", "lpt9",
      "COM\xC2\xB9", "com\xC2\xB2", "LPT\xC2\xB3",  // superscript 1, 2, 3
      "nul.example.com_dir_pic.jpg", "con.tar.gz", "aux.", "com1..x",
      "lpt1 .txt", "NUL  ", "prn   .x",  // blanks before the dot or the end
      "C:\\out\\nul.jpg", "out/aux.jpg", "a\\b/con",     // in any folder
      "C:nul", "COM1:", "NUL:.txt", "x:y:prn.dat",             // pieces between colons
  };
  for (const char* name : devices) EXPECT_TRUE(namesWindowsDevice(name)) << name;
  const std::vector<const char*> files = {
      "", "CO", "CONX", "nul_x", "xnul", " nul", "\tnul", "nulx.jpg",
      "COM", "COM10", "LPT", "lptx", "COM\xC2\xB4", "COM\xC2\xB9\xC2\xB9", "com1x",
      "CONIN", "CONOUT", "CONIN$$", "conin$x",
      "site.example_nul.jpg", "nul\\a.jpg", "con/x", "host:81_dir_aux.jpg",
      "NUL\\", ".nul",
  };
  for (const char* name : files) EXPECT_FALSE(namesWindowsDevice(name)) << name;
}

// Each service that takes a name, called on `name`.
const std::vector<std::pair<const char*, std::function<void(const std::string&)>>>&
servicesTakingNames() {
  static const std::vector<std::pair<const char*, std::function<void(const std::string&)>>>
      services = {
          {"pathExists", [](const std::string& name) { pathExists(name); }},
          {"mkdirRecurse", [](const std::string& name) { mkdirRecurse(name); }},
          {"readWholeFile", [](const std::string& name) { readWholeFile(name); }},
          {"File to read", [](const std::string& name) { File(name, FileMode::ReadExisting); }},
          {"File to write",
           [](const std::string& name) { File(name, FileMode::CreateOrTruncate); }},
          {"readFileTimes", [](const std::string& name) { readFileTimes(name); }},
          {"applyFileTimes", [](const std::string& name) { applyFileTimes(name, 0, 0); }},
          {"checkedNameInto",
           [](const std::string& name) {
             CheckedName storage = checkedName("formed before");
             checkedNameInto(name, storage);
           }},
      };
  return services;
}

using NameRefusal = FsTest;

TEST_F(NameRefusal, BadUtf8RaisesBeforeTheSystemIsAsked) {
  writeFile(at("\xC3\xA9"), "x");
  for (const auto& [service, call] : servicesTakingNames()) {
    SCOPED_TRACE(service);
    EXPECT_THROW(call(at("new\x83")), UtfException);
    EXPECT_THROW(call(at("\xC3\xA9\xC3")), UtfException);  // cut short after a real file's name
  }
  std::filesystem::remove(nativePath(at("\xC3\xA9")));
  EXPECT_TRUE(folderIsEmpty());
}

TEST_F(NameRefusal, NulRaisesFileExceptionWithTheSystemsInvalidNameText) {
  writeFile(at("real"), "x");
  const std::string name = at("real") + std::string("\0.tmp", 5);
  for (const auto& [service, call] : servicesTakingNames()) {
    SCOPED_TRACE(service);
    if (const auto e = support::expectThrow<FileException>([&call = call, &name] { call(name); })) {
      EXPECT_EQ(e->message(), name + ": " + os::errorText(os::invalidNameCode()));
      EXPECT_EQ(e->systemCode(), os::invalidNameCode());
    }
  }
  EXPECT_EQ(contents(at("real")), "x");  // the shorter name was not opened for writing
}

// A name formed into storage that held another name before is formed as a
// name of its own is: nothing of the earlier one stays (a longer name, one
// the system refuses for its length, one outside ASCII).
TEST(CheckedNameInto, FormsWhatCheckedNameFormsWhateverCameBefore) {
  const std::vector<std::string> names = {
      "C:\\cache\\0001.dat", "a", ".\\out\\\xC3\xA9.jpg", std::string(40000, 'x'), "",
      "host:81_dir_a.jpg",
  };
  for (const std::string& before : names) {
    for (const std::string& name : names) {
      CheckedName storage = checkedName(before);
      const CheckedName& formed = checkedNameInto(name, storage);
      const CheckedName alone = checkedName(name);
      SCOPED_TRACE(before.substr(0, 20) + " then " + name.substr(0, 20));
      EXPECT_EQ(&formed, &storage);
      EXPECT_EQ(formed.name.data(), name.data());
      EXPECT_EQ(formed.name.size(), name.size());
      EXPECT_EQ(formed.bytes, alone.bytes);
      EXPECT_TRUE(formed.wide == alone.wide);
      EXPECT_EQ(formed.refusal, alone.refusal);
      EXPECT_EQ(formed.conversionError, alone.conversionError);
    }
  }
}

// The failure a primitive raises for a name with no form in the system's code
// page is a plain Exception, not one of the file services' own.
TEST(NameConversion, FailureIsAPlainExceptionWithTheSystemText) {
  const os::ErrorCode code = os::invalidNameCode();
  if (const auto e = support::expectThrow<Exception>([&] { raiseConversionFailure(code); })) {
    EXPECT_EQ(dynamic_cast<const FileException*>(&*e), nullptr) << "a FileException";
    EXPECT_STREQ(e->className(), "rak::Exception");
    EXPECT_EQ(e->message(), "Couldn't convert string: " + os::errorText(code));
    EXPECT_EQ(e->reportText(), "rak::Exception: Couldn't convert string: " + os::errorText(code));
  }
}

}  // namespace
}  // namespace rak::fs
