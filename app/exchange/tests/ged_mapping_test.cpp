// The exchange mapping dialog on the headless display, per mode on small fixtures: the rows of a
// short GEDCOM text (locked record tags, a tag of the program's own paired by the name of one of
// the file's facts, a note taking its one field), refusals with their warnings, "Don't import"
// freeing a field for the other rows, OK storing the entries (only the end entry when nothing is
// mapped), the export's candidate tags in order and its submitter texts, mode 48's slots, New
// Fact Name reusing a fact and holding 25 characters, and the rows drawn in their colour roles.
#include "app/exchange/gedcom/ged_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/gedcom/ged_options.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/paf/paf_import.h"
#include "app/exchange/tests/support/ged_dialog_fixture.h"
#include "app/names/style_access.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/store/style_keys.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/string_res.h"

namespace {

// NAME, SEX and BIRT are record tags; NOTE under INDI is tag 205, which feeds one field.
constexpr const char* kSmallFile =
    "0 HEAD\n"
    "0 @I1@ INDI\n"
    "1 NAME Ann /Lee/\n"
    "1 SEX F\n"
    "1 BIRT\n"
    "2 DATE 1 JAN 1900\n"
    "1 CHR\n"
    "1 _MILT\n"
    "1 _HEIG 170\n"
    "1 NOTE A note\n"
    "0 TRLR\n";

class GedMappingTest : public GedDialogTest {
 protected:
  void TearDown() override {
    if (dialog_ != nullptr && IsWindow(dialog_)) DestroyWindow(dialog_);
    state_.reset();
    GedDialogTest::TearDown();
  }
  // The dialog made modeless, so that the test reads and drives it between messages.
  void Open(int mode, GedContext* context) {
    state_ = MapDlg_NewState(mode, file_, context, 0, nullptr);
    dialog_ = GvxDlg_Create("GVXDlgImport", main_, MapDlg_DialogProc, nullptr,
                            reinterpret_cast<LPARAM>(state_.get()));
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOW);
    Pump();
  }
  HWND List() { return GetDlgItem(dialog_, kMapList); }
  int Row(std::uint32_t source) {
    for (std::size_t i = 0; i < state_->items.size(); ++i) {
      if (state_->items[i]->source == source) return static_cast<int>(i);
    }
    return -1;
  }
  MapItem& Item(std::uint32_t source) { return *state_->items.at(Row(source)); }
  void Select(std::uint32_t source) {
    SendMessage(List(), LB_SETCURSEL, Row(source), 0);
    SendMessage(dialog_, WM_COMMAND, MAKEWPARAM(kMapList, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(List()));
  }
  void Press(int id) {
    SendMessage(dialog_, WM_COMMAND, MAKEWPARAM(id, 0),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
    Pump();
  }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog_, id)) != 0; }
  std::uint32_t Get(int set, StyleKey key) {
    return Style_GetValue(file_, Style_GetSet(file_, set), 0, 0, key);
  }
  // The entries stored in the set, as (target, source) pairs up to the end entry.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Stored(int set) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    for (StyleKey n = 1; n < 200; ++n) {
      const std::uint32_t target = Get(set, n);
      const std::uint32_t source = Get(set, kGedMapFieldKey + n);
      if (target == 0 && source == 0) break;
      entries.emplace_back(target, source);
    }
    return entries;
  }
  std::string Warning(unsigned id) { return String_Load(id); }

  std::unique_ptr<MapDlgState> state_;
  HWND dialog_ = nullptr;
};

