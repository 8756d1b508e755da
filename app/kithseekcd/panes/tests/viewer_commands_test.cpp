// The viewer's commands in the real viewer with its panes on test CDs: the routing table (one row
// per command and tab, what passes on recorded by a pane-set handler put in front of the set's),
// the type-ahead find, the marked entries printed as the list report (to PDF, read back with
// pdftotext and pdfinfo) and copied (the clipboard's text), and a CD record copied into a family
// file (read back with famtool's dump), with each cancel leaving the file as it was.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_import.h"
#include "app/kithseekcd/engine/ks_id_set.h"
#include "app/kithseekcd/panes/tests/image_support.h"
#include "app/kithseekcd/panes/tests/support/copy_cd.h"
#include "app/kithseekcd/print/ks_list_report.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/engine/ks_hits.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/reports/narrative/gen_report.h"
#include "app/records/tests/support/data_layer.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/views/draw/draw_ctx.h"
#include "app/kithseekcd/panes/tests/support/search_cd.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/clipboard.h"
#include "platform/win/edit.h"
#include "platform/win/global_memory.h"
#include "platform/win/timer.h"
#include "tools/famtool/dump.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdEntryTab = 6;
constexpr int kCmdVolumeTab = 5;
constexpr int kCmdIndexTab = 4;
constexpr int kCmdRecordTab = 7;
constexpr int kCompareMergeButton = 1003;

// The pane set's handler in front of the set's own: the commands that reach it are recorded and
// go no further; everything else goes on to the set.
std::vector<int> passed;
KsPaneHook set_handler = nullptr;
std::intptr_t recording_handler(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) {
    passed.push_back(LOWORD(wparam));
    return 0;
  }
  return set_handler(record, message, wparam, lparam);
}

class ViewerCommandsTest : public ImagePageTest {
 protected:
  void SetUp() override {
    ImagePageTest::SetUp();
    // The list report is a view window inside the scrolling pane, drawn by the view framework.
    ScrollPane_Register();
    Draw_Init();
    // The rich text a copied table carries beside its text, as the program's start-up has it.
    GenRpt_InitMemory();
    passed.clear();
  }
  void TearDown() override {
    if (record_->hwnd != nullptr) DestroyWindow(record_->hwnd);
    record_->hwnd = nullptr;
    if (doc_.file != nullptr) DB_Close(doc_.file);
    doc_.file = nullptr;
    ImagePageTest::TearDown();
    GenRpt_FreeMemory();
    Draw_Term();
    ScrollPane_Unregister();
  }
  void Open(int tab) {
    Create();
    ASSERT_NE(record_->hwnd, nullptr);
    KillTimer(record_->hwnd, kKsTimerCd);
    if (tab != 0) SelectTab(tab);
  }
  void Record() {
    set_handler = record_->setHandler;
    record_->setHandler = recording_handler;
  }
  LRESULT Command(int id, int code = 0) {
    const LRESULT result =
        SendMessage(record_->hwnd, WM_COMMAND, MAKEWPARAM(id, code), 0);
    Pump();
    return result;
  }
  // The field's text changed as by the user's typing: the field tells the viewer.
  void Type(HWND field, const char* text) {
    SetWindowText(field, text);
    SendMessage(record_->hwnd, WM_COMMAND, MAKEWPARAM(kKsSearchField, EN_CHANGE),
                reinterpret_cast<LPARAM>(field));
    Pump();
  }
  HWND List() const { return GetDlgItem(record_->hwnd, kKsIndexList); }
  std::int32_t Current() const {
    return static_cast<std::int32_t>(SendMessage(List(), kKsMsgListCurrent, 0, 0));
  }
  bool Said(unsigned id) const {
    for (const ShownBox& box : boxes_) {
      if (box.text == String_Load(id)) return true;
    }
    return false;
  }
  // Marks the entries at the list's positions 0, 2 ... through Select Entry (127).
  void MarkEvery(int step, int count) {
    std::int32_t entry = Current();
    for (int k = 0; k < count; ++k) {
      Command(127);
      for (int s = 0; s < step; ++s) SendMessage(List(), WM_KEYDOWN, VK_DOWN, 0);
      Pump();
      entry = Current();
    }
    (void)entry;
  }

