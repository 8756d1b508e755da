// The book text editor library: instances, their pages, the spelling pass and the BookEdit_*
// calls over the editing core. The editing window is in edit_window.cpp.
#include "platform/richtext/booktext/book_edit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/richtext/booktext/edit_window.h"
#include "platform/richtext/text_editor.h"
#include "platform/win/code_page.h"
#include "platform/win/dc.h"
#include "platform/win/window.h"

namespace {

// At 96 dots an inch, 2400 units become 96 dots, so one dot is 25 units.
constexpr int64_t kProgramUnitsPerInch = 2400;
// What the library keeps in the host's globals block: a mark that it was started.
constexpr uint32_t kStartedMark = 0x42544544;  // "DETB"
// The spelling dialog gets the questioned word in a buffer of this size.
constexpr long kSpellWordBuffer = 256;
// Answers of two different callbacks: 64 comes from spell_block and ends the pass as finished, -17
// comes from spell_text and ends it as cancelled.
constexpr int kSpellNothingQuestioned = 64;
constexpr int kSpellCancel = -17;

// The text from `from` on, one byte a character, so that offsets in it are the document's:
// characters the code page lacks, pictures and breaks become blanks (word separators).
std::string char_aligned(const TextEditor& core, int32_t from) {
  const std::u16string& text = core.document()->text;
  // A start past the end gives an empty block, where the bare difference would turn into a huge
  // size. Each character keeps its place: a, U+2019, b comes out as "a b", still three bytes.
  std::string block(std::size_t(std::max(core.size() - from, 0)), ' ');
  for (std::size_t i = 0; i < block.size(); ++i) {
    const char16_t c = text[std::size_t(from) + i];
    if (c >= 32 && c <= 0xFF) block[i] = char(c);
  }
  return block;
}

// The text as the search reads it, one byte a character in the program's code page; `plain`
// marks the characters that are text: pictures and characters the code page lacks are blanks
// there, and breaks carriage returns (the found form shows them as line ends), all marked false
// so that no match takes them.
std::string search_text(const TextEditor& core, std::vector<bool>* plain) {
  const std::u16string& text = core.document()->text;
  const std::size_t n = std::size_t(std::max(core.size(), 0));
  std::string out(n, ' ');
  plain->assign(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c == kPgParagraphEnd || c == kPgLineBreak) out[i] = '\r';
    if (c < 32 || c == kPgEmbedChar) continue;
    char byte = 0;
    // A character counts as text just when it converts to exactly one byte without the default
    // character. Best fit is switched off so that a lookalike letter cannot stand in for one the
    // code page lacks and then match the pattern.
    BOOL defaulted = FALSE;
    const WCHAR w = WCHAR(c);
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &w, 1, &byte, 1, nullptr, &defaulted) !=
            1 ||
        defaulted != 0) {
      continue;
    }
    out[i] = byte;
    (*plain)[i] = true;
  }
  return out;
}

// The product is taken in 64 bits, as a large coordinate times 2400 would overflow 32. The
// division cuts toward zero: 110 units at 96 dots an inch are 4.4 and give 4, and -110 gives -4.
int32_t scale(int32_t v, int64_t to, int64_t from) {
  return from == 0 ? v : int32_t(int64_t(v) * to / from);
}

}  // namespace

std::size_t BookEdit_PaigeGlobalSize() { return 64; }

// The block must hold at least the four bytes of the mark. With no block the window registration
// is skipped too.
void BookEdit_StartupPaige(void* globals) {
  if (globals == nullptr) return;
  std::memcpy(globals, &kStartedMark, sizeof kStartedMark);
  BookEditWindow_Register();
}

void BookEdit_ShutdownPaige(void* globals) {
  if (globals != nullptr) std::memset(globals, 0, sizeof kStartedMark);
}

