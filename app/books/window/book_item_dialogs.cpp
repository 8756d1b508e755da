/*
 * Runs the dialogs that add a text item or a genealogy report to a book, edit a place holder or
 * another item, and ask for the name of a copied item. An entry function fills an ItemDialogRecord
 * on its stack, and item_dialog_proc keeps that record's address in the window data from
 * WM_INITDIALOG on. The record's tag then picks the code that fills the controls and the code that
 * answers OK. The book is written on OK, straight through the book store; Cancel writes nothing
 * and gives 0. Items are named by slot, which stays apart from their row in the outline.
 */
#include "app/books/window/book_item_dialogs.h"

#include <cstring>
#include <string>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/window/books_window.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/up_down.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_packed.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// The tags tell item_dialog_proc which dialog a record belongs to, so they must differ from one
// another and from the record's default of 0.
constexpr std::uint16_t kTagAddText = 0x5441;
constexpr std::uint16_t kTagAddReport = 0x4741;
constexpr std::uint16_t kTagPlaceHolder = 0x5058;
constexpr std::uint16_t kTagCopyItem = 0x4243;
constexpr std::uint16_t kTagItemProperties = 0x5042;
constexpr int kUndoOpItemProperties = 62;
constexpr unsigned kStrCopyPrompt = 4826;
constexpr unsigned kWarnNameInUse = 4825;
constexpr unsigned kWarnNameEmpty = 4832;
constexpr unsigned kStrNamedRowFormat = 4827;
// Template texts are cut to one character less than this, 1023, which leaves room for a
// terminator.
constexpr std::size_t kTemplateBuffer = 1024;
constexpr int kPagesMax = 999;

// `name` and `text` are string ids. A `text` of 0 stands for no template, and `header_footer` is
// the starting value of item flags 2 and 3.
struct TextKind {
  unsigned name;
  unsigned text;
  bool header_footer;
};
// The radio buttons 1000-1005 in order.
constexpr TextKind kTextKinds[] = {
    {4704, 0, true},    {4810, 4817, true},  {4712, 4818, true},
    {4713, 4819, true}, {4711, 4820, false}, {4811, 4821, false},
};
constexpr unsigned kCopyrightTemplate = 4821;

struct ReportKind {
  std::uint16_t type;
  unsigned name;
};
// Indexed by first_checked, so the rows must keep the order of the dialog's three radio buttons.
constexpr ReportKind kReportKinds[] = {
    {kBookItemRegisterReport, 4717},
    {kBookItemNgsReport, 4718},
    {kBookItemAhnentafelReport, 4716},
};

// What each dialog keeps in its window data: the tag, the dialog, then the caller's arguments.
struct ItemDialogRecord {
  std::uint16_t tag = 0;
  HWND dialog = nullptr;
  HWND window = nullptr;
  HWND frame = nullptr;
  FamilyFile* file = nullptr;
  BookListModel* model = nullptr;
  // Outline row the new item goes in front of; a value at or past the row count leaves it at the
  // end.
  std::uint32_t position = 0;
  // The item's slot, not its row: outline_row turns one into the other.
  std::uint16_t slot = kNoSlot;
  std::uint32_t individual = 0;
  // The caller's buffer, both read and overwritten by the copy dialog; it must hold kItemNameMax +
  // 1 characters.
  char* name = nullptr;
  // True when the place holder was added to the book before its dialog opened, so cancelling has
  // to take it out again.
  bool is_new = false;
};

std::uint32_t book_of(const ItemDialogRecord& r) { return r.model != nullptr ? r.model->book : 0; }

// The buttons must have consecutive ids from kItemDlgFirstRadio. With none checked the answer is
// 0, so the result can index a table without a further test.
int first_checked(HWND dialog, int count) {
  for (int k = 0; k < count; ++k)
    if (IsDlgButtonChecked(dialog, kItemDlgFirstRadio + k) == BST_CHECKED) return k;
  return 0;
}

// The buffer has room for kItemNameMax characters and the terminator; GetDlgItemText cuts anything
// longer.
std::string dialog_text(HWND dialog, int id) {
  char text[kItemNameMax + 1] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

void check(HWND dialog, int id, bool on) {
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}
bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void enable(HWND dialog, int id, bool on) {
  if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, on ? TRUE : FALSE);
}

