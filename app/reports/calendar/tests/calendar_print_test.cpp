// A year of calendar months printed to PDF through the views' export and read back with poppler:
// pdfinfo gives one page per laid-out page, pdftotext puts each month's title, weekday names,
// day numbers and every event on its own month's page and on no other.
#include <gtest/gtest.h>

#include <string>

#include "app/names/style_access.h"
#include "app/reports/calendar/tests/support/calendar_fixture.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/views/print/pdf_export.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_messages.h"
#include "platform/win/message_queue.h"
#include "wrapper/date_format.h"

namespace {

using CalendarPrint = CalendarViewTest;

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

TEST_F(CalendarPrint, AYearPrintsEachEventOnItsMonthsPage) {
  for (int m = 0; m < 12; ++m) {
    const std::string birth = "13 " + std::string(kMonthNames[m]) + " 1960";
    Person(("Born" + std::string(kMonthNames[m]) + " Smith").c_str(), 1 + m % 2, birth.c_str());
  }
  DateFile("DATE:25-Dec:Christmas Day\nDAY:4-Thu-November:Thanksgiving Day\n");
  CalendarOwner_Defaults().year = 2026;
  CalendarOwner_Defaults().flags = kCalShowBirthdays | kCalShowAnniversaries | kCalShowAges;
  CalendarOwnerRecord* record = Show();
  ASSERT_NE(record, nullptr);
  CalendarRecord* cal = record->cal.get();
  ASSERT_EQ(cal->pages.size(), 12u);
  EXPECT_EQ(record->head.pagesDown, 12u);

  const std::string pdf = Path("calendar.pdf");
  ASSERT_NE(Pdf_ExportFile(&record->head, pdf.c_str()), 0) << (boxes_.empty() ? "" : boxes_.back());
  ASSERT_EQ(PdfPageCount(pdf), 12);
  for (int m = 0; m < 12; ++m) {
    SCOPED_TRACE(kMonthNames[m]);
    // A name may wrap in its narrow cell: the words are compared.
    const std::string text = WordsOf(PdfPageText(pdf, m + 1));
    cal->page = static_cast<std::uint32_t>(m + 1);
    const std::string title = Calendar_PageTitle(cal);
    EXPECT_NE(text.find(WordsOf(title)), std::string::npos) << title << "\n" << text;
    EXPECT_EQ(title.rfind(kMonthNames[m], 0), 0u) << title;
    EXPECT_NE(text.find(DateDayString(7, 1)), std::string::npos) << "weekday names";
    const CalendarMonth month = Calendar_MonthOf(static_cast<std::uint32_t>(m), 2026);
    EXPECT_NE(text.find(std::to_string(month.days)), std::string::npos) << "the last day";
    for (int other = 0; other < 12; ++other) {
      const std::string name = "Born" + std::string(kMonthNames[other]) + " Smith";
      EXPECT_EQ(text.find(WordsOf(name)) != std::string::npos, other == m) << name << "\n" << text;
    }
    // The age reached in 2026 (pdftotext joins a line that ends in the hyphen of " - ").
    const std::size_t name_at = text.find(WordsOf("Born" + std::string(kMonthNames[m])));
    EXPECT_NE(text.find("66", name_at), std::string::npos) << text;
    EXPECT_EQ(text.find("Christmas Day") != std::string::npos, m == 11);
    EXPECT_EQ(text.find("Thanksgiving Day") != std::string::npos, m == 10);
  }
}

TEST_F(CalendarPrint, TheSubtitleAndTheFootnoteAreOnEveryPage) {
  CalendarOwnerRecord* record = Show();
  ASSERT_NE(record, nullptr);
  ViewState* v = &record->head;
  EXPECT_EQ(record->cal->flags & kCalFootnote, 0u) << "no footnote text, no footnote block";
  Style_SetString(File(), v->styleSet, 0, 0, kStyleKeyTitleIndividual, "Our family year");
  Style_SetString(File(), v->styleSet, 0, 0, kStyleKeyFootnote, "Kept by Ann Baker");
  CalendarOwner_Defaults().month = 1;
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  CalendarRecord* cal = record->cal.get();
  ASSERT_EQ(cal->pages.size(), 1u);
  EXPECT_NE(cal->flags & kCalFootnote, 0u);
  const std::string pdf = Path("february.pdf");
  ASSERT_NE(Pdf_ExportFile(v, pdf.c_str()), 0) << (boxes_.empty() ? "" : boxes_.back());
  const std::string text = WordsOf(PdfPageText(pdf, 1));
  EXPECT_NE(text.find("February 2026"), std::string::npos) << text;
  EXPECT_NE(text.find("Our family year"), std::string::npos) << text;
  EXPECT_NE(text.find("Kept by Ann Baker"), std::string::npos) << text;
  // The subtitle stands between the title and the weekday names.
  EXPECT_LT(text.find("Our family year"), text.find(DateDayString(7, 1)));
}

}  // namespace
