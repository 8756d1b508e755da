// The volume table from a data CD and merged: volume entries parsed as a table of cases, name-
// index CDs written by adbmake read whole (a set's second disc of 300 volumes; an index past the
// 4,095 volumes a report can name), and merges checked by their maps and by KsVol_Check.
#include "app/kithseek/ks_volume_cd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/kithseek/ks_vol_check.h"
#include "app/kithseek/ks_vol_merge.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/store/tests/support/check_log.h"
#include "platform/le_bytes.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

// Copies n little-endian 16-bit numbers into a vector, so that a whole list can be compared in one
// expectation. Nothing here bounds the read, so n has to be a length the list really has.
std::vector<std::uint16_t> list_of(const std::uint8_t* at, std::uint32_t n) {
  std::vector<std::uint16_t> out;
  for (std::uint32_t k = 0; k < n; ++k) out.push_back(Le_Get16(at, 2 * k));
  return out;
}

class KsVolumeCdTest : public ProgramTest {
 protected:
  // No finding of the consistency check.
  void ExpectSound(KsVolumeTable* table) {
    // The answer alone is not enough: KsVol_Check can answer 1 and still have logged findings, so
    // the list from Finish has to be empty as well.
    LoggingChecker checker(nullptr, ::testing::TempDir() + "/ks_vol_cd.log", 0);
    EXPECT_EQ(KsVol_Check(table, checker.context(), kKsVolCheckBase), 1);
    EXPECT_TRUE(checker.Finish().empty());
  }
};

