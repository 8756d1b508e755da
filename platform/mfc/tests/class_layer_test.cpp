// The class layer through real dialogs made from the fixture templates: message maps routing
// commands, notifications and reflected notifications; modal runs with their results, owners and
// refusals; data exchange in both directions; the handle map; property sheets and wizards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/app.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/data_exchange.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/property_sheet.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

namespace {

// Drives dialogs, message maps, the handle map and property sheets through real windows and checks
// which object hears what. Handlers append lines to this shared log, and tests compare it with the
// expected order. Modal tests queue their steps with Script before DoModal; the idle handler then
// runs one step each time the loop has no message left, and a step ends the dialog with a command.
// SetUp clears the log between tests, but a test that compares it for several cases has to clear
// it for each.
std::vector<std::string> heard;

// A combo box that handles its own selection change (reflected from the parent).
class SelfAwareCombo : public CComboBox {
 public:
  void OnSelChange() { heard.push_back("combo:selchange"); }
  // Answers 5 where the dialog's handler answers 9, so the result of SendMessage tells which
  // object took the notification.
  void OnClicked(NMHDR* header, LRESULT* result) {
    heard.push_back("combo:notify " + std::to_string(header->idFrom));
    *result = 5;
  }
  HBRUSH CtlColor(HDC, UINT type) {
    heard.push_back("combo:ctlcolor " + std::to_string(type));
    // A made-up value and not a real brush; the test just compares it with the message's result.
    return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(0x1234));
  }
  // Ends in a private section, so public members have to stand above it.
  DECLARE_MESSAGE_MAP()
};
// Reflected entries carry no control id, the object being the control itself. Their key is
// WM_REFLECT_BASE plus the message: for WM_COMMAND, 0xBC00 + 0x0111 = 0xBD11.
BEGIN_MESSAGE_MAP(SelfAwareCombo, CComboBox)
ON_CBN_SELCHANGE_REFLECT(&SelfAwareCombo::OnSelChange)
ON_NOTIFY_REFLECT(static_cast<UINT>(-2), &SelfAwareCombo::OnClicked)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class PersonDlg : public CDialog {
 public:
  explicit PersonDlg(CWnd* parent = nullptr) : CDialog(100, parent) {}
  std::string name = "Ann";
  // An index into the radio group that starts at control 102: 0 is 102, 1 is 103, and -1 means
  // that none is checked.
  int sex = 1;
  // The check box state as a number: 0 unchecked, 1 checked, 2 indeterminate.
  int living = 2;
  SelfAwareCombo combo;
  std::function<BOOL(MSG*)> pre_translate;

  // One function for both directions: it fills the controls from the members at init and reads
  // them back on OK. The length check has to follow the DDX_Text of the same field, because a
  // refusal puts the focus on the control exchanged last.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 101, name);
    DDV_MaxChars(dx, name, 10);
    DDX_Radio(dx, 102, sex);
    DDX_Check(dx, 105, living);
    DDX_Control(dx, 106, combo);
  }
  BOOL OnInitDialog() override {
    // Has to come first: it runs the exchange that binds combo to control 106, and before that
    // AddString has no window to fill.
    CDialog::OnInitDialog();
    combo.AddString("Smith");
    combo.AddString("Jones");
    heard.push_back("init");
    return TRUE;
  }
  void OnOK() override {
    // Logged before the base class saves and closes, so a refused OK leaves its line too.
    heard.push_back("ok");
    CDialog::OnOK();
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // A test's hook sees the message before the base class does its keyboard handling; TRUE takes
    // the message out of the loop.
    if (pre_translate && pre_translate(msg)) return TRUE;
    return CDialog::PreTranslateMessage(msg);
  }
  void OnLookUp() { heard.push_back("lookup"); }
  void OnLookUpNotify(NMHDR*, LRESULT* result) {
    heard.push_back("dialog:notify");
    *result = 9;
  }
  // Mapped for the same notification the combo box reflects to itself. Its line in the log would
  // mean that the parent had been asked as well.
  void OnComboChange() { heard.push_back("dialog:selchange"); }
  LRESULT OnPrivate(WPARAM wparam, LPARAM lparam) {
    heard.push_back("private " + std::to_string(wparam) + "," + std::to_string(lparam));
    return 77;
  }
  DECLARE_MESSAGE_MAP()
};
// A command not listed here, such as IDOK, is looked up next in CDialog's table through the base
// map pointer.
BEGIN_MESSAGE_MAP(PersonDlg, CDialog)
ON_BN_CLICKED(107, &PersonDlg::OnLookUp)
ON_NOTIFY(static_cast<UINT>(-2), 107, &PersonDlg::OnLookUpNotify)
ON_CBN_SELCHANGE(106, &PersonDlg::OnComboChange)
ON_MESSAGE(WM_USER + 25, &PersonDlg::OnPrivate)
END_MESSAGE_MAP()

class ClassLayerTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    heard.clear();
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 500, 400);
    // A dialog made without a parent takes the active window as its owner, so the tests start from
    // a known one.
    SetActiveWindow(owner_);
    // A real box would wait for a user. This one notes its caption and text and answers IDOK at
    // once.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR caption, UINT) {
      boxes_.push_back(std::string(caption) + ": " + text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The answerer captures this, so it has to go before the fixture does.
    set_message_box_answerer(nullptr);
    CWnd::DeleteTempMap();
    WindowTest::TearDown();
  }
  // Each time the modal loop runs dry the next step runs; a loop still open after the last step
  // fails the test and is cancelled.
  void Script(std::deque<std::function<void()>> steps) {
    steps_ = std::move(steps);
    // Runs when no message is left, so a step finds the effects of the messages before it already
    // in place.
    headless_set_idle_handler([this] {
      if (steps_.empty()) {
        ADD_FAILURE() << "a dialog is still open when the script has run out";
        HWND active = GetActiveWindow();
        // EndDialog ends a dialog, and the posted IDCANCEL gives a property sheet its way out.
        // Without them DoModal would not return and the test run would hang.
        EndDialog(active, IDCANCEL);
        PostMessage(active, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      // Taken off the queue before it runs, since a step that opens a loop of its own comes back
      // into this handler and must not find itself there again.
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
    });
  }
  // Sends what a button sends when clicked: its id in the low word, BN_CLICKED (0) in the high
  // word and its handle in lparam. Because the message is sent and not posted, the handler has
  // finished when this returns.
  static void Click(int id) {
    SendMessage(GetActiveWindow(), WM_COMMAND, static_cast<WPARAM>(id),
                reinterpret_cast<LPARAM>(GetDlgItem(GetActiveWindow(), id)));
  }
  HWND owner_ = nullptr;
  std::deque<std::function<void()>> steps_;
  std::vector<std::string> boxes_;
};

TEST_F(ClassLayerTest, MessageMapsRouteCommandsMessagesAndReflectedNotifications) {
  PersonDlg dialog;
  // Made modeless, so messages can be sent straight to it without a modal loop or a script.
  ASSERT_TRUE(dialog.Create(100, CWnd::FromHandle(owner_)));
  ASSERT_NE(dialog.combo.m_hWnd, nullptr) << "DDX_Control binds the combo box at init";
  EXPECT_EQ(CWnd::FromHandlePermanent(dialog.combo.m_hWnd), &dialog.combo);

  // A button's click reaches the dialog's handler.
  SendDlgItemMessage(dialog.m_hWnd, 107, BM_CLICK, 0, 0);
  // The combo box's selection change goes to the combo's own object; the dialog's entry for the
  // same notification does not run.
  SendMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(106, CBN_SELCHANGE),
              reinterpret_cast<LPARAM>(dialog.combo.m_hWnd));
  // A private message with its parameters and its answer.
  EXPECT_EQ(SendMessage(dialog.m_hWnd, WM_USER + 25, 3, 4), 77);
  // Notifications: the combo's own goes back to the combo, the button's to the dialog's entry.
  NMHDR from_combo{dialog.combo.m_hWnd, 106, static_cast<UINT>(-2)};
  EXPECT_EQ(SendMessage(dialog.m_hWnd, WM_NOTIFY, 106, reinterpret_cast<LPARAM>(&from_combo)), 5);
  NMHDR from_button{dialog.GetDlgItemHandle(107), 107, static_cast<UINT>(-2)};
  EXPECT_EQ(SendMessage(dialog.m_hWnd, WM_NOTIFY, 107, reinterpret_cast<LPARAM>(&from_button)), 9);
  // The combo answers for its own colours.
  EXPECT_EQ(SendMessage(dialog.m_hWnd, WM_CTLCOLORLISTBOX, 0,
                        reinterpret_cast<LPARAM>(dialog.combo.m_hWnd)),
            0x1234);
  // The dialog's own "dialog:selchange" has to be missing. The 2 at the end is CTLCOLOR_LISTBOX,
  // the control type that goes with WM_CTLCOLORLISTBOX.
  EXPECT_EQ(heard,
            (std::vector<std::string>{"init", "lookup", "combo:selchange", "private 3,4",
                                      "combo:notify 106", "dialog:notify", "combo:ctlcolor 2"}));

  // A command nobody maps goes on to the window's own procedure, unharmed.
  SendMessage(dialog.m_hWnd, WM_COMMAND, 4242, 0);
  EXPECT_TRUE(IsWindow(dialog.m_hWnd));

  // IDOK is in the base class's map and reaches the override.
  heard.clear();
  SendMessage(dialog.m_hWnd, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(heard, (std::vector<std::string>{"ok"}));
  // Copied because DestroyWindow clears m_hWnd, and the checks below still need the old handle.
  HWND window = dialog.m_hWnd;
  dialog.DestroyWindow();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
}

TEST_F(ClassLayerTest, DoModalEndsWithTheResultAndExchangesDataBothWays) {
  PersonDlg dialog(CWnd::FromHandle(owner_));
  dialog.sex = 1;
  dialog.living = 2;
  std::string shown;
  // Starts at a value that no button state has, as does shown_living, so a step that did not run
  // cannot pass.
  int shown_sex_checked = -1;
  UINT shown_living = 99;
  HWND dialog_owner = nullptr;
  Script({[&] {
    HWND d = GetActiveWindow();
    char text[32] = {};
    GetDlgItemText(d, 101, text, sizeof text);
    shown = text;
    shown_sex_checked = static_cast<int>(IsDlgButtonChecked(d, 103));
    shown_living = IsDlgButtonChecked(d, 105);
    dialog_owner = GetWindow(d, GW_OWNER);
    SetDlgItemText(d, 101, "Beatrice");
    // Picks 104, the third button of the group, which comes back as index 2 in dialog.sex.
    CheckRadioButton(d, 102, 104, 104);
    CheckDlgButton(d, 105, BST_CHECKED);
    Click(IDOK);
  }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(shown, "Ann");
  EXPECT_EQ(shown_sex_checked, BST_CHECKED) << "index 1 checks the second radio button";
  EXPECT_EQ(shown_living, BST_INDETERMINATE);
  EXPECT_EQ(dialog_owner, owner_);
  EXPECT_EQ(dialog.name, "Beatrice");
  EXPECT_EQ(dialog.sex, 2);
  EXPECT_EQ(dialog.living, 1);
  EXPECT_EQ(dialog.m_hWnd, nullptr) << "the dialog is gone after DoModal";
  // The modal run disables its owner; left that way, the owner would take no more input.
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(ClassLayerTest, ATooLongTextIsRefusedAndTheDialogStaysOpen) {
  PersonDlg dialog(CWnd::FromHandle(owner_));
  bool open_after_refusal = false;
  HWND focus_after_refusal = nullptr;
  HWND name_edit = nullptr;
  LRESULT limit = 0;
  Script({[&] {
            HWND d = GetActiveWindow();
            name_edit = GetDlgItem(d, 101);
            // The control's limit was set by DDV_MaxChars at init, so it should be the 10 given
            // there.
            limit = SendMessage(name_edit, EM_GETLIMITTEXT, 0, 0);
            // The control's limit is the first guard; text set by a program passes it.
            SetWindowText(name_edit, "Bartholomew Jr");
            // No radio button checked: the group saves -1.
            CheckRadioButton(d, 102, 104, 0);
            // Has 14 characters to save where 10 are allowed, so the exchange stops with a message
            // box and the dialog stays open.
            Click(IDOK);
            open_after_refusal = IsWindow(d) && IsWindowVisible(d);
            focus_after_refusal = GetFocus();
            // Gives the loop a message to handle, so that it runs dry once more and the second
            // step gets its turn.
            PostMessage(d, WM_NULL, 0, 0);
          },
          [&] {
            SetWindowText(name_edit, "Bart");
            Click(IDOK);
          }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(limit, 10);
  // One box in all: the second OK, with four characters, passes without complaint.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("no more than 10 characters"), std::string::npos) << boxes_[0];
  EXPECT_TRUE(open_after_refusal);
  EXPECT_EQ(focus_after_refusal, name_edit);
  EXPECT_EQ(dialog.name, "Bart");
  EXPECT_EQ(dialog.sex, -1);
}

TEST_F(ClassLayerTest, CancelLeavesTheMembersAndPreTranslateSeesKeysFirst) {
  PersonDlg dialog(CWnd::FromHandle(owner_));
  int f5_seen = 0;
  dialog.pre_translate = [&](MSG* msg) {
    // Counts the key going down and not its release, so one full press makes 1.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F5) {
      ++f5_seen;
      return TRUE;
    }
    return FALSE;
  };
  Script({[&] {
            SetDlgItemText(GetActiveWindow(), 101, "Changed");
            input_key(VK_F5, true);
            input_key(VK_F5, false);
          },
          [&] {
            // Escape goes through the dialog keyboard interface to IDCANCEL.
            input_key(VK_ESCAPE, true);
            input_key(VK_ESCAPE, false);
          }});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(f5_seen, 1);
  // Cancel does no exchange, so the text typed into the control does not reach the member.
  EXPECT_EQ(dialog.name, "Ann");
}

TEST_F(ClassLayerTest, WithoutAParentTheActiveWindowOwnsTheDialog) {
  HWND other = Make("other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 300, 200);
  // Takes the active place from owner_, so the owner found below can only have come from the
  // active window.
  SetActiveWindow(other);
  PersonDlg dialog;
  HWND dialog_owner = nullptr;
  bool other_disabled = false;
  Script({[&] {
    dialog_owner = GetWindow(GetActiveWindow(), GW_OWNER);
    other_disabled = !IsWindowEnabled(other);
    Click(IDCANCEL);
  }});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog_owner, other);
  EXPECT_TRUE(other_disabled);
  EXPECT_TRUE(IsWindowEnabled(other));
}

// OnInitDialog answering TRUE leaves the focus to the dialog manager (the first control that
// takes it); a dialog that focused a control itself answers FALSE and keeps it there.
class FocusDlg : public CDialog {
 public:
  FocusDlg(CWnd* parent, bool focus_itself) : CDialog(100, parent), focus_itself_(focus_itself) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (!focus_itself_) return TRUE;
    ::SetFocus(GetDlgItemHandle(107));
    return FALSE;
  }

 private:
  bool focus_itself_;
};

TEST_F(ClassLayerTest, OnInitDialogsAnswerDecidesWhoSetsTheFocus) {
  for (const bool focus_itself : {false, true}) {
    FocusDlg dialog(CWnd::FromHandle(owner_), focus_itself);
    int focused = 0;
    Script({[&] {
      focused = GetDlgCtrlID(GetFocus());
      Click(IDCANCEL);
    }});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // 101 is the name edit, where the dialog manager puts the focus; 107 is the button the dialog
    // chose for itself.
    EXPECT_EQ(focused, focus_itself ? 107 : 101);
  }
}

TEST_F(ClassLayerTest, ADialogThatCannotBeMadeAnswersMinusOne) {
  struct Case {
    const char* what;
    UINT template_id;
  } cases[] = {{"no such template", 999}, {"a control of an unknown class", 110}};
  // Reaching idle would mean that a modal loop had started for a dialog that does not exist.
  headless_set_idle_handler([] { ADD_FAILURE() << "no loop should run"; });
  for (const Case& c : cases) {
    CDialog dialog(c.template_id, CWnd::FromHandle(owner_));
    EXPECT_EQ(dialog.DoModal(), -1) << c.what;
    // The owner has to be usable after a failed run too, or the program would be stuck behind a
    // dialog nobody can see.
    EXPECT_TRUE(IsWindowEnabled(owner_)) << c.what;
    EXPECT_EQ(dialog.m_hWnd, nullptr) << c.what;
  }
}

TEST_F(ClassLayerTest, TheHandleMapAttachesDetachesAndKeepsTemporaries) {
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, owner_, 5);
  CWnd* temp = CWnd::FromHandle(child);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandle(child), temp) << "one temporary object a handle";
  EXPECT_EQ(CWnd::FromHandlePermanent(child), nullptr);
  EXPECT_EQ(temp->GetDlgCtrlID(), 5);
  // Frees the temporary objects, so temp must not be used after this line.
  CWnd::DeleteTempMap();
  EXPECT_TRUE(IsWindow(child)) << "temporaries never destroy their window";

  {
    CWnd borrowed;
    ASSERT_TRUE(borrowed.Attach(child));
    EXPECT_EQ(CWnd::FromHandle(child), &borrowed);
    CWnd second;
    EXPECT_FALSE(second.Attach(child)) << "a handle is bound to one object";
    // Has to happen inside the block: borrowed would otherwise destroy the window at its end, and
    // the next block still needs it.
    EXPECT_EQ(borrowed.Detach(), child);
  }
  EXPECT_TRUE(IsWindow(child)) << "a detached object leaves the window alone";
  {
    CWnd owning;
    // With no Detach here, the end of the block destroys the window.
    owning.Attach(child);
  }
  EXPECT_FALSE(IsWindow(child)) << "an object that still holds its window destroys it";
}

class NamePage : public CPropertyPage {
 public:
  // The edit's id serves twice: it names the control exchanged with text, and it marks this page's
  // lines in the log.
  NamePage(UINT id, UINT caption, int edit) : CPropertyPage(id, caption), edit_(edit) {}
  std::string text;
  bool refuse_leaving = false;
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, edit_, text); }
  BOOL OnSetActive() override {
    heard.push_back(std::to_string(edit_) + ":active");
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    heard.push_back(std::to_string(edit_) + ":leave");
    if (refuse_leaving) return FALSE;
    // The base class does the saving, so text stays as it was unless this call is reached.
    return CPropertyPage::OnKillActive();
  }
  // Reached through the default OnApply when the sheet ends with OK, as OnCancel is through the
  // default OnReset.
  void OnOK() override { heard.push_back(std::to_string(edit_) + ":ok"); }
  void OnCancel() override { heard.push_back(std::to_string(edit_) + ":cancel"); }

 private:
  int edit_;
};

