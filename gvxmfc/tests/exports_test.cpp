// The library's exports called as the main program calls them, each dialog driven by a script:
// OK copies the dialog's copy back, Cancel leaves the caller's record byte for byte, wizards copy
// back whatever the end, dialogs that cannot be made give each export's failure result, and the
// tree styles sheet is captioned by tree type.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "gvxmfc/dataentry/data_entry_dlg.h"
#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/gvxmfc.h"
#include "gvxmfc/merge/likely_matches_dlg.h"
#include "gvxmfc/prefs/preference_sheet.h"
#include "gvxmfc/toolbar/custom_toolbar_dlg.h"
#include "gvxmfc/trees/tree_dialogs.h"
#include "gvxmfc/wizards/wizard_sheets.h"
#include "platform/win/button.h"
#include "platform/win/clipboard.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/rich_edit_min.h"
#include "platform/win/tests/support/left_open.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

namespace {

// The object of the dialog or sheet the user sees now.
template <typename T>
T* Shown() {
  // Looks the active window up in the permanent handle map and casts the object found there to T.
  // The answer is null when the window has no such object or one of another class, so each step
  // asserts on it before use.
  return dynamic_cast<T*>(CWnd::FromHandlePermanent(GetActiveWindow()));
}

template <typename Record>
std::vector<unsigned char> bytes_of(const Record& r) {
  // Reads the object as raw bytes, padding included, so that two records compare equal only when
  // every byte matches; a comparison field by field would miss a dropped gap or an unnamed tail.
  const auto* p = reinterpret_cast<const unsigned char*>(&r);
  return std::vector<unsigned char>(p, p + sizeof r);
}

// A record of arbitrary bytes, so that a copy that drops or moves any byte shows.
template <typename Record>
Record patterned(unsigned seed) {
  Record r;
  auto* p = reinterpret_cast<unsigned char*>(&r);
  // With seed 3 the bytes run 3, 10, 17 and so on, and the cast wraps them past 255: byte 37 is
  // 262 - 256 = 6. As 7 is odd, the pattern repeats only after 256 bytes, so a copy shifted by a
  // few bytes cannot match.
  for (std::size_t i = 0; i < sizeof r; ++i) p[i] = static_cast<unsigned char>(seed + i * 7);
  // The data-entry dialog calls its services as it opens: only a name here (its Facts page is
  // not left without one), so that it asks nothing else.
  if constexpr (std::is_same_v<Record, DataEntryContext>) {
    // The table is emptied before the one entry is set, since pattern bytes left in it would be
    // called as function addresses.
    r.services = MfcServiceTable{};
    // A lambda without captures, so it converts to the plain function pointer the table holds. It
    // answers one request code, and only when the third argument is 1; the literal it returns has
    // static storage, so the address stays valid after the call.
    r.services.MfcSvc_Read = [](std::int32_t code, const MfcArgs* a) -> std::intptr_t {
      if (code != mfcreq::Ind_GetFactText::code || a == nullptr || a->v[2] != 1) return 0;
      return reinterpret_cast<std::intptr_t>("Named");
    };
  }
  // The wizards' pages call their callbacks as they open and close: none here, which they pass
  // over.
  if constexpr (std::is_same_v<Record, StartTreeWizardRec>) {
    // Zeroes everything from GetPersonText to the end of the record, not just the callbacks by
    // name. A data field declared after that point would lose its pattern and no longer be checked
    // by the copy tests.
    std::memset(reinterpret_cast<unsigned char*>(&r) + offsetof(StartTreeWizardRec, GetPersonText),
                0, sizeof r - offsetof(StartTreeWizardRec, GetPersonText));
  }
  if constexpr (std::is_same_v<Record, HomePageWizardRec>) {
    // The same cut as above, here from CheckIncluded to the record's end.
    std::memset(reinterpret_cast<unsigned char*>(&r) + offsetof(HomePageWizardRec, CheckIncluded),
                0, sizeof r - offsetof(HomePageWizardRec, CheckIncluded));
  }
  return r;
}

// Every test starts with main_ visible and active, so the active window is known until an export
// shows its dialog. An export returns only when its modal loop ends, which is why the steps are
// handed over with When before the call.
class ExportsTest : public WindowTest {
 public:
  // One step, when the export's modal loop first runs dry; a dialog still open afterwards fails
  // the test and is cancelled.
  void When(std::function<void()> step) { LeftOpen_Script({std::move(step)}); }

