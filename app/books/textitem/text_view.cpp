// The text item view (kind 46) and its editing window: the host side of the book text editor.
#include "app/books/textitem/text_view.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/books/book_print.h"
#include "app/books/book_store.h"
#include "app/books/book_text_view.h"
#include "app/books/book_view.h"
#include "app/books/textitem/text_pic.h"
#include "app/names/style_access.h"
#include "app/reports/narrative/gen_report.h"
#include "app/richtext/notes.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/replace/srch_rpl.h"
#include "app/sources/spell/spell.h"
#include "app/store/family_file.h"
#include "app/store/object_store.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/print_dialogs.h"
#include "app/views/print/print_job.h"
#include "app/views/textfmt/text_format.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/richtext/booktext/book_edit.h"
#include "platform/win/dc.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

const char kTextViewDefaultDocument[] =
    "{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0\\fnil System;}{\\f1\\froman Times New Roman;}}"
    "{\\colortbl\\red0\\green0\\blue0;}{\\stylesheet{\\s0\\fs24 Normal Text;}}\\pard "
    "\\f0\\fs24{\\f1\\fs18}}";

namespace {

constexpr char kSection[] = "Preferences";
constexpr int kDefaultDpi = 120;
constexpr std::int64_t kUnitsPerInch = 2400;
// A page when the view has none yet: 6.5 by 9 inches of text.
constexpr RECT kFirstPage{0, 0, 15600, 21600};
constexpr std::uint16_t kAllocTag = 406;
constexpr int kHelpText = 1;

struct Library {
  std::vector<unsigned char> globals;
  BookEditWindowCallbacks window_table{};
  BookEditInstanceCallbacks instance_table{};
  bool started = false;
};
void fill_tables(Library& l);
// The tables are filled once, whoever asks first: a tool that renders books starts the view
// kinds without the program's start-up.
Library& library() {
  static Library l = [] {
    Library made;
    fill_tables(made);
    return made;
  }();
  return l;
}

// The one editing window: its record and the view window made for it.
struct Modal {
  TextViewRecord* record = nullptr;
  HWND window = nullptr;
};
Modal& modal() {
  static Modal m;
  return m;
}

TextViewRecord* record_of(void* record) { return static_cast<TextViewRecord*>(record); }

bool is_record(const ViewState* v) {
  if (v == nullptr || !View_IsState(v)) return false;
  const auto* r = reinterpret_cast<const TextViewRecord*>(v);
  return r->size == kTextViewSize && r->tag[0] == 'T' && r->tag[1] == 'E';
}

std::uint16_t item_of(const TextViewRecord* r) {
  return static_cast<std::uint16_t>(r->head.bookItemIndex);
}

// ---- Page geometry (instance slot 4, also the host's own).

void page_rects(TextViewRecord* r, RECT* page, RECT* content, int32_t* top, int32_t* bottom) {
  const ViewState& v = r->head;
  const LONG width = v.bodyWidth != 0 ? LONG(v.bodyWidth) : kFirstPage.right;
  const LONG height = v.bodyHeight != 0 ? LONG(v.bodyHeight) : kFirstPage.bottom;
  if (page != nullptr) *page = RECT{0, 0, width, height};
  if (content != nullptr) *content = RECT{0, 0, width, height};
  if (top != nullptr) *top = 0;
  if (bottom != nullptr) *bottom = 0;
}

int32_t get_page_rects(BookEditor*, void* record, RECT* page, RECT* content, int32_t* top,
                       int32_t* bottom) {
  page_rects(record_of(record), page, content, top, bottom);
  return 0;
}

int32_t screen_dpi(HWND window) {
  HDC dc = GetDC(window);
  if (dc == nullptr) return kDefaultDpi;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(window, dc);
  return dpi > 0 ? dpi : kDefaultDpi;
}

void count_pages(TextViewRecord* r) {
  if (r->editor == nullptr) return;
  RECT page{};
  page_rects(r, &page, nullptr, nullptr, nullptr);
  const int32_t count = std::max(1, BookEdit_GetNumberOfPages(r->editor, nullptr, &page));
  r->head.pagesAcross = 1;
  r->head.pagesDown = std::uint32_t(count);
}

// ---- Window callbacks.

void save_placement(const RECT& placement) {
  if (placement.bottom < 0) {
    Ini_PutBool(kSection, "TextEdWindowMax", 1);
    return;
  }
  Ini_PutBool(kSection, "TextEdWindowMax", 0);
  Ini_PutInt(kSection, "TextEdWindowLeft", placement.left);
  Ini_PutInt(kSection, "TextEdWindowRight", placement.right);
  Ini_PutInt(kSection, "TextEdWindowTop", placement.top);
  Ini_PutInt(kSection, "TextEdWindowBottom", placement.bottom);
}

int32_t on_editor_close(intptr_t, intptr_t, RECT* placement, intptr_t) {
  if (placement != nullptr) save_placement(*placement);
  HWND window = modal().window;
  modal().window = nullptr;
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
  if (modal().record != nullptr) modal().record->editor_window = 0;
  Help_PopContext();
  return 0;
}

// Our editor has no Find of its own: it searches only when a run of the frame's Find and
// Replace hands it a text item (TextView_SearchReplace), so it never asks for the frame's search
// state nor starts one.
int32_t get_search_state(HWND, int32_t* a, int32_t* b, int32_t* c) {
  if (a != nullptr) *a = 0;
  if (b != nullptr) *b = 0;
  if (c != nullptr) *c = 0;
  return 0;
}

int32_t set_search_state(HWND, int32_t, int32_t, int32_t, int32_t, void*) { return 0; }

int32_t on_page_setup(HWND window, intptr_t, void* record) {
  int32_t result = 0;
  Help_PushContext(0);
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { result = Print_PageSetup(window, &record_of(record)->head); });
  if (code != 0) {
    ErrorClear();
    result = 0;
  }
  Help_PopContext();
  return result;
}