  // ---- The family file ----
  void FamilyFileWith(const char* gedcom) {
    StartDataLayer();
    const std::string path = scratch_ / "family.gvx";
    doc_.file = DB_CreateDefault(path.c_str());
    ASSERT_NE(doc_.file, nullptr);
    std::uint32_t record = 0;
    ASSERT_EQ(Raised([&] {
                Ged_ImportFile(nullptr, nullptr, doc_.file, &record, path.c_str(), gedcom, 1,
                               nullptr, nullptr);
              }),
              0);
    Undo_Begin(doc_.file, 0);
  }
  std::string Dump() const {
    std::ostringstream out;
    Famtool_Dump(doc_.file, true, out);
    return out.str();
  }
  // ---- The copy CD (support/copy_cd.h); the people of its entries' records are the family
  // file's.
  void CopyCdInDrive(bool buttons = false) {
    std::string error;
    const std::string folder = scratch_ / ("copycd" + std::to_string(++cds_));
    ASSERT_TRUE(CopyCd_Write(folder, buttons, &numbers_, &error)) << error;
    Insert(folder);
  }
  std::int32_t CopyEntry(int k) const { return numbers_[2][k]; }
  // The copy of entry k after the copy dialog answered, the import's and comparisons' dialogs
  // answered by the steps.
  int CopyAnswered(int k, int answer, std::deque<std::function<void()>> steps) {
    int marriage = 0;
    const int line = ArchCD_CopyLine(record_.get(), record_->idxIndirect, CopyEntry(k), &marriage);
    EXPECT_GE(line, 0);
    DialogScript user(std::move(steps));
    int copied = -1;
    EXPECT_EQ(Raised([&] {
                copied = ArchCD_CopyAnswered(record_.get(), record_->idxIndirect, CopyEntry(k),
                                             line, marriage, answer);
              }),
              0);
    return copied;
  }
  static void PressMerge() {
    PostMessage(GetActiveWindow(), WM_COMMAND, kCompareMergeButton, 0);
  }

  void CheckIndexList(bool name_cd);

  std::vector<std::vector<std::int32_t>> numbers_;
};

// The marked keys' words as the PDF's text holds them.
std::string KeyWords(KsViewRecord* record, int field, std::int32_t entry) {
  char key[256] = {};
  KsDb_EntryText(record->hwnd, record->db, field, entry, 0, key, sizeof key);
  return WordsOf(key);
}

// ---- Routing ----

TEST_F(ViewerCommandsTest, TheRoutingTableHandlesTheViewersCommandsAndPassesTheRestToThePaneSet) {
  VolumeCdInDrive(7001);
  Open(kCmdEntryTab);
  Record();
  struct Row {
    int tab;
    int command;
    bool passes;
  } rows[] = {
      {kCmdEntryTab, 120, false},   {kCmdEntryTab, 127, false},  {kCmdIndexTab, 127, true},
      {kCmdEntryTab, 129, false},   {kCmdVolumeTab, 129, true},  {kCmdIndexTab, 128, false},
      {kCmdVolumeTab, 128, false},  {kCmdEntryTab, 130, true},   {kCmdVolumeTab, 1017, false},
      {kCmdEntryTab, 4711, true},   {kCmdRecordTab, 1012, false}, {kCmdRecordTab, 1013, false},
      {kCmdEntryTab, 1006, false},  {kCmdEntryTab, 106, false},  {kCmdEntryTab, 122, false},
  };
  for (const Row& row : rows) {
    SelectTab(row.tab);
    passed.clear();
    Command(row.command);
    const bool got = !passed.empty() && passed.back() == row.command;
    EXPECT_EQ(got, row.passes) << "tab " << row.tab << " command " << row.command;
  }
  // Ctrl+M and F9 post the Find-out and Search buttons' commands, which the set takes.
  SelectTab(kCmdEntryTab);
  passed.clear();
  Command(434);
  Command(435);
  EXPECT_EQ(passed, (std::vector<int>{1002, 1001}));
}

