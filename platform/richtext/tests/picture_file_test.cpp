// PNG and JPEG pictures in RTF: read into picture items from small documents whose picture bytes
// the imaging library writes, left out when damaged, and written back as the same file.
#include "platform/richtext/picture_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/richtext/export_filter.h"
#include "platform/richtext/html_export.h"
#include "platform/richtext/rtf_export.h"
#include "platform/richtext/tests/richtext_test_support.h"

namespace {

using richtext_test::hex_of;
using richtext_test::import_rtf;
using richtext_test::picture_file;
using richtext_test::runs;

uint32_t crc32_of(const unsigned char* p, std::size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// The PNG with the sides its header declares changed (and the header's check made good again).
std::vector<unsigned char> png_declaring(std::vector<unsigned char> png, uint32_t w, uint32_t h) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = (unsigned char)(w >> (24 - 8 * i));
    png[20 + i] = (unsigned char)(h >> (24 - 8 * i));
  }
  const uint32_t crc = crc32_of(&png[12], 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = (unsigned char)(crc >> (24 - 8 * i));
  return png;
}

std::string picture_rtf_of(pg_ref doc) {
  RtfExportFilter filter;
  std::string out;
  filter.Open(HFILE_ERROR, &out, nullptr, 0);
  EXPECT_EQ(filter.Export(doc, nullptr, 0xFFFFFF, 0), 0);
  return out;
}

// The RTF without its line ends, which the writer puts between tokens.
std::string picture_flat(std::string rtf) {
  rtf.erase(std::remove_if(rtf.begin(), rtf.end(), [](char c) { return c == '\r' || c == '\n'; }),
            rtf.end());
  return rtf;
}

TEST(RtfPictureFile, PngAndJpegBecomePictureItems) {
  const auto png = picture_file(40, 20), jpeg = picture_file(40, 20, true);
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(jpeg.empty());
  const std::string raw(png.begin(), png.end());
  struct Case {
    const char* name;
    std::string picture;  // the group that stands between "a" and "b"
    std::string runs;
    int32_t kind, width, height;  // of the one item; its data is the file
    const std::vector<unsigned char>* data;
  } cases[] = {
      {"PNG with its goal",
       "{\\pict\\pngblip\\picw40\\pich20\\picwgoal1200\\pichgoal600 " + hex_of(png) + "}",
       "{}a{item41}[]{}b", kPgEmbedPngPicture, 60, 30, &png},
      {"JPEG sized by its pixels at 96 a inch", "{\\pict\\jpegblip\r\n" + hex_of(jpeg) + "}",
       "{}a{item42}[]{}b", kPgEmbedJpegPicture, 30, 15, &jpeg},
      {"scales before the goal",
       "{\\pict\\pngblip\\picscalex50\\picscaley200\\picwgoal1200"
       "\\pichgoal600 " +
           hex_of(png) + "}",
       "{}a{item41}[]{}b", kPgEmbedPngPicture, 30, 60, &png},
      {"the bytes decide the kind", "{\\pict\\pngblip " + hex_of(jpeg) + "}", "{}a{item42}[]{}b",
       kPgEmbedJpegPicture, 30, 15, &jpeg},
      {"raw bytes after \\bin",
       "{\\pict\\pngblip\\bin" + std::to_string(raw.size()) + " " + raw + "}", "{}a{item41}[]{}b",
       kPgEmbedPngPicture, 30, 15, &png},
      {"a goal's sign is dropped",
       "{\\pict\\pngblip\\picwgoal-1200\\pichgoal-600 " + hex_of(png) + "}", "{}a{item41}[]{}b",
       kPgEmbedPngPicture, 60, 30, &png},
      // Other writers keep a PNG in a destination of their own with a metafile copy beside it
      // for older readers: the PNG is the picture, the copy is skipped; a PNG alone there is
      // kept, and the copy is the picture when the PNG cannot be read.
      {"a PNG with a metafile copy beside it",
       "{\\*\\shppict{\\pict\\pngblip " + hex_of(png) +
           "}}{\\nonshppict{\\pict\\wmetafile8\\picwgoal1200"
           "\\pichgoal600 0102}}",
       "{}a{item41}[]{}b", kPgEmbedPngPicture, 30, 15, &png},
      {"a PNG with no copy beside it", "{\\*\\shppict{\\pict\\pngblip " + hex_of(png) + "}}",
       "{}a{item41}[]{}b", kPgEmbedPngPicture, 30, 15, &png},
      {"the metafile copy beside a damaged PNG",
       "{\\*\\shppict{\\pict\\pngblip 0102}}{\\nonshppict{\\pict\\wmetafile8\\picwgoal1200"
       "\\pichgoal600 0102}}",
       "{}a{item9}[]{}b", kPgEmbedMetafile, 60, 30, nullptr},
  };
  for (const Case& c : cases) {
    auto r = import_rtf("{\\rtf1 a" + c.picture + "b}");
    EXPECT_EQ(runs(r->doc), c.runs) << c.name;
    ASSERT_EQ(r->doc->embeds.size(), 1u) << c.name;
    const PgEmbed& item = r->doc->embeds[0];
    EXPECT_EQ(item.kind, c.kind) << c.name;
    EXPECT_EQ(item.width, c.width) << c.name;
    EXPECT_EQ(item.height, c.height) << c.name;
    if (c.data) {
      EXPECT_TRUE(item.data == *c.data) << c.name;
    }
  }

  // An object whose picture is a PNG shows it as its result.
  auto object = import_rtf(
      "{\\rtf1 a{\\object\\objemb\\objw1200\\objh600{\\*\\objdata 0A0B}"
      "{\\result{\\pict\\pngblip\\picwgoal1200\\pichgoal600 " +
      hex_of(png) + "}}}b}");
  EXPECT_EQ(runs(object->doc), "{}a{item36}[]{}b");
  ASSERT_EQ(object->doc->embeds.size(), 1u);
  EXPECT_TRUE(object->doc->embeds[0].data == png);
  EXPECT_TRUE(object->doc->embeds[0].flags & kPgEmbedIsResult);
  EXPECT_EQ(object->doc->embeds[0].width, 60);

  // One with no picture of its own shows the text of its result, and keeps its stored bytes
  // in an item that takes no room; one with neither bytes nor a picture leaves nothing.
  auto text = import_rtf(
      "{\\rtf1 a{\\object\\objemb\\objw1200\\objh600{\\*\\objdata 0A0B}"
      "{\\result{\\b Shown}}}b{\\object\\objw1200\\objh600}c}");
  EXPECT_EQ(runs(text->doc), "{}a{b}Shown{item36}[]{}bc");
  ASSERT_EQ(text->doc->embeds.size(), 1u);
  EXPECT_EQ(text->doc->embeds[0].object_data, (std::vector<uint8_t>{0x0A, 0x0B}));
  EXPECT_EQ(text->doc->embeds[0].width, 0);
  EXPECT_EQ(text->doc->embeds[0].raw_width, 1200);
}

TEST(RtfPictureFile, DamagedPicturesAreLeftOutAndTheTextStays) {
  const auto png = picture_file(40, 20);
  auto flipped = png;
  for (std::size_t i = 40; i < flipped.size() - 16; ++i) flipped[i] ^= 0x5A;
  const std::vector<unsigned char> cut(png.begin(), png.begin() + long(png.size() / 2));
  struct Case {
    const char* name;
    std::string rtf;
    std::string runs;
  } cases[] = {
      {"damaged data", "{\\rtf1 a{\\pict\\pngblip " + hex_of(flipped) + "}b}", "{}ab"},
      {"a file cut short", "{\\rtf1 a{\\pict\\pngblip " + hex_of(cut) + "}b}", "{}ab"},
      {"the document ends in the hex",
       "{\\rtf1 a{\\pict\\pngblip " + hex_of(png).substr(0, png.size() + 1), "{}a"},
      {"sides past the bounds",
       "{\\rtf1 a{\\pict\\pngblip " + hex_of(png_declaring(png, 40000, 40000)) + "}b}", "{}ab"},
      {"more pixels than the file holds",
       "{\\rtf1 a{\\pict\\pngblip " + hex_of(png_declaring(png, 4000, 4000)) + "}b}", "{}ab"},
      {"not a picture file", "{\\rtf1 a{\\pict\\jpegblip 0102030405}b}", "{}ab"},
      {"no data", "{\\rtf1 a{\\pict\\pngblip\\picwgoal1200}b}", "{}ab"},
  };
  for (const Case& c : cases) {
    auto r = import_rtf(c.rtf);
    EXPECT_EQ(r->status, kPgNoError) << c.name;
    EXPECT_EQ(runs(r->doc), c.runs) << c.name;
    EXPECT_TRUE(r->doc->embeds.empty()) << c.name;
  }

  // A huge goal keeps the picture, as large as a metafile with that goal.
  auto huge = import_rtf("{\\rtf1 a{\\pict\\pngblip\\picwgoal2000000000\\pichgoal600 " +
                         hex_of(png) + "}b{\\pict\\wmetafile8\\picwgoal2000000000 0102}}");
  ASSERT_EQ(huge->doc->embeds.size(), 2u);
  EXPECT_EQ(huge->doc->embeds[0].width, huge->doc->embeds[1].width);
  EXPECT_GT(huge->doc->embeds[0].width, 100000);
}

TEST(RtfPictureFile, PicturesAreWrittenBackAsTheSameFile) {
  const auto png = picture_file(40, 20), jpeg = picture_file(40, 20, true);
  auto doc = import_rtf("{\\rtf1 a{\\pict\\pngblip\\picscalex50\\picwgoal1200\\pichgoal600 " +
                        hex_of(png) + "}b{\\pict\\jpegblip " + hex_of(jpeg) +
                        "}c{\\object\\objemb\\objw1200\\objh600"
                        "{\\*\\objdata 0A0B}{\\result{\\pict\\pngblip\\picwgoal1200\\pichgoal600 " +
                        hex_of(png) + "}}}d}");
  ASSERT_EQ(doc->doc->embeds.size(), 3u);
  const std::string rtf = picture_flat(picture_rtf_of(doc->doc));
  EXPECT_NE(
      rtf.find("{\\pict\\pngblip\\picw40\\pich20\\picwgoal600\\pichgoal600 " + hex_of(png) + "}"),
      std::string::npos)
      << rtf;
  EXPECT_NE(
      rtf.find("{\\pict\\jpegblip\\picw40\\pich20\\picwgoal600\\pichgoal300 " + hex_of(jpeg) + "}"),
      std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\result {\\pict\\pngblip\\picw40\\pich20\\picwgoal1200\\pichgoal600 " +
                     hex_of(png) + "}}"),
            std::string::npos)
      << rtf;
  auto back = import_rtf(picture_rtf_of(doc->doc));
  EXPECT_EQ(runs(back->doc), runs(doc->doc));
  ASSERT_EQ(back->doc->embeds.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const PgEmbed &a = doc->doc->embeds[i], &b = back->doc->embeds[i];
    EXPECT_EQ(b.kind, a.kind) << i;
    EXPECT_TRUE(b.data == a.data) << i;
    EXPECT_EQ(b.width, a.width) << i;
    EXPECT_EQ(b.height, a.height) << i;
  }
  EXPECT_EQ(back->doc->embeds[2].object_data, doc->doc->embeds[2].object_data);
}

// A web page names the pictures the document holds by files written beside it, sized in the
// page's pixels; without the page's path they are left out.
TEST(RtfPictureFile, PicturesHeldInTheDocumentAreWrittenBesideAWebPage) {
  const auto png = picture_file(40, 20), jpeg = picture_file(40, 20, true);
  auto doc = import_rtf("{\\rtf1 a{\\pict\\pngblip\\picwgoal1200\\pichgoal600 " + hex_of(png) +
                        "}b{\\pict\\jpegblip " + hex_of(jpeg) + "}c}");
  ASSERT_EQ(doc->doc->embeds.size(), 2u);
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / ("html_pictures_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto export_page = [&](const std::string& path) {
    std::string out;
    HtmlExportFilter filter;
    if (!path.empty()) filter.set_page_path(path);
    filter.Open(HFILE_ERROR, &out, nullptr, 0);
    EXPECT_EQ(filter.Export(doc->doc, nullptr, 0xFFFFFF, 0), 0);
    return out;
  };
  const std::string html = export_page((dir / "family page.htm").string());
  // 1,200 twips are 60 points at the document's 72 to the inch, 80 pixels at 96.
  EXPECT_NE(html.find("a<img src=\"family%20page_1.png\" width=80 height=40>b"), std::string::npos)
      << html;
  EXPECT_NE(html.find("b<img src=\"family%20page_2.jpg\" width=40 height=20>c"), std::string::npos)
      << html;
  const std::string written_png = richtext_test::read_file((dir / "family page_1.png").string());
  const std::string written_jpeg = richtext_test::read_file((dir / "family page_2.jpg").string());
  EXPECT_EQ(written_png, std::string(png.begin(), png.end()));
  EXPECT_EQ(written_jpeg, std::string(jpeg.begin(), jpeg.end()));
  EXPECT_EQ(export_page("").find("<img"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
