/*
 * Drives the archive CD panes of the viewer and the unpacking of files stored inside a larger
 * container, using scratch CDs and captured message boxes. A pane test puts a CD in the drive,
 * calls Create to open the viewer on it, switches tabs or sends window messages, then reads the
 * results back from record_ and the child controls. The extraction tests call PackedFile_Extract
 * directly on files they write themselves. The tree tests join the two: choosing the record tab
 * unpacks a file and hands it to the frame, which is seen through trees and doc_. Order matters,
 * because the CD must be complete before Create and Destroy must precede another Create.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/panes/tests/panes_fixture.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/online/packed_file.h"
#include "platform/le_bytes.h"
#include "platform/win/list_box.h"
#include "platform/win/window.h"
#include "wrapper/help.h"
#include "wrapper/string_res.h"

namespace {

// access follows symbolic links, so for a link this is true only while its target exists as well.
bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The tab codes of message 8193.
constexpr int kIndexTab = 4, kVolumeTab = 5, kEntryTab = 6, kRecordTab = 7;

// ---- Packed-file extraction ----

class PackedFileExtractTest : public PanesTest {};

// Runs one good container and seven damaged ones through the same call. Success must give back the
// exact bytes without a message; a failure must return 0, leave no output file and show exactly
// one message.
TEST_F(PackedFileExtractTest, ExtractsAGoodFileAndLeavesNothingOfABadOne) {
  std::string plain;
  // Gives 86,890 bytes: 18 fixed characters in each of 4000 lines, plus 14,890 digits.
  for (int k = 0; k < 4000; ++k) plain += "line " + std::to_string(k) + " of the tree\n";
  const std::string good = Packed(plain);
  // Its 100 bytes match the offset of 100 passed to PackedFile_Extract, so the packed header
  // starts right after the prefix.
  const std::string prefix(100, 'P');
  // Takes the bytes by value, so good stays intact for the next row. The offset counts from the
  // packed header because the prefix is put in front afterwards.
  const auto with = [&](std::string bytes, std::size_t at, std::uint32_t value) {
    Le_Put32(reinterpret_cast<unsigned char*>(bytes.data()), at, value);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string container;
    int result;
    unsigned error;
  };
  std::string bad_magic = good;
  bad_magic[0] = 'Y';
  // Damage to the header's identity (magic, header size, version) reports kKsErrNotPacked, while
  // sizes or data that don't add up report kKsErrUnpack. The source size case claims 28,963 bytes
  // for data that expands to 86,890. The last container has 90 bytes, so offset 100 lies past its
  // end, and that counts as an unpacking error too.
  const Case cases[] = {
      {"good, inside a container", prefix + good + "tail", 1, 0},
      {"wrong magic", prefix + bad_magic, 0, kKsErrNotPacked},
      {"header of 67 bytes", prefix + with(good, kPackedAtHeaderSize, 67), 0, kKsErrNotPacked},
      {"version 2", prefix + with(good, kPackedAtVersion, 2), 0, kKsErrNotPacked},
      {"cut short", prefix + good.substr(0, good.size() / 2), 0, kKsErrUnpack},
      {"total size lies", prefix + with(good, kPackedAtTotalSize, 90), 0, kKsErrUnpack},
      {"expands past its source size",
       prefix + with(good, kPackedAtSourceSize, static_cast<std::uint32_t>(plain.size() / 3)), 0,
       kKsErrUnpack},
      {"no header at the offset", prefix.substr(0, 90), 0, kKsErrUnpack},
  };
  for (const Case& c : cases) {
    const std::string container = scratch_ / "container";
    const std::string out = scratch_ / "out.gvx";
    WriteTextFile(container, c.container);
    // Emptied for each case so that the count of one message below belongs to this case alone.
    boxes_.clear();
    EXPECT_EQ(PackedFile_Extract(out.c_str(), container.c_str(), 100), c.result) << c.name;
    EXPECT_EQ(ErrorGet(), 0) << c.name << ": every error is cleared inside";
    if (c.result == 1) {
      EXPECT_EQ(ReadTextFile(out), plain) << c.name;
      EXPECT_TRUE(boxes_.empty()) << c.name;
    } else {
      EXPECT_FALSE(exists(out)) << c.name << ": nothing is left behind";
      // Must be an ASSERT, since the next line indexes the first box and would read past an empty
      // vector.
      ASSERT_EQ(boxes_.size(), 1u) << c.name;
      // The message shown is the string numbered 10000 plus the error code, which is how the test
      // tells the two kinds of failure apart.
      EXPECT_EQ(boxes_[0].text, String_Load(10000 + c.error)) << c.name;
    }
    ::unlink(out.c_str());
  }
}

// The packed file here is a good one at offset 0, so the refusal can come only from the target
// that already exists.
TEST_F(PackedFileExtractTest, NeverWritesOverAFileThatExists) {
  const std::string container = scratch_ / "container";
  WriteTextFile(container, Packed("the tree's bytes"));
  const std::string open_file = scratch_ / "open.gvx";
  WriteTextFile(open_file, "the family file the frame has open");
  const std::string link = scratch_ / "link.gvx";
  ASSERT_EQ(::symlink(open_file.c_str(), link.c_str()), 0);
  // Both targets are checked through open_file, because a write that followed the link would
  // change that file's bytes rather than the link.
  for (const std::string& target : {open_file, link}) {
    EXPECT_EQ(PackedFile_Extract(target.c_str(), container.c_str(), 0), 0) << target;
    EXPECT_EQ(ReadTextFile(open_file), "the family file the frame has open") << target;
  }
  EXPECT_TRUE(exists(link)) << "a link found in the way is not ours to remove";
}

// ---- Pane sets ----

TEST_F(PanesTest, EachTabOfAnArchiveCdBuildsItsPageAndStatusText) {
  VolumeCdInDrive(3001);
  Create();
  ASSERT_EQ(record_->windowMode, kKsModeArchive);
  ASSERT_GE(record_->tabOfIndex, 0);
  ASSERT_GE(record_->tabOfSearch, 0);
  ASSERT_GE(record_->tabOfIndirect, 0);
  ASSERT_GE(record_->tabOfRecord, 0);
  EXPECT_TRUE(Has(kKsSearchButton));
  struct Step {
    int code;
    bool list;     // the index list 1018
    bool volumes;  // the lists 1020 and 1021
    unsigned status;
  };
  // Returning to the index tab at the end checks that the index page can be built again after the
  // others. Entry and record share status 1540.
  const Step steps[] = {
      {kIndexTab, true, false, 1537},
      {kVolumeTab, false, true, 1538},
      {kEntryTab, true, false, 1540},
      {kRecordTab, true, false, 1540},
      {kIndexTab, true, false, 1537},
  };
  for (const Step& s : steps) {
    SelectTab(s.code);
    EXPECT_EQ(Has(kKsIndexList), s.list) << s.code;
    EXPECT_EQ(Has(kKsVolumeList) && Has(kKsVolumeList2), s.volumes) << s.code;
    // Once a switch has settled, the previous tab has caught up with the current one.
    EXPECT_EQ(record_->prevTab, record_->curTab) << s.code;
    bool keep = false;
    EXPECT_EQ(ArchCD_StatusStringB(record_.get(), &keep), s.status) << s.code;
  }
  // The Search button greyed: the volume tab asks to choose only.
  EnableWindow(GetDlgItem(record_->hwnd, kKsSearchButton), FALSE);
  // The same tab gave 1538 in the table above, with the button enabled; the status depends on the
  // button's state as well as on the tab.
  SelectTab(kVolumeTab);
  bool keep = false;
  EXPECT_EQ(ArchCD_StatusStringB(record_.get(), &keep), 1539u);
}

TEST_F(PanesTest, TheSearchButtonFollowsTheCdNumberWhenTheFolderHoldsVuIni) {
  // The two numbers lie on either side of the limit: 9899 is not above 9899, so it stays an
  // archive CD without the button, and 10000 passes it.
  for (std::uint32_t number : {9899u, 10000u}) {
    VolumeCdInDrive(number);
    // The folder name is rebuilt from the fixture's counter, so this has to follow
    // VolumeCdInDrive.
    const std::string folder = scratch_ / ("volumes" + std::to_string(cds_));
    WriteTextFile(folder + "/VU.INI", "[VUPaths]\r\n");
    // Inserted after VU.INI is written and before Create, so the viewer opens on a folder that
    // already holds the file.
    Insert(folder);
    Create();
    EXPECT_EQ(Has(kKsSearchButton), number > 9899) << number;
    // A CD numbered above 9899 opens in set A whatever it holds.
    EXPECT_EQ(record_->windowMode, number > 9899 ? kKsModeNameIndex : kKsModeArchive) << number;
    Destroy();
  }
}

// Walks the volume, entry and record tabs in turn, so each step also checks that the page before
// it was taken down. pageLeave tells whether a page is up: set on the entry tab, null on the
// record tab.
TEST_F(PanesTest, TheNameIndexCdsSetShowsTheOwnerListAndNoRecordPage) {
  NameCdInDrive();
  Create();
  ASSERT_EQ(record_->windowMode, kKsModeNameIndex);
  SelectTab(kVolumeTab);
  EXPECT_TRUE(Has(kKsVolumeList));
  EXPECT_FALSE(Has(kKsVolumeList2));
  HWND list = GetDlgItem(record_->hwnd, kKsVolumeList);
  EXPECT_GT(SendMessage(list, LB_GETCOUNT, 0, 0), 0) << "every volume of the search index";
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
  SelectTab(kEntryTab);
  EXPECT_FALSE(Has(kKsVolumeList)) << "the owner page is left";
  EXPECT_NE(record_->pageLeave, nullptr) << "the entry page";
  SelectTab(kRecordTab);
  EXPECT_FALSE(Has(kKsIndexList)) << "set A builds no page for the record tab";
  EXPECT_EQ(record_->pageLeave, nullptr);
}

// The owner page's Find Out button opens the help page of the CD's product (its number + 1000)
// from the name-index CD's help.
TEST_F(PanesTest, TheOwnerPagesFindOutOpensTheProductsHelpPage) {
  // Static storage lets the lambda below use the vector without a capture. It also outlives the
  // test, hence the clear before use.
  static std::vector<std::string> opened;
  opened.clear();
  help_set_page_opener([](const char* path) {
    opened.emplace_back(path);
    return true;
  });
  NameCdInDrive();
  // The name-index CD in the drive holds the index file the help is found by.
  const std::string cd = scratch_ / ("name" + std::to_string(cds_)) + "/cd";
  // Opened for writing and closed at once: an empty file is enough for the CD to be found.
  FILE* index = std::fopen((cd + "/KSINDEX.KSI").c_str(), "wb");
  ASSERT_NE(index, nullptr);
  std::fclose(index);
  Create();
  SelectTab(kVolumeTab);
  // Set by hand once the viewer is up, so the expected page follows from this value: 112 + 1000
  // gives 1112.htm.
  std::snprintf(record_->cdProduct, sizeof record_->cdProduct, "%s", "112");
  // The owner page's Find Out button, as an owner template with a Find-out line makes it (the
  // test CD has none).
  HWND button = GetDlgItem(record_->hwnd, kKsFindOutButton);
  if (button == nullptr) {
    // For a child window the menu argument carries the control's id, which is what ties this
    // button to kKsFindOutButton.
    button = CreateWindowEx(0, "BUTTON", "Find out", WS_CHILD, 0, 0, 20, 20, record_->hwnd,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kKsFindOutButton)),
                            nullptr, nullptr);
  }
  // SendMessage returns after the command has been handled, so the opener has already run when it
  // is taken out below.
  SendMessage(record_->hwnd, WM_COMMAND, MAKEWPARAM(kKsFindOutButton, 0),
              reinterpret_cast<LPARAM>(button));
  // Taken out before the ASSERT that follows, which would leave the test on failure with the
  // opener still installed.
  help_set_page_opener(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], cd + "/help/1112.htm");
  EXPECT_TRUE(boxes_.empty()) << "the CD was found without asking";
}

TEST_F(PanesTest, Product110CountsAsOwnedWithEither111Or112) {
  NameCdInDrive();
  Create();
  struct Case {
    const char* registered;
    bool owned110;
  };
  // 113 comes after two owned cases, so it also shows that an earlier registration does not
  // linger.
  for (const Case& c : {Case{"", false}, Case{"112", true}, Case{"111", true}, Case{"113", false}}) {
    // Clears the key left by the case before. The key written next is the product number followed
    // by 0001, for example 1120001.
    Ini_PutSection("KithseekCD", "");
    if (c.registered[0] != 0) Ini_PutString("KithseekCD", (std::string(c.registered) + "0001").c_str(), "0,0,0,");
    // The known CDs are held in the record, so they are freed and loaded again for the changed
    // section to count.
    ArchCD_FreeKnownCds(record_.get());
    ArchCD_LoadKnownCds(record_.get());
    EXPECT_EQ(ArchCD_IsOwnedCd(record_.get(), 110), c.owned110) << c.registered;
  }
}

// ---- Entry and record tabs hand their positions over ----

TEST_F(PanesTest, TheEntryTabHandsItsPageToTheRecordTab) {
  VolumeCdInDrive(3002);
  Create();
  SelectTab(kEntryTab);
  GoToEntry(3);
  // Zeroed so that the 3 found after the switch must come from the entry tab.
  record_->recordPos = record_->recordPos2 = 0;
  SelectTab(kRecordTab);
  EXPECT_EQ(record_->recordPos2, 3) << "the entry's tag-20 line names page 3";
  // A jump that set the positions itself is left alone.
  SelectTab(kEntryTab);
  GoToEntry(1);
  record_->recordPos2 = 0;
  // With this flag set the refresh must keep the positions as they are. Entry 1 is current, so a
  // hand-over would show as a change from 0. The tab is set directly and refreshed, without going
  // through SelectTab.
  record_->flags |= kKsFlagJumpPositions;
  record_->curTab = record_->tabOfRecord;
  ArchCD_RefreshPanesB(record_.get());
  EXPECT_EQ(record_->recordPos2, 0);
}

// ---- Volume page ----

TEST_F(PanesTest, VolumeListsStandSideBySideOrStackedByItem160) {
  // The CD numbers come out as 3101, 3105 and 3100, so the three CDs differ; adding 1 keeps -1
  // from wrapping in the unsigned cast. Of these values only 4 stacks the lists.
  for (long long item160 : {0LL, 4LL, -1LL}) {
    VolumeCdInDrive(3100 + static_cast<std::uint32_t>(item160 + 1), item160);
    Create();
    SelectTab(kVolumeTab);
    RECT a{}, b{};
    ASSERT_TRUE(KsLayout_ChildRect(record_->hwnd, kKsVolumeList, &a));
    ASSERT_TRUE(KsLayout_ChildRect(record_->hwnd, kKsVolumeList2, &b));
    if (item160 == 4) {
      EXPECT_GE(b.top, a.bottom) << "one above the other";
    } else {
      EXPECT_GE(b.left, a.right) << item160 << ": side by side";
    }
    Destroy();
  }
}

TEST_F(PanesTest, ANewVolumeRefillsTheItemListAndSelectsItsFirstRow) {
  VolumeCdInDrive(3200);
  Create();
  SelectTab(kVolumeTab);
  HWND volumes = GetDlgItem(record_->hwnd, kKsVolumeList);
  HWND items = GetDlgItem(record_->hwnd, kKsVolumeList2);
  ASSERT_EQ(SendMessage(volumes, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(items, LB_GETCOUNT, 0, 0), 2) << "volume A: items A1 and A2";
  // LB_SETCURSEL sends no notification to the parent, so the test sends LBN_SELCHANGE itself.
  // Starting from row 1 makes the later reset to row 0 visible.
  SendMessage(items, LB_SETCURSEL, 1, 0);
  SendMessage(record_->hwnd, WM_COMMAND, MAKEWPARAM(kKsVolumeList2, LBN_SELCHANGE),
              reinterpret_cast<LPARAM>(items));
  EXPECT_EQ(record_->listSel2, 1);
  SendMessage(volumes, LB_SETCURSEL, 1, 0);
  SendMessage(record_->hwnd, WM_COMMAND, MAKEWPARAM(kKsVolumeList, LBN_SELCHANGE),
              reinterpret_cast<LPARAM>(volumes));
  EXPECT_EQ(SendMessage(items, LB_GETCOUNT, 0, 0), 1) << "volume B: item B1";
  EXPECT_EQ(SendMessage(items, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(record_->listSel2, 0);
  EXPECT_STREQ(record_->entryLabel, "Volume B, Item B1");
  // A double click on the item jumps to its first page on the record tab.
  SendMessage(record_->hwnd, WM_COMMAND, MAKEWPARAM(kKsVolumeList2, LBN_DBLCLK),
              reinterpret_cast<LPARAM>(items));
  // Runs the queued messages so that the jump has finished before the tab and position are read.
  Pump();
  EXPECT_EQ(record_->curTab, record_->tabOfRecord);
  EXPECT_EQ(record_->recordPos2, 4) << "B1's first page";
}

// The two selections name an item of the volume index: the item list's row data, as the page
// fills it; a volume past the last is the last, an item past the volume's none.
TEST_F(PanesTest, TheVolumeListsSelectionsNameTheirItemAndComeBackWithTheCd) {
  VolumeCdInDrive(3300);
  Create();
  SelectTab(kVolumeTab);
  HWND volumes = GetDlgItem(record_->hwnd, kKsVolumeList);
  HWND items = GetDlgItem(record_->hwnd, kKsVolumeList2);
  ASSERT_NE(items, nullptr);
  // The notification must come before the read, because choosing a volume is what refills the item
  // list whose row data is returned.
  const auto row = [&](int volume, int item) {
    SendMessage(volumes, LB_SETCURSEL, volume, 0);
    SendMessage(record_->hwnd, WM_COMMAND, MAKEWPARAM(kKsVolumeList, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(volumes));
    return static_cast<std::int32_t>(SendMessage(items, LB_GETITEMDATA, item, 0));
  };
  const std::int32_t a1 = row(0, 0), a2 = row(0, 1), b1 = row(1, 0);
  // Rising, non-negative values prove the three items distinct and different from -1, which the
  // cases below use for no item.
  ASSERT_TRUE(a1 >= 0 && a2 > a1 && b1 > a2) << a1 << " " << a2 << " " << b1;
  // Volume 7 is taken as the last, volume B, and gives b1. Row 2 of volume A and row 1 of volume B
  // lie past their items and give -1, as does a negative selection in either list.
  const struct {
    std::int16_t sel1, sel2;
    std::int32_t item;
  } cases[] = {{0, 0, a1}, {0, 1, a2}, {0, 2, -1}, {1, 0, b1}, {1, 1, -1},
               {7, 0, b1}, {-1, 0, -1}, {0, -1, -1}};
  // The last row call left volume B, item 0. The loop changes the record but not the list boxes,
  // so these are put back before Destroy to make the two agree again.
  const std::int16_t kept1 = record_->listSel1, kept2 = record_->listSel2;
  for (const auto& c : cases) {
    record_->listSel1 = c.sel1;
    record_->listSel2 = c.sel2;
    EXPECT_EQ(ArchCD_VolumeListItem(record_.get()), c.item) << c.sel1 << "," << c.sel2;
  }
  record_->listSel1 = kept1;
  record_->listSel2 = kept2;

  // Left on volume B's item, the CD opens there again: its item is the one the lists name and
  // the tab that lists its pages starts at the item's first.
  ASSERT_EQ(SendMessage(volumes, LB_GETCURSEL, 0, 0), 1);
  Destroy();
  // Spoiled on purpose: finding b1 here later shows that Create worked the item out anew.
  record_->listItem2 = -1;
  Create();
  EXPECT_EQ(record_->curTab, record_->tabOfSearch);
  EXPECT_EQ(record_->listSel1, 1);
  EXPECT_EQ(record_->listSel2, 0);
  EXPECT_EQ(record_->listItem2, b1);
  EXPECT_EQ(record_->recordPos2, 4) << "B1's first page";
  EXPECT_EQ(SendMessage(GetDlgItem(record_->hwnd, kKsVolumeList), LB_GETCURSEL, 0, 0), 1);
}

TEST_F(PanesTest, TextsFromTheCdAreCutAtTheViewersFields) {
  // 600 digits are meant to overrun both the entry label and the tab text.
  VolumeCdInDrive(3300, 0, std::string(600, '7'));
  Create();
  SelectTab(kVolumeTab);
  const std::string label = record_->entryLabel;
  // The label fills its field up to the last byte, which is kept for the terminating zero.
  EXPECT_EQ(label.size(), static_cast<std::size_t>(kKsEntryTextSize - 1));
  EXPECT_EQ(label.rfind("Volume A, Item 7777", 0), 0u) << label;
  char tab[kKsEntryTextSize] = {};
  // The copy runs to the terminating zero, so a length below kKsTabTextSize shows that the tab's
  // text ends inside its own field.
  std::snprintf(tab, sizeof tab, "%s", record_->tabs[record_->tabOfRecord].text);
  EXPECT_LT(std::string(tab).size(), static_cast<std::size_t>(kKsTabTextSize));
}

// ---- Tree documents ----

TEST_F(PanesTest, TheRecordTabOfATreeCdUnpacksOnceAndHandsTheTreeToTheFrame) {
  TreeCdInDrive({"first tree's family file", "second tree's family file"});
  Create();
  ASSERT_EQ(record_->recordStyle, 4);
  SelectTab(kEntryTab);
  // Kept because choosing the record tab must bring the viewer back to this one.
  const std::int16_t entry_tab = record_->curTab;
  SelectTab(kRecordTab);
  ASSERT_EQ(trees.size(), 1u);
  EXPECT_EQ(record_->curTab, entry_tab) << "the record tab is never shown for a tree";
  EXPECT_EQ(record_->prevTab, entry_tab);
  EXPECT_STREQ(record_->treeTitle, "Title of Tree1");
  EXPECT_STREQ(record_->treeText, "The Tree1 family");
  const std::string first = doc_.cd_tree_file.data();
  EXPECT_EQ(ReadTextFile(first), "first tree's family file");
  struct stat st {};
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0400u) << "the tree is the CD's: read-only";
  // Again: nothing is unpacked, the frame is told again.
  ::chmod(first.c_str(), 0600);
  // Different text serves as a marker: unpacking again would replace it with the tree's bytes. The
  // mode is loosened first because the file was unpacked read-only.
  WriteTextFile(first, "shown by the frame");
  SelectTab(kRecordTab);
  // The count rises although nothing was unpacked, so the frame is told on every choice of the
  // record tab here.
  EXPECT_EQ(trees.size(), 2u);
  EXPECT_EQ(ReadTextFile(first), "shown by the frame") << "the open tree is never written over";
  // Another tree gets a file of its own.
  GoToEntry(1);
  SelectTab(kRecordTab);
  EXPECT_EQ(trees.size(), 3u);
  const std::string second = doc_.cd_tree_file.data();
  // The file name must differ between trees, since the frame may still have the first one open.
  EXPECT_NE(second, first);
  EXPECT_EQ(ReadTextFile(second), "second tree's family file");
  EXPECT_EQ(ReadTextFile(first), "shown by the frame");
  ::unlink(first.c_str());
  ::chmod(second.c_str(), 0600);
  ::unlink(second.c_str());
}

TEST_F(PanesTest, ATreeThatDoesNotUnpackLeavesThePreviousTabAndSaysSo) {
  TreeCdInDrive({"a tree"});
  // The packed tree damaged on the CD: its header no longer names the packed form.
  const std::string folder = scratch_ / ("trees" + std::to_string(cds_));
  const std::string data = folder + "/PACK0001.DAT";
  std::string bytes = ReadTextFile(data);
  const std::size_t magic = bytes.find("XYYX");
  ASSERT_NE(magic, std::string::npos);
  // One byte is replaced, so the length and the positions of everything else in the data file stay
  // the same.
  bytes[magic + 3] = 'Z';
  WriteTextFile(data, bytes);
  Create();
  SelectTab(kEntryTab);
  ASSERT_TRUE(Has(kKsIndexList));
  const std::int16_t entry_tab = record_->curTab;
  // Cleared after the CD has opened, so the single message counted below comes from the record
  // tab.
  boxes_.clear();
  SelectTab(kRecordTab);
  EXPECT_TRUE(trees.empty());
  EXPECT_EQ(record_->curTab, entry_tab);
  EXPECT_EQ(ErrorGet(), 0);
  EXPECT_TRUE(Has(kKsIndexList)) << "the entry page is built again";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, String_Load(10000 + kKsErrNotPacked));
  // A failed unpacking leaves no CD number in the document, so it does not claim to hold a tree.
  EXPECT_EQ(doc_.cd_tree_cd, 0u);
}

}  // namespace
