// The Individual Facts Card's bridge over a real family file: the dialog library's data-entry
// dialog opened in one undoable step, relatives added through its switch lists, and what OK and
// Cancel leave in the records.
#include "app/familypage/mfc_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/richtext/notes.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "bench/family_gen.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/property_sheet.h"
#include "platform/win/window.h"
#include "wrapper/tests/support/program_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr UINT kStep = WM_USER + 93;
constexpr int kParentList = 1268;
constexpr int kChildList = 1274;
constexpr int kSpouseList = 1276;

class FactsCardBridgeTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    StartDataLayer();
    dir_ = fs::path(::testing::TempDir()) / ("factscard_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const std::string path = (dir_ / "f.gvx").string();
    fs::remove(path);
    file_ = DB_CreateDefault(path.c_str());
    ASSERT_NE(file_, nullptr);
    set_message_handler([this](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (w != main_ || m != kStep) return std::nullopt;
      if (next_ < steps_.size()) {
        const auto step = steps_[next_++];
        step();
        PostMessage(main_, kStep, 0, 0);
      }
      return 0;
    });
    ann_ = Person("Ann", "Smith", kSexFemale);
    Undo_Begin(file_, 0);
  }
  void TearDown() override {
    set_message_handler(nullptr);
    set_message_box_answerer(nullptr);
    DB_Close(file_);
    fs::remove_all(dir_);
    ProgramTest::TearDown();
  }

  std::uint32_t Person(const char* given, const char* surname, int sex) {
    const std::uint32_t id = Fam_NewIndividual(file_, sex);
    unsigned char name[106] = {};
    FamilyGen_StoredName(given, nullptr, surname, name);
    Ind_SetName(file_, id, IND_NAME, name);
    return id;
  }
  void Script(std::vector<std::function<void()>> steps) {
    Pump();
    steps_ = std::move(steps);
    next_ = 0;
    PostMessage(main_, kStep, 0, 0);
  }
  // The user picks an entry of a switch list of the dialog in front.
  static void Pick(int list_id, const char* text) {
    HWND dialog = GetActiveWindow();
    HWND list = GetDlgItem(dialog, list_id);
    const auto at = SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(text));
    ASSERT_GE(at, 0) << text;
    SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(list_id, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(list));
  }
  // The user types a name into the Facts page of the dialog in front, the focus staying there.
  static void TypeName(const char* name) {
    for (HWND w = GetWindow(GetActiveWindow(), GW_CHILD); w != nullptr;
         w = GetWindow(w, GW_HWNDNEXT)) {
      HWND page = reinterpret_cast<HWND>(SendMessage(w, PSM_GETCURRENTPAGEHWND, 0, 0));
      if (page == nullptr) continue;
      SetFocus(GetDlgItem(page, 1283));
      SetWindowText(GetDlgItem(page, 1283), name);
    }
  }
  static std::string Caption() {
    char text[256] = {};
    GetWindowText(GetActiveWindow(), text, sizeof text);
    return text;
  }

  fs::path dir_;
  FamilyFile* file_ = nullptr;
  std::uint32_t ann_ = 0;
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
};

TEST_F(FactsCardBridgeTest, OkAfterAddingAChildHandsBackTheChildAndKeepsTheFamily) {
  std::uint32_t ind = ann_;
  std::uint32_t mrg = 0;
  std::string caption;
  std::string caption_after;
  Script({[&] { caption = Caption(); }, [&] { Pick(kChildList, "Add a child..."); },
          [&] {
            caption_after = Caption();
            // The Facts page is not left without a name.
            TypeName("Lily Smith");
            SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0);
          }});
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 0);
  EXPECT_EQ(caption, "Individual Facts Card - Ann Smith");
  EXPECT_EQ(caption_after, "Individual Facts Card - New child of Ann Smith");
  ASSERT_NE(ind, ann_);
  EXPECT_EQ(mrg, 0u) << "the new child has no marriage";
  // Ann's new marriage holds the child, a daughter, linked natural to both.
  ASSERT_EQ(Ind_GetMarriageCount(file_, ann_), 1u);
  const std::uint32_t family = Ind_GetMarriage(file_, ann_, 1);
  EXPECT_EQ(Mrg_GetWife(file_, family), ann_);
  EXPECT_EQ(Mrg_GetChild(file_, family, 1), ind);
  EXPECT_EQ(Ind_GetSex(file_, ind, IND_SEX), static_cast<unsigned>(kSexFemale));
  EXPECT_EQ(Ind_GetPreferredParents(file_, ind), family);
  EXPECT_STREQ(Ind_GetFactText(file_, ind, IND_NAME, 0), "Lily Smith");
  EXPECT_TRUE(Undo_CanUndo(file_)) << "the card's changes can be undone";
}

