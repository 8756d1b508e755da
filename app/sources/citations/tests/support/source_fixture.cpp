/*
 * Drives modal dialogs from a test by posting messages to a small hidden window whose procedure
 * takes one script step per message. RunScript posts the first message and then calls the work
 * that opens a dialog; the dialog's own loop delivers the message, and each step's successor is
 * posted before the step runs. The script and its window live at file level, so they are reset
 * around each test. The remaining helpers store and read sources and citations, or act on
 * whichever dialog is active at that moment.
 */
#include "app/sources/citations/tests/support/source_fixture.h"

#include <algorithm>
#include <cstring>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/citations/source_work.h"
#include "app/store/family_file.h"
#include "app/store/wide_string.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

namespace source_test {

namespace {

constexpr UINT kSourceStep = WM_USER + 94;
// At file level because a window procedure is a plain function with no fixture to reach it
// through.
std::vector<std::function<void()>> script;
bool script_ran_out = false;

LRESULT script_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kSourceStep) return DefWindowProc(window, message, wparam, lparam);
  if (!script.empty()) {
    // Copied before the erase, which destroys the stored one. The step may also open a dialog
    // whose loop comes back into this procedure and takes further steps while this one is still
    // running.
    const auto step = script.front();
    script.erase(script.begin());
    // The next step is posted first: a step that opens a dialog hands it to that dialog's loop.
    PostMessage(window, kSourceStep, 0, 0);
    step();
  } else if (HWND top = SourceFixture::Top(); top != nullptr && !script_ran_out) {
    // Set first, so the failure is reported once. Dialogs still open beneath are then closed by
    // the last branch without another report.
    script_ran_out = true;
    ADD_FAILURE() << "the script ended with a dialog open: " << SourceFixture::Caption();
    EndDialog(top, 0);
    // Posted again because another dialog may lie under the one just ended. The chain stops when
    // no dialog is on top.
    PostMessage(window, kSourceStep, 0, 0);
  } else if (HWND again = SourceFixture::Top(); again != nullptr) {
    EndDialog(again, 0);
    PostMessage(window, kSourceStep, 0, 0);
  }
  return 0;
}

HWND script_window = nullptr;

std::u16string wide(const std::string& text) {
  // One unit for each byte and one for the closing null. The string returned ends at the first
  // null, so spare units are dropped.
  std::vector<char16_t> out(text.size() + 1);
  WStr_FromNarrow(text.c_str(), out.data());
  return std::u16string(out.data());
}

}  // namespace

void SourceFixture::SetUp() {
  FamilyPageFixture::SetUp();
  // These outlive a test, so steps or a failure left by the one before would carry over.
  script.clear();
  script_ran_out = false;
}

void SourceFixture::TearDown() {
  if (script_window != nullptr) {
    DestroyWindow(script_window);
    // RunScript makes a new window when it finds this null.
    script_window = nullptr;
  }
  FamilyPageFixture::TearDown();
}