// The callbacks are copied, so the caller's struct may go afterwards; the record is kept as a bare
// pointer and handed back to the callbacks. Resolutions below 1 are raised to 1, because the
// rectangle conversions scale by them. The caller ends the editor with BookEdit_Delete.
BookEditor* BookEdit_New(void* globals, const BookEditInstanceCallbacks* callbacks, void* record,
                         int32_t dpi_x, int32_t dpi_y) {
  (void)globals;
  auto* e = new BookEditor;
  e->dpi_x = std::max(dpi_x, 1);
  e->dpi_y = std::max(dpi_y, 1);
  e->core = std::make_unique<TextEditor>(e->dpi_y);
  if (callbacks != nullptr) e->callbacks = *callbacks;
  e->record = record;
  return e;
}

void BookEdit_Delete(BookEditor* editor) {
  if (editor == nullptr) return;
  BookEditWindow_Detach(editor);
  delete editor;
}

void BookEdit_DeleteAll(BookEditor* editor) {
  if (editor == nullptr) return;
  editor->core->SetRtf("{\\rtf1\\ansi }");
}

// The length is an upper limit: reading stops at the first zero byte, so 100 passed with a
// 20-character string reads 20. A negative length reads nothing. Returns 0 without an editor or
// text, 2 when the core reports the text damaged, else 1.
int32_t BookEdit_SetText(BookEditor* editor, const char* text, long length, HDC) {
  if (editor == nullptr || text == nullptr) return 0;
  const std::size_t n = strnlen(text, std::size_t(std::max(length, 0L)));
  const int status = editor->core->SetRtf(std::string_view(text, n));
  editor->damaged = status == kTextDamaged;
  BookEditWindow_Refresh(editor);
  return editor->damaged ? 2 : 1;
}

// Keeps the RTF in text_out so that BookEdit_FinishGetText hands over the very text that was
// measured, even if the document changes in between. The length leaves out the ending zero: for
// 500 the caller needs a buffer of 501 bytes.
long BookEdit_StartGetText(BookEditor* editor) {
  if (editor == nullptr) return 0;
  editor->text_out = editor->core->GetRtf();
  return long(editor->text_out.size());
}

void BookEdit_FinishGetText(BookEditor* editor, char* buffer, long size) {
  if (editor == nullptr || buffer == nullptr || size <= 0) return;
  // Without a text kept by BookEdit_StartGetText the RTF is made here. A buffer too small gets the
  // beginning of the text, still ended by a zero.
  if (editor->text_out.empty()) editor->text_out = editor->core->GetRtf();
  const std::size_t n = std::min(editor->text_out.size(), std::size_t(size - 1));
  std::memcpy(buffer, editor->text_out.data(), n);
  buffer[n] = '\0';
  editor->text_out.clear();
}

int32_t BookEdit_SetScrapbookData(BookEditor* editor, const uint8_t* list, std::size_t length) {
  if (editor == nullptr) return 0;
  const bool taken = editor->core->SetPictureList(list, length);
  if (taken) BookEditWindow_Refresh(editor);
  return taken ? 1 : 0;
}

long BookEdit_GetScrapbookDataLength(BookEditor* editor) {
  return editor != nullptr ? long(editor->core->GetPictureList().size()) : 0;
}

// The list is built anew here and in BookEdit_GetScrapbookDataLength, so the document must not
// change between the two calls if the length is to fit. At most size bytes are copied, with no
// ending zero.
void BookEdit_GetScrapbookData(BookEditor* editor, uint8_t* buffer, long size) {
  if (editor == nullptr || buffer == nullptr || size <= 0) return;
  const std::vector<uint8_t> list = editor->core->GetPictureList();
  std::memcpy(buffer, list.data(), std::min(list.size(), std::size_t(size)));
}

void BookEdit_GVXRectToPaigeRect(BookEditor* editor, const RECT* from, RECT* to) {
  if (editor == nullptr || from == nullptr || to == nullptr) return;
  *to = RECT{scale(from->left, editor->dpi_x, kProgramUnitsPerInch),
             scale(from->top, editor->dpi_y, kProgramUnitsPerInch),
             scale(from->right, editor->dpi_x, kProgramUnitsPerInch),
             scale(from->bottom, editor->dpi_y, kProgramUnitsPerInch)};
}