TEST_F(ViewerCommandsTest, TheMarkCommandsActOnTheListOfTheEntryTab) {
  VolumeCdInDrive(7002);
  Open(kCmdEntryTab);
  const KsIdSet* entries = &record_->markSets[2];
  Command(127);
  EXPECT_EQ(KsIdSet_Count(entries), 1u) << "Select Entry marks the current entry";
  EXPECT_TRUE(KsIdSet_Contains(entries, static_cast<std::uint32_t>(Current())));
  Command(129);
  EXPECT_EQ(KsIdSet_Count(entries), 0u) << "Deselect All";
  // Without hit mode Select Matching Entries marks nothing on the entry tab, all on the index.
  Command(128);
  EXPECT_EQ(KsIdSet_Count(entries), 0u);
  SelectTab(kCmdIndexTab);
  Command(128);
  EXPECT_GT(KsIdSet_Count(&record_->markSets[0]), 1u);
}

TEST_F(ViewerCommandsTest, BackWithoutAJumpShowsTheVolumeTabAndOpenShowsTheRecordTab) {
  VolumeCdInDrive(7003);
  Open(kCmdEntryTab);
  Command(kKsCmdBack);
  EXPECT_EQ(record_->curTab, record_->tabOfSearch);
  SelectTab(kCmdEntryTab);
  if (Has(kKsOpenBookButton)) {
    Command(kKsOpenBookButton);
    EXPECT_EQ(record_->curTab, record_->tabOfRecord);
  }
  EXPECT_EQ(record_->flags & kKsFlagResearch, 0u);
}

TEST_F(ViewerCommandsTest, PageStepsMoveTheImagePageByOnePage) {
  ImageCdInDrive(3);
  ShowImagePage();
  KillTimer(record_->hwnd, kKsTimerCd);
  const std::int32_t before = record_->recordPos2;
  Command(1013);
  const std::int32_t next = record_->recordPos2;
  EXPECT_NE(next, before);
  EXPECT_EQ(ShownBlue(), ImageCd_Blue(1));
  Command(1012);
  EXPECT_EQ(record_->recordPos2, before);
  // Before the first page there is none: the position stays.
  Command(1012);
  EXPECT_EQ(record_->recordPos2, before);
}

TEST_F(ViewerCommandsTest, TypingOnTheEntryTabGoesToTheFirstMatchingEntryAndOnTheVolumeTabDoesNothing) {
  CopyCdInDrive();
  Open(kCmdEntryTab);
  HWND field = GetDlgItem(record_->hwnd, kKsSearchField);
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(Current(), CopyEntry(0));
  Type(field, "Smi");
  EXPECT_STREQ(record_->entryText, "Smi");
  EXPECT_EQ(Current(), CopyEntry(1)) << "Smith, John";
  Type(field, "");
  EXPECT_STREQ(record_->entryText, "");
  // On the volume tab the field's changes look nothing up.
  SelectTab(kCmdVolumeTab);
  Command(kKsSearchField, EN_CHANGE);
  EXPECT_STREQ(record_->entryText, "");
}

// ---- Printing and copying marked entries ----