TEST_F(GedMappingTest, GedcomImportRowsLockedPairedAndRefused) {
  // The file has a fact named as the program's military tag is: that row pairs with it.
  const std::string military = String_Load(kGedNameTextBase + kGedOwnMilt);
  const FIELDCODE fact = Fact_FindOrDefineInd(file_, military.c_str(), 1, 1);
  ASSERT_NE(fact, 0u);
  GedTest_CountTags(&context_, kSmallFile);
  Open(kMapGedImport, &context_);

  EXPECT_EQ(TextOf(dialog_), "Facts to Import from GEDCOM");
  std::vector<std::uint32_t> rows;
  for (const auto& item : state_->items) rows.push_back(item->source);
  // In the order of the master table.
  EXPECT_EQ(rows, (std::vector<std::uint32_t>{kGedName, kGedBirt, kGedSex, kGedChr, kGedOwnHeig,
                                              kGedOwnMilt, kGedIndNoteAlias}));
  EXPECT_EQ(SendMessage(List(), LB_GETCOUNT, 0, 0), 7);
  EXPECT_TRUE(Item(kGedName).locked);
  EXPECT_EQ(Item(kGedName).target, std::uint32_t(IND_NAME));
  EXPECT_EQ(Item(kGedBirt).target, std::uint32_t(IND_DATE_0));
  EXPECT_EQ(Item(kGedName).texts[0], "NAME");
  EXPECT_EQ(Item(kGedName).texts[2], "=>");
  EXPECT_EQ(Item(kGedOwnMilt).target, fact);
  EXPECT_EQ(Item(kGedIndNoteAlias).target, std::uint32_t(FGS_NOTES_IND));
  // Christening names one of the file's facts too: the built-in one.
  EXPECT_EQ(Item(kGedChr).target, std::uint32_t(IND_DATE_2));
  EXPECT_EQ(Item(kGedOwnHeig).target, 0u);
  // Nothing selected: the three buttons are off.
  EXPECT_FALSE(Enabled(kMapChange));
  EXPECT_FALSE(Enabled(kMapDontImport));
  EXPECT_FALSE(Enabled(kMapCreateFact));

  // A locked row cannot be changed or dropped; "Change..." on it is refused with 201.
  Select(kGedName);
  EXPECT_FALSE(Enabled(kMapChange));
  EXPECT_FALSE(Enabled(kMapDontImport));
  Press(kMapChange);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, Warning(kMapWarnLocked));
  EXPECT_EQ(Item(kGedName).target, std::uint32_t(IND_NAME));

  // The note has its one field: nothing else to give it (202), but it can be dropped.
  Select(kGedIndNoteAlias);
  EXPECT_TRUE(Enabled(kMapDontImport));
  EXPECT_FALSE(Enabled(kMapChange));
  Press(kMapChange);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, Warning(kMapWarnNoOther));
  Press(kMapDontImport);
  EXPECT_EQ(Item(kGedIndNoteAlias).target, 0u);
  EXPECT_EQ(TextOf(GetDlgItem(dialog_, kMapChange)), String_Load(2782));
  // The button pressed became disabled: OK is the default and has the focus.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, IDOK));
  // ... and it is free again: "Change..." gives it back directly, as the only candidate.
  Select(kGedIndNoteAlias);
  EXPECT_TRUE(Enabled(kMapChange));
  Press(kMapChange);
  EXPECT_EQ(Item(kGedIndNoteAlias).target, std::uint32_t(FGS_NOTES_IND));

  Press(IDOK);
  const auto stored = Stored(kMapGedImport);
  // Every row with a target, in row order: target first, the tag second.
  EXPECT_EQ(stored, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                        {IND_NAME, kGedName},
                        {IND_DATE_0, kGedBirt},
                        {IND_SEX, kGedSex},
                        {IND_DATE_2, kGedChr},
                        {fact, kGedOwnMilt},
                        {FGS_NOTES_IND, kGedIndNoteAlias}}));
}

