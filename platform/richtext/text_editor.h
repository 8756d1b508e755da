// The editing core of the book text editor: one document with a caret and a selection, typing,
// deleting and keyboard moves, character and paragraph formats, undo, the clipboard as plain
// text and rich text, files in and out, the host's pictures placed in the text, and the pages
// the text takes. Nothing here draws a window: the editing window (platform/richtext/booktext/)
// and the tests drive it alike.
//
// Pictures: the host keeps a list of picture references (a 32-bit count, then 32-byte entries;
// the host says what an entry means, the editor only reads and writes the frame rectangle at
// bytes 16-31). Each picture stands in the text as one character whose embedded item (kind
// kPgEmbedBookPicture) carries its entry, so that it flows, moves and is deleted with the text.
// In the rich text a picture is the word \gvxpic n, n its place in the list; the list that goes
// with the text is the pictures in text order.
//
// Invariants: (1) 0 <= anchor, caret <= text size; (2) every picture embed carries 32 bytes;
// (3) the undo steps hold documents the editor had, newest last, at most kMaxUndo of them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/richtext/document.h"
#include "platform/richtext/page_layout.h"
#include "platform/win/types.h"

constexpr int32_t kPgEmbedBookPicture = 40;
constexpr std::size_t kPicEntryBytes = 32;
constexpr std::uint32_t kMaxPictures = 100;
using PicEntry = std::array<uint8_t, kPicEntryBytes>;

// The frame rectangle of an entry (bytes 16-31, four signed 32-bit values).
PgRect PicEntry_Frame(const PicEntry& entry);
void PicEntry_SetFrame(PicEntry* entry, const PgRect& frame);

// Text of a clipboard format (the clipboard open): its bytes up to the first zero, at most
// `limit`; and a format put as a zero-terminated block.
std::string PgClipboard_Get(UINT format, std::size_t limit);
bool PgClipboard_Put(UINT format, const std::string& bytes);

// File formats of Insert File and Save Text As (the import and export format codes).
constexpr int kTextFormatPlain = 1;
constexpr int kTextFormatRtf = 2;
constexpr int kTextFormatEngineDoc = 3;  // the document's own file form
constexpr int kTextFormatHtml = 4;

// Answers of SetRtf.
constexpr int kTextLoaded = 0;
constexpr int kTextDamaged = 1;  // the text was cut short or broken: what could be read is kept

class TextEditor {
 public:
  static constexpr std::size_t kMaxUndo = 100;

  // `dots_per_inch`: the resolution document units count in (the editor's device).
  explicit TextEditor(int32_t dots_per_inch = 96);
  ~TextEditor();
  TextEditor(const TextEditor&) = delete;
  TextEditor& operator=(const TextEditor&) = delete;

  pg_ref document() const { return doc_; }
  int32_t resolution() const { return doc_->resolution; }
  int32_t size() const { return pgTextSize(doc_); }
  std::string PlainTextUtf8() const { return pgTextUtf8(doc_); }

  // ---- Content.
  // The document becomes the rich text (pictures without their entries until SetPictureList).
  // Clears undo and the modified mark.
  int SetRtf(std::string_view rtf);
  std::string GetRtf() const;
  // Plain text with CR LF line ends, in the program's code page.
  std::string GetPlainText() const;
  void Clear();
  bool modified() const { return modified_; }
  void set_modified(bool on) { modified_ = on; }
  bool read_only() const { return read_only_; }
  void set_read_only(bool on) { read_only_ = on; }

  // ---- Pictures.
  // Gives the pictures in the text their entries, in order. False, changing nothing, when the
  // bytes do not hold what their count says or the count passes kMaxPictures.
  bool SetPictureList(const uint8_t* bytes, std::size_t size);
  std::vector<uint8_t> GetPictureList() const;
  int32_t PictureCount() const;
  // A picture at the caret in place of the selection; false when read-only or the list is full.
  bool InsertPicture(const PicEntry& entry);
  // The picture the selection is (exactly one picture character), else -1; its entry.
  int32_t SelectedPicture(PicEntry* entry = nullptr) const;
  // Replaces the entry of the picture at `offset` (its size follows the new frame).
  bool SetPictureAt(int32_t offset, const PicEntry& entry);

  // ---- Caret and selection.
  int32_t caret() const { return caret_; }
  int32_t anchor() const { return anchor_; }
  int32_t selection_begin() const { return std::min(anchor_, caret_); }
  int32_t selection_end() const { return std::max(anchor_, caret_); }
  bool has_selection() const { return anchor_ != caret_; }
  void SetSelection(int32_t anchor, int32_t caret);
  void SelectAll() { SetSelection(0, size()); }

