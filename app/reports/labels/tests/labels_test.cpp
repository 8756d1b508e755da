// The labels and cards over a small crafted family, shown through View > Labels and Cards (209)
// in the real main frame: the entry lists of the three modes as tables, the rows the view walks,
// the stock placed on the sheet (landscape, printable area), the outlines of empty positions, and
// the sheet printed to PDF and read back with poppler against the geometry of glabels-data's
// template for the stock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/names/name_line.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/format_record.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/reports/labels/label_size_dialog.h"
#include "app/reports/labels/labels_view.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/views/print/pdf_export.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "platform/win/edit.h"
#include "platform/win/message_box.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

using Entry = std::tuple<std::string, std::string, int, int>;  // person, spouse, kind, borrowed

class LabelsTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Labels.gvx"), 0);
    OpenFile(Path("Labels.gvx"));
    Ini_PutString("Options", "Warnings", "True");
    MsgBox_Initialize();
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    Ini_PutString("Options", "Warnings", nullptr);
    MsgBox_Initialize();
    FrameFixture::TearDown();
    Draw_Term();
  }
  FamilyFile* File() { return State().current.file; }
  StyleSet Set() { return Style_GetSet(File(), kLabelsSet); }

  std::uint32_t Person(const char* name, int sex, const char16_t* street = nullptr) {
    const std::uint32_t id = Fam_NewIndividual(File(), sex);
    StoredName stored;
    Name_Parse(&stored, name);
    Ind_SetName(File(), id, IND_NAME, stored.bytes);
    if (street != nullptr) {
      Ind_SetFactLine(File(), id, IND_STREET_1, street);
      Ind_SetFactLine(File(), id, IND_CITY, u"Leeds");
    }
    names_[id] = name;
    AddressItems();
    return id;
  }
  std::uint32_t Marry(std::uint32_t husband, std::uint32_t wife) {
    const std::uint32_t mrg = Fam_NewMarriage(File());
    Fam_AttachSpouse(File(), husband, mrg, 1, 0);
    Fam_AttachSpouse(File(), wife, mrg, 0, 0);
    return mrg;
  }
  void Child(std::uint32_t mrg, std::uint32_t child) {
    Ind_AddToParents(File(), child, mrg, kParentLinkNatural, 0, Mrg_GetChildCount(File(), mrg) + 1);
  }
  // A couple with a child at home and a grown daughter living with them (the husband's address
  // is theirs), a man living alone, and a married man whose wife lives elsewhere.
  void CraftFamily() {
    john_ = Person("John Baker", 1, u"1 High St");
    mary_ = Person("Mary Baker", 2);
    tom_ = Person("Tom Baker", 1);
    ann_ = Person("Ann Baker", 2);
    bakers_ = Marry(john_, mary_);
    Child(bakers_, tom_);
    Child(bakers_, ann_);
    sam_ = Person("Sam Cole", 1, u"9 Mill Lane");
    peter_ = Person("Peter Dean", 1, u"2 Low Rd");
    jane_ = Person("Jane Dean", 2, u"5 Park Ave");
    deans_ = Marry(peter_, jane_);
  }
  // The label's lines: the name and the address.
  void AddressItems() {
    const std::uint32_t codes[] = {IND_NAME, IND_STREET_1, IND_CITY, 0};
    for (std::uint32_t n = 0; n < 4; ++n)
      Style_SetValue(File(), Set(), 0, 0, kStyleKeyItemField + n + 1, codes[n], 0);
  }
  LabelsView* Show(std::uint32_t mode) {
    Style_SetValue(File(), Set(), 0, 0, kStyleKeyLabelOption, mode, 0);
    Frame_SetSelection(frame_, 1, 0);
    Command(209);
    Pump();
    LabelsView* l = LabelsView_Record(State().view_window);
    if (l == nullptr) {
      ADD_FAILURE() << "view " << State().view << " routines " << (View_KindRoutines(10) != nullptr)
                    << ": " << (boxes_.empty() ? "" : boxes_.back());
    }
    return l;
  }
  void Rebuild() {
    SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
    Pump();
  }
  std::set<Entry> EntriesOf(const LabelsView* l) {
    std::set<Entry> out;
    for (const LabelEntry& e : *l->entries) {
      const std::uint32_t spouse =
          e.marriage != 0 ? Mrg_GetSpouseOf(File(), e.individual, e.marriage) : 0;
      out.insert(
          {names_[e.individual], spouse != 0 ? names_[spouse] : "", e.kind, e.borrowedAddress});
    }
    return out;
  }

  std::map<std::uint32_t, std::string> names_;
  std::uint32_t john_ = 0, mary_ = 0, tom_ = 0, ann_ = 0, sam_ = 0, peter_ = 0, jane_ = 0;
  std::uint32_t bakers_ = 0, deans_ = 0;
};