TEST_F(ViewerCommandsTest, PrintAndCopyWithNoMarkedEntryAreRefused) {
  VolumeCdInDrive(7005);
  Open(kCmdEntryTab);
  Ini_PutInt("Options", "Warnings", 1);
  MsgBox_Initialize();
  Command(106);
  EXPECT_TRUE(Said(7040)) << (boxes_.empty() ? "no box" : boxes_.back().text);
  Command(122);
  EXPECT_TRUE(Said(7041));
  EXPECT_EQ(record_->flags & kKsFlagPrinting, 0u);
  EXPECT_TRUE(IsWindowEnabled(record_->hwnd));
}

TEST_F(ViewerCommandsTest, MarkedEntriesPrintInTheItemsAndRecordTextLayoutsUnderTheCdsTitle) {
  VolumeCdInDrive(7006);
  Open(kCmdEntryTab);
  // Entries 0 and 2 of the entry tab: one item row each, the key beside its labelled value.
  MarkEvery(2, 2);
  ASSERT_EQ(KsIdSet_Count(&record_->markSets[2]), 2u);
  const std::string pdf = scratch_ / "items.pdf";
  ASSERT_EQ(ArchCD_ExportMarked(record_->hwnd, pdf.c_str()), 1);
  ASSERT_EQ(PdfPageCount(pdf), 1);
  const std::string text = WordsOf(PdfPageText(pdf, 1));
  EXPECT_NE(text.find("Data CD 7006:"), std::string::npos) << text;
  EXPECT_NE(text.find("Entry0 Label : Entry0"), std::string::npos) << text;
  EXPECT_NE(text.find("Entry2 Label : Entry2"), std::string::npos) << text;
  EXPECT_EQ(text.find("Entry1"), std::string::npos) << text;
  EXPECT_TRUE(IsWindowEnabled(record_->hwnd));
  EXPECT_EQ(record_->flags & kKsFlagPrinting, 0u);

  // Copy: the rows as text on the clipboard.
  Command(122);
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
  ASSERT_NE(data, nullptr);
  const std::string copied = static_cast<const char*>(GlobalLock(data));
  GlobalUnlock(data);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_NE(copied.find("Entry0"), std::string::npos) << copied;
  EXPECT_NE(copied.find("Label : Entry2"), std::string::npos) << copied;

  // The record tab lists the pages: its marks print their whole record text, one column.
  SelectTab(kCmdRecordTab);
  Command(127);
  ASSERT_EQ(KsIdSet_Count(&record_->markSets[2]), 3u);
  const std::string records = scratch_ / "records.pdf";
  ASSERT_EQ(ArchCD_ExportMarked(record_->hwnd, records.c_str()), 1);
  const std::string record_text = WordsOf(PdfPageText(records, 1));
  EXPECT_NE(record_text.find("Page A1-1"), std::string::npos) << record_text;
}

// The index tab's first three entries marked and written out: their names are in the list, with
// the name index's column heads only on a name-index CD.
void ViewerCommandsTest::CheckIndexList(bool name_cd) {
  // A name-index CD lists its individuals on the entry tab (its entry field).
  Open(name_cd ? kCmdEntryTab : kCmdIndexTab);
  const int field = name_cd ? record_->idxIndirect : record_->idxName;
  KsIdSet* marks = &record_->markSets[ArchCD_MarkSetOfTab(record_.get())];
  if (name_cd) {
    // Every individual marked, as Select Matching Entries marks every hit of a search.
    for (std::int32_t e = KsDb_Seek(record_->hwnd, record_->db, field, -1, kAdbSeekAtOrAfter,
                                    kAdbAnyGroup);
         e != -1;
         e = KsDb_Seek(record_->hwnd, record_->db, field, e, kAdbSeekNext, kAdbAnyGroup)) {
      KsIdSet_Toggle(marks, static_cast<std::uint32_t>(e));
    }
  } else {
    // Select Matching Entries without a search marks every entry of the index.
    Command(128);
  }
  const std::uint32_t count = KsIdSet_Count(marks);
  ASSERT_GE(count, 3u);
  std::vector<std::int32_t> marked;
  for (std::uint32_t k = 0; k < 3; ++k) marked.push_back(static_cast<std::int32_t>(KsIdSet_At(marks, k)));
  const std::string pdf = scratch_ / "index.pdf";
  ASSERT_EQ(ArchCD_ExportMarked(record_->hwnd, pdf.c_str()), 1);
  const std::string text = WordsOf(PdfPageText(pdf, 1));
  for (const std::int32_t e : marked) {
    const std::string key = KeyWords(record_.get(), field, e);
    EXPECT_NE(text.find(key.substr(0, key.find(','))), std::string::npos) << key << " in " << text;
  }
  const bool heads = text.find("Data collection") != std::string::npos &&
                     text.find("Year") != std::string::npos;
  EXPECT_EQ(heads, name_cd) << text;
  // Every marked entry is a row: the last one stands on the last page.
  const int pages = PdfPageCount(pdf);
  if (name_cd) EXPECT_GT(pages, 1) << count << " rows";
  const std::string last =
      KeyWords(record_.get(), field, static_cast<std::int32_t>(KsIdSet_At(marks, count - 1)));
  EXPECT_NE(WordsOf(PdfPageText(pdf, pages)).find(last.substr(0, last.find(','))), std::string::npos)
      << last;
}