// The before callback fills the file through the store while the frame does not have it open. The
// file is closed again before the frame opens it, so the views start with that data in place.
void SourceFixture::OpenCouple(const std::function<void()>& before, bool read_only) {
  // A file of its own each time: the one before stays open in the frame until this one opens.
  file_path_ = Path("Sources" + std::to_string(++opened_count_) + ".gvx");
  MakeFile(file_path_, 4, 1);
  if (before) {
    FamilyFile* file = DB_OpenPath(file_path_.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    // opened_ points at the new file just for the callback, which makes Source and Cite write
    // there. The old value is put back before the file is closed, so they never use a closed one.
    FamilyFile* saved = opened_;
    opened_ = file;
    before();
    opened_ = saved;
    DB_Close(file);
  }
  OpenFile(file_path_, read_only);
  const std::vector<int> pages = RealPages();
  // A Family Page record is expected only when that page is among the open ones.
  if (std::find(pages.begin(), pages.end(), kViewKindFamilyPage) != pages.end()) {
    ASSERT_NE(Record(), nullptr);
  }
  Pump();
}

std::uint32_t SourceFixture::Source(const std::string& title, const std::string& author,
                                    const std::string& media) {
  // Inside OpenCouple's callback this is the file being prepared; later it is the one open in the
  // frame.
  FamilyFile* file = opened_ != nullptr ? opened_ : File();
  // Named locals, because the array below holds pointers into them until the call returns.
  const std::u16string t = wide(title), a = wide(author), m = wide(media);
  const char16_t* texts[kMasterSourceTexts] = {t.c_str(), a.c_str(), nullptr, m.c_str()};
  return MasterSource_CreateWithFields(file, 0, texts, 0);
}

void SourceFixture::Cite(std::uint32_t person, std::uint32_t source, const std::string& page,
                         const std::string& text, const std::string& footnote) {
  FamilyFile* file = opened_ != nullptr ? opened_ : File();
  const std::u16string p = wide(page), t = wide(text), f = wide(footnote);
  // The store takes the text before the page, while Cite takes the page first. Swapping them would
  // still compile.
  ASSERT_TRUE(Citation_SetInd(file, person, IND_SOURCE_0, source, t.c_str(), p.c_str(), f.c_str(),
                              u"", 0, 0, kCitationListGeneral));
}

// Reads the frame's file and not opened_, so it is of no use inside OpenCouple's callback. Read
// and Title do the same.
std::uint32_t SourceFixture::Count(std::uint32_t person) {
  return Citation_CountInd(File(), person, IND_SOURCE_0, 0, kCitationListGeneral);
}

StoredCitation SourceFixture::Read(std::uint32_t person, std::uint32_t n) {
  // Full-size buffers of nulls for the store to write into; a field it leaves alone reads as
  // empty. Citations are counted from 1, as in Read(1, 1).
  std::u16string text(kCitationTextUnits, u'\0'), page(kCitationPageUnits, u'\0'),
      footnote(kCitationFootnoteUnits, u'\0'), flag(kCitationFlagUnits, u'\0');
  StoredCitation c;
  std::uint32_t images = 0;
  Citation_GetNthInd(File(), person, IND_SOURCE_0, n, &c.source, text.data(), page.data(),
                     footnote.data(), flag.data(), 0, &images, kCitationListGeneral);
  c.page = Source_Narrow(page.c_str());
  c.text = Source_Narrow(text.c_str());
  c.footnote = Source_Narrow(footnote.c_str());
  c.include = flag[0] == kCitationIncludeText;
  c.title = Title(c.source);
  return c;
}

std::string SourceFixture::Title(std::uint32_t source) {
  char title[160] = {};
  // Source 0 means none and gives an empty title without asking the store.
  if (source != 0) MasterSource_GetTitle(File(), source, title, sizeof title);
  return title;
}

std::uint32_t SourceFixture::SourceCount() { return MasterSource_Count(File()); }

void SourceFixture::RunScript(std::vector<std::function<void()>> steps,
                              const std::function<void()>& work) {
  script = std::move(steps);
  script_ran_out = false;
  if (script_window == nullptr) {
    script_window = Wnd_Create(0, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, script_proc, nullptr);
  }
  // Posted before the work starts, so the message is already waiting when the dialog's loop
  // begins. Posted after it, the first step would come too late, since work returns only once the
  // dialog has closed.
  PostMessage(script_window, kSourceStep, 0, 0);
  work();
  // Steps left over would run in the next dialog.
  EXPECT_TRUE(script.empty()) << script.size() << " steps did not run";
  script.clear();
  // Delivers the message posted ahead of the last step, which finds the script empty and no dialog
  // open.
  Pump();
}

int SourceFixture::CiteBirth(std::vector<std::function<void()>> steps, std::uint32_t person) {
  int result = 0;
  RunScript(std::move(steps), [&] {
    // Opens the citation dialog directly for the person's birth date, without going through the
    // frame's command or the focused field.
    result = Source_Box(File(), person, 0, IND_DATE_0, 0, Page(), frame_, nullptr, nullptr, 0, 0);
  });
  return result;
}

// Gives null when the active window is of another class, such as the frame. It is asked anew on
// each call, because the active dialog changes as steps open and close others.
HWND SourceFixture::Top() {
  HWND active = GetActiveWindow();
  if (active == nullptr) return nullptr;
  char name[32] = {};
  GetClassName(active, name, sizeof name);
  return std::strcmp(name, "GVXClassDlg") == 0 ? active : nullptr;
}

HWND SourceFixture::Ctl(int id) { return GetDlgItem(Top(), id); }

std::string SourceFixture::TextOf(int id) {
  char text[3300] = {};
  GetWindowText(Ctl(id), text, sizeof text);
  return text;
}

std::string SourceFixture::Caption() {
  char text[300] = {};
  GetWindowText(Top(), text, sizeof text);
  return text;
}

bool SourceFixture::On(int id) { return IsWindowEnabled(Ctl(id)) != 0; }

void SourceFixture::Press(int id) {
  // Sent and not posted, so a button that opens a modal dialog returns only after that dialog has
  // closed. The button's enabled state is not looked at.
  SendMessage(Top(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Ctl(id)));
}

void SourceFixture::Put(int id, const std::string& text) {
  HWND control = Ctl(id);
  // Moving the focus first makes the control before it run its checks on leaving, as a user's
  // click would.
  SetFocus(control);
  SetWindowText(control, text.c_str());
  // Setting the text of an edit control clears its modified flag, so it is set again to make the
  // text count as typed.
  SendMessage(control, EM_SETMODIFY, TRUE, 0);
}

// Checks tied to leaving a field run within this call, so their result can be read on the next
// line.
void SourceFixture::Leave(int to) { SetFocus(Ctl(to)); }

// Looks through the messages gathered since boxes_ was last cleared, whatever their order.
bool SourceFixture::Boxed(unsigned id) const {
  for (const std::string& text : boxes_) {
    if (Says(text, id)) return true;
  }
  return false;
}

bool SourceFixture::BoxedText(const std::string& part) const {
  for (const std::string& text : boxes_) {
    if (text.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace source_test