int32_t on_no_op(intptr_t, intptr_t, intptr_t) { return 0; }

int32_t get_screen_dc(BookEditor*, void* record, HDC* dc) {
  TextViewRecord* r = record_of(record);
  if (dc != nullptr) *dc = r->head.dc != nullptr ? G32_HDC(r->head.dc) : nullptr;
  return 0;
}

int32_t on_print(HWND window, intptr_t, void* record) {
  TextViewRecord* r = record_of(record);
  Help_PushContext(0);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (r->window != nullptr) SendMessage(r->window, kMsgViewRebuild, 0, 0);
    Print_Command(&r->head, window, false);
  });
  if (code != 0) ErrorClear();
  Help_PopContext();
  return 0;
}

int32_t on_help(intptr_t, intptr_t, intptr_t) {
  FrameDoc* owner = modal().record != nullptr ? modal().record->owner : nullptr;
  HWND main = owner != nullptr ? owner->owner : nullptr;
  if (main != nullptr) PostMessage(main, RegisterWindowMessage("GvxHelpRequest"), 0, 0);
  return 0;
}

int32_t on_format(HWND window, intptr_t, void* record) {
  TextViewRecord* r = record_of(record);
  FamilyFile* file = TextView_File(r);
  HDC dc = r->head.dc != nullptr ? G32_HDC(r->head.dc) : nullptr;
  const int changed = TextFormat_Dialog(window, r->head.styleSet, kStyleSetTextView, &file, dc,
                                        TextFormatScope{}, r->head.items.fontSizeOverride, 0);
  if (changed != 0) View_Rebuild(&r->head);
  return changed != 0 ? 1 : 0;
}

int32_t on_clipboard(HWND window) {
  RtfClipboardKludge(window, 1);
  return 0;
}

