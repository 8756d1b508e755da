// The Index of Individuals run modally on the headless display over a generated 10,000-person
// family file, each test scripting what the user does from inside the dialog's own loop: keys
// in the name box and the list, clicks and double clicks, type-ahead against a model of the
// sorted rows, Find with Next and Previous, the options (AKA rows, married names, birth order)
// kept in the file across a reopen, a request of the wrong size, and the lists that divide the
// scroll bar by nothing (an empty marked list, a list shorter than the window).
#include "app/familypage/ind_ndx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_tags.h"
#include "app/familypage/fast_field.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/index_tree.h"
#include "app/records/tests/support/data_layer.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/tests/support/program_fixture.h"
#include "wrapper/window_wrappers.h"

namespace fs = std::filesystem;

namespace {

constexpr UINT kStep = WM_USER + 91;
constexpr std::uint32_t kPeople = 10000;

// The generated file, made once per run of the tests and copied for each test; its folder goes
// when the run ends.
const std::string& generated_file() {
  struct Generated {
    fs::path dir = fs::path(::testing::TempDir()) / ("indndx_" + std::to_string(getpid()));
    std::string path = (dir / "people.gvx").string();
    Generated() {
      fs::create_directories(dir);
      MakeFamilyFile(path, kPeople, 11);
    }
    ~Generated() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  };
  static const Generated generated;
  return generated.path;
}

class IndNdxTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    StartDataLayer();
    Ged_InitModule();
    FastField_RegisterClass(Label(9), Edit_RouteKey, Edit_FilterChar, true);
    StatusBar_RegisterClass();
    IndNdx_Register();
    dir_ = fs::path(::testing::TempDir()) / ("indndx_t" + std::to_string(getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "copy.gvx").string();
    fs::copy_file(generated_file(), path_, fs::copy_options::overwrite_existing);
    Open();
    set_message_handler([this](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (w == main_ && m != kStep && extra_ && extra_(m)) return 0;
      if (w != main_ || m != kStep) return std::nullopt;
      if (next_ < steps_.size()) {
        const auto step = steps_[next_++];
        step();
      } else if (req_.hwndDialog != nullptr) {
        ADD_FAILURE() << "the script ended with the dialog open";
        EndDialog(req_.hwndDialog, -1);
      }
      if (req_.hwndDialog != nullptr && IsWindow(req_.hwndDialog)) PostMessage(main_, kStep, 0, 0);
      return 0;
    });
  }
  void TearDown() override {
    set_message_handler(nullptr);
    DB_Close(file_);
    fs::remove_all(dir_);
    ProgramTest::TearDown();
  }

  void Open() {
    file_ = DB_OpenPath(path_.c_str(), nullptr);
    ASSERT_NE(file_, nullptr);
    doc_ = FrameDoc{};
    doc_.file = file_;
    doc_.owner = main_;
    IndNdx_InitRequest(&req_, &doc_);
  }
  void Reopen() {
    DB_Close(file_);
    Open();
  }

  // Runs the dialog modally; the steps run one by one from its loop (the first once the dialog
  // has settled its focus).
  int Run(std::vector<std::function<void()>> steps) {
    // A step left posted by the last run finds no dialog and does nothing.
    Pump();
    steps_.clear();
    steps_.push_back([] {});
    steps_.insert(steps_.end(), steps.begin(), steps.end());
    next_ = 0;
    PostMessage(main_, kStep, 0, 0);
    return IndNdx_Box(&req_);
  }

