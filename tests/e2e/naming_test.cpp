// The output name: the referring page's third-last and second-last pieces
// and the URL's cleaned last piece; every backslash and colon then becomes
// "_", so a converted file always lands directly in the output folder.
#include "harness.h"

namespace rak::e2e {
namespace {

RunCase named(std::string name, std::string url, std::string referer, std::string outputName,
              std::vector<Need> needs = {}) {
  return RunCase{
      .name = std::move(name),
      .given = {settings("rakbase=cache\r\n"), targets("a.dat\r\n"),
                file("cache/a.dat",
                     record(kType + kModified + "URL=" + url + "\r\nReferer=" + referer + "\r\n" + kBody))},
      .made = {converted("out/" + outputName, kBody, "cache/a.dat")},
      .needs = std::move(needs),
  };
}

// A name the output file cannot be created under: logged, the run goes on.
RunCase refused(std::string name, std::string url, std::string outputName) {
  return RunCase{
      .name = std::move(name),
      .given = {settings("rakbase=cache\r\n"), targets("a.dat\r\nb.dat\r\n"),
                file("cache/a.dat", record(kType + kModified + "URL=" + url + "\r\n" + kReferer + kBody)),
                file("cache/b.dat", fullRecord())},
      .made = {converted("out/" + kName, kBody, "cache/b.dat"),
               logFile("out/errorlog.txt", outputOpenError(".\\out\\" + outputName))},
  };
}

const std::string kUrlF = "u1/u2/f.jpg";
const std::string kRef = "http://site.example/dir/page.html";

const std::vector<RunCase> kNamingCases = {
    named("HostFolderFile", "http://img.example/pics/a.png", kRef, kName),
    named("FourPieceReferer", kUrlF, "p1/p2/p3/p4", "p2_p3_f.jpg"),
    named("ThreePieceReferer", kUrlF, "a/b/c", "a_b_f.jpg"),
    named("SchemeHostPage", kUrlF, "s://h/p", "_h_f.jpg"),
    named("SchemeHostSlash", kUrlF, "s://h/", "_h_f.jpg"),
    named("SchemeHostOnly", kUrlF, "s://h", "s___f.jpg"),
    named("HostWithPort", "u/f.jpg", "s://h:81/d/p", "h_81_d_f.jpg"),
    named("TwoPieceReferer", kUrlF, "a/b", "_a_f.jpg"),
    named("OnePieceReferer", kUrlF, "ab", "__f.jpg"),
    named("RefererPieceWithBackslash", kUrlF, "x/\\evil/d/p", "_evil_d_f.jpg"),
    named("RefererPieceClimbing", kUrlF, "s://h/..\\..\\tmp/p", "h_.._.._tmp_f.jpg"),
    named("RefererDotPieces", kUrlF, "s://../../p", ".._.._f.jpg"),
    named("RefererPiecesNotCleaned", kUrlF, "s://h*st/d?x/p", "h*st_d?x_f.jpg", {Need::AnyNameBytes}),
    named("RefererHoldingItsKey", kUrlF, "s://h/Referer=x/p", "h_Referer=x_f.jpg"),
    named("UrlQueryCleaned", "u/page.cgi?a=1,b", kRef, "site.example_dir_page.cgia=1b"),
    named("UrlTenBytesRemoved", "u/a*b?c\"d>e<f|g,h;i:j", kRef, "site.example_dir_abcdefghij"),
    named("UrlBackslashBecomesUnderscore", "u/x\\y.jpg", kRef, "site.example_dir_x_y.jpg"),
    named("UrlEndingInSlash", "http://img.example/pics/", kRef, "site.example_dir_"),
    named("UrlWithoutSlash", "plain.gif", kRef, "site.example_dir_plain.gif"),
    named("UrlEmptyPieces", "a//b//", kRef, "site.example_dir_"),
    named("Utf8Name", "u/\xc3\xbc.png", "s://h\xc3\xa9/d/p", "h\xc3\xa9_d_\xc3\xbc.png"),
    RunCase{
        .name = "EmptyReferer",
        .given = {settings("rakbase=cache\r\n"), targets("a.dat\r\n"),
                  file("cache/a.dat", record(kType + kModified + kUrl + kBody))},
        .made = {converted("out/__a.png", kBody, "cache/a.dat"),
                 logFile("out/errorlog.txt", missing(R"(cache\a.dat)", "Referer"))},
    },
    refused("NameNotValidUtf8", "u/a\x83.png", "site.example_dir_a\x83.png"),
    refused("NameTooLong", "u/" + std::string(300, 'n') + ".png",
            "site.example_dir_" + std::string(300, 'n') + ".png"),
};

INSTANTIATE_TEST_SUITE_P(Naming, Conversion, testing::ValuesIn(kNamingCases), caseName);

}  // namespace
}  // namespace rak::e2e