TEST_F(GedMappingTest, DontImportFreesAFieldThatOtherRowsThenOffer) {
  const std::string military = String_Load(kGedNameTextBase + kGedOwnMilt);
  const FIELDCODE fact = Fact_FindOrDefineInd(file_, military.c_str(), 1, 1);
  GedTest_CountTags(&context_, kSmallFile);
  Open(kMapGedImport, &context_);
  auto offered = [&](std::uint32_t source) {
    const std::vector<std::uint32_t> c = MapDlg_Candidates(*state_, Item(source));
    return std::find(c.begin(), c.end(), fact) != c.end();
  };
  EXPECT_FALSE(offered(kGedChr));
  Select(kGedOwnMilt);
  Press(kMapDontImport);
  EXPECT_EQ(Item(kGedOwnMilt).target, 0u);
  EXPECT_TRUE(offered(kGedChr));
  EXPECT_TRUE(offered(kGedOwnHeig));

  // Christening takes it through Change Fields, where it can be picked.
  Select(kGedChr);
  EXPECT_TRUE(Enabled(kMapChange));
  EXPECT_TRUE(Enabled(kMapCreateFact));
  std::vector<std::uint32_t> listed;
  Then("Change Fields", [&](HWND dialog) {
    HWND list = GetDlgItem(dialog, kMapChangeList);
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      listed.push_back(static_cast<std::uint32_t>(SendMessage(list, LB_GETITEMDATA, i, 0)));
      if (listed.back() == fact) SendMessage(list, LB_SETCURSEL, i, 0);
    }
    Post(dialog, IDOK);
  });
  Press(kMapChange);
  EXPECT_EQ(Item(kGedChr).target, fact);
  EXPECT_NE(std::find(listed.begin(), listed.end(), std::uint32_t(IND_DATE_3)), listed.end());
  // Only free values are listed: the row's own fact and the note's field are not among them.
  EXPECT_EQ(std::find(listed.begin(), listed.end(), std::uint32_t(IND_DATE_2)), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), std::uint32_t(FGS_NOTES_IND)), listed.end());
  EXPECT_FALSE(offered(kGedOwnMilt));
  EXPECT_EQ(TextOf(GetDlgItem(dialog_, kMapChange)), String_Load(2781));
}

TEST_F(GedMappingTest, OkWithEveryRowUnmappedStoresOnlyTheEndEntry) {
  // Entries stored before: they go.
  const StyleSet set = Style_GetSet(file_, kMapGedImport);
  Style_SetValue(file_, set, 0, 0, 1, IND_DATE_3, 0);
  Style_SetValue(file_, set, 0, 0, kGedMapFieldKey + 1, kGedOwnHeig, 0);
  GedTest_CountTags(&context_, "0 @I1@ INDI\n1 _HEIG 3\n1 _EYES blue\n0 TRLR\n");
  Open(kMapGedImport, &context_);
  ASSERT_EQ(state_->items.size(), 2u);
  // A stored pairing of a tag that is no direct value is not taken back: facts are matched by
  // their names each time.
  EXPECT_EQ(Item(kGedOwnHeig).target, 0u);
  Press(IDOK);
  EXPECT_TRUE(Stored(kMapGedImport).empty());
  EXPECT_EQ(Get(kMapGedImport, 1), 0u);
  EXPECT_EQ(Get(kMapGedImport, kGedMapFieldKey + 1), 0u);
}

TEST_F(GedMappingTest, GedcomExportOffersTheReferenceTagsInOrderAndTheSubmitterTexts) {
  context_.exporting = 1;
  context_.destination = kGedOwnDestination;
  GedExpOpt_StoreDefaultMapping(file_, kGedOwnDestination);
  Open(kMapGedExport, &context_);
  ASSERT_EQ(state_->items.size(), 30u);
  EXPECT_EQ(TextOf(dialog_), "Fields to Export to GEDCOM");
  EXPECT_TRUE(Item(IND_SEX).locked);
  EXPECT_EQ(Item(IND_SEX).target, std::uint32_t(kGedSex));
  EXPECT_EQ(Item(IND_REF_NUM).target, std::uint32_t(kGedRefn));
  EXPECT_EQ(Item(IND_REF_NUM).texts[2], "REFN");
  EXPECT_EQ(Item(FGS_NOTES_MRG).target, std::uint32_t(kGedNote));
  EXPECT_EQ(TextOf(GetDlgItem(dialog_, kMapDontImport)), String_Load(2779));

  std::vector<std::uint32_t> listed;
  std::string first_text;
  Then("Change Fields", [&](HWND dialog) {
    HWND list = GetDlgItem(dialog, kMapChangeList);
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      listed.push_back(static_cast<std::uint32_t>(SendMessage(list, LB_GETITEMDATA, i, 0)));
    }
    char text[128] = {};
    SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    first_text = text;
    SendMessage(list, LB_SETCURSEL, 3, 0);
    Post(dialog, IDOK);
  });
  Select(IND_REF_NUM);
  EXPECT_TRUE(Enabled(kMapChange));
  EXPECT_FALSE(Enabled(kMapCreateFact));
  Press(kMapChange);
  EXPECT_EQ(listed, (std::vector<std::uint32_t>{189, 153, kGedRefn, kGedRfn}));
  // A tag without a name as a fact kind shows its long form.
  const std::string abbreviated = String_Load(kGedAbbrTextBase + 189);
  const std::string long_form = String_Load(kGedFullTextBase + 189);
  EXPECT_EQ(first_text, abbreviated + "\t- " + long_form);
  EXPECT_EQ(Item(IND_REF_NUM).target, std::uint32_t(kGedRfn));

  // The submitter has one tag: 203 refuses the change, and the submitter's texts open.
  Then("Submitter Information", [&](HWND dialog) {
    SetDlgItemText(dialog, 1012, "Ann Lee");
    SetDlgItemText(dialog, 1044, "Unit 7");
    Post(dialog, IDOK);
  });
  Select(GEDCOM_SUBMITTER);
  Press(kMapChange);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, Warning(kMapWarnOneTag));
  char text[101] = {};
  const StyleSet set = Style_GetSet(file_, kMapGedExport);
  EXPECT_STREQ(Style_GetString(file_, set, 0, 0, kStyleKeyUserFirst, text, sizeof text), "Ann Lee");
  EXPECT_STREQ(Style_GetString(file_, set, 0, 0, kStyleKeyUserLast, text, sizeof text), "Unit 7");

  Press(IDOK);
  const auto stored = Stored(kMapGedExport);
  ASSERT_EQ(stored.size(), 30u);
  EXPECT_NE(std::find(stored.begin(), stored.end(),
                      std::make_pair(std::uint32_t(kGedRfn), std::uint32_t(IND_REF_NUM))),
            stored.end());
}

