// The notes page of individuals and marriages in the real main frame on the headless display,
// reached through the View commands of the More About pages: a typed note stored on leaving and
// read back after the file was reopened, an emptied note deleted with its printed format, a page
// opened and left without typing leaving nothing, its own Undo of an import, a DOS file imported
// with its accented letters (checked against Python's cp437 codec), a note too long for the page
// shown read-only and never cut, a read-only file never written; and the file reading and the
// find as tables.
#include "app/familypage/notes_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/familypage/more_about.h"
#include "app/names/style_access.h"
#include "app/program/frame/document.h"
#include "app/program/frame/view_switch.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_entry.h"
#include "app/records/family_links.h"
#include "app/records/ind_links.h"
#include "app/richtext/notes.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/textfmt/text_format.h"
#include "platform/win/button.h"
#include "platform/win/clipboard.h"
#include "platform/win/code_page.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/edit.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/files.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdIndNotes = 391;
constexpr int kCmdMrgNotes = 396;
constexpr int kCmdIndFacts = 390;

std::string narrow(const char16_t* wide) { return wide_to_ansi(wide); }

class NotesWindowTest : public FrameFixture {
 protected:
  bool RealViews() const override { return true; }
  std::vector<int> RealPages() const override { return {13, 14, 18, 19}; }
  void TearDown() override {
    FrameFixture::TearDown();
    ErrorClear();
  }