TEST_F(LabelsTest, TheEntriesOfEachModeOverACraftedFamily) {
  EXPECT_EQ(Style_GetValue(File(), Set(), 0, 0, kStyleKeyItemField + 1), std::uint32_t{IND_NAME})
      << "a new file's labels begin with the name";
  CraftFamily();
  const struct {
    std::uint32_t mode;
    std::set<Entry> expected;
  } cases[] = {
      // One household: the couple with their children at home is the husband's; the grown
      // daughter at her parents' address has none of her own; a spouse elsewhere makes two.
      {kLabelHousehold,
       {{"John Baker", "Mary Baker", kLabelHousehold, 0},
        {"Sam Cole", "", kLabelHousehold, 0},
        {"Peter Dean", "", kLabelHousehold, 0},
        {"Jane Dean", "", kLabelHousehold, 0}}},
      // One per person: those without an address of their own print the one they live at.
      {kLabelIndividual,
       {{"John Baker", "", kLabelIndividual, 0},
        {"Mary Baker", "", kLabelIndividual, 1},
        {"Tom Baker", "", kLabelIndividual, 1},
        {"Ann Baker", "", kLabelIndividual, 1},
        {"Sam Cole", "", kLabelIndividual, 0},
        {"Peter Dean", "", kLabelIndividual, 0},
        {"Jane Dean", "", kLabelIndividual, 0}}},
      // One per couple: the Bakers once (they share the address), the Deans from either side.
      {kLabelCouple,
       {{"John Baker", "Mary Baker", kLabelCouple, 0},
        {"Peter Dean", "Jane Dean", kLabelCouple, 0},
        {"Jane Dean", "Peter Dean", kLabelCouple, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    LabelsView* l = Show(c.mode);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(EntriesOf(l), c.expected);
    EXPECT_EQ(l->entryCount, c.expected.size());
    EXPECT_EQ(l->table->rowCount, c.expected.size()) << "the table counts its rows from them";
    Command(201);  // back to the Family Page, so that the next command builds anew
  }
}

TEST_F(LabelsTest, TheRowsWalkTheEntriesBothWaysAndCarryTheirFlags) {
  CraftFamily();
  Style_SetValue(File(), Set(), 0, 0, kStyleKeyLabelsRowOption, 0x1A5, 0);
  LabelsView* l = Show(kLabelIndividual);
  ASSERT_NE(l, nullptr);
  ReportTable* t = l->table;
  std::vector<std::uint32_t> forward, backward;
  ReportRow row{};
  for (Labels_NextRow(t, &row); row.value[0] != 0; Labels_NextRow(t, &row)) {
    forward.push_back(row.value[0]);
    const LabelEntry& e = (*l->entries)[row.value[2]];
    EXPECT_EQ(row.value[4], (0xA5u << 24) | (std::uint32_t{e.borrowedAddress} << 16) | e.kind);
  }
  row = ReportRow{};
  for (Labels_PrevRow(t, &row); row.value[0] != 0; Labels_PrevRow(t, &row))
    backward.push_back(row.value[0]);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward.size(), 7u);
  EXPECT_EQ(forward, backward);
}

TEST_F(LabelsTest, ABorrowedAddressWarnsOnTheFirstBuildOnly) {
  CraftFamily();
  LabelsView* l = Show(kLabelIndividual);
  ASSERT_NE(l, nullptr);
  const std::string warning = String_Load(kStrLabelsBorrowedAddress);
  EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), warning), 1);
  Rebuild();
  EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), warning), 1);
}

// The name item's format record chooses the index entries that count: by default (and with a
// number other than 0) the primary names; with bit 0 and number 0 a person who has an alternate
// name is listed under it, in its place in the name order, and only once.
TEST_F(LabelsTest, AnAlternateNameListsThePersonUnderItOnly) {
  CraftFamily();
  StoredName aka;
  Name_Parse(&aka, "Aaron Adams");
  Ind_SetName(File(), sam_, IND_AKA, aka.bytes);
  const auto order = [this](bool bit0, std::uint16_t number) {
    FmtRecord record = FmtRec_Defaults();
    FmtRec_SetBit0(&record, bit0 ? 1 : 0);
    FmtRec_SetNumber(&record, number);
    Style_SetFormatRecord(File(), Set(), 0, 0, StyleKey_Make(138, 1), &record);
    LabelsView* l = Show(kLabelIndividual);
    std::vector<std::string> names;
    if (l != nullptr)
      for (const LabelEntry& e : *l->entries) names.push_back(names_[e.individual]);
    Command(201);
    return names;
  };
  const std::vector<std::string> primary = order(false, 0);
  ASSERT_EQ(primary.size(), 7u);
  EXPECT_NE(primary.front(), "Sam Cole");
  EXPECT_EQ(order(true, 1), primary);
  std::vector<std::string> by_alias = order(true, 0);
  ASSERT_EQ(by_alias.size(), 7u);
  EXPECT_EQ(by_alias.front(), "Sam Cole") << "Adams sorts first";
  EXPECT_EQ(std::count(by_alias.begin(), by_alias.end(), "Sam Cole"), 1);
}