TEST_F(GedMappingTest, ExportFieldsInTheirOrder) {
  std::vector<unsigned> own, other, file_import;
  for (unsigned f = GedMap_NextExportField(0, 1, 1); f != 0; f = GedMap_NextExportField(f, 1, 1))
    own.push_back(f);
  for (unsigned f = GedMap_NextExportField(0, 0, 1); f != 0; f = GedMap_NextExportField(f, 0, 1))
    other.push_back(f);
  for (unsigned f = GedMap_NextExportField(0, 1, 0); f != 0; f = GedMap_NextExportField(f, 1, 0))
    file_import.push_back(f);
  EXPECT_EQ(own.size(), 30u);
  EXPECT_EQ(own.front(), unsigned(IND_NAME));
  EXPECT_EQ(own.back(), unsigned(GEDCOM_SUBMITTER));
  EXPECT_EQ(std::count(other.begin(), other.end(), unsigned(IND_MEDICAL)), 0);
  EXPECT_EQ(other.size(), 29u);
  EXPECT_EQ(std::count(file_import.begin(), file_import.end(), unsigned(GEDCOM_SUBMITTER)), 0);
  EXPECT_EQ(GedMap_NextExportField(IND_DEATH_CAUSE, 1, 1), 0u);
}

// The older formats' modes list their importer's kinds in its order, named by it, and a locked
// row keeps the importer's own field (DOS kinds 1, 2, 5, 6 and 20; PAF kinds 1, 2, 4, 5 and 13).
TEST_F(GedMappingTest, TheOlderFormatsListTheirImportersKinds) {
  const struct {
    int mode;
    std::uint32_t (*next)(int);
    std::uint32_t (*field)(std::uint32_t);
    std::string (*label)(std::uint32_t);
    std::uint32_t locked;
  } modes[] = {
      {kMapDosImport, DosKind_Next, DosKind_FieldCode,
       [](std::uint32_t k) { return std::string(DosKind_Label(k)); }, 20},
      {kMapPafImport, [](int r) { return std::uint32_t(PafKind_Next(r)); },
       [](std::uint32_t k) { return std::uint32_t(PafKind_FieldCode(int(k))); },
       [](std::uint32_t k) { return std::string(PafKind_Label(int(k))); }, 13},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    std::vector<std::uint32_t> kinds;
    for (std::uint32_t k = m.next(0); k != 0; k = m.next(1)) kinds.push_back(k);
    Open(m.mode, nullptr);
    ASSERT_EQ(SendMessage(List(), LB_GETCOUNT, 0, 0), LRESULT(kinds.size()));
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      EXPECT_EQ(state_->items[i]->source, kinds[i]);
      EXPECT_EQ(state_->items[i]->texts[0], m.label(kinds[i]));
    }
    EXPECT_TRUE(Item(1).locked);
    EXPECT_EQ(Item(1).target, m.field(1));
    EXPECT_TRUE(Item(m.locked).locked);
    EXPECT_EQ(Item(m.locked).target, m.field(m.locked));
    Press(IDCANCEL);
  }
}