  HWND Item(int id) const { return GetDlgItem(req_.hwndDialog, id); }
  void Key(UINT key, bool ctrl = false) {
    BYTE state[256] = {};
    if (ctrl) state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    HWND focus = GetFocus();
    SendMessage(focus, WM_KEYDOWN, key, 1);
    SendMessage(focus, WM_KEYUP, key, 0xC0000001);
    BYTE none[256] = {};
    SetKeyboardState(none);
  }
  void Press(int id) {
    SendMessage(req_.hwndDialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                reinterpret_cast<LPARAM>(Item(id)));
  }
  void Click(std::uint32_t visible_row, bool twice = false) {
    const LPARAM at = MAKELPARAM(10, visible_row * req_.rowHeight + 2);
    SendMessage(req_.hwndList, twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(req_.hwndList, WM_LBUTTONUP, 0, at);
  }
  std::string Text(int id) const {
    char text[128] = {};
    GetDlgItemText(req_.hwndDialog, id, text, sizeof text);
    return text;
  }
  std::uint32_t Selected() const { return IndNdx_SelectedRow(&req_); }
  std::uint32_t SelectedId() const { return IndNdx_Row(&req_, Selected())->id; }
  std::uint32_t Count() const { return IndNdx_RowCount(&req_); }
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != 0; }
  // Sets an option in the options dialog from inside its own loop, then presses OK.
  void Options(std::function<void(HWND)> choose) {
    option_choice_ = std::move(choose);
    extra_ = [this](UINT m) {
      if (m != kStep + 1) return false;
      HWND options = req_.hwndOptions;
      if (options == nullptr) {
        PostMessage(main_, kStep + 1, 0, 0);
        return true;
      }
      option_choice_(options);
      SendMessage(options, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return true;
    };
    PostMessage(main_, kStep + 1, 0, 0);
    Press(kIndNdxOptions);
  }
  void Check(HWND dialog, int id, bool on) {
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }

  fs::path dir_;
  std::string path_;
  FamilyFile* file_ = nullptr;
  FrameDoc doc_;
  IndNdxRequest req_;
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
  std::function<void(HWND)> option_choice_;
  std::function<bool()> set_on_find_;
  // Messages of a test's own to the main window, answered from inside nested loops.
  std::function<bool(UINT)> extra_;
  bool find_left_open_ = false;
  std::string find_text_after_;
};

TEST_F(IndNdxTest, ARequestOfTheWrongSizeOrWithoutPeopleOpensNothing) {
  EXPECT_EQ(IndNdx_Box(nullptr), 0);
  IndNdxRequest wrong = req_;
  wrong.size = static_cast<std::uint16_t>(kIndNdxRequestSize - 1);
  EXPECT_EQ(IndNdx_Box(&wrong), 0);
  wrong.size = kIndNdxRequestSize;
  wrong.magic = 0x4948;
  EXPECT_EQ(IndNdx_Box(&wrong), 0);
  // A new file has nobody in it.
  const std::string empty_path = (dir_ / "empty.gvx").string();
  FamilyFile* empty = DB_CreateDefault(empty_path.c_str());
  FrameDoc doc;
  doc.file = empty;
  doc.owner = main_;
  IndNdxRequest none;
  IndNdx_InitRequest(&none, &doc);
  EXPECT_EQ(IndNdx_Box(&none), 0);
  DB_Close(empty);
  EXPECT_EQ(Dialog_RegisteredCount(), 0);
  EXPECT_EQ(req_.rows, nullptr);
}

TEST_F(IndNdxTest, KeysMoveTheSelectionAndEnterChoosesIt) {
  doc_.current_ind = 0;
  std::uint32_t page = 0;
  const int result = Run({
      [&] {
        EXPECT_EQ(Count(), kPeople);
        EXPECT_EQ(GetFocus(), Item(kIndNdxNameBox));
        EXPECT_EQ(Selected(), 0u);
        EXPECT_FALSE(Enabled(kIndNdxNext));
        EXPECT_FALSE(Enabled(kIndNdxPrevious));
        EXPECT_TRUE(Enabled(kIndNdxScroll));
        page = req_.visibleRows;
        EXPECT_GT(page, 10u);
        Key(VK_DOWN);
        Key(VK_DOWN);
        EXPECT_EQ(Selected(), 2u);
        EXPECT_EQ(req_.topRow, 0u);
        Key(VK_UP);
        EXPECT_EQ(Selected(), 1u);
      },
      [&] {
        // Page down: the cursor's row scrolls a page less one.
        Key(VK_NEXT);
        EXPECT_EQ(req_.topRow, page - 1);
        EXPECT_EQ(req_.cursorRow, 1u);
        Key(VK_PRIOR);
        EXPECT_EQ(req_.topRow, 0u);
        EXPECT_EQ(req_.cursorRow, 1u);
        // Page up at the top puts the cursor on the first row.
        Key(VK_PRIOR);
        EXPECT_EQ(Selected(), 0u);
      },
      [&] {
        Key(VK_END);
        EXPECT_EQ(Selected(), kPeople - 1);
        EXPECT_EQ(req_.topRow, kPeople - page);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(req_.hwndScroll, SB_CTL, &info);
        EXPECT_EQ(info.nMax, kIndNdxScrollUnits);
        EXPECT_EQ(info.nPos + static_cast<int>(info.nPage), kIndNdxScrollUnits);
        Key(VK_HOME, true);
        EXPECT_EQ(Selected(), 0u);
        Key(VK_END, true);
        EXPECT_EQ(Selected(), kPeople - 1);
        Key(VK_HOME);
        EXPECT_EQ(Selected(), 0u);
        // The thumb dragged to the middle shows the middle rows.
        const int page_units = IndNdx_ScrollPage(kPeople, page);
        const int thumb = GVX_ConvertScrollPosToProportional(5000, kIndNdxScrollUnits, page_units);
        SendMessage(req_.hwndDialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, thumb),
                    reinterpret_cast<LPARAM>(req_.hwndScroll));
        EXPECT_NEAR(static_cast<double>(req_.topRow), (kPeople - page) / 2.0, 2.0);
        Key(VK_DOWN);
      },
      [&] { Key(VK_RETURN); },
  });
  EXPECT_EQ(result, kIndNdxChosen);
  const std::uint32_t chosen = req_.individual;
  EXPECT_NE(chosen, 0u);
  EXPECT_EQ(req_.chosenIsAka, 0);
  // trackCurrent: the choice became the document's individual with its preferred marriage.
  EXPECT_EQ(doc_.current_ind, chosen);
  EXPECT_EQ(doc_.current_mrg, Ind_GetPreferredMarriage(file_, chosen));
  EXPECT_EQ(req_.hwndDialog, nullptr);
  EXPECT_EQ(req_.rows, nullptr);
}

