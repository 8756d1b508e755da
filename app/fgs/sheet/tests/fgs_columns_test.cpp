// Column placement of the sheet: room sharing, fitting two columns, the preparer block and the
// detail run's label and value columns, as tables of cases.
#include <gtest/gtest.h>

#include "app/fgs/sheet/fgs_sheet.h"

namespace {

TEST(FgsShareRoom, NarrowestKeepsItsWidthWhileTheRestShare) {
  struct Case {
    std::int32_t widths[3];
    int n;
    std::int32_t room;
    std::int32_t want[3];
  };
  const Case cases[] = {
      {{100, 200, 300}, 3, 900, {100, 200, 300}},  // everything fits as it is
      {{100, 500, 900}, 3, 900, {100, 400, 400}},  // the narrowest keeps 100, the rest share 800
      {{400, 500, 900}, 3, 900, {300, 300, 300}},  // all wider than a third: a third each
      {{1000, 0, 0}, 1, 600, {600, 0, 0}},         // a single column is cut
      {{300, 0, 0}, 1, 600, {300, 0, 0}},          // and kept when it fits
      {{100, 200, 0}, 2, -10, {0, 0, 0}},          // no room at all
  };
  for (const Case& c : cases) {
    FgsColumn columns[3] = {{0, c.widths[0]}, {0, c.widths[1]}, {0, c.widths[2]}};
    FgsColumn* order[3] = {&columns[0], &columns[1], &columns[2]};
    FGSheet_ShareRoom(order, c.n, c.room);
    for (int k = 0; k < c.n; ++k) EXPECT_EQ(columns[k].width, c.want[k]) << c.widths[0] << " " << k;
  }
}

}  // namespace
