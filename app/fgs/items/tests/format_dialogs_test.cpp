// The item format dialogs driven headless with scripted input: which dialog an item gets, the
// keys each stores on OK and leaves alone on Cancel, the refused numbers, and the labels name,
// picture, standard page and calendar dialogs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/fgs/items/field_select.h"
#include "app/fgs/items/item_format.h"
#include "app/fgs/items/item_text.h"
#include "app/fgs/items/tests/support/items_fixture.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/records/format_record.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/shell/controls/bm_button.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/image.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/label_table.h"

namespace {

// One set and field code with the dialog expected for them. The template and the running dialog
// are separate, because a template can be named for an item that opens nothing.
struct ChoiceCase {
  int set;
  unsigned code;
  const char* tpl;  // "" for none
  bool runs;
};

// The set counts as much as the code: IND_MOTHER has one name dialog in set 12 and another in set
// 1, and IND_SEX has a text dialog in set 1 but none in set 13.
TEST(ItemFormatChoice, TheDialogFollowsTheSetAndTheFieldCode) {
  const ChoiceCase cases[] = {
      {8, IND_SPOUSE, "GVXDlgNameFormat", true},
      {8, IND_FATHER, "", false},
      {8, IND_SOURCE_3, "GVXDlgRepColFormat", true},
      {8, MRG_SOURCE_2, "GVXDlgRepColFormat", true},
      {8, 2048, "GVXDlgRepColFormat", true},  // a user-defined fact
      {1, 2054, "GVXDlgDateFormat", true},
      {12, IND_MOTHER, "GVXDlgNameFormatLC", true},
      {1, IND_MOTHER, "GVXDlgNameFormat", true},
      {1, IND_AKA, "GVXDlgAkaFormat", true},
      {1, MRG_DATE_2, "GVXDlgDateFormat", true},
      {1, IND_LINE_0, "GVXDlgTextFormat", true},
      {1, RPT_STANDARDNUM, "GVXDlgStdNumFmt", true},
      {1, RPT_LINE, "", false},
      {4, FGS_FGS_PAGE, "GVXDlgFGSStndFmt", true},
      {4, FGS_LINEAGE, "GVXDlgFGSMiscFmt", true},
      {4, FGS_NOTES_IND, "", false},
      {1, RPT_CUSTOMFLD, "GVXDlgCustomOption", true},
      {13, IND_PHOTO_OBJ, "", false},
      {13, FGS_FGS_OBJ_PAGE, "GVXDlgFGSPhotoOptions", false},  // a template, but nothing runs
      {1, MRG_PHOTO_OBJ, "GVXDlgObjectOptions", true},
      {4, FGS_FGS_OBJ_PAGE, "GVXDlgFGSPhotoOptions", true},
      {13, IND_EMAIL, "GVXDlgTextFormat", true},
      {13, IND_SEX, "", false},
      {1, IND_SEX, "GVXDlgTextFormat", true},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << c.set << " code " << c.code);
    const int tpl = ItemFmt_DialogTemplate(nullptr, c.code, c.set);
    // The template comes back as a label number, with 0 for none. Zero is turned into an empty
    // text here instead of being looked up.
    EXPECT_STREQ(tpl != 0 ? Label(tpl) : "", c.tpl);
    EXPECT_EQ(ItemFmt_DialogProc(nullptr, c.code, c.set) != nullptr, c.runs);
  }
}

// Each list is built from five texts, some empty and some repeated. The expected strings fix the
// order, the separators and what is left out.
TEST(ItemFormatChoice, SalutationListsLeaveOutRepeats) {
  const std::string a[5] = {"Dear", "Hello", "Dear", "Hi", "Hello"};
  EXPECT_EQ(ItemFmt_SalutationList(a), "[Dear/Hi]");
  // The couple's form joins two salutations with "and"; in the last case only one text is filled,
  // and it stands alone without the word.
  EXPECT_EQ(ItemFmt_CoupleSalutation(a), "Dear  and Hello");
  const std::string b[5] = {"Dear", "", "x", "Dear", "Yours"};
  // The fourth text repeats the first, so "Dear" appears once and "Yours" follows it.
  EXPECT_EQ(ItemFmt_SalutationList(b), "[Dear/Yours]");
  const std::string c[5] = {"", "Hello", "", "", ""};
  EXPECT_EQ(ItemFmt_SalutationList(c), "/Hello]");
  EXPECT_EQ(ItemFmt_CoupleSalutation(c), "Hello");
}

