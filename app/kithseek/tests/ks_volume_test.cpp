// The volume table in memory and as the report stream's RVTINFO section: every stored form read
// back, damaged sections refused without a read outside them, the detail table, the disc label,
// and the consistency check with each of its tests failing alone.
#include "app/kithseek/ks_volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_vol_check.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/store/tests/support/check_log.h"
#include "platform/le_bytes.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

// An empty buffer is left out of the copy, so no pointer into it is asked for.
std::vector<std::uint8_t> bytes_of(const HugeBuf* buf) {
  std::vector<std::uint8_t> out(HugeBuf_Length(buf));
  if (!out.empty()) std::memcpy(out.data(), HugeBuf_Ptr(buf, 0), out.size());
  return out;
}

// The buffer is freed first because appending would add to what it holds.
void set_bytes(HugeBuf* buf, const std::vector<std::uint8_t>& bytes) {
  HugeBuf_Free(buf);
  HugeBuf_Append(buf, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// A section is stored imploded. These helpers go between a table, its section and the plain bytes,
// so that tests can look at or damage single fields at known offsets.
class KsVolumeTest : public ProgramTest {
 protected:
  // The table as its section's bytes before compression.
  static std::vector<std::uint8_t> Serialized(const KsVolumeTable* table) {
    KsBuffer section;
    KsVol_Write(table, &section.b);
    KsBuffer plain;
    HugeBuf_Explode(&plain.b, &section.b);
    return bytes_of(&plain.b);
  }
  // Reads the plain bytes (imploded first) into table: the error it raised, 0 if none.
  ErrorCode ReadPlain(KsVolumeTable* table, const std::vector<std::uint8_t>& plain) {
    KsBuffer packed;
    KsBuffer in;
    set_bytes(&in.b, plain);
    // Damaged bytes are packed again before reading, so the section itself explodes and the
    // refusal has to come from what is in it.
    HugeBuf_Implode(&packed.b, &in.b, 0);
    const ErrorCode code = Raised([&] { KsVol_Read(table, &packed.b); });
    // Cleared whether or not there was one, so a loop over several damages starts each read
    // without an old error.
    ErrorClear();
    // Checked on success and on failure alike: KsVol_Read empties the section it is given in both
    // cases.
    EXPECT_EQ(HugeBuf_Length(&packed.b), 0u) << "the section is freed";
    return code;
  }
  // Void because ASSERT_EQ needs it. A failed assertion leaves this method only, and the calling
  // test goes on.
  void RoundTrip(const KsVolumeTable* from, KsVolumeTable* to) {
    KsBuffer section;
    KsVol_Write(from, &section.b);
    ASSERT_EQ(Raised([&] { KsVol_Read(to, &section.b); }), 0);
  }
};

TEST_F(KsVolumeTest, FullEditionsKeepWholeRecordsAndTheirPool) {
  TestTable a;
  TestVolumeTable(&a.t, TestVolumes(3), 0x1000000);
  KsVol_NoteEdition(&a.t);
  // The keys are set in falling order, 70 and then 9, and the second has no texts, so the stored
  // index holds an entry that was sorted in and one without texts.
  KsDetail_Set(&a.t, 70, "Anna", "Lund");
  KsDetail_Set(&a.t, 9, nullptr, nullptr);
  TestTable b;
  RoundTrip(&a.t, &b.t);
  EXPECT_EQ(b.t.form, kKsFormFull);
  EXPECT_EQ(std::memcmp(a.t.head, b.t.head, kKsHeadSize), 0);
  EXPECT_EQ(bytes_of(&a.t.volumes), bytes_of(&b.t.volumes));
  EXPECT_EQ(bytes_of(&a.t.pool), bytes_of(&b.t.pool));
  EXPECT_EQ(bytes_of(&a.t.editions), bytes_of(&b.t.editions));
  EXPECT_EQ(bytes_of(&a.t.detail_index), bytes_of(&b.t.detail_index));
  EXPECT_EQ(bytes_of(&a.t.detail_pool), bytes_of(&b.t.detail_pool));
  EXPECT_STREQ(KsVol_Template1(&b.t, 2), "<1> {1}");
  EXPECT_FLOAT_EQ(KsVol_Param2(&b.t, 3), 1.25f);
  // 256 does not fit in one byte, so this fails if a weight loses its high byte.
  EXPECT_EQ(KsVol_Weight(&b.t, 1, 3), 256);
}

TEST_F(KsVolumeTest, EditionSevenStoresOnlyTheFirst76BytesOfEachRecord) {
  TestTable a;
  std::vector<TestVolume> volumes = TestVolumes(2);
  volumes[0].codes = "1:2:3:8";
  // Codes are parsed only for editions with a top byte; give the record some by hand.
  TestVolumeTable(&a.t, volumes, 7);
  // Both fields lie beyond the stored 76 bytes. With values other than 0 in them, the zeros
  // expected after reading show that they were not stored.
  Le_Put32(KsVol_Record(&a.t, 1)->bytes, kKsVolCodes, 5);
  Le_Put32(KsVol_Record(&a.t, 1)->bytes, kKsVolHitSize, 99);
  // The pool has a 4-byte length in front of it. The final 12 are the zero lengths of the
  // editions, the detail index and the detail pool, all empty here.
  EXPECT_EQ(Serialized(&a.t).size(),
            kKsHeadSize + 2 * kKsVolShortSize + 4 + HugeBuf_Length(&a.t.pool) + 12);
  TestTable b;
  RoundTrip(&a.t, &b.t);
  EXPECT_EQ(
      std::memcmp(KsVol_Record(&b.t, 1)->bytes, KsVol_Record(&a.t, 1)->bytes, kKsVolShortSize), 0);
  EXPECT_EQ(KsVol_Code(&b.t, 1, 0), 0u);
  EXPECT_EQ(KsVol_HitSize(&b.t, 1), 0u);
  EXPECT_FALSE(KsVol_HasCodes(&b.t, 1));
  EXPECT_STREQ(KsVol_Title(&b.t, 2), "Volume 2");
}

TEST_F(KsVolumeTest, EditionSixWritesTheOldFormWithRunningTitleOffsets) {
  TestTable a;
  std::vector<TestVolume> volumes = TestVolumes(3);
  volumes[0].titles = "ab|c|";   // lengths 2, 1, 0: the next offset is 6
  volumes[1].titles = "Second";  // no templates of its own: empty ones
  TestVolumeTable(&a.t, volumes, kKsEditionOld);
  const std::vector<std::uint8_t> plain = Serialized(&a.t);
  // Stops the test if the section is too short, since the reads below go straight into its bytes.
  ASSERT_GE(plain.size(), kKsHeadSize + 3 * kKsVolOldSize);
  EXPECT_EQ(plain[kKsHeadOldCount], 3);
  EXPECT_EQ(a.t.head[kKsHeadOldCount], 0) << "the count is set only in the copy";
  const std::uint8_t* records = plain.data() + kKsHeadSize;
  // An old record is 8 bytes with the title offset at byte 4, so the three offsets are at 4, 12
  // and 20. The first volume's texts take 3 + 2 + 1 = 6 bytes and the second's 7 + 1 + 1 = 9, so
  // the third's start at 15.
  EXPECT_EQ(Le_Get32(records, 4), 0u);
  EXPECT_EQ(Le_Get32(records, 12), 6u);
  EXPECT_EQ(Le_Get32(records, 20), 6u + 9u);
  EXPECT_EQ(Le_Get16(records, 8 + 0), 2);
  const std::string titles(plain.begin() + kKsHeadSize + 3 * kKsVolOldSize, plain.end());
  // The zero that ends the literal also serves as the end of "<2>". The array's size is passed
  // along because a string built from the pointer alone would stop at the first zero.
  static constexpr char kTitles[] = "ab\0c\0\0Second\0\0\0Volume 3\0<1> {2}\0<2>";
  EXPECT_EQ(titles, std::string(kTitles, sizeof kTitles));
  TestTable b;
  RoundTrip(&a.t, &b.t);
  EXPECT_EQ(b.t.form, kKsFormOld);
  EXPECT_EQ(KsVol_Count(&b.t), 3u);
  EXPECT_STREQ(KsVol_Title(&b.t, 1), "ab");
  EXPECT_STREQ(KsVol_Template1(&b.t, 1), "c");
  EXPECT_STREQ(KsVol_Title(&b.t, 2), "Second");
  EXPECT_STREQ(KsVol_Template2(&b.t, 3), "<2>");
  EXPECT_EQ(KsVol_Number(&b.t, 3), 3);
  EXPECT_EQ(KsVol_Kind(&b.t, 3), 0u) << "the old form keeps number, flags and titles only";
  // The old form ends with its titles and stores no edition list, so reading has to make this list
  // of one entry from the edition in the head.
  EXPECT_EQ(bytes_of(&b.t.editions), (std::vector<std::uint8_t>{6, 0, 0, 0}));
}

TEST_F(KsVolumeTest, AnEmptyTableIsTheHeadAndFourZeroLengths) {
  TestTable a;
  // Without volumes the edition alone decides the form, and this one selects the full form.
  KsVol_PutEdition(&a.t, 0x1000000);
  const std::vector<std::uint8_t> plain = Serialized(&a.t);
  // Four lengths of 4 bytes each: pool, editions, detail index and detail pool.
  EXPECT_EQ(plain.size(), kKsHeadSize + 16);
  TestTable b;
  RoundTrip(&a.t, &b.t);
  EXPECT_EQ(b.t.form, kKsFormFull);
  EXPECT_EQ(KsVol_Count(&b.t), 0u);
}

TEST_F(KsVolumeTest, TheOddEditionReadsBackAs22) {
  TestTable a;
  TestVolumeTable(&a.t, TestVolumes(1), kKsEditionOdd);
  TestTable b;
  RoundTrip(&a.t, &b.t);
  EXPECT_EQ(KsVol_Edition(&b.t), 22u);
  HugeBuf_Free(&b.t.editions);
  // The odd edition stands between two others, so finding the latest has to pass over the whole
  // list. Once it counts as 22 it is above 19 and wins.
  for (const std::uint32_t e : {7u, kKsEditionOdd, 19u}) {
    std::uint8_t bytes[4];
    Le_Put32(bytes, 0, e);
    HugeBuf_Append(&b.t.editions, bytes, 4);
  }
  EXPECT_EQ(KsVol_LatestEdition(&b.t), 22u);
  // Entries are 4 bytes, so the second one starts at byte 4. Asking for the latest edition changes
  // the stored list, which makes it more than a plain lookup.
  EXPECT_EQ(Le_Get32(HugeBuf_Ptr(&b.t.editions, 4)), 22u) << "rewritten on the way";
}

// Each damage leaves the section exploding but the table unsound, or not exploding at all.
TEST_F(KsVolumeTest, DamagedSectionsAreRefusedWith211AndNothingKept) {
  TestTable sound;
  TestVolumeTable(&sound.t, TestVolumes(2));
  KsDetail_Set(&sound.t, 5, "a", "b");
  KsDetail_Set(&sound.t, 8, "c", "d");
  const std::vector<std::uint8_t> plain = Serialized(&sound.t);
  // Most of the damage goes into the second record, so the first volume is still good when the
  // reader comes to the bad one.
  const std::uint32_t rec2 = kKsHeadSize + kKsVolRecordSize;
  const std::uint32_t pool_length = HugeBuf_Length(&sound.t.pool);
  // Steps over the head, two records, the pool's length, the pool, the length of the empty edition
  // list and the detail index's own length. A detail entry is 8 bytes, the key and then the text
  // offset, so index_at + 4 is the first entry's offset.
  const std::uint32_t index_at = kKsHeadSize + 2 * kKsVolRecordSize + 4 + pool_length + 4 + 4;
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // The values sit close to a limit where they can. A title 2 bytes before the pool's end has no
  // room for three ended texts, and a weight list 4 bytes before it has room for two numbers. The
  // detail keys are 5 and 8: making the first 9 breaks the order, and making it 8 repeats a key.
  const Case cases[] = {
      {"title offset past the pool",
       [&](auto& p) { Le_Put32(p.data(), rec2 + kKsVolTitles, pool_length); }},
      {"title's templates past the pool's end",
       [&](auto& p) { Le_Put32(p.data(), rec2 + kKsVolTitles, pool_length - 2); }},
      {"text 148 past the pool", [&](auto& p) { Le_Put32(p.data(), rec2 + kKsVolText148, ~0u); }},
      {"weight list at the pool's end",
       [&](auto& p) { Le_Put32(p.data(), rec2 + kKsVolWeights, pool_length - 4); }},
      {"distribution before the year weights",
       [&](auto& p) { Le_Put32(p.data(), rec2 + kKsVolDistribution, 0); }},
      {"year range wider than the pool",
       [&](auto& p) { Le_Put16(p.data(), rec2 + kKsVolLastYear, 60000); }},
      {"detail keys out of order", [&](auto& p) { Le_Put32(p.data(), index_at, 9); }},
      {"detail key twice", [&](auto& p) { Le_Put32(p.data(), index_at, 8); }},
      {"detail offset past its pool", [&](auto& p) { Le_Put32(p.data(), index_at + 4, 400); }},
      {"more volumes than records", [&](auto& p) { Le_Put16(p.data(), kKsHeadVolumeCount, 40); }},
      {"a head cut short", [&](auto& p) { p.resize(kKsHeadSize - 1); }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> damaged = plain;
    c.damage(damaged);
    TestTable t;
    EXPECT_EQ(ReadPlain(&t.t, damaged), kErrKsVolDamaged) << c.what;
    // The table has to come back empty, with no part of the damaged section left in it.
    EXPECT_EQ(t.t.form, kKsFormEmpty) << c.what;
    EXPECT_EQ(KsVol_Count(&t.t), 0u) << c.what;
  }
  // Bytes that are no imploded data at all.
  KsBuffer garbage;
  // These go to KsVol_Read directly, as ReadPlain would implode them and so turn them into a
  // section that does explode.
  set_bytes(&garbage.b, {1, 2, 3, 4, 5, 6, 7, 8});
  TestTable t;
  EXPECT_EQ(Raised([&] { KsVol_Read(&t.t, &garbage.b); }), kErrKsVolDamaged);
  ErrorClear();
  // The sound bytes read.
  TestTable again;
  // The undamaged bytes go through the same helper, which shows that the refusals above come from
  // the damage and not from the packing.
  EXPECT_EQ(ReadPlain(&again.t, plain), 0);
}

TEST_F(KsVolumeTest, LookupsAndTheDiscLabel) {
  TestTable a;
  std::vector<TestVolume> volumes = TestVolumes(3);
  // The numbers are now 1, 1001 and 2, so a lookup by number has to answer a position that differs
  // from the number.
  volumes[2].number = 2;
  volumes[1].number = 1001;
  volumes[1].flags = "";
  TestVolumeTable(&a.t, volumes);
  EXPECT_EQ(KsVol_Find(&a.t, 2), 3u);
  EXPECT_EQ(KsVol_Find(&a.t, 1), 1u);
  EXPECT_EQ(KsVol_Find(&a.t, 77), 0u);
  volumes[0].number = 2;
  TestVolumeTable(&a.t, volumes);
  EXPECT_EQ(KsVol_Find(&a.t, 2), 1u) << "the first of two";
  // Volume 1001 was given no flags at all, so it is the number that makes it listed.
  EXPECT_TRUE(KsVol_IsListed(&a.t, 2)) << "1001 counts as listed";
  EXPECT_TRUE(KsVol_IsDetailVolume(&a.t, 2));
  KsVol_PutDiscs(&a.t, 3, "AHP");
  KsVol_PutIndexName(&a.t, "Census");
  // A disc runs from its own letter to the one before the next disc's: A up to the letter before H
  // is A to G. The last disc has no next one and runs to Z.
  EXPECT_STREQ(KsVol_DiscLabel(&a.t, 1), "Census, names A to G");
  EXPECT_STREQ(KsVol_DiscLabel(&a.t, 3), "Census, names P to Z");
  // The code tables, and codes outside them.
  EXPECT_EQ(KsVol_CodeCategory(8), 4u);
  EXPECT_EQ(KsVol_CodeCategory(28), 3u);
  EXPECT_EQ(KsVol_CategorySize(KsVol_CodeCategory(21)), 8u);
  // 29 lies just past the last code tried here, 28. Unknown codes and categories answer 0, so a
  // size summed from them does not grow.
  EXPECT_EQ(KsVol_CodeCategory(29), 0u);
  EXPECT_EQ(KsVol_CategorySize(11), 0u);
}

TEST_F(KsVolumeTest, DetailTableKeepsKeysSortedAndNewTextsAppended) {
  TestTable a;
  // The last argument chooses between inserting a missing key (1) and only looking it up (0). The
  // answer is the key's position counted from 0, or -1 for a key not found.
  EXPECT_EQ(KsDetail_Find(&a.t, 50, 1), 0) << "insert into an empty index at 0";
  EXPECT_EQ(KsDetail_Find(&a.t, 90, 1), 1) << "after the last key without a search";
  EXPECT_EQ(KsDetail_Find(&a.t, 70, 1), 1);
  // Taken as signed this key would be negative and sort first; it belongs at 3, behind 50, 70 and
  // 90.
  EXPECT_EQ(KsDetail_Find(&a.t, 0x80000000u, 1), 3) << "keys compare unsigned";
  EXPECT_EQ(KsDetail_Find(&a.t, 60, 0), -1);
  EXPECT_EQ(KsDetail_Count(&a.t), 4u);
  KsBuffer one;
  KsBuffer two;
  KsDetail_Get(&a.t, 70, &one.b, &two.b);
  EXPECT_EQ(HugeBuf_Length(&one.b), 0u) << "no texts yet";
  KsDetail_Set(&a.t, 70, "Anna", "Lund");
  std::uint32_t key = 0;
  // With that first byte in place no text can start at offset 0.
  EXPECT_EQ(KsDetail_At(&a.t, 1, &key), 1u) << "the pool starts with one byte";
  EXPECT_EQ(key, 70u);
  KsDetail_Set(&a.t, 70, "Anne", "Lunde");
  // "Anna" and "Lund" with their zeros take 10 bytes from offset 1, so the new texts start at 11.
  // "Anne" and "Lunde" take 11 more, which makes the 22 below.
  EXPECT_EQ(KsDetail_At(&a.t, 1, &key), 11u);
  EXPECT_EQ(HugeBuf_Length(&a.t.detail_pool), 22u) << "the old texts stay, unreferenced";
  KsDetail_Get(&a.t, 70, &one.b, &two.b);
  EXPECT_STREQ(reinterpret_cast<const char*>(HugeBuf_Ptr(&one.b, 0)), "Anne");
  EXPECT_STREQ(reinterpret_cast<const char*>(HugeBuf_Ptr(&two.b, 0)), "Lunde");
}

// A table that passes every test, and one damage for each test that fails it alone.
class KsVolCheckTest : public KsVolumeTest {
 protected:
  // The tests below depend on this layout. The detail pool is one byte, then Anna and Lund at 1 to
  // 10, then an empty text at 11 and Berg from 12, 17 bytes in all. Changing a text here moves the
  // offsets that the damages use.
  void SoundTable(KsVolumeTable* table) {
    std::vector<TestVolume> volumes = TestVolumes(4);
    volumes[0].flags = "32";  // bits 0, 1 and 5: record identifiers, in front
    // The detail volume passes the check without titles and flags, which the other volumes are not
    // given here.
    volumes[3].number = kKsDetailVolume;
    volumes[3].titles = "";
    volumes[3].flags = "";
    TestVolumeTable(table, volumes);
    KsVol_NoteEdition(table);
    KsDetail_Set(table, 3, "Anna", "Lund");
    KsDetail_Set(table, 40, "", "Berg");
  }
  // Runs the check and returns the codes in the order they were found, with the check's own return
  // value in answer. A code is kKsVolCheckBase plus the number of the test.
  std::vector<std::uint32_t> Findings(KsVolumeTable* table, int* answer) {
    LoggingChecker checker(nullptr, log_path_, 0);
    *answer = KsVol_Check(table, checker.context(), kKsVolCheckBase);
    std::vector<std::uint32_t> codes;
    for (const auto& [code, text] : checker.Finish()) {
      EXPECT_NE(text.find("Kithseek Report has bad RVTINFO"), std::string::npos) << text;
      codes.push_back(code);
    }
    return codes;
  }
  std::string log_path_ = ::testing::TempDir() + "/ks_vol_check.log";
};

TEST_F(KsVolCheckTest, ASoundTableAndItsRoundTripPass) {
  TestTable a;
  SoundTable(&a.t);
  int answer = 0;
  EXPECT_TRUE(Findings(&a.t, &answer).empty());
  EXPECT_EQ(answer, 1);
  // The table read back is checked too, so that storing and reading adds no finding of its own.
  TestTable b;
  RoundTrip(&a.t, &b.t);
  EXPECT_TRUE(Findings(&b.t, &answer).empty());
  EXPECT_EQ(answer, 1);
}

TEST_F(KsVolCheckTest, EachTestFailsAloneOnATableDamagedForIt) {
  auto vol = [](KsVolumeTable* t, std::uint32_t i) { return KsVol_Record(t, i)->bytes; };
  auto detail = [](KsVolumeTable* t, std::uint32_t n) {
    return HugeBuf_Ptr(&t->detail_index, 8 * n);
  };
  struct Case {
    std::uint32_t test;
    int answer;
    std::function<void(KsVolumeTable*)> damage;
  };
  // An answer of 0 marks a finding that stops the check, 1 one after which it goes on. The damages
  // are made so that no other test notices them, so a change to one may have to keep several other
  // rules intact.
  const Case cases[] = {
      {1, 0, [](KsVolumeTable* t) { Le_Put16(t->head, kKsHeadVolumeCount, 0); }},
      {2, 1, [](KsVolumeTable* t) { KsVol_PutSetNumber(t, 8999); }},
      {3, 0, [](KsVolumeTable* t) { KsVol_PutEdition(t, 0); }},
      {4, 1,
       [](KsVolumeTable* t) {
         // The string has 32 letters in rising order, and the 33rd is put in by hand. Count and
         // letters then agree, so the test that compares them stays quiet.
         KsVol_PutDiscs(t, 33, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef");
         t->head[kKsHeadDiscLetters + 32] = 'g';  // 33 letters fill the field
       }},
      {5, 1, [](KsVolumeTable* t) { KsVol_PutDiscs(t, 2, "A"); }},
      {6, 1, [](KsVolumeTable* t) { KsVol_PutIndexName(t, ""); }},
      {7, 1, [&](KsVolumeTable* t) { Le_Put16(vol(t, 2), kKsVolNumber, 10000); }},
      {8, 1, [&](KsVolumeTable* t) { Le_Put16(vol(t, 3), kKsVolNumber, 2); }},
      {9, 1, [&](KsVolumeTable* t) { Le_Put16(vol(t, 2), kKsVolFlags, 0x05); }},
      {10, 0, [&](KsVolumeTable* t) { Le_Put16(vol(t, 3), kKsVolFlags, 0x21); }},
      {11, 1, [&](KsVolumeTable* t) { Le_Put16(vol(t, 2), kKsVolFlags, 0x101); }},
      {12, 1,
       [&](KsVolumeTable* t) {
         // Volume 3's title now begins inside volume 2's, at "lume 2". Three proper texts still
         // follow from there, so what is wrong is that two volumes share bytes.
         Le_Put32(vol(t, 3), kKsVolTitles, Le_Get32(vol(t, 2), kKsVolTitles) + 2);
       }},
      {13, 1,
       [&](KsVolumeTable* t) {
         // Starting one byte before text 148, the title and its two templates run into that text.
         Le_Put32(vol(t, 2), kKsVolTitles, Le_Get32(vol(t, 2), kKsVolText148) - 1);
       }},
      {14, 1,
       [&](KsVolumeTable* t) {
         std::uint8_t* title = HugeBuf_Ptr(&t->pool, Le_Get32(vol(t, 2), kKsVolTitles));
         // The 8 bytes cover "Volume 2" exactly and the zero already behind it ends "<2>". That
         // gives the title "Vol", an empty first template and "<2>".
         std::memcpy(title, "Vol\0\0<2>", 8);  // within "Volume 2": an empty first template
       }},
      {15, 1,
       [&](KsVolumeTable* t) {
         std::uint8_t* title = HugeBuf_Ptr(&t->pool, Le_Get32(vol(t, 2), kKsVolTitles));
         // Copies 14 written bytes and the literal's own zero. The title is "Vol", the first
         // template stays "<1> {1}" and the second is empty, the reverse of the case before.
         std::memcpy(title, "Vol\0<1> {1}\0\0\0", 15);
       }},
      {16, 1, [](KsVolumeTable* t) { HugeBuf_Append(&t->editions, "x", 1); }},
      {17, 0, [](KsVolumeTable* t) { HugeBuf_Append(&t->detail_index, "xyz", 3); }},
      {18, 0, [&](KsVolumeTable* t) { Le_Put32(detail(t, 0), 0, 0); }},
      {19, 0, [](KsVolumeTable* t) { KsDetail_Set(t, 90, nullptr, nullptr); }},
      {20, 0,
       [&](KsVolumeTable* t) {
         // The second entry points at the pool's last byte, and that byte becomes a letter, so its
         // first text has no end. Test 22 changes the same byte but leaves the offset, so there it
         // is the second text that does not end.
         Le_Put32(detail(t, 1), 4, HugeBuf_Length(&t->detail_pool) - 1);
         *HugeBuf_Ptr(&t->detail_pool, HugeBuf_Length(&t->detail_pool) - 1) = 'g';
       }},
      {21, 0, [&](KsVolumeTable* t) { *HugeBuf_Ptr(&t->detail_pool, 12) = 0; }},
      {22, 0,
       [&](KsVolumeTable* t) {
         *HugeBuf_Ptr(&t->detail_pool, HugeBuf_Length(&t->detail_pool) - 1) = 'g';
       }},
      {23, 1, [](KsVolumeTable* t) { HugeBuf_Append(&t->detail_pool, "z", 1); }},
  };
  for (const Case& c : cases) {
    TestTable a;
    SoundTable(&a.t);
    c.damage(&a.t);
    // Neither 0 nor 1, so an answer that was not set cannot pass for a real one.
    int answer = -1;
    // The whole list is compared, so an extra finding fails the case just as a missing one does.
    EXPECT_EQ(Findings(&a.t, &answer), std::vector<std::uint32_t>{kKsVolCheckBase + c.test})
        << "test " << c.test;
    EXPECT_EQ(answer, c.answer) << "test " << c.test;
  }
}

TEST_F(KsVolCheckTest, AStoppingFindingComesAfterTheEarlierVolumesWereTested) {
  TestTable a;
  SoundTable(&a.t);
  // The check goes through the volumes in order and finishes one before the next. Volume 2's
  // finding is therefore logged before volume 3 stops the check, and the bad number at volume 4
  // adds no second finding of test 7.
  Le_Put16(KsVol_Record(&a.t, 2)->bytes, kKsVolNumber, 0);      // test 7 at volume 2
  Le_Put16(KsVol_Record(&a.t, 3)->bytes, kKsVolFlags, 0x21);    // test 10 at volume 3: stop
  Le_Put16(KsVol_Record(&a.t, 4)->bytes, kKsVolNumber, 10001);  // never reached
  int answer = -1;
  EXPECT_EQ(Findings(&a.t, &answer),
            (std::vector<std::uint32_t>{kKsVolCheckBase + 7, kKsVolCheckBase + 10}));
  EXPECT_EQ(answer, 0);
}

}  // namespace
