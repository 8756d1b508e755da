// The outline on the user's road: View > Outline Descendant Tree (204) sent to the frame opens
// it for the current individual, the generations command is greyed in direct-line mode, File >
// Export View to PDF writes every row in order with its indent (pdftotext -layout reads it
// back), Edit > Copy's text holds the rows, and a page too narrow for a deep outline or a long
// text narrows the indent, then the type, with warning 6133.
#include <sstream>

#include "app/reports/table/report_table.h"
#include "app/trees/outline/tests/outline_fixture.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/global_memory.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdOutline = 204;
constexpr int kCmdExportPdf = 658;
constexpr int kCmdGenerations = 293;

class OutlineRoadTest : public OutlineTest {
 protected:
  // A root and his wife with `children` children, each married with `children` children of
  // their own: three generations.
  std::uint32_t Family(int children) {
    const std::uint32_t root = Person("Root Ancestor");
    std::vector<std::uint32_t> first;
    for (int i = 0; i < children; ++i) {
      const std::uint32_t child = Person(("Child" + std::to_string(100 + i) + " Ancestor").c_str());
      first.push_back(child);
      std::vector<std::uint32_t> grandchildren;
      for (int k = 0; k < children; ++k) {
        grandchildren.push_back(
            Person(("Grandchild" + std::to_string(100 * i + k + 1000) + " Ancestor").c_str()));
      }
      const std::uint32_t family = Fam_NewMarriage(file_);
      Fam_AttachSpouse(file_, child, family, 1, 0);
      Fam_AttachSpouse(file_, Person(("Wife" + std::to_string(100 + i) + " Other").c_str(), 2),
                       family, 0, 0);
      for (std::uint32_t g : grandchildren) {
        Ind_AddToParents(file_, g, family, kParentLinkNatural, 0, 0);
      }
    }
    Couple(root, Person("Root Wife", 2), {});
    const std::uint32_t family = Ind_GetMarriage(file_, root, 1);
    for (std::uint32_t c : first) Ind_AddToParents(file_, c, family, kParentLinkNatural, 0, 0);
    return root;
  }
  void Export(const std::string& path) {
    DialogScript user({[&] { DialogScript::EnterName(path); }, DialogScript::Nothing});
    Command(kCmdExportPdf);
    Pump();
  }
  // A row's text as the table draws it: its generation number and its joined item texts.
  static std::string RowText(OutlineViewState* r, std::uint32_t n) {
    std::vector<char> indent, number, text;
    Outline_RowTexts(r, n, &indent, &number, &text);
    return std::string(number.data()) + text.data();
  }
};

TEST_F(OutlineRoadTest, TheViewCommandOpensTheOutlineOfTheCurrentIndividual) {
  const std::uint32_t root = Family(2);
  Frame_SetSelection(frame_, root, 0);
  Command(kCmdOutline);
  Pump();
  ASSERT_EQ(State().view, kViewKindOutlineDescendantTree);
  OutlineViewState* r = Outline_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->root, root);
  ASSERT_EQ(r->entryCount, 2u + 2u * 2u + 4u);
  ASSERT_NE(r->table, nullptr);
  EXPECT_EQ(r->table->pagesBuilt, 1u);
  EXPECT_EQ(RowText(r, 1), "1  Root Ancestor");
  EXPECT_EQ(RowText(r, 2), String_Load(6128) + std::string("Root Wife"));
  EXPECT_EQ(RowText(r, 3), "2  Child100 Ancestor");
  EXPECT_EQ(r->head.statusCount, 3) << "the generations shown";
  // The generations command is offered for all descendants, not for a direct line.
  HMENU contents = nullptr;
  for (int number = 0; number < 40 && contents == nullptr; ++number) {
    HMENU popup = OpenPopup(number);
    if (popup != nullptr && ItemState(popup, kCmdGenerations)[0] != '-') contents = popup;
  }
  ASSERT_NE(contents, nullptr);
  EXPECT_EQ(ItemState(contents, kCmdGenerations).substr(0, 1), "E");
  Set(kStyleKeyIndA, root);
  Set(kStyleKeyIndB, 3);
  Set(kStyleKeyDirectLine, 0);
  Show(root);
  contents = nullptr;
  for (int number = 0; number < 40 && contents == nullptr; ++number) {
    HMENU popup = OpenPopup(number);
    if (popup != nullptr && ItemState(popup, kCmdGenerations)[0] != '-') contents = popup;
  }
  ASSERT_NE(contents, nullptr);
  EXPECT_EQ(ItemState(contents, kCmdGenerations).substr(0, 1), "G");
}