int32_t on_commit_view(HWND window, intptr_t, void* record) {
  TextViewRecord* r = record_of(record);
  FamilyFile* file = TextView_File(r);
  if (file == nullptr) return 0;
  StyleSet displaced = 0;
  BookView_GetSavedState(file, window, r->head.styleSetIndex, kBookLeaveKeep, &displaced);
  if (displaced != 0) Style_FreeSet(file, &displaced);
  return 0;
}

// ---- Instance callbacks.

int32_t on_progress(intptr_t a, intptr_t b, intptr_t c) {
  WaitBox(std::uint32_t(a), std::uint32_t(b), int(c));
  return 0;
}

int32_t spell_block(char* text, long size, long* position, long* length) {
  return int16_t(Spell_CheckBlock(text, size, position, length));
}

int32_t spell_text(HWND owner, char* text, long size) {
  Help_PushContext(0);
  const int result = Spell_CheckText(owner, text, size);
  Help_PopContext();
  return result;
}

int32_t match_text(const char* text, const char* pattern, int32_t options, int32_t* position,
                   int32_t* match_start) {
  std::uint32_t at = std::uint32_t(std::max(*position, 0));
  std::uint32_t start = 0;
  if (!SrchRpl_Match(text, pattern, options, &at, &start)) return 0;
  *position = int32_t(at);
  *match_start = int32_t(start);
  return 1;
}

int32_t search_box(HWND window, char* text, std::uint32_t match_start, char* pattern,
                   char* replacement, const char* location, int32_t* options) {
  Help_PushContext(0);
  const int32_t action =
      SrchRpl_BoxForEditor(window, text, match_start, pattern, replacement, location, options);
  Help_PopContext();
  return action;
}

// The text item a run of the frame's Find and Replace is searching now: the run's state, the
// file, the item's name for message 3194, and whether its text was refused.
struct SearchPass {
  SrchRplState* state = nullptr;
  FamilyFile* file = nullptr;
  const char* location = "";
  bool refused = false;  // the replaced text would not fit the item: nothing was written
};
SearchPass*& search_pass() {
  static SearchPass* pass = nullptr;
  return pass;
}

