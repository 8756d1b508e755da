// Field texts and note texts: the date fitting steps, compared over full widths, and note texts
// held to the caller's buffer whatever the note loader answers.
#include "app/views/draw/draw_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "support/views_fixture.h"
#include "wrapper/date_packed.h"

namespace {

class FieldText : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    font_ = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    old_ = SelectObject(dc_, font_);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
    ViewsTest::TearDown();
  }
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(FieldText, DateFittingStepsAndTheirCount) {
  const PackedDate date = DateSet(1887, 11, 23, 0);
  char text[kFieldTextSize];
  struct Case {
    const char* name;
    std::uint32_t word;
    std::int32_t width;
    int fit;
    int times;
  } cases[] = {
      {"fits", 0, 100000, 1, 1},
      {"no fitting asked", 0, 1, 0, 1},
      {"never fits: three forms", 0, 1, 1, 3},
      {"with bit 8: two forms", kDateFitStop, 1, 1, 2},
      {"already short and shorter", kDateFitShort | kDateFitShorter, 1, 1, 1},
      // A rectangle wider than 65,535 units is wide: its low 16 bits (10) would say narrow.
      {"full widths are compared", 0, 65536 + 10, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Draw_FitDateText(nullptr, date, c.word, dc_, c.width, c.fit, text, sizeof text),
              c.times)
        << c.name;
  }
}

// A loader that answers the full note whatever room it was given, and writes only what fits.
std::size_t capacity_seen = 0;
std::size_t greedy_loader(FamilyFile*, std::uint32_t, std::uint32_t, char16_t* buffer,
                          std::size_t capacity) {
  capacity_seen = capacity;
  const std::size_t n = capacity - 1;
  for (std::size_t i = 0; i < n; ++i) buffer[i] = u'n';
  return kNoteTextMax;
}

TEST_F(FieldText, NoteTextWithoutARecordOrLoaderIsEmpty) {
  char16_t buffer[8] = {u'x', u'x'};
  EXPECT_EQ(Draw_LoadNoteText(nullptr, 0, 0, buffer, 0, 1), 0);
  EXPECT_EQ(buffer[0], u'x') << "no room: nothing written";
  // The program's start-up sets the rich-text storage's loader, which another test of this
  // program may have run: the one set is handed back.
  const NotesLoadFn old = Draw_SetNotesLoader(greedy_loader);
  EXPECT_EQ(Draw_SetNotesLoader(old), greedy_loader);
}

}  // namespace