 protected:
  void SetUp() override {
    WindowTest::SetUp();
    main_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600, 400);
    // The data-entry dialog is given no usable parent and takes the active window as its owner, so
    // main_ has to be active before any export runs.
    SetActiveWindow(main_);
  }
  void TearDown() override {
    // The override is kept in the library's module state, outside this fixture. Left set, it would
    // keep later tests from finding any dialog template.
    Gvxmfc_ModuleState()->resource_override = nullptr;
    WindowTest::TearDown();
  }
  static void Press(int id) {
    // Posted, not sent: the step returns to the modal loop first, and the loop then handles the
    // command. The target is whatever window is active at this moment, so Press belongs inside a
    // step, while the dialog is up.
    PostMessage(GetActiveWindow(), WM_COMMAND, static_cast<WPARAM>(id), 0);
  }
  HWND main_ = nullptr;
};

// An ordinary record export: the step changes the dialog's copy and ends it with `button`.
template <typename Record, typename Dialog>
void check_copy_back(ExportsTest* test, const char* what, std::function<std::int32_t(Record*)> call,
                     std::function<Record&(Dialog*)> copy_of, std::int32_t ok_result,
                     std::int32_t cancel_result) {
  // Runs the export twice, once ended by OK on a record of seed 3 and once by Cancel on one of
  // seed 5.
  for (const bool ok : {true, false}) {
    Record record = patterned<Record>(ok ? 3 : 5);
    const Record before = record;
    // Filled inside the step, because the dialog's own copy is gone by the time the export
    // returns.
    Record changed{};
    bool saw_copy = false;
    test->When([&] {
      Dialog* dialog = Shown<Dialog>();
      ASSERT_NE(dialog, nullptr) << what;
      Record& copy = copy_of(dialog);
      // Compared before the bytes are changed below. If the assertion above fails it leaves only
      // the lambda, saw_copy stays false, and the check after the call reports it too.
      saw_copy = bytes_of(copy) == bytes_of(before);
      // XOR with a mask that is not zero changes a byte whatever it held; under seed 3 the first
      // byte goes from 3 to 252. Touching the first and the last byte shows a copy back that
      // starts late or stops short.
      reinterpret_cast<unsigned char*>(&copy)[0] ^= 0xFF;
      reinterpret_cast<unsigned char*>(&copy)[sizeof copy - 1] ^= 0x5A;
      changed = copy;
      PostMessage(GetActiveWindow(), WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
    });
    // The step runs inside this call, so the locals it captured by reference are still alive.
    EXPECT_EQ(call(&record), ok ? ok_result : cancel_result) << what << (ok ? " OK" : " Cancel");
    EXPECT_TRUE(saw_copy) << what << ": the dialog works on a copy of the whole record";
    if (ok) {
      EXPECT_EQ(bytes_of(record), bytes_of(changed)) << what << ": OK copies the record back";
    } else {
      EXPECT_EQ(bytes_of(record), bytes_of(before)) << what << ": Cancel leaves it byte for byte";
    }
  }
}

TEST_F(ExportsTest, OrdinaryDialogsCopyBackOnOkOnly) {
  // The tree dialogs' copies are tested with their real pages in tree_dialogs_test.cpp.
  // The data-entry dialog takes no parent; its results are 0 OK and 1 Cancel.
  check_copy_back<DataEntryContext, CDataEntryDlg>(
      this, "DataEntryDialog", [&](DataEntryContext* r) { return DataEntryDialog(nullptr, r); },
      [](CDataEntryDlg* d) -> DataEntryContext& { return d->m_context; }, 0, 1);
}

TEST_F(ExportsTest, TheDataEntryDialogCopiesBackOnFamilyPageAndOwnsToTheActiveWindow) {
  // Family Page is the third way out of this dialog: it answers 2 and, like OK, copies the record
  // back.
  DataEntryContext context = patterned<DataEntryContext>(9);
  HWND owner = nullptr;
  When([&] {
    CDataEntryDlg* dialog = Shown<CDataEntryDlg>();
    ASSERT_NE(dialog, nullptr);
    // Read while the dialog is open, since its window no longer exists once the call returns.
    owner = GetWindow(dialog->m_hWnd, GW_OWNER);
    dialog->m_context.individual = 4242;
    // The Family Page button, clicked.
    SendDlgItemMessage(dialog->m_hWnd, kIdFamilyPage, BM_CLICK, 0, 0);
  });
  // The parent argument is not used: a handle that is no window changes nothing.
  EXPECT_EQ(DataEntryDialog(reinterpret_cast<HWND>(0x1234), &context), 2);
  EXPECT_EQ(context.individual, 4242u);
  EXPECT_EQ(owner, main_);
}

TEST_F(ExportsTest, ThePreferencesSheetAnswersItsModalResult) {
  DialogServices services{};
  // The export passes the sheet's modal result through, so the expected answer is the pressed
  // button's own ID: 1 for IDOK and 2 for IDCANCEL.
  for (const int button : {IDOK, IDCANCEL}) {
    DialogServices* kept = nullptr;
    When([&] {
      CPreference* sheet = Shown<CPreference>();
      ASSERT_NE(sheet, nullptr);
      // Only the address is kept and compared after the call; the sheet itself is not touched
      // again.
      kept = sheet->m_services;
      EXPECT_EQ(sheet->GetWindowText(), "Preferences");
      Press(button);
    });
    EXPECT_EQ(PreferenceDialog(reinterpret_cast<HWND>(0x99), &services), button);
    EXPECT_EQ(kept, &services) << "the sheet keeps the caller's record, not a copy";
  }
}

TEST_F(ExportsTest, WizardsCopyBackWhateverTheEnd) {
  // The three home page exports take the same record and differ in the sheet they show and its
  // caption, so one loop drives them all.
  struct Case {
    const char* what;
    std::function<std::int32_t(HomePageWizardRec*)> call;
    const char* caption;
  };
  const Case cases[] = {
      {"create", [&](HomePageWizardRec* r) { return PbHPCreateWiz_Dialog(main_, r); },
       "Family Home Page"},
      {"update", [&](HomePageWizardRec* r) { return PbHPUpdateWiz_Dialog(main_, r); },
       "Family Home Page"},
      {"add a tree or report", [&](HomePageWizardRec* r) { return PbHPRptWiz_Dialog(main_, r); },
       "Add a Tree or Report to your Home Page"},
  };
  for (const Case& c : cases) {
    for (const bool finish : {true, false}) {
      HomePageWizardRec record = patterned<HomePageWizardRec>(11);
      std::string caption;
      When([&] {
        // Looked up by the common base class, because each export shows a sheet class of its own;
        // the casts below then find which one it is.
        auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(GetActiveWindow()));
        ASSERT_NE(sheet, nullptr) << c.what;
        EXPECT_TRUE(sheet->IsWizard()) << c.what;
        caption = sheet->GetWindowText();
        HomePageWizardRec* copy = nullptr;
        if (auto* s = dynamic_cast<CPbHPCreateWizSheet*>(sheet)) copy = &s->m_rec;
        if (auto* s = dynamic_cast<CPbHPUpdateWizSheet*>(sheet)) copy = &s->m_rec;
        if (auto* s = dynamic_cast<CPbHPRptWizSheet*>(sheet)) copy = &s->m_rec;
        ASSERT_NE(copy, nullptr) << c.what;
        copy->step = 5;
        // Puts the Finish button up on the page the wizard opened with, so that the press ends it
        // without walking through the pages.
        if (finish) sheet->SetWizardButtons(PSWIZB_FINISH);
        Press(finish ? ID_WIZFINISH : IDCANCEL);
      });
      // Finish answers 0 and Cancel 1, while the step value set in the sheet's copy has to arrive
      // in both cases.
      EXPECT_EQ(c.call(&record), finish ? 0 : 1) << c.what;
      EXPECT_EQ(record.step, 5u) << c.what << (finish ? " Finish" : " Cancel");
      EXPECT_EQ(caption, c.caption) << c.what;
    }
  }

  StartTreeWizardRec start = patterned<StartTreeWizardRec>(13);
  // Cancel asks first; the question is answered Yes.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDYES; });
  When([&] {
    COMQWizd* sheet = Shown<COMQWizd>();
    ASSERT_NE(sheet, nullptr);
    sheet->m_rec.people[0] = 77;
    Press(IDCANCEL);
  });
  EXPECT_EQ(KSWizardTreeDialog(main_, &start), 1);
  EXPECT_EQ(start.people[0], 77u) << "a cancelled wizard still copies back";
  // The answerer is not tied to the test, so it is taken out again; otherwise later tests would
  // have their questions answered Yes.
  set_message_box_answerer(nullptr);
}