TEST_F(OutlineRoadTest, ThePdfHoldsEveryRowInOrderWithItsIndent) {
  const std::uint32_t root = Family(7);
  Set(kStyleKeyBlankLines, 1);
  OutlineViewState* r = Show(root);
  ASSERT_NE(r, nullptr);
  const std::string pdf = Path("outline.pdf");
  Export(pdf);
  r = Outline_Record(State().view_window);
  ASSERT_NE(r->table, nullptr);
  ASSERT_GE(r->table->pageCount, 2) << "an outline of several pages";
  const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>&1");
  ASSERT_NE(info.find("Pages:"), std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + info.find("Pages:") + 6), r->table->pageCount);
  // Every row in order; the indent's dots before it grow with its depth.
  const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  std::istringstream lines(text);
  std::string line;
  std::uint32_t next = 1;
  std::size_t dots_at_depth[4] = {0, 0, 0, 0};
  while (std::getline(lines, line) && next <= r->entryCount) {
    const std::string wanted = WordsOf(RowText(r, next));
    const std::size_t at = WordsOf(line).find(wanted);
    if (wanted.empty() || at == std::string::npos) continue;
    // A page's first line starts with the form feed between pages.
    const std::size_t start = line.find_first_not_of(" \f");
    std::size_t dots = 0;
    while (start + dots < line.size() && (line[start + dots] == '.' || line[start + dots] == ' '))
      ++dots;
    const OutlineEntry& e = r->entries[next];
    if (e.marker == 0 && e.depth < 4) {
      if (dots_at_depth[e.depth] == 0) dots_at_depth[e.depth] = dots + 1;
      EXPECT_EQ(dots + 1, dots_at_depth[e.depth])
          << "row " << next << " depth " << e.depth << ": " << line;
    }
    ++next;
  }
  EXPECT_EQ(next, r->entryCount + 1) << "rows in order up to " << RowText(r, next) << "\n" << text;
  EXPECT_EQ(dots_at_depth[1], 1u) << "the root is not indented";
  EXPECT_GT(dots_at_depth[2], dots_at_depth[1]);
  EXPECT_GT(dots_at_depth[3], dots_at_depth[2]);
}

TEST_F(OutlineRoadTest, CopyPutsEveryRowOnTheClipboardText) {
  const std::uint32_t root = Family(2);
  OutlineViewState* r = Show(root);
  ASSERT_NE(r, nullptr);
  HGLOBAL text = nullptr;
  SendMessage(State().view_window, kMsgViewContentsText, 0, reinterpret_cast<LPARAM>(&text));
  ASSERT_NE(text, nullptr);
  const std::string copied = static_cast<const char*>(GlobalLock(text));
  GlobalUnlock(text);
  GlobalFree(text);
  ExpectEveryLineIn(
      std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7},
      [&](std::uint32_t n) { return RowText(r, n); }, copied);
  EXPECT_NE(copied.find("\t\t3  Grandchild1000 Ancestor"), std::string::npos) << copied;
}

TEST_F(OutlineRoadTest, ADeepOutlineOnANarrowPageLosesIndentThenType) {
  Ini_PutString("Options", "Warnings", "True");
  // Sixty generations, one a line, indented an inch each.
  std::uint32_t parent = Person("Generation0 Line");
  const std::uint32_t root = parent;
  for (int g = 1; g < 60; ++g) {
    const std::uint32_t child = Person(("Generation" + std::to_string(g) + " Line").c_str());
    Couple(parent, 0, {child});
    parent = child;
  }
  SetFloat(kStyleKeyIndentInches, 1.0f);
  Set(kStyleKeyGenerations, 99);
  OutlineViewState* r = Show(root);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->deepestDepth, 60);
  const std::int32_t half = r->table->pageWidth / 2;
  EXPECT_LE(r->indent * 59, half) << "never more than half the page over all depths";
  EXPECT_GT(r->indent, 0);
  EXPECT_NEAR(GetFloat(kStyleKeyIndentInches), r->indent / 2400.0f, 1e-4f) << "stored back";
  EXPECT_LE(r->table->widestOutlineLine, r->table->pageWidthLimit);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), 6133)) << boxes_.back();
  // A name too long for its rows: the type gets smaller, never below 6 points.
  boxes_.clear();
  std::string name = "Longname";
  for (int i = 0; i < 60; ++i) name += " Verylongmiddlename";
  const std::uint32_t single = Person((name + " Single").c_str());
  Set(kStyleKeyRowsPerPerson, 1);
  r = Show(single);
  ASSERT_NE(r, nullptr);
  EXPECT_LT(r->fontPoints, 10);
  EXPECT_GE(r->fontPoints, 6);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), 6133));
  // What fits is laid out once, without the warning.
  boxes_.clear();
  Show(Person("Short Name"));
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