TEST_F(ViewerCommandsTest, OnTheIndexTabOfAnArchiveCdTheListHasTheNames) {
  VolumeCdInDrive(7007);
  CheckIndexList(false);
}

TEST_F(ViewerCommandsTest, OnANameIndexCdTheListHasNameCollectionAndYearColumns) {
  NameCdInDrive();
  CheckIndexList(true);
}

// ---- Copying a record into the family file ----

const char kFamily[] =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Mary /Jones/\n1 SEX F\n"
    "0 @I2@ INDI\n1 NAME Peter /Brown/\n1 SEX M\n"
    "0 TRLR\n";

TEST_F(ViewerCommandsTest, AMarriageCopiedOntoAnExistingWomanMergesHerWithTheWifeAndAddsTheHusband) {
  FamilyFileWith(kFamily);
  CopyCdInDrive();
  Open(kCmdEntryTab);
  const std::uint32_t mary = 1;
  ASSERT_EQ(Ind_GetSex(doc_.file, mary, IND_SEX), 2u);
  record_->advSearchPerson = static_cast<std::int32_t>(mary);
  record_->copyMarriage = 0;
  EXPECT_EQ(CopyAnswered(1, 1, {DialogScript::PressOk, PressMerge, DialogScript::Nothing}), 1);
  EXPECT_EQ(record_->copyMode, 1u);
  EXPECT_EQ(record_->flags & kKsFlagCopyCancelled, 0u);
  EXPECT_EQ(Ind_InUseCount(doc_.file), 3u) << "Mary, Peter and the new husband";
  EXPECT_EQ(doc_.current_ind, mary);
  EXPECT_NE(Dump().find("John /Smith/"), std::string::npos);
  // Edit > Undo takes the whole copy back.
  Undo_Toggle(doc_.file);
  EXPECT_EQ(Ind_InUseCount(doc_.file), 2u);
}

TEST_F(ViewerCommandsTest, AnIndividualCopiedOntoAnExistingOneIsMergedIntoHim) {
  FamilyFileWith(kFamily);
  CopyCdInDrive();
  Open(kCmdEntryTab);
  record_->advSearchPerson = 2;  // Peter Brown
  EXPECT_EQ(CopyAnswered(0, 1, {DialogScript::PressOk, PressMerge, DialogScript::Nothing}), 1);
  EXPECT_EQ(Ind_InUseCount(doc_.file), 2u);
  EXPECT_EQ(doc_.current_ind, 2u);
  // As someone new the same record adds a third individual, made current.
  EXPECT_EQ(CopyAnswered(0, 2, {DialogScript::PressOk, DialogScript::Nothing}), 1);
  EXPECT_EQ(Ind_InUseCount(doc_.file), 3u);
  EXPECT_NE(doc_.current_ind, 2u);
  // The whole copy command with the copy dialog answered: a new individual (its second choice,
  // then the start button on the page that shows what will be made), then the import.
  GoToEntry(CopyEntry(0));
  std::string dialog;
  {
    DialogScript user({CopyCd_AnswerNew(&dialog), DialogScript::PressOk, DialogScript::Nothing});
    ArchCD_CopyRecord(record_.get(), record_->idxIndirect, CopyEntry(0));
  }
  EXPECT_FALSE(dialog.empty()) << "the copy dialog was shown";
  EXPECT_EQ(Ind_InUseCount(doc_.file), 4u);
}