  // Two people married to each other; the wife has a note when given one.
  void Open(const std::string& wife_note = "", bool read_only = false) {
    FamilyFile* file = DB_CreateDefault(Path("Notes.gvx").c_str());
    ASSERT_NE(file, nullptr);
    husband_ = Fam_NewIndividual(file, 1);
    wife_ = Fam_NewIndividual(file, 2);
    marriage_ = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, husband_, marriage_, 1, 0);
    Fam_AttachSpouse(file, wife_, marriage_, 0, 0);
    if (!wife_note.empty()) Notes_SetIndText(file, wife_, ansi_to_wide(wife_note).c_str());
    DB_Commit(file);
    DB_Close(file);
    OpenFile(Path("Notes.gvx"), read_only);
  }
  void Reopen() {
    Close();
    OpenFile(Path("Notes.gvx"));
  }
  void Close() {
    Frame_SwitchView(frame_, kViewKindFamilyPage, true, false, false, true, true);
    Pump();
    Frame_CloseAndReset(frame_, true);
    Pump();
  }
  FamilyFile* File() { return State().current.file; }
  void Show(std::uint32_t ind, int command) {
    State().current.current_ind = ind;
    State().current.current_mrg = marriage_;
    Command(command);
    Pump();
  }
  MoreAboutState* Record() { return MoreAbout_FrameRecord(State()); }
  HWND Edit() { return Record()->hwndPage; }
  std::string Shown() { return NotesWnd_ControlText(Record()); }
  // The user types at the caret.
  void Type(const std::string& text) {
    SendMessage(Edit(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    Pump();
  }
  std::string IndNote(std::uint32_t ind) {
    std::vector<char16_t> buffer(kNoteBufferUnits);
    Notes_GetIndText(File(), ind, buffer.data(), buffer.size());
    return narrow(buffer.data());
  }
  std::string MrgNote() {
    std::vector<char16_t> buffer(kNoteBufferUnits);
    Notes_GetMrgText(File(), marriage_, buffer.data(), buffer.size());
    return narrow(buffer.data());
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::uint32_t husband_ = 0, wife_ = 0, marriage_ = 0;
};

TEST_F(NotesWindowTest, TypedNotesAreStoredOnLeavingAndReadBackAfterReopening) {
  Open();
  Show(husband_, kCmdIndNotes);
  ASSERT_EQ(State().view, kViewKindIndividualNotes);
  ASSERT_NE(Edit(), nullptr);
  EXPECT_EQ(Shown(), "");
  Type("Born at sea.\r\nSettled in Ohio.");
  // Another page: the note is stored as the page is left.
  Show(husband_, kCmdIndFacts);
  EXPECT_EQ(IndNote(husband_), "Born at sea.\r\nSettled in Ohio.");
  Show(husband_, kCmdMrgNotes);
  ASSERT_EQ(State().view, kViewKindMarriageNotes);
  Type("Married in 1850.");
  Reopen();
  EXPECT_EQ(IndNote(husband_), "Born at sea.\r\nSettled in Ohio.");
  EXPECT_EQ(MrgNote(), "Married in 1850.");
  // The page shows the stored note again.
  Show(husband_, kCmdIndNotes);
  EXPECT_EQ(Shown(), "Born at sea.\r\nSettled in Ohio.");
}

TEST_F(NotesWindowTest, TheEditMenuFollowsTheSelectionAndTheReadOnlyNote) {
  Open("Some words.");
  Show(wife_, kCmdIndNotes);
  SendMessage(Edit(), EM_SETSEL, 0, 0);
  HMENU edit = OpenPopup(1);
  EXPECT_EQ(ItemState(edit, 122), "G");
  EXPECT_EQ(ItemState(edit, 121), "G");
  EXPECT_EQ(ItemState(edit, 125), "E");
  SendMessage(Edit(), EM_SETSEL, 0, 4);
  edit = OpenPopup(1);
  EXPECT_EQ(ItemState(edit, 122), "E");
  EXPECT_EQ(ItemState(edit, 121), "E");
  EXPECT_EQ(ItemState(edit, 650), "E");
}

TEST_F(NotesWindowTest, UndoTakesTypingBackAndTheFileMenuOffersTheImportWhileThePageIsUp) {
  const std::string import_item = String_Load(2109);
  const std::string open_item = String_Load(2111);
  Open("Kept.");
  Show(wife_, kCmdIndNotes);
  EXPECT_EQ(ItemText(OpenPopup(0), 101), import_item);
  SendMessage(Edit(), EM_SETSEL, 5, 5);
  Type(" Typed.");
  EXPECT_EQ(Undo_GetOp(File()), 32);
  Command(120);
  Pump();
  EXPECT_EQ(Shown(), "Kept.");
  Show(wife_, kCmdIndFacts);
  EXPECT_EQ(ItemText(OpenPopup(0), 101), open_item);
  EXPECT_EQ(IndNote(wife_), "Kept.");
}

TEST_F(NotesWindowTest, PrintPrintsTheNoteAsTypedThroughTheSheet) {
  Open("Stored words.");
  Show(wife_, kCmdIndNotes);
  SendMessage(Edit(), EM_SETSEL, 13, 13);
  Type(" Unsaved words.");
  const PrinterList printers{{"PDF file"}, "PDF file"};
  printer_list_set_for_tests(&printers);
  // The sheet that prints the note is a view window with its scrolling pane and the drawing
  // layer's fonts, as in gvx.
  ScrollPane_Register();
  Draw_Init();
  const std::string pdf = Path("note.pdf");
  {
    DialogScript user(
        {DialogScript::PressOk, [&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    Command(106);
    Pump();
  }
  printer_list_set_for_tests(nullptr);
  ASSERT_EQ(PdfPageCount(pdf), 1);
  const std::string text = WordsOf(PdfText(pdf));
  EXPECT_NE(text.find(String_Load(16043)), std::string::npos) << text;
  EXPECT_NE(text.find("Stored words. Unsaved words."), std::string::npos) << text;
  // File > Export View to PDF writes the same note, and says so only when it was written.
  const std::string exported = Path("exported.pdf");
  {
    DialogScript user({[&] { DialogScript::EnterName(exported); }, DialogScript::Nothing});
    Command(658);
    Pump();
  }
  EXPECT_EQ(WordsOf(PdfText(exported)), text);
  EXPECT_EQ(SendMessage(State().view_window, kMsgViewExportFile, 0,
                        reinterpret_cast<LPARAM>(Path("none/x.pdf").c_str())),
            0);
  ScrollPane_Unregister();
  Draw_Term();
}

TEST_F(NotesWindowTest, ExportAsTextWritesTheNoteShown) {
  Open("Line one.\r\nLine two.");
  Show(wife_, kCmdIndNotes);
  const std::string path = Path("note.txt");
  {
    DialogScript user({[&] { DialogScript::EnterName(path); }, DialogScript::Nothing});
    Command(659);
    Pump();
  }
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "Line one.\r\nLine two.");
}

// File > Export Notes (103, relabelled while the page is up) stores the note as typed and saves it
// through the rich-text save dialog: rich text read back by unrtf, braces and backslashes kept as
// text; the second file type writes the plain text; Cancel writes nothing.
TEST_F(NotesWindowTest, ExportNotesSavesTheNoteAsRichTextOrPlainTextFromTheFileMenu) {
  Open("First {line} with C:\\Records.\r\nSecond line.");
  Show(wife_, kCmdIndNotes);
  EXPECT_EQ(ItemText(OpenPopup(0), 103), String_Load(2110));
  // The page is named the notes page, not the lineage page (view 17).
  EXPECT_EQ(ItemText(OpenPopup(0), 106), "&Print Notes Page...\tCtrl+P");
  SendMessage(Edit(), EM_SETSEL, 0, 0);
  Type("Typed. ");
  const std::string rtf = Path("note.rtf");
  {
    DialogScript user({[&] { DialogScript::EnterName(rtf); }, DialogScript::Nothing});
    Command(103);
    Pump();
  }
  EXPECT_EQ(IndNote(wife_), "Typed. First {line} with C:\\Records.\r\nSecond line.");
  const std::string read = CommandOutput("unrtf --text '" + rtf + "' 2>&1");
  EXPECT_NE(WordsOf(read).find("Typed. First {line} with C:\\Records. Second line."),
            std::string::npos)
      << read;
  const std::string txt = Path("note.txt");
  {
    DialogScript user({[&] {
                         HWND dialog = GetActiveWindow();
                         SendDlgItemMessage(dialog, cmb1, CB_SETCURSEL, 1, 0);
                         SendMessage(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, cmb1)));
                         DialogScript::EnterName(txt);
                       },
                       DialogScript::Nothing});
    Command(103);
    Pump();
  }
  std::ifstream in(txt, std::ios::binary);
  const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(WordsOf(plain), "Typed. First {line} with C:\\Records. Second line.") << plain;
  const std::string cancelled = Path("cancelled.rtf");
  {
    DialogScript user({DialogScript::PressCancel, DialogScript::Nothing});
    Command(103);
    Pump();
  }
  EXPECT_FALSE(File_Exists(cancelled.c_str()));
  // Leaving the page gives the File menu its Copy/Export back.
  Show(wife_, kCmdIndFacts);
  EXPECT_EQ(ItemText(OpenPopup(0), 103), String_Load(2112));
}

TEST_F(NotesWindowTest, APageLeftWithoutTypingLeavesNoNoteAndAnEmptiedNoteIsDeleted) {
  Open("An old note.");
  Show(husband_, kCmdIndNotes);
  Show(husband_, kCmdIndFacts);
  EXPECT_EQ(Notes_IndAttachment(File(), husband_), 0u);

  Show(wife_, kCmdIndNotes);
  EXPECT_EQ(Shown(), "An old note.");
  const std::uint32_t a = Notes_IndAttachment(File(), wife_);
  ASSERT_NE(a, 0u);
  // The printed note's format, kept for its attachment, goes with it.
  LOGFONT lf{};
  lf.lfHeight = 14;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Courier New");
  StyleSet set7 = Style_GetSet(File(), 7);
  Style_SetFont(File(), set7, 0, a, StyleKey_Make(kTextItemFont, 2044), &lf);
  SetWindowText(Edit(), "");
  Pump();
  Show(wife_, kCmdIndFacts);
  EXPECT_EQ(Notes_IndAttachment(File(), wife_), 0u);
  EXPECT_FALSE(Attch_IsAttch(File(), a));
  EXPECT_EQ(TextFormat_ReadFont(File(), set7, {0, a}, 2044).lfHeight,
            TextFormat_ReadFont(File(), set7, {}, 2044).lfHeight);
}

TEST_F(NotesWindowTest, ADosFileImportsWithItsAccentedLettersAndUndoTakesItBackAndForth) {
  // The bytes of "Café Zürich, Ångström" as DOS wrote them, made by Python's codec.
  const std::string utf8 = "Caf\xC3\xA9 Z\xC3\xBCrich, \xC3\x85ngstr\xC3\xB6m";
  const std::string bytes =
      CommandOutput("/usr/bin/python3 -c \"import sys; sys.stdout.buffer.write('" + utf8 +
                    "'.encode('utf-8').decode('utf-8').encode('cp437') + b'\\r\\n\\x1aignored')\"");
  ASSERT_FALSE(bytes.empty());
  const std::string path = WriteFile("dos.txt", bytes);
  Open();
  Show(husband_, kCmdIndNotes);
  Type("Before. ");
  {
    DialogScript user({[&] { DialogScript::EnterName(path); }, DialogScript::Nothing});
    Command(101);
    Pump();
  }
  EXPECT_EQ(ansi_to_utf8(Shown()), "Before. " + utf8 + "\r\n");
  Command(120);
  Pump();
  EXPECT_EQ(Shown(), "Before. ");
  Command(120);
  Pump();
  EXPECT_EQ(ansi_to_utf8(Shown()), "Before. " + utf8 + "\r\n");
  Show(husband_, kCmdIndFacts);
  EXPECT_EQ(ansi_to_utf8(IndNote(husband_)), "Before. " + utf8 + "\r\n");
}

TEST_F(NotesWindowTest, AFileTooLongForThePageIsImportedUpToTheLimitOnlyWhenTheUserAgrees) {
  std::string bytes;
  while (bytes.size() < 70000) bytes += "A line of an old diary.\r\n";
  const std::string path = WriteFile("long.txt", bytes);
  Open();
  Show(husband_, kCmdIndNotes);
  Type("Kept.");
  SendMessage(Edit(), EM_SETSEL, 0, 0);
  answers_ = {IDNO};
  NotesWnd_ImportFile(Record(), path.c_str(), false);
  EXPECT_EQ(Shown(), "Kept.");
  answers_ = {IDYES};
  NotesWnd_ImportFile(Record(), path.c_str(), false);
  EXPECT_EQ(Shown().size(), kNoteWindowMaxChars);
  EXPECT_EQ(Shown().substr(Shown().size() - 5), "Kept.");
}

TEST_F(NotesWindowTest, APasteThatWouldOverfillTheNoteAsksFirst) {
  Open();
  Show(husband_, kCmdIndNotes);
  Type(std::string(29950, 'x'));
  if (OpenClipboard(frame_)) {
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 101);
    auto* bytes = static_cast<char*>(GlobalLock(block));
    std::memset(bytes, 'y', 100);
    bytes[100] = 0;
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }
  answers_ = {IDNO};
  Command(123);
  EXPECT_EQ(Shown().size(), 29950u);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), 2274));
  answers_ = {IDYES};
  Command(123);
  EXPECT_EQ(Shown().size(), std::size_t(kNoteWindowMaxChars));
  // The clipboard gives its block back.
  if (OpenClipboard(frame_)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

TEST_F(NotesWindowTest, FindNextSelectsTheWholeWordAfterTheCaret) {
  Open("Annette met Anne, and Anne stayed.");
  Show(wife_, kCmdIndNotes);
  SendMessage(Edit(), EM_SETSEL, 0, 0);
  DWORD start = 0, end = 0;
  {
    DialogScript user({[&] {
                         HWND d = GetActiveWindow();
                         SetDlgItemText(d, 1000, "Anne");
                         SendMessage(GetDlgItem(d, 1001), BM_CLICK, 0, 0);
                         SendMessage(d, WM_COMMAND, IDOK, 0);
                         SendMessage(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                     reinterpret_cast<LPARAM>(&end));
                       },
                       DialogScript::PressCancel});
    Command(125);
  }
  EXPECT_EQ(start, 12u);
  EXPECT_EQ(end, 16u);
}

TEST_F(NotesWindowTest, ANoteLongerThanThePageHoldsIsShownReadOnlyAndNeverCut) {
  std::string note;
  while (note.size() < 31000) note += "Written by another program. ";
  Open(note);
  Show(wife_, kCmdIndNotes);
  EXPECT_EQ(Shown(), note);
  EXPECT_NE(GetWindowLongPtr(Edit(), GWL_STYLE) & ES_READONLY, 0);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), 2297));
  Show(wife_, kCmdIndFacts);
  EXPECT_EQ(IndNote(wife_), note);
}