TEST_F(KsVolumeCdTest, EntryItemsParseAsTheCdWritesThem) {
  struct Case {
    const char* what;
    TestVolume volume;
    std::uint32_t edition;
    std::function<void(const KsVolumeTable*)> expect;
  };
  // Starts from the default TestVolume and lets a case change just the items it is about. The last
  // case also relies on those defaults, so changing them in the fixture changes what is expected
  // here.
  auto with = [](auto change) {
    TestVolume v;
    change(v);
    return v;
  };
  // The edition decides how much is parsed: 0x1000000 has a top byte and counts as a full edition,
  // 7 does not. Flags are hex digits with the lowest first, so "A1" is 10 + 1 * 16 = 0x1A.
  const Case cases[] = {
      {"flags 3", with([](TestVolume& v) { v.flags = "3"; }), 7,
       [](const KsVolumeTable* t) { EXPECT_EQ(KsVol_Flags(t, 1), 0x03); }},
      {"flags A1, least significant digit first", with([](TestVolume& v) { v.flags = "A1"; }), 7,
       [](const KsVolumeTable* t) { EXPECT_EQ(KsVol_Flags(t, 1), 0x1A); }},
      {"flags in small letters", with([](TestVolume& v) { v.flags = "f2"; }), 7,
       [](const KsVolumeTable* t) { EXPECT_EQ(KsVol_Flags(t, 1), 0x2F); }},
      {"no flags", with([](TestVolume& v) { v.flags = ""; }), 7,
       [](const KsVolumeTable* t) { EXPECT_EQ(KsVol_Flags(t, 1), 0); }},
      {"three title texts", with([](TestVolume& v) { v.titles = "a|b|c"; }), 7,
       [](const KsVolumeTable* t) {
         EXPECT_STREQ(KsVol_Title(t, 1), "a");
         EXPECT_STREQ(KsVol_Template1(t, 1), "b");
         EXPECT_STREQ(KsVol_Template2(t, 1), "c");
       }},
      {"a title alone gets empty templates", with([](TestVolume& v) { v.titles = "Only"; }), 7,
       [](const KsVolumeTable* t) {
         EXPECT_STREQ(KsVol_Title(t, 1), "Only");
         EXPECT_STREQ(KsVol_Template2(t, 1), "");
         // Measures the run of three texts from the start of the title: "Only" and its zero take 5
         // bytes and the two empty templates one zero each, 7 in all. This holds only if the
         // templates lie directly behind the title.
         EXPECT_EQ(
             std::strlen(KsVol_Template2(t, 1)) + 1 + (KsVol_Template2(t, 1) - KsVol_Title(t, 1)),
             7u);
       }},
      {"codes of a full edition", with([](TestVolume& v) { v.codes = "1:2:8:3:0:5"; }), 0x1000000,
       [](const KsVolumeTable* t) {
         // Codes are indexed from 0, so index 2 is the third item, 8.
         EXPECT_EQ(KsVol_Code(t, 1, 2), 8u);
         EXPECT_EQ(KsVol_Code(t, 1, 4), 0u) << "0 ends the list";
         // The size starts at 2 and grows by 2 + 4 + 1 + 2 for the four codes before the 0, which
         // gives 11. The 5 behind the 0 adds nothing. The second size, expected below, is one
         // less.
         EXPECT_EQ(KsVol_HitSize(t, 1), 2u + 2 + 4 + 1 + 2);
         EXPECT_EQ(Le_Get32(KsVol_Record(t, 1)->bytes, kKsVolHasCode8), 1u);
         EXPECT_EQ(Le_Get32(KsVol_Record(t, 1)->bytes, kKsVolHitSizeLess), 10u);
         EXPECT_TRUE(KsVol_HasCodes(t, 1));
       }},
      {"no codes in a full edition", with([](TestVolume&) {}), 0x1000000,
       [](const KsVolumeTable* t) {
         EXPECT_EQ(KsVol_Code(t, 1, 0), 0u);
         // A full edition has the starting size of 2 even without codes, while edition 7 in the
         // next case leaves the size at 0.
         EXPECT_EQ(KsVol_HitSize(t, 1), 2u);
         EXPECT_EQ(Le_Get32(KsVol_Record(t, 1)->bytes, kKsVolHitSizeLess), 2u);
       }},
      {"codes ignored below the full editions", with([](TestVolume& v) { v.codes = "1:2"; }), 7,
       [](const KsVolumeTable* t) {
         EXPECT_EQ(KsVol_Code(t, 1, 0), 0u);
         EXPECT_EQ(KsVol_HitSize(t, 1), 0u);
       }},
      {"more than 30 codes all count in the size", with([](TestVolume& v) {
         // Builds 33 codes, 32 times 21 and then a 1. Index 29 is the thirtieth code, and the size
         // still counts those after it: 2 + 32 * 8 + 2 = 260.
         for (int k = 0; k < 32; ++k) v.codes += "21:";
         v.codes += "1";
       }),
       0x1000000,
       [](const KsVolumeTable* t) {
         EXPECT_EQ(KsVol_Code(t, 1, 29), 21u);
         EXPECT_EQ(KsVol_HitSize(t, 1), 2u + 32 * 8 + 2);
       }},
      {"a year list short of its years is filled with 0", with([](TestVolume& v) {
         // Both end years count, so 1800 to 1804 needs five weights and the entry gives two.
         v.first_year = "1800";
         v.last_year = "1804";
         v.years = "5:6";
       }),
       7,
       [](const KsVolumeTable* t) {
         EXPECT_EQ(list_of(KsVol_YearWeights(t, 1), 5),
                   (std::vector<std::uint16_t>{5, 6, 0, 0, 0}));
         // The distribution is a list of its own, and has to come out whole although the year list
         // before it was filled up with three zeros.
         EXPECT_EQ(list_of(KsVol_Distribution(t, 1), 3), (std::vector<std::uint16_t>{7, 8, 9}));
       }},
      {"kind letter and numbers", with([](TestVolume& v) { v.kind = "Wills"; }), 7,
       [](const KsVolumeTable* t) {
         // Only the first letter of the kind text is kept. The values below come from the default
         // TestVolume.
         EXPECT_EQ(KsVol_Kind(t, 1), static_cast<std::uint32_t>('W'));
         EXPECT_EQ(KsVol_FirstYear(t, 1), 1850);
         EXPECT_EQ(KsVol_DistOffset(t, 1), 2);
         EXPECT_DOUBLE_EQ(KsVol_Item156(t, 1), 42.0);
         EXPECT_FLOAT_EQ(KsVol_Param1(t, 1), 0.5f);
         EXPECT_STREQ(KsVol_Text143(t, 1), "Text 143");
         EXPECT_EQ(KsVol_DateMode(t, 1), 1u);
         EXPECT_EQ(KsVol_Date(t, 1), DateSet(1998, 5, 17, kDateExact));
       }},
  };
  // A new one-volume table for each case keeps one case's texts out of the next. Volume positions
  // count from 1, so the lambdas all ask for position 1.
  for (const Case& c : cases) {
    TestTable t;
    TestVolumeTable(&t.t, {c.volume}, c.edition);
    SCOPED_TRACE(c.what);
    c.expect(&t.t);
  }
}

