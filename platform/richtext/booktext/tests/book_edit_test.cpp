// The book text editor library as a host drives it: an instance with the host's callbacks, its
// editing window on the headless window system with keys, clicks on the format bar and its
// boxes, the menu's commands, pictures drawn and sized by the host, the spelling pass, closing
// with the placement, and pages printed into a bitmap.
#include "platform/richtext/booktext/book_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/imaging/encode.h"
#include "platform/le_bytes.h"
#include "platform/richtext/text_editor.h"
#include "platform/win/bitmap.h"
#include "platform/win/clipboard.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/tests/support/control_fixture.h"
#include "platform/win/window.h"
#include "toolbar/toolbar.h"

namespace {

// What the host heard, and what it answers.
struct Host {
  int saves = 0;
  std::string saved_text;
  // The picture list as the library packs it: a 4-byte count, then 32 bytes for each picture, so
  // one picture makes 36 bytes.
  std::vector<uint8_t> saved_list;
  // The placement as it came back at closing; a negative bottom edge marks a window that was
  // maximised.
  RECT closed_with{};
  int closes = 0;
  int pictures_drawn = 0;
  // The frame of the last picture drawn, in the coordinates of the page drawing rather than those
  // of the window.
  RECT last_picture{};
  int clipboard_calls = 0;
  // The page in program units: 2 by 1 inches of text.
  RECT page{0, 0, 4800, 2400};
  PicEntry next_picture{};
  // Zero makes size_picture return 0 and leave the entry as it was.
  int size_to_width = 0;           // the width, editor units, the size dialog answers
  std::vector<std::string> asked;  // questioned words
  // Taken from the front; once the list is empty, search_box answers 8.
  std::vector<int32_t> answers;    // the search box's answers, in turn
  std::vector<std::string> shown;  // what the box showed: the text from the match on
};
// The callbacks are plain functions and reach the running test through this pointer. SetUp sets it
// before the editor exists and TearDown clears it after the editor is deleted; a callback outside
// that span would dereference null.
Host* host = nullptr;

int32_t on_close(intptr_t, intptr_t, RECT* placement, intptr_t) {
  host->closed_with = *placement;
  ++host->closes;
  return 0;
}

// Fetches the text in two steps, Start for the length and Finish for the characters, then the
// picture list the same way. Both callback tables lead here, so `saves` counts the saves of the
// window and those of the instance together.
int32_t save_text(BookEditor* editor, void*) {
  ++host->saves;
  // The extra byte holds the terminating zero, which the assignment to saved_text below reads up
  // to.
  std::vector<char> text(std::size_t(BookEdit_StartGetText(editor)) + 1);
  BookEdit_FinishGetText(editor, text.data(), long(text.size()));
  host->saved_text = text.data();
  host->saved_list.resize(std::size_t(BookEdit_GetScrapbookDataLength(editor)));
  BookEdit_GetScrapbookData(editor, host->saved_list.data(), long(host->saved_list.size()));
  return 0;
}

int32_t clipboard(HWND) {
  ++host->clipboard_calls;
  return 0;
}

// Hands over the entry the test prepared; returning 1 tells the editor that there is a picture to
// insert.
int32_t insert_picture(BookEditor*, HWND, void*, uint8_t* entry) {
  std::copy(host->next_picture.begin(), host->next_picture.end(), entry);
  return 1;
}

int32_t size_picture(BookEditor*, HWND, void*, uint8_t* entry) {
  if (host->size_to_width == 0) return 0;
  PicEntry e{};
  std::copy_n(entry, kPicEntryBytes, e.begin());
  PgRect f = PicEntry_Frame(e);
  // Only the right edge moves. The rest of the entry goes back unchanged, which is how the test
  // can find its number at byte 12 after sizing.
  f.right = f.left + host->size_to_width;
  PicEntry_SetFrame(&e, f);
  std::copy(e.begin(), e.end(), entry);
  return 1;
}

int32_t draw_picture(BookEditor*, void*, const uint8_t* entry, HDC dc, const RECT*, int) {
  ++host->pictures_drawn;
  PicEntry e{};
  std::copy_n(entry, kPicEntryBytes, e.begin());
  const PgRect f = PicEntry_Frame(e);
  // The box is taken from the entry's own frame, not from the rectangle parameter, so the test
  // sees where the editor placed the entry.
  host->last_picture = RECT{f.left, f.top, f.right, f.bottom};
  const RECT r{f.left, f.top, f.right, f.bottom};
  FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
  return 0;
}

// The editor may ask for some of the values only, so each pointer is tested before it is written.
// Page and content are the same rectangle, without margins.
int32_t page_rects(BookEditor*, void*, RECT* page, RECT* content, int32_t* top, int32_t* bottom) {
  if (page != nullptr) *page = host->page;
  if (content != nullptr) *content = host->page;
  if (top != nullptr) *top = 0;
  if (bottom != nullptr) *bottom = 0;
  return 0;
}

// The spelling engine of the tests knows every word but "teh" and "Quorvel".
int32_t spell_block(char* text, long size, long* position, long* length) {
  // The block is cut at `size` even if no zero ends it there.
  const std::string s(text, strnlen(text, std::size_t(size)));
  // Looks through the whole block for "teh" before trying "Quorvel", whichever stands first. For
  // "the family of Quorvel" it gives position 14 and length 7, counted in bytes from the start of
  // the block.
  for (const char* bad : {"teh", "Quorvel"}) {
    const std::size_t at = s.find(bad);
    if (at != std::string::npos) {
      *position = long(at);
      *length = long(std::strlen(bad));
      return 1;
    }
  }
  return 64;
}

// The user corrects "teh" and stops at "Quorvel".
int32_t spell_text(HWND, char* word, long) {
  // Noted before the correction below overwrites the word in place.
  host->asked.push_back(word);
  if (std::string(word) == "teh") {
    // The correction is as long as the word it replaces, so it fits the caller's buffer whatever
    // its size.
    std::strcpy(word, "the");
    return 0;
  }
  return -17;
}

// The host's matcher: the pattern as written.
int32_t match_text(const char* text, const char* pattern, int32_t, int32_t* position,
                   int32_t* match_start) {
  // The search begins at *position, but both results count from the start of the text. In "Boston
  // and Boston" with position 6, the match starts at 11 and the position moves on to 17.
  const char* at = std::strstr(text + *position, pattern);
  if (at == nullptr) return 0;
  *match_start = int32_t(at - text);
  *position = *match_start + int32_t(std::strlen(pattern));
  return 1;
}

// Records what the box would show and plays the next scripted answer. Running out of answers gives
// 8, which closes the search, so a test with too few answers still ends.
int32_t search_box(HWND, char* text, uint32_t match_start, char*, char*, const char* location,
                   int32_t*) {
  host->shown.push_back(std::string(location) + ": " + (text + match_start));
  if (host->answers.empty()) return 8;
  const int32_t answer = host->answers.front();
  host->answers.erase(host->answers.begin());
  return answer;
}

// The instance's own save, used when a search changes the text with no editing window open.
int32_t save_from_instance(BookEditor* editor, void* record) { return save_text(editor, record); }

BookEditWindowCallbacks window_table() {
  BookEditWindowCallbacks c{};
  c.on_close = on_close;
  c.save_text = save_text;
  c.insert_picture = insert_picture;
  c.size_picture = size_picture;
  c.clipboard = clipboard;
  return c;
}

BookEditInstanceCallbacks instance_table() {
  BookEditInstanceCallbacks c{};
  c.draw_picture = draw_picture;
  c.get_page_rects = page_rects;
  c.spell_block = spell_block;
  c.spell_text = spell_text;
  c.match_text = match_text;
  c.search_box = search_box;
  c.save_text = save_from_instance;
  return c;
}

// Gives each test a fresh editor without a window, and helpers to open one, load text and print.
// The callback tables and the library's globals are members, so their addresses stay valid for as
// long as the editor lives.
class BookEditTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    host = &host_;
    // The library states how much memory its globals need. The vector must not be resized
    // afterwards, because startup, the editor and shutdown are all given the same address.
    globals_.resize(BookEdit_PaigeGlobalSize());
    BookEdit_StartupPaige(globals_.data());
    instance_ = instance_table();
    windows_ = window_table();
    editor_ = BookEdit_New(globals_.data(), &instance_, &record_, 96, 96);
  }
  // Undoes SetUp in reverse: the editor goes before the globals it was made with. The clipboard is
  // emptied so that nothing copied in one test can be pasted in the next.
  void TearDown() override {
    BookEdit_Delete(editor_);
    BookEdit_ShutdownPaige(globals_.data());
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    host = nullptr;
    ControlTest::TearDown();
  }
  // The call returns with the window still open, its handle carried in the integer, so the test
  // can drive it. A negative bottom edge in `placement` opens it maximised.
  HWND Open(bool read_only = false, RECT placement = {20, 30, 620, 430}) {
    const intptr_t value = BookEdit_DoModalWindow(editor_, parent_, "Family history", &placement,
                                                  &windows_, &record_, read_only ? 1 : 0);
    Pump();
    return reinterpret_cast<HWND>(value);
  }
  void SetText(const std::string& rtf) {
    // The length includes the terminating zero.
    BookEdit_SetText(editor_, rtf.c_str(), long(rtf.size() + 1), nullptr);
  }
  TextEditor& Core() { return *BookEdit_Core(editor_); }
  // The first page printed at `at` into a white bitmap of 400 by 400: its pixels, row by row.
  std::vector<COLORREF> PrintedPage(const RECT& at) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 400);
    SelectObject(dc, bitmap);
    // White first, so that any other colour on the bitmap was put there by the printing.
    const RECT all{0, 0, 400, 400};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    BookEdit_PrintPage(editor_, dc, &at, 1);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 400; ++x) pixels.push_back(GetPixel(dc, x, y));
    // The bitmap is still selected into the context, and a selected bitmap can't be deleted, so
    // the context goes first.
    DeleteDC(dc);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    return pixels;
  }
  // A click on the format bar's button at `index` of its buttons (separators count).
  void ClickButton(HWND window, int index) {
    HWND bar = GetDlgItem(window, kBookEditFormatBar);
    // A failed ASSERT leaves this helper only; the test that called it goes on.
    ASSERT_NE(bar, nullptr);
    int x = kTlbrFirstX;
    // Adds up the widths left of the button. For index 1 that is the 230 pixels of the box
    // separator, and the click lands 10 pixels into the button after it.
    for (int i = 0; i < index; ++i) x += kButtonWidths[i];
    Click(bar, x + 10, 12);
  }
  // The first separator holds the font and size boxes.
  static constexpr int kButtonWidths[] = {170 + 52 + 8,    kTlbrButtonStep,     kTlbrButtonStep,
                                          kTlbrButtonStep, kTlbrSeparatorWidth, kTlbrButtonStep,
                                          kTlbrButtonStep, kTlbrButtonStep,     kTlbrSeparatorWidth,
                                          kTlbrButtonStep, kTlbrSeparatorWidth, kTlbrButtonStep,
                                          kTlbrButtonStep};
  Host host_;
  std::vector<uint8_t> globals_;
  BookEditInstanceCallbacks instance_{};
  BookEditWindowCallbacks windows_{};
  int record_ = 0;
  BookEditor* editor_ = nullptr;
};