// Reads a control's text, up to 299 characters. The zeroed buffer makes the result an empty string
// when nothing is copied.
std::string Shown(HWND d, int id) {
  char text[300] = {};
  GetDlgItemText(d, id, text, sizeof text);
  return text;
}

// Runs a format dialog on item 1 of a set. The request and the file pointer are members because
// the dialog works through their addresses, and a scripted step can read the request while the
// dialog is still open.
class FormatDialogs : public ItemsTest {
 protected:
  // The base must be set up first, as File() is asked for right after it.
  void SetUp() override {
    ItemsTest::SetUp();
    file_ = File();
  }
  // Pages and pictures have fixed captions; other items are named by their label. Set 8 uses label
  // form 5, the same form its row in the selection dialog's table gives.
  std::string Caption(int set, unsigned code) {
    if (code == FGS_FGS_PAGE) return "Options:  Standard Page";
    if (code == FGS_FGS_OBJ_PAGE) return "Options:  Pictures/Objects on Family Group Sheet";
    if (code == IND_PHOTO_OBJ || code == MRG_PHOTO_OBJ) return "Options:  Picture/Object";
    return "Format for " + ItemFmt_Label(File(), code, set == 8 ? 5 : 2);
  }
  // Runs the format dialog of item 1 of the set (made the only item when it is not), answered
  // by action.
  int Run(int set, unsigned code, std::function<void(HWND)> action, FmtRecord* record = nullptr) {
    // An item that is already first is left in place, so keys set by PutItem or stored by an
    // earlier Run are still there when the dialog opens.
    if (Get(set, 1) != code) Include(set, {code});
    // A fresh request for each run: what carries over between runs is the style set and the
    // caller's record, never an old request.
    request_ = ItemFormatRequest{};
    request_.set = Props(set);
    request_.setNumber = std::uint16_t(set);
    request_.file = &file_;
    request_.fieldCode = code;
    request_.nameFormat = record;
    Then(Caption(set, code), std::move(action));
    // Gives 1 after OK and 0 after Cancel.
    return ItemFmt_RunDialog(frame_, &request_);
  }
  FamilyFile* file_ = nullptr;
  ItemFormatRequest request_;
};

// The choices depend on one another: date only rules out the place word, and the range rules out
// the source. Options that no longer apply must be cleared in the stored word too, not merely
// greyed.
TEST_F(FormatDialogs, TheDateDialogKeepsItsFlagWordConsistent) {
  Include(1, {IND_DATE_0});
  PutItem(1, kItemKeyDateFlags, 1, 0x2c2);  // date and place, label, place word, source
  EXPECT_EQ(Run(1, IND_DATE_0,
                [](HWND d) {
                  EXPECT_TRUE(On(d, 1002));
                  EXPECT_TRUE(On(d, 1014));
                  EXPECT_TRUE(Enabled(d, 1005));
                  Click(d, 1001);  // date only: the place word goes
                  EXPECT_FALSE(Enabled(d, 1014));
                  Click(d, 1005);  // the range: no source
                  EXPECT_FALSE(On(d, 1017));
                  EXPECT_FALSE(Enabled(d, 1017));
                  Click(d, IDOK);
                }),
            1);
  // From 0x2c2 the bits 0x200, 0x40 and 0x2 are gone, 0x80 has stayed and 0x20 is new, which
  // leaves 0xa0.
  EXPECT_EQ(GetItem(1, kItemKeyDateFlags, 1), 0xa0u);
  EXPECT_EQ(GetItem(1, 0x3800, 1), 0u);
  EXPECT_EQ(GetItem(1, 0x75800, 1), 0u);
  // The map's date items never offer the range, and word their choices for places.
  Run(50, IND_DATE_1, [](HWND d) {
    EXPECT_FALSE(Enabled(d, 1005));
    EXPECT_EQ(Shown(d, 1004), "&Place only");
    Click(d, IDCANCEL);
  });
}

