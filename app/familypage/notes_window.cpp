// The notes page: loading and storing the note, its own Undo, paste and import, the menus, and
// the commands the container hands it.
#include "app/familypage/notes_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/familypage/mfc_services.h"
#include "app/familypage/more_about.h"
#include "app/familypage/sheet_calls.h"
#include "app/names/style_access.h"
#include "app/reports/narrative/note_document.h"
#include "app/reports/narrative/save_rtf_dialog.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/shell/bars/bubble_request.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/sources/spell/spell.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/object_store.h"
#include "app/store/undo_steps.h"
#include "app/views/textfmt/text_format.h"
#include "platform/usage/usage.h"
#include "platform/win/clipboard.h"
#include "platform/win/code_page.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

// The find dialog (notes_find.cpp).
void NotesFind_Run(HWND owner, HWND control);

namespace {

constexpr int kNotesStyleSet = 7;
constexpr int kLabelEdit3 = 11;
constexpr ErrorCode kErrCreateControl = 401;
constexpr ErrorCode kErrCancelled = 101;
// The two typing codes take turns as undo() runs, and NotesWnd_UpdateMenu picks the menu text by
// the current one.
constexpr int kUndoTyping = 32;
constexpr int kUndoTypingUndone = 33;
constexpr int kUndoReload = 90;
constexpr int kHelpNotes = 1420;

// Strings.
constexpr unsigned kStrImportItem = 2109;
constexpr unsigned kStrOpenItem = 2111;
constexpr unsigned kStrExportItem = 2112;
constexpr unsigned kStrExportNotesItem = 2110;
constexpr unsigned kStrExportNotesTitle = 2107;
constexpr unsigned kStrExportNotesTypes = 2108;
constexpr unsigned kStrSpellItem = 622;
constexpr unsigned kStrFindBooksItem = 609;
constexpr unsigned kStrFull = 2279;
constexpr unsigned kStrNoClipText = 2280;
constexpr unsigned kStrTooLongAsk = 2274;
constexpr unsigned kStrSelectionFirst = 2273;
constexpr unsigned kStrImportTypes = 2105;
constexpr unsigned kStrImportTitle = 2106;
constexpr unsigned kStrTooLongShown = 2297;
constexpr unsigned kStrSpellDone = 4869;
constexpr unsigned kStrOtherPerson = 6702;

// Commands.
constexpr int kCmdImport = 101;
constexpr int kCmdBackup = 102;
constexpr int kCmdExport = 103;
constexpr int kCmdPrint = 106;
constexpr int kCmdBatchPrint = 107;
constexpr int kCmdPrintSetup = 108;
constexpr int kCmdUndo = 120;
constexpr int kCmdCut = 121;
constexpr int kCmdCopy = 122;
constexpr int kCmdPaste = 123;
constexpr int kCmdFind = 125;
constexpr int kCmdSpell = 135;
constexpr int kCmdFamilyPage = 201;
constexpr int kCmdTextFont = 311;
constexpr int kCmdDelete = 650;
constexpr int kCmdReplace = 654;
constexpr int kCmdReplaceRun = 655;
// Whether to search the rest of the family file after the note.
constexpr unsigned kStrReplaceRest = 3198;
constexpr unsigned kStrReplaceCaption = 3199;
constexpr int kCmdFactsCard = 656;
constexpr int kMsgRebuild = 2025;

// The page's record.
struct NotesPage {
  StyleSet styleSet = 0;
  std::uint32_t individual = 0;
  std::uint32_t marriage = 0;
  // 0 while the record has no note attachment; load() and store() look it up again rather than
  // rely on the value kept here.
  std::uint32_t attachment = 0;
  bool readOnly = false;
  // The stored note is longer than the control holds: shown read-only, never written back.
  bool tooLong = false;
  HWND edit = nullptr;
  // Set while the program itself changes the control. run_command() then ignores EN_CHANGE, which
  // would otherwise drop the saved text and open a typing step.
  bool replacing = false;
  // True while savedText holds the note as it was before the last paste or import or, after an
  // Undo, the text which that Undo replaced.
  bool hasSaved = false;
  std::string savedText;
  DWORD savedStart = 0, savedEnd = 0;
  // The text as loaded: an unchanged note is not written again.
  std::string loaded;
};

// Null once NotesWnd_SaveText has deleted the record, so the entry points test it before use.
NotesPage* page_of(MoreAboutState* s) { return static_cast<NotesPage*>(s->notesRec); }
FamilyFile* file_of(MoreAboutState* s) { return s->pFile != nullptr ? *s->pFile : nullptr; }
HWND frame_of(MoreAboutState* s) { return s->owner != nullptr ? s->owner->owner : nullptr; }
bool marriage_page(const MoreAboutState* s) { return s->pageKind == kPageMrgNotes; }

// The reported length can exceed the real one, so the string is cut at the terminator that
// GetWindowText wrote.
std::string control_text(HWND edit) {
  const int length = GetWindowTextLength(edit);
  std::string text(std::size_t(std::max(length, 0)) + 1, '\0');
  GetWindowText(edit, text.data(), length + 1);
  text.resize(std::strlen(text.c_str()));
  return text;
}

void selection(HWND edit, DWORD* start, DWORD* end) {
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(start), reinterpret_cast<LPARAM>(end));
}

void system_font(NotesPage* p) {
  SendMessage(p->edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)), TRUE);
}

