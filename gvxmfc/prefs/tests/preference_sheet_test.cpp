// The Preferences sheet driven through its export over a recording set of services: what each
// page reads and shows, what OK stores and what it leaves alone, the date-format word's rules,
// and a picture of the Dates & Measures page for looking at.
#include "gvxmfc/prefs/preference_sheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/services.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/tests/support/left_open.h"
#include "platform/win/tests/support/test_home.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

namespace {

// ---- The main program as the sheet sees it: stored values and every write heard ----

struct Stored {
  // A code with no entry here answers 0. SetUp empties the whole record, but nothing empties it
  // between two Run calls of one test, so a second run sees what the first left.
  std::map<std::int32_t, std::intptr_t> reads;  // answers by request code
  std::map<int, std::string> labels;            // fact labels (kind 1) by slot
  // Both read and written by the sheet: a stored word is what the next run reads back.
  std::uint32_t word = 0;
  // Kept apart from `labels` on purpose: a stored text is not read back, so a second run in the
  // same test starts from the same labels again.
  std::map<int, std::string> label_writes;  // texts stored, by slot
  std::map<int, std::string> affixes;       // stored affixes, by number
  std::map<int, std::string> affix_writes;  // affixes stored, by number
  std::vector<std::int32_t> writes;         // codes of the storing requests, in order
  // Holds the arguments of the last store for a code, since a later one replaces them. Use count()
  // to ask whether a code was stored, because operator[] would add an empty entry.
  std::map<std::int32_t, std::vector<std::intptr_t>> written;  // arguments of each
};
// Global because `answer` is a free function with nowhere else to keep its state between calls.
Stored stored;

// A code listed here is recorded and never reaches the canned reads; a storing code left out would
// go unrecorded and be answered like a read. A page that gains a store therefore needs its code
// added here.
bool is_store(std::int32_t code) {
  static const std::int32_t codes[] = {77,  80,  81,  83,  85,  87,  89,  91,  93,  95,  97,
                                       99,  105, 107, 118, 121, 123, 140, 141, 143, 145, 147,
                                       149, 150, 115, 117, 130, 131, 132, 133, 134, 135, 137};
  for (std::int32_t c : codes) {
    if (c == code) return true;
  }
  return false;
}

// Plays every service at once. Stores are recorded first, then a few reads are worked out by code,
// and the rest come from `stored.reads`. Texts and buffers travel in the integer arguments and are
// cast back to pointers.
std::intptr_t answer(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  if (is_store(code)) {
    stored.writes.push_back(code);
    // Pointers among the arguments are kept as bare numbers here. The affix and label texts are
    // copied into strings just below, while the caller's buffer still exists.
    stored.written[code].assign(a->v, a->v + a->count);
    if (code == Prefs_SetDateFormat::code) stored.word = static_cast<std::uint32_t>(a->v[1]);
    if (code == Prefs_SetRefNumAffix::code) {
      stored.affix_writes[static_cast<int>(a->v[1])] = reinterpret_cast<const char*>(a->v[2]);
    }
    if (code == Prefs_SetLabelText::code) {
      stored.label_writes[static_cast<int>(a->v[1])] = reinterpret_cast<const char*>(a->v[3]);
    }
    return 1;
  }
  switch (code) {
    case Prefs_GetDateFormat::code:
      return stored.word;
    case DateSet::code:
      // Packs the three parts so that different dates give different values: 5, 3, 2 becomes
      // 0x50302.
      return (a->v[0] << 16) | (a->v[1] << 8) | a->v[2];
    case DateToStringFormat::code: {
      // The sample as the word orders it.
      char* buffer = reinterpret_cast<char*>(a->v[2]);
      const auto word = static_cast<std::uint32_t>(a->v[4]);
      // Looks at bit 0 alone, so the sample changes with the order but not with the month, day or
      // separator lists.
      std::snprintf(buffer, static_cast<std::size_t>(a->v[3]), "%s", (word & 1) ? "5.3" : "3.5");
      return 1;
    }
    case Prefs_GetLabelText::code: {
      const auto it = stored.labels.find(static_cast<int>(a->v[1]));
      // The buffer is left untouched here; the page has to go by the result and show its default
      // label.
      if (it == stored.labels.end()) return kMfcCopyNone;
      char* buffer = reinterpret_cast<char*>(a->v[3]);
      const auto size = static_cast<std::size_t>(a->v[4]);
      std::snprintf(buffer, size, "%s", it->second.c_str());
      // The terminator needs a place too: with a buffer of 10, nine characters come back whole and
      // ten come back cut.
      return it->second.size() < size ? kMfcCopyWhole : kMfcCopyCut;
    }
    case Fact_NameForm::code: {
      // A third argument of 6 asks for the LDS form; other values get the ordinary one.
      const bool lds = a->v[2] == 6;
      // Each entry is the ordinary form, then the LDS form. An empty second text means there is no
      // LDS form, which the page must answer by keeping the ordinary one. The texts are literals,
      // so the returned pointers stay valid after the call.
      static const std::map<std::intptr_t, std::pair<const char*, const char*>> forms = {
          {164, {"about", ""}},
          {165, {"abt.", ""}},
          {23, {"in", ""}},
          {83, {"Husband", "Sealed husband"}},
          {84, {"Wife", ""}},
          {163, {"Marriage", "Sealing"}},
          {162, {"Married", "Sealed"}}};
      const auto it = forms.find(a->v[1]);
      if (it == forms.end()) return reinterpret_cast<std::intptr_t>("");
      return reinterpret_cast<std::intptr_t>(lds ? it->second.second : it->second.first);
    }
    case Prefs_GetRefNumAffix::code: {
      const auto it = stored.affixes.find(static_cast<int>(a->v[1]));
      if (it == stored.affixes.end()) return kMfcCopyNone;
      char* buffer = reinterpret_cast<char*>(a->v[2]);
      const auto size = static_cast<std::size_t>(a->v[3]);
      std::snprintf(buffer, size, "%s", it->second.c_str());
      return it->second.size() < size ? kMfcCopyWhole : kMfcCopyCut;
    }
    case Number_ParseUnsigned::code: {
      const char* text = reinterpret_cast<const char*>(a->v[1]);
      char* end = nullptr;
      const unsigned long value = std::strtoul(text, &end, 10);
      // Refuses empty text and anything after the digits: "17a2" stops at the "a" and fails. The
      // output is not written on failure. "4096" parses, so refusing it is left to the page's own
      // range check.
      if (*text == '\0' || *end != '\0') return 0;
      *reinterpret_cast<std::uint32_t*>(a->v[0]) = static_cast<std::uint32_t>(value);
      return 1;
    }
    case Ini_GetBool::code:
      // Hands the third argument straight back, so the caller gets the value it passed in.
      return a->v[2];
    default: {
      const auto it = stored.reads.find(code);
      return it != stored.reads.end() ? it->second : 0;
    }
  }
}

// The same function fills all eight slots, so the request code alone decides the answer, whichever
// slot a page calls through.
MfcServiceTable table() {
  return MfcServiceTable{answer, answer, answer, answer, answer, answer, answer, answer};
}

// Gives null when the active window has no permanent CWnd object or is of another class, for
// instance while a message box is in front. Callers must test for that.
template <typename T>
T* Shown() {
  return dynamic_cast<T*>(CWnd::FromHandlePermanent(GetActiveWindow()));
}

class PreferenceSheetTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    stored = Stored{};
    main_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600, 400);
    SetActiveWindow(main_);
    // Keeps the text of each box for the tests to compare and answers it with OK, so a refused
    // value does not stall the script.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The answerer holds `this`, so it must be gone before the fixture is destroyed.
    set_message_box_answerer(nullptr);
    WindowTest::TearDown();
  }
  // Runs the sheet; each step runs when its modal loop runs dry.
  int Run(std::vector<std::function<void(CPreference*)>> steps) {
    // Shared rather than local because the idle handler keeps its own copy and is not removed when
    // Run returns. Sharing also lets the handler, whose captures are const, take steps off the
    // queue.
    auto queue =
        std::make_shared<std::deque<std::function<void(CPreference*)>>>(steps.begin(), steps.end());
    auto left_open = std::make_shared<LeftOpenCloser>();
    headless_set_idle_handler([queue, left_open] {
      CPreference* sheet = Shown<CPreference>();
      // The steps have run out but a modal loop is still idle, so the last step did not close the
      // sheet.
      if (queue->empty()) {
        (*left_open)("the script");
        return;
      }
      // Something other than the sheet is active. It is cancelled and the step stays queued, to be
      // tried again at the next idle.
      if (sheet == nullptr) {
        PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
        return;
      }
      // Taken off the queue before it runs: a step may start a modal loop of its own, and the idle
      // call from there must not run the same step again.
      auto next = std::move(queue->front());
      queue->pop_front();
      next(sheet);
    });
    // Lives on the stack, which is enough because the sheet is modal and has closed before this
    // returns. No family file is passed.
    DialogServices services{nullptr, table()};
    return PreferenceDialog(main_, &services);
  }
  static HWND Page(CPreference* sheet) { return sheet->GetActivePage()->m_hWnd; }
  static void Click(HWND page, int id) { SendDlgItemMessage(page, id, BM_CLICK, 0, 0); }
  // CB_SETCURSEL does not notify the parent, so the selection-change message a user's pick would
  // cause is sent by hand. Without it the page would never update its word.
  static void Pick(HWND page, int list, int index) {
    SendDlgItemMessage(page, list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(page, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(page, list)));
  }
  static std::string Text(HWND page, int id) {
    char buffer[300] = {};
    GetDlgItemText(page, id, buffer, sizeof buffer);
    return buffer;
  }
  // Posted, not sent, so the step finishes while the sheet's window still exists and the command
  // is handled once control is back in the modal loop.
  static void Press(int id) { PostMessage(GetActiveWindow(), WM_COMMAND, id, 0); }
  HWND main_ = nullptr;
  std::vector<std::string> boxes_;
};