TEST_F(ExportsTest, TheToolbarDialogEditsInPlaceAndTheNoticeAlwaysAnswersOne) {
  for (const int button : {IDOK, IDCANCEL}) {
    ToolbarCustomizeRec record{};
    When([&] {
      CCustomTlbrDlg* dialog = Shown<CCustomTlbrDlg>();
      ASSERT_NE(dialog, nullptr);
      // The dialog holds the caller's address, not a copy, so the change made in the step reaches
      // the record even when Cancel ends it. The result alone tells the caller whether to apply
      // it.
      EXPECT_EQ(dialog->m_rec, &record);
      dialog->m_rec->use_defaults = 1;
      Press(button);
    });
    EXPECT_EQ(CustomTlbrDialog(main_, &record), button == IDOK ? 1 : 0);
    EXPECT_EQ(record.use_defaults, 1) << "edited in place: the caller applies it only on 1";
  }
  When([&] {
    ASSERT_NE(Shown<CSearchNoticeDlg>(), nullptr);
    Press(IDOK);
  });
  EXPECT_EQ(KSWizNoSearchDialog(main_), 1);
}

TEST_F(ExportsTest, TheMergeDialogAnswersInTheLow16Bits) {
  MergeServices services{};
  // Cancel asks first; the question is answered Yes.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDYES; });
  for (const int button : {IDOK, IDCANCEL}) {
    When([&] {
      CLikelyMatchesDlg* dialog = Shown<CLikelyMatchesDlg>();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->m_services, &services);
      EXPECT_EQ(dialog->m_pParentWnd->m_hWnd, main_) << "the handle map's object for the parent";
      Press(button);
    });
    const std::int32_t result = MergeLikelyMatchesDialog(main_, &services);
    // Only the low 16 bits carry the answer, so the upper half is cut off before comparing:
    // 0x00050001 would count as 1.
    EXPECT_EQ(static_cast<std::uint16_t>(result), button == IDOK ? 1 : 0);
  }
  EXPECT_TRUE(IsWindow(main_)) << "the caller's window outlives the call";
  EXPECT_EQ(CWnd::FromHandlePermanent(main_), nullptr) << "and nothing holds it afterwards";
  set_message_box_answerer(nullptr);
}

