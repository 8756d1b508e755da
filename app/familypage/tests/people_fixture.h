// The People menu's commands on the Family Page, run as the user runs them: a family file built
// with the record layer and opened on the page, the command sent through the frame's command
// road with a field in focus, message boxes answered from a list and the Index of Individuals
// answered from inside its loop.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/familypage/ind_ndx.h"
#include "app/familypage/tests/fpage_fixture.h"
#include "app/records/marriage.h"
#include "platform/win/timer.h"

namespace fpage_test {

// Dialogs answered as they come: each waits for the active window to be the dialog holding its
// control, then acts on it. A timer polls, so that loops running before a dialog opens (a
// progress box's) do not take the answers first.
struct Answer {
  int control;
  std::function<void(HWND)> act;
};
inline std::deque<Answer> pending;
inline constexpr std::uintptr_t kPollTimer = 1;
inline LRESULT poller(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_TIMER) return DefWindowProc(window, message, wparam, lparam);
  if (pending.empty()) {
    KillTimer(window, kPollTimer);
    return 0;
  }
  HWND d = GetActiveWindow();
  if (d == nullptr || GetDlgItem(d, pending.front().control) == nullptr) return 0;
  const Answer answer = pending.front();
  pending.pop_front();
  answer.act(d);
  return 0;
}
inline void Expect(std::vector<Answer> answers) {
  static HWND window = nullptr;
  if (window == nullptr || !IsWindow(window)) {
    window = Wnd_Create(0, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, poller, nullptr);
  }
  pending.assign(answers.begin(), answers.end());
  SetTimer(window, kPollTimer, 10, nullptr);
}
// Picks the first individual whose index row begins with the text, then OK.
inline Answer Pick(const std::string& text) {
  return {kIndNdxNameBox, [text](HWND d) {
            SetDlgItemText(d, kIndNdxNameBox, text.c_str());
            press(d, IDOK);
          }};
}

class FamilyPagePeopleTest : public fpage_test::FamilyPageFixture {
 protected:
  static void SetUpTestSuite() {
    FamilyPageFixture::SetUpTestSuite();
    // The picker's row list, which gvx registers at start-up.
    IndNdx_Register();
  }
  // A file of its own, built with the record layer, then opened on the page.
  FamilyFile* Build(const char* name) {
    path_ = Path(name);
    FamilyFile* file = DB_CreateDefault(path_.c_str());
    EXPECT_NE(file, nullptr);
    return file;
  }
  void Open(FamilyFile* file) {
    DB_Close(file);
    OpenFile(path_);
    ASSERT_NE(Record(), nullptr);
    Pump();
  }
  static std::uint32_t Person(FamilyFile* file, int sex, const std::string& name,
                              const char* born = nullptr) {
    const std::uint32_t id = Fam_NewIndividual(file, sex);
    std::string text = name;
    Ind_SetFieldFromText(file, id, IND_NAME, 0, text.data(), nullptr, 0);
    if (born != nullptr) {
      std::string date = born;
      Ind_SetFieldFromText(file, id, IND_DATE_0, 0, date.data(), nullptr, 0);
    }
    return id;
  }
  static std::uint32_t Couple(FamilyFile* file, std::uint32_t husband, std::uint32_t wife) {
    const std::uint32_t m = Fam_NewMarriage(file);
    if (husband != 0) Fam_AttachSpouse(file, husband, m, 1, 0);
    if (wife != 0) Fam_AttachSpouse(file, wife, m, 0, 0);
    return m;
  }
  static void Child(FamilyFile* file, std::uint32_t m, std::uint32_t child,
                    std::uint8_t relation = kParentLinkNatural) {
    Mrg_InsertChild(file, m, relation, child, 0, 0);
  }
  // Shows a couple with the focus in a field; the rows begin at child `first`.
  void Show(std::uint32_t m, int field, int first = 1) {
    FamPageState* r = Record();
    FamPage_SetCurrent(r, m, 0, 0, false, true, field);
    Pump();
    if (first != 1) {
      FamPage_ScrollChildren(r, 0, true, first, false);
      Pump();
    }
    Focus(field);
  }
  void Run(int command, std::vector<int> answers = {}) {
    boxes_.clear();
    answers_ = {answers.begin(), answers.end()};
    Command(command);
    Pump();
  }
  std::string Said() const {
    std::string all;
    for (const std::string& box : boxes_) all += box + "|";
    return all;
  }
  void UndoStep() {
    Command(120);
    Pump();
  }
  // Commits, closes the file and runs the checker over it: it must find nothing.
  void CloseAndCheck() {
    Focus(kFpHusbandName);
    Undo_Begin(File(), 0);
    Command(670);
    Pump();
    EXPECT_EQ(CheckerFindings(path_), std::vector<std::string>{});
  }
  std::string path_;
};

}  // namespace fpage_test
