// The GEDCOM option dialogs run modally on the headless display and answered by a script: the
// export options by destination (greyed check boxes, the fixed indent and abbreviation, the
// default mapping written entry by entry), the choices the export purposes preset, the character
// set opening on ANSI whatever was stored, the import options stored and shown again, and Cancel
// after the mapping dialog changed the import set leaving the set as it was, byte for byte.
#include "app/exchange/gedcom/ged_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_charset.h"
#include "app/exchange/gedcom/ged_mapping.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/tests/support/ged_dialog_fixture.h"
#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"

namespace {

constexpr const char* kExportCaption = "Export to GEDCOM";
constexpr const char* kImportCaption = "Import from GEDCOM";

class GedOptionsTest : public GedDialogTest {
 protected:
  std::uint32_t Get(int set, StyleKey key) {
    return Style_GetValue(file_, Style_GetSet(file_, set), 0, 0, key);
  }
  void Put(int set, StyleKey key, std::uint32_t value) {
    Style_SetValue(file_, Style_GetSet(file_, set), 0, 0, key, value, 0);
  }
  bool RunExport() {
    GedOptRecord record;
    record.file = &file_;
    return GedExpOpt_Box(&record, main_, &context_);
  }
  static int Selected(HWND dialog, int id) {
    const LRESULT at = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETITEMDATA, at, 0));
  }
  static void Choose(HWND dialog, int id, int index) {
    SendDlgItemMessage(dialog, id, CB_SETCURSEL, index, 0);
    Post(dialog, id, CBN_SELCHANGE);
  }
};