// The note's attachment: the first entry of the record's list.
std::uint32_t note_attachment(MoreAboutState* s, NotesPage* p) {
  FamilyFile* file = file_of(s);
  if (file == nullptr) return 0;
  if (marriage_page(s)) return p->marriage != 0 ? Notes_MrgAttachment(file, p->marriage) : 0;
  return p->individual != 0 ? Notes_IndAttachment(file, p->individual) : 0;
}

// A line of the control reaches this many characters before it is put in as a new piece: the
// control's 30,000 characters over the system font's widest character.
int line_limit(HWND edit) {
  HDC dc = GetDC(edit);
  if (dc == nullptr) return kNotesDefaultLineLimit;
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  const bool got = GetTextMetrics(dc, &tm) != FALSE;
  SelectObject(dc, old);
  ReleaseDC(edit, dc);
  // A failure to measure falls back to kNotesDefaultLineLimit. With a widest character of 15
  // pixels the limit is 30,000 / 15 = 2,000 characters.
  const int width = got ? int(tm.tmMaxCharWidth + tm.tmOverhang) : 0;
  return width > 0 ? int(kNoteWindowMaxChars) / width : kNotesDefaultLineLimit;
}

// Puts text at the selection in pieces that end where a line reaches the limit; the line breaks
// themselves are kept.
void put_text(NotesPage* p, const std::string& text) {
  // With a limit of 5, "abcdefg" goes in as "abcde" and "fg". Each insertion leaves the caret
  // behind it, so the pieces join up in order.
  const int limit = line_limit(p->edit);
  std::size_t piece = 0, line = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') line = i + 1;
    if (i + 1 - line >= std::size_t(limit)) {
      const std::string part = text.substr(piece, i + 1 - piece);
      SendMessage(p->edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(part.c_str()));
      piece = line = i + 1;
    }
  }
  const std::string rest = text.substr(piece);
  SendMessage(p->edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(rest.c_str()));
}

// Counts line lengths as put_text() does, so the two loops have to change together.
bool has_long_line(const std::string& text, int limit) {
  std::size_t line = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') line = i + 1;
    if (i + 1 - line >= std::size_t(limit)) return true;
  }
  return false;
}

// After a paste, an import or an undo: a line that reached the limit puts the whole text back
// in pieces, keeping the selection.
void rewrap(NotesPage* p) {
  const std::string text = control_text(p->edit);
  if (!has_long_line(text, line_limit(p->edit))) return;
  DWORD start = 0, end = 0;
  selection(p->edit, &start, &end);
  p->replacing = true;
  SetWindowText(p->edit, "");
  put_text(p, text);
  p->replacing = false;
  // put_text() adds no characters of its own, so the old offsets still mark the same selection.
  SendMessage(p->edit, EM_SETSEL, start, end);
  p->hasSaved = false;
  p->savedText.clear();
}

void release_saved(NotesPage* p) {
  p->hasSaved = false;
  p->savedText.clear();
}

// A new, empty note attachment for the page's record, made when its page opens.
std::uint32_t make_note(MoreAboutState* s, NotesPage* p) {
  // The attachment is created, typed, given its owner and then linked as entry 1 of the record's
  // list, where note_attachment() finds it. It gets no text object here: store() allots one at the
  // first non-empty text, or deletes the attachment again when the note stayed empty.
  FamilyFile* file = file_of(s);
  if (marriage_page(s)) {
    const std::uint32_t husband = Mrg_GetHusband(file, p->marriage);
    const std::uint32_t beside = husband != 0 ? husband : Mrg_GetWife(file, p->marriage);
    const std::uint32_t a = Attch_New(file, beside);
    Attch_SetType(file, a, ATTCH_TYPE, kAttchTypeNote);
    Attch_SetMrgOwner(file, a, ATTCH_MRG_OWNER, p->marriage);
    Mrg_SetAttach(file, p->marriage, MRG_ATTCHS, 1, a);
    return a;
  }
  const std::uint32_t a = Attch_New(file, p->individual);
  Attch_SetType(file, a, ATTCH_TYPE, kAttchTypeNote);
  Attch_SetIndOwner(file, a, ATTCH_IND_OWNER, p->individual);
  Ind_SetAttach(file, p->individual, IND_ATTCHS, 1, a);
  return a;
}

// Fills the control from the file and resets what belonged to the previous text: the saved copy,
// the loaded text and the undo state. Text not yet stored is lost, so NotesWnd_Show and replace()
// call store() first.
void load(MoreAboutState* s, NotesPage* p) {
  FamilyFile* file = file_of(s);
  p->tooLong = false;
  p->replacing = true;
  SetWindowText(p->edit, "");
  p->replacing = false;
  p->loaded.clear();
  release_saved(p);
  if (file == nullptr) return;
  // With code 0 undo() returns at once, so an Undo right after loading does not reach back to work
  // on the earlier record.
  Undo_Begin(file, 0);
  system_font(p);
  p->attachment = note_attachment(s, p);
  const bool has_record = marriage_page(s) ? p->marriage != 0 : p->individual != 0;
  std::string text;
  if (p->attachment != 0) {
    std::unique_ptr<char16_t[]> wide(new char16_t[kNoteBufferUnits]);
    Notes_Load(file, Attch_GetObj(file, p->attachment, ATTCH_OBJ), wide.get(), kNoteBufferUnits);
    std::unique_ptr<char[]> narrow(new char[kNoteBufferUnits]);
    Text_WideToNarrow(wide.get(), narrow.get());
    text = narrow.get();
  } else if (has_record && !p->readOnly && !DB_IsReadOnly(file)) {
    // A missing note is made here just when the page could also store it; a read-only page or file
    // shows an empty control and keeps attachment 0.
    p->attachment = make_note(s, p);
  }
  p->loaded = text;
  p->tooLong = text.size() > kNoteWindowMaxChars;
  SendMessage(p->edit, EM_SETREADONLY, (p->readOnly || p->tooLong) ? TRUE : FALSE, 0);
  // The limit is set before the text goes in, since EM_REPLACESEL cuts off what exceeds it.
  if (p->tooLong) {
    // The control cannot hold it: shown whole, read-only, so that nothing of it is lost.
    SendMessage(p->edit, EM_LIMITTEXT, WPARAM(kNoteMaxChars), 0);
  } else {
    SendMessage(p->edit, EM_LIMITTEXT, WPARAM(kNoteWindowMaxChars), 0);
  }
  p->replacing = true;
  put_text(p, text);
  p->replacing = false;
  SendMessage(p->edit, EM_SETSEL, 0, 0);
  // Takes the loaded text out of the control's own undo, so that an Undo cannot empty the note.
  SendMessage(p->edit, EM_EMPTYUNDOBUFFER, 0, 0);
  if (p->tooLong) MsgBox_StringId(frame_of(s), kStrTooLongShown, MB_OK | MB_ICONINFORMATION);
}