TEST_F(BookEditTest, TheWindowEditsFromKeysTheFormatBarAndItsBoxes) {
  // The size in \fs counts half points, so 24 is the 12 points expected further down.
  SetText("{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 }");
  HWND window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(BookEdit_Window(editor_), window);
  EXPECT_FALSE(IsWindowEnabled(parent_)) << "modal to its parent";
  char title[64] = {};
  GetWindowText(window, title, sizeof title);
  EXPECT_STREQ(title, "Family history");

  Type("Born in Ebersbach");
  EXPECT_EQ(Core().PlainTextUtf8(), "Born in Ebersbach");
  Key(VK_HOME);
  Key(VK_RIGHT, true, true);  // "Born "
  ClickButton(window, 1);     // bold
  // Offset 0 lies in the selected "Born " and offset 6 in "in", which must stay plain.
  EXPECT_TRUE(pgGetStyleInfo(Core().document(), 0).flags & kPgBold);
  EXPECT_FALSE(pgGetStyleInfo(Core().document(), 6).flags & kPgBold);
  EXPECT_TRUE(
      SendMessage(GetDlgItem(window, kBookEditFormatBar), TB_ISBUTTONCHECKED, kBookEditBold, 0));
  ClickButton(window, 6);  // centre
  EXPECT_EQ(Core().CaretAlignment(), kPgAlignCenter);
  Key('I', false, true);
  EXPECT_TRUE(pgGetStyleInfo(Core().document(), 0).flags & kPgItalic);

  // The font and size boxes, as the user picks from their lists.
  HWND bar = GetDlgItem(window, kBookEditFormatBar);
  HWND font = GetDlgItem(bar, kBookEditFontBox), size = GetDlgItem(bar, kBookEditSizeBox);
  // Setting a combo box's selection by message sends no CBN_SELCHANGE, so the test sends the
  // notification itself, as it does for the size box.
  SendMessage(font, CB_SETCURSEL,
              SendMessage(font, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("Arial")),
              0);
  SendMessage(window, WM_COMMAND, MAKEWPARAM(kBookEditFontBox, CBN_SELCHANGE),
              reinterpret_cast<LPARAM>(font));
  SendMessage(size, CB_SETCURSEL,
              SendMessage(size, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("18")), 0);
  SendMessage(window, WM_COMMAND, MAKEWPARAM(kBookEditSizeBox, CBN_SELCHANGE),
              reinterpret_cast<LPARAM>(size));
  EXPECT_EQ(Core().CaretFont(), "Arial");
  // Offset 2 is inside the selection and takes 18 points; offset 8, in "Ebersbach", keeps 12.
  EXPECT_EQ(pgGetStyleInfo(Core().document(), 2).point_size, 18);
  EXPECT_EQ(pgGetStyleInfo(Core().document(), 8).point_size, 12);

  // Undo from the bar takes back the size, then the font.
  ClickButton(window, 12);
  EXPECT_EQ(pgGetStyleInfo(Core().document(), 2).point_size, 12);
  // Copy hands the clipboard to the host to render as rich text again.
  Key('C', false, true);
  EXPECT_EQ(host_.clipboard_calls, 1);
}