// A looped ancestry (a man recorded as his own grandfather) and a deleted member end the
// household rule like any other family.
TEST_F(LabelsTest, ALoopedAncestryAndADeletedMemberStillGiveTheirHouseholds) {
  CraftFamily();
  const std::uint32_t loop = Marry(sam_, Person("Sue Cole", 2));
  Child(loop, peter_);
  const std::uint32_t up = Marry(peter_, Person("Pam Dean", 2, u"2 Low Rd"));
  Child(up, sam_);
  Ind_Delete(File(), jane_);
  LabelsView* l = Show(kLabelHousehold);
  ASSERT_NE(l, nullptr);
  std::set<std::string> who;
  for (const LabelEntry& e : *l->entries) who.insert(names_[e.individual]);
  EXPECT_TRUE(who.count("John Baker")) << who.size();
  EXPECT_FALSE(who.count("Jane Dean"));
  EXPECT_EQ(l->table->rowCount, l->entries->size());
}

// Three generations: a grandson living at his father's mother's address (not his parents')
// has no household of his own, while his grandmother and his parents each head theirs. Any
// other grandparent at that address would leave him his own.
TEST_F(LabelsTest, AGrandsonAtHisGrandmothersAddressIsPartOfHerHousehold) {
  const std::uint32_t gwen = Person("Gwen Hale", 2, u"4 Oak St");
  const std::uint32_t ray = Person("Ray Hale", 1, u"7 Elm Rd");
  const std::uint32_t sue = Person("Sue Hale", 2);
  const std::uint32_t max = Person("Max Hale", 1, u"4 Oak St");
  const std::uint32_t gwens = Marry(Person("Ned Hale", 1), gwen);
  Ind_Delete(File(), Mrg_GetHusband(File(), gwens));  // a widow
  Child(gwens, ray);
  const std::uint32_t hales = Marry(ray, sue);
  Child(hales, max);
  // His mother's mother lives at the same address too, in a second case.
  for (const bool maternal : {false, true}) {
    SCOPED_TRACE(maternal);
    if (maternal) {
      Ind_SetFactLine(File(), gwen, IND_STREET_1, u"8 Ash Way");
      Child(Marry(Person("Len Ward", 1, u"3 Bay Rd"), Person("Ida Ward", 2, u"4 Oak St")), sue);
    }
    LabelsView* l = Show(kLabelHousehold);
    ASSERT_NE(l, nullptr);
    std::set<std::string> who;
    for (const LabelEntry& e : *l->entries) who.insert(names_[e.individual]);
    EXPECT_TRUE(who.count("Gwen Hale"));
    EXPECT_TRUE(who.count("Ray Hale"));
    EXPECT_FALSE(who.count("Sue Hale")) << "she lives at her husband's address";
    EXPECT_FALSE(who.count("Max Hale"));
    Command(201);
  }
}

TEST_F(LabelsTest, TheStockIsTurnedAndKeptInsideThePrintableArea) {
  const LabelStock plain = Labels_PlaceStock(425, false, RECT{}, 0, 0);  // "5160"
  EXPECT_EQ(plain.across, 3);
  EXPECT_EQ(plain.down, 10);
  const LabelStock turned = Labels_PlaceStock(425, true, RECT{}, 0, 0);
  EXPECT_EQ(turned.pageWidth, 11 * 2400);
  EXPECT_EQ(turned.pageHeight, 8500 * 12 / 5);
  EXPECT_EQ(turned.across, 10);
  EXPECT_EQ(turned.down, 3);
  EXPECT_EQ(turned.labelWidth, 2400);
  EXPECT_EQ(turned.labelHeight, 2625 * 12 / 5);
  EXPECT_EQ(turned.left, plain.top);
  EXPECT_EQ(turned.pitchX, plain.pitchY);

  // A left column starting inside an unprintable margin of 0.375 inch (the stock's left is
  // 0.188 inch): every label's text moves right; the page margins make positions relative.
  const RECT margins{900, 600, 900, 600};
  const LabelStock placed = Labels_PlaceStock(425, false, margins, 900, 600);
  EXPECT_EQ(placed.insetLeft, 900 - plain.left);
  EXPECT_EQ(placed.insetTop, plain.insetTop) << "the top row is inside the printable area";
  EXPECT_EQ(placed.left, plain.left - 900);
  EXPECT_EQ(placed.top, plain.top - 600);
  // Margins wider than a label never leave a text area of negative size.
  const LabelStock squeezed = Labels_PlaceStock(425, false, RECT{9000, 9000, 9000, 9000}, 0, 0);
  EXPECT_GE(squeezed.labelWidth - squeezed.insetLeft - squeezed.insetRight, 0);
  EXPECT_GE(squeezed.labelHeight - squeezed.insetTop - squeezed.insetBottom, 0);
  // A stock number the table lacks takes the first row.
  EXPECT_EQ(Labels_PlaceStock(0xFFFF, false, RECT{}, 0, 0).stockNumber,
            LabelStock_Entry(0).stockNumber);
}