TEST_F(ClassLayerTest, SheetsAndWizardsRunTheirPagesAndMapTheirEnds) {
  struct Case {
    const char* what;
    bool wizard;
    int press;  // the sheet's button at the end
    INT_PTR result;
  } cases[] = {
      {"OK", false, IDOK, IDOK},
      {"Cancel", false, IDCANCEL, IDCANCEL},
      {"Finish", true, ID_WIZFINISH, ID_WIZFINISH},
      {"wizard Cancel", true, IDCANCEL, IDCANCEL},
  };
  for (const Case& c : cases) {
    heard.clear();
    // Declared before the sheet so that they outlive it; the sheet keeps plain pointers to its
    // pages.
    NamePage first(200, 502, 201);
    NamePage second(210, 503, 211);
    first.text = "Ann";
    CPropertySheet sheet(501u, CWnd::FromHandle(owner_));
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    if (c.wizard) sheet.SetWizardMode();
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    std::string caption;
    std::string page_text;
    Script({[&] {
              caption = sheet.GetWindowText();
              page_text = first.GetDlgItem(201)->GetWindowText();
              // Changes the control alone; first.text follows when the page is left and
              // OnKillActive saves it.
              first.GetDlgItem(201)->SetWindowText("Bea");
              // The second page: through the sheet, which asks the first to let go.
              if (c.wizard) {
                sheet.PressButton(PSBTN_NEXT);
              } else {
                sheet.SetActivePage(1);
              }
              // Wakes the loop, so that it can run dry again and come to the next step.
              PostMessage(sheet.m_hWnd, WM_NULL, 0, 0);
            },
            [&] {
              EXPECT_EQ(sheet.GetActivePage(), &second) << c.what;
              // The platform does not offer Finish on the last page by itself; the program has to
              // ask for it.
              if (c.wizard && c.press == ID_WIZFINISH) sheet.SetWizardButtons(PSWIZB_FINISH);
              // Posted and not sent, so this step has returned before the sheet starts to close.
              PostMessage(sheet.m_hWnd, WM_COMMAND, static_cast<WPARAM>(c.press), 0);
            }});
    EXPECT_EQ(sheet.DoModal(), c.result) << c.what;
    EXPECT_EQ(caption, "Person") << c.what;
    EXPECT_EQ(page_text, "Ann") << c.what;
    // Holds for the Cancel cases as well: the text was saved when the first page was left, before
    // the end was chosen, and Cancel does not take it back.
    EXPECT_EQ(first.text, "Bea") << c.what << ": leaving the page saved its exchange";
    EXPECT_EQ(first.m_hWnd, nullptr) << c.what;
    EXPECT_EQ(sheet.m_hWnd, nullptr) << c.what;
    if (c.result == IDOK) {
      // OK first asks the page in front to let go, which gives 211:leave, and then applies the
      // pages in order, so the two ok lines come last.
      EXPECT_EQ(heard, (std::vector<std::string>{"201:active", "201:leave", "211:active",
                                                 "211:leave", "201:ok", "211:ok"}))
          << c.what;
    }
  }
}