// A new item of a type appended to the book and moved before the outline position.
std::uint16_t add_before(const ItemDialogRecord& r, std::uint16_t type, const char* name) {
  FamilyFile* file = r.file;
  const std::uint32_t book = book_of(r);
  const std::uint32_t count = Book_GetOutlineCount(file, book);
  // Looked up before the add, while the count still leaves out the new item. In a book of 5 rows,
  // position 2 gives the slot of the third row, and the new item is moved before it; position 5
  // gives kNoSlot, and the item stays last.
  const std::uint16_t before =
      r.position < count ? Book_GetItemPos(file, book, r.position) : kNoSlot;
  const std::uint16_t slot = Book_AddItemOfKind(file, book, type, name, r.individual, 0);
  if (slot == kNoSlot) return kNoSlot;
  if (before != kNoSlot) Book_MoveItem(file, book, slot, book, before);
  return slot;
}

// A contents item at or after the position keeps the items before it in the contents' chapter.
bool contents_at_or_after(FamilyFile* file, std::uint32_t book, std::uint16_t slot) {
  // The result is compared as an outline row, with kNoSlot meaning no contents item. With the
  // contents in row 3, rows 0 to 3 answer true, the contents item itself included, and row 4
  // answers false.
  const std::uint32_t contents = Book_FindItemOfType(file, book, kBookItemContents);
  return contents != kNoSlot && contents >= Book_GetItemIndex(file, book, slot);
}

// ---- Add text item.

void add_text_ok(HWND dialog, ItemDialogRecord& r) {
  const TextKind& kind = kTextKinds[first_checked(dialog, 6)];
  const std::string name = String_Load(kind.name);
  const std::uint16_t slot = add_before(r, kBookItemText, name.c_str());
  if (slot == kNoSlot) {
    Dialog_End(dialog, 0);
    return;
  }
  const std::uint32_t book = book_of(r);
  Book_SetItemFlag(r.file, book, slot, 2, kind.header_footer);
  Book_SetItemFlag(r.file, book, slot, 3, kind.header_footer);
  // Without a template nothing is stored; the text view opens an item of text length 0 with
  // kTextViewDefaultDocument.
  if (kind.text != 0) {
    // Each loaded string is copied or appended before the next load, because they all come through
    // the same buffer.
    std::string text = String_Load(kStrTitlePageHead);
    if (kind.text == kCopyrightTemplate) {
      const PackedDate today = DateSystem();
      text += osprintf_string(String_Load(kind.text), static_cast<unsigned>(DateGetYear(today)));
    } else {
      text += String_Load(kind.text);
    }
    text += String_Load(kStrTitlePageTail);
    if (text.size() >= kTemplateBuffer) text.resize(kTemplateBuffer - 1);
    BookItem_SetText(r.file, book, slot, text.c_str());
  }
  Dialog_End(dialog, 1);
}

// ---- Add genealogy report.

void add_report_ok(HWND dialog, ItemDialogRecord& r) {
  const ReportKind& kind = kReportKinds[first_checked(dialog, 3)];
  // With no individual, the row format gets an empty string as its second argument.
  const std::string person =
      r.individual != 0 ? Ind_FormatName(r.file, r.individual, 0, 0, 0, 0) : "";
  // String_Load shares one buffer: the kind's name is copied before the format is loaded.
  const std::string kind_name = String_Load(kind.name);
  std::string name =
      osprintf_string(String_Load(kStrNamedRowFormat), kind_name.c_str(), person.c_str());
  if (name.size() >= kBookTextSize) name.resize(kBookTextSize - 1);
  // The dialog closes either way; 1 tells the caller that an item was really added.
  Dialog_End(dialog, add_before(r, kind.type, name.c_str()) != kNoSlot ? 1 : 0);
}

// ---- Place holder.

void place_holder_init(HWND dialog, ItemDialogRecord& r) {
  FamilyFile* file = r.file;
  const std::uint32_t book = book_of(r);
  char name[kBookTextSize] = {};
  Book_GetItemName(file, book, r.slot, name, sizeof name);
  // EM_LIMITTEXT binds what the user types, not what SetDlgItemText puts in.
  SendDlgItemMessage(dialog, kItemDlgName, EM_LIMITTEXT, kItemNameMax, 0);
  SetDlgItemText(dialog, kItemDlgName, name);
  std::uint32_t pages =
      Style_GetValue(file, Book_GetItemRecord(file, book, r.slot), 0, 0, kStyleKeyPlaceHolderPages);
  // Brings the stored count into the spin's range: 0 shows as 1, and 1200 would show as 999.
  if (pages == 0) pages = 1;
  if (pages > kPagesMax) pages = kPagesMax;
  HWND spin = GetDlgItem(dialog, kItemDlgSpin);
  SendDlgItemMessage(dialog, kItemDlgPages, EM_LIMITTEXT, 3, 0);
  SendMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kItemDlgPages)), 0);
  // UDM_SETRANGE takes the upper bound in the low word and the lower one in the high word, hence
  // 999 before 1.
  SendMessage(spin, UDM_SETRANGE, 0, MAKELPARAM(kPagesMax, 1));
  SendMessage(spin, UDM_SETPOS, 0, MAKELPARAM(pages, 0));
  // An up-down control writes its position into its buddy only under UDS_SETBUDDYINT, so the box
  // is filled directly with the same number.
  SetDlgItemText(dialog, kItemDlgPages, std::to_string(pages).c_str());
  check(dialog, kItemDlgPhChapter, Book_GetItemDepth(file, book, r.slot) == 0);
  check(dialog, kItemDlgPhOdd, Book_TestItemFlag(file, book, r.slot, 1));
  // A disabled box keeps its check mark, and place_holder_ok still reads it.
  enable(dialog, kItemDlgPhChapter, !contents_at_or_after(file, book, r.slot));
}

void place_holder_ok(HWND dialog, ItemDialogRecord& r) {
  FamilyFile* file = r.file;
  const std::uint32_t book = book_of(r);
  // A new place holder opens no undo step here; a change to an existing one does, before the first
  // write so that the step covers them all.
  if (!r.is_new) Undo_Begin(file, kUndoOpItemProperties);
  const std::string name = dialog_text(dialog, kItemDlgName);
  // An empty box keeps the name the item has.
  if (!name.empty()) Book_SetItemName(file, book, r.slot, name.c_str());
  const LRESULT answer = SendDlgItemMessage(dialog, kItemDlgSpin, UDM_GETPOS, 0, 0);
  // UDM_GETPOS reports failure in the high word, for example when the box holds no usable number.
  // The old page count then stays, while the other settings are still written.
  if (HIWORD(answer) == 0) {
    const std::uint32_t pages = LOWORD(answer);
    Style_SetValue(file, Book_GetItemRecord(file, book, r.slot), 0, 0, kStyleKeyPlaceHolderPages,
                   pages, 0);
    // The count is kept twice, as a style value that fills this dialog and as the item's page
    // count, so both are written together.
    Book_SetItemPageCount(file, book, r.slot, pages);
  }
  // Depth 0 makes the item start a chapter; depth 1 puts it inside the one before.
  Book_SetItemDepth(file, book, r.slot, checked(dialog, kItemDlgPhChapter) ? 0 : 1);
  Book_SetItemFlag(file, book, r.slot, 1, checked(dialog, kItemDlgPhOdd));
  // Where the book has a header or footer kind set, the place holder's own flag for it is turned
  // off. Where it has none, the flag is left alone.
  const StyleSet settings = Book_GetSettings(file, book);
  if (Style_GetValue(file, settings, 0, 0, kStyleKeyHeaderKind) != 0)
    Book_SetItemFlag(file, book, r.slot, 2, false);
  if (Style_GetValue(file, settings, 0, 0, kStyleKeyFooterKind) != 0)
    Book_SetItemFlag(file, book, r.slot, 3, false);
  Dialog_End(dialog, 1);
}

// ---- Item properties.

std::uint32_t outline_row(const ItemDialogRecord& r) {
  return Book_GetItemIndex(r.file, book_of(r), r.slot);
}

void properties_init(HWND dialog, ItemDialogRecord& r) {
  FamilyFile* file = r.file;
  const std::uint32_t book = book_of(r);
  char name[kBookTextSize * 2] = {};
  ItemList_Text(file, r.model, outline_row(r), name, sizeof name, r.individual);
  // Cut by hand, since the edit control's limit does not shorten text set by the program.
  name[kItemNameMax] = 0;
  SendDlgItemMessage(dialog, kItemDlgItemName, EM_LIMITTEXT, kItemNameMax, 0);
  SetDlgItemText(dialog, kItemDlgItemName, name);
  check(dialog, kItemDlgChapter, Book_GetItemDepth(file, book, r.slot) == 0);
  enable(dialog, kItemDlgChapter, !contents_at_or_after(file, book, r.slot));
  check(dialog, kItemDlgOdd, Book_TestItemFlag(file, book, r.slot, 1));
  const StyleSet settings = Book_GetSettings(file, book);
  // The first row is offered neither header nor footer: both boxes are disabled and unchecked,
  // whatever its flags say.
  const bool first = outline_row(r) == 0;
  const bool header = Style_GetValue(file, settings, 0, 0, kStyleKeyHeaderKind) != 0 && !first;
  const bool footer = Style_GetValue(file, settings, 0, 0, kStyleKeyFooterKind) != 0 && !first;
  enable(dialog, kItemDlgHeader, header);
  enable(dialog, kItemDlgFooter, footer);
  check(dialog, kItemDlgHeader, header && Book_TestItemFlag(file, book, r.slot, 2));
  check(dialog, kItemDlgFooter, footer && Book_TestItemFlag(file, book, r.slot, 3));
}

void properties_ok(HWND dialog, ItemDialogRecord& r) {
  FamilyFile* file = r.file;
  const std::uint32_t book = book_of(r);
  Undo_Begin(file, kUndoOpItemProperties);
  Book_SetItemName(file, book, r.slot, dialog_text(dialog, kItemDlgItemName).c_str());
  Book_SetItemDepth(file, book, r.slot, checked(dialog, kItemDlgChapter) ? 0 : 1);
  Book_SetItemFlag(file, book, r.slot, 1, checked(dialog, kItemDlgOdd));
  const StyleSet settings = Book_GetSettings(file, book);
  // Tests the same setting that properties_init used to enable the box. With no header kind in the
  // book the box is unchecked for that reason alone, so the stored flag is not overwritten; the
  // footer below works the same way.
  if (Style_GetValue(file, settings, 0, 0, kStyleKeyHeaderKind) != 0)
    Book_SetItemFlag(file, book, r.slot, 2, checked(dialog, kItemDlgHeader));
  if (Style_GetValue(file, settings, 0, 0, kStyleKeyFooterKind) != 0)
    Book_SetItemFlag(file, book, r.slot, 3, checked(dialog, kItemDlgFooter));
  Dialog_End(dialog, 1);
}

// ---- Copy item.

void copy_init(HWND dialog, ItemDialogRecord& r) {
  SetDlgItemText(dialog, kItemDlgCopyText,
                 osprintf_string(String_Load(kStrCopyPrompt), r.name).c_str());
  SendDlgItemMessage(dialog, kItemDlgCopyName, EM_LIMITTEXT, kItemNameMax, 0);
  SetDlgItemText(dialog, kItemDlgCopyName, r.name);
}

// A refused name returns without Dialog_End, so the box stays open for another try and the
// caller's buffer is untouched.
void copy_ok(HWND dialog, ItemDialogRecord& r) {
  const std::string name = dialog_text(dialog, kItemDlgCopyName);
  if (name.empty()) {
    MsgBox_Warning(dialog, kWarnNameEmpty);
    return;
  }
  if (!ItemList_IsNameFree(r.file, r.model, name.c_str())) {
    MsgBox_Warning(dialog, kWarnNameInUse);
    return;
  }
  // strncpy adds no terminator to a name of exactly kItemNameMax characters, so the next line
  // does. It pads shorter names with zeros, so the full kItemNameMax + 1 bytes are written every
  // time.
  std::strncpy(r.name, name.c_str(), kItemNameMax);
  r.name[kItemNameMax] = 0;
  Dialog_End(dialog, 1);
}

