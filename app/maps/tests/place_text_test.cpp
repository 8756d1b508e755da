// Place texts: the place modes of a format word, the map label form, the pair table, and a place
// field's value text read through the data layer once the maps have started.
#include "app/maps/place_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/records/data_hooks.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/records/tests/support/scoped_hook.h"
#include "app/store/field_table.h"
#include "app/store/huge_buf.h"

namespace {

// Shifts a mode number into the place bits of a format word and leaves the other bits 0, so a case
// can add date bits with |.
std::uint32_t Mode(int mode) { return static_cast<std::uint32_t>(mode) << kPlaceModeShift; }

// The buffer has one byte more than the size passed on; that byte must still be '#' afterwards,
// which catches a write past the end that the returned text would not show.
std::string Normalized(const std::string& place, std::uint32_t format, std::size_t size = 256) {
  std::vector<char> out(size + 1, '#');
  Place_Normalize(place.c_str(), out.data(), size, format);
  EXPECT_EQ(out[size], '#') << "written past the buffer";
  return out.data();
}

// Mode n drops n leading parts but keeps the last one: four parts in mode 3 leave "USA", and the
// single part "Leeds" stays whole.
TEST(PlaceText, PlaceModesDropLeadingParts) {
  const std::string place = "Springfield, Sangamon, Illinois, USA";
  const struct {
    std::uint32_t format;
    const char* out;
  } cases[] = {
      {0, "Springfield, Sangamon, Illinois, USA"},
      {0x400 | 0xC7, "Springfield, Sangamon, Illinois, USA"},  // date bits only: mode 0
      {Mode(1), "Sangamon, Illinois, USA"},
      {Mode(2), "Illinois, USA"},
      {Mode(3) | 0x400, "USA"},
  };
  for (const auto& c : cases) EXPECT_EQ(Normalized(place, c.format), c.out) << c.format;
  EXPECT_EQ(Normalized("Leeds", Mode(3)), "Leeds");
  EXPECT_EQ(Normalized("", Mode(2)), "");
  // Nine bytes hold the eight characters of "Sangamon" and the terminator.
  EXPECT_EQ(Normalized(place, Mode(1), 9), "Sangamon");  // cut to the buffer
  EXPECT_EQ(Normalized(place, 0, 1), "");
  // Input and output may be the same buffer.
  char same[64] = "Leeds, Yorkshire, England";
  Place_Normalize(same, same, sizeof same, Mode(1));
  EXPECT_STREQ(same, "Yorkshire, England");
}

TEST(PlaceText, MapLabelForm) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Springfield, Illinois, USA", "Springfield, Illinois, USA"},
      {"  Springfield ,Illinois,,  USA  ", "Springfield, Illinois, USA"},
      {"Bayern/Deutschland", "Bayern, Deutschland"},
      {"New   York\t City", "New York City"},
      {" , / ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    char text[64];
    // The label form is built in place, so the literal is first copied to a writable buffer.
    std::snprintf(text, sizeof text, "%s", c.in);
    EXPECT_EQ(MapPlaces_BuildTable(text, sizeof text), std::strlen(c.out)) << c.in;
    EXPECT_STREQ(text, c.out) << c.in;
  }
  // The guard replaces the literal's own terminator, so the eight bytes passed on hold no 0 and
  // the size alone must stop the reading.
  char small[8 + 1] = "Leeds/UK";
  small[8] = '#';
  EXPECT_EQ(MapPlaces_BuildTable(small, 8), 7u);  // "Leeds, UK" cut to seven characters
  EXPECT_STREQ(small, "Leeds, ");
}

TEST(PlaceText, PairsOnlyWithinTheReservedLength) {
  HugeBuf buf{};
  EXPECT_EQ(MapTable_Pair(&buf, 0), nullptr);
  PointBuf_Reserve(&buf, 3);
  for (std::uint32_t n = 0; n < 3; ++n) {
    auto* pair = static_cast<std::uint8_t*>(MapTable_Pair(&buf, n));
    ASSERT_NE(pair, nullptr) << n;
    EXPECT_EQ(pair, HugeBuf_Ptr(&buf, n * 8));
  }
  EXPECT_EQ(MapTable_Pair(&buf, 3), nullptr);
  // This number times 8 wraps in 32 bits, so the pair number itself has to be checked and not the
  // byte offset.
  EXPECT_EQ(MapTable_Pair(&buf, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(MapTable_Pair(nullptr, 0), nullptr);
  HugeBuf_Free(&buf);
}

class PlaceFieldTest : public IndRecordTest {};

TEST_F(PlaceFieldTest, APlaceValueFollowsThePlaceModeOfItsFormat) {
  // The hook starts out null, so the modes seen below work because of Maps_Start and not because
  // of a hook set earlier.
  const ScopedHook places(Data_Hooks().Place_Normalize, nullptr);
  Maps_Start();
  const std::uint32_t id = Fam_NewIndividual(file_, 1);
  Ind_SetFactLine(file_, id, IND_LINE_0, u"Springfield, Sangamon, Illinois");
  const auto value = [&](std::uint32_t format) {
    return std::string(Fact_IndValueText(file_, id, IND_LINE_0, 0, 0, format, 0, 0, 1, 0));
  };
  EXPECT_EQ(value(0), "Springfield, Sangamon, Illinois");
  EXPECT_EQ(value(Mode(1)), "Sangamon, Illinois");
  // Only three parts here, so mode 3 stops at the last.
  EXPECT_EQ(value(Mode(3)), "Illinois");
}

}  // namespace