TEST_F(FactsCardBridgeTest, CancelTakesBackOnlyWhatFollowedTheLastSwitch) {
  std::uint32_t ind = ann_;
  std::uint32_t mrg = 0;
  const std::uint32_t before = Ind_InUseCount(file_);
  int asked = 0;
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT) {
    ++asked;
    return IDYES;
  });
  Script({[&] { Pick(kParentList, "Add a parent..."); },
          [&] {
            // The new mother is named before the switch, which leaving her Facts page needs.
            TypeName("Mary Smith");
            Pick(kSpouseList, "Add a spouse...");
          },
          [&] { SendMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); }});
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 1);
  EXPECT_EQ(ind, ann_) << "Cancel hands nothing back";
  // The new mother stays (her step closed at the second switch); her husband went.
  EXPECT_EQ(Ind_InUseCount(file_), before + 1);
  ASSERT_EQ(Ind_GetParentsCount(file_, ann_), 1u);
  const std::uint32_t mother = Ind_GetMotherIn(file_, ann_, 0, 1);
  EXPECT_NE(mother, 0u);
  EXPECT_EQ(Ind_GetMarriageCount(file_, mother), 1u);
  EXPECT_EQ(Ind_GetFatherIn(file_, ann_, 0, 1), 0u);
  EXPECT_STREQ(Ind_GetFactText(file_, mother, IND_NAME, 0), "Mary Smith");
  EXPECT_EQ(asked, 0) << "the unnamed husband gives no name to ask about";
  EXPECT_FALSE(Undo_CanUndo(file_)) << "an empty step follows: nothing to redo or undo";
}

TEST_F(FactsCardBridgeTest, AReadOnlyCardOffersNoNewRelatives) {
  std::uint32_t ind = ann_;
  std::uint32_t mrg = 0;
  LRESULT found = 0;
  Script({[&] {
            HWND list = GetDlgItem(GetActiveWindow(), kChildList);
            found = SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>("Add a child..."));
          },
          [&] { SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }});
  EXPECT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, true, nullptr), 0);
  EXPECT_EQ(found, CB_ERR);
}

TEST_F(FactsCardBridgeTest, TheLineagePageStoresARelationshipAndItsWayBack) {
  const std::uint32_t john = Person("John", "Smith", kSexMale);
  const std::uint32_t mary = Person("Mary", "Jones", kSexFemale);
  const std::uint32_t family = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, john, family, 1, 1);
  Fam_AttachSpouse(file_, mary, family, 0, 1);
  Mrg_InsertChild(file_, family, kParentLinkNatural, ann_, 0, 0);
  Undo_Begin(file_, 0);
  std::uint32_t ind = ann_;
  std::uint32_t mrg = 0;
  std::vector<std::string> asked;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT) {
    asked.push_back(text);
    return IDYES;
  });
  unsigned adopted = 0;
  // The page the dialog's sheet shows.
  const auto page = [] {
    HWND frame = GetActiveWindow();
    for (HWND w = GetWindow(frame, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      HWND current = reinterpret_cast<HWND>(SendMessage(w, PSM_GETCURRENTPAGEHWND, 0, 0));
      if (current != nullptr) return current;
    }
    return static_cast<HWND>(nullptr);
  };
  const auto choose = [&](int index) {
    HWND list = GetDlgItem(page(), 1305);
    SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(page(), WM_COMMAND, MAKEWPARAM(1305, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(list));
  };
  Script({[&] {
            HWND frame = GetActiveWindow();
            for (HWND w = GetWindow(frame, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
              SendMessage(w, PSM_SETCURSEL, 4, 0);
            }
          },
          [&] { choose(1); },
          [&] {
            adopted = Ind_GetParentage(file_, ann_, IND_PARENTAGES_1, 1);
            SetWindowText(GetDlgItem(page(), 1301), "Dr.");
            choose(0);
          },
          [&] { SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }});
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 0);
  EXPECT_EQ(adopted, 2u) << "adopted, stored at once";
  EXPECT_EQ(Ind_GetParentage(file_, ann_, IND_PARENTAGES_1, 1), 1u) << "natural again";
  EXPECT_EQ(asked.size(), 1u) << "only leaving the natural father is asked about";
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_TITLE, 0), "Dr.");
}