// The way back does not restore what the first conversion cut off: 110 units become 4 dots at 96
// an inch, and 4 dots become 100 units.
void BookEdit_PaigeRectToGVXRect(BookEditor* editor, const RECT* from, RECT* to) {
  if (editor == nullptr || from == nullptr || to == nullptr) return;
  *to = RECT{scale(from->left, kProgramUnitsPerInch, editor->dpi_x),
             scale(from->top, kProgramUnitsPerInch, editor->dpi_y),
             scale(from->right, kProgramUnitsPerInch, editor->dpi_x),
             scale(from->bottom, kProgramUnitsPerInch, editor->dpi_y)};
}

// The edges are converted first and subtracted afterwards, so the width follows their rounding: 70
// to 130 at 96 dots an inch gives dots 2 to 5, a width of 3, though 60 units alone would give 2.
// The position of the page is dropped.
void BookEditor_UsePage(BookEditor* editor, const RECT& page_units) {
  RECT dots{};
  BookEdit_GVXRectToPaigeRect(editor, &page_units, &dots);
  editor->core->SetPageSize(dots.right - dots.left, dots.bottom - dots.top);
}

int32_t BookEdit_GetNumberOfPages(BookEditor* editor, HDC, const RECT* page_rect) {
  if (editor == nullptr) return 0;
  // The size stays set in the core after the call; without a rectangle the pages are counted at
  // the size set before.
  if (page_rect != nullptr) BookEditor_UsePage(editor, *page_rect);
  return editor->core->PageCount();
}

// The core calls this for its pictures during DrawPage, with the editor as data. An embed whose
// data is not exactly one picture entry long is passed over.
void BookEditor_DrawPicture(void* data, HDC dc, int32_t, const PgEmbed& embed, const RECT& box) {
  auto* e = static_cast<BookEditor*>(data);
  if (e->callbacks.draw_picture == nullptr || embed.data.size() != kPicEntryBytes) return;
  // The host draws in the frame rectangle where the picture stands on this device.
  PicEntry entry{};
  // The frame is set in a copy, so drawing on one device never alters the picture's frame in the
  // document.
  std::copy_n(embed.data.begin(), kPicEntryBytes, entry.begin());
  PicEntry_SetFrame(&entry, PgRect{box.left, box.top, box.right, box.bottom});
  e->callbacks.draw_picture(e, e->record, entry.data(), dc, nullptr,
                            e->drawing_selection == &embed ? 1 : 0);
}

void BookEdit_PrintPage(BookEditor* editor, HDC dc, const RECT* page_rect, int32_t page) {
  if (editor == nullptr || dc == nullptr) return;
  // Pages are numbered from 1 outside and from 0 in the core. Zero and negative numbers print the
  // first page, numbers past the last print nothing.
  const int32_t index = std::max(page, 1) - 1;
  if (index >= editor->core->PageCount()) return;
  POINT origin{};
  GetWindowOrgEx(dc, &origin);
  // Moving the window origin back by the rectangle's corner shifts the page onto it: with origin 0
  // and left 50 the origin becomes -50, and x 0 of the page lands where 50 was. RestoreDC gives
  // the host its own origin back.
  const int saved = SaveDC(dc);
  if (page_rect != nullptr)
    SetWindowOrgEx(dc, origin.x - page_rect->left, origin.y - page_rect->top, nullptr);
  editor->core->DrawPage(dc, index, 1.0, BookEditor_DrawPicture, editor);
  RestoreDC(dc, saved);
}

