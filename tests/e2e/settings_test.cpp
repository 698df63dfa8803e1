// setting.txt: where the records are read from and where the converted
// files and the log land, for each shape of the settings lines.
#include "harness.h"

namespace rak::e2e {
namespace {

// No last-modified date, so the log names the record path the settings
// produced, in the output folder they named.
const std::string kUndatedOfBody = record(kType + kUrl + kReferer + kBody);
// Lies where a wrongly read setting would look; its output differs.
const Entry kDecoy = file("nope/a.dat", fullRecord("decoy bytes 0123456789\n"));

struct Where {
  std::string recordFile;    // where the record lies
  std::string recordPath;    // the record path the run builds
  std::string outputFolder;  // where the converted file and the log land
};

const Where kCacheOut{"cache/a.dat", R"(cache\a.dat)", "out"};
const Where kCacheConv{"cache/a.dat", R"(cache\a.dat)", "conv"};
const Where kHereOut{"a.dat", "a.dat", "out"};

RunCase settingsCase(std::string name, std::string settingsText, const Where& where,
                     std::string stdoutBytes = "", std::vector<Entry> more = {}) {
  RunCase c;
  c.name = std::move(name);
  c.given = {settings(std::move(settingsText)), targets("a.dat\r\n"), file(where.recordFile, kUndatedOfBody)};
  c.given.insert(c.given.end(), more.begin(), more.end());
  c.made = {converted(where.outputFolder + "/" + kName, kBody, where.recordFile),
            logFile(where.outputFolder + "/errorlog.txt", missing(where.recordPath, "LastModified"))};
  c.stdoutBytes = std::move(stdoutBytes);
  return c;
}

const std::vector<RunCase> kSettingsCases = {
    settingsCase("NoLines", "", kHereOut),
    settingsCase("OnlyCommentsAndBlankLines", "# settings\r\n\r\n#\r\n", kHereOut),
    settingsCase("CrLfLines", "rakbase=cache\r\noutbase=conv\r\n", kCacheConv),
    settingsCase("LfLines", "rakbase=cache\noutbase=conv\n", kCacheConv),
    settingsCase("CrLinesWithoutFinalBreak", "rakbase=cache\routbase=conv", kCacheConv),
    settingsCase("MixedBreaksAndBlankLines", "\r\n\n# note\r\r\rrakbase=cache\n\r\n\routbase=conv\n\n",
                 kCacheConv),
    settingsCase("CommentedKeysIgnored", "#rakbase=nope\r\n#outbase=nope\r\nrakbase=cache\r\n", kCacheOut, "",
                 {kDecoy}),
    settingsCase("KeysMustStartTheLine",
                 "rakbase=cache\r\n rakbase=nope\r\n\trakbase=nope\r\n outbase=nope\r\nxoutbase=nope\r\n",
                 kCacheOut, "", {kDecoy}),
    settingsCase("KeysAreCaseSensitive", "rakbase=cache\r\nRAKBASE=nope\r\nRakbase=nope\r\nOUTBASE=nope\r\n",
                 kCacheOut, "", {kDecoy}),
    settingsCase("OtherLinesIgnored", "mode=fast\r\nrakbase=cache\r\nrakbase\r\noutbase conv\r\n", kCacheOut),
    settingsCase("LaterKeysWin", "rakbase=nope\r\noutbase=nope\r\nrakbase=cache\r\noutbase=conv\r\n",
                 kCacheConv, "", {kDecoy}),
    settingsCase("EmptyOutbaseGivesDotOut", "rakbase=cache\r\noutbase=\r\n", kCacheOut),
    settingsCase("LaterEmptyOutbaseGivesDotOut", "outbase=conv\r\nrakbase=cache\r\noutbase=\r\n", kCacheOut),
    settingsCase("LaterEmptyRakbaseUsesNamesAlone", "rakbase=nope\r\nrakbase=\r\n", kHereOut, "", {kDecoy}),
    settingsCase("OutbaseLosesTrailingBackslash", "rakbase=cache\r\noutbase=conv\\\r\n", kCacheConv),
    settingsCase("DotOutWithTrailingBackslash", "rakbase=cache\r\noutbase=.\\out\\\r\n", kCacheOut),
    // "conv\" stays: the folder is made, then making "conv\" itself fails,
    // and the files still land in it.
    settingsCase("OutbaseLosesOnlyOneBackslash", "rakbase=cache\r\noutbase=conv\\\\\r\n", kCacheConv,
                 kMkdirMessage),
    settingsCase("OutbaseTrailingSlashKept", "rakbase=cache\r\noutbase=conv/\r\n", kCacheConv, kMkdirMessage),
    settingsCase("ExistingOutbaseIsNotMadeAgain", "rakbase=cache\r\noutbase=conv\\\\\r\n", kCacheConv, "",
                 {folder("conv")}),
    settingsCase("NestedOutbaseMadeWhole", "rakbase=cache\r\noutbase=conv\\a\\b\r\n",
                 {"cache/a.dat", R"(cache\a.dat)", "conv/a/b"}),
    settingsCase("NestedOutbaseWithTwoTrailingBackslashes", "rakbase=cache\r\noutbase=conv\\sub\\\\\r\n",
                 {"cache/a.dat", R"(cache\a.dat)", "conv/sub"}, kMkdirMessage),
    settingsCase("AbsoluteOutbase", "rakbase=cache\r\noutbase={work}\\conv\\made\r\n",
                 {"cache/a.dat", R"(cache\a.dat)", "conv/made"}),
    settingsCase("AbsoluteRakbase", "rakbase={work}\\cache\r\n",
                 {"cache/a.dat", R"({work}\cache\a.dat)", "out"}),
    settingsCase("RakbaseTrailingBackslashKept", "rakbase=cache\\\r\n", kCacheOut),
    settingsCase("RakbaseTwoTrailingBackslashesKept", "rakbase=cache\\\\\r\n",
                 {"cache/a.dat", R"(cache\\a.dat)", "out"}),
    settingsCase("RakbaseNested", "rakbase=store\\cache\r\n",
                 {"store/cache/a.dat", R"(store\cache\a.dat)", "out"}),
    settingsCase("RakbaseWithSlash", "rakbase=store/cache\r\n",
                 {"store/cache/a.dat", R"(store/cache\a.dat)", "out"}),
    settingsCase("ValuesKeepBlanks", "rakbase= cache\r\noutbase= conv\r\n",
                 {" cache/a.dat", R"( cache\a.dat)", " conv"}, "",
                 {file("cache/a.dat", fullRecord("decoy bytes 0123456789\n"))}),
};

INSTANTIATE_TEST_SUITE_P(Settings, Conversion, testing::ValuesIn(kSettingsCases), caseName);

}  // namespace
}  // namespace rak::e2e