TEST_F(ViewerCommandsTest, ACancelAnywhereInTheCopyLeavesTheFamilyFileAsItWas) {
  FamilyFileWith(kFamily);
  CopyCdInDrive();
  Open(kCmdEntryTab);
  const std::string before = Dump();
  struct Case {
    const char* name;
    int answer;
    std::deque<std::function<void()>> steps;
  } cases[] = {
      {"the import's mapping", 1, {DialogScript::PressCancel, DialogScript::Nothing}},
      {"the comparison", 1, {DialogScript::PressOk, DialogScript::PressCancel, DialogScript::Nothing}},
      {"the copy dialog", 0, {DialogScript::Nothing}},
  };
  for (Case& c : cases) {
    record_->advSearchPerson = 1;
    EXPECT_EQ(CopyAnswered(1, c.answer, std::move(c.steps)), 0) << c.name;
    EXPECT_EQ(Dump(), before) << c.name;
    EXPECT_EQ(Ind_InUseCount(doc_.file), 2u) << c.name;
  }
  // The copy command itself, the copy dialog cancelled: it reaches the dialog (which sets the
  // copy mode) and changes nothing.
  GoToEntry(CopyEntry(1));
  record_->copyMode = 99;
  bool asked = false;
  {
    DialogScript user({[&] {
                         asked = GetActiveWindow() != nullptr;
                         DialogScript::PressCancel();
                       },
                       DialogScript::Nothing});
    ArchCD_CopyRecord(record_.get(), record_->idxIndirect, CopyEntry(1));
  }
  EXPECT_TRUE(asked) << "the copy dialog";
  EXPECT_EQ(record_->copyMode, 0u);
  EXPECT_EQ(Dump(), before);
  // The entry page's import button (1023) takes the same road with the list's current entry.
  record_->copyMode = 99;
  asked = false;
  {
    DialogScript user({[&] {
                         asked = GetActiveWindow() != nullptr;
                         DialogScript::PressCancel();
                       },
                       DialogScript::Nothing});
    Command(kKsEntryCopyButton);
  }
  EXPECT_TRUE(asked) << "the copy dialog was asked";
  EXPECT_EQ(record_->copyMode, 0u);
  EXPECT_EQ(Dump(), before);
}

// A CD marriage copied onto a marriage of the file: its husband is compared with the husband
// there and its wife with the wife, both merged.
TEST_F(ViewerCommandsTest, AMarriageCopiedOntoAMarriageMergesBothSpouses) {
  FamilyFileWith(
      "0 HEAD\n1 CHAR UTF-8\n"
      "0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 FAMS @F1@\n"
      "0 @I2@ INDI\n1 NAME Mary /Jones/\n1 SEX F\n1 FAMS @F1@\n"
      "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n"
      "0 TRLR\n");
  CopyCdInDrive();
  Open(kCmdEntryTab);
  record_->advSearchPerson = 1;
  record_->copyMarriage = Ind_GetLink(doc_.file, 1, IND_MARRIAGES, 1);
  ASSERT_NE(record_->copyMarriage, 0u);
  EXPECT_EQ(CopyAnswered(1, 1, {DialogScript::PressOk, PressMerge, PressMerge, DialogScript::Nothing}),
            1);
  EXPECT_EQ(Ind_InUseCount(doc_.file), 2u) << "both spouses merged into the file's couple";
}