// A text replaced by the search is written in the run's one undo step; one that no longer fits
// the item's text is refused whole (message 3194), as the other items of the run are, since
// storing it would cut its end.
bool search_may_store(FamilyFile* file, std::size_t length) {
  SearchPass* pass = search_pass();
  if (pass == nullptr || pass->file != file) return true;
  if (length > kNoteMaxChars) {
    pass->refused = true;
    const std::string text = std::string(String_Load(kMsgSrchRplTooLong)) + "\n\n" + pass->location;
    MessageBox(pass->state->parent, text.c_str(), kSrchRplCaption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (pass->state->undo_armed != 0) {
    pass->state->undo_armed = 0;
    if (DB_GetNoUndo(file) == 0) {
      Undo_Begin(file, kUndoOpSearchReplace);
      DB_SetNoUndo(file, 1);
    }
  }
  return true;
}

void on_undo(void* record) {
  TextViewRecord* r = record_of(record);
  FamilyFile* file = TextView_File(r);
  if (file == nullptr) return;
  Undo_Toggle(file);
  TextView_LoadText(r, false);
}

// The item's text as it is stored now is kept aside before the editor writes it again, so that
// Undo of the step brings it back (the object store keeps one copy a step).
void prepare_text_object(void* record) {
  TextViewRecord* r = record_of(record);
  FamilyFile* file = TextView_File(r);
  if (file == nullptr || DB_IsReadOnly(file)) return;
  ObjStore_CopyToTemp(file, BookItem_GetTextObject(file, r->head.book, item_of(r)));
}

void fill_tables(Library& l) {
  BookEditWindowCallbacks& w = l.window_table;
  w.on_close = on_editor_close;
  w.save_text = TextView_SaveText;
  w.get_search_state = get_search_state;
  w.set_search_state = set_search_state;
  w.page_setup = on_page_setup;
  w.no_op = on_no_op;
  w.get_screen_dc = get_screen_dc;
  w.print = on_print;
  w.insert_picture = TextPic_Insert;
  w.size_picture = TextPic_Size;
  w.refit_picture = TextPic_Refit;
  w.change_picture = TextPic_Properties;
  w.refit_picture2 = TextPic_Refit;
  w.help = on_help;
  w.format = on_format;
  w.clipboard = on_clipboard;
  w.commit_view = on_commit_view;
  BookEditInstanceCallbacks& i = l.instance_table;
  i.draw_picture = TextPic_Draw;
  i.progress = on_progress;
  i.draw_page_block = TextPic_DrawPageBlock;
  i.get_page_rects = get_page_rects;
  i.spell_block = spell_block;
  i.spell_text = spell_text;
  i.match_text = match_text;
  i.search_box = search_box;
  i.undo = on_undo;
  i.save_text = TextView_SaveText;
  i.prepare_text_object = prepare_text_object;
}

// ---- The window procedure.

void relayout(HWND window, TextViewRecord* r) {
  ViewState* v = &r->head;
  View_SetRedrawPending(window, true);
  count_pages(r);
  View_SetExtentPagesOf(v, v->bodyWidth, std::max<std::uint32_t>(1, v->pagesDown));
  View_Layout(window, false, v->zoom);
  View_SetRedrawPending(window, false);
  SendMessage(window, kMsgViewResized, 0, 0);
  View_UpdateStatusBar(v, true, true);
}

void draw_body(TextViewRecord* r) {
  ViewState* v = &r->head;
  if (Print_IsAborted()) Error(kErrCancelled, 0);
  if (v->dc == nullptr || r->editor == nullptr) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, &v->pageRect, 0);
  RECT page{};
  page_rects(r, &page, nullptr, nullptr, nullptr);
  RECT dots{};
  BookEdit_GVXRectToPaigeRect(r->editor, &page, &dots);
  // The editor's dots per inch: what one inch of the page is in its units.
  const RECT inch_units{0, 0, LONG(kUnitsPerInch), LONG(kUnitsPerInch)};
  RECT inch{};
  BookEdit_GVXRectToPaigeRect(r->editor, &inch_units, &inch);
  const int saved = GenRpt_MapToDots(&ctx, std::max<LONG>(1, inch.bottom));
  if (saved != 0) {
    HDC out = G32_HDC(ctx.dc);
    const RECT at{0, 0, dots.right - dots.left, dots.bottom - dots.top};
    BookEdit_PrintPage(r->editor, out, &at, int32_t(std::max<std::uint32_t>(1, v->page)));
    RestoreDC(out, saved);
  }
  DrawCtx_End(&ctx);
}

LRESULT on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  TextViewRecord* r = is_record(v) ? reinterpret_cast<TextViewRecord*>(v) : nullptr;
  if (r != nullptr) {
    r->window = window;
    v->styleSetIndex = kStyleSetTextView;
  }
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  if (r != nullptr && result != -1) {
    // A text that cannot be loaded fails the creation: the window goes (and its editor with
    // it), and the error stays pending for the creator to raise.
    ErrorFrame frame;
    if (frame.Run([&] {
          TextView_LoadText(r, true);
          relayout(window, r);
        }) != 0) {
      return -1;
    }
  }
  return result;
}

void fill(ViewState* view, FrameDoc* owner, int kind) {
  auto* r = new (view) TextViewRecord;
  TextView_InitState(r, owner, kind);
}

HWND create(ViewState* view, int, int) {
  return TextView_Create(reinterpret_cast<TextViewRecord*>(view));
}

// The list read from the item, checked, for the editor; empty when none is to be loaded.
std::vector<unsigned char> checked_list(TextViewRecord* r, FamilyFile* file) {
  const std::uint32_t book = r->head.book;
  const std::uint32_t length = BookItem_PictureRefsSize(file, book, item_of(r));
  if (length == 0) return {};
  std::vector<unsigned char> list(length + 1, 0);
  BookItem_ReadPictureRefs(file, book, item_of(r), list.data(), length);
  list.resize(length);
  if (!TextPic_CheckList(r->window, file, &list)) return {};
  return list;
}

}  // namespace