intptr_t BookEdit_DoModalWindow(BookEditor* editor, HWND parent, const char* title,
                                const RECT* placement, const BookEditWindowCallbacks* callbacks,
                                void* record, int read_only) {
  if (editor == nullptr) return 0;
  // Without callbacks those of an earlier call stay, while the record and the read-only state are
  // replaced each time. All are set before the window opens.
  if (callbacks != nullptr) editor->window_callbacks = *callbacks;
  editor->window_record = record;
  editor->core->set_read_only(read_only != 0);
  HWND window = BookEditWindow_Open(editor, parent, title != nullptr ? title : "",
                                    placement != nullptr ? *placement : RECT{10, 10, 620, 460});
  return reinterpret_cast<intptr_t>(window);
}

// Returns 1 when the pass ends with nothing more to ask, or cannot be made, and 0 when the user
// cancels or, in the asking mode (1, 0), a questioned word is found.
int32_t BookEdit_SpellCheck(BookEditor* editor, intptr_t window, int mode_a, int mode_b) {
  if (editor == nullptr || editor->callbacks.spell_block == nullptr) return 1;
  TextEditor& core = *editor->core;
  HWND owner = reinterpret_cast<HWND>(window);
  if (mode_a == 1 && mode_b == 0) {
    // The book's walk asks only whether the text holds a questioned word: 0 stops it there.
    std::string block = char_aligned(core, 0);
    block.push_back('\0');
    long position = 0, length = 0;
    const int found =
        editor->callbacks.spell_block(block.data(), long(block.size()), &position, &length);
    return found == kSpellNothingQuestioned || found < 0 || length <= 0 ? 1 : 0;
  }
  // One questioned word at a time: the dialog changes the word in its own buffer, and the
  // word alone is replaced in the document, so that the formats around it stay.
  int32_t from = 0;
  while (from < core.size()) {
    // The block is built anew each round because a replacement moves the text behind it. The
    // position found counts from the block's start: from 10 and position 5 give 15 in the
    // document.
    std::string block = char_aligned(core, from);
    block.push_back('\0');
    long position = 0, length = 0;
    const int found =
        editor->callbacks.spell_block(block.data(), long(block.size()), &position, &length);
    if (found == kSpellNothingQuestioned || found < 0 || length <= 0) return 1;
    const int32_t at = from + int32_t(position);
    if (at < from || at + length > core.size()) return 1;
    if (editor->callbacks.spell_text == nullptr) return 1;
    char word[kSpellWordBuffer] = {};
    const std::size_t n = std::min<std::size_t>(std::size_t(length), sizeof word - 1);
    std::memcpy(word, block.data() + position, n);
    const std::string before(word);
    const int answer = editor->callbacks.spell_text(owner, word, kSpellWordBuffer);
    // Words already replaced stay replaced after Cancel.
    if (answer == kSpellCancel) return 0;
    const std::string after(word, strnlen(word, sizeof word));
    int32_t next = at + int32_t(length);
    if (after != before && !core.read_only()) {
      core.SetSelection(at, at + int32_t(length));
      std::u16string wide(after.size(), u'\0');
      const int w = MultiByteToWideChar(1252, 0, after.data(), int(after.size()),
                                        reinterpret_cast<WCHAR*>(wide.data()), int(wide.size()));
      wide.resize(std::size_t(std::max(w, 0)));
      if (wide.empty()) {
        core.DeleteBack();
      } else {
        core.Type(wide);
      }
      // A three-letter word at 15 replaced by five letters continues at 20, so the new word is not
      // questioned again.
      next = at + int32_t(wide.size());
    }
    // Moves on by at least one character: a word deleted right at from leaves next equal to from,
    // and the loop would otherwise stand still.
    from = std::max(next, from + 1);
  }
  BookEditWindow_Refresh(editor);
  return 1;
}