TEST_F(ExportsTest, TheTreeStylesSheetIsCaptionedByTreeType) {
  const char* const captions[] = {
      "Styles for Ancestor Tree",     "Styles for Descendant Tree",
      "Styles for Hourglass Tree",    "Styles for All-in-One Tree",
      "Styles for Ancestor Fan Tree", "Styles for Descendant Fan Tree",
      "Styles for Hourglass Tree",    "Box and Border Styles for Timeline",
      "Styles for Ancestor Tree",
  };
  // The type is the index into the captions. Types 0 and 8 share the Ancestor Tree caption, and 2
  // and 6 the Hourglass Tree one.
  for (int type = 0; type <= 8; ++type) {
    TreeStyleRec record{};
    std::string caption;
    When([&] {
      // FromHandle gives an object for any window, so the caption can be read without naming the
      // sheet's class.
      caption = CWnd::FromHandle(GetActiveWindow())->GetWindowText();
      Press(IDCANCEL);
    });
    EXPECT_EQ(TreeStylesDialog(main_, type, &record), 0);
    EXPECT_EQ(caption, captions[type]) << "tree type " << type;
  }
}

TEST_F(ExportsTest, DialogsThatCannotBeMadeGiveEachExportsFailureResult) {
  // The library's resources out of reach: no template of it can be found.
  Gvxmfc_ModuleState()->resource_override = GetModuleHandle(nullptr);
  // Fails the test if a modal loop runs dry, which would mean that a dialog came up after all and
  // was waiting for input.
  headless_set_idle_handler([] { ADD_FAILURE() << "no dialog should show"; });

  TreeStyleRec styles = patterned<TreeStyleRec>(1);
  const auto styles_before = bytes_of(styles);
  EXPECT_EQ(TreeStylesDialog(main_, 0, &styles), 0);
  EXPECT_EQ(bytes_of(styles), styles_before);
  GenerationsRec generations = patterned<GenerationsRec>(2);
  const auto generations_before = bytes_of(generations);
  EXPECT_EQ(AllTreeGenerationsDialog(main_, &generations), 0);
  EXPECT_EQ(bytes_of(generations), generations_before);
  DataEntryContext context = patterned<DataEntryContext>(3);
  const auto context_before = bytes_of(context);
  // The data-entry and preferences exports answer -1 here, a value none of their buttons gives.
  // The tree dialogs and the toolbar dialog answer 0 instead, and the wizards 1, the same as for
  // Cancel.
  EXPECT_EQ(DataEntryDialog(nullptr, &context), -1);
  EXPECT_EQ(bytes_of(context), context_before);
  DialogServices services{};
  EXPECT_EQ(PreferenceDialog(nullptr, &services), -1);
  StartTreeWizardRec start = patterned<StartTreeWizardRec>(4);
  const auto start_before = bytes_of(start);
  EXPECT_EQ(KSWizardTreeDialog(main_, &start), 1);
  EXPECT_EQ(bytes_of(start), start_before) << "copied back unchanged";
  HomePageWizardRec home = patterned<HomePageWizardRec>(5);
  const auto home_before = bytes_of(home);
  EXPECT_EQ(PbHPCreateWiz_Dialog(main_, &home), 1);
  EXPECT_EQ(bytes_of(home), home_before);
  EXPECT_EQ(KSWizNoSearchDialog(main_), 1);
  MergeServices merge{};
  EXPECT_EQ(MergeLikelyMatchesDialog(main_, &merge) & 0xFFFF, 0);
  ToolbarCustomizeRec toolbar{};
  EXPECT_EQ(CustomTlbrDialog(main_, &toolbar), 0);
  // A modal call disables its owner while it runs. The owner has to be enabled again on the
  // failure path as well, or the main window would take no more input.
  EXPECT_TRUE(IsWindowEnabled(main_));
}