TEST_F(IndNdxTest, EscapeEmptiesTheNameBoxBeforeItCancels) {
  doc_.current_ind = 1234;
  doc_.current_mrg = 0;
  bool still_open = false;
  const int result = Run({
      [&] {
        // The dialog starts on the document's individual.
        EXPECT_EQ(SelectedId(), 1234u);
        SetDlgItemText(req_.hwndDialog, kIndNdxNameBox, "B");
        EXPECT_EQ(Text(kIndNdxNameBox), "B");
        Key(VK_ESCAPE);
        EXPECT_EQ(Text(kIndNdxNameBox), "");
        still_open = IsWindowVisible(req_.hwndDialog) != 0;
        Key(VK_DOWN);
      },
      [&] { Key(VK_ESCAPE); },
  });
  EXPECT_TRUE(still_open);
  EXPECT_EQ(result, kIndNdxCancelled);
  EXPECT_EQ(doc_.current_ind, 1234u);
  EXPECT_EQ(doc_.current_mrg, 0u);
}

TEST_F(IndNdxTest, ClicksSelectAndADoubleClickChooses) {
  req_.trackCurrent = 0;
  req_.individual = 0;
  std::uint32_t expected = 0;
  const int result = Run({
      [&] {
        Click(3);
        EXPECT_EQ(Selected(), 3u);
        EXPECT_EQ(GetFocus(), req_.hwndList);
        // A click below the last visible row selects nothing new.
        Click(req_.visibleRows + 5);
        EXPECT_EQ(Selected(), 3u);
        // The header takes no clicks.
        SendMessage(Item(kIndNdxHeader), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        EXPECT_EQ(Selected(), 3u);
        expected = IndNdx_Row(&req_, 5)->id;
        Click(5);
        Click(5, true);
      },
  });
  EXPECT_EQ(result, kIndNdxChosen);
  EXPECT_EQ(req_.individual, expected);
  // Without trackCurrent the document is left alone.
  EXPECT_EQ(doc_.current_ind, 0u);
}

TEST_F(IndNdxTest, GoToFamilyPageTakesTheSelection) {
  std::uint32_t expected = 0;
  const int result = Run({
      [&] {
        Key(VK_DOWN);
        expected = SelectedId();
        Press(kIndNdxFamilyPage);
      },
  });
  EXPECT_EQ(result, kIndNdxFamilyPageChosen);
  EXPECT_EQ(req_.individual, expected);
  EXPECT_EQ(doc_.current_ind, expected);
}

// The first row of a sorted model whose text begins with the prefix (case ignored), or -1.
std::int64_t model_first(const std::vector<std::string>& model, const std::string& prefix) {
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (Locale_StringCompareN(Locale_Id(), NORM_IGNORECASE, model[i].c_str(), prefix.c_str(),
                              static_cast<int>(prefix.size())) == 0) {
      return static_cast<std::int64_t>(i);
    }
  }
  return -1;
}

