// The search-result dialog over the ratings and counts the report view passes, read back from
// gvx's template: its texts and the stars left beside the Kithseek picture; and the individual
// notice with its check box and its switch.
#include "app/kithseekcd/dialogs/ks_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kithseekcd/dialogs/tests/reminder_fixture.h"
#include "app/records/fact_display.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/gdi_objects.h"
#include "wrapper/bitmaps.h"
#include "wrapper/osprintf.h"

namespace {

class ResultsTest : public ReminderFixture {};

std::string Formatted(unsigned id, long a, long b) {
  return osprintf_string(String_Load(id), a, b);
}

TEST_F(ResultsTest, TheStarsAndTextsFollowTheRatingAndTheCounts) {
  struct Case {
    const char* what;
    std::uint32_t stars, new_count, total;
    std::vector<std::string> texts;
    int shown;  // stars left visible
  } cases[] = {
      {"three stars, five new",
       3,
       5,
       9,
       {String_Load(1993), Formatted(1994, 5, 3), String_Load(1998)},
       3},
      {"five stars, one new",
       5,
       1,
       4,
       {String_Load(1993), Formatted(1995, 1, 5), String_Load(1996)},
       5},
      {"one star, none new",
       1,
       0,
       4,
       {String_Load(1993), Formatted(1995, 0, 1), String_Load(2000)},
       1},
      {"no stars, no matches at all",
       0,
       0,
       0,
       {String_Load(2001), String_Load(2002), String_Load(2003)},
       0},
      {"no stars, older matches only", 0, 0, 7, {String_Load(2001), String_Load(2004), ""}, 0},
      {"a rating above five counts as five",
       9,
       2,
       2,
       {String_Load(1993), Formatted(1994, 2, 5), String_Load(1996)},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SeenDialog seen;
    std::vector<bool> visible;
    std::string picture;
    std::vector<std::string> star_names;
    {
      DialogScript script({[&] {
        HWND dialog = GetActiveWindow();
        seen = SeeDialog(dialog, {kKsResultsTitle, kKsResultsCount, kKsResultsRating});
        char name[64] = {};
        GetWindowText(GetDlgItem(dialog, kKsResultsPicture), name, sizeof name);
        picture = name;
        for (int id = kKsResultsFirstStar; id < kKsResultsFirstStar + kKsResultsStars; ++id) {
          visible.push_back(IsWindowVisible(GetDlgItem(dialog, id)) != 0);
          GetWindowText(GetDlgItem(dialog, id), name, sizeof name);
          star_names.push_back(name);
        }
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
      }});
      EXPECT_TRUE(KsReport_ResultsDialog(frame_, c.stars, c.new_count, c.total));
    }
    EXPECT_EQ(seen.caption, "Kithseek Search Results");
    EXPECT_EQ(seen.texts, c.texts);
    int shown = 0;
    for (std::size_t i = 0; i < visible.size(); ++i) {
      // The visible ones are the first, next to the picture.
      EXPECT_EQ(visible[i], static_cast<int>(i) < c.shown) << i;
      shown += visible[i] ? 1 : 0;
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(picture, "GVXBmpKSZResults");
    for (const std::string& name : star_names) EXPECT_EQ(name, "GVXBmpKSZStar");
  }
  // The pictures the controls name are in the bitmap pack, each a picture and its mask.
  for (const char* name : {"GVXBmpKSZStar", "GVXBmpKSZResults", "GVXBmpKithscCenterMsk"}) {
    HBITMAP bitmap = Bitmap_Load(nullptr, name);
    ASSERT_NE(bitmap, nullptr) << name;
    BITMAP info{};
    GetObject(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 2 * info.bmHeight) << name;
    Bitmap_Delete(&bitmap);
  }
}

TEST_F(ResultsTest, TheIndividualNoticeNamesTheIndividualAndCanBeSwitchedOff) {
  FamilyFile* file = OpenNew("notice.gvx", 3);
  const std::string name = Ind_FormatName(file, 2, 0, 0, 1, 0);
  SeenDialog seen;
  {
    DialogScript script({Look(&seen, {kKsIndWarnText}, IDOK, kKsIndWarnOff)});
    EXPECT_EQ(KsReport_IndWarnDialog(frame_, file, 2), 1);
  }
  EXPECT_EQ(seen.caption, "Kithseek");
  ASSERT_EQ(seen.texts.size(), 1u);
  EXPECT_EQ(seen.texts[0], osprintf_string(String_Load(kStrKsIndWarn), name));
  EXPECT_FALSE(Switch("KithseekCustom"));
  // Switched off: no notice (the script would fail on a dialog), still 1.
  {
    DialogScript script({});
    EXPECT_EQ(KsReport_IndWarnDialog(frame_, file, 2), 1);
  }
  // Clearing the box again switches it back on.
  SetSwitch("KithseekCustom", true);
  {
    DialogScript script({[] {
      HWND dialog = GetActiveWindow();
      SendDlgItemMessage(dialog, kKsIndWarnOff, BM_CLICK, 0, 0);
      SendDlgItemMessage(dialog, kKsIndWarnOff, BM_CLICK, 0, 0);
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    }});
    EXPECT_EQ(KsReport_IndWarnDialog(frame_, file, 2), 1);
  }
  EXPECT_TRUE(Switch("KithseekCustom"));
}

}  // namespace