// Stores the note: an emptied note loses its attachment and its format.
void store(MoreAboutState* s, NotesPage* p) {
  FamilyFile* file = file_of(s);
  if (file == nullptr || p->edit == nullptr || p->readOnly || p->tooLong || DB_IsReadOnly(file))
    return;
  const std::uint32_t mode = DB_GetMode(file);
  // After an undo or a redo a new step is opened, so that this write is not added to the one just
  // moved through.
  if (mode == kModeUndone || mode == kModeRedone) Undo_Begin(file, 0);
  // Looked up afresh, because an undo or another dialog may have changed the record's list since
  // load().
  p->attachment = note_attachment(s, p);
  if (p->attachment == 0) return;
  const std::string text = control_text(p->edit);
  if (!text.empty()) {
    FileId id = Attch_GetObj(file, p->attachment, ATTCH_OBJ);
    // Unchanged text is left alone if it already has an object; with id 0 it goes on to get one
    // below.
    if (text == p->loaded && id != 0) return;
    if (id == 0) {
      id = ObjStore_NextFileId(file, kFileIdForNote);
      Attch_SetObj(file, p->attachment, ATTCH_OBJ, id);
    }
    std::unique_ptr<char16_t[]> wide(new char16_t[text.size() + 1]);
    Text_NarrowToWide(text.c_str(), wide.get());
    Notes_Save(file, id, wide.get());
    p->loaded = text;
    return;
  }
  // The attachment's number is still needed to remove its format after the attachment is deleted
  // and entry 1 is cleared.
  const std::uint32_t a = p->attachment;
  Attch_Delete(file, a);
  if (marriage_page(s)) {
    Mrg_SetAttach(file, p->marriage, MRG_ATTCHS, 1, 0);
  } else {
    Ind_SetAttach(file, p->individual, IND_ATTCHS, 1, 0);
  }
  Notes_RemoveFormat(file, a);
  p->attachment = 0;
  p->loaded.clear();
}

void set_item_text(HMENU menu, int id, unsigned string_id) {
  if (menu == nullptr) return;
  ModifyMenu(menu, UINT(id), MF_BYCOMMAND | MF_STRING, UINT_PTR(id), String_Load(string_id));
}

void beep_and_say(MoreAboutState* s, unsigned id) {
  MessageBeep(MB_ICONEXCLAMATION);
  MsgBox_StringId(frame_of(s), id, MB_OK | MB_ICONEXCLAMATION);
}

bool full(NotesPage* p) { return GetWindowTextLength(p->edit) >= int(kNoteWindowMaxChars); }

// ---- Undo ----

void undo(MoreAboutState* s, NotesPage* p) {
  // Acts by the code of the current step. Typing, paste and import are undone in the control; the
  // other steps are toggled in the file.
  FamilyFile* file = file_of(s);
  if (file == nullptr) return;
  const int op = Undo_GetOp(file);
  switch (op) {
    case 0:
      return;
    case kUndoOpTextFormat:
      Undo_Toggle(file);
      system_font(p);
      return;
    case kUndoTyping:
    case kUndoTypingUndone: {
      if (p->hasSaved) {
        // The text before the paste or import and the text now change places.
        const std::string now = control_text(p->edit);
        DWORD start = 0, end = 0;
        selection(p->edit, &start, &end);
        p->replacing = true;
        SetWindowText(p->edit, p->savedText.c_str());
        p->replacing = false;
        SendMessage(p->edit, EM_SETSEL, p->savedStart, p->savedEnd);
        // Keeping the replaced text makes the next Undo a redo: when a paste turned "a" into "ab",
        // the control goes to "a" and then back to "ab".
        p->savedText = now;
        p->savedStart = start;
        p->savedEnd = end;
      } else {
        // EM_UNDO reverses itself when sent twice, so here too a second Undo is a redo.
        SendMessage(p->edit, EM_UNDO, 0, 0);
      }
      // Uses the code read at the top, since EM_UNDO can send EN_CHANGE, and run_command() may
      // have set kUndoTyping by now. Starting from 33 this gives 32, and from 32 it gives 33.
      Undo_Begin(file, op == kUndoTyping ? kUndoTypingUndone : kUndoTyping);
      rewrap(p);
      return;
    }
    case kUndoReload:
      // The file is toggled first and the note then read from it; the other order would show the
      // text from before the toggle.
      Undo_Toggle(file);
      load(s, p);
      return;
    default:
      Undo_Toggle(file);
      return;
  }
}

