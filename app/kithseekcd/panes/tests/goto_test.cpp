// Go To and the information dialogs in the real viewer with its panes: the command (130) sent to
// the viewer as its menu and tool bar send it, the dialogs driven, and the landing read back from
// the viewer and its list. The CDs (support/goto_cd.h) are archives of one level or two of
// numbered pages; a few are damaged on purpose in their volume-index tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_writer.h"
#include "app/familypage/fast_field.h"
#include "app/kithseekcd/dialogs/ks_goto.h"
#include "app/kithseekcd/dialogs/ks_info.h"
#include "app/kithseekcd/dialogs/ks_order.h"
#include "app/kithseekcd/engine/ks_dialog_calls.h"
#include "app/kithseekcd/panes/tests/image_support.h"
#include "app/kithseekcd/panes/tests/support/goto_cd.h"
#include "app/kithseekcd/panes/tests/support/image_cd.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/edit.h"
#include "platform/win/list_box.h"
#include "platform/win/timer.h"
#include "wrapper/help.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kGoToCommand = 130;
constexpr int kGoToVolumeTab = 5;
constexpr int kGoToEntryTab = 6;
constexpr int kGoToRecordTab = 7;
constexpr int kGoToNamesField = 0;

// Bytes of the CD's records file patched in place: the row of a record at a field's offset, or
// an entry of the child table.
class RecordsFile {
 public:
  explicit RecordsFile(const std::string& path) : path_(path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
  }
  ~RecordsFile() {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  }
  void PutRow16(int record, std::size_t offset, std::uint16_t value) {
    Put(Get32(adbfmt::kRecordRowsOffset) + record * adbfmt::kRecordRow + offset, value, 2);
  }
  void PutRow32(int record, std::size_t offset, std::uint32_t value) {
    Put(Get32(adbfmt::kRecordRowsOffset) + record * adbfmt::kRecordRow + offset, value, 4);
  }
  std::uint32_t Row32(int record, std::size_t offset) const {
    return Get32(Get32(adbfmt::kRecordRowsOffset) + record * adbfmt::kRecordRow + offset);
  }
  void PutChild(std::uint32_t slot, std::uint32_t value) {
    Put(Get32(adbfmt::kRecordChildOffset) + slot * 4, value, 4);
  }
  std::uint32_t ChildCount() const { return Get32(adbfmt::kRecordChildCount); }

 private:
  std::uint32_t Get32(std::size_t at) const {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes_.at(at + k));
    return v;
  }
  void Put(std::size_t at, std::uint32_t value, int size) {
    for (int k = 0; k < size; ++k) bytes_.at(at + k) = static_cast<char>((value >> (8 * k)) & 0xFF);
  }
  std::string path_;
  std::string bytes_;
};

class GoToTest : public ImagePageTest {
 protected:
  // The Go To CD (support/goto_cd.h), not yet in the drive.
  void WriteCd(const std::vector<std::string>& sections, const std::vector<GoToCdVolume>& volumes,
               int style = 1, std::vector<std::pair<int, std::string>> lines = {{1, "{key}"}},
               const std::string& item30 = "") {
    folder_ = scratch_ / ("goto" + std::to_string(++cds_));
    std::string error;
    ASSERT_TRUE(GoToCd_Write(folder_, sections, volumes, style, lines, item30, &cd_, &error))
        << error;
  }
  std::int32_t PageEntry(int volume, int page) const { return cd_.PageEntry(volume, page); }
  RecordsFile Records() const { return RecordsFile(folder_ + "/" + adbfmt::kRecordFile); }