// The starting number is checked only where numbering is on. In set 43 its controls are disabled
// and OK passes with zeros stored; in set 1 it is switched on, and then 0 is refused.
TEST_F(FormatDialogs, TheNameDialogRefusesABadStartingNumberOnlyWhenItIsUsed) {
  Run(43, IND_NAME, [](HWND d) {
    EXPECT_FALSE(Enabled(d, 1005));
    EXPECT_FALSE(Enabled(d, 1007));
    Click(d, IDOK);
  });
  EXPECT_EQ(GetItem(43, kItemKeyStdNumber, 1), 0u);
  EXPECT_EQ(GetItem(43, 0xd000, 1), 0u);

  Run(1, IND_NAME, [](HWND d) {
    EXPECT_TRUE(Enabled(d, 1005));
    Click(d, 1005);
    Type(d, 1007, "0");
    Click(d, IDOK);  // refused: the dialog stays
    // After the refusal the focus is back in the number field, so the next typed value goes where
    // the user has to correct it.
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 1007));
    Type(d, 1007, "25");
    Pick(d, 1000, 3);
    Click(d, 1001);
    Click(d, IDOK);
  });
  // One message in all: the run on set 43 and the accepted 25 raised none.
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(GetItem(1, kItemKeyStdNumber, 1), 1u);
  EXPECT_EQ(GetItem(1, 0xd000, 1), 25u);
  EXPECT_EQ(GetItem(1, kItemKeyNameFormat, 1), 3u);
  EXPECT_EQ(GetItem(1, kItemKeyTitle, 1), 1u);
  // The sample follows the controls: number, title and the chosen row.
  Run(1, IND_NAME, [](HWND d) {
    // The number, title and row come from the keys stored by the run before, as the item was not
    // included anew.
    EXPECT_EQ(Shown(d, 1009), "25 Mr. John Smith");
    Click(d, 1003);  // capitals
    EXPECT_EQ(Shown(d, 1009), "25 Mr. John SMITH");
    Click(d, IDOK);
  });
  // Capitals are not a flag of their own here: they change the format number, from 3 to 10 for the
  // same row.
  EXPECT_EQ(GetItem(1, kItemKeyNameFormat, 1), 10u);
}

// Unlike the name dialog, this one accepts 0. Text, a negative number and 1000000 are each refused
// with a message, and the dialog stays open until cancelled.
TEST_F(FormatDialogs, TheStandardNumberAcceptsZeroAndRefusesWhatIsNoNumber) {
  const char* refused[] = {"abc", "1000000", "-4"};
  for (const char* typed : refused) {
    SCOPED_TRACE(typed);
    Run(1, RPT_STANDARDNUM, [typed](HWND d) {
      Type(d, 1001, typed);
      Click(d, IDOK);
      EXPECT_EQ(GetFocus(), GetDlgItem(d, 1001));
      Click(d, IDCANCEL);
    });
  }
  EXPECT_EQ(boxes_.size(), 3u);
  Run(1, RPT_STANDARDNUM, [](HWND d) {
    Type(d, 1001, "0");
    Click(d, IDOK);
  });
  // The count is still three, so 0 went through without a message.
  EXPECT_EQ(boxes_.size(), 3u);
}