TEST_F(KsVolumeCdTest, ItemDatesWithoutAllFourNumbersAreEmpty) {
  // The item reads as mode:month/day/year. With "1998" the single number lands in the mode and no
  // date can be made, so the mode is 1998 and the date empty.
  for (const auto& [text, mode, date] :
       std::vector<std::tuple<std::string, std::uint32_t, PackedDate>>{
           {"1:5/17/1998", 1, DateSet(1998, 5, 17, kDateExact)},
           {"3:12/1/1850", 3, DateSet(1850, 12, 1, kDateExact)},
           {"1998", 1998, DateEmpty()},
           {"", 0, DateEmpty()}}) {
    TestTable t;
    KsVol_Allocate(&t.t, 1);
    // The list is two leading bytes followed by texts that each end in a zero. The two bytes are
    // copied as they are, and the texts are then walked one at a time.
    std::vector<std::uint8_t> list = TestEntryList(1, TestVolume{});
    // Item 147 is the eighth text.
    std::vector<std::uint8_t> patched(list.begin(), list.begin() + 2);
    int k = 0;
    // k counts the texts from 0, so k == 7 is the eighth. The list is rebuilt instead of
    // overwritten in place because the replacement may be longer or shorter than the text it
    // replaces.
    for (std::size_t at = 2; at < list.size(); ++k) {
      const std::size_t end = std::find(list.begin() + at, list.end(), 0) - list.begin();
      const std::string piece = k == 7 ? text : std::string(list.begin() + at, list.begin() + end);
      patched.insert(patched.end(), piece.begin(), piece.end());
      patched.push_back(0);
      at = end + 1;
    }
    KsVol_ParseEntry(&t.t, 1, patched.data(), static_cast<std::uint32_t>(patched.size()), 7);
    EXPECT_EQ(KsVol_DateMode(&t.t, 1), mode) << text;
    EXPECT_EQ(KsVol_Date(&t.t, 1), date) << text;
  }
}

TEST_F(KsVolumeCdTest, AnEntryListCutShortReadsItsMissingItemsAsEmpty) {
  const std::vector<std::uint8_t> whole = TestEntryList(1, TestVolume{});
  // Cuts at 0, 7, 14 and so on, which begins with a list lacking even its two leading bytes and
  // then ends inside varying items.
  for (std::size_t cut = 0; cut <= whole.size(); cut += 7) {
    TestTable t;
    KsVol_Allocate(&t.t, 1);
    // A vector of exactly the cut length: a parser reading too far would leave this storage
    // instead of quietly finding the rest of the list.
    const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + cut);
    KsVol_ParseEntry(&t.t, 1, part.data(), static_cast<std::uint32_t>(part.size()), 0x1000000);
    // The table is put together by hand here and not loaded, so its form is set by hand too before
    // the soundness test looks at it.
    t.t.form = kKsFormFull;
    EXPECT_TRUE(KsVol_IsSound(&t.t)) << "cut at " << cut;
  }
}