// ---- Start-up.

void TextView_Startup() {
  Library& l = library();
  if (l.started) return;
  l.globals.assign(BookEdit_PaigeGlobalSize(), 0);
  BookEdit_StartupPaige(l.globals.data());
  l.started = true;
}

void TextView_Shutdown() {
  Library& l = library();
  if (!l.started) return;
  BookEdit_ShutdownPaige(l.globals.data());
  l.globals.clear();
  l.started = false;
}

bool TextView_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(TextViewRecord);
  routines.fill = fill;
  routines.create = create;
  return View_RegisterKind(kViewKindTextEditor, routines);
}

void TextView_Unregister() { View_UnregisterKind(kViewKindTextEditor); }

void TextView_InitState(TextViewRecord* record, FrameDoc* owner, int kind) {
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  ViewState* v = &record->head;
  record->size = kTextViewSize;
  record->tag[0] = 'T';
  record->tag[1] = 'E';
  record->owner = owner;
  record->editor = nullptr;
  View_InitState(v, static_cast<std::uint16_t>(kind), owner);
  BookTextView_SetDocumentOptions(v);
  v->styleSetIndex = kStyleSetTextView;
}

HWND TextView_Create(TextViewRecord* record) {
  record->window = nullptr;
  View_CreateWindow(&record->head, TextView_WndProc);
  return record->window;
}