// A dialog that puts itself somewhere in OnInitDialog.
class PlacedDlg : public CDialog {
 public:
  explicit PlacedDlg(CWnd* parent) : CDialog(100, parent) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Moves the window without resizing it: with SWP_NOSIZE the two zeros are ignored.
    SetWindowPos(m_hWnd, nullptr, 3, 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
  }
};

// A modal dialog or sheet opens centred over its owner, as the class layer places every dialog
// whose initialisation does not place it; a dialog that placed itself, or a modeless one, stays
// where it was put.
TEST_F(ClassLayerTest, ModalDialogsAndSheetsOpenCentredOverTheirOwner) {
  RECT owner{};
  GetWindowRect(owner_, &owner);
  const POINT owner_centre{(owner.left + owner.right) / 2, (owner.top + owner.bottom) / 2};
  const auto centre_of = [](HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  // Integer halving drops half a pixel when the sum is odd: edges at 20 and 521 give 270 for a
  // true centre of 270.5. One pixel either way therefore counts as the same place.
  const auto near = [](POINT a, POINT b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
  };

  PersonDlg modal(CWnd::FromHandle(owner_));
  POINT modal_centre{};
  Script({[&] {
    modal_centre = centre_of(GetActiveWindow());
    Click(IDCANCEL);
  }});
  EXPECT_EQ(modal.DoModal(), IDCANCEL);
  EXPECT_TRUE(near(modal_centre, owner_centre))
      << modal_centre.x << "," << modal_centre.y << " against " << owner_centre.x << ","
      << owner_centre.y;

  PlacedDlg placed(CWnd::FromHandle(owner_));
  RECT placed_rect{};
  Script({[&] {
    GetWindowRect(GetActiveWindow(), &placed_rect);
    Click(IDCANCEL);
  }});
  EXPECT_EQ(placed.DoModal(), IDCANCEL);
  // The position set in OnInitDialog is still there, so the centring step noticed the move and
  // kept away.
  EXPECT_EQ(placed_rect.left, 3);
  EXPECT_EQ(placed_rect.top, 4);

  PersonDlg modeless;
  ASSERT_TRUE(modeless.Create(100, CWnd::FromHandle(owner_)));
  // Means something only as long as template 100 does not place the dialog at the owner's centre
  // by itself.
  EXPECT_FALSE(near(centre_of(modeless.m_hWnd), owner_centre)) << "a modeless dialog stays put";
  modeless.DestroyWindow();

  NamePage page(200, 502, 201);
  CPropertySheet wizard(501u, CWnd::FromHandle(owner_));
  wizard.SetWizardMode();
  wizard.AddPage(&page);
  POINT wizard_centre{};
  Script({[&] {
    // The sheet is bound and centred in AfxSheetCallback while PropertySheet is making it, so both
    // are done before the first idle step runs.
    wizard_centre = centre_of(wizard.m_hWnd);
    PostMessage(wizard.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
  EXPECT_TRUE(near(wizard_centre, owner_centre))
      << wizard_centre.x << "," << wizard_centre.y << " against " << owner_centre.x << ","
      << owner_centre.y;
}

TEST_F(ClassLayerTest, ASheetWhosePageCannotBeMadeAnswersMinusOne) {
  headless_set_idle_handler([] { ADD_FAILURE() << "no loop should run"; });
  // The constructor just notes the template id, so a missing template comes to light in DoModal
  // and not here.
  CPropertyPage missing(999);
  CPropertySheet sheet("Broken", CWnd::FromHandle(owner_));
  sheet.AddPage(&missing);
  EXPECT_EQ(sheet.DoModal(), -1);
  // A sheet that could not open must not leave its owner disabled.
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace
