// The clipboard: text round trips in both text formats, a registered rich-text format, the order
// formats are listed in, rendering on demand, ownership and the errors of calls made without
// opening it; a metafile picture offered to other programs as PNG.
#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/clipboard.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/metafile.h"
#include "platform/win/pen_brush.h"
#include "platform/win/process.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"
#include "support/window_fixture.h"

namespace {

using ::testing::ElementsAre;

// The tests put data in as movable global blocks built by the helpers below, in the order open,
// empty, set, close, and read it back with the clipboard open again. The read helpers copy and
// unlock but don't free, because a handle from GetClipboardData still belongs to the clipboard.
class WindowClipboardTest : public WindowTest {};

// The new block is the caller's until SetClipboardData accepts it. The pointer from GlobalLock is
// good for the copy alone, so the block is unlocked before its handle is passed on.
HGLOBAL global_bytes(const void* bytes, std::size_t size) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(g), bytes, size);
  GlobalUnlock(g);
  return g;
}

// The extra byte copies the terminating zero, which text formats need to mark their end: "x" makes
// a block of 2 bytes.
HGLOBAL global_text(const std::string& text) { return global_bytes(text.c_str(), text.size() + 1); }

std::string read_text(HANDLE h) {
  const char* p = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(h)));
  // The block's size bounds the search for the terminator, so text that lacks one is not read past
  // its end.
  std::string s(p, strnlen(p, GlobalSize(static_cast<HGLOBAL>(h))));
  GlobalUnlock(static_cast<HGLOBAL>(h));
  return s;
}

std::u16string read_wide(HANDLE h) {
  const auto* p = static_cast<const char16_t*>(GlobalLock(static_cast<HGLOBAL>(h)));
  // Reads up to the first zero unit with no bound, so the block must hold a terminated string.
  std::u16string s(p);
  GlobalUnlock(static_cast<HGLOBAL>(h));
  return s;
}

TEST_F(WindowClipboardTest, TextRoundTripsInBothFormats) {
  HWND w = Make("w", WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(OpenClipboard(w));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL text = global_text("Jos\xE9 M\xFCller");  // Windows-1252
  // On success the same handle comes back and the clipboard owns the block, which is why the test
  // doesn't free it.
  EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardOwner(), w);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // Just CF_TEXT was put in; the wide format counts as available because the clipboard converts
  // between the two. Nothing here could be turned into a CF_DIB.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));

  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(read_text(GetClipboardData(CF_TEXT)), "Jos\xE9 M\xFCller");
  EXPECT_EQ(read_wide(GetClipboardData(CF_UNICODETEXT)), u"Jos\u00E9 M\u00FCller");
  CloseClipboard();

  // And the other way: wide text in, 8-bit text out (a character 1252 lacks becomes '?').
  OpenClipboard(w);
  EmptyClipboard();
  const std::u16string wide = u"\u20AC 5 \u0141\u00F3d\u017A";
  // Sizes are in bytes: 8 units and the terminator make (8 + 1) * 2 = 18.
  SetClipboardData(CF_UNICODETEXT, global_bytes(wide.c_str(), (wide.size() + 1) * 2));
  // The euro sign is 0x80 in Windows-1252, while the first and last letters of the word have no
  // place there. The literal is split because a "d" right after \xF3 would be read as another hex
  // digit.
  EXPECT_EQ(read_text(GetClipboardData(CF_TEXT)),
            "\x80 5 ?\xF3"
            "d?");
  CloseClipboard();
}

TEST_F(WindowClipboardTest, RichTextFormatAndFormatOrder) {
  HWND w = Make("w", WS_POPUP, 0, 0, 10, 10);
  const UINT rtf = RegisterClipboardFormat("Rich Text Format");
  // Registered formats get numbers from 0xC000 up, clear of the predefined ones, and the same name
  // gives the same number again.
  EXPECT_GE(rtf, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat("Rich Text Format"), rtf);
  char name[32];
  EXPECT_EQ(GetClipboardFormatName(rtf, name, sizeof name), 16);
  EXPECT_STREQ(name, "Rich Text Format");
  const UINT own = RegisterClipboardFormat("Genvora individuals");

  ASSERT_TRUE(OpenClipboard(w));
  EmptyClipboard();
  SetClipboardData(rtf, global_text("{\\rtf1 Smith}"));
  SetClipboardData(own, global_bytes("\x01\x02\x03", 3));
  SetClipboardData(CF_TEXT, global_text("Smith"));
  std::vector<UINT> formats;
  // Zero asks for the first format and each answer is the key to the next, until zero ends the
  // list. The limit of 10 stops a list that runs in circles.
  for (UINT f = EnumClipboardFormats(0); f != 0 && formats.size() < 10;
       f = EnumClipboardFormats(f)) {
    formats.push_back(f);
  }
  // Formats come in the order they were set, then the two that CF_TEXT can be converted to: 3 set
  // and 2 derived make the 5 counted below.
  EXPECT_THAT(formats, ElementsAre(rtf, own, CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT));
  EXPECT_EQ(CountClipboardFormats(), 5);
  EXPECT_EQ(read_text(GetClipboardData(rtf)), "{\\rtf1 Smith}");
  HANDLE bytes = GetClipboardData(own);
  EXPECT_EQ(GlobalSize(static_cast<HGLOBAL>(bytes)), 3u);
  CloseClipboard();
}