TEST_F(IndNdxTest, TypeAheadLandsOnTheFirstMatchOfTheSortedRows) {
  IndNdx_BuildList(&req_);
  std::vector<std::string> model;
  char text[300];
  for (std::uint32_t r = 0; r < Count(); ++r) {
    IndNdx_RowText(file_, req_.rows->items()[r], text, sizeof text);
    model.push_back(text);
  }
  const char* prefixes[] = {"A", "b", "Mc", "sch", "Smith", "SMITH, J", "Ö", "Z", "Zzzz", "Q"};
  for (const char* prefix : prefixes) {
    SCOPED_TRACE(prefix);
    EXPECT_EQ(IndNdx_TypeAhead(file_, req_.rows, prefix), model_first(model, prefix));
  }
  EXPECT_EQ(IndNdx_TypeAhead(file_, req_.rows, ""), -1);
  NameList_Free(&req_.rows);

  // Typed into the name box, a prefix selects its first row and is kept as typedName.
  const std::string first_name = model[model.size() / 2].substr(0, 4);
  const int result = Run({
      [&] {
        SetDlgItemText(req_.hwndDialog, kIndNdxNameBox, first_name.c_str());
        EXPECT_EQ(static_cast<std::int64_t>(Selected()), model_first(model, first_name));
        EXPECT_STREQ(req_.typedName, first_name.c_str());
        Key(VK_ESCAPE);
        Key(VK_ESCAPE);
      },
  });
  EXPECT_EQ(result, kIndNdxCancelled);
}

