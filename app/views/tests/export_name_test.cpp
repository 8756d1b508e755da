// The Export View save dialog: the default extension by filter, the title naming the view, and a
// name of another file kind refused with error 168 while the dialog stays open.
#include "app/views/print/export_name.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "app/views/tests/support/box_grid_frame_fixture.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/display.h"
#include "platform/win/input.h"
#include "platform/win/tests/support/left_open.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kPdfFilter = 3231;
constexpr unsigned kTextFilter = 3237;
constexpr unsigned kRichTextFilter = 3238;
constexpr unsigned kSpreadsheetFilter = 3239;

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // plain char can hold for letters beyond ASCII.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void tap(UINT vk) {
  input_key(vk, true);
  input_key(vk, false);
}

// Works on whatever window is active, so it must run from a script step while the dialog is
// waiting. The field is emptied first, so the typed name replaces any proposed one, and Return
// then presses the default button.
void enter_name(const std::string& name) {
  HWND dialog = GetActiveWindow();
  SetDlgItemText(dialog, edt1, "");
  SetFocus(GetDlgItem(dialog, edt1));
  input_type_text(name.c_str());
  tap(VK_RETURN);
}

class ExportNameTest : public BoxGridFrameTest {
 protected:
  // The idle handler goes before the frame is torn down. Steps capture the test's locals by
  // reference, so none may run once the test body has ended.
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    BoxGridFrameTest::TearDown();
  }
  // Steps run one at a time whenever the dialog waits; a dialog still open when they have run
  // out is cancelled.
  void Script(std::deque<std::function<void()>> steps) {
    LeftOpen_Script({std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end())});
  }
};

// The upper-case rows show that the filter is matched without regard to case. A filter of no known
// kind falls back to TXT.
TEST_F(ExportNameTest, DefaultExtensionFollowsTheFilter) {
  const struct {
    std::string filter;
    const char* extension;
  } cases[] = {
      {String_Load(kPdfFilter), "PDF"},         {upper(String_Load(kPdfFilter)), "PDF"},
      {String_Load(kSpreadsheetFilter), "CSV"}, {String_Load(kRichTextFilter), "RTF"},
      {String_Load(kTextFilter), "TXT"},        {"Anything (*.*)|*.*|", "TXT"},
      {String_Load(3240), "HTM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExportView_DefaultExtension(c.filter.c_str()), c.extension) << c.filter;
  }
}

// Only the part after the last dot of the file name counts: chart.pdf.txt is a text file, and the
// dot in the folder a.b is no extension. A name without an extension does not differ.
TEST_F(ExportNameTest, ExtensionCheck) {
  const struct {
    const char* name;
    bool differs;
  } cases[] = {
      {"/home/a/chart.pdf", false}, {"/home/a/chart.PDF", false}, {"/home/a/chart", false},
      {"/home/a.b/chart", false},   {"/home/a/chart.txt", true},  {"/home/a/chart.pdf.txt", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExportView_ExtensionDiffers(c.name, "PDF"), c.differs) << c.name;
  // A web page may end in either of its two extensions, and in no other.
  EXPECT_FALSE(ExportView_ExtensionDiffers("/home/a/page.html", "HTM"));
  EXPECT_FALSE(ExportView_ExtensionDiffers("/home/a/page.htm", "HTM"));
  EXPECT_TRUE(ExportView_ExtensionDiffers("/home/a/page.html", "PDF"));
  EXPECT_TRUE(ExportView_ExtensionDiffers("/home/a/page.rtf", "HTM"));
}

TEST_F(ExportNameTest, ANameOfAnotherKindIsRefusedAndTheDialogStaysOpen) {
  const std::string filter = String_Load(kPdfFilter);
  std::string title;
  // The first step reads the title and enters a wrong extension. After the refusal the dialog
  // waits again, which lets the second step enter a name that is accepted.
  Script({[&] {
            char text[128] = {};
            GetWindowText(GetActiveWindow(), text, sizeof text);
            title = text;
            enter_name(Path("chart.txt"));
          },
          [&] { enter_name(Path("chart.pdf")); }});
  char path[300] = {};
  // Emptied so that the count below covers only the boxes shown by this call.
  boxes_.clear();
  const int index = ExportView_GetFileName(frame_, kTree, path, sizeof path, filter.c_str());
  EXPECT_EQ(index, 1);
  EXPECT_EQ(std::string(path), Path("chart.pdf"));
  EXPECT_EQ(title, std::string("Export ") + String_Load(1248 + kTree));
  ASSERT_EQ(boxes_.size(), 1u) << "error 168 told once";
  EXPECT_NE(boxes_[0].find("extension"), std::string::npos) << boxes_[0];
}

TEST_F(ExportNameTest, CancelAnswersZero) {
  // The command is posted rather than sent, so the step returns first and the dialog handles the
  // cancel from its own message loop. The answer 0 stays distinct from filter indexes, which start
  // at 1.
  Script({[] { PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); }});
  char path[300] = "old";
  EXPECT_EQ(ExportView_GetFileName(frame_, kTree, path, sizeof path, String_Load(kTextFilter)), 0);
}

}  // namespace
