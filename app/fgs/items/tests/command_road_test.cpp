// The command road end to end: Items to Include sent to the frame on the ancestor tree, the new
// item formatted and kept, the family file then rendered by famtool, another process, whose PDF
// pdftotext reads; and the dialogs drawn headless to PNG files (kept in $GVX_ITEMS_PNG when set,
// for a person to look at).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/fgs/items/field_select.h"
#include "app/fgs/items/item_format.h"
#include "app/fgs/items/item_text.h"
#include "app/fgs/items/tests/support/items_fixture.h"
#include "app/records/fact_entry.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_cmd.h"
#include "platform/win/dc.h"
#include "platform/win/display.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/list_box.h"
#include "platform/win/messages.h"
#include "platform/win/rect.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace {

class CommandRoad : public ItemsTest {
 protected:
  static int Offered(std::uint32_t code) {
    for (int p = 0; FieldSel_FieldAt(p) != 0; ++p)
      if (FieldSel_FieldAt(p) == code) return p;
    return -1;
  }
  std::string Png(const std::string& name) {
    const char* folder = std::getenv("GVX_ITEMS_PNG");
    const std::string path = (folder != nullptr ? std::string(folder) + "/" : Path("")) + name;
    return path;
  }
  static bool Written(const std::string& path) {
    return std::filesystem::exists(path) && std::filesystem::file_size(path) > 100;
  }
};

TEST_F(CommandRoad, FamtoolRendersTheAncestorTreeWithTheItemAddedThroughTheMenuCommand) {
  char name[kFactEntryTextSize] = "Ann Lee";
  ASSERT_NE(Ind_SetFieldFromText(File(), 1, IND_NAME, 0, name, nullptr, 0), 0);
  Show(kViewKindAncestorTree);
  const std::string png_list = Png("items_to_include.png");
  const std::string png_format = Png("custom_text_format.png");
  Then("Items to Include in Ancestor Tree", [&](HWND d) {
    SendDlgItemMessage(d, kFieldSelAvailable, LB_SETCURSEL, WPARAM(Offered(RPT_CUSTOMFLD)), 0);
    Click(d, kFieldSelAdd);
    EXPECT_TRUE(window_save_png(d, png_list.c_str()));
    Click(d, IDOK);
  });
  Then("Format for " + ItemFmt_Label(File(), RPT_CUSTOMFLD, 2), [&](HWND d) {
    Type(d, 101, "Papers of the Lee family");
    EXPECT_TRUE(window_save_png(d, png_format.c_str()));
    Click(d, IDOK);
  });
  ViewCommand(kViewCmdItemsToInclude);
  EXPECT_TRUE(Written(png_list));
  EXPECT_TRUE(Written(png_format));
  // File > Close Family File, and famtool reads the file as another program.
  Command(670);
  const std::string pdf = Path("tree.pdf");
  const std::string command = std::string(FAMTOOL_PROGRAM) + " render '" + Path("Tree.gvx") +
                              "' '" + pdf + "' --view ancestor-tree --ind 1 2>&1; echo \"exit $?\"";
  const std::string said = CommandOutput(command);
  ASSERT_NE(said.find("exit 0"), std::string::npos) << command << "\n" << said;
  const std::string text = WordsOf(PdfText(pdf));
  EXPECT_NE(text.find("Ann Lee"), std::string::npos) << text;
  EXPECT_NE(text.find("Papers of the Lee family"), std::string::npos) << text;
}

// Items to Include on the ancestor tree, a date item added: its format dialog opens, and with
// the date and the place on lines of their own, the sample shows both lines whole inside its
// group (the place line was cut by the group's edge).
TEST_F(CommandRoad, TheDateFormatSampleShowsEachOfItsLinesWhole) {
  Show(kViewKindAncestorTree);
  Then("Items to Include in Ancestor Tree", [&](HWND d) {
    SendDlgItemMessage(d, kFieldSelAvailable, LB_SETCURSEL, WPARAM(Offered(IND_DATE_0)), 0);
    Click(d, kFieldSelAdd);
    Click(d, IDOK);
  });
  int lines = 0;
  RECT needed{}, sample{}, group{};
  Then("Format for " + ItemFmt_Label(File(), IND_DATE_0, 2), [&](HWND d) {
    Click(d, 1003);  // the date, and the place below it
    Click(d, 1017);  // with the source
    HWND text = GetDlgItem(d, 1019);
    char shown[300] = {};
    GetWindowText(text, shown, sizeof shown);
    for (const char* c = shown; *c != '\0'; ++c) lines += *c == '\n';
    ++lines;
    GetClientRect(text, &needed);
    HDC dc = GetDC(text);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(text, WM_GETFONT, 0, 0)));
    DrawText(dc, shown, -1, &needed, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    GetWindowRect(text, &sample);
    for (HWND c = GetWindow(d, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
      char caption[32] = {};
      GetWindowText(c, caption, sizeof caption);
      if (std::string(caption) == "Sample") GetWindowRect(c, &group);
    }
    Click(d, IDOK);
  });
  ViewCommand(kViewCmdItemsToInclude);
  EXPECT_GE(lines, 2);
  EXPECT_LE(needed.bottom - needed.top, sample.bottom - sample.top) << lines << " lines";
  ASSERT_GT(group.bottom, group.top);
  // The group's lower edge lies below the sample's last line.
  EXPECT_LT(sample.top + (needed.bottom - needed.top), group.bottom - 1);
}

TEST_F(CommandRoad, TheFormatDialogsDrawHeadless) {
  struct Shot {
    int set;
    unsigned code;
    std::string caption;
    const char* file;
  };
  const Shot shots[] = {
      {1, IND_NAME, "Format for " + ItemFmt_Label(File(), IND_NAME, 2), "name_format.png"},
      {1, IND_DATE_0, "Format for " + ItemFmt_Label(File(), IND_DATE_0, 2), "date_format.png"},
      {12, IND_NAME, "Format for " + ItemFmt_Label(File(), IND_NAME, 2), "labels_name.png"},
      {1, IND_PHOTO_OBJ, "Options:  Picture/Object", "picture_options.png"},
      {4, FGS_FGS_PAGE, "Options:  Standard Page", "standard_page.png"},
  };
  FamilyFile* file = File();
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.file);
    Include(s.set, {s.code});
    FmtRecord record = FmtRec_Defaults();
    ItemFormatRequest r;
    r.set = Props(s.set);
    r.setNumber = std::uint16_t(s.set);
    r.file = &file;
    r.fieldCode = s.code;
    r.nameFormat = &record;
    const std::string path = Png(s.file);
    Then(s.caption, [&](HWND d) {
      EXPECT_TRUE(window_save_png(d, path.c_str()));
      Click(d, IDCANCEL);
    });
    ItemFmt_RunDialog(frame_, &r);
    EXPECT_TRUE(Written(path));
  }
}

}  // namespace