TEST_F(WindowClipboardTest, OpeningRulesAndErrors) {
  HWND a = Make("a", WS_POPUP, 0, 0, 10, 10);
  HWND b = Make("b", WS_POPUP, 0, 0, 10, 10);
  HGLOBAL refused = global_text("x");
  EXPECT_EQ(SetClipboardData(CF_TEXT, refused), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  GlobalFree(refused);  // refused data stays the caller's
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  ASSERT_TRUE(OpenClipboard(a));
  EXPECT_EQ(GetOpenClipboardWindow(), a);
  EXPECT_FALSE(OpenClipboard(b)) << "another window has it open";
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(OpenClipboard(b));
  CloseClipboard();
  // The owner hears when another window empties the clipboard.
  OpenClipboard(a);
  // Emptying, not opening, makes the window the owner. Window a therefore owns the clipboard until
  // b empties it, which sends a the one WM_DESTROYCLIPBOARD counted below.
  EmptyClipboard();
  SetClipboardData(CF_TEXT, global_text("one"));
  CloseClipboard();
  OpenClipboard(b);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(message_log().Count(a, WM_DESTROYCLIPBOARD), 1);
  EXPECT_EQ(GetClipboardOwner(), b);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(WindowClipboardTest, FormatsPutInAsNullAreRenderedWhenAskedFor) {
  HWND owner = Make("owner", WS_POPUP, 0, 0, 10, 10);
  set_message_handler([&](HWND w, UINT m, WPARAM format, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_RENDERFORMAT && format == CF_TEXT) {
      // No OpenClipboard here: the message arrives while the program asking for the data has the
      // clipboard open, and opening it again would fail.
      SetClipboardData(CF_TEXT, global_text("rendered late"));
      return 0;
    }
    (void)w;
    return std::nullopt;
  });
  OpenClipboard(owner);
  EmptyClipboard();
  // Null data is a promise to render later. The result is null even when the promise is taken, so
  // the availability check after closing is what proves it.
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  OpenClipboard(nullptr);
  EXPECT_EQ(read_text(GetClipboardData(CF_TEXT)), "rendered late");
  EXPECT_EQ(message_log().Count(owner, WM_RENDERFORMAT), 1);
  EXPECT_EQ(read_text(GetClipboardData(CF_TEXT)), "rendered late");
  EXPECT_EQ(message_log().Count(owner, WM_RENDERFORMAT), 1) << "rendered once";
  CloseClipboard();
  // An owner that goes without rendering takes its unrendered formats with it.
  OpenClipboard(owner);
  EmptyClipboard();
  SetClipboardData(CF_DIB, nullptr);
  CloseClipboard();
  // The handler answers for CF_TEXT alone, so the promised CF_DIB is still without data when its
  // owner goes.
  DestroyWindow(owner);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

// Cairo reads PNG bytes back from a string.
struct PngSource {
  // Borrowed: the string must outlive the reads.
  const std::string* bytes;
  std::size_t at = 0;
};
// Cairo expects exactly the length it asked for and has no way to be told of a shorter read, so
// running out of bytes is an error.
cairo_status_t read_png(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  if (source->at + length > source->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, source->bytes->data() + source->at, length);
  source->at += length;
  return CAIRO_STATUS_SUCCESS;
}
// Expects 32-bit pixels. The mask drops the top byte, alpha or unused, and leaves red highest, so
// blue is 0x0000FF here although the COLORREF for blue is 0xFF0000.
std::uint32_t png_pixel(cairo_surface_t* image, int x, int y) {
  std::uint32_t p;
  std::memcpy(
      &p, cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image) + 4 * x,
      4);
  return p & 0xFFFFFF;
}

TEST_F(WindowClipboardTest, MetafilePictureIsOfferedAsPngAndFreedWithItsBlock) {
  HWND owner = Make("owner", WS_POPUP, 0, 0, 10, 10);
  // A 200 x 100 unit picture with a blue block over its middle, declared 100 x 50 pixels at 96
  // pixels to the inch: the PNG is drawn at half the recorded scale.
  HDC recording = CreateMetaFile(nullptr);
  SetWindowExtEx(recording, 200, 100, nullptr);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  // At half scale the block covers x 25 to 75 and y 10 to 40. The pixel at (80, 25) checked below
  // is white only if the scaling was done: unscaled, the block would reach x 150.
  const RECT block{50, 20, 150, 80};
  FillRect(recording, &block, blue);
  DeleteObject(blue);
  HMETAFILE metafile = CloseMetaFile(recording);
  ASSERT_NE(metafile, nullptr);
  // MM_ANISOTROPIC extents are in hundredths of a millimetre, 2540 to the inch. Integer division
  // gives 2645 and 1322, just under 100 and 50 pixels, so the way back has to round to reach the
  // expected size.
  const METAFILEPICT picture{MM_ANISOTROPIC, 100 * 2540 / 96, 50 * 2540 / 96, metafile};

  std::string png;
  EXPECT_FALSE(clipboard_picture_for_display(&png)) << "nothing there yet";
  OpenClipboard(owner);
  EmptyClipboard();
  // The block holds the metafile's handle, so the clipboard takes over both and the test must not
  // delete the metafile itself.
  SetClipboardData(CF_METAFILEPICT, global_bytes(&picture, sizeof picture));
  CloseClipboard();
  ASSERT_TRUE(clipboard_picture_for_display(&png));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  PngSource source{&png};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(read_png, &source);
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(image), 100);
  EXPECT_EQ(cairo_image_surface_get_height(image), 50);
  EXPECT_EQ(png_pixel(image, 50, 25), 0x0000FFu) << "inside the block";
  EXPECT_EQ(png_pixel(image, 10, 5), 0xFFFFFFu) << "the white page around it";
  EXPECT_EQ(png_pixel(image, 80, 25), 0xFFFFFFu) << "right of the block";
  cairo_surface_destroy(image);

  // Pictures without a size are not drawn.
  METAFILEPICT sizeless = picture;
  // A negative extent gives a proportion instead of a size, so there are no pixel dimensions to
  // work out.
  sizeless.xExt = -1;
  EXPECT_FALSE(metafile_picture_png(sizeless, 96, &png));

  // Emptying the clipboard deletes the metafile with its block.
  OpenClipboard(owner);
  EmptyClipboard();
  CloseClipboard();
  // Deleting fails because the handle is already gone, which shows that the clipboard freed it.
  EXPECT_FALSE(DeleteMetaFile(metafile));
  EXPECT_FALSE(clipboard_picture_for_display(&png));
}

}  // namespace