// Clicks several controls in each dialog and then cancels. Whatever the clicks changed on screen,
// the set's snapshot must come out equal.
TEST_F(FormatDialogs, CancelInEveryDialogLeavesEveryKeyUnchanged) {
  struct Case {
    int set;
    unsigned code;
    // Ids of the controls clicked, in this order, before Cancel.
    std::vector<int> clicks;
  };
  const Case cases[] = {
      {1, IND_NAME, {1001, 1002, 1003, 1016, 1017, 1006}},
      {1, IND_AKA, {1001, 1003, 1018}},
      {2, IND_DATE_3, {1004, 1009, 1011, 1017}},
      {8, IND_DATE_1, {1021}},
      {1, IND_CITY, {1009, 1011, 1017, 1018}},
      {1, RPT_CUSTOMFLD, {1018}},
      {4, FGS_FACTS_IND, {1015, 1017, 1021}},
      {12, IND_NAME, {1002, 1003, 1017}},
      {1, IND_PHOTO_OBJ, {102, 201, 205}},
      {4, FGS_FGS_PAGE, {1015, 1019, 1026}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << c.set << " code " << c.code);
    // Included before the snapshot is taken. Run then finds the code already first and includes
    // nothing itself, so any difference comes from the dialog.
    Include(c.set, {c.code});
    const auto before = Snapshot(c.set);
    // Passed to every case, though only some dialogs have a use for a name record.
    FmtRecord record = FmtRec_Defaults();
    EXPECT_EQ(Run(
                  c.set, c.code,
                  [&](HWND d) {
                    for (int id : c.clicks) Click(d, id);
                    Click(d, IDCANCEL);
                  },
                  &record),
              0);
    EXPECT_EQ(Snapshot(c.set), before);
  }
}