TEST_F(LabelsTest, OnlyAPageThatIsNotFullOutlinesItsEmptyPositions) {
  for (int i = 0; i < 35; ++i) Person(("Person" + std::to_string(i) + " Smith").c_str(), 1);
  Style_SetValue(File(), Set(), 0, 0, kStyleKeyLabelsPrint, 425, 0);
  LabelsView* l = Show(kLabelIndividual);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->entryCount, 35u);
  EXPECT_TRUE(Labels_EmptyPositions(l, 1).empty());
  const std::vector<RECT> empty = Labels_EmptyPositions(l, 2);
  ASSERT_EQ(empty.size(), 25u);
  // Label 35 is the sixth of page 2: the third column of its second row.
  EXPECT_EQ(empty[0].left, 2 * l->stock.pitchX + l->stock.left + 1);
  EXPECT_EQ(empty[0].top, l->stock.pitchY + l->stock.top + 1);
  EXPECT_EQ(l->table->pageCount, 2);
}

// The sheet printed to PDF: each label's first line lies inside its cell as glabels-data's
// template places the cells, in portrait and in landscape.
TEST_F(LabelsTest, PrintedLabelsLieInTheirCellsOfTheStocksTemplate) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    names.push_back("Label" + std::to_string(i) + " Person");
    Person(names.back().c_str(), 1, u"1 High St");
  }
  const struct {
    std::uint32_t stock;
    const char* part;
    bool landscape;
  } cases[] = {{425, "5160", false}, {440, "5163", false}, {425, "5160", true}};
  // The name alone on the first line, without a title before it.
  FmtRecord plain = FmtRec_Defaults();
  FmtBlock_SetKind(FmtRec_Block(&plain, 1), 0);
  FmtBlock_SetWord(FmtRec_Block(&plain, 1), 3);
  Style_SetFormatRecord(File(), Set(), 0, 0, kStyleKeyLabelsNameFormat + 1, &plain);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.part) + (c.landscape ? " landscape" : " portrait"));
    Style_SetValue(File(), Set(), 0, 0, kStyleKeyLabelsPrint, c.stock, 0);
    Style_SetValue(File(), Set(), 0, 0, kStyleKeyLabelsOrientation, c.landscape ? 2 : 1, 0);
    LabelsView* l = Show(kLabelIndividual);
    ASSERT_NE(l, nullptr);
    const std::string pdf = Path(std::string(c.part) + (c.landscape ? "l" : "p") + ".pdf");
    ASSERT_NE(Pdf_ExportFile(&l->head, pdf.c_str()), 0) << (boxes_.empty() ? "" : boxes_.back());
    std::string expected;
    // The entries' order is the group's: the label index of each name.
    for (std::size_t i = 0; i < l->entries->size(); ++i) {
      expected += names_[(*l->entries)[i].individual].substr(
                      0, names_[(*l->entries)[i].individual].find(' ')) +
                  "\n";
    }
    const std::string list = Path("expected.txt");
    std::ofstream(list) << expected;
    const std::string script =
        std::string(GVX_SOURCE_DIR) + "/app/reports/labels/tests/label_cells_oracle.py";
    const std::string out = CommandOutput("/usr/bin/python3 '" + script + "' " + c.part + " " +
                                          (c.landscape ? "landscape" : "portrait") + " '" + pdf +
                                          "' '" + list + "' 2>&1");
    EXPECT_EQ(out, "ok\n") << PdfText(pdf);
    Command(201);
  }
}

// More lines than a label holds: the lines are cut and the user is told once the sheet is laid.
TEST_F(LabelsTest, LinesBeyondTheLabelAreCutAndTold) {
  CraftFamily();
  const std::uint32_t codes[] = {IND_NAME, IND_STREET_1, IND_CITY,     IND_NAME, IND_STREET_1,
                                 IND_CITY, IND_NAME,     IND_STREET_1, IND_CITY, 0};
  for (std::uint32_t n = 0; n < 10; ++n)
    Style_SetValue(File(), Set(), 0, 0, kStyleKeyItemField + n + 1, codes[n], 0);
  Style_SetValue(File(), Set(), 0, 0, kStyleKeyLabelsPrint, 495, 0);  // "5267", half an inch
  ASSERT_NE(Show(kLabelIndividual), nullptr);
  // String_Load's text is overwritten by the next load: both are copied first.
  const std::string format = String_Load(kStrLabelsTextCut);
  const std::string what = String_Load(kStrLabelsTextCutWhat);
  EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), osprintf_string(format.c_str(), what)), 1);
}