  void Open(int tab) {
    Insert(folder_);
    Create();
    ASSERT_EQ(record_->windowMode, kKsModeArchive);
    KillTimer(record_->hwnd, 1);
    SelectTab(tab);
  }
  void GoTo() {
    SendMessage(record_->hwnd, WM_COMMAND, kGoToCommand, 0);
    Pump();
  }
  static std::vector<std::string> Items(HWND dialog, int list) {
    std::vector<std::string> items;
    const auto n = static_cast<int>(SendDlgItemMessage(dialog, list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[300] = {};
      SendDlgItemMessage(dialog, list, LB_GETTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  static int Selection(HWND dialog, int list) {
    return static_cast<int>(SendDlgItemMessage(dialog, list, LB_GETCURSEL, 0, 0));
  }
  static std::string Text(HWND dialog, int id) {
    char text[128] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  // The user picks a list row as a click does.
  static void Pick(HWND dialog, int list, int row) {
    SendDlgItemMessage(dialog, list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, list)));
  }
  static void TypePageAndOk(HWND dialog, const char* page) {
    SetDlgItemText(dialog, kKsGoToPage, page);
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  }
  std::int32_t ListCurrent() const {
    return static_cast<std::int32_t>(
        SendMessage(GetDlgItem(record_->hwnd, kKsIndexList), kKsMsgListCurrent, 0, 0));
  }
  int Boxes(unsigned id) const {
    int n = 0;
    for (const ShownBox& b : boxes_) n += b.text == String_Load(id) ? 1 : 0;
    return n;
  }

  std::string folder_;
  GoToCd cd_;
};

// One level: the volumes of the collection, one of them (the second) keeping its pages in the
// name index's field, so it is no volume of the archive and stays out; the rows after it still
// name the right volumes. Page numbers that do not exist, also one past 32 bits, are refused
// with 5036 and the dialog stays for another try.
TEST_F(GoToTest, OneLevelListsTheVolumesAndLandsOnTheTypedPage) {
  WriteCd({}, {{"Volume 1", 3}, {"Index volume", 2}, {"Volume 2", 3}, {"Volume 3", 2}});
  Records().PutRow16(cd_.volumeRecords[1], adbfmt::kRecRangeField, kGoToNamesField);
  Open(kGoToVolumeTab);
  std::vector<std::string> rows;
  std::string caption, start_page;
  bool second_list = true;
  int start_row = -1;
  std::size_t refusals = 0;
  {
    DialogScript user({[&] {
                         HWND dialog = GetActiveWindow();
                         rows = Items(dialog, kKsGoToList1);
                         caption = Text(dialog, kKsGoToCaption1);
                         second_list = GetDlgItem(dialog, kKsGoToList2) != nullptr;
                         start_page = Text(dialog, kKsGoToPage);
                         start_row = Selection(dialog, kKsGoToList1);
                         Pick(dialog, kKsGoToList1, 1);
                         TypePageAndOk(dialog, "4");  // Volume 2 has three pages
                       },
                       [&] { TypePageAndOk(GetActiveWindow(), "4294967298"); },
                       [&] {
                         refusals = boxes_.size();
                         TypePageAndOk(GetActiveWindow(), "3");
                       },
                       DialogScript::Nothing});
    GoTo();
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Volume 1", "Volume 2", "Volume 3"}));
  EXPECT_EQ(caption, "Book");
  EXPECT_FALSE(second_list);
  EXPECT_EQ(refusals, 2u);
  EXPECT_EQ(Boxes(kKsStringNoSuchPage), 2);
  // The third page of Volume 2 (the third volume written) on the record tab.
  EXPECT_EQ(record_->curTab, record_->tabOfRecord);
  EXPECT_EQ(record_->recordPos, PageEntry(2, 2));
  EXPECT_EQ(ListCurrent(), PageEntry(2, 2));
  // The volume tab starts from the record tab's page, the first page of Volume 1, which is
  // the volume chosen.
  EXPECT_EQ(start_page, "1");
  EXPECT_EQ(start_row, 0);
}

// Two levels: the dialog opens on the section and chapter of the entry shown, at its page (the
// entry's tag-20 line); choosing another section refills the chapters and selects the first.
TEST_F(GoToTest, TwoLevelsStartFromTheEntrysPageAndASectionRefillsTheChapters) {
  WriteCd({"Section A", "Section B"},
          {{"Chapter A1", 2, 0}, {"Chapter A2", 3, 0}, {"Chapter B1", 4, 1}});
  Open(kGoToEntryTab);
  // The entry of Chapter B1's third page.
  SendMessage(GetDlgItem(record_->hwnd, kKsIndexList), kKsMsgGoToEntry, 1,
              cd_.entryEntries[static_cast<std::size_t>(cd_.pages[2][2])]);
  Pump();
  std::vector<std::string> sections, chapters, refilled;
  int section = -1, chapter = -1, refilled_selection = -1;
  std::string page, caption2;
  {
    DialogScript user({[&] {
                         HWND dialog = GetActiveWindow();
                         sections = Items(dialog, kKsGoToList1);
                         chapters = Items(dialog, kKsGoToList2);
                         section = Selection(dialog, kKsGoToList1);
                         chapter = Selection(dialog, kKsGoToList2);
                         page = Text(dialog, kKsGoToPage);
                         caption2 = Text(dialog, kKsGoToCaption2);
                         Pick(dialog, kKsGoToList1, 0);
                         refilled = Items(dialog, kKsGoToList2);
                         refilled_selection = Selection(dialog, kKsGoToList2);
                         Pick(dialog, kKsGoToList2, 1);
                         TypePageAndOk(dialog, "2");
                       },
                       DialogScript::Nothing});
    GoTo();
  }
  EXPECT_EQ(sections, (std::vector<std::string>{"Section A", "Section B"}));
  EXPECT_EQ(section, 1);
  EXPECT_EQ(chapters, (std::vector<std::string>{"Chapter B1"}));
  EXPECT_EQ(chapter, 0);
  EXPECT_EQ(page, "3");
  EXPECT_EQ(caption2, "Chapter");
  EXPECT_EQ(refilled, (std::vector<std::string>{"Chapter A1", "Chapter A2"}));
  EXPECT_EQ(refilled_selection, 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(record_->curTab, record_->tabOfRecord);
  EXPECT_EQ(ListCurrent(), PageEntry(1, 1));
}

// On the page-image pane: OK on the page shown changes nothing (the picture is not loaded
// again); another page of the same volume is loaded in place.
TEST_F(GoToTest, OnTheImagePaneTheShownPageStaysAndAnotherIsLoaded) {
  WriteCd({}, {{"Register", 3}, {"Second register", 2}}, 2);
  Open(kGoToRecordTab);
  ASSERT_EQ(record_->recordStyle, 2);
  const std::int32_t shown = record_->recordPos2;
  const void* picture = record_->picture;
  ASSERT_NE(picture, nullptr);
  {
    DialogScript user(
        {[&] { PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }, DialogScript::Nothing});
    GoTo();
  }
  EXPECT_EQ(record_->recordPos2, shown);
  EXPECT_EQ(record_->picture, picture);
  {
    DialogScript user({[&] { TypePageAndOk(GetActiveWindow(), "2"); }, DialogScript::Nothing});
    GoTo();
  }
  EXPECT_EQ(record_->curTab, record_->tabOfRecord);
  EXPECT_EQ(record_->recordPos2, PageEntry(0, 1));
  EXPECT_EQ(ShownBlue(), ImageCd_Blue(cd_.pages[0][1]));
  EXPECT_TRUE(boxes_.empty());
}

// A damaged volume-index tree: the first list ends at the first repeated or missing child, or is
// empty when the collection's count runs past the child table; Go To asks for no Retry, never
// loops, and Cancel leaves the viewer where it was.
TEST_F(GoToTest, ADamagedVolumeTreeEndsTheList) {
  struct Case {
    const char* what;
    int damage;  // 0 a child repeated, 1 a child past the records, 2 a count past the table
    std::vector<std::string> rows;
  } cases[] = {
      {"repeated child", 0, {"V1", "V2"}},
      {"missing child", 1, {"V1", "V2"}},
      {"count past the table", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    WriteCd({}, {{"V1", 1}, {"V2", 1}, {"V3", 1}, {"V4", 1}});
    {
      RecordsFile records = Records();
      const std::uint32_t first = records.Row32(0, adbfmt::kRecFirstChild);
      if (c.damage == 0)
        records.PutChild(first + 2, static_cast<std::uint32_t>(cd_.volumeRecords[0]));
      if (c.damage == 1) records.PutChild(first + 2, 999999);
      if (c.damage == 2) records.PutRow32(0, adbfmt::kRecChildren, records.ChildCount() + 5);
    }
    Open(kGoToVolumeTab);
    const std::int16_t tab = record_->curTab;
    const std::size_t boxes_before = boxes_.size();
    std::vector<std::string> rows{"not shown"};
    {
      DialogScript user({[&] {
                           rows = Items(GetActiveWindow(), kKsGoToList1);
                           DialogScript::PressCancel();
                         },
                         DialogScript::Nothing});
      GoTo();
    }
    EXPECT_EQ(rows, c.rows);
    // The volume tab's own lists may have asked for Retry as the CD opened; Go To asks nothing.
    EXPECT_EQ(boxes_.size(), boxes_before);
    EXPECT_EQ(record_->curTab, tab);
    Destroy();
  }
}

// ---- The information dialogs ----

class InfoTest : public GoToTest {
 protected:
  void SetUp() override {
    GoToTest::SetUp();
    KsInfo_Start();
    // The text control's class is the program's read-only fast-fill field.
    WNDCLASS edit3{};
    if (!GetClassInfo(nullptr, Label(11), &edit3)) {
      FastField_RegisterClass(Label(11), nullptr, Edit_TypeOverChar, false);
    }
    opened.clear();
    help_set_page_opener([](const char* path) {
      opened.emplace_back(path);
      return true;
    });
  }
  void TearDown() override {
    help_set_page_opener(nullptr);
    KsView_SetDialogCalls({});
    GoToTest::TearDown();
  }
  static bool Shown(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr && IsWindowVisible(control) && IsWindowEnabled(control);
  }
  static std::string Caption(HWND dialog) {
    char text[300] = {};
    GetWindowText(dialog, text, sizeof text);
    return text;
  }
  static inline std::vector<std::string> opened;
};

// More About on an archive CD (window mode 2): neither the CD picture's To Order nor the archive
// information is offered, the help is the archive CD's, and the text is the entry's last tag-8
// line, or empty when the template has none.
TEST_F(InfoTest, MoreAboutShowsTheLastTag8LineAndOnAnArchiveCdNoOrderButtons) {
  struct Case {
    std::vector<std::pair<int, std::string>> lines;
    std::string text;
  } cases[] = {
      {{{1, "{key}"}, {8, "First about {key}"}, {8, "More about {key}"}, {6, "Find out"}},
       "More about E000-001"},
      {{{1, "{key}"}, {6, "Find out"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteCd({}, {{"Volume 1", 2}}, 1, c.lines);
    Open(kGoToEntryTab);
    ASSERT_EQ(record_->windowMode, kKsModeArchive);
    std::string caption, text, help;
    bool order = true, archive = true;
    {
      DialogScript user({[&] {
                           HWND dialog = GetActiveWindow();
                           caption = Caption(dialog);
                           text = Text(dialog, kKsInfoText);
                           help = Text(dialog, 7501);
                           order = Shown(dialog, kKsOrderButton);
                           archive = Shown(dialog, kKsMoreAboutArchive);
                           DialogScript::PressOk();
                         },
                         DialogScript::Nothing});
      KsMoreAbout_Show(record_->hwnd, record_.get(), cd_.entryEntries[1], record_->idxIndirect);
    }
    EXPECT_EQ(caption, "More About " + std::string(record_->cdTitle));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(help, "17121000");
    EXPECT_FALSE(order);
    EXPECT_FALSE(archive);
    // The entry page's Find Out button opens the same dialog for the list's current entry.
    HWND button = GetDlgItem(record_->hwnd, kKsFindOutButton);
    ASSERT_NE(button, nullptr);
    std::string pressed;
    {
      DialogScript user({[&] {
                           pressed = Caption(GetActiveWindow());
                           DialogScript::PressOk();
                         },
                         DialogScript::Nothing});
      SendMessage(record_->hwnd, WM_COMMAND, MAKEWPARAM(kKsFindOutButton, 0),
                  reinterpret_cast<LPARAM>(button));
    }
    EXPECT_EQ(pressed, caption);
    Destroy();
  }
}

// The archive information opens the help page of the CD's product on the name-index CD (111 and
// 112 share 110's); while that CD is not found 214 asks, and Cancel opens nothing.
TEST_F(InfoTest, ArchiveInformationTopicsAndTheIndexCdAskedFor) {
  const std::pair<unsigned long, std::uint32_t> topics[] = {
      {110, 1110}, {111, 1110}, {112, 1110}, {113, 1113}, {0, 1000}};
  for (const auto& [product, topic] : topics) {
    EXPECT_EQ(KsMoreAbout_ArchiveTopic(product), topic) << product;
  }
  WriteCd({}, {{"Volume 1", 1}});
  Open(kGoToEntryTab);
  std::snprintf(record_->cdProduct, sizeof record_->cdProduct, "%s", "112");
  answers_ = {IDCANCEL};
  {
    DialogScript user({[&] {
                         SendMessage(GetActiveWindow(), WM_COMMAND, kKsMoreAboutArchive, 0);
                         DialogScript::PressOk();
                       },
                       DialogScript::Nothing});
    KsMoreAbout_Show(record_->hwnd, record_.get(), cd_.entryEntries[0], record_->idxIndirect);
  }
  EXPECT_EQ(Boxes(kKsStringInsertIndexCd), 1);
  EXPECT_TRUE(opened.empty());
}

// The record text of an entry whose text line was cut opens with a double click on it: Previous
// is disabled on the first entry, Next steps to the last, where Next is disabled; the dialog
// is open exactly while `ellipsesOpen` says so; Print marks the entry shown for the print.
TEST_F(InfoTest, TheRecordTextStepsThroughTheEntriesAndStopsAtBothEnds) {
  const std::string long_text(400, 'x');
  WriteCd({}, {{"Volume 1", 2}}, 1, {{1, "{key} {30}"}}, long_text + " ");
  Open(kGoToEntryTab);
  HWND list = GetDlgItem(record_->hwnd, kKsIndexList);
  ASSERT_NE(list, nullptr);
  KsIndexList* state = KsIndex_Record(list);
  RECT first{};
  ASSERT_EQ(KsIndex_EntryRect(state, cd_.entryEntries[0], &first), 0);
  struct Seen {
    std::string text;
    bool previous, next;
    int open;
  };
  std::vector<Seen> seen;
  std::string caption;
  std::uint32_t printed_count = 0;
  bool printed_shown = false;
  auto look = [&] {
    HWND dialog = GetActiveWindow();
    char text[1024] = {};
    GetDlgItemText(dialog, kKsInfoText, text, sizeof text);
    seen.push_back({text, IsWindowEnabled(GetDlgItem(dialog, kKsEllipsesPrevious)) != 0,
                    IsWindowEnabled(GetDlgItem(dialog, kKsEllipsesNext)) != 0,
                    record_->ellipsesOpen});
  };
  {
    DialogScript user({[&] {
                         caption = Caption(GetActiveWindow());
                         look();
                         SendMessage(GetActiveWindow(), WM_COMMAND, kKsEllipsesNext, 0);
                         look();
                         SendMessage(GetActiveWindow(), WM_COMMAND, kKsEllipsesPrint, 0);
                         printed_count = record_->markSets[4].count;
                         printed_shown =
                             KsIdSet_Contains(&record_->markSets[4],
                                              static_cast<std::uint32_t>(cd_.entryEntries[1]));
                         DialogScript::PressOk();
                       },
                       DialogScript::Nothing});
    SendMessage(list, WM_LBUTTONDBLCLK, 0, MAKELPARAM(first.left + 10, first.top + 5));
    Pump();
  }
  ASSERT_EQ(seen.size(), 2u);
  // The CD's title, then the line's title.
  EXPECT_EQ(caption, std::string(record_->cdTitle) + " - Label");
  EXPECT_EQ(seen[0].text, "E000-000 " + long_text + " 0");
  EXPECT_FALSE(seen[0].previous);
  EXPECT_TRUE(seen[0].next);
  EXPECT_EQ(seen[1].text, "E000-001 " + long_text + " 1");
  EXPECT_TRUE(seen[1].previous);
  EXPECT_FALSE(seen[1].next);
  EXPECT_EQ(seen[0].open, 1);
  EXPECT_EQ(record_->ellipsesOpen, 0);
  // Print marks the entry shown, alone, in the record text's own mark set.
  EXPECT_EQ(printed_count, 1u);
  EXPECT_TRUE(printed_shown);
}

}  // namespace