TEST_F(GedMappingTest, FamilyFileImportAndExportModes) {
  Open(kMapFileImport, nullptr);
  ASSERT_EQ(state_->items.size(), 29u);
  EXPECT_TRUE(Item(MRG_DATE_0).locked);
  EXPECT_EQ(Item(MRG_DATE_0).target, std::uint32_t(MRG_DATE_0));
  // Christening (field 10) may go to any built-in fact slot.
  Select(IND_DATE_2);
  EXPECT_EQ(MapDlg_Candidates(*state_, Item(IND_DATE_2)).size(), 13u);
  Then("Change Fields", [&](HWND dialog) {
    SendDlgItemMessage(dialog, kMapChangeList, LB_SETCURSEL, 2, 0);
    Post(dialog, IDOK);
  });
  Press(kMapChange);
  EXPECT_EQ(Item(IND_DATE_2).target, std::uint32_t(IND_DATE_4));
  Press(IDOK);
  // Every row is stored in mode 31, mapped or not.
  EXPECT_EQ(Stored(kMapFileImport).size(), 29u);
  EXPECT_EQ(Get(kMapFileImport, 29), 0u);
  EXPECT_EQ(Get(kMapFileImport, kGedMapFieldKey + 29), std::uint32_t(FGS_NOTES_MRG));
  EXPECT_EQ(Get(kMapFileImport, 6), std::uint32_t(IND_DATE_4));
  EXPECT_EQ(Get(kMapFileImport, kGedMapFieldKey + 6), std::uint32_t(IND_DATE_2));
  DestroyWindow(dialog_);

  // Mode 48: the file's fact kinds; a fact stored under slot j takes the j-th field.
  Style_SetValue(file_, Style_GetSet(file_, kMapFileExport), 0, 0, 3, IND_DATE_2, 0);
  Open(kMapFileExport, nullptr);
  ASSERT_GT(Row(IND_DATE_2), -1);
  EXPECT_EQ(Item(IND_DATE_2).target, std::uint32_t(IND_DATE_4));
  EXPECT_EQ(Item(IND_DATE_2).texts[3], Fact_NameForm(IND_DATE_4, kNameFormTyped));
  ASSERT_GT(Row(MRG_DATE_2), -1);
  EXPECT_EQ(MapDlg_Candidates(*state_, Item(MRG_DATE_2), false),
            (std::vector<std::uint32_t>{MRG_DATE_2}));
  Select(IND_DATE_2);
  Press(kMapDontImport);
  Select(IND_DATE_3);
  Then("Change Fields", [&](HWND dialog) {
    SendDlgItemMessage(dialog, kMapChangeList, LB_SETCURSEL, 0, 0);
    Post(dialog, IDOK);
  });
  Press(kMapChange);
  Press(IDOK);
  // Slot 1 holds the burial now; slot 3 was cleared.
  EXPECT_EQ(Get(kMapFileExport, 1), std::uint32_t(IND_DATE_3));
  EXPECT_EQ(Get(kMapFileExport, 3), 0u);
}