TEST_F(IndNdxTest, FindNextAndPreviousFollowTheMatches) {
  IndNdx_BuildList(&req_);
  std::vector<std::uint32_t> matches;
  char text[300];
  for (std::uint32_t r = 0; r < Count(); ++r) {
    IndNdx_RowText(file_, req_.rows->items()[r], text, sizeof text);
    Locale_StringMap(Locale_Id(), LCMAP_UPPERCASE, text, -1, text, sizeof text);
    if (std::strstr(text, "ELIZ") != nullptr) matches.push_back(r);
  }
  NameList_Free(&req_.rows);
  ASSERT_GE(matches.size(), 3u);
  // Find's own dialog is answered from its loop.
  const auto find = [&](const char* what) {
    set_on_find_ = [this, what] {
      HWND box = FindWindow(nullptr, "Find Name");
      if (box == nullptr) return false;
      SetDlgItemText(box, kIndNdxFindText, what);
      SendMessage(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      // No match: the dialog stays open with its text emptied; Cancel closes it.
      if (IsWindow(box) && IsWindowVisible(box)) {
        find_left_open_ = true;
        find_text_after_ = [&] {
          char t[64] = {};
          GetDlgItemText(box, kIndNdxFindText, t, sizeof t);
          return std::string(t);
        }();
        SendMessage(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
      return true;
    };
    on_box_ = nullptr;
    PostMessage(main_, kStep + 2, 0, 0);
    Press(kIndNdxFind);
  };
  set_message_handler([this](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (w == main_ && m == kStep + 2) {
      if (!set_on_find_()) PostMessage(main_, kStep + 2, 0, 0);
      return 0;
    }
    if (w == main_ && m == kStep) {
      if (next_ < steps_.size()) {
        const auto step = steps_[next_++];
        step();
      }
      if (req_.hwndDialog != nullptr && IsWindow(req_.hwndDialog)) PostMessage(main_, kStep, 0, 0);
      return 0;
    }
    return std::nullopt;
  });
  const int result = Run({
      [&] {
        find("eliz");
        EXPECT_EQ(req_.findActive, 1);
        EXPECT_STREQ(req_.findText, "ELIZ");
        EXPECT_EQ(req_.findFirst, matches.front());
        EXPECT_EQ(req_.findLast, matches.back());
        EXPECT_EQ(Selected(), matches.front());
        EXPECT_FALSE(Enabled(kIndNdxPrevious));
        EXPECT_TRUE(Enabled(kIndNdxNext));
        Press(kIndNdxNext);
        EXPECT_EQ(Selected(), matches[1]);
        EXPECT_TRUE(Enabled(kIndNdxPrevious));
        Press(kIndNdxPrevious);
        EXPECT_EQ(Selected(), matches.front());
        // To the last match: Next is disabled there.
        IndNdx_MoveCursor(&req_, kIndNdxGoTo, true, matches.back(), true);
        EXPECT_FALSE(Enabled(kIndNdxNext));
        EXPECT_TRUE(Enabled(kIndNdxPrevious));
      },
      [&] {
        find("QXQXQ");
        EXPECT_TRUE(find_left_open_);
        EXPECT_EQ(find_text_after_, "");
        EXPECT_EQ(req_.findActive, 0);
        EXPECT_STREQ(req_.findText, "");
        EXPECT_FALSE(Enabled(kIndNdxNext));
        EXPECT_FALSE(Enabled(kIndNdxPrevious));
        Press(IDCANCEL);
      },
  });
  EXPECT_EQ(result, kIndNdxCancelled);
  // The failed Find said so once.
  ASSERT_EQ(boxes_.size(), 1u);
}

TEST_F(IndNdxTest, OptionsChangeTheRowsAndStayWithTheFile) {
  // Two people get an AKA; the generated wives are listed under their married names on request.
  unsigned char aka[106] = {};
  FamilyGen_StoredName("Bess", nullptr, "Zephyr", aka);
  Ind_SetName(file_, 10, IND_AKA, aka);
  Ind_SetName(file_, 20, IND_AKA, aka);
  Reopen();
  std::uint32_t plain = 0;
  std::uint32_t married_rows = 0;
  const int result = Run({
      [&] {
        plain = Count();
        EXPECT_TRUE(Enabled(kIndNdxNameBox));
        Options([this](HWND o) {
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(o, kIndNdxOpAkaExtra)));
          Check(o, kIndNdxOpUseAka, true);
          EXPECT_TRUE(IsWindowEnabled(GetDlgItem(o, kIndNdxOpAkaExtra)));
          // One placement is always chosen: after middle name starts on.
          EXPECT_EQ(IsDlgButtonChecked(o, kIndNdxOpAkaAfterMiddle), BST_CHECKED);
          Check(o, kIndNdxOpAkaExtra, true);
          Check(o, kIndNdxOpAkaAfterMiddle, false);
          Check(o, kIndNdxOpAkaExtra, false);
          // Clearing the last placement checks the other.
          EXPECT_EQ(IsDlgButtonChecked(o, kIndNdxOpAkaAfterMiddle), BST_CHECKED);
          Check(o, kIndNdxOpAkaExtra, true);
          Check(o, kIndNdxOpMarriedNames, true);
        });
        EXPECT_EQ(Count(), plain + 2);
        for (std::uint32_t r = 0; r < Count(); ++r) {
          married_rows += IndNdx_Row(&req_, r)->kind == kNameItemMarriedName;
        }
        EXPECT_GT(married_rows, 100u);
        // The AKA row of individual 10 is found by the AKA's name.
        SetDlgItemText(req_.hwndDialog, kIndNdxNameBox, "Zephyr, Bess");
        const NameListItem* row = IndNdx_Row(&req_, Selected());
        EXPECT_EQ(row->kind, kNameItemSecondName);
        Key(VK_RETURN);
      },
  });
  EXPECT_EQ(result, kIndNdxChosen);
  EXPECT_EQ(req_.chosenIsAka, 1);
  EXPECT_TRUE(req_.individual == 10 || req_.individual == 20);

  // Reopened, the file keeps the options; birth order turns the name box and married names off.
  Reopen();
  EXPECT_EQ(req_.options.use_aka, 1);
  EXPECT_EQ(req_.options.aka_additional, 1);
  EXPECT_EQ(req_.options.married_names, 1);
  const int second = Run({
      [&] {
        EXPECT_EQ(Count(), plain + 2 - 0);
        Options([](HWND o) {
          SendMessage(o, WM_COMMAND, MAKEWPARAM(kIndNdxOpBirthYoung, BN_CLICKED), 0);
          CheckRadioButton(o, kIndNdxOpNameAZ, kIndNdxOpBirthYoung, kIndNdxOpBirthYoung);
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(o, kIndNdxOpMarriedNames)));
        });
        EXPECT_FALSE(Enabled(kIndNdxNameBox));
        EXPECT_EQ(req_.options.sort_key, kIndexSortByBirth);
        EXPECT_EQ(req_.options.ascending, 0);
        EXPECT_EQ(req_.options.married_names, 0);
        // Youngest first: the last stored row shows first.
        EXPECT_EQ(IndNdx_StoredRow(&req_, 0), Count() - 1);
        Press(IDCANCEL);
      },
  });
  EXPECT_EQ(second, kIndNdxCancelled);
  Reopen();
  EXPECT_EQ(req_.options.sort_key, kIndexSortByBirth);
  EXPECT_EQ(req_.options.ascending, 0);
}