// Returns 8 or 16 when the search box ended the search with that choice, else 0. The parameters
// replacement and location carry char pointers; a null replacement makes this a search without
// changes.
int32_t BookEdit_SearchReplace(BookEditor* editor, HWND frame, int32_t* options, int32_t* action,
                               int32_t* found, int32_t* changed, int16_t* replacements,
                               intptr_t replacement, intptr_t location, char* pattern, int save) {
  if (editor == nullptr || editor->callbacks.match_text == nullptr || pattern == nullptr ||
      pattern[0] == '\0' || options == nullptr || action == nullptr) {
    return 0;
  }
  TextEditor& core = *editor->core;
  const char* with = reinterpret_cast<const char*>(replacement);
  const std::u16string wide_with = with != nullptr ? ansi_to_wide(with) : std::u16string();
  const auto* place = reinterpret_cast<const char*>(location);
  std::vector<bool> plain;
  std::string text = search_text(core, &plain);
  const int32_t length = int32_t(std::strlen(pattern));
  bool replaced = false;
  int32_t result = 0;
  int32_t position = 0;
  for (;;) {
    int32_t at = 0;
    // The matcher has to move position past its match itself: when a match is left unreplaced, the
    // loop comes back here without touching position.
    if (editor->callbacks.match_text(text.c_str(), pattern, *options, &position, &at) == 0) break;
    if (at < 0 || at + length > int32_t(text.size())) break;
    // A match over a picture or a paragraph break is not a match of its words.
    if (!std::all_of(plain.begin() + at, plain.begin() + at + length, [](bool b) { return b; })) {
      position = at + 1;
      continue;
    }
    if (found != nullptr) *found = 1;
    int32_t choice = *action;
    // Action 4 replaces without asking. The box's answer is written back to action, so answering 4
    // once lets all later matches go through unasked.
    if (choice != 4) {
      if (editor->callbacks.search_box == nullptr) break;
      core.SetSelection(at, at + length);
      BookEditWindow_Refresh(editor);
      choice = editor->callbacks.search_box(frame, text.data(), uint32_t(at), pattern,
                                            const_cast<char*>(with), place, options);
      *action = choice;
    }
    if (choice == 8 || choice == 16) {
      result = choice;
      break;
    }
    // Choices 2 and 4 replace this match; other answers go on to the next one.
    if ((choice != 2 && choice != 4) || core.read_only() || with == nullptr) continue;
    // The words alone are replaced: the formats around them stay.
    core.SetSelection(at, at + length);
    const bool done = wide_with.empty() ? core.DeleteBack() : core.Type(wide_with);
    if (!done) continue;
    replaced = true;
    if (changed != nullptr) *changed = 1;
    if (replacements != nullptr) *replacements = int16_t(*replacements + 1);
    // The text the matcher reads follows the document: the code page keeps one byte a character.
    text.replace(std::size_t(at), std::size_t(length), wide_to_ansi(wide_with));
    // The marks must stay as long as the text, since the next match is checked against them by the
    // same offsets.
    plain.erase(plain.begin() + at, plain.begin() + at + length);
    plain.insert(plain.begin() + at, wide_with.size(), true);
    // Searching resumes behind the new words: three letters at 10 replaced by five continue at 15.
    // Replacing "a" by "aa" would otherwise find its own result for ever.
    position = at + int32_t(wide_with.size());
  }
  core.SetSelection(0, 0);
  // Saving happens once, after the loop, and also when the user stopped early, provided something
  // was replaced. The host prepares its text object before save_text runs.
  if (replaced && save != 0 && editor->callbacks.save_text != nullptr) {
    if (editor->callbacks.prepare_text_object != nullptr)
      editor->callbacks.prepare_text_object(editor->record);
    editor->callbacks.save_text(editor, editor->record);
  }
  BookEditWindow_Refresh(editor);
  return result;
}

// The core still belongs to the editor; the pointer is good until BookEdit_Delete.
TextEditor* BookEdit_Core(BookEditor* editor) {
  return editor != nullptr ? editor->core.get() : nullptr;
}

HWND BookEdit_Window(BookEditor* editor) { return editor != nullptr ? editor->window : nullptr; }

void* BookEdit_Record(BookEditor* editor) { return editor != nullptr ? editor->record : nullptr; }