// Positions in the sheet as SetActivePage takes them, which differ from the order of the page
// members in CPreference. Index 0 is the Editing page, the one first shown.
constexpr int kDates = 1;
constexpr int kPicture = 5;
constexpr int kSetup = 3;
constexpr int kLabels = 4;
constexpr int kRefNum = 6;

TEST(PreferenceWord, ListsSetTheirOwnBitsAndTheOrderClearsBitsOneAndTwo) {
  using namespace prefs_word;
  struct Case {
    std::uint32_t word, bits, data, after;
  };
  // Each result is the word with the list's bits cleared and the data put in. For 0xF000 with bits
  // 0x3000 and data 0x1000, clearing leaves 0xC000 and the pick makes it 0xD000.
  const Case cases[] = {
      {0xFFFFFFFF, kMonthBits, 0x08, 0xFFFFFFBF},  // "3": bit 3 on, bit 6 off
      {0x00000000, kMonthBits, 0x48, 0x00000048},  // "03"
      {0x00000030, kSeparatorBits, 0x10, 0x00000010},
      {0x00000080, kDayBits, 0x00, 0x00000000},
      {0x0000F000, kRangePrefixBits, 0x1000, 0x0000D000},
      {0x0000F000, kRangeConnectorBits, 0x8000, 0x0000B000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Pick(c.word, c.bits, c.data), c.after) << std::hex << c.word;
  // Bits 0-2 are cleared before the order goes in: 0xF06 drops to 0xF00, then bit 0 makes it
  // 0xF01. Bits 8-11 pass through.
  EXPECT_EQ(WithOrder(0x00000F06, true), 0x00000F01u);
  EXPECT_EQ(WithOrder(0x00000F07, false), 0x00000F00u);
  // The index each list shows for a word.
  EXPECT_EQ(MonthIndex(0x48), 3);
  // The month bits are not adjacent and do not count in numeric order: bit 6 adds 1 to the index
  // and bit 3 adds 2, so 0x40 is index 1 and 0x08 is index 2.
  EXPECT_EQ(MonthIndex(0x40), 1);
  EXPECT_EQ(MonthIndex(0x08), 2);
  EXPECT_EQ(SeparatorIndex(0x30), 3);
  EXPECT_EQ(DayIndex(0x80), 1);
  EXPECT_EQ(RangePrefixIndex(0x2000), 2);
  EXPECT_EQ(RangeConnectorIndex(0xC000), 3);
}

TEST_F(PreferenceSheetTest, OkAtOnceStoresOnlyTheEditingPageAndCancelStoresNothing) {
  EXPECT_EQ(Run({[](CPreference*) { Press(IDCANCEL); }}), IDCANCEL);
  EXPECT_TRUE(stored.writes.empty());
  // Set to a value other than the default 0, so that the write of 91 shows the box was really read
  // and not just left off.
  stored.reads[mfcreq::Prefs_GetFastfieldSources::code] = 1;
  EXPECT_EQ(Run({[](CPreference*) { Press(IDOK); }}), IDOK);
  // Compared as a whole list, so both the order of the Editing page's stores and the absence of
  // other pages' stores are checked.
  const std::vector<std::int32_t> editing = {77, 80, 81, 83, 85, 87, 89, 91, 93, 95, 97};
  EXPECT_EQ(stored.writes, editing) << "pages never shown write nothing";
  EXPECT_EQ(stored.written[91][1], 1) << "the Fastfields-for-sources box went back as it came";
  EXPECT_EQ(stored.written[89][1], 0);
}

TEST_F(PreferenceSheetTest, TheDateWordKeepsItsHiddenBitsThroughOrderDefaultsAndOk) {
  // Hidden bits 0xABCD0F00, stray order bits 0x06, then one value for each list: month 0x48 is
  // index 3, separator 0x20 index 2, and day 0x80, prefix 0x1000 and connector 0x4000 index 1
  // each.
  stored.word = 0xABCD0F00 | 0x06 | 0x48 | 0x20 | 0x80 | 0x1000 | 0x4000;
  std::string sample_mdy, sample_dmy;
  Run({[](CPreference* s) { s->SetActivePage(kDates); },
       [&](CPreference* s) {
         HWND page = Page(s);
         EXPECT_EQ(SendDlgItemMessage(page, 1268, CB_GETCURSEL, 0, 0), 3);
         EXPECT_EQ(SendDlgItemMessage(page, 1274, CB_GETCURSEL, 0, 0), 2);
         EXPECT_EQ(SendDlgItemMessage(page, 1275, CB_GETCURSEL, 0, 0), 1);
         EXPECT_EQ(SendDlgItemMessage(page, 1276, CB_GETCURSEL, 0, 0), 1);
         EXPECT_EQ(SendDlgItemMessage(page, 1324, CB_GETCURSEL, 0, 0), 1);
         sample_mdy = Text(page, 1336);
         // Also drops the stray 0x06, since storing the order clears bits 0-2 before setting bit
         // 0.
         Click(page, 1323);  // DMY
         sample_dmy = Text(page, 1336);
         Pick(page, 1275, 0);  // day "5"
         Press(IDOK);
       }});
  EXPECT_EQ(sample_mdy, "3.5");
  EXPECT_EQ(sample_dmy, "5.3") << "the sample follows the order";
  // The starting word without 0x06 and 0x80, plus bit 0 for day-month-year.
  EXPECT_EQ(stored.word, (0xABCD0F00u | 0x01 | 0x48 | 0x20 | 0x1000 | 0x4000));

  // Only the list of codes is emptied. The word carries over, so the second run starts with bit 0
  // set and shows that the defaults clear it.
  stored.writes.clear();
  Run({[](CPreference* s) { s->SetActivePage(kDates); },
       [](CPreference* s) {
         Click(Page(s), 1113);  // Use Defaults
         EXPECT_EQ(Text(Page(s), 1328), "1752");
         Press(IDOK);
       }});
  EXPECT_EQ(stored.word, 0xABCD0F00u) << "defaults keep bits 8-11 and 16-31 only";
  EXPECT_EQ(stored.written[105][1], 1) << "English";
  EXPECT_EQ(stored.written[107][1], 1752);
}

TEST_F(PreferenceSheetTest, TheCutoffYearIsCheckedOnLeavingAndOnOk) {
  struct Case {
    const char* typed;
    bool accepted;
  };
  // Both ends of the range, the first value past it, and two texts that do not parse as a number.
  const Case cases[] = {{"0", true}, {"4095", true}, {"4096", false}, {"", false}, {"17a2", false}};
  for (const Case& c : cases) {
    boxes_.clear();
    stored.writes.clear();
    bool left = false;
    Run({[](CPreference* s) { s->SetActivePage(kDates); },
         [&](CPreference* s) {
           SetDlgItemText(Page(s), 1328, c.typed);
           // Changing page asks the page being left first. If it refuses, the active index stays
           // on Dates & Measures, and that is how refusal is detected.
           s->SetActivePage(0);
           left = s->GetActiveIndex() == 0;
           // A refused year would hold up OK as well, so the sheet is closed with Cancel, which
           // does not check the page.
           if (!left) Press(IDCANCEL);
           if (left) Press(IDOK);
         }});
    EXPECT_EQ(left, c.accepted) << c.typed;
    EXPECT_EQ(boxes_.empty(), c.accepted) << c.typed;
    if (!c.accepted) {
      ASSERT_FALSE(boxes_.empty());
      EXPECT_EQ(boxes_[0], "The cutoff year must be between 0 and 4095.");
    }
  }
}

TEST_F(PreferenceSheetTest, DateLabelsAreStoredOnlyWhenEditedAndALongOneIsNeverCut) {
  // Long enough to show that the page holds and shows a long label in full.
  const std::string long_label(80, 'x');
  stored.labels[18] = "circa";
  stored.labels[19] = long_label;
  bool read_only = true;
  Run({[](CPreference* s) { s->SetActivePage(kDates); },
       [&](CPreference* s) {
         HWND page = Page(s);
         EXPECT_EQ(Text(page, 1329), "circa");
         EXPECT_EQ(Text(page, 1330), long_label) << "shown whole";
         EXPECT_EQ(Text(page, 1331), "in") << "no stored label: the default";
         read_only = (GetWindowLong(GetDlgItem(page, 1330), GWL_STYLE) & ES_READONLY) != 0;
         SetDlgItemText(page, 1329, "ca.");
         Press(IDOK);
       }});
  EXPECT_FALSE(read_only) << "a label the page holds whole can be edited";
  EXPECT_EQ(stored.label_writes, (std::map<int, std::string>{{18, "ca."}}))
      << "labels left as they were are not written back";

  // The stored labels are still "circa" and the long one, as writes are not read back. Both differ
  // from the defaults and are stored; the third field already shows its default "in" and is not.
  stored.label_writes.clear();
  Run({[](CPreference* s) { s->SetActivePage(kDates); },
       [](CPreference* s) {
         Click(Page(s), 1113);
         Press(IDOK);
       }});
  EXPECT_EQ(stored.label_writes, (std::map<int, std::string>{{18, "about"}, {19, "abt."}}))
      << "Use Defaults stores the defaults, which removes the stored labels";
}

TEST_F(PreferenceSheetTest, PictureLevelsMapToButtonsAndAnOutOfRangeValueIsKept) {
  struct Case {
    std::intptr_t level, resolution;
    int level_button, resolution_button;
  };
  // The button for a level is 1354 minus the level, so 9 is 1345; for a resolution it is 1354 plus
  // the value, so 6 is 1360. Level 12 and resolution 9 have no button, hence 0.
  const Case cases[] = {{2, 2, 1352, 1356}, {0, 1, 1354, 1355}, {9, 6, 1345, 1360}, {12, 9, 0, 0}};
  for (const Case& c : cases) {
    stored.reads[mfcreq::Prefs_GetPictureCompression::code] = c.level;
    stored.reads[mfcreq::Prefs_GetPhotoCdResolution::code] = c.resolution;
    stored.written.clear();
    int checked_level = 0;
    int checked_resolution = 0;
    Run({[](CPreference* s) { s->SetActivePage(kPicture); },
         [&](CPreference* s) {
           for (int id = 1345; id <= 1354; ++id) {
             if (IsDlgButtonChecked(Page(s), id) == BST_CHECKED) checked_level = id;
           }
           for (int id = 1355; id <= 1360; ++id) {
             if (IsDlgButtonChecked(Page(s), id) == BST_CHECKED) checked_resolution = id;
           }
           Press(IDOK);
         }});
    EXPECT_EQ(checked_level, c.level_button) << c.level;
    EXPECT_EQ(checked_resolution, c.resolution_button) << c.resolution;
    // Holds for 12 too: with no button checked, the page writes back the value it read.
    EXPECT_EQ(stored.written[121][1], c.level) << "stored as read";
    EXPECT_EQ(stored.written[123][1], c.resolution);
    EXPECT_EQ(stored.written[77][2] != 0, true) << "JPEG compression stays on";
  }
}

TEST_F(PreferenceSheetTest, MixedHelpStatesChangeNothingAndStarsAreLimited) {
  // State 2 is the mixed one, shown as an indeterminate box.
  stored.reads[mfcreq::HelpPrefs_BubbleState::code] = 2;
  stored.reads[mfcreq::HelpPrefs_CueCardState::code] = 2;
  // Out-of-range star counts are pulled to the nearest limit instead of refused: 0 is stored as 1
  // and 9 as 5.
  for (const auto& [typed, kept] : std::vector<std::pair<const char*, int>>{{"0", 1}, {"9", 5}}) {
    stored.writes.clear();
    stored.written.clear();
    bool clicked_mixed_off = false;
    // The second step copies `typed` by name because C++17 does not let a lambda capture a
    // structured binding by reference.
    Run({[](CPreference* s) { s->SetActivePage(kSetup); },
         [&, typed = typed](CPreference* s) {
           HWND page = Page(s);
           EXPECT_EQ(IsDlgButtonChecked(page, 1107), static_cast<UINT>(BST_INDETERMINATE));
           Click(page, 1108);
           clicked_mixed_off = IsDlgButtonChecked(page, 1108) == BST_UNCHECKED;
           SetDlgItemText(page, 1374, typed);
           Press(IDOK);
         }});
    EXPECT_TRUE(clicked_mixed_off) << "a click on the mixed state gives off";
    EXPECT_EQ(stored.written.count(140), 0u) << "untouched mixed bubble help stores nothing";
    // Stops the test before the next line would index into an empty argument list.
    ASSERT_EQ(stored.written.count(141), 1u);
    EXPECT_EQ(stored.written[141][0], 0);
    EXPECT_EQ(stored.written[149][2], kept) << typed;
  }
}

TEST_F(PreferenceSheetTest, TitlesAndLdsLabelsShowTheirDefaultsAndStoreOnlyWhatChanged) {
  // Needed for OK to work: an unset age reads as 0, which the page refuses.
  stored.reads[mfcreq::Prefs_GetChildAgeLimit::code] = 13;
  std::vector<std::string> titles, ordinary, lds;
  bool lds_edits_disabled = false;
  Run({[](CPreference* s) { s->SetActivePage(kLabels); },
       [&](CPreference* s) {
         HWND page = Page(s);
         for (int id : {1337, 1338, 1339, 1341, 1342, 1343}) titles.push_back(Text(page, id));
         for (int id : {1330, 1331, 1332, 1333}) ordinary.push_back(Text(page, id));
         Click(page, 1107);
         for (int id : {1330, 1331, 1332, 1333}) lds.push_back(Text(page, id));
         lds_edits_disabled = !IsWindowEnabled(GetDlgItem(page, 1330));
         // Back to the ordinary labels before OK, so the final state equals what was read and no
         // label should be stored.
         Click(page, 1107);
         Press(IDOK);
       }});
  EXPECT_EQ(titles, (std::vector<std::string>{"Mr.", "Mr.", "", "Mrs.", "Ms.", ""}));
  EXPECT_EQ(ordinary, (std::vector<std::string>{"Husband", "Wife", "Marriage", "Married"}));
  EXPECT_EQ(lds, (std::vector<std::string>{"Sealed husband", "Wife", "Sealing", "Sealed"}))
      << "a field without an LDS form keeps its ordinary one";
  EXPECT_TRUE(lds_edits_disabled);
  EXPECT_TRUE(stored.label_writes.empty()) << "nothing changed, nothing stored";
  ASSERT_EQ(stored.written[117].size(), 2u) << "the LDS flag is stored";
  EXPECT_EQ(stored.written[117][1], 0);
  EXPECT_EQ(stored.written[115][1], 13);

  // Longer than the ordinary texts and never touched in the run, so it must not turn up among the
  // writes, whole or cut.
  stored.labels[16] = std::string(60, 'm');
  Run({[](CPreference* s) { s->SetActivePage(kLabels); },
       [](CPreference* s) {
         SetDlgItemText(Page(s), 1341, "Dame");
         Press(IDOK);
       }});
  EXPECT_EQ(stored.label_writes, (std::map<int, std::string>{{3, "Dame"}}))
      << "the long marriage label went untouched";
}

TEST_F(PreferenceSheetTest, TheChildrensAgeMustLieBetweenOneAndNinetyNine) {
  struct Case {
    const char* typed;
    bool accepted;
  };
  // Control ids repeat between pages: 1328 is the children's age here but the cutoff year on Dates
  // & Measures.
  for (const Case& c : {Case{"0", false}, Case{"", false}, Case{"1", true}, Case{"99", true}}) {
    boxes_.clear();
    bool left = false;
    Run({[](CPreference* s) { s->SetActivePage(kLabels); },
         [&](CPreference* s) {
           SetDlgItemText(Page(s), 1328, c.typed);
           s->SetActivePage(0);
           left = s->GetActiveIndex() == 0;
           // Cancel closes the sheet whether or not the page was left, so both outcomes end the
           // same way.
           Press(IDCANCEL);
         }});
    EXPECT_EQ(left, c.accepted) << c.typed;
    EXPECT_EQ(boxes_.empty(), c.accepted) << c.typed;
  }
}

TEST_F(PreferenceSheetTest, ReferenceNumberGroupsEnableByTheirBoxAndChoice) {
  stored.reads[mfcreq::Prefs_GetIndRefNumAuto::code] = 1;
  stored.reads[mfcreq::Prefs_GetIndRefNumPrefix::code] = 1;
  // Affix 0 is the individuals' prefix and 1 their suffix, which has no entry and so starts out
  // empty.
  stored.affixes = {{0, "AB"}, {2, "M"}};
  // Each flag starts opposite to what is expected, so a step that never ran makes the test fail.
  bool prefix_on = false, suffix_on = true, after_uncheck = true, marriage_radios = true;
  Run({[](CPreference* s) { s->SetActivePage(kRefNum); },
       [&](CPreference* s) {
         HWND page = Page(s);
         EXPECT_EQ(IsDlgButtonChecked(page, 1357), static_cast<UINT>(BST_CHECKED));
         EXPECT_EQ(IsDlgButtonChecked(page, 1361), static_cast<UINT>(BST_CHECKED))
             << "numbers only when neither prefix nor suffix";
         EXPECT_EQ(Text(page, 1359), "AB");
         prefix_on = IsWindowEnabled(GetDlgItem(page, 1359));
         suffix_on = IsWindowEnabled(GetDlgItem(page, 1360));
         marriage_radios = IsWindowEnabled(GetDlgItem(page, 1362));
         Click(page, 1107);
         after_uncheck =
             IsWindowEnabled(GetDlgItem(page, 1359)) || IsWindowEnabled(GetDlgItem(page, 1360));
         // Checked again so that OK stores the individuals' numbering as on.
         Click(page, 1107);
         // Setting the text works although the suffix field is disabled. The edit is stored as
         // affix 1 even though the suffix choice itself is stored as 0.
         SetDlgItemText(page, 1360, "x");
         Press(IDOK);
       }});
  EXPECT_TRUE(prefix_on);
  EXPECT_FALSE(suffix_on);
  EXPECT_FALSE(marriage_radios) << "marriages are off";
  EXPECT_FALSE(after_uncheck) << "unchecking Individuals disables both affixes";
  EXPECT_EQ(stored.written[130][1], 1);
  EXPECT_EQ(stored.written[132][1], 1);
  EXPECT_EQ(stored.written[133][1], 0);
  EXPECT_EQ(stored.affix_writes, (std::map<int, std::string>{{1, "x"}}))
      << "affixes left as read are not rewritten";
}

TEST_F(PreferenceSheetTest, EachPageRendersForLookingAt) {
  stored.word = 0x1;
  // GENVORA_HOME must be set before this runs; the pictures go into a folder below it.
  const auto folder = std::filesystem::path(std::getenv("GENVORA_HOME")) / "preferences_png";
  std::filesystem::create_directories(folder);
  for (const auto& [index, name] : std::vector<std::pair<int, std::string>>{{kDates, "dates"},
                                                                            {kLabels, "labels"},
                                                                            {kPicture, "picture"},
                                                                            {kRefNum, "refnum"},
                                                                            {kSetup, "setup"}}) {
    const std::string path = (folder / (name + ".png")).string();
    bool saved = false;
    Run({[index = index](CPreference* s) { s->SetActivePage(index); },
         [&](CPreference* s) {
           // Paints at once, so the picture is not taken before the newly shown page has been
           // drawn.
           UpdateWindow(s->m_hWnd);
           saved = window_save_png(s->m_hWnd, path.c_str());
           Press(IDCANCEL);
         }});
    EXPECT_TRUE(saved) << name;
    EXPECT_TRUE(std::filesystem::exists(path)) << name;
  }
}

}  // namespace
