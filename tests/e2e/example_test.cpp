// The bundled example does what its script says: run on a fresh copy of
// examples/, it converts the listed records and logs the rejected ones.
#include <filesystem>
#include <set>

#include "harness.h"

namespace rak::e2e {
namespace {

namespace fs = std::filesystem;

TEST(Example, ConvertsTheBundledCache) {
  const std::string& program = programUnderTest();
  ASSERT_FALSE(program.empty()) << "give the converter to test with --rakconv=PATH";
  const support::ScratchFolder folder = caseFolder();
  const fs::path& root = folder.path;
  fs::path work = root / "work";
  fs::copy(fs::path(RAK_EXAMPLES_DIR), work, fs::copy_options::recursive);

  int status = runProcess(ProcessRun{program, {}, work, root / "stdout", root / "stderr", {}});
  EXPECT_EQ(0, status);
  EXPECT_EQ("", readBytes(root / "stdout"));
  EXPECT_EQ("", readBytes(root / "stderr"));

  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(work / "out"))
    names.insert(genericName(entry.path().filename()));
  EXPECT_EQ(
      (std::set<std::string>{"__notes.txt", "api.example.com_v1_data.json", "errorlog.txt",
                             "www.example.com_8080_app_menu.js",
                             "www.example.com_gallery_photo.jpgsize=small", "www.example.com_shop_help.html",
                             "www.example.com_shop_logo.png", "www.example.com_shop_style.css"}),
      names);
  EXPECT_EQ(htmlError(R"(cache\0005.dat)") + statusError(R"(cache\0006.dat)", "STATUS=404 Not Found") +
                missing(R"(cache\0007.dat)", "LastModified") + missing(R"(cache\0007.dat)", "Referer") +
                tooShort(R"(cache\0010.dat)") + openError(R"(cache\sub)"),
            readBytes(work / "out" / "errorlog.txt"));

  // The header lines are gone: the pictures are whole and nothing else.
  std::string png = readBytes(work / "out" / "www.example.com_shop_logo.png");
  EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n") && png.ends_with("IEND\xae\x42\x60\x82")) << png;
  std::string jpeg = readBytes(work / "out" / "www.example.com_gallery_photo.jpgsize=small");
  EXPECT_TRUE(jpeg.starts_with("\xff\xd8\xff\xe0") && jpeg.ends_with("\xff\xd9")) << jpeg;
  // The later stylesheet replaced the earlier one.
  EXPECT_TRUE(readBytes(work / "out" / "www.example.com_shop_style.css").starts_with("body { margin: 0 auto;"));

  if (!HasFailure()) fs::remove_all(root);
}

}  // namespace
}  // namespace rak::e2e