// Empty items (no address anywhere) before the birth leave no lines on an inch-high label: the
// printed sheet shows every birth, as the text export does, and nothing is told cut. With blank
// rows asked for, the empty lines stay and push the birth off the label.
TEST_F(LabelsTest, EmptyItemsTakeNoRoomOnTheSheet) {
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t id = Person(("Born" + std::to_string(i) + " Ward").c_str(), 1);
    Ind_SetFactDate(File(), id, IND_DATE_0, date_low(DateSet(1851 + i, 9, 12, kDateExact)), 0);
  }
  const std::uint32_t codes[] = {IND_NAME, IND_STREET_1, IND_STREET_2, IND_CITY,   IND_STATE,
                                 IND_ZIP,  IND_COUNTRY,  IND_PHONE,    IND_DATE_0, 0};
  for (std::uint32_t n = 0; n < std::size(codes); ++n)
    Style_SetValue(File(), Set(), 0, 0, kStyleKeyItemField + n + 1, codes[n], 0);
  Style_SetValue(File(), Set(), 0, 0, kStyleKeyLabelsPrint, 425, 0);  // "5160", an inch high
  // The name alone on its line, without a title: the name and the birth fill the label.
  FmtRecord plain = FmtRec_Defaults();
  FmtBlock_SetKind(FmtRec_Block(&plain, 1), 0);
  FmtBlock_SetWord(FmtRec_Block(&plain, 1), 3);
  Style_SetFormatRecord(File(), Set(), 0, 0, kStyleKeyLabelsNameFormat + 1, &plain);
  const std::string format = String_Load(kStrLabelsTextCut);
  const std::string cut = osprintf_string(format.c_str(), String_Load(kStrLabelsTextCutWhat));
  for (const bool blank_rows : {false, true}) {
    SCOPED_TRACE(blank_rows ? "blank rows" : "empty lines dropped");
    Style_SetValue(File(), Set(), 0, 0, kStyleKeyLabelsBlankRows, blank_rows ? 1 : 0, 0);
    boxes_.clear();
    LabelsView* l = Show(kLabelIndividual);
    ASSERT_NE(l, nullptr);
    const std::string pdf = Path(blank_rows ? "blank.pdf" : "dropped.pdf");
    ASSERT_NE(Pdf_ExportFile(&l->head, pdf.c_str()), 0);
    const std::string printed = PdfText(pdf);
    const std::string text = Path(blank_rows ? "blank.txt" : "dropped.txt");
    {
      DialogScript user({[&] { DialogScript::EnterName(text); }, DialogScript::Nothing});
      Command(659);
      Pump();
    }
    std::ifstream in(text);
    const std::string exported((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    for (const char* year : {"1851", "1852", "1853"}) {
      EXPECT_NE(exported.find(year), std::string::npos) << year << "\n" << exported;
      EXPECT_EQ(printed.find(year) != std::string::npos, !blank_rows) << year << "\n" << printed;
    }
    EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), cut) != 0, blank_rows);
    Command(201);
  }
}