TEST_F(GedMappingTest, NewFactNameReusesAFactAndHoldsTwentyFiveCharacters) {
  const FIELDCODE existing = Fact_FindOrDefineInd(file_, "Apprenticeship", 1, 1);
  ASSERT_NE(existing, 0u);
  GedTest_CountTags(&context_, kSmallFile);
  Open(kMapGedImport, &context_);
  const std::size_t values = state_->values.size();
  Select(kGedChr);
  std::uint32_t preselected = 0;
  Then("New Fact Name", [&](HWND dialog) {
    SetDlgItemText(dialog, kMapFactName, "Apprenticeship");
    Post(dialog, IDOK);
  });
  Then("Change Fields", [&](HWND dialog) {
    HWND list = GetDlgItem(dialog, kMapChangeList);
    const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
    preselected = static_cast<std::uint32_t>(SendMessage(list, LB_GETITEMDATA, at, 0));
    Post(dialog, IDOK);
  });
  Press(kMapCreateFact);
  Pump();
  EXPECT_EQ(state_->values.size(), values);
  EXPECT_EQ(preselected, existing);
  EXPECT_EQ(Item(kGedChr).target, existing);

  // Typed: the edit holds 25 characters and refuses the rest; the name is taken whole.
  const std::string typed = "Abcdefghijklmnopqrstuvwxyz0123";
  const std::string kept = typed.substr(0, 25);
  Select(kGedOwnHeig);
  Then("New Fact Name", [&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, kMapFactName);
    SetFocus(edit);
    for (char c : typed) SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    EXPECT_EQ(TextOf(edit), kept);
    Post(dialog, IDOK);
  });
  Then("Change Fields", [&](HWND dialog) { Post(dialog, IDOK); });
  Press(kMapCreateFact);
  Pump();
  EXPECT_EQ(state_->values.size(), values + 1);
  const FIELDCODE made = Fact_FindCustomInd(file_, kept.c_str(), kValueDate);
  ASSERT_NE(made, kNoSuchFact);
  EXPECT_EQ(Item(kGedOwnHeig).target, made);

  // An empty name keeps the dialog open.
  bool still_open = false;
  Select(kGedChr);
  Then("New Fact Name", [&](HWND dialog) { Post(dialog, IDOK); });
  Then("New Fact Name", [&](HWND dialog) {
    still_open = true;
    Post(dialog, IDCANCEL);
  });
  Press(kMapCreateFact);
  EXPECT_TRUE(still_open);
}

// Bluish, dark and the exact colours of a row, counted over its rectangle.
struct RowInk {
  int blue = 0;   // clearly more blue than red and green
  int dark = 0;   // all three channels low
  int exact = 0;  // exactly the colour asked for
};

TEST_F(GedMappingTest, RowsAreDrawnInTheirColourRoles) {
  GedTest_CountTags(&context_, kSmallFile);
  Open(kMapGedImport, &context_);
  Select(kGedChr);
  UpdateWindow(dialog_);
  InvalidateRect(List(), nullptr, TRUE);
  UpdateWindow(List());
  Pump();
  HDC dc = GetDC(List());
  auto ink = [&](int row, COLORREF exact) {
    RECT rect{};
    SendMessage(List(), LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    RowInk seen;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        seen.blue += b > r + 60 && b > g + 60;
        seen.dark += r < 90 && g < 90 && b < 90;
        seen.exact += c == exact;
      }
    }
    return seen;
  };
  // A locked row: the window background with text in the locked role (blue).
  const RowInk locked = ink(Row(kGedName), Color(5));
  EXPECT_GT(locked.exact, 0);
  EXPECT_GT(locked.blue, 0);
  EXPECT_EQ(locked.dark, 0);
  // A plain row: window text on the window background, nothing blue.
  const RowInk plain = ink(Row(kGedIndNoteAlias), Color(5));
  EXPECT_GT(plain.exact, 0);
  EXPECT_GT(plain.dark, 0);
  EXPECT_EQ(plain.blue, 0);
  // The selected row: the highlight background.
  const RowInk selected = ink(Row(kGedChr), Color(13));
  RECT rect{};
  SendMessage(List(), LB_GETITEMRECT, Row(kGedChr), reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(GetPixel(dc, rect.right - 3, (rect.top + rect.bottom) / 2), Color(13));
  EXPECT_GT(selected.exact, (rect.right - rect.left) * (rect.bottom - rect.top) / 2);
  // Below the last row: the list's own background role.
  SendMessage(List(), LB_GETITEMRECT, static_cast<WPARAM>(state_->items.size() - 1),
              reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(GetPixel(dc, rect.left + 5, rect.bottom + 6), Color(29999));
  ReleaseDC(List(), dc);

  // Typed letters do not move the selection.
  const LRESULT before = SendMessage(List(), LB_GETCURSEL, 0, 0);
  SetFocus(List());
  SendMessage(List(), WM_CHAR, 'N', 1);
  EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), before);
}

}  // namespace
