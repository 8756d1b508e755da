// The bibliography (kind 34) of a crafted file, shown through the Report menu's command (237) in
// the real main frame: each cited source once in author order, the annotated fields, footnotes
// without sources person by person, user text printed as typed, a file without master sources;
// the options dialog's round trip through the view's Options command; the report exported to
// PDF and read back with poppler's pdftotext. The source table's bounds as a table of cases.
#include "app/reports/bibliography/bibliography.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/reports/views/report_view.h"
#include "app/reports/views/tests/support/report_frame_fixture.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/richtext/document.h"
#include "platform/richtext/xlat_context.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "wrapper/date_packed.h"

namespace {

constexpr int kCmdBibliography = 237;
constexpr int kCmdOptions = 294;
constexpr int kCmdExportPdf = 658;
constexpr int kSet = 39;

class BibliographyTest : public ReportFrameTest {
 protected:
  std::uint32_t Source(const std::vector<const char16_t*>& texts) {
    const char16_t* fields[kMasterSourceTexts] = {};
    for (std::size_t i = 0; i < texts.size() && i < kMasterSourceTexts; ++i) fields[i] = texts[i];
    const std::uint32_t id = MasterSource_CreateWithFields(file_, 0, fields, 0);
    EXPECT_NE(id, 0u);
    return id;
  }
  // A citation of the birth (IND_SOURCE_0) or the death (IND_SOURCE_1), on a dated fact.
  void Cite(std::uint32_t individual, FIELDCODE code, std::uint32_t source,
            const char16_t* text = nullptr) {
    Ind_SetFactDate(file_, individual, code == IND_SOURCE_0 ? IND_DATE_0 : IND_DATE_1,
                    date_low(DateSet(1800 + static_cast<int>(individual), 1, 1, kDateExact)), 0);
    ASSERT_TRUE(Citation_SetInd(file_, individual, code, source, text, nullptr, nullptr, nullptr, 0,
                                0, kCitationListGeneral));
  }
  // Three sources cited by the grandfather (4), the father (2) and the child (1), one of them
  // twice; one source nobody cites; the child's death cited without a master source.
  void CraftSources() {
    // title, author, publication facts, medium, call number, location, comments, quality
    registers_ = Source({u"Parish Registers", u"Brown, Alice", u"Leeds, 1900", u"Book", u"929.1",
                         u"Leeds Library", u"Very good", u"Primary"});
    census_ = Source({u"Census of 1851"});
    history_ = Source({u"A {Braced} \\History", u"Smith, John"});
    Source({u"Unused Source", u"Aardvark, Ann"});
    Cite(4, IND_SOURCE_0, history_);
    Cite(4, IND_SOURCE_1, registers_);
    Cite(2, IND_SOURCE_0, registers_);
    Cite(2, IND_SOURCE_1, census_);
    Cite(1, IND_SOURCE_1, 0, u"Family Bible kept by {Carl}");
  }
  void Put(StyleKey key, std::uint32_t value) {
    Style_SetValue(file_, Style_GetSet(file_, kSet), 0, 0, key, value, 0);
  }
  ReportViewRecord* ShowReport() {
    Show(kCmdBibliography);
    EXPECT_EQ(State().view, 34);
    return ReportView_Record(State().view_window);
  }
  static std::string Shown(const ReportViewRecord* r) {
    if (r == nullptr || r->document == nullptr) return "";
    return WordsOf(pgTextUtf8(PgXlat_Document(r->document->document)));
  }
  static BibliographyReport* Report(ReportViewRecord* r) {
    return r != nullptr ? dynamic_cast<BibliographyReport*>(r->document) : nullptr;
  }