TEST_F(FactsCardBridgeTest, TheMarriagePageStoresASpouseTypedInItsDateAndItsNotes) {
  const std::uint32_t family = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, ann_, family, 0, 1);
  Undo_Begin(file_, 0);
  std::uint32_t ind = ann_;
  std::uint32_t mrg = family;
  std::vector<std::string> seen;
  // The page the dialog's sheet shows.
  const auto page = [] {
    for (HWND w = GetWindow(GetActiveWindow(), GW_CHILD); w != nullptr;
         w = GetWindow(w, GW_HWNDNEXT)) {
      HWND current = reinterpret_cast<HWND>(SendMessage(w, PSM_GETCURRENTPAGEHWND, 0, 0));
      if (current != nullptr) return current;
    }
    return static_cast<HWND>(nullptr);
  };
  const auto sheet_to = [](int index) {
    for (HWND w = GetWindow(GetActiveWindow(), GW_CHILD); w != nullptr;
         w = GetWindow(w, GW_HWNDNEXT)) {
      SendMessage(w, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
  };
  Script({[&] { sheet_to(1); },
          [&] {
            HWND spouse = GetDlgItem(page(), 1328);
            char shown[64] = {};
            GetWindowText(spouse, shown, sizeof shown);
            seen.push_back(shown);
            SetFocus(spouse);
            SetWindowText(spouse, "Bob Green");
            // Leaving the spouse for the date stores the name.
            SetFocus(GetDlgItem(page(), 1332));
          },
          [&] {
            SetWindowText(GetDlgItem(page(), 1332), "3 Mar 1990");
            PostMessage(page(), WM_COMMAND, MAKEWPARAM(1345, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(page(), 1345)));
          },
          [&] {
            // The notes dialog, over the page.
            char caption[80] = {};
            GetWindowText(GetActiveWindow(), caption, sizeof caption);
            seen.push_back(caption);
            SetWindowText(GetDlgItem(GetActiveWindow(), 1348), "Wed in the rain.");
            SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0);
          },
          [&] { sheet_to(0); }, [&] { SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }});
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "<No Spouse>");
  EXPECT_EQ(seen[1], "Marriage Notes - Ann Smith and Bob Green");
  const std::uint32_t bob = Mrg_GetHusband(file_, family);
  ASSERT_NE(bob, 0u);
  EXPECT_EQ(Ind_GetSex(file_, bob, IND_SEX), static_cast<unsigned>(kSexMale));
  EXPECT_STREQ(Ind_GetFactText(file_, bob, IND_NAME, 0), "Bob Green");
  EXPECT_NE(std::string(Mrg_GetFactText(file_, family, MRG_DATE_0, 0)).find("1990"),
            std::string::npos);
  std::vector<char16_t> notes(kNoteBufferUnits);
  Notes_GetMrgText(file_, family, notes.data(), notes.size());
  std::string narrow(kNoteBufferUnits, '\0');
  Text_WideToNarrow(notes.data(), narrow.data());
  EXPECT_STREQ(narrow.c_str(), "Wed in the rain.");
}