// ---- Paste and import ----

std::string clipboard_text(HWND owner) {
  // Gives an empty string when the clipboard cannot be opened or holds neither format. CF_TEXT is
  // tried first, and CF_OEMTEXT goes through Notes_TextFromFile() to be converted. The data stays
  // the clipboard's own, so it is unlocked but not freed.
  std::string text;
  if (!OpenClipboard(owner)) return text;
  for (UINT format : {CF_TEXT, CF_OEMTEXT}) {
    HANDLE data = GetClipboardData(format);
    if (data == nullptr) continue;
    if (const char* bytes = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(data)))) {
      text = bytes;
      GlobalUnlock(static_cast<HGLOBAL>(data));
      if (format == CF_OEMTEXT) text = Notes_TextFromFile(text, true);
    }
    break;
  }
  CloseClipboard();
  return text;
}

// A note that is not written back takes no pasted or imported text.
bool refuses_text(NotesPage* p) {
  if (!p->readOnly && !p->tooLong) return false;
  MessageBeep(MB_ICONEXCLAMATION);
  return true;
}

void paste(MoreAboutState* s, NotesPage* p) {
  if (refuses_text(p)) return;
  if (full(p)) {
    beep_and_say(s, kStrFull);
    return;
  }
  if (!IsClipboardFormatAvailable(CF_TEXT) && !IsClipboardFormatAvailable(CF_OEMTEXT)) {
    beep_and_say(s, kStrNoClipText);
    return;
  }
  DWORD start = 0, end = 0;
  selection(p->edit, &start, &end);
  // Selected text is replaced and so does not count: 29,900 characters with 100 selected and 300
  // on the clipboard make 30,100.
  const std::size_t after =
      std::size_t(GetWindowTextLength(p->edit)) - (end - start) + clipboard_text(p->edit).size();
  if (after > kNoteWindowMaxChars) {
    MessageBeep(MB_ICONEXCLAMATION);
    if (MsgBox_StringId(frame_of(s), kStrTooLongAsk, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }
  // The whole text is copied before the paste, because undo() swaps it back when hasSaved is set.
  // The control's own undo is then emptied, which leaves the copy as the one way back.
  p->hasSaved = true;
  p->savedText = control_text(p->edit);
  p->savedStart = start;
  p->savedEnd = end;
  SendMessage(p->edit, EM_EMPTYUNDOBUFFER, 0, 0);
  p->replacing = true;
  SendMessage(p->edit, WM_PASTE, 0, 0);
  p->replacing = false;
  // The change came in under the replacing flag, so EN_CHANGE opened no typing step and it is
  // opened here.
  if (FamilyFile* file = file_of(s)) Undo_Begin(file, kUndoTyping);
  rewrap(p);
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  // Error() leaves this function, and the ErrorFrame in NotesWnd_ImportFile receives the code.
  if (!in) Error(kErrDbFileNotFound, 0);
  // At most what the note holds: the buffer's size less its terminator.
  std::string bytes(kNoteMaxChars, '\0');
  in.read(bytes.data(), std::streamsize(bytes.size()));
  // A file shorter than the buffer sets the end and fail flags but not bad(), so it is no error;
  // gcount() gives the real length.
  if (in.bad()) Error(kErrDbReadFault, 0);
  bytes.resize(std::size_t(in.gcount()));
  return bytes;
}

void import_dialog(MoreAboutState* s, NotesPage* p) {
  if (refuses_text(p)) return;
  if (full(p)) {
    beep_and_say(s, kStrFull);
    return;
  }
  DWORD start = 0, end = 0;
  selection(p->edit, &start, &end);
  // EM_REPLACESEL would overwrite a selection, so the import asks for a bare caret.
  if (start != end) {
    beep_and_say(s, kStrSelectionFirst);
    return;
  }
  // The file types: entries separated by the text's last character.
  std::string types = String_Load(kStrImportTypes);
  if (!types.empty()) {
    const char separator = types.back();
    std::replace(types.begin(), types.end(), separator, '\0');
  }
  // The filter list must end in two zero characters; this one and the string's own terminator
  // provide them, even for an empty list.
  types.push_back('\0');
  char path[1024] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = frame_of(s);
  ofn.lpstrFilter = types.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = String_Load(kStrImportTitle);
  ofn.lpstrDefExt = "TXT";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  const std::string title = ofn.lpstrTitle;
  ofn.lpstrTitle = title.c_str();
  // Closing the dialog without a file raises kErrCancelled, which skips the import and is dealt
  // with in NotesWnd_OnCommand.
  if (!GetOpenFileName(&ofn)) Error(kErrCancelled, 0);
  // The first file type is read as OEM text; with the others no code page conversion is done.
  NotesWnd_ImportFile(s, path, ofn.nFilterIndex == 1);
}

// ---- Commands ----

void text_font(MoreAboutState* s, NotesPage* p) {
  FamilyFile* file = file_of(s);
  if (file == nullptr) return;
  Aq_record_group_start("Menu->Format");
  Aq_record_group_add("Text Styles", String_Load(700000u + unsigned(s->pageKind + kMoreFirstView)));
  // The screen's fonts are listed: the sheet that prints the note takes its face at its size.
  HDC dc = GetDC(p->edit);
  const int changed = TextFormat_Dialog(frame_of(s), p->styleSet, kNotesStyleSet, s->pFile, dc,
                                        TextFormatScope{0, p->attachment}, 0, 0);
  ReleaseDC(p->edit, dc);
  // The format is the printed note's: the screen keeps the system font.
  if (changed != 0) system_font(p);
}

// The note's own check: the words the user changes go into the note as it is stored.
// Find and Replace: the note is stored, its own text searched first (the rest of the file is
// offered afterwards), and the note stored and read again when a replacement changed it.
void replace(MoreAboutState* s, NotesPage* p) {
  store(s, p);
  FamilyFile* file = file_of(s);
  const auto run = Shell_Hooks().commands.Replace_InNotes;
  HWND frame = frame_of(s);
  if (file == nullptr || run == nullptr || frame == nullptr) return;
  // A note too long for the control is passed as empty text, so nothing in it is replaced.
  std::string text = p->tooLong ? std::string() : control_text(p->edit);
  // The search changes this buffer in place. The extra zero byte keeps the text terminated when
  // the note fills all kNoteWindowMaxChars.
  std::vector<char> buffer(kNoteWindowMaxChars + 1, 0);
  std::memcpy(buffer.data(), text.data(), std::min<std::size_t>(text.size(), kNoteWindowMaxChars));
  bool changed = false;
  const bool go_on = run(frame, file, marriage_page(s) ? 0 : p->individual,
                         marriage_page(s) ? p->marriage : 0, buffer.data(), &changed);
  if (changed) {
    p->replacing = true;
    SetWindowText(p->edit, buffer.data());
    p->replacing = false;
    // The text is written first, because load() reads the file and would otherwise bring back the
    // old note.
    store(s, p);
    load(s, p);
  }
  if (!go_on) return;
  const std::string question = String_Load(kStrReplaceRest);
  const std::string caption = String_Load(kStrReplaceCaption);
  if (MessageBox(frame, question.c_str(), caption.c_str(),
                 MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES) {
    SendMessage(frame, WM_COMMAND, kCmdReplaceRun, 0);
  } else {
    PostMessage(frame, kMsgFrameLiftUndoSuspension, 0, 0);
  }
}

void spell_check(MoreAboutState* s, NotesPage* p) {
  if (p->readOnly || p->tooLong) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  const int result = Spell_CheckControl(frame_of(s), p->edit, 0);
  // Stored even after a cancel, since words changed before it are already in the control.
  store(s, p);
  if (result != kSpellCancel) {
    MsgBox_StringId(frame_of(s), kStrSpellDone, MB_OK | MB_ICONINFORMATION);
  }
}

void facts_card(MoreAboutState* s, NotesPage* p) {
  FamilyFile* file = file_of(s);
  if (file == nullptr || s->owner == nullptr) return;
  store(s, p);
  // These are copies, so that the page's current person and marriage change only where the results
  // below say so.
  std::uint32_t ind = *s->pCurInd;
  std::uint32_t mrg = *s->pCurMrg;
  const bool read_only = DB_IsReadOnly(file) || s->readOnly;
  // Result 0 with another person asks before moving there; 0 otherwise, and 1, rebuild the page; 2
  // takes over the dialog's person and marriage and goes to the family page. Refusing the question
  // also ends in a rebuild.
  const int result = MfcSvc_DataEntryDialog(frame_of(s), file, &ind, &mrg, read_only, s->owner);
  if (result == 0 && ind != *s->pCurInd && ind != 0) {
    const std::string name = Ind_FormatName(file, ind, 0, 0, 0, 0);
    if (MsgBox_StringId(frame_of(s), kStrOtherPerson, MB_YESNO | MB_ICONQUESTION, name.c_str()) ==
        IDYES) {
      *s->pCurInd = ind;
      *s->pCurMrg = mrg;
      // Returns at once afterwards, because the command may close this page and delete its record.
      SendMessage(s->hwndContainer, WM_COMMAND, kCmdFamilyPage, 0);
      return;
    }
  }
  if (result == 0 || result == 1) {
    PostMessage(s->hwndContainer, kMsgRebuild, 0, 0);
  } else if (result == 2) {
    *s->pCurInd = ind;
    *s->pCurMrg = mrg;
    PostMessage(frame_of(s), WM_COMMAND, kCmdFamilyPage, 0);
  }
}

// The note prints through the family group sheet in its notes modes, with the text as the
// control holds it (stored or not) in the note's own face at ten points.
int print_note(MoreAboutState* s, NotesPage* p, bool batch, const char* path = nullptr) {
  // Mode 5 stands for a marriage's note and 4 for a person's. The path is null for the print
  // commands and set by NotesWnd_ExportPdf. The result is 0 when there is no file, owner or print
  // function.
  const FamPageSheetCalls& sheet = FamPage_SheetCalls();
  FamilyFile* file = file_of(s);
  if (sheet.PrintNotes == nullptr || file == nullptr || s->owner == nullptr) return 0;
  constexpr int kNotePoints = 10;
  LOGFONT font{};
  const LOGFONT stored =
      TextFormat_ReadFont(file, p->styleSet, TextFormatScope{0, p->attachment}, 0);
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s",
                stored.lfFaceName[0] != 0 ? stored.lfFaceName : "Arial");
  // Ten points at 2,400 units to the inch: 24,000 / 72 = 333, made negative so that it means
  // character height. Dividing first would give 330.
  font.lfHeight = -(kNotePoints * 2400 / 72);
  font.lfWeight = 400;
  const std::string text = NotesWnd_EditText(p->edit);
  return sheet.PrintNotes(s->owner, marriage_page(s) ? 5 : 4, batch, text.c_str(), &font, path);
}

// File > Export Notes: the note as the control holds it, stored first, saved as rich text or as
// its laid-out text.
void export_note(MoreAboutState* s, NotesPage* p) {
  store(s, p);
  const std::string text = control_text(p->edit);
  // One unit more makes room for the terminator that the conversion writes; the resize below drops
  // it again.
  std::u16string wide(text.size() + 1, u'\0');
  Text_NarrowToWide(text.c_str(), wide.data());
  wide.resize(text.size());
  NoteDocument document(std::move(wide));
  // The laid-out text is written from the document as laid out.
  GenRpt_Layout(&document, nullptr);
  SaveRtfDlg_Run(frame_of(s), &document, kStrExportNotesTitle, kStrExportNotesTypes);
}

void run_command(MoreAboutState* s, NotesPage* p, int id, int code) {
  if (id == kNotesEditId) {
    // Typing makes the saved copy out of date, so it is dropped. One typing step covers a run of
    // changes: a new one is opened only when the current code is something else, such as 33 after
    // an Undo.
    if (code == EN_CHANGE && !p->replacing) {
      release_saved(p);
      FamilyFile* file = file_of(s);
      if (file != nullptr && Undo_GetOp(file) != kUndoTyping) Undo_Begin(file, kUndoTyping);
    } else if (code == EN_MAXTEXT || code == EN_ERRSPACE) {
      MessageBeep(MB_ICONEXCLAMATION);
    }
    return;
  }
  switch (id) {
    case kCmdImport:
      // The step is opened here because the import itself changes the control under the replacing
      // flag. If the dialog is cancelled the step stays, and NotesWnd_UpdateMenu clears it when
      // nothing can be undone.
      if (FamilyFile* file = file_of(s)) Undo_Begin(file, kUndoTyping);
      import_dialog(s, p);
      return;
    case kCmdExport:
      export_note(s, p);
      return;
    case kCmdPrint:
    case kCmdBatchPrint:
      print_note(s, p, id == kCmdBatchPrint);
      return;
    case kCmdPrintSetup:
      if (FamPage_SheetCalls().PageSetup != nullptr && s->owner != nullptr) {
        FamPage_SheetCalls().PageSetup(s->owner);
      }
      return;
    case kCmdUndo:
      undo(s, p);
      return;
    case kCmdCut:
      // Emptied first so that a later Undo brings back this cut and no earlier typing.
      SendMessage(p->edit, EM_EMPTYUNDOBUFFER, 0, 0);
      SendMessage(p->edit, WM_CUT, 0, 0);
      return;
    case kCmdCopy:
      SendMessage(p->edit, WM_COPY, 0, 0);
      return;
    case kCmdDelete:
      SendMessage(p->edit, WM_CLEAR, 0, 0);
      return;
    case kCmdPaste:
      paste(s, p);
      return;
    case kCmdFind:
      NotesFind_Run(frame_of(s), p->edit);
      return;
    case kCmdSpell:
      spell_check(s, p);
      return;
    case kCmdTextFont:
      text_font(s, p);
      return;
    case kCmdReplace:
      replace(s, p);
      return;
    case kCmdFactsCard:
      facts_card(s, p);
      return;
    case kNotesCmdLoad:
      load(s, p);
      return;
    default:
      return;
  }
}

}  // namespace

// Makes file bytes fit for the control: "a\rb\nc\r\n" becomes "a\r\nb\r\nc\r\n", as a Windows edit
// control breaks lines at the pair. With oem set, the result is then converted from the OEM code
// page to the ANSI one.
std::string Notes_TextFromFile(std::string bytes, bool oem) {
  // Text files may end at a Ctrl-Z; it and what follows are dropped.
  const std::size_t eof = bytes.find('\x1a');
  if (eof != std::string::npos) bytes.resize(eof);
  // A zero would end the text early where it is handed on as a C string, so it becomes a space.
  std::replace(bytes.begin(), bytes.end(), '\0', ' ');
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 16);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      text += "\r\n";
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      text += "\r\n";
    } else {
      text += c;
    }
  }
  if (!oem || text.empty()) return text;
  const int n = MultiByteToWideChar(CP_OEMCP, 0, text.data(), int(text.size()), nullptr, 0);
  std::u16string wide(std::size_t(std::max(n, 0)), u'\0');
  MultiByteToWideChar(CP_OEMCP, 0, text.data(), int(text.size()),
                      reinterpret_cast<WCHAR*>(wide.data()), n);
  return wide_to_ansi(wide);
}

void NotesWnd_ImportFile(MoreAboutState* s, const char* path, bool oem) {
  NotesPage* p = page_of(s);
  if (p == nullptr || p->edit == nullptr || refuses_text(p)) return;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  std::string text;
  ErrorFrame frame;
  // The read runs in its own frame so that the old cursor is put back before an error is passed
  // on.
  const ErrorCode code = frame.Run([&] { text = Notes_TextFromFile(read_file(path), oem); });
  SetCursor(old);
  if (code != 0) ErrorLongJmp(code);
  const std::size_t length = std::size_t(GetWindowTextLength(p->edit));
  if (length + text.size() > kNoteWindowMaxChars) {
    MessageBeep(MB_ICONEXCLAMATION);
    if (MsgBox_StringId(frame_of(s), kStrTooLongAsk, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // What the control can still take; a line break is never cut in half.
    std::size_t room = kNoteWindowMaxChars > length ? kNoteWindowMaxChars - length : 0;
    // With 29,990 characters in the note and 200 to import, 10 are kept, or 9 if the tenth is a
    // carriage return.
    if (room > 0 && room < text.size() && text[room - 1] == '\r') --room;
    text.resize(std::min(room, text.size()));
  }
  DWORD start = 0, end = 0;
  selection(p->edit, &start, &end);
  // As in paste(), the earlier text must be copied before the control changes, and the replacing
  // flag keeps EN_CHANGE from discarding the copy.
  p->hasSaved = true;
  p->savedText = control_text(p->edit);
  p->savedStart = start;
  p->savedEnd = end;
  SendMessage(p->edit, EM_EMPTYUNDOBUFFER, 0, 0);
  p->replacing = true;
  SendMessage(p->edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  p->replacing = false;
  rewrap(p);
}

std::string NotesWnd_EditText(HWND edit) { return control_text(edit); }

std::string NotesWnd_ControlText(MoreAboutState* state) {
  NotesPage* p = page_of(state);
  return p != nullptr && p->edit != nullptr ? control_text(p->edit) : std::string();
}

// Makes the record and the control, renames three menu items and has the note loaded through
// kNotesCmdLoad. The control starts with no size; NotesWnd_Resize gives it one. NotesWnd_SaveText
// takes the page apart again.
void NotesWnd_Create(MoreAboutState* s) {
  auto* p = new NotesPage;
  s->notesRec = p;
  FamilyFile* file = file_of(s);
  p->styleSet = file != nullptr ? Style_GetSet(file, kNotesStyleSet) : 0;
  p->individual = *s->pCurInd;
  p->marriage = *s->pCurMrg;
  p->readOnly = s->readOnly != 0;
  // ES_NOHIDESEL keeps a match highlighted while the find dialog has the focus. Without horizontal
  // scrolling, long lines wrap at the control's width.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE |
                      ES_AUTOVSCROLL | ES_NOHIDESEL | ES_WANTRETURN;
  p->edit = CreateWindowEx(0, Label(kLabelEdit3), "", style, 0, 0, 0, 0, s->hwndContainer,
                           reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kNotesEditId)),
                           nullptr, nullptr);
  // The record is freed and its pointer cleared before Error(), which may not come back here.
  if (p->edit == nullptr) {
    delete p;
    s->notesRec = nullptr;
    Error(kErrCreateControl, 0);
    return;
  }
  s->hwndPage = p->edit;
  SendMessage(p->edit, EM_LIMITTEXT, WPARAM(kNoteWindowMaxChars), 0);
  if (p->readOnly) SendMessage(p->edit, EM_SETREADONLY, TRUE, 0);
  HMENU menu = frame_of(s) != nullptr ? GetMenu(frame_of(s)) : nullptr;
  set_item_text(menu, kCmdImport, kStrImportItem);
  set_item_text(menu, kCmdExport, kStrExportNotesItem);
  set_item_text(menu, kCmdSpell, kStrSpellItem);
  if (file != nullptr) Undo_Begin(file, 0);
  // With notesSendNow set, the note is loaded before this function returns; otherwise the load
  // waits in the message queue.
  if (s->notesSendNow) {
    SendMessage(s->hwndContainer, WM_COMMAND, kNotesCmdLoad, 0);
  } else {
    PostMessage(s->hwndContainer, WM_COMMAND, kNotesCmdLoad, 0);
  }
}

// The order matters: the old note is stored while the record still names its person or marriage,
// and the new numbers are taken after that. Storing later would write the text to the wrong
// record.
void NotesWnd_Show(MoreAboutState* s) {
  NotesPage* p = page_of(s);
  if (p == nullptr) return;
  store(s, p);
  p->individual = *s->pCurInd;
  p->marriage = *s->pCurMrg;
  load(s, p);
  InvalidateRect(s->hwndContainer, nullptr, TRUE);
  InvalidateRect(p->edit, nullptr, TRUE);
}

// Reads the note again from the file without storing, so changes not yet stored are dropped.
void NotesWnd_ClearTitle(MoreAboutState* s) {
  NotesPage* p = page_of(s);
  if (p == nullptr) return;
  load(s, p);
  InvalidateRect(p->edit, nullptr, TRUE);
}

void NotesWnd_SaveText(MoreAboutState* s) {
  NotesPage* p = page_of(s);
  if (p == nullptr) return;
  // A failed store must not stop the clean-up, so its error is held in code and passed on as the
  // last step. With an error already pending the store is left out.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (ErrorGet() == 0 && file_of(s) != nullptr) store(s, p);
  });
  if (p->edit != nullptr && IsWindow(p->edit)) DestroyWindow(p->edit);
  if (s->hwndPage == p->edit) s->hwndPage = nullptr;
  HMENU menu = frame_of(s) != nullptr ? GetMenu(frame_of(s)) : nullptr;
  set_item_text(menu, kCmdImport, kStrOpenItem);
  set_item_text(menu, kCmdExport, kStrExportItem);
  set_item_text(menu, kCmdSpell, kStrFindBooksItem);
  delete p;
  s->notesRec = nullptr;
  if (code != 0) ErrorLongJmp(code);
}