TEST_F(FormatDialogs, TheStandardPageStoresItsFactsChoiceOnOkOnly) {
  Include(4, {FGS_FGS_PAGE});
  PutItem(4, 0xc000, 1, 1);  // questionnaire layout
  Put(4, 0x2c000, 1);        // all facts
  Put(4, 0x2b000, 0);
  const std::uint32_t basic = Get(4, 0x2b000);
  Run(4, FGS_FGS_PAGE, [](HWND d) {
    // All facts is stored, but the questionnaire layout does not allow it, so the dialog opens
    // with the other choice on. That correction is on screen only and must not reach the keys on
    // Cancel.
    EXPECT_TRUE(On(d, 1023));
    EXPECT_FALSE(On(d, 1025));
    EXPECT_FALSE(Enabled(d, 1025));
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(Get(4, 0x2c000), 1u);
  EXPECT_EQ(Get(4, 0x2b000), basic);
  Run(4, FGS_FGS_PAGE, [](HWND d) {
    Click(d, 1015);  // the questionnaire off: all facts may be chosen again
    EXPECT_TRUE(Enabled(d, 1025));
    Click(d, 1020);
    Click(d, IDOK);
  });
  // The two keys change together: choosing 1020 clears the key for all facts and sets the other.
  EXPECT_EQ(Get(4, 0x2c000), 0u);
  EXPECT_EQ(Get(4, 0x2b000), 1u);
  EXPECT_EQ(GetItem(4, 0xc000, 1), 0u);
  EXPECT_EQ(GetItem(4, 0xa000, 1), 0u);
}

// Both page items keep their options under numbered keys of the item. The three words set here
// belong to the standard page and must survive an OK in the picture dialog.
TEST_F(FormatDialogs, TheSheetsPictureOptionsLeaveTheStandardPageOptionsAlone) {
  Include(4, {FGS_FGS_OBJ_PAGE});
  PutItem(4, 0xc000, 1, 1);
  PutItem(4, 0x23800, 1, 1);
  PutItem(4, 0xa000, 1, 1);
  Run(4, FGS_FGS_OBJ_PAGE, [](HWND d) {
    Click(d, 104);
    Type(d, 105, "Weddings");
    Click(d, IDOK);
  });
  EXPECT_EQ(GetItem(4, 0xc000, 1), 1u);
  EXPECT_EQ(GetItem(4, 0x23800, 1), 1u);
  EXPECT_EQ(GetItem(4, 0xa000, 1), 1u);
  // Control 104 is stored as 3, just as 103 is stored as 2 in the next test.
  EXPECT_EQ(GetItem(4, kItemKeyPictureChoice, 1), 3u);
}

// Set 12 allows fewer picture choices than set 1, so the same dialog opens with 102 and 103
// disabled and 101 chosen.
TEST_F(FormatDialogs, APictureItemOffersWhatItsSetAllows) {
  Run(12, IND_PHOTO_OBJ, [](HWND d) {
    EXPECT_FALSE(Enabled(d, 102));
    EXPECT_FALSE(Enabled(d, 103));
    EXPECT_TRUE(On(d, 101));
    Click(d, IDOK);  // the same choice again: nothing stored under the choice
  });
  EXPECT_EQ(GetItem(12, kItemKeyPictureChoice, 1), 0u);
  Run(1, IND_PHOTO_OBJ, [](HWND d) {
    Click(d, 103);
    Click(d, 204);
    Click(d, 201);
    Click(d, IDOK);
  });
  EXPECT_EQ(GetItem(1, kItemKeyPictureChoice, 1), 2u);
  EXPECT_EQ(GetItem(1, 0x4c000, 1), 1u);
  EXPECT_EQ(GetItem(1, 0x3b800, 1), 1u);
  // The text shown for the item is made from the stored choice, so it changes with it.
  EXPECT_EQ(ItemFmt_ItemText(File(), Props(1), 1, 1), "Photo: Picture #3");
}

// The user's own picture for missing pictures shows on its button, fitted into three quarters
// of it on white; Choose Picture opens the picture file dialog, and Cancel there keeps the
// picture chosen before, which OK stores again.
TEST_F(FormatDialogs, TheOwnMissingPictureShowsOnItsButtonAndChooseOpensThePictureDialog) {
  namespace img = gvx::imaging;
  // Twice as wide as high and of one colour, so that both the kept aspect and a single pixel can
  // be checked later.
  img::Image red;
  ASSERT_EQ(img::Image_Allocate(red, 40, 20), img::Status::kOk);
  for (std::uint32_t& p : red.pixels) p = img::Argb(255, 200, 0, 0);
  const std::string png = Path("own.png");
  const std::vector<unsigned char> bytes = img::EncodePng(red);
  // The stream is a temporary, closed at the end of this statement. The file is therefore complete
  // before it is inserted by name below.
  std::ofstream(png, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::uint32_t own = Picture_InsertFileByName(file_, png.c_str(), frame_, 0);
  ASSERT_NE(own, 0u);
  Include(1, {IND_PHOTO_OBJ});
  PutItem(1, 0x47800, 1, own);
  PutItem(1, 0x3d800, 1, 5);  // the own picture chosen
  // Filled by hand, since Run registers one step and starts the dialog at once, while three nested
  // dialogs need their steps registered first.
  request_ = ItemFormatRequest{};
  request_.set = Props(1);
  request_.setNumber = 1;
  request_.file = &file_;
  request_.fieldCode = IND_PHOTO_OBJ;
  SIZE strip{}, fitted{};
  COLORREF face = 0, mask = 0;
  bool own_on = false, dialog_shown = false;
  std::uint32_t after_cancel = 0;
  // The click on 301 opens the missing picture dialog and returns when that is closed. The OK
  // after it is what stores the choice in the item's keys.
  Then(Caption(1, IND_PHOTO_OBJ), [](HWND d) {
    Click(d, 301);
    Click(d, IDOK);
  });
  Then("Missing Pictures/Objects", [&](HWND d) {
    HWND button = GetDlgItem(d, 106);
    // Asks the button itself what size a 40 by 20 picture gets, so the checks do not depend on the
    // button's own size.
    fitted = BmButton_PictureSize(button, SIZE{40, 20});
    auto* bitmap = reinterpret_cast<HBITMAP>(GetWindowLongPtr(button, kBmButtonStrip));
    BITMAP info{};
    GetObject(bitmap, static_cast<int>(sizeof info), &info);
    strip = SIZE{info.bmWidth, info.bmHeight};
    HDC screen = GetDC(nullptr);
    // GetPixel needs a device context, so the bitmap is selected into one in memory. The old
    // object goes back before the context is deleted, which leaves the button's bitmap free for
    // its own use.
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    face = GetPixel(dc, 1, 1);
    // The strip holds its images side by side, each as wide as the fitted picture. One pixel past
    // the first image's width lies in the second one, the mask.
    mask = GetPixel(dc, fitted.cx + 1, 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    own_on = On(d, 106);
    Click(d, 201);
    // Read after the file dialog was cancelled but before OK, which shows that the request itself
    // kept the earlier picture.
    after_cancel = request_.missingPicture;
    Click(d, IDOK);
  });
  Then("Insert Picture from File", [&](HWND d) {
    dialog_shown = true;
    // Posted, not sent, so that this step returns before the file dialog starts to close.
    PostMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_EQ(ItemFmt_RunDialog(frame_, &request_), 1);
  EXPECT_GT(fitted.cx, 0);
  EXPECT_EQ(fitted.cx, 2 * fitted.cy) << "the picture's aspect kept";
  // Six images of equal width make up the strip.
  EXPECT_EQ(strip.cx, 6 * fitted.cx);
  EXPECT_EQ(strip.cy, fitted.cy);
  EXPECT_EQ(face, RGB(200, 0, 0));
  EXPECT_EQ(mask, RGB(255, 255, 255));
  EXPECT_TRUE(own_on);
  EXPECT_TRUE(dialog_shown);
  EXPECT_EQ(after_cancel, own);
  EXPECT_EQ(GetItem(1, 0x47800, 1), own);
  EXPECT_EQ(GetItem(1, 0x3d800, 1), 5u);
}

// This dialog keeps its result in the caller's record. The second run gets a new request but the
// same record, so the typed text can only have come back through it.
TEST_F(FormatDialogs, TheLabelsNameDialogKeepsItsRecordInTheRequest) {
  FmtRecord record = FmtRec_Defaults();
  FmtBlock_SetWord(FmtRec_Block(&record, 3), 0x12345678);  // a word no position holds
  Run(
      12, IND_NAME,
      [](HWND d) {
        // A combo box answers CB_ERR when no row is selected, so a word that matches no row
        // selects nothing instead of falling back to the first.
        EXPECT_EQ(SendDlgItemMessage(d, 102, CB_GETCURSEL, 0, 0), CB_ERR);
        // Households begin with a typed text.
        SendDlgItemMessage(d, 101, CB_SETCURSEL, WPARAM(-1), 0);
        Type(d, 101, "To the family");
        Click(d, 1002);
        Click(d, 1025);
        Click(d, IDOK);
      },
      &record);
  const unsigned char* house = FmtRec_Block(&record, 3);
  // The typed text replaces the old word: the word becomes 0, the kind 1, and the text is held in
  // the block.
  EXPECT_EQ(FmtBlock_GetWord(house), 0u);
  EXPECT_EQ(FmtBlock_GetKind(house), 1);
  char text[kFmtTextMax + 1] = {};
  EXPECT_STREQ(FmtBlock_GetText1(house, text), "To the family");
  EXPECT_EQ(FmtRec_GetBit0(&record), 1);
  EXPECT_EQ(FmtRec_GetNumber(&record), 1);
  // Reopened: the text shows with no selection.
  Run(
      12, IND_NAME,
      [](HWND d) {
        EXPECT_EQ(Shown(d, 101), "To the family");
        EXPECT_EQ(SendDlgItemMessage(d, 101, CB_GETCURSEL, 0, 0), CB_ERR);
        Click(d, IDCANCEL);
      },
      &record);
}

// The calendar's items have a dialog of their own, opened directly for set 3. Run includes nothing
// first, so each run starts from what the last OK stored; it gives 1 for OK and 0 for Cancel.
class CalendarItems : public ItemsTest {
 protected:
  int Run(std::function<void(HWND)> action) {
    FamilyFile* file = File();
    Then("Items to Include in Calendar", std::move(action));
    return FieldSel_Box(frame_, Props(3), 3, &file, nullptr, 0, 0);
  }
};

// Every check box and radio button of the calendar's dialog reads whole and stays inside the
// group box it stands in ("Between middle and last name" ran past the Names group and was cut).
TEST_F(CalendarItems, EveryChoiceReadsWholeInsideItsGroup) {
  // Collects the captions that do not fit, so that a failure names every one of them and not just
  // the first.
  std::vector<std::string> cut;
  Run([&](HWND d) {
    const auto place = [d](HWND control) {
      RECT r{};
      GetWindowRect(control, &r);
      // GetWindowRect gives screen coordinates. Mapping the rectangle as two points brings
      // controls and groups into the dialog's coordinates, where they can be compared.
      MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    std::vector<RECT> groups;
    // Groups are gathered in a pass of their own, because a choice may come before its group among
    // the dialog's children.
    for (HWND c = GetWindow(d, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
      if ((GetWindowLong(c, GWL_STYLE) & 0xf) == BS_GROUPBOX) groups.push_back(place(c));
    }
    ASSERT_EQ(groups.size(), 3u);
    for (HWND c = GetWindow(d, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
      const LONG kind = GetWindowLong(c, GWL_STYLE) & 0xf;
      if (kind != BS_AUTOCHECKBOX && kind != BS_AUTORADIOBUTTON) continue;
      char text[128] = {};
      GetWindowText(c, text, sizeof text);
      const RECT at = place(c);
      RECT client{};
      GetClientRect(c, &client);
      HDC dc = GetDC(c);
      // A new device context does not have the control's font, and measuring with another font
      // would give the wrong width.
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(c, WM_GETFONT, 0, 0)));
      RECT need{};
      // DT_CALCRECT draws nothing and only widens the rectangle to fit the text.
      DrawText(dc, text, -1, &need, DT_CALCRECT | DT_SINGLELINE);
      SelectObject(dc, old);
      ReleaseDC(c, dc);
      // The box and its gap stand before the text.
      bool whole = need.right <= client.right - 17;
      bool inside = false;
      for (const RECT& g : groups) {
        // The group is found by the left, top and bottom edges, and the right edge then decides:
        // with a group ending at 200, a choice ending at 199 is inside and one ending at 200 is
        // not. A choice in no group stays false and is reported.
        if (at.left >= g.left && at.top >= g.top && at.bottom <= g.bottom) inside = at.right < g.right;
      }
      if (!whole || !inside) cut.push_back(text);
    }
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(cut, std::vector<std::string>{});
}

// The year may run from 100 to 4095. The values just outside, 99 and 4096, and a word are refused
// with a message each; both ends are then accepted and stored.
TEST_F(CalendarItems, TheYearIsBoundedAndBothEventKindsBecomeTwoItems) {
  for (const char* typed : {"99", "4096", "year"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(Run([typed](HWND d) {
                Type(d, 1000, typed);
                Click(d, IDOK);
                EXPECT_EQ(GetFocus(), GetDlgItem(d, 1000));
                Click(d, IDCANCEL);
              }),
              0);
  }
  EXPECT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(Run([](HWND d) {
              Type(d, 1000, "100");
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(Get(3, 0x20000), 100u);
  EXPECT_EQ(Run([](HWND d) {
              Type(d, 1000, "4095");
              Click(d, 1009);
              // Clicked only when it is on, so the step starts with the aka off whatever the
              // stored setting was. That makes the next click the one that switches it on.
              if (On(d, 1003)) Click(d, 1003);
              EXPECT_FALSE(Enabled(d, 1011));
              Click(d, 1003);  // the aka on: instead of the name
              EXPECT_TRUE(On(d, 1011));
              EXPECT_TRUE(Enabled(d, 1012));
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(Get(3, 0x20000), 4095u);
  // One radio button stands for two entries in the list: choosing both kinds stores birthdays
  // first, then anniversaries.
  EXPECT_EQ(Included(3), (std::vector<std::uint32_t>{CAL_BIRTHDAYS, CAL_ANNIVERSARIES}));
  EXPECT_EQ(Get(3, 0x27fb), 1u);
  EXPECT_EQ(Get(3, 0x697fb), 0u);
  EXPECT_EQ(Undo_GetOp(File()), kUndoOpItemsToInclude);
  Run([](HWND d) {
    // The two stored items are read back as the single choice for both.
    EXPECT_TRUE(On(d, 1009));
    Click(d, 1008);
    Click(d, IDOK);
  });
  // Going back to one kind must also remove the second entry, or the calendar would still list
  // two.
  EXPECT_EQ(Included(3), std::vector<std::uint32_t>{CAL_ANNIVERSARIES});
}

}  // namespace