TEST_F(ViewerCommandsTest, AReadOnlyFamilyFileRefusesTheCopy) {
  FamilyFileWith(kFamily);
  const std::string path = DB_GetPath(doc_.file);
  DB_Commit(doc_.file);
  DB_Close(doc_.file);
  int version = 0;
  doc_.file = DB_OpenReadOnly(path.c_str(), &version);
  ASSERT_NE(doc_.file, nullptr);
  CopyCdInDrive();
  Open(kCmdEntryTab);
  Record();
  passed.clear();
  Command(kKsCopyButton);
  EXPECT_TRUE(Said(15722));
  EXPECT_TRUE(passed.empty()) << "the copy never reached the pane set";
}

// A CD whose templates draw the Copy buttons on the entry page: its labels come from the list's
// current entry as it paints, a paint of the whole viewer ends with nothing left to paint, and
// each button pressed with the mouse copies the list's current entry into the family file.
TEST_F(ViewerCommandsTest, TheCopyButtonsDrawnOnTheEntryPageCopyTheCurrentEntryAndItsPaintEnds) {
  FamilyFileWith(kFamily);
  CopyCdInDrive(/*buttons=*/true);
  Open(kCmdEntryTab);
  HWND copy = GetDlgItem(record_->hwnd, kKsCopyButton);
  HWND import = GetDlgItem(record_->hwnd, kKsEntryCopyButton);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(import, nullptr);
  EXPECT_TRUE(IsWindowVisible(copy) && IsWindowVisible(import));
  // The list and the bar below it (the entry field) end above the import button's row.
  const auto top_of = [&](HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r.top;
  };
  const auto bottom_of = [&](HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r.bottom;
  };
  ASSERT_NE(List(), nullptr);
  ASSERT_NE(GetDlgItem(record_->hwnd, kKsSearchField), nullptr);
  EXPECT_LE(bottom_of(List()), top_of(import));
  EXPECT_LE(bottom_of(GetDlgItem(record_->hwnd, kKsSearchField)), top_of(import));
  const auto paint_ends = [&] {
    RedrawWindow(record_->hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    MSG msg;
    return PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE) == FALSE;
  };
  EXPECT_TRUE(paint_ends()) << "the labels, once shown, ask for no further paint";
  EXPECT_STREQ(record_->copyLabel, "Import this person");
  EXPECT_STREQ(record_->entryLabel, "Copy this person");

  // The press on the button itself, the copy dialog answered (someone new), then the import's OK.
  std::string caption;
  const auto press = [&](HWND button) {
    caption.clear();
    DialogScript user({CopyCd_AnswerNew(&caption), DialogScript::PressOk, DialogScript::Nothing});
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    Pump();
  };
  press(import);
  EXPECT_FALSE(caption.empty()) << "the copy dialog was shown";
  EXPECT_EQ(record_->copyMode, 2u) << "someone new";
  EXPECT_EQ(Ind_InUseCount(doc_.file), 3u) << "Peter Brown copied as someone new";
  EXPECT_TRUE(paint_ends());

  // Set B's Copy button on the couple: husband and wife come in new.
  GoToEntry(CopyEntry(1));
  Pump();
  EXPECT_STREQ(record_->entryLabel, "Copy this couple");
  press(GetDlgItem(record_->hwnd, kKsCopyButton));
  EXPECT_FALSE(caption.empty()) << "the copy dialog was shown";
  EXPECT_EQ(Ind_InUseCount(doc_.file), 5u) << "John Smith and Mary Jones copied";
  EXPECT_NE(Dump().find("John /Smith/"), std::string::npos);
  EXPECT_TRUE(paint_ends());
}

}  // namespace