TEST_F(ExportsTest, TheLibraryLoadsWithItsApplicationAndAnswersTheComponentCalls) {
  // Loaded with the test program: the application object is up and the library's resources
  // are its own module's.
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  ASSERT_NE(dynamic_cast<CGvxmfcApp*>(AfxGetApp()), nullptr);
  EXPECT_STREQ(AfxGetAppName(), "Genvora");
  EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandle("GVXMFC.DLL"));
  EXPECT_EQ(AfxLoadString(141), "User Defined");

  // Starts as an address that is not null, so that the null found afterwards proves the call
  // cleared it.
  void* object = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(DllGetClassObject(nullptr, nullptr, &object), kGvxCLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(DllCanUnloadNow(), kGvxS_OK);
  EXPECT_EQ(DllRegisterServer(), kGvxS_OK);
}

// Gives an empty string when the clipboard cannot be opened or does not hold the format. The block
// belongs to the clipboard, so it is locked and read but not freed.
std::string clipboard_text(UINT format) {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HGLOBAL data = static_cast<HGLOBAL>(GetClipboardData(format))) {
    const char* p = static_cast<const char*>(GlobalLock(data));
    // The block may be larger than its text or lack a closing zero, so the search for the end
    // stops at the block's size.
    if (p != nullptr) text.assign(p, strnlen(p, GlobalSize(data)));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

TEST_F(ExportsTest, TheClipboardKludgeLeavesTheSameTextPlainAndAsRichText) {
  clipboard_reset();
  // Holds a line break and a pair of braces; braces group text in RTF, so they have to come out
  // escaped.
  const std::string text = "Ann Smith\r\nborn 1850 {Kent}";
  ASSERT_TRUE(OpenClipboard(main_));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  // From here the clipboard owns the block, so the test does not free it.
  SetClipboardData(CF_TEXT, memory);
  CloseClipboard();
  const UINT rtf = RegisterClipboardFormat(CF_RTF);
  // Makes sure no rich text is there beforehand, so that what is found later was put there by the
  // export.
  ASSERT_FALSE(IsClipboardFormatAvailable(rtf));

  // Counts main_'s direct children, to show that the control made for the conversion does not stay
  // behind.
  auto children = [&] {
    int n = 0;
    for (HWND c = GetWindow(main_, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) ++n;
    return n;
  };
  const int children_before = children();
  EXPECT_EQ(RtfClipboardKludge(main_, 0), 1);
  EXPECT_EQ(clipboard_text(CF_TEXT), text);
  const std::string rich = clipboard_text(rtf);
  // Searching backwards from position 0 can match only at the start, so this tests that the text
  // begins with the RTF header.
  EXPECT_EQ(rich.rfind("{\\rtf", 0), 0u) << rich;
  EXPECT_NE(rich.find("Ann Smith"), std::string::npos) << rich;
  EXPECT_NE(rich.find("\\{Kent\\}"), std::string::npos) << "braces escaped: " << rich;
  EXPECT_EQ(children(), children_before) << "the hidden control is gone";
  EXPECT_TRUE(IsWindow(main_));
  // A parent that is no window: nothing to host the control, still 1.
  EXPECT_EQ(RtfClipboardKludge(reinterpret_cast<HWND>(0x77), 0), 1);
  clipboard_reset();
}

}  // namespace

namespace {

// Kept at namespace scope because the table takes a plain function pointer, which cannot carry
// captures.
std::vector<std::intptr_t> service_heard;
std::intptr_t recording_service(std::int32_t code, const MfcArgs* args) {
  service_heard.assign(args->v, args->v + args->count);
  // The code goes in front of the arguments, so one vector shows the whole call in order.
  service_heard.insert(service_heard.begin(), code);
  return 31;
}

TEST(MfcCall, HandsTheCodeAndEachArgumentInOrder) {
  char buffer[4] = {};
  MfcServiceTable table{};
  table.MfcSvc_Write = recording_service;
  // Each argument is widened to one pointer-sized slot: the buffer as its address, -1 with its
  // sign, nullptr as 0. The 31 shows that the service's own answer comes back.
  EXPECT_EQ(Mfc_Call(table.MfcSvc_Write, 7, 5u, buffer, -1, nullptr), 31);
  EXPECT_EQ(service_heard,
            (std::vector<std::intptr_t>{7, 5, reinterpret_cast<std::intptr_t>(buffer), -1, 0}));
  // A service the caller left out answers 0.
  EXPECT_EQ(Mfc_Call(table.MfcSvc_Read, 3, 1), 0);
}

}  // namespace