void NotesWnd_Resize(MoreAboutState* s, int width, int height) {
  NotesPage* p = page_of(s);
  if (p == nullptr || p->edit == nullptr) return;
  // Leaves 10 pixels at the left and bottom and 25 at the top: a 400 by 300 container gives a 390
  // by 265 control ending at 400, 290.
  MoveWindow(p->edit, 10, 25, width - 10, height - 35, TRUE);
}

void NotesWnd_Focus(MoreAboutState* s) {
  if (NotesPage* p = page_of(s)) SetFocus(p->edit);
}

// GetWindowRect gives screen coordinates, so the request's point must be in them too. The request
// is filled in just for a hit.
int NotesWnd_HelpHitTest(MoreAboutState* s, BubbleRequest* request) {
  NotesPage* p = page_of(s);
  if (p == nullptr || request == nullptr) return 0;
  RECT r{};
  GetWindowRect(p->edit, &r);
  const POINT at{request->x, request->y};
  if (!PtInRect(&r, at)) return 0;
  request->id = kHelpNotes;
  request->left = r.left;
  request->top = r.top;
  request->right = r.right;
  request->bottom = r.bottom;
  return 1;
}

void NotesWnd_OnCommand(MoreAboutState* s, int id, HWND control, int code) {
  (void)control;
  NotesPage* p = page_of(s);
  if (p == nullptr) return;
  ErrorFrame frame;
  const ErrorCode error = frame.Run([&] { run_command(s, p, id, code); });
  if (error == 0) return;
  // A cancelled dialog ends quietly; the import and the export clear their own failures.
  if (ErrorLevel(error) <= 5) {
    ErrorClear();
    return;
  }
  ErrorLongJmp(error);
}