TEST_F(BookEditTest, ClosingSavesAChangedTextAndGivesThePlacement) {
  struct Case {
    const char* name;
    bool read_only, maximised, edit;
    int saves;
  };
  const Case cases[] = {
      {"edited", false, false, true, 1},
      {"not edited", false, false, false, 0},
      {"read-only", true, false, true, 0},
      {"maximised", false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place, so the global pointer still reaches it and the counts start from zero in
    // each case.
    host_ = Host{};
    SetText("{\\rtf1\\ansi Kept}");
    HWND window = Open(c.read_only, RECT{40, 50, 640, c.maximised ? -450 : 450});
    EXPECT_EQ(IsZoomed(window) != 0, c.maximised);
    // The read-only case types as well, to show that the keys change nothing and cause no save.
    if (c.edit) {
      Key(VK_END, false, true);
      Type(" more");
    }
    SendMessage(window, WM_COMMAND, kBookEditClose, 0);
    Pump();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(BookEdit_Window(editor_), nullptr);
    EXPECT_TRUE(IsWindowEnabled(parent_));
    EXPECT_EQ(host_.closes, 1);
    EXPECT_EQ(host_.saves, c.saves);
    EXPECT_EQ(Core().PlainTextUtf8(), c.edit && !c.read_only ? "Kept more" : "Kept");
    if (c.saves == 1) {
      EXPECT_NE(host_.saved_text.find("Kept more"), std::string::npos);
    }
    // The window was never moved, so its placement must come back as given, with the negative
    // bottom edge when it was maximised.
    EXPECT_EQ(host_.closed_with.left, 40);
    EXPECT_EQ(host_.closed_with.top, 50);
    EXPECT_EQ(host_.closed_with.bottom, c.maximised ? -450 : 450);
  }
}

TEST_F(BookEditTest, PicturesAreInsertedDrawnAndSizedByTheHost) {
  SetText("{\\rtf1\\ansi Grandmother: }");
  HWND window = Open();
  Key(VK_END, false, true);
  // A number the test can recognise, at byte 12 of the entry; it is looked for again after sizing
  // and in the saved list.
  Le_Put32(host_.next_picture.data(), 12, 4242);
  PicEntry_SetFrame(&host_.next_picture, PgRect{0, 0, 96, 48});
  SendMessage(window, WM_COMMAND, kBookEditInsertPicture, 0);
  Pump();
  ASSERT_EQ(Core().PictureCount(), 1);
  // Drawn where it stands: its frame's size, on the line after the text.
  host_.pictures_drawn = 0;
  // Forces a repaint, so the drawing counted below is a fresh one and not left over from the
  // insertion.
  InvalidateRect(window, nullptr, FALSE);
  Pump();
  EXPECT_GE(host_.pictures_drawn, 1);
  EXPECT_EQ(host_.last_picture.right - host_.last_picture.left, 96);
  EXPECT_EQ(host_.last_picture.bottom - host_.last_picture.top, 48);
  // The click that follows adds 12 both ways and the format bar's height to turn these page
  // coordinates into window ones.
  EXPECT_GT(host_.last_picture.left, 0);

  // Selected by a click on it, then sized by the host's dialog.
  Click(window, (host_.last_picture.left + host_.last_picture.right) / 2 + 12,
        (host_.last_picture.top + host_.last_picture.bottom) / 2 + kTlbrHeight + 12);
  EXPECT_GE(Core().SelectedPicture(), 0);
  host_.size_to_width = 150;
  SendMessage(window, WM_COMMAND, kBookEditSizePicture, 0);
  PicEntry entry{};
  ASSERT_GE(Core().SelectedPicture(&entry), 0);
  EXPECT_EQ(PicEntry_Frame(entry).right - PicEntry_Frame(entry).left, 150);
  EXPECT_EQ(Le_Get32(entry.data(), 12), 4242u);

  // The list the host saves holds it.
  SendMessage(window, WM_COMMAND, kBookEditSave, 0);
  // The count and one entry. It must hold before the read at byte 16, which would otherwise run
  // past the end.
  ASSERT_EQ(host_.saved_list.size(), 4u + 32);
  EXPECT_EQ(Le_Get32(host_.saved_list.data(), 4 + 12), 4242u);
  EXPECT_NE(host_.saved_text.find("\\gvxpic0"), std::string::npos);
}

// The pass returns 0 when the user stops it and 1 when it reaches the end with nothing to
// question.
TEST_F(BookEditTest, SpellingReplacesTheWordAndStopsWhenTheUserDoes) {
  SetText("{\\rtf1\\ansi {\\b teh} family of Quorvel}");
  EXPECT_EQ(BookEdit_SpellCheck(editor_, 0, 0, 1), 0);  // stopped at "Quorvel"
  EXPECT_EQ(host_.asked, (std::vector<std::string>{"teh", "Quorvel"}));
  EXPECT_EQ(Core().PlainTextUtf8(), "the family of Quorvel");
  EXPECT_TRUE(pgGetStyleInfo(Core().document(), 1).flags & kPgBold) << "the word kept its format";
  SetText("{\\rtf1\\ansi all well}");
  EXPECT_EQ(BookEdit_SpellCheck(editor_, 0, 1, 0), 1);
}

TEST_F(BookEditTest, SearchReplacesTheWordsAloneAndAsksTheHostsBoxForEachMatch) {
  const std::string rtf = "{\\rtf1\\ansi Boston and {\\b Boston}, Bos\\par ton Boston}";
  // The fields are both input and output of the call. The replacement count starts at 5, so the
  // checks can tell adding to it from setting it.
  struct Run {
    int32_t options = 2, action = 0, found = 0, changed = 0;
    int16_t replacements = 5;
    int32_t result = -1;
  };
  const auto search = [&](int32_t action, const char* pattern) {
    Run run;
    run.action = action;
    // Zeroed, and filled with at most 256 characters, so the pattern always ends in a zero.
    char find[257] = {};
    std::strncpy(find, pattern, sizeof find - 1);
    char with[] = "Salem";
    const char place[] = "Chapter One";
    run.result = BookEdit_SearchReplace(
        editor_, nullptr, &run.options, &run.action, &run.found, &run.changed, &run.replacements,
        reinterpret_cast<intptr_t>(with), reinterpret_cast<intptr_t>(place), find, 1);
    return run;
  };

  // Replace all: every match without asking, the bold word kept bold, the text saved once. The
  // words split by a paragraph break are no match of "Bos ton".
  SetText(rtf);
  Run all = search(4, "Boston");
  EXPECT_EQ(all.result, 0);
  EXPECT_EQ(all.found, 1);
  EXPECT_EQ(all.changed, 1);
  // The 5 passed in plus three replacements.
  EXPECT_EQ(all.replacements, 8);
  EXPECT_EQ(Core().GetPlainText(), "Salem and Salem, Bos\r\nton Salem");
  // Offset 11 is the second letter of the second "Salem", which starts at 10.
  EXPECT_TRUE(pgGetStyleInfo(Core().document(), 11).flags & kPgBold);
  EXPECT_FALSE(pgGetStyleInfo(Core().document(), 1).flags & kPgBold);
  EXPECT_EQ(host_.saves, 1);
  EXPECT_NE(host_.saved_text.find("Salem"), std::string::npos);
  EXPECT_TRUE(host_.shown.empty());
  all = search(4, "Bos ton");
  EXPECT_EQ(all.found, 0);
  EXPECT_EQ(host_.saves, 1);
  // Nor are the words on either side of a picture "ton Boston".
  SetText("{\\rtf1\\ansi ton{\\gvxpic0}Boston}");
  // The text refers to a picture by its place in the list, so a count of 1 and one blank entry are
  // supplied for \gvxpic0.
  std::vector<uint8_t> list(4 + 32, 0);
  Le_Put32(list.data(), 0, 1);
  ASSERT_NE(BookEdit_SetScrapbookData(editor_, list.data(), list.size()), 0);
  // The picture stands just where the pattern has its space, so this fails if a picture is read as
  // a space.
  EXPECT_EQ(search(4, "ton Boston").found, 0);
  EXPECT_EQ(Core().PictureCount(), 1);

  // Each match shown: replace the first, pass over the second, close at the third.
  SetText(rtf);
  // Answer 2 replaces the match, 1 passes over it and 8 closes the search.
  host_.answers = {2, 1, 8};
  const Run asked = search(1, "Boston");
  EXPECT_EQ(asked.result, 8);
  EXPECT_EQ(asked.action, 8);
  EXPECT_EQ(asked.replacements, 6);
  EXPECT_EQ(Core().GetPlainText(), "Salem and Boston, Bos\r\nton Boston");
  ASSERT_EQ(host_.shown.size(), 3u);
  EXPECT_EQ(host_.shown[0], "Chapter One: Boston and Boston, Bos\rton Boston");
  // "Salem" is one letter shorter than "Boston", so after the first replacement the next match
  // moves from 11 to 10. The box shows it from its first letter only if that shift is counted.
  EXPECT_EQ(host_.shown[1], "Chapter One: Boston, Bos\rton Boston");
  // Closing at the third match still saves the one replacement already made.
  EXPECT_EQ(host_.saves, 2);

  // A read-only editor finds and replaces nothing; nothing is saved.
  SetText(rtf);
  Core().set_read_only(true);
  const Run read_only = search(4, "Boston");
  // The match is reported although it can't be replaced; the count stays at the 5 passed in.
  EXPECT_EQ(read_only.found, 1);
  EXPECT_EQ(read_only.changed, 0);
  EXPECT_EQ(read_only.replacements, 5);
  EXPECT_EQ(host_.saves, 2);
}

TEST_F(BookEditTest, PagesAreCountedAndPrintedForTheHostsPage) {
  std::string rtf = "{\\rtf1\\ansi\\f0\\fs24 ";
  // An inch is 72 points, so about six lines of 12 points fit a page at best, and 40 paragraphs
  // need more than five pages.
  for (int i = 0; i < 40; ++i) rtf += "Paragraph " + std::to_string(i) + "\\par ";
  SetText(rtf + "}");
  const RECT page{0, 0, 4800, 2400};  // 2 by 1 inches
  const int32_t pages = BookEdit_GetNumberOfPages(editor_, nullptr, &page);
  EXPECT_GT(pages, 5);
  const RECT taller{0, 0, 4800, 4800};
  EXPECT_LT(BookEdit_GetNumberOfPages(editor_, nullptr, &taller), pages);
  RECT dots{};
  BookEdit_GVXRectToPaigeRect(editor_, &taller, &dots);
  // 2400 units make an inch and the editor has 96 dots an inch, so 4800 units become 192 dots, 25
  // units to the dot.
  EXPECT_EQ(dots.right, 192);
  RECT back{};
  BookEdit_PaigeRectToGVXRect(editor_, &dots, &back);
  EXPECT_EQ(back.bottom, 4800);

  // 192 pixels each way, the two inches of the host's page at 96 dots an inch, set 100 pixels in
  // from the corner.
  const std::vector<COLORREF> printed = PrintedPage(RECT{100, 100, 292, 292});
  int inked_inside = 0, inked_outside = 0;
  for (int y = 0; y < 400; y += 2) {
    for (int x = 0; x < 400; x += 2) {
      if (printed[std::size_t(y * 400 + x)] == 0xFFFFFF) continue;
      (x >= 100 && y >= 100 ? inked_inside : inked_outside)++;
    }
  }
  // Without some ink inside, the check for none outside would also pass on a blank print.
  EXPECT_GT(inked_inside, 0);
  EXPECT_EQ(inked_outside, 0) << "the page is drawn where the host puts it";
}

TEST_F(BookEditTest, APastedPngPictureIsKeptDrawnAndSaved) {
  SetText("{\\rtf1\\ansi\\f0\\fs24 Before }");
  HWND window = Open();
  Key(VK_END, false, true);
  // A picture an inch wide, black on its left half, as another program puts it on the clipboard.
  gvx::imaging::Image image;
  image.width = 40;
  image.height = 20;
  // 40 by 20 opaque black pixels; the loop then whitens the columns from 20 on.
  image.pixels.assign(800, 0xFF000000u);
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 20; x < 40; ++x) image.at(x, y) = 0xFFFFFFFFu;
  const std::vector<unsigned char> png = gvx::imaging::EncodePng(image);
  std::string hex;
  char two[3];
  // Two lower-case digits for each byte. The saved text is searched for this same string, so the
  // digits must match in case too.
  for (unsigned char b : png) std::snprintf(two, sizeof two, "%02x", b), hex += two;
  ASSERT_TRUE(OpenClipboard(parent_));
  EmptyClipboard();
  ASSERT_TRUE(PgClipboard_Put(
      RegisterClipboardFormat("Rich Text Format"),
      "{\\rtf1\\ansi{\\pict\\pngblip\\picwgoal1440\\pichgoal720 " + hex + "} after}"));
  CloseClipboard();
  // Counts pure black pixels, which include those of the text; the count from before the paste is
  // therefore subtracted. The goals of 1440 and 720 twips make the picture 96 by 48 dots whatever
  // its pixel size, so its black half adds about 2304.
  auto dark_pixels = [&] {
    const std::vector<COLORREF> printed = PrintedPage(RECT{0, 0, 192, 192});
    return int(std::count(printed.begin(), printed.end(), COLORREF(0)));
  };
  const int before = dark_pixels();

  SendMessage(window, WM_COMMAND, kBookEditPaste, 0);  // Edit > Paste
  Pump();
  EXPECT_EQ(Core().PlainTextUtf8().substr(0, 7), "Before ");
  const pg_ref doc = Core().document();
  ASSERT_EQ(doc->embeds.size(), 1u);
  EXPECT_EQ(doc->embeds[0].kind, kPgEmbedPngPicture);
  // Byte for byte the file that was pasted, not the picture encoded anew.
  EXPECT_TRUE(doc->embeds[0].data == png);
  // Printed at 96 dots an inch: its black half is about 48 by 48 dots.
  EXPECT_NEAR(dark_pixels() - before, 48 * 48, 48 * 8);

  // Saved with the text as the same PNG file.
  SendMessage(window, WM_COMMAND, kBookEditSave, 0);
  // Line breaks mean nothing inside RTF picture data and may fall among the digits, so they are
  // removed before the search for the whole string.
  std::string saved = host_.saved_text;
  saved.erase(std::remove(saved.begin(), saved.end(), '\r'), saved.end());
  saved.erase(std::remove(saved.begin(), saved.end(), '\n'), saved.end());
  EXPECT_NE(saved.find("\\pngblip"), std::string::npos);
  EXPECT_NE(saved.find(hex), std::string::npos);
}

}  // namespace