TEST_F(IndNdxTest, PickingAMarriageAfterOkGoesThroughOtherSpouses) {
  // Someone with two marriages and someone with none.
  std::uint32_t twice = 0;
  std::uint32_t single = 0;
  for (std::uint32_t id = 1; id <= kPeople && (twice == 0 || single == 0); ++id) {
    const std::uint32_t n = Ind_GetMarriageCount(file_, id);
    if (n == 2 && twice == 0) twice = id;
    if (n == 0 && single == 0) single = id;
  }
  ASSERT_NE(twice, 0u);
  ASSERT_NE(single, 0u);
  req_.pickMarriage = 1;
  const std::uint32_t second = Ind_GetMarriage(file_, twice, 2);
  // OK opens Other Spouses over the Index; its second row is chosen.
  doc_.current_ind = twice;
  const std::string caption = std::string("Spouses of ") + Ind_FormatName(file_, twice, 0, 0, 0, 0);
  extra_ = [&](UINT m) {
    if (m != kStep + 3) return false;
    HWND spouses = FindWindow(nullptr, caption.c_str());
    if (spouses == nullptr) {
      PostMessage(main_, kStep + 3, 0, 0);
      return true;
    }
    SendDlgItemMessage(spouses, 1005, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(SendDlgItemMessage(spouses, 1005, LB_GETITEMDATA, 1, 0)),
              second);
    SendMessage(spouses, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  };
  const int result = Run({
      [&] {
        EXPECT_EQ(SelectedId(), twice);
        PostMessage(main_, kStep + 3, 0, 0);
        Key(VK_RETURN);
      },
  });
  EXPECT_EQ(result, kIndNdxChosen);
  EXPECT_EQ(req_.individual, twice);
  EXPECT_EQ(doc_.current_ind, twice);
  EXPECT_EQ(doc_.current_mrg, second);
}

TEST_F(IndNdxTest, WithoutAMarriageThePickWarnsAndStaysOpen) {
  std::uint32_t single = 0;
  for (std::uint32_t id = 1; id <= kPeople && single == 0; ++id) {
    if (Ind_GetMarriageCount(file_, id) == 0) single = id;
  }
  ASSERT_NE(single, 0u);
  req_.pickMarriage = 1;
  doc_.current_ind = single;
  bool still_open = false;
  const int result = Run({
      [&] {
        EXPECT_EQ(SelectedId(), single);
        Key(VK_RETURN);
        still_open = IsWindowVisible(req_.hwndDialog) != 0;
      },
      [&] {
        // With no marriage allowed, the same choice ends the Index.
        req_.allowNoMarriage = 1;
        Key(VK_RETURN);
      },
  });
  EXPECT_TRUE(still_open);
  // The warning said why the first OK did not end the Index.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("No spouse"), std::string::npos);
  EXPECT_EQ(result, kIndNdxChosen);
  EXPECT_EQ(doc_.current_ind, single);
  EXPECT_EQ(doc_.current_mrg, 0u);
}

TEST_F(IndNdxTest, AnEmptyMarkedListOpensWithNothingToScroll) {
  // Nobody is marked: the list is empty, and nothing divides by its length.
  req_.listView = 1;
  const int result = Run({
      [&] {
        EXPECT_EQ(Count(), 0u);
        EXPECT_EQ(req_.visibleRows, 0u);
        EXPECT_FALSE(Enabled(kIndNdxScroll));
        for (UINT key : {VK_DOWN, VK_NEXT, VK_END, VK_HOME, VK_PRIOR, VK_UP}) Key(key);
        SendMessage(req_.hwndDialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 500),
                    reinterpret_cast<LPARAM>(req_.hwndScroll));
        Click(0);
        EXPECT_EQ(req_.topRow, 0u);
        EXPECT_EQ(req_.cursorRow, 0u);
        UpdateWindow(req_.hwndList);
        Key(VK_RETURN);
      },
  });
  // OK with nothing to choose answers as OK but chooses nobody.
  EXPECT_EQ(result, kIndNdxChosen);
  EXPECT_EQ(req_.individual, 0u);
}