TEST_F(GedOptionsTest, EachDestinationStoresItsOptionsAndItsDefaultMapping) {
  struct Case {
    int destination;
    bool boxes_enabled;
    std::uint32_t indent, abbreviate;  // stored with both boxes ticked
    int entries;
    int probe;  // an entry of the destination's own part, and what it holds
    GedTagId probe_tag;
    unsigned probe_field;
  };
  const Case cases[] = {
      {0, true, 1, 1, 25, 8, kGedBapm, IND_DATE_4},  {1, true, 1, 1, 30, 27, 198, IND_MEDICAL},
      {2, false, 0, 1, 25, 19, kGedDiv, MRG_DATE_1}, {3, false, 0, 1, 16, 8, kGedBapl, IND_DATE_4},
      {4, false, 0, 1, 25, 23, 205, FGS_NOTES_IND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    // A longer mapping stored before: the new one ends where it ends, whatever followed.
    for (StyleKey n = 1; n <= 40; ++n) Put(kGedExportSet, n, kGedText);
    bool enabled = false;
    Then(kExportCaption, [&](HWND dialog) {
      Choose(dialog, kGedExpDestination, c.destination);
      CheckDlgButton(dialog, kGedExpIndent, BST_CHECKED);
      CheckDlgButton(dialog, kGedExpAbbreviate, BST_CHECKED);
      PostMessage(dialog, WM_NULL, 0, 0);
    });
    Then(kExportCaption, [&](HWND dialog) {
      enabled = IsWindowEnabled(GetDlgItem(dialog, kGedExpIndent)) &&
                IsWindowEnabled(GetDlgItem(dialog, kGedExpAbbreviate));
      CheckDlgButton(dialog, kGedExpAbbreviate, BST_UNCHECKED);
      if (c.boxes_enabled) CheckDlgButton(dialog, kGedExpAbbreviate, BST_CHECKED);
      Post(dialog, IDOK);
    });
    ASSERT_TRUE(RunExport());
    EXPECT_EQ(enabled, c.boxes_enabled);
    EXPECT_EQ(Get(kGedExportSet, kGedKeyDestination), std::uint32_t(c.destination));
    EXPECT_EQ(Get(kGedExportSet, kGedKeyIndent), c.indent);
    EXPECT_EQ(Get(kGedExportSet, kGedKeyAbbreviate), c.abbreviate);
    // The five record tags first, then the destination's own entries, then the end entry.
    EXPECT_EQ(Get(kGedExportSet, 1), kGedName);
    EXPECT_EQ(Get(kGedExportSet, kGedMapFieldKey + 1), std::uint32_t(IND_NAME));
    EXPECT_EQ(Get(kGedExportSet, 5), kGedSex);
    EXPECT_EQ(Get(kGedExportSet, kGedMapFieldKey + 5), std::uint32_t(IND_SEX));
    EXPECT_EQ(Get(kGedExportSet, c.probe), c.probe_tag);
    EXPECT_EQ(Get(kGedExportSet, kGedMapFieldKey + c.probe), c.probe_field);
    EXPECT_NE(Get(kGedExportSet, c.entries), 0u);
    EXPECT_EQ(Get(kGedExportSet, kGedMapFieldKey + c.entries), std::uint32_t(GEDCOM_SUBMITTER));
    EXPECT_EQ(Get(kGedExportSet, c.entries + 1), 0u);
    EXPECT_EQ(Get(kGedExportSet, kGedMapFieldKey + c.entries + 1), 0u);
    context_.mapping = {};
    context_.styleSet = Style_GetSet(file_, kGedExportSet);
    GedMap_Load(&context_);
    EXPECT_EQ(context_.mapping.count, c.entries);
  }
}

TEST_F(GedOptionsTest, PurposesPresetTheirChoicesAndTheCharacterSetOpensOnAnsi) {
  Put(kGedExportSet, kGedKeyDestination, 3);
  Put(kGedExportSet, kGedKeyForm, 0);
  Put(kGedExportSet, kGedKeyCharSet, kGedMacintosh);
  Put(kGedExportSet, kGedKeyIndent, 1);
  struct Seen {
    int destination, form, charset, sets;
    bool indent, boxes_enabled;
  };
  Seen seen[3] = {};
  const int purposes[3] = {0, kGedPurposeOtherProgram, kGedPurposeForm55};
  for (int i = 0; i < 3; ++i) {
    context_.purpose = purposes[i];
    Then(kExportCaption, [&, i](HWND dialog) {
      seen[i] = {Selected(dialog, kGedExpDestination),
                 Selected(dialog, kGedExpForm),
                 Selected(dialog, kGedExpCharSet),
                 static_cast<int>(SendDlgItemMessage(dialog, kGedExpCharSet, CB_GETCOUNT, 0, 0)),
                 IsDlgButtonChecked(dialog, kGedExpIndent) == BST_CHECKED,
                 IsWindowEnabled(GetDlgItem(dialog, kGedExpIndent)) != 0};
      Post(dialog, IDCANCEL);
    });
    EXPECT_FALSE(RunExport());
  }
  // As stored; destination 3 fixes the boxes, so they open greyed.
  EXPECT_EQ(seen[0].destination, 3);
  EXPECT_EQ(seen[0].form, 0);
  EXPECT_EQ(seen[0].charset, kGedAnsi);
  EXPECT_EQ(seen[0].sets, 5);  // ANSEL, ANSI, IBM PC, Macintosh and UTF-8
  EXPECT_TRUE(seen[0].indent);
  EXPECT_FALSE(seen[0].boxes_enabled);
  // Purpose 8: destination 0; purpose 9: the GEDCOM 5.5 form.
  EXPECT_EQ(seen[1].destination, 0);
  EXPECT_EQ(seen[1].form, 0);
  EXPECT_TRUE(seen[1].boxes_enabled);
  EXPECT_EQ(seen[2].destination, 3);
  EXPECT_EQ(seen[2].form, 1);
  EXPECT_EQ(seen[2].charset, kGedAnsi);
  // Cancel stored nothing.
  EXPECT_EQ(Get(kGedExportSet, kGedKeyCharSet), std::uint32_t(kGedMacintosh));

  // Choosing destination 1 sets the 5.5 form and ANSI; UTF-8 chosen is stored as its code.
  context_.purpose = 0;
  Then(kExportCaption, [&](HWND dialog) { Choose(dialog, kGedExpDestination, 1); });
  Then(kExportCaption, [&](HWND dialog) {
    seen[0].form = Selected(dialog, kGedExpForm);
    SendDlgItemMessage(dialog, kGedExpCharSet, CB_SETCURSEL, 4, 0);
    Post(dialog, IDOK);
  });
  ASSERT_TRUE(RunExport());
  EXPECT_EQ(seen[0].form, 1);
  EXPECT_EQ(Get(kGedExportSet, kGedKeyCharSet), std::uint32_t(kGedUtf8));
  EXPECT_EQ(Get(kGedExportSet, kGedKeyForm), 1u);
}

// Every choice of the export's three lists reads whole in its box ("Another genealogy program"
// and "Temple ordinance submission" were cut).
TEST_F(GedOptionsTest, EveryExportChoiceFitsItsBox) {
  std::vector<std::string> cut;
  Then(kExportCaption, [&](HWND dialog) {
    for (int id : {kGedExpDestination, kGedExpForm, kGedExpCharSet}) {
      HWND box = GetDlgItem(dialog, id);
      RECT client{};
      GetClientRect(box, &client);
      // The text stands between a margin and the drop-down button.
      const int room = client.right - GetSystemMetrics(SM_CXVSCROLL) - 4;
      HDC dc = GetDC(box);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(box, WM_GETFONT, 0, 0)));
      const int count = static_cast<int>(SendMessage(box, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        char text[128] = {};
        SendMessage(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        SIZE size{};
        GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
        if (size.cx > room) cut.push_back(text);
      }
      SelectObject(dc, old);
      ReleaseDC(box, dc);
    }
    Post(dialog, IDCANCEL);
  });
  EXPECT_FALSE(RunExport());
  EXPECT_EQ(cut, std::vector<std::string>{});
}

TEST_F(GedOptionsTest, ImportOptionsAreStoredAndShownAgain) {
  Then(kImportCaption, [&](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, kGedImpKeepLast), BST_CHECKED);
    CheckDlgButton(dialog, kGedImpNoUnderscore, BST_CHECKED);
    CheckDlgButton(dialog, kGedImpKeepLast, BST_UNCHECKED);
    CheckDlgButton(dialog, kGedImpKeepFirst, BST_CHECKED);
    Post(dialog, IDOK);
  });
  ASSERT_TRUE(GedImpOpt_Box(&file_, main_, &context_));
  EXPECT_EQ(Get(kGedImportSet, kGedKeyNoUnderscore), 1u);
  EXPECT_EQ(Get(kGedImportSet, kGedKeyPlaceSpacing), 0u);
  EXPECT_EQ(Get(kGedImportSet, kGedKeyKeepFirst), 1u);
  // The step the options were stored in is the file's undoable step.
  EXPECT_TRUE(Undo_CanUndo(file_));

  bool first = false, last = true, underscore = false;
  Then(kImportCaption, [&](HWND dialog) {
    first = IsDlgButtonChecked(dialog, kGedImpKeepFirst) == BST_CHECKED;
    last = IsDlgButtonChecked(dialog, kGedImpKeepLast) == BST_CHECKED;
    underscore = IsDlgButtonChecked(dialog, kGedImpNoUnderscore) == BST_CHECKED;
    Post(dialog, IDCANCEL);
  });
  EXPECT_FALSE(GedImpOpt_Box(&file_, main_, &context_));
  EXPECT_TRUE(first);
  EXPECT_FALSE(last);
  EXPECT_TRUE(underscore);
}