TEST_F(FactsCardBridgeTest, TheOwnDataPagesStoreWhatIsTypedAndCancelTakesItBack) {
  Prefs_SetMeasureSystem(file_, 1);  // feet and inches, pounds and ounces
  Undo_Begin(file_, 0);
  std::uint32_t ind = ann_;
  std::uint32_t mrg = 0;
  std::vector<std::string> units;
  const auto sheet = [] {
    for (HWND w = GetWindow(GetActiveWindow(), GW_CHILD); w != nullptr;
         w = GetWindow(w, GW_HWNDNEXT)) {
      if (SendMessage(w, PSM_GETCURRENTPAGEHWND, 0, 0) != 0) return w;
    }
    return static_cast<HWND>(nullptr);
  };
  const auto item = [&](int id) {
    return GetDlgItem(reinterpret_cast<HWND>(SendMessage(sheet(), PSM_GETCURRENTPAGEHWND, 0, 0)),
                      id);
  };
  const auto type = [&](int id, const char* text) {
    SetFocus(item(id));
    SetWindowText(item(id), text);
  };
  const auto typing = [&](bool ok) -> std::vector<std::function<void()>> {
    return {[&] {
              // The Facts page: a birth date, left for the place (its commit is posted).
              type(1284, "12 Mar 1950");
              SetFocus(item(1286));
            },
            [&] {
              type(1286, "York");
              SendMessage(sheet(), PSM_SETCURSEL, 2, 0);
            },
            [&] {
              type(1260, "12 Mill Lane");
              type(1262, "Hull");
              type(1267, "ann@example.org");
              SendMessage(sheet(), PSM_SETCURSEL, 3, 0);
            },
            [&] {
              char text[40] = {};
              GetWindowText(item(1266), text, sizeof text);
              units.push_back(text);
              type(1265, "5");
              type(1271, "10");
              type(1275, "Influenza");
              SendMessage(sheet(), PSM_SETCURSEL, 5, 0);
            },
            [&] { type(1299, "Kept the mill.\r\nSang in the choir."); },
            [&] { SendMessage(sheet(), PSM_SETCURSEL, 0, 0); },
            [&, ok] { SendMessage(GetActiveWindow(), WM_COMMAND, ok ? IDOK : IDCANCEL, 0); }};
  };
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDYES; });
  Script(typing(true));
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 0);
  EXPECT_EQ(units, std::vector<std::string>{"Feet"});
  EXPECT_NE(std::string(Ind_GetFactText(file_, ann_, IND_DATE_0, 0)).find("1950"),
            std::string::npos);
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_LINE_0, 0), "York");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_STREET_1, 0), "12 Mill Lane");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_CITY, 0), "Hull");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_EMAIL, 0), "ann@example.org");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_HEIGHT_DIV, 0), "5");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_HEIGHT_MOD, 0), "10");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_DEATH_CAUSE, 0), "Influenza");
  std::vector<char16_t> notes(kNoteBufferUnits);
  Notes_GetIndText(file_, ann_, notes.data(), notes.size());
  std::string narrow(kNoteBufferUnits, '\0');
  Text_WideToNarrow(notes.data(), narrow.data());
  EXPECT_STREQ(narrow.c_str(), "Kept the mill.\r\nSang in the choir.");

  // The same typed over a fresh person and cancelled: nothing of it is left.
  const std::uint32_t bea = Person("Bea", "Hart", kSexFemale);
  Undo_Begin(file_, 0);
  ind = bea;
  Script(typing(false));
  ASSERT_EQ(MfcSvc_DataEntryDialog(main_, file_, &ind, &mrg, false, nullptr), 1);
  EXPECT_STREQ(Ind_GetFactText(file_, bea, IND_STREET_1, 0), "");
  EXPECT_STREQ(Ind_GetFactText(file_, bea, IND_LINE_0, 0), "");
  EXPECT_STREQ(Ind_GetFactText(file_, bea, IND_DEATH_CAUSE, 0), "");
  EXPECT_STREQ(Ind_GetFactText(file_, bea, IND_HEIGHT_DIV, 0), "0");
  EXPECT_EQ(Notes_GetIndText(file_, bea, notes.data(), notes.size()), 0u);
}

}  // namespace