TEST_F(IndNdxTest, AListShorterThanTheWindowPagesToItsLastRow) {
  const std::string small_path = (dir_ / "small.gvx").string();
  FamilyFile* small = DB_CreateDefault(small_path.c_str());
  const char* surnames[] = {"Abbot", "Baker", "Carter", "Dyer", "Ellis"};
  for (const char* surname : surnames) {
    unsigned char name[106] = {};
    FamilyGen_StoredName("Ann", nullptr, surname, name);
    Ind_SetName(small, Fam_NewIndividual(small, kSexFemale), IND_NAME, name);
  }
  FrameDoc doc;
  doc.file = small;
  doc.owner = main_;
  IndNdx_InitRequest(&req_, &doc);
  const int result = Run({
      [&] {
        EXPECT_EQ(Count(), 5u);
        EXPECT_EQ(req_.visibleRows, 5u);
        EXPECT_FALSE(Enabled(kIndNdxScroll));
        Key(VK_NEXT);
        EXPECT_EQ(Selected(), 4u);
        EXPECT_EQ(req_.topRow, 0u);
        Key(VK_PRIOR);
        EXPECT_EQ(Selected(), 0u);
        SetDlgItemText(req_.hwndDialog, kIndNdxNameBox, "dy");
        EXPECT_EQ(Selected(), 3u);
        Key(VK_RETURN);
      },
  });
  EXPECT_EQ(result, kIndNdxChosen);
  EXPECT_STREQ(Ind_FormatName(small, req_.individual, 0, 0, 0, 0), "Ann Dyer");
  DB_Close(small);
}

TEST(IndNdxScroll, PageAndPositionNeverDivideByNothing) {
  struct Case {
    std::uint32_t rows, visible, top;
    int page, position;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},             // an empty marked list
      {5, 5, 0, 10000, 0},         // the list fits the window
      {5, 30, 0, 10000, 0},        // fewer rows than the window holds
      {100, 10, 0, 1000, 0},       // at the top
      {100, 10, 90, 1000, 10000},  // at the bottom
      {100, 10, 45, 1000, 5000},
      {100, 10, 200, 1000, 10000},  // past the end is held at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.visible << " shown");
    EXPECT_EQ(IndNdx_ScrollPage(c.rows, c.visible), c.page);
    EXPECT_EQ(IndNdx_ScrollPosition(c.top, c.rows, c.visible), c.position);
  }
  EXPECT_EQ(IndNdx_ScrollTarget(5000, 0, 0), 0u);
  EXPECT_EQ(IndNdx_ScrollTarget(5000, 5, 5), 0u);
  EXPECT_EQ(IndNdx_ScrollTarget(10000, 100, 10), 90u);
  EXPECT_EQ(IndNdx_ScrollTarget(20000, 100, 10), 90u);
}

}  // namespace