LRESULT TextView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return on_create(window, wparam, lparam);
  TextViewRecord* r = TextView_Record(window);
  if (r == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  switch (message) {
    case kMsgViewRebuild:
      relayout(window, r);
      return 0;
    case kMsgViewDrawBody:
      draw_body(r);
      return 0;
    case kMsgBookItemSpellCheck:
      return r->editor != nullptr ? TextView_SpellCheck(r->editor) : 1;
    case kMsgBookItemReplace:
      return r->editor != nullptr
                 ? TextView_SearchReplace(r->editor, reinterpret_cast<HWND>(lparam), r->head.book,
                                          item_of(r))
                 : 0;
    case kMsgViewTakesCommand:
      return (wparam == kCmdTextViewCopy || wparam == kCmdTextViewCopyExport) && lparam == 0 ? 1
                                                                                             : 0;
    case kMsgViewCurrentBox: {
      // The framework's Home and End: the first page, or the last.
      auto* query = reinterpret_cast<ViewLocation*>(lparam);
      if (query == nullptr || query->mode > 1) return 0;
      query->word = 1;
      query->page = query->mode == 0 ? 1 : std::max<std::uint32_t>(1, r->head.pagesDown);
      query->rect = RECT{0, 0, LONG(r->head.layoutWidth), LONG(r->head.layoutHeight)};
      return 1;
    }
    case WM_DESTROY: {
      const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
      r->window = nullptr;
      BookEditor* editor = r->editor;
      r->editor = nullptr;
      BookEdit_Delete(editor);
      return result;
    }
    default:
      break;
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

TextViewRecord* TextView_Record(HWND window) {
  ViewState* view = View_GetState(window);
  return is_record(view) ? reinterpret_cast<TextViewRecord*>(view) : nullptr;
}

TextViewRecord* TextView_ModalRecord() { return modal().record; }
HWND TextView_OpenEditorWindow() { return modal().window; }

FamilyFile* TextView_File(const TextViewRecord* record) {
  return record != nullptr && record->owner != nullptr ? record->owner->file : nullptr;
}

// ---- Loading and saving.

namespace {

// The item's text and picture list into the record's editor, and its pages counted.
void load_into_editor(TextViewRecord* r) {
  FamilyFile* file = TextView_File(r);
  // A view made for a book item that occupies the text items' settings (a book printing, the
  // Books window's item) reads that item.
  std::uint32_t occupied_book = 0;
  std::uint16_t occupied_slot = kNoSlot;
  if (r->head.bookItem == 0 &&
      BookView_GetItemRef(file, kStyleSetTextView, &occupied_book, &occupied_slot)) {
    r->head.bookItem = 1;
    r->head.book = occupied_book;
    r->head.bookItemIndex = occupied_slot;
  }
  const std::uint32_t book = r->head.book;
  const std::uint32_t length = BookItem_GetTextLength(file, book, item_of(r));
  int32_t loaded = 1;
  if (length != 0) {
    std::vector<char> text(length + 2, 0);
    WaitBox_Begin();
    BookItem_GetText(file, book, item_of(r), text.data(), text.size());
    WaitBox_SetLabel(kStrTextReading);
    BookEdit_DeleteAll(r->editor);
    loaded = BookEdit_SetText(r->editor, text.data(), long(std::strlen(text.data()) + 1), nullptr);
    WaitBox_End();
  } else {
    BookEdit_SetText(r->editor, kTextViewDefaultDocument, long(sizeof kTextViewDefaultDocument),
                     nullptr);
  }
  // A damaged text opens with what the import could read; it is written back only once edited.
  // The editing window's record is off screen too, but its user is told; a book's print is not.
  if (loaded == 2 && (r->head.offscreen == 0 || r == modal().record))
    MsgBox_StringId(r->window, kMsgTextDamaged, MB_OK | MB_ICONEXCLAMATION);
  const std::vector<unsigned char> list = checked_list(r, file);
  if (!list.empty() && BookEdit_SetScrapbookData(r->editor, list.data(), list.size()) != 0 &&
      !DB_IsReadOnly(file)) {
    // The cleared entries go back to the item at once, where the file can take them.
    TextPic_WriteList(r, file);
  }
  count_pages(r);
}

}  // namespace

void TextView_LoadText(TextViewRecord* r, bool create) {
  if (create) {
    if (r->editor != nullptr) BookEdit_Delete(r->editor);
    r->editor = nullptr;
    const int32_t dpi = r->window != nullptr ? screen_dpi(r->window) : kDefaultDpi;
    r->editor = BookEdit_New(library().globals.data(), &library().instance_table, r, dpi, dpi);
  }
  if (r->editor == nullptr || TextView_File(r) == nullptr) return;
  // An error while loading passes on; the editor made for this load goes with it.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { load_into_editor(r); });
  if (code == 0) return;
  if (create) {
    BookEditor* editor = r->editor;
    r->editor = nullptr;
    BookEdit_Delete(editor);
  }
  ErrorLongJmp(code);
}

int TextView_SaveText(BookEditor* editor, void* record) {
  TextViewRecord* r = record_of(record);
  FamilyFile* file = TextView_File(r);
  if (file == nullptr || editor == nullptr) return 0;
  if (DB_IsReadOnly(file)) {
    MsgBox_StringId(nullptr, kMsgTextReadOnly, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const long n = BookEdit_StartGetText(editor) + 1;
    std::vector<char> text(std::size_t(n), 0);
    BookEdit_FinishGetText(editor, text.data(), n);
    if (!search_may_store(file, std::strlen(text.data()))) return;
    BookItem_SetText(file, r->head.book, item_of(r), text.data());
    TextPic_WriteList(r, file);
  });
  if (code != 0) ErrorClear();
  return 0;
}

// ---- The editing window.

intptr_t TextView_Open(HWND frame, HWND parent, FamilyFile* file, std::uint32_t book,
                       std::uint16_t item) {
  if (file == nullptr) return 0;
  Modal& m = modal();
  if (m.window != nullptr) return m.record->editor_window;  // one editing window at a time
  if (m.record == nullptr) m.record = static_cast<TextViewRecord*>(operator new(kTextViewSize));
  TextViewRecord* r = m.record;
  TextView_InitState(r, Frame_GetDoc(frame), kViewKindTextEditor);
  r->head.offscreen = 1;
  r->head.bookItem = 1;
  r->head.book = book;
  r->head.bookItemIndex = item;
  if (FrameDoc* owner = r->owner; owner == nullptr || owner->file != file) return 0;
  m.window = TextView_Create(r);
  if (m.window == nullptr || r->editor == nullptr) {
    m.window = nullptr;
    return 0;
  }
  char title[513] = {};
  Book_GetItemName(file, book, item, title, sizeof title);
  RECT placement{Ini_GetInt(kSection, "TextEdWindowLeft", 10),
                 Ini_GetInt(kSection, "TextEdWindowTop", 10),
                 Ini_GetInt(kSection, "TextEdWindowRight", 620),
                 Ini_GetInt(kSection, "TextEdWindowBottom", 460)};
  if (Ini_GetBool(kSection, "TextEdWindowMax", 0) != 0) placement.bottom = -placement.bottom;
  Help_PushContext(kHelpText);
  r->editor_window =
      BookEdit_DoModalWindow(r->editor, parent, title, &placement, &library().window_table, r,
                             DB_IsReadOnly(file) ? 1 : 0);
  return r->editor_window;
}

void TextView_CloseEditor() {
  TextViewRecord* r = modal().record;
  if (modal().window == nullptr || r == nullptr) return;
  if (HWND window = BookEdit_Window(r->editor)) SendMessage(window, WM_CLOSE, 0, 0);
  // A window the editor no longer shows goes all the same, while the frame it names is alive.
  if (HWND view = modal().window) {
    modal().window = nullptr;
    DestroyWindow(view);
  }
}

int TextView_SpellCheck(BookEditor* editor) {
  const intptr_t window = modal().record != nullptr ? modal().record->editor_window : 0;
  return BookEdit_SpellCheck(editor, window, 1, 0);
}

int TextView_SpellCheckOpen() {
  if (modal().window == nullptr || modal().record == nullptr) return 1;
  TextViewRecord* r = modal().record;
  return BookEdit_SpellCheck(r->editor, r->editor_window, 0, 1) == 0 ? 1 : 0;
}

int TextView_SearchReplace(BookEditor* editor, HWND frame, std::uint32_t book, std::uint16_t item) {
  FrameState* frame_state = Frame_GetState(frame);
  TextViewRecord* r = editor != nullptr ? record_of(BookEdit_Record(editor)) : nullptr;
  FamilyFile* file = TextView_File(r);
  if (frame_state == nullptr || file == nullptr) return 0;
  SrchRplState* state = &frame_state->replace;
  if (state->pattern == nullptr || state->pattern[0] == '\0') return 0;
  // A search that began in this very item has been over it.
  if (state->last_text_book == std::int32_t(book) && state->last_text_item == item) return 0;
  char name[513] = {};
  Book_GetItemName(file, book, item, name, sizeof name);
  std::array<char, kSrchRplLocationSize> location{};
  // The place line holds the start of a long name.
  std::memcpy(location.data(), name, strnlen(name, location.size() - 1));
  SearchPass pass;
  pass.state = state;
  pass.file = file;
  pass.location = location.data();
  const std::int32_t changed_before = state->changed;
  const std::uint16_t replacements_before = state->replacements;
  std::int32_t options = state->options, action = state->action;
  std::int32_t found = state->found, changed = state->changed;
  auto replacements = std::int16_t(state->replacements);
  search_pass() = &pass;
  struct Done {
    ~Done() { search_pass() = nullptr; }
  } done;
  const int32_t result =
      BookEdit_SearchReplace(editor, frame, &options, &action, &found, &changed, &replacements,
                             reinterpret_cast<intptr_t>(state->replacement),
                             reinterpret_cast<intptr_t>(location.data()), state->pattern, 1);
  state->options = options;
  state->action = action;
  state->found = found;
  if (pass.refused) {
    // Nothing of this item was stored: it counts no replacement, and the editor shows it as it is.
    state->changed = changed_before;
    state->replacements = replacements_before;
    TextView_LoadText(r, false);
  } else {
    state->changed = changed;
    state->replacements = std::uint16_t(replacements);
  }
  return result;
}