TEST_F(NotesWindowTest, AReadOnlyFileIsNeverWritten) {
  const std::string path = WriteFile("more.txt", "More text.");
  Open("Read me.", true);
  const bool changed_at_open = DB_IsChanged(File());
  Show(wife_, kCmdIndNotes);
  EXPECT_EQ(Shown(), "Read me.");
  EXPECT_NE(GetWindowLongPtr(Edit(), GWL_STYLE) & ES_READONLY, 0);
  // Nothing is imported into a note that cannot be written back.
  NotesWnd_ImportFile(Record(), path.c_str(), false);
  EXPECT_EQ(Shown(), "Read me.");
  Show(husband_, kCmdIndNotes);
  Show(husband_, kCmdIndFacts);
  // No empty note was made for the husband, and nothing was changed.
  EXPECT_EQ(Notes_IndAttachment(File(), husband_), 0u);
  EXPECT_EQ(DB_IsChanged(File()), changed_at_open);
}

TEST(NotesText, FileBytesBecomeNoteText) {
  const struct {
    std::string bytes;
    bool oem;
    std::string text;
  } cases[] = {
      {"one\ntwo", false, "one\r\ntwo"},
      {"one\rtwo\r\n", false, "one\r\ntwo\r\n"},
      {std::string("a\0b", 3), false, "a b"},
      {"kept\x1agone", false, "kept"},
      {"no line end", false, "no line end"},
      {"\x82\x81", true, "\xE9\xFC"},   // é ü in cp437, as Windows-1252
      {"\x82\x81", false, "\x82\x81"},  // another file type arrives unconverted
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Notes_TextFromFile(c.bytes, c.oem), c.text) << c.bytes;
  }
}

TEST(NotesText, FindMatchesWholeWordsAndCase) {
  const std::string text = "Annette met Anne, and anne stayed.";
  const struct {
    std::string needle;
    std::size_t start;
    bool whole, match_case;
    std::size_t at;
  } cases[] = {
      {"Anne", 0, false, true, 0},
      {"Anne", 0, true, true, 12},  // not the start of Annette; a comma ends the word
      {"anne", 13, true, true, 22},
      {"ANNE", 13, true, false, 22},
      {"anne", 23, true, false, std::string::npos},
      {"", 0, false, false, std::string::npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Notes_Find(text, c.needle, c.start, c.whole, c.match_case), c.at) << c.needle;
  }
  // Accented letters are letters: "café" does not end at "caf".
  EXPECT_EQ(Notes_Find("caf\xE9 caf", "caf", 0, true, true), 5u);
}

}  // namespace