// File > Export View > To Plain Text (659): each label's lines as a row.
TEST_F(LabelsTest, ExportViewWritesEachLabelsLines) {
  CraftFamily();
  ASSERT_NE(Show(kLabelIndividual), nullptr);
  const std::string path = Path("labels.txt");
  {
    DialogScript user({[&] { DialogScript::EnterName(path); }, DialogScript::Nothing});
    Command(659);
    Pump();
  }
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* line : {"Sam Cole", "9 Mill Lane", "Jane Dean", "5 Park Ave", "Tom Baker"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

// ---- Name lines ----

constexpr std::uint32_t kPluralBit = 1u << 30;
constexpr std::uint32_t kMarriedBit = 1u << 27;
constexpr std::uint32_t kGivenBit = 1u << 31;
constexpr std::uint32_t kBothBit = 1u << 29;

FmtRecord LineFormat(int block, std::uint32_t word, std::uint8_t kind, std::uint8_t mode,
                     std::uint32_t flags = 0) {
  FmtRecord r = FmtRec_Defaults();
  FmtRec_SetFlags(&r, flags);
  unsigned char* b = FmtRec_Block(&r, block);
  FmtBlock_SetWord(b, word);
  FmtBlock_SetKind(b, kind);
  FmtBlock_SetMode(b, mode);
  return r;
}

TEST_F(LabelsTest, NameLinesOfIndividualsCouplesAndHouseholds) {
  CraftFamily();
  Mrg_SetKind(File(), bakers_, MRG_KIND, 2);
  const std::string son = String_Load(kStrNameLineSon);
  const std::string children = String_Load(kStrNameLineChildren);
  const std::string several = String_Load(kStrNameLineSeveral);
  const std::string to_the = String_Load(kStrNameLineTitle);
  const struct {
    const char* what;
    std::uint32_t person;
    std::uint32_t marriage;
    FmtRecord format;
    int mode;
    int fallback;
    std::string expected;
  } cases[] = {
      {"one person", john_, 0, LineFormat(1, 3, 0, 0), kNameLineIndividual, 0, "John Baker"},
      {"an empty alternate name falls back", john_, 0, LineFormat(1, 3, 0, 0, 1),
       kNameLineIndividual, 1, "John Baker"},
      {"an empty alternate name without fallback", john_, 0, LineFormat(1, 3, 0, 0, 1),
       kNameLineIndividual, 0, ""},
      {"the couple together, plural", john_, bakers_, LineFormat(3, 7 | kPluralBit, 0, 0), 1, 0,
       "Bakers"},
      {"the fixed title of several", john_, bakers_, LineFormat(3, 7 | kPluralBit, 2, 0), 1, 0,
       to_the + " Bakers"},
      {"the wife's turn names the same household", mary_, bakers_,
       LineFormat(3, 7 | kPluralBit, 0, 0), 1, 0, "Bakers"},
      {"children at the address", john_, bakers_, LineFormat(3, 7 | kPluralBit, 0, 3), 1, 0,
       "Bakers " + children},
      {"two children: the children suffix", john_, bakers_, LineFormat(3, 7 | kPluralBit, 0, 4), 1,
       0, "Bakers " + several},
      {"both names", john_, bakers_, LineFormat(3, 3 | kBothBit, 0, 0), 1, 0,
       "John Baker" + std::string(String_Load(kStrNameLineAnd)) + "Mary Baker"},
      {"given names, the married woman under his name", john_, bakers_,
       LineFormat(3, 3 | kGivenBit | kMarriedBit, 0, 0), 1, 0,
       "John, Mary, Tom" + std::string(String_Load(kStrNameLineJoinLast)) + "Ann Baker"},
      // The spouse lives elsewhere: the line is his alone, and the family form is his name.
      {"a spouse elsewhere", peter_, deans_, LineFormat(3, 7 | kPluralBit, 0, 2), 1, 0,
       "Peter Dean"},
      {"a single person of a household line", sam_, 0, LineFormat(3, 7 | kPluralBit, 0, 2), 1, 0,
       "Sam Cole"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameLine_Text(File(), c.person, c.marriage, kGroupEverybody, &c.format, c.mode,
                            c.fallback, 0),
              c.expected)
        << c.what;
  }
  // One son at the address.
  Mrg_RemoveChild(File(), bakers_, ann_);
  const FmtRecord sons = LineFormat(3, 7 | kPluralBit, 0, 4);
  EXPECT_EQ(NameLine_Text(File(), john_, bakers_, kGroupEverybody, &sons, 1, 0, 0),
            "Bakers " + son);
  EXPECT_EQ(NameLine_Text(File(), 0, bakers_, kGroupEverybody, &sons, 1, 0, 0), "");
}

TEST(NameLinePlural, EndingsByTheLastLetterAndCase) {
  const struct {
    const char* text;
    bool upper;
    const char* plural;
  } cases[] = {{"Baker", false, "Bakers"},
               {"Jones", false, "Joneses"},
               {"JONES", true, "JONESES"},
               {"BAKER", true, "BAKERS"},
               {"Ross", false, "Rosses"}};
  for (const auto& c : cases) EXPECT_EQ(NameLine_Pluralize(c.text, c.upper), c.plural) << c.text;
}

// ---- Maximum width dialogs (view command 312) ----

TEST(MaxWidthRounding, TypedLengthsAreRoundedToHundredths) {
  const struct {
    float typed, stored;
  } cases[] = {{2.347f, 2.35f}, {2.344f, 2.34f}, {0.1f, 0.1f}, {99.99f, 99.99f}, {10.0f, 10.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Width_RoundHundredths(c.typed), c.stored) << c.typed;
}

// The dialog by the view: the kinship-named template serves the column report sets, while the
// two kinship reports' sets (5 and 18) take the box width dialog.
TEST(MaxWidthKind, TheDialogByStyleSetAndKind) {
  using K = MaxWidthDialog;
  const struct {
    std::uint16_t set;
    std::uint16_t kind;
    K dialog;
  } cases[] = {{12, 10, K::kLabels},        {8, 9, K::kColumns},       {17, 52, K::kColumns},
               {19, 25, K::kColumns},       {26, 32, K::kColumns},     {5, 6, K::kBoxAndPicture},
               {18, 24, K::kBoxAndPicture}, {43, 47, K::kFan},         {45, 49, K::kFan},
               {1, 3, K::kBoxAndPicture},   {27, 9, K::kBoxAndPicture}};
  for (const auto& c : cases) {
    ViewState v{};
    v.styleSetIndex = c.set;
    v.kind = c.kind;
    EXPECT_EQ(LabelSizeDlg_Kind(&v), c.dialog) << c.set << " " << c.kind;
  }
}

class MaxWidthTest : public LabelsTest {
 protected:
  float Stored(StyleKey key) {
    ViewState* v = View_GetState(State().view_window);
    return Style_GetFloat(File(), v->styleSet, 0, 0, key);
  }
  void Type(int id, const char* text) {
    HWND dialog = GetActiveWindow();
    SetDlgItemText(dialog, id, text);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  std::string Text(int id) {
    char text[200] = {};
    GetDlgItemText(GetActiveWindow(), id, text, sizeof text);
    return text;
  }
  void Run(std::deque<std::function<void()>> steps) {
    DialogScript user(std::move(steps));
    SendMessage(State().view_window, WM_COMMAND, kViewCmdMaxWidth, 0);
    Pump();
  }
};

TEST_F(MaxWidthTest, TheBoxWidthDialogRoundsLimitsAndStoresOneStep) {
  Person("Ann Baker", 2);
  ShowView(kViewKindAncestorTree);
  ASSERT_EQ(LabelSizeDlg_Kind(View_GetState(State().view_window)), MaxWidthDialog::kBoxAndPicture);
  const float box_before = Stored(kStyleKeyMaxBoxWidth);
  // Too narrow: the message names the limits and the dialog stays open; Cancel stores nothing.
  Run({[&] {
         Type(1000, "0.05");
         DialogScript::PressOk();
       },
       [&] {
         EXPECT_NE(Text(1000), "");
         DialogScript::PressCancel();
       },
       DialogScript::Nothing});
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("0.10"), std::string::npos) << boxes_.back();
  EXPECT_NE(boxes_.back().find("99.99"), std::string::npos) << boxes_.back();
  EXPECT_FLOAT_EQ(Stored(kStyleKeyMaxBoxWidth), box_before);

  Run({[&] {
         Type(1000, "2.347");
         Type(1002, "0.5");
         DialogScript::PressOk();
       },
       DialogScript::Nothing});
  EXPECT_FLOAT_EQ(Stored(kStyleKeyMaxBoxWidth), 2.35f);
  EXPECT_FLOAT_EQ(Stored(kStyleKeyMaxPictureWidth), 0.5f);
  // One undo step takes both back.
  Command(kViewCmdUndo);
  Pump();
  EXPECT_FLOAT_EQ(Stored(kStyleKeyMaxBoxWidth), box_before);

  // A box narrower than the picture and the box's margins lowers the picture width and warns
  // once the dialog closes.
  boxes_.clear();
  Run({[&] {
         Type(1002, "1.5");
         Type(1000, "2.5");
         Type(1000, "0.6");
         DialogScript::PressOk();
       },
       DialogScript::Nothing});
  EXPECT_LT(Stored(kStyleKeyMaxPictureWidth), 0.6f);
  EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), std::string(String_Load(kStrPictureReduced))),
            1);
}