TEST_F(GedOptionsTest, CancelAfterTheMappingChangedTheSetLeavesItByteForByte) {
  GedTest_CountTags(&context_,
                    "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 NOTE hi\n1 ADDR Main St\n"
                    "1 BIRT\n2 DATE 1900\n0 TRLR\n");
  // A change of the user's own before the dialog: Cancel must not take it back.
  Undo_Begin(file_, 0);
  Put(kGedImportSet, kGedKeyPlaceSpacing, 1);
  Undo_Begin(file_, 0);
  const std::vector<unsigned char> before = SetBytes(kGedImportSet);
  ASSERT_FALSE(before.empty());

  Then(kImportCaption, [&](HWND dialog) {
    CheckDlgButton(dialog, kGedImpNoUnderscore, BST_CHECKED);
    Post(dialog, kGedImpFacts);
  });
  Then("Facts to Import from GEDCOM", [&](HWND dialog) {
    // The address row: dropped, so the mapping stored differs from none at all.
    HWND list = GetDlgItem(dialog, kMapList);
    const int rows = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < rows; ++i) {
      auto* item = reinterpret_cast<MapItem*>(SendMessage(list, LB_GETITEMDATA, i, 0));
      if (item->source == kGedAddr) SendMessage(list, LB_SETCURSEL, i, 0);
    }
    Post(dialog, kMapList, LBN_SELCHANGE);
    Post(dialog, kMapDontImport);
    Post(dialog, IDOK);
  });
  Then(kImportCaption, [&](HWND dialog) { Post(dialog, IDCANCEL); });
  EXPECT_FALSE(GedImpOpt_Box(&file_, main_, &context_));
  EXPECT_EQ(context_.importAll, 0);
  EXPECT_EQ(SetBytes(kGedImportSet), before);
  EXPECT_EQ(Get(kGedImportSet, kGedKeyPlaceSpacing), 1u);

  // The mapping dialog cancelled: the import takes every fact.
  Then(kImportCaption, [&](HWND dialog) { Post(dialog, kGedImpFacts); });
  Then("Facts to Import from GEDCOM", [&](HWND dialog) { Post(dialog, IDCANCEL); });
  Then(kImportCaption, [&](HWND dialog) { Post(dialog, IDOK); });
  EXPECT_TRUE(GedImpOpt_Box(&file_, main_, &context_));
  EXPECT_EQ(context_.importAll, 1);
}

}  // namespace