TEST_F(KsVolumeCdTest, ASetsSecondDiscOf300VolumesLoadsWhole) {
  ScratchFolder folder;
  std::string message;
  ASSERT_TRUE(TestVolumeCd(folder, 300, &message)) << message;
  AdbIndex* index = nullptr;
  ASSERT_EQ(AdbIndex_Open(&index, (folder / "cd").c_str(), nullptr, nullptr), kAdbOk);
  // The disc's own number is 9237 and it is second in its set; the loaded table is expected to go
  // by 9236, one less.
  EXPECT_EQ(KsCd_Number(index), 9237);
  EXPECT_EQ(KsCd_DiscPosition(index), 2);
  EXPECT_EQ(KsCd_Edition(index), 19u);
  EXPECT_EQ(KsCd_FieldOfKind(index, kAdbFieldFullText), 1);
  EXPECT_EQ(KsCd_FieldOfKind(index, kAdbFieldVolume), -1);
  TestTable t;
  ASSERT_EQ(Raised([&] { KsVol_LoadFromCd(&t.t, index); }), 0);
  // The index is closed before the table is looked at, so whatever the table answers below has to
  // be held by the table itself.
  AdbIndex_Close(&index);
  EXPECT_EQ(t.t.form, kKsFormFull);
  ASSERT_EQ(KsVol_Count(&t.t), 300u) << "the whole index, past 255";
  EXPECT_EQ(KsVol_SetNumber(&t.t), 9236);
  EXPECT_EQ(KsVol_Edition(&t.t), 19u);
  EXPECT_EQ(KsVol_DiscCount(&t.t), 3u);
  EXPECT_STREQ(KsVol_DiscLetters(&t.t), "AHP");
  EXPECT_STREQ(KsVol_IndexName(&t.t), "Three hundred registers");
  EXPECT_EQ(t.t.full_text_field, 1u);
  EXPECT_EQ(KsVol_EntryTotal(&t.t), 39u * 3);
  // The positions sit at the edges: the first, the last with record identifiers and the first
  // without (20 and 21), the first that no longer fits a byte (256), and the last.
  for (const std::uint32_t p : {1u, 20u, 21u, 256u, 300u}) {
    EXPECT_EQ(KsVol_Number(&t.t, p), 2000 + p);
    EXPECT_EQ(KsVol_FlagRecordIds(&t.t, p), p <= 20) << p;
    EXPECT_EQ(KsVol_Title(&t.t, p), "Register " + std::to_string(p));
    EXPECT_STREQ(KsVol_Template2(&t.t, p), "<t2>");
    EXPECT_EQ(KsVol_Weight(&t.t, p, 3), 4);
    EXPECT_EQ(KsVol_Code(&t.t, p, 0), 0u);
  }
  KsVol_NoteEdition(&t.t);
  ExpectSound(&t.t);
  // Stored and read back, it is the same table.
  HugeBuf section;
  HugeBuf_Init(&section);
  KsVol_Write(&t.t, &section);
  // Reading into a second table keeps values left in the first from hiding a loss. The last
  // volume's title depends on both its record and the pool having come through.
  TestTable back;
  ASSERT_EQ(Raised([&] { KsVol_Read(&back.t, &section); }), 0);
  EXPECT_EQ(KsVol_Count(&back.t), 300u);
  EXPECT_STREQ(KsVol_Title(&back.t, 300), "Register 300");
}

TEST_F(KsVolumeCdTest, AnIndexPastTheReportsVolumeCodesIsRefusedWithNoTable) {
  ScratchFolder folder;
  std::string message;
  // One volume more than the limit, so the refusal is tested right at its edge.
  ASSERT_TRUE(TestVolumeCd(folder, kKsVolMaxCount + 1, &message)) << message;
  AdbIndex* index = nullptr;
  ASSERT_EQ(AdbIndex_Open(&index, (folder / "cd").c_str(), nullptr, nullptr), kAdbOk);
  TestTable t;
  EXPECT_EQ(Raised([&] { KsVol_LoadFromCd(&t.t, index); }), kErrKsTooManyVolumes);
  ErrorClear();
  AdbIndex_Close(&index);
  EXPECT_EQ(t.t.form, kKsFormEmpty);
  EXPECT_EQ(KsVol_Count(&t.t), 0u);
  // An assertion that stops the test, because back() on an empty vector is undefined.
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().text.find("more than 4,095 volumes"), std::string::npos);
}