TEST_F(MaxWidthTest, AMetricFileTakesCentimetres) {
  Person("Ann Baker", 2);
  Prefs_SetMeasureSystem(File(), 0);
  ASSERT_NE(Prefs_IsMetric(File()), 0);
  ShowView(kViewKindAncestorTree);
  Run({[&] {
         Type(1000, "10.00");
         Type(1002, "0");
         DialogScript::PressOk();
       },
       DialogScript::Nothing});
  EXPECT_NEAR(Stored(kStyleKeyMaxBoxWidth), 3.937f, 0.0005f);
}

TEST_F(MaxWidthTest, TheLabelsDialogShowsTheStocksTextWidthAndStoresThePicture) {
  Person("Ann Baker", 2);
  Style_SetValue(File(), Set(), 0, 0, kStyleKeyLabelsPrint, 425, 0);  // "5160"
  ASSERT_NE(Show(kLabelIndividual), nullptr);
  const LabelStock& s = LabelStock_Entry(LabelStock_Find(425));
  char width[16];
  std::snprintf(width, sizeof width, "%.2f",
                static_cast<double>(s.labelWidth - s.insetLeft - s.insetRight) / 1000);
  const float box_before = Stored(kStyleKeyMaxBoxWidth);
  Run({[&] {
         EXPECT_EQ(Text(1029), width);
         Type(1002, "1.234");
         DialogScript::PressOk();
       },
       DialogScript::Nothing});
  EXPECT_FLOAT_EQ(Stored(kStyleKeyMaxPictureWidth), 1.23f);
  EXPECT_FLOAT_EQ(Stored(kStyleKeyMaxBoxWidth), box_before) << "only the picture width";
}