LRESULT item_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<ItemDialogRecord*>(lparam);
    r->dialog = dialog;
    // Messages that arrive before this find no record and go to GvxDlg_DefWndProc.
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    switch (r->tag) {
      case kTagAddText:
      case kTagAddReport:
        check(dialog, kItemDlgFirstRadio, true);
        break;
      case kTagPlaceHolder:
        place_holder_init(dialog, *r);
        break;
      case kTagItemProperties:
        properties_init(dialog, *r);
        break;
      case kTagCopyItem:
        copy_init(dialog, *r);
        break;
      default:
        break;
    }
    return TRUE;
  }
  auto* r = reinterpret_cast<ItemDialogRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  // A high word of 0 is a button click, so notifications such as an edit box's changes pass on to
  // the default procedure.
  if (message == WM_COMMAND && r != nullptr && HIWORD(wparam) == 0) {
    const int id = LOWORD(wparam);
    if (id == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
    if (id == IDOK) {
      // The handlers close the dialog themselves, since copy_ok may have to keep it open.
      switch (r->tag) {
        case kTagAddText:
          add_text_ok(dialog, *r);
          break;
        case kTagAddReport:
          add_report_ok(dialog, *r);
          break;
        case kTagPlaceHolder:
          place_holder_ok(dialog, *r);
          break;
        case kTagItemProperties:
          properties_ok(dialog, *r);
          break;
        case kTagCopyItem:
          copy_ok(dialog, *r);
          break;
        default:
          // A record with an unknown tag closes as if cancelled, so the box cannot get stuck.
          Dialog_End(dialog, 0);
          break;
      }
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// Gives back the value passed to Dialog_End. The dialog works on the caller's own record, so `r`
// must outlive the box.
int run(const char* name, HWND parent, ItemDialogRecord& r) {
  return static_cast<int>(
      GvxDlg_Box(name, parent, item_dialog_proc, nullptr, reinterpret_cast<LPARAM>(&r)));
}

int place_holder(HWND window, HWND frame, FamilyFile* file, BookListModel* outline,
                 std::uint16_t slot, bool is_new) {
  if (file == nullptr || outline == nullptr || slot == kNoSlot) return 0;
  ItemDialogRecord r;
  r.tag = kTagPlaceHolder;
  r.window = window;
  r.frame = frame;
  r.file = file;
  r.model = outline;
  r.slot = slot;
  r.is_new = is_new;
  const int result = run("GVXBookExternProp", window, r);
  // The command names no slot: the window decides which item goes, so the new place holder must be
  // the one its Remove acts on. SendMessage returns after the window has handled it.
  if (result == 0 && is_new) SendMessage(window, WM_COMMAND, kBooksRemove, 0);
  return result;
}

}  // namespace

int BookDlg_AddText(HWND window, HWND frame, FamilyFile* file, BookListModel* outline,
                    std::uint32_t position) {
  if (file == nullptr || outline == nullptr) return 0;
  ItemDialogRecord r;
  r.tag = kTagAddText;
  r.window = window;
  r.frame = frame;
  r.file = file;
  r.model = outline;
  r.position = position;
  return run("GVXBookAddText", window, r);
}

// `individual` may be 0; otherwise it goes into both the item's name and the item itself.
int BookDlg_AddGenealogyReport(HWND window, HWND frame, FamilyFile* file, BookListModel* outline,
                               std::uint32_t position, std::uint32_t individual) {
  if (file == nullptr || outline == nullptr) return 0;
  ItemDialogRecord r;
  r.tag = kTagAddReport;
  r.window = window;
  r.frame = frame;
  r.file = file;
  r.model = outline;
  r.position = position;
  r.individual = individual;
  return run("GVXBookAddGenrpt", window, r);
}

// The item must already be in the book at `slot`; a result of 0 from the dialog has the window
// remove it.
int BookDlg_NewPlaceHolder(HWND window, HWND frame, FamilyFile* file, BookListModel* outline,
                           std::uint16_t slot) {
  return place_holder(window, frame, file, outline, slot, true);
}

int BookDlg_PlaceHolderProperties(HWND window, HWND frame, FamilyFile* file, BookListModel* outline,
                                  std::uint16_t slot) {
  return place_holder(window, frame, file, outline, slot, false);
}

// `name` comes in as the proposed name and goes out as the accepted one; it changes only when the
// result is 1.
int BookDlg_CopyItemName(HWND window, FamilyFile* file, BookListModel* model, char* name) {
  if (file == nullptr || model == nullptr || name == nullptr) return 0;
  ItemDialogRecord r;
  r.tag = kTagCopyItem;
  r.window = window;
  r.file = file;
  r.model = model;
  r.name = name;
  return run("GVXBookCopyBookItem", window, r);
}

// `individual` stays 0 in this record, and that is what ItemList_Text receives when the name box
// is filled.
int BookDlg_ItemProperties(HWND window, FamilyFile* file, BookListModel* outline,
                           std::uint16_t slot) {
  if (file == nullptr || outline == nullptr || slot == kNoSlot) return 0;
  ItemDialogRecord r;
  r.tag = kTagItemProperties;
  r.window = window;
  r.file = file;
  r.model = outline;
  r.slot = slot;
  return run("GVXBookItemProperties", window, r);
}
