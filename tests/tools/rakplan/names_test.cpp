// The pure parts of rakplan: what Windows does with a name, how fields are
// escaped, how times are written.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "name_map.h"
#include "table.h"
#include "windows_names.h"

// The harness brings the end-to-end suite's parameterized case, which this
// suite does not run.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Conversion);

namespace rak::plan {
namespace {

struct NameCase {
  std::string path;
  bool device, refusedBytes, stripsEnd;
};

TEST(WindowsNames, DevicesBytesAndEnds) {
  const NameCase cases[] = {
      {"out\\a_b_c.png", false, false, false},
      {"out\\CON", true, false, false},
      {"out\\con.example_d_a.png", true, false, false},  // the part before the first dot
      {"out\\nul .txt", true, false, false},              // trailing blanks of it ignored
      {"out\\Aux", true, false, false},
      {"out\\prn.x.y", true, false, false},
      {"out\\COM0", true, false, false},
      {"out\\lpt9.log", true, false, false},
      {"out\\COM\xC2\xB9.x", true, false, false},  // superscript one
      {"out\\lpt\xC2\xB3", true, false, false},    // superscript three
      {"out\\COM\xC2\xB4", false, false, false},   // an acute accent is no digit
      {"out\\COM10", false, false, false},
      {"out\\COM", false, false, false},
      {"out\\CONIN$", true, false, false},
      {"out\\conout$.txt", true, false, false},
      {"out\\CONSOLE", false, false, false},
      {"out\\xcon", false, false, false},
      {"nul\\a_b_c", false, false, false},  // only the name counts
      {"out\\a<b", false, true, false},
      {"out\\a>b", false, true, false},
      {"out\\a\"b", false, true, false},
      {"out\\a|b", false, true, false},
      {"out\\a?b", false, true, false},
      {"out\\a*b", false, true, false},
      {"out\\a\x01" "b", false, true, false},
      {"out\\a\x1f" "b", false, true, false},
      {"out\\a\tb", false, true, false},
      {"out\\a\x7f" "b", false, false, false},
      {"out\\a.png.", false, false, true},
      {"out\\a.png ", false, false, true},
      {"out\\a_b_", false, false, false},
      {"NUL. ", true, false, true},
  };
  for (const NameCase& c : cases) {
    const WindowsName name = examineWindowsName(c.path);
    EXPECT_EQ(c.device, name.device) << c.path;
    EXPECT_EQ(c.refusedBytes, name.refusedBytes) << c.path;
    EXPECT_EQ(c.stripsEnd, name.stripsEnd) << c.path;
  }
}

TEST(WindowsNames, Lengths) {
  const std::string part255(255, 'a');
  EXPECT_FALSE(examineWindowsName("out\\" + part255).longPart);
  EXPECT_TRUE(examineWindowsName("out\\" + part255 + "b").longPart);
  // A character of four UTF-8 bytes is two UTF-16 units, one of two bytes one.
  std::string emoji;
  for (int i = 0; i < 128; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_TRUE(examineWindowsName("out\\" + emoji).longPart);
  std::string accents;
  for (int i = 0; i < 255; ++i) accents += "\xC3\xA9";
  EXPECT_FALSE(examineWindowsName("o\\" + accents).longPart);
  // MAX_PATH holds 259 units and the terminating zero.
  EXPECT_FALSE(examineWindowsName(std::string(200, 'a') + "\\" + std::string(58, 'b')).longPath);
  EXPECT_TRUE(examineWindowsName(std::string(200, 'a') + "\\" + std::string(59, 'b')).longPath);
}

TEST(WindowsNames, OneFileOnWindows) {
  EXPECT_EQ(windowsFileKey("out\\Site_Dir_A.PNG"), windowsFileKey("out\\site_dir_a.png"));
  EXPECT_EQ(windowsFileKey("out\\a.png"), windowsFileKey("out\\a.png. . "));
  EXPECT_EQ(windowsFileKey("out\\\xC3\xA9t\xC3\xA9"), windowsFileKey("out\\\xC3\x89T\xC3\x89"));
  EXPECT_EQ(windowsFileKey("out\\\xD0\xB4\xD0\xB0"), windowsFileKey("out\\\xD0\x94\xD0\x90"));
  EXPECT_NE(windowsFileKey("out\\a.png"), windowsFileKey("out\\b.png"));
  EXPECT_NE(windowsFileKey("out\\a.png"), windowsFileKey("out\\.a.png"));
  EXPECT_NE(windowsFileKey("out\\a_b"), windowsFileKey("out\\a b"));
}

// The names' hash is SipHash-2-4: the reference vectors of its authors.
TEST(NameMap, HashIsSipHash) {
  const HashKey key{0x0706050403020100u, 0x0f0e0d0c0b0a0908u};
  std::string message;
  for (char byte = 0; byte < 15; ++byte) message += byte;
  EXPECT_EQ(0x726fdb47dd0e0e31u, nameHash(key, ""));
  EXPECT_EQ(0xa129ca6149be45e5u, nameHash(key, message));
}

// Values are found again by their hash across the table's growth, also
// hashes that share their low bits and so their first slot.
TEST(NameMap, FindsEveryValueAgain) {
  NameMap<std::size_t> map;
  bool added = false;
  for (std::size_t i = 1; i <= 5000; ++i) {
    findOrAdd(map, i << 20, added) = i;
    EXPECT_TRUE(added);
  }
  for (std::size_t i = 1; i <= 5000; ++i) {
    EXPECT_EQ(i, findOrAdd(map, i << 20, added));
    EXPECT_FALSE(added);
  }
  EXPECT_EQ(5000u, map.used);
}

// Room made before, between and after the names: each is found again, and
// the table still grows past the room it was given.
TEST(NameMap, KeepsEveryValueAcrossTheRoomMade) {
  NameMap<std::uint32_t> map;
  reserveNames(map, 100);
  bool added = false;
  for (std::uint32_t i = 1; i <= 3000; ++i) {
    if (i == 1500) reserveNames(map, 100000);
    findOrAdd(map, std::uint64_t{i} << 24, added) = i;
    EXPECT_TRUE(added);
  }
  reserveNames(map, 10);  // never smaller
  for (std::uint32_t i = 1; i <= 3000; ++i) {
    EXPECT_EQ(i, findOrAdd(map, std::uint64_t{i} << 24, added));
    EXPECT_FALSE(added);
  }
  EXPECT_EQ(3000u, map.used);
  EXPECT_EQ(131072u, map.capacity);
}

TEST(PlanTable, EscapedFields) {
  const struct {
    std::string bytes, tabSeparated;
  } cases[] = {
      {"cache\\a.dat", "cache\\\\a.dat"},
      {"a\tb\rc\nd", "a\\tb\\rc\\nd"},
      {"q\"q", "q\\\"q"},
      {std::string("n\0l", 3), "n\\x00l"},
      {"\x1b[2J", "\\x1b[2J"},
      {"\x7f", "\\x7f"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // UTF-8 as it is
      {"\x83x", "\\x83x"},                          // a byte outside any sequence
      {"\xC0\xAF", "\\xc0\\xaf"},                   // an overlong form
      {"\xE2\x80\xAE" "gpj.exe", "\\u202egpj.exe"},  // right-to-left override
      {"\xC2\x9B", "\\u009b"},                      // a C1 control
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.tabSeparated, escapedField(c.bytes, TableForm::TabSeparated)) << c.bytes;
  }
  // Quoting keeps a comma-separated field's backslashes and double quotes;
  // controls and bytes outside UTF-8 are escaped all the same.
  EXPECT_EQ("cache\\a.dat", escapedField("cache\\a.dat", TableForm::CommaSeparated));
  EXPECT_EQ("q\"q\\t\\x83", escapedField("q\"q\t\x83", TableForm::CommaSeparated));
}

// A cell a spreadsheet would take for a formula starts with "'" instead.
TEST(PlanTable, FormulaCellsNeutralised) {
  EXPECT_EQ("'=1+2\t'+x\t'-3\t'@a\t'\\tt\t'\\rr\ta=b\t1\n",
            tableRow({"=1+2", "+x", "-3", "@a", "\tt", "\rr", "a=b", "1"}, TableForm::TabSeparated));
  EXPECT_EQ("\"'=HYPERLINK(\"\"x\"\")\",\"'=a,b\",'-\r\n",
            tableRow({"=HYPERLINK(\"x\")", "=a,b", "-"}, TableForm::CommaSeparated));
}

TEST(PlanTable, RowsInBothForms) {
  EXPECT_EQ("1\ta b\tx\\ty\n", tableRow({"1", "a b", "x\ty"}, TableForm::TabSeparated));
  EXPECT_EQ("1,\"a,b\",\"say \"\"hi\"\"\",x\\ty\r\n",
            tableRow({"1", "a,b", "say \"hi\"", "x\ty"}, TableForm::CommaSeparated));
  EXPECT_EQ(",\r\n", tableRow({"", ""}, TableForm::CommaSeparated));
}

TEST(PlanTable, IsoTimes) {
  EXPECT_EQ("1970-01-01T00:00:00.000Z", isoTime(0));
  EXPECT_EQ("2024-06-01T10:00:00.123Z", isoTime(1717236000123));
  EXPECT_EQ("1969-12-31T23:59:59.999Z", isoTime(-1));
  EXPECT_EQ("1601-01-01T00:00:00.000Z", isoTime(-11644473600000));
  EXPECT_EQ("unknown", isoTime(INT64_MIN));
  // Outside the years 0 to 9999: signed, six digits at least.
  EXPECT_EQ("9999-12-31T23:59:59.999Z", isoTime(253402300799999));
  EXPECT_EQ("+010000-01-01T00:00:00.000Z", isoTime(253402300800000));
  EXPECT_EQ("+040000-03-01T01:02:03.004Z", isoTime(1200116048523004));
  EXPECT_EQ("0000-01-01T00:00:00.000Z", isoTime(-62167219200000));
  EXPECT_EQ("-000001-12-31T00:00:00.000Z", isoTime(-62167305600000));
  EXPECT_EQ("+292278994-08-17T07:12:55.807Z", isoTime(INT64_MAX));
}

}  // namespace
}  // namespace rak::plan