int NotesWnd_ExportPdf(MoreAboutState* s, const char* path) {
  NotesPage* p = page_of(s);
  return p != nullptr && path != nullptr ? print_note(s, p, false, path) : 0;
}

// Asking has a side effect: for a command not in the list, or with a flag other than 0, the note
// is stored first, so that the command finds the current text in the file. Print and the text font
// are not listed and so have the note stored this way.
int NotesWnd_CommandEnabled(MoreAboutState* s, int id, int flag) {
  NotesPage* p = page_of(s);
  if (p == nullptr) return 0;
  static constexpr int kOwn[] = {kCmdImport, kCmdExport, kCmdUndo,   kCmdCut,
                                 kCmdCopy,   kCmdPaste,  kCmdFind,   kCmdSpell,
                                 kCmdDelete, kCmdReplace, kCmdFactsCard};
  if (flag == 0 && std::find(std::begin(kOwn), std::end(kOwn), id) != std::end(kOwn)) return 1;
  store(s, p);
  // For a backup the note is also read again and an empty step begun, so typing from before it can
  // no longer be undone.
  if (flag == 1 && id == kCmdBackup) {
    load(s, p);
    if (FamilyFile* file = file_of(s)) Undo_Begin(file, 0);
  }
  return 0;
}

void NotesWnd_UpdateMenu(MoreAboutState* s, HMENU popup) {
  NotesPage* p = page_of(s);
  if (p == nullptr || popup == nullptr) return;
  FamilyFile* file = file_of(s);
  const auto grey = [popup](int id) { EnableMenuItem(popup, UINT(id), MF_BYCOMMAND | MF_GRAYED); };
  const auto enable = [popup](int id, bool on) {
    EnableMenuItem(popup, UINT(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  };
  const bool read_only = p->readOnly || p->tooLong;
  // A popup is known by an item it holds; GetMenuState gives -1 when the item is absent.
  if (GetMenuState(popup, UINT(kCmdUndo), MF_BYCOMMAND) != UINT(-1)) {
    // The Edit popup.
    DWORD start = 0, end = 0;
    selection(p->edit, &start, &end);
    const bool selected = start != end;
    enable(kCmdCopy, selected);
    enable(kCmdCut, selected && !read_only);
    enable(kCmdDelete, selected && !read_only);
    enable(kCmdPaste, !read_only && (IsClipboardFormatAvailable(CF_TEXT) ||
                                     IsClipboardFormatAvailable(CF_OEMTEXT)));
    for (int id : {130, 131, 127, 128, 129}) grey(id);
    enable(kCmdFind, true);
    enable(kCmdReplace, true);
    if (file != nullptr) {
      const int op = Undo_GetOp(file);
      if (op == kUndoTyping || op == kUndoTypingUndone) {
        // A typing step counts while the control or the saved copy can still take something back.
        // Otherwise the step is reset to 0, and the code is read again for the menu text to follow
        // that.
        const bool can = SendMessage(p->edit, EM_CANUNDO, 0, 0) != 0 || p->hasSaved;
        if (!can) Undo_Begin(file, 0);
        Undo_SetMenuText(file, popup, op == kUndoTypingUndone ? 0 : 1, Undo_GetOp(file), kCmdUndo);
        enable(kCmdUndo, can && !read_only);
      } else {
        if (DB_GetMode(file) == kModeClean) Undo_Begin(file, 0);
        Undo_UpdateMenu(file, popup, kCmdUndo);
      }
    }
  }
  if (GetMenuState(popup, UINT(kCmdTextFont), MF_BYCOMMAND) != UINT(-1)) {
    for (int id : {308, 309, 310, 312, 313, 212, 314, 315}) grey(id);
  }
  for (int id : {212, 217, 216, 276}) {
    if (GetMenuState(popup, UINT(id), MF_BYCOMMAND) != UINT(-1)) grey(id);
  }
}

// Writes the text in the control, stored or not. Returns false for errors up to level 5, which are
// cleared here; higher ones are passed on.
bool NotesWnd_SaveTextFile(MoreAboutState* s, const char* path) {
  NotesPage* p = page_of(s);
  if (p == nullptr || path == nullptr) return false;
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { Notes_WriteTextFile(path, control_text(p->edit).c_str()); });
  if (code == 0) return true;
  if (ErrorLevel(code) > 5) ErrorLongJmp(code);
  ErrorClear();
  return false;
}