// Merges: volumes given by number, with record identifiers (bit 5) or not, listed or not.
struct Spec {
  // Short braces use the defaults: {5, false} is volume 5, listed, with a kind letter and without
  // record identifiers.
  std::uint16_t number;
  bool ids;
  bool listed = true;
  bool kind = true;
};

// Builds a table whose positions follow the order of specs.
void make_table(KsVolumeTable* table, const std::vector<Spec>& specs, std::uint32_t edition) {
  std::vector<TestVolume> volumes;
  for (const Spec& s : specs) {
    TestVolume v;
    v.number = s.number;
    // The low digit comes first, so "12" is 0x21, bits 0 and 5: listed, with record identifiers.
    // "10" is 0x01 and "02" is 0x20.
    v.flags = std::string(s.listed ? "1" : "0") + (s.ids ? "2" : "0");
    v.kind = s.kind ? "M" : "";
    // The title names the edition as well as the number, so after a merge it tells which of the
    // two tables a text came from.
    v.titles = "Volume " + std::to_string(s.number) + " e" + std::to_string(edition) + "|<1>|<2>";
    volumes.push_back(v);
  }
  TestVolumeTable(table, volumes, edition);
}

std::vector<std::uint16_t> numbers(const KsVolumeTable* table) {
  std::vector<std::uint16_t> out;
  for (std::uint32_t i = 1; i <= KsVol_Count(table); ++i) out.push_back(KsVol_Number(table, i));
  return out;
}
// Where each of the target's n volumes stood before the merge and stands now. n is the old count,
// which the merged table no longer gives.
std::vector<std::uint16_t> map_a(const KsVolumeTable* table, std::uint32_t n) {
  std::vector<std::uint16_t> out;
  for (std::uint32_t i = 1; i <= n; ++i) out.push_back(KsVol_OldToNew(table, i));
  return out;
}
// Where each of the n incoming volumes ended up in the target, with 0 for one that was not taken.
std::vector<std::uint16_t> map_b(const KsVolumeTable* table, std::uint32_t n) {
  std::vector<std::uint16_t> out;
  for (std::uint32_t i = 1; i <= n; ++i) out.push_back(KsVol_IncomingToLocal(table, i));
  return out;
}

TEST_F(KsVolumeCdTest, MergingIntoAnEmptyTablePutsRecordIdVolumesFirst) {
  TestTable target;
  TestTable in;
  make_table(&in.t, {{5, false}, {6, true}, {7, false, false}, {8, true}, {9, false}}, 19);
  in.t.entry_total = 5000;
  KsVol_MergeIncoming(&target.t, &in.t);
  // 6 and 8 have record identifiers and move to the front, 5 and 9 follow, and each group keeps
  // its incoming order.
  EXPECT_EQ(numbers(&target.t), (std::vector<std::uint16_t>{6, 8, 5, 9}));
  EXPECT_EQ(map_b(&target.t, 5), (std::vector<std::uint16_t>{3, 1, 0, 2, 4}))
      << "the unlisted volume is not added";
  // The target had no volumes, so there are no old positions to map.
  EXPECT_EQ(HugeBuf_Length(&target.t.map_a), 0u);
  EXPECT_EQ(KsVol_EntryTotal(&target.t), 5000u);
  EXPECT_EQ(KsVol_Edition(&target.t), 19u);
  EXPECT_STREQ(KsVol_Title(&target.t, 2), "Volume 8 e19");
  ExpectSound(&target.t);
}