TEST_F(MaxWidthTest, TheColumnWidthsDialogTotalsTwoColumns) {
  Person("Ann Baker", 2);
  StyleSet set = Style_GetSet(File(), 8);
  Style_SetValue(File(), set, 0, 0, kStyleKeyItemField + 1, IND_NAME, 0);
  Style_SetValue(File(), set, 0, 0, kStyleKeyItemField + 2, IND_DATE_0, 0);
  Style_SetValue(File(), set, 0, 0, kStyleKeyItemField + 3, 0, 0);
  Style_SetValue(File(), set, 0, 0, kStyleKeyManualWidths, 1, 0);
  ShowView(kViewKindCustomListReport);
  ASSERT_EQ(LabelSizeDlg_Kind(View_GetState(State().view_window)), MaxWidthDialog::kColumns);
  Run({[&] {
         HWND dialog = GetActiveWindow();
         EXPECT_EQ(Text(1017), "") << "the last column has no spacing";
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1017)));
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1013 + 1)));
         for (const auto& [id, text] : {std::pair{1012, "2.00"}, {1016, "0.25"}, {1013, "1.50"}}) {
           SetDlgItemText(dialog, id, text);
           SendMessage(GetDlgItem(dialog, id), EM_SETMODIFY, 1, 0);
           SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
         }
         EXPECT_NE(Text(1024).find("3.75"), std::string::npos) << Text(1024);
         DialogScript::PressOk();
       },
       DialogScript::Nothing});
  EXPECT_FLOAT_EQ(Style_GetFloat(File(), set, 0, 0, kStyleKeyColumnWidth + 1), 2.0f);
  EXPECT_FLOAT_EQ(Style_GetFloat(File(), set, 0, 0, kStyleKeyColumnSpacing + 1), 0.25f);
  EXPECT_FLOAT_EQ(Style_GetFloat(File(), set, 0, 0, kStyleKeyColumnWidth + 2), 1.5f);
}

// Page Up and Page Down in a row's edit scroll the rows by four; a spacing that comes to stand in
// the last column's row gives the focus to that column's width.
TEST_F(MaxWidthTest, PageKeysScrollTheColumnRowsAndTheFocusLeavesTheLastColumnsSpacing) {
  Person("Ann Baker", 2);
  StyleSet set = Style_GetSet(File(), 8);
  const std::uint32_t codes[] = {IND_NAME,   IND_DATE_0, IND_DATE_1, IND_LINE_0, IND_LINE_1,
                                 IND_DATE_2, IND_LINE_2, IND_DATE_3, IND_LINE_3, IND_AKA};
  std::uint32_t n = 0;
  for (const std::uint32_t code : codes)
    Style_SetValue(File(), set, 0, 0, kStyleKeyItemField + ++n, code, 0);
  Style_SetValue(File(), set, 0, 0, kStyleKeyItemField + 11, 0, 0);
  Style_SetValue(File(), set, 0, 0, kStyleKeyManualWidths, 1, 0);
  ShowView(kViewKindCustomListReport);
  std::vector<std::string> first_rows;
  bool width_has_focus = false;
  Run({[&] {
         HWND dialog = GetActiveWindow();
         SetFocus(GetDlgItem(dialog, 1012));
         for (const WPARAM key : {VK_NEXT, VK_NEXT, VK_PRIOR, VK_PRIOR}) {
           SendMessage(GetFocus(), WM_KEYDOWN, key, 0);
           first_rows.push_back(Text(1007));
         }
         // Rows from the sixth column: the fourth row's spacing is column nine's.
         SendMessage(dialog, WM_VSCROLL, SB_PAGEDOWN, 0);
         SendMessage(dialog, WM_VSCROLL, SB_LINEDOWN, 0);
         SetFocus(GetDlgItem(dialog, 1019));
         SendMessage(dialog, WM_VSCROLL, SB_LINEDOWN, 0);
         width_has_focus = GetFocus() == GetDlgItem(dialog, 1015);
         DialogScript::PressCancel();
       },
       DialogScript::Nothing});
  EXPECT_EQ(first_rows, (std::vector<std::string>{"5.", "7.", "3.", "1."}));
  EXPECT_TRUE(width_has_focus);
}

}  // namespace