  std::uint32_t registers_ = 0, census_ = 0, history_ = 0;
};

TEST_F(BibliographyTest, EachCitedSourceOnceInAuthorOrderWithTheAnnotatedForm) {
  CraftSources();
  ReportViewRecord* r = ShowReport();
  BibliographyReport* report = Report(r);
  ASSERT_NE(report, nullptr);
  // Brown, then the census by its title, then Smith; the uncited source is not listed.
  EXPECT_EQ(report->sources, (std::vector<std::uint32_t>{registers_, census_, history_}));
  std::string text = Shown(r);
  const std::size_t brown = text.find("Brown, Alice");
  const std::size_t census = text.find("Census of 1851");
  const std::size_t smith = text.find("Smith, John");
  ASSERT_NE(brown, std::string::npos) << text;
  EXPECT_LT(brown, census) << text;
  EXPECT_LT(census, smith) << text;
  EXPECT_EQ(text.find("Brown, Alice", brown + 1), std::string::npos) << "listed once: " << text;
  EXPECT_EQ(text.find("Unused"), std::string::npos) << text;
  EXPECT_NE(text.find("A {Braced} \\History"), std::string::npos) << "as typed: " << text;
  EXPECT_EQ(text.find("Medium:"), std::string::npos) << "the standard form: " << text;
  EXPECT_EQ(text.find("Family Bible"), std::string::npos) << text;
  // The File menu names the bibliography, never the kinship report (kind 6).
  EXPECT_EQ(ItemText(OpenPopup(0), 106), "&Print Bibliography Report...\tCtrl+P");

  // The annotated form follows a source with its five fields; a source without them has no
  // annotation.
  Put(kStyleKeyBibliographyFormat, 1);
  Put(kStyleKeyBibliographyFootnotes, 1);
  r = ShowReport();
  text = Shown(r);
  EXPECT_NE(text.find("Medium: Book. Call number: 929.1. Location: Leeds Library. Comments: Very "
                      "good. Quality: Primary."),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Medium:", text.find("Medium:") + 1), std::string::npos) << text;
  // Then the footnotes without a source, person by person: the child's alone.
  ASSERT_NE(Report(r), nullptr);
  EXPECT_EQ(Report(r)->StepCount(), 1u + 3u + 7u) << "the title, three sources, seven people";
  EXPECT_NE(text.find("Family Bible kept by {Carl}"), std::string::npos) << text;
  EXPECT_GT(text.find("Family Bible"), smith) << text;

  // Exported to PDF, the same entries in the same order.
  const std::string pdf = Path("bibliography.pdf");
  {
    DialogScript user({[&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    Command(kCmdExportPdf);
    Pump();
  }
  const std::string printed = WordsOf(PdfText(pdf));
  const std::size_t p_brown = printed.find("Brown, Alice");
  ASSERT_NE(p_brown, std::string::npos) << printed;
  EXPECT_LT(p_brown, printed.find("Census of 1851")) << printed;
  EXPECT_LT(printed.find("Census of 1851"), printed.find("Smith, John")) << printed;
  EXPECT_NE(printed.find("Quality: Primary."), std::string::npos) << printed;
}

TEST_F(BibliographyTest, AFileWithoutMasterSourcesHoldsOnlyTheTitle) {
  Cite(1, IND_SOURCE_1, 0, u"Family Bible");
  ReportViewRecord* r = ShowReport();
  ASSERT_NE(Report(r), nullptr);
  EXPECT_TRUE(Report(r)->sources.empty());
  EXPECT_EQ(Report(r)->StepCount(), 1u);
  // With the footnotes asked for, the citation without a source is still told.
  Put(kStyleKeyBibliographyFootnotes, 1);
  r = ShowReport();
  EXPECT_NE(Shown(r).find("Family Bible"), std::string::npos) << Shown(r);
}

TEST_F(BibliographyTest, TheOptionsDialogStoresBothKeysAsOneStepAndCancelStoresNothing) {
  ShowReport();
  const auto run = [&](std::function<void(HWND)> step) {
    DialogScript user({[step] { step(GetActiveWindow()); }, DialogScript::Nothing});
    SendMessage(State().view_window, WM_COMMAND, kCmdOptions, 0);
    Pump();
  };
  run([](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 1000), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 1002), BST_UNCHECKED);
    SendMessage(GetDlgItem(d, 1001), BM_CLICK, 0, 0);
    SendMessage(GetDlgItem(d, 1002), BM_CLICK, 0, 0);
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  const StyleSet set = Style_GetSet(file_, kSet);
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyBibliographyFormat), 1u);
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyBibliographyFootnotes), 1u);
  EXPECT_EQ(Undo_GetOp(file_), 28);
  // Reopened, it shows what is stored; Cancel keeps it.
  run([](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 1001), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 1002), BST_CHECKED);
    SendMessage(GetDlgItem(d, 1000), BM_CLICK, 0, 0);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyBibliographyFormat), 1u);
}

// The table of cited sources: m + m / 10 slots probed from s mod size; nothing is ever written
// past it, a file without sources collects nothing, and a full table leaves further ids out.
TEST(BibSourceTableTest, InsertsEachIdOnceWithinItsSlots) {
  const struct {
    std::uint32_t masterSources;
    std::vector<std::uint32_t> cited;
    std::vector<std::uint32_t> kept;  // after compaction, in table order
  } cases[] = {
      {0, {5, 7}, {}},
      {3, {4, 4, 4}, {4}},
      {3, {1, 4, 7}, {7, 1, 4}},     // 4 and 7 probe on from the slot of 1, wrapping round
      {3, {1, 2, 3, 9}, {3, 1, 2}},  // three slots: the fourth id finds no room
      {10, {0, 11, 22, 11}, {11, 22}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.masterSources);
    BibSourceTable table(c.masterSources);
    EXPECT_EQ(table.Size(), c.masterSources + c.masterSources / 10);
    for (const std::uint32_t id : c.cited) table.Insert(id);
    EXPECT_EQ(table.Compact(), c.kept.size());
    EXPECT_EQ(table.Ids(), c.kept);
  }
}

}  // namespace