TEST_F(KsVolumeCdTest, OldVolumesWithoutIdsMoveUpBehindTheNewOnesWithIds) {
  TestTable target;
  make_table(&target.t, {{1, true}, {2, true}, {3, false}, {4, false}}, 19);
  KsVol_NoteEdition(&target.t);
  TestTable in;
  // 4 is refreshed, 10 and 12 are new with ids, 11 new without, 13 has no kind letter.
  make_table(&in.t,
             {{10, true}, {4, false}, {11, false}, {12, true}, {13, true, true, false}, {1, true}},
             0x1000000);
  KsVol_MergeIncoming(&target.t, &in.t);
  // 1 and 2 stay, the new 10 and 12 go in behind them, and the old 3 and 4 move from positions 3
  // and 4 to 5 and 6. The new 11 goes last. Volume 13 is left out for its missing kind letter,
  // hence the 0 in map_b below.
  EXPECT_EQ(numbers(&target.t), (std::vector<std::uint16_t>{1, 2, 10, 12, 3, 4, 11}));
  EXPECT_EQ(map_a(&target.t, 4), (std::vector<std::uint16_t>{1, 2, 5, 6}));
  EXPECT_EQ(map_b(&target.t, 6), (std::vector<std::uint16_t>{3, 6, 7, 4, 0, 1}));
  EXPECT_STREQ(KsVol_Title(&target.t, 6), "Volume 4 e16777216") << "refreshed in place";
  EXPECT_STREQ(KsVol_Title(&target.t, 5), "Volume 3 e19") << "kept as it was";
  EXPECT_EQ(KsVol_LatestEdition(&target.t), 0x1000000u);
  // The old texts no volume points to are gone from the pool.
  const std::string pool(reinterpret_cast<const char*>(HugeBuf_Ptr(&target.t.pool, 0)),
                         HugeBuf_Length(&target.t.pool));
  // Only the texts of 1 and 4 are looked for, since both were refreshed. Volume 3 was not in the
  // incoming list and still uses its e19 title.
  EXPECT_EQ(pool.find("Volume 4 e19"), std::string::npos);
  EXPECT_EQ(pool.find("Volume 1 e19"), std::string::npos);
  ExpectSound(&target.t);
}

TEST_F(KsVolumeCdTest, MergingTheSameListAgainChangesNoPosition) {
  TestTable target;
  make_table(&target.t, {{1, true}, {2, false}, {3, false}}, 19);
  TestTable in;
  make_table(&in.t, {{3, false}, {1, true}, {2, false}}, 19);
  KsVol_MergeIncoming(&target.t, &in.t);
  EXPECT_EQ(numbers(&target.t), (std::vector<std::uint16_t>{1, 2, 3}));
  EXPECT_EQ(map_a(&target.t, 3), (std::vector<std::uint16_t>{1, 2, 3}));
  // The incoming order is 3, 1, 2, and each lands on the position its number already had.
  EXPECT_EQ(map_b(&target.t, 3), (std::vector<std::uint16_t>{3, 1, 2}));
  ExpectSound(&target.t);
}

TEST_F(KsVolumeCdTest, AnIncomingNumberGivenTwiceIsOneVolume) {
  TestTable target;
  TestTable in;
  make_table(&in.t, {{5, false}, {5, false}, {6, false}}, 19);
  KsVol_MergeIncoming(&target.t, &in.t);
  EXPECT_EQ(numbers(&target.t), (std::vector<std::uint16_t>{5, 6}));
  // Both entries for 5 map to position 1, so references made through either of them still find the
  // volume.
  EXPECT_EQ(map_b(&target.t, 3), (std::vector<std::uint16_t>{1, 1, 2}));
  ExpectSound(&target.t);
}

TEST_F(KsVolumeCdTest, AMergePastTheVolumeCodesIsRefusedWithTheTargetUnchanged) {
  TestTable target;
  TestVolumeTable(&target.t, TestVolumes(4000), 19);
  TestTable in;
  // Numbers 3901 to 4100: 100 are known to the target and 100 are new, which would make 4,100
  // volumes, five too many.
  TestVolumeTable(&in.t, TestVolumes(200, 3901), 0x1000000);
  EXPECT_EQ(Raised([&] { KsVol_MergeIncoming(&target.t, &in.t); }), kErrKsTooManyVolumes);
  ErrorClear();
  EXPECT_EQ(KsVol_Count(&target.t), 4000u);
  // The incoming edition is higher, so a merge that had begun to take values over before refusing
  // would show here.
  EXPECT_EQ(KsVol_Edition(&target.t), 19u);
  EXPECT_STREQ(KsVol_Title(&target.t, 3950), "Volume 3950");
}

}  // namespace