  // ---- Editing. Each answers false when nothing changed (read-only, nothing to delete).
  // Typing: text in place of the selection; typing runs join into one undo step.
  bool Type(std::u16string_view text);
  bool TypeUtf8(std::string_view text);
  bool DeleteBack();
  bool DeleteForward();
  // The keys of an editing window: arrows, Home, End, Page Up/Down (with Shift to select and
  // Ctrl for words and the document's ends), Backspace, Delete, Return, Tab and the Ctrl
  // shortcuts (A, B, I, U, Z, C, X, V). Answers whether the key was the editor's.
  bool KeyDown(int virtual_key, bool shift, bool ctrl, HWND clipboard_owner = nullptr);
  bool Char(char16_t c);

  // ---- Formats: on the selection, or with none on what is typed next at the caret.
  bool SetFlag(uint32_t flag, bool on);
  bool ToggleFlag(uint32_t flag);
  bool SetFont(const std::string& face);
  bool SetPointSize(int32_t points);
  bool SetColor(uint32_t color);  // 0x00BBGGRR
  // The paragraphs the selection touches.
  bool SetAlignment(int32_t alignment);
  // What the caret stands in: the style typing would use, its font, the paragraph's alignment.
  PgStyle CaretStyle() const;
  std::string CaretFont() const;
  int32_t CaretAlignment() const;

  // ---- Undo.
  bool CanUndo() const { return !undo_.empty(); }
  bool Undo();

  // ---- The clipboard: "Rich Text Format" and text.
  bool Copy(HWND owner);
  bool Cut(HWND owner);
  bool Paste(HWND owner);

  // ---- Files, by format code (kTextFormat...). 0 or the filter's error.
  int InsertFile(const char* path, int format);
  int SaveFile(const char* path, int format) const;

  // ---- Pages. The text area of a page, in document units; a change lays the text out again.
  void SetPageSize(int32_t width, int32_t height);
  int32_t page_width() const { return page_width_; }
  int32_t page_height() const { return page_height_; }
  int32_t PageCount();
  PgLayout& layout();
  // How many times the whole text was laid out (edits lay it out from where they changed it).
  int whole_layouts() const { return whole_layouts_; }
  // Page `page` (0 the first) on `dc`, `scale` logical units a document unit, with the text
  // area's top left at the context's origin. Pictures go through the hook.
  void DrawPage(HDC dc, int32_t page, double scale, PgLayout::EmbedHook hook, void* data);
  // The caret's page and box (document units: x, top, x, bottom).
  bool CaretBox(int32_t* page, PgRect* box);
  // The offset nearest to (x, y) of `page`, document units.
  int32_t HitTest(int32_t page, int32_t x, int32_t y);
  // The page and line index holding `offset`.
  bool FindLine(int32_t offset, int32_t* page, int32_t* line);

 private:
  struct Step {
    pg_ref doc;
    int32_t anchor, caret;
  };
  // A range of text changed: [begin, old_end) of the text before became [begin, new_end).
  struct Dirty {
    int32_t begin, old_end, new_end;
  };
  void Remember(bool typing);
  // A change the whole text is laid out again for, and one it is laid out again from where
  // the change began (what typing and deleting do).
  void Changed();
  void TextChanged(int32_t begin, int32_t old_end, int32_t new_end);
  bool Relayout(const Dirty& dirty);
  void ReplaceSelection(pg_ref from);  // takes `from` over
  bool MoveCaret(int32_t to, bool extend);
  int32_t WordLeft(int32_t from) const;
  int32_t WordRight(int32_t from) const;
  int32_t VerticalMove(int32_t lines);
  // Applies `change` to every style in [begin, end).
  template <typename Change>
  bool ChangeStyles(Change change);

  pg_ref doc_;
  int32_t anchor_ = 0, caret_ = 0;
  bool modified_ = false;
  bool read_only_ = false;
  bool typing_ = false;             // the last step was typing: more typing joins it
  std::optional<PgStyle> pending_;  // a format chosen with no selection, for what is typed next
  std::vector<Step> undo_;
  int32_t page_width_, page_height_;
  std::unique_ptr<PgLayout> layout_;
  bool layout_valid_ = false;
  std::optional<Dirty> dirty_;  // while the layout is not valid: it is only this change behind
  pg_ref laid_doc_ = nullptr;   // the document the layout was built over
  std::unique_ptr<PgLayout> scratch_;  // the changed paragraphs laid out alone
  int whole_layouts_ = 0;
  int32_t goal_x_ = -1;  // the column Up and Down keep, twips
};
