// The generated name-index CD read back through every service the CD search and the viewer
// use: information items, fields, the volume entries, the individuals' index in key order, the
// key lookup, the record tree and the packed trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_query.h"
#include "app/archivedb/archive_db.h"
#include "app/archivedb/tests/support/cd_fixture.h"

namespace {

using namespace name_cd;

// One generated CD serves the whole suite: the folder and the record of what was put on it are
// static, while the index is opened afresh for each test. The tests read the CD and leave it as it
// was; a test that changed a file under cd would change what the tests after it see.
class NameCd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder;
    made_ = new Made;
    std::string message;
    // Both pointers are set before this assertion, so TearDownTestSuite has real objects to delete
    // even when Make fails and the suite stops here.
    ASSERT_TRUE(Make(folder_->path(), made_, &message)) << message;
  }
  static void TearDownTestSuite() {
    delete made_;
    delete folder_;
  }
  void SetUp() override {
    ASSERT_EQ(AdbIndex_Open(&index_, cd().c_str(), nullptr, nullptr), kAdbOk);
  }
  // Close takes the address of the pointer and leaves it null, as the ISO image test checks on its
  // own copy. GoogleTest runs this after a failed SetUp too.
  void TearDown() override { AdbIndex_Close(&index_); }

  static std::string cd() { return *folder_ / "cd"; }
  // Slot 0 reads the entry's key; other slots come from AdbIndex_SubFieldSlot. The check is EXPECT
  // because a fatal ASSERT can stand only in a function that returns void.
  std::string Text(int field, std::int32_t entry, int slot = 0) {
    char buffer[512];
    EXPECT_EQ(AdbIndex_EntryText(index_, field, entry, slot, buffer, sizeof buffer), kAdbOk);
    return buffer;
  }
  // The result starts at -2 because -1 is a real answer, "no entry": an output the engine left
  // untouched stays distinct from an empty search.
  std::int32_t Seek(int field, std::int32_t from, int direction, int unit = kAdbUnitEntry) {
    std::int32_t out = -2;
    EXPECT_EQ(AdbIndex_Seek(index_, field, from, unit, direction, kAdbAnyGroup, &out), kAdbOk);
    return out;
  }

  // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite, never by a
  // single test.
  static ScratchFolder* folder_;
  static Made* made_;
  AdbIndex* index_ = nullptr;
};
ScratchFolder* NameCd::folder_ = nullptr;
Made* NameCd::made_ = nullptr;

TEST_F(NameCd, InformationItemsFieldsAndKind) {
  std::uint32_t n = 99;
  EXPECT_EQ(Adb_GetFieldNumber(index_, 8, &n), kAdbOk);
  // Item 8 is read twice in this test, here as a number and below as the text "1234", so both
  // readers must agree on the same stored item.
  EXPECT_EQ(n, kCdNumber);
  EXPECT_EQ(Adb_GetFieldNumber(index_, 157, &n), kAdbOk);
  EXPECT_EQ(n, 10500u);
  // A missing item reads 0 and says so; a text item reads by its digits.
  EXPECT_EQ(Adb_GetFieldNumber(index_, 160, &n), kAdbNoItem);
  // The variable still held 10500 from the read before, so 0 shows that the output is cleared when
  // the item is missing.
  EXPECT_EQ(n, 0u);
  char text[64];
  EXPECT_EQ(Adb_GetFieldString(index_, 149, text, sizeof text), kAdbOk);
  EXPECT_STREQ(text, "Test Family Trees");
  EXPECT_EQ(Adb_GetFieldString(index_, 8, text, sizeof text), kAdbOk);
  EXPECT_STREQ(text, "1234");
  // A buffer too small keeps what fits, terminated, and answers 60.
  char small[5];
  // Five bytes hold four characters and the terminator, so "Test Family Trees" is cut to "Test".
  EXPECT_EQ(Adb_GetFieldString(index_, 149, small, sizeof small), kAdbBufferSmall);
  EXPECT_STREQ(small, "Test");

  EXPECT_EQ(AdbIndex_Kind(index_), 1);  // it has a full-text field and no item 184
  EXPECT_EQ(AdbIndex_FieldCount(index_), 4);
  const int kinds[] = {kAdbFieldIndirect, kAdbFieldFullText, kAdbFieldVolume, kAdbFieldRecord};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(AdbIndex_FieldKind(index_, f), kinds[f]) << f;
  // Field 4 is one past the last of the four; its kind reads 0.
  EXPECT_EQ(AdbIndex_FieldKind(index_, 4), 0);
  EXPECT_EQ(AdbIndex_FieldPerRecord(index_, kTreeField), kAdbStyleTreeDocuments);
  EXPECT_EQ(AdbIndex_FieldPerRecord(index_, kIndividualField), 0);
  int link = -1;
  EXPECT_EQ(AdbIndex_FieldHasLink(index_, kIndividualField, &link), kAdbOk);
  EXPECT_EQ(link, 1);
  EXPECT_EQ(AdbIndex_FieldHasLink(index_, kTreeField, &link), kAdbOk);
  EXPECT_EQ(link, 0);
  // idxfld.dat says 9 searchable fields; the index has 4.
  EXPECT_EQ(index_->fieldUsed, 4);
  // Item 173: field 0 starts at entry 64, field 3 at 0, others are not listed.
  EXPECT_EQ(AdbIndex_ReadFieldList(index_, 0), 64);
  EXPECT_EQ(AdbIndex_ReadFieldList(index_, 3), 0);
  // An unlisted field reads 0 just as field 3 does with its listed 0, so the value alone does not
  // tell the two apart.
  EXPECT_EQ(AdbIndex_ReadFieldList(index_, 2), 0);
}

// The volume table reads each item of a volume entry by its slot, growing its buffer while the
// engine answers 60.
TEST_F(NameCd, VolumeEntriesReadItemByItem) {
  const std::int32_t last = AdbIndex_LastEntry(index_, kVolumeTextField);
  std::int32_t volumes = -1;
  // Seeking back from the last entry number gives the last volume's number. The volumes are
  // numbered 0 and 1 without a gap, so that number plus one is their count.
  ASSERT_EQ(AdbIndex_Seek(index_, kVolumeTextField, last, kAdbUnitEntry, kAdbSeekAtOrBefore,
                          kAdbAnyGroup, &volumes),
            kAdbOk);
  EXPECT_EQ(volumes + 1, 2);
  for (std::int32_t e = 0; e < 2; ++e) {
    // The slot depends on the entry as well as the item, so it is asked for again for each volume.
    // It must be above 0, since 0 is the key and -1 means the item is absent.
    const int slot = AdbIndex_SubFieldSlot(index_, kVolumeTextField, e, 158);
    ASSERT_GT(slot, 0);
    std::vector<char> buffer(4);
    int code = kAdbBufferSmall;
    // The text has 13 characters and needs 14 bytes, so the buffer grows from 4 to 8 to 16 and the
    // third call succeeds. A code other than "too small" ends the loop, and the assertion after it
    // reports that code.
    while ((code = AdbIndex_EntryText(index_, kVolumeTextField, e, slot, buffer.data(),
                                      static_cast<std::uint16_t>(buffer.size()))) ==
           kAdbBufferSmall)
      buffer.resize(buffer.size() * 2);
    ASSERT_EQ(code, kAdbOk);
    EXPECT_STREQ(buffer.data(), "Trees|<1>|<2>");
    // Item 38 differs between the volumes: 1001 for entry 0 and 1002 for entry 1, so reading the
    // wrong entry would show here.
    EXPECT_EQ(Text(kVolumeTextField, e, AdbIndex_SubFieldSlot(index_, kVolumeTextField, e, 38)),
              std::to_string(1001 + e));
    EXPECT_EQ(Text(kVolumeTextField, e, AdbIndex_SubFieldSlot(index_, kVolumeTextField, e, 147)),
              "1:5/17/1998");
    // Item 159 is not on the CD: no slot, and that slot reads empty.
    EXPECT_EQ(AdbIndex_SubFieldSlot(index_, kVolumeTextField, e, 159), -1);
    EXPECT_EQ(Text(kVolumeTextField, e, -1), "");
  }
}

TEST_F(NameCd, EveryIndividualOnceInKeyOrderAndFoundByKey) {
  std::vector<std::string> expected;
  // The expected keys come from the generator's own list, folded and then sorted. The walk below
  // is not sorted before the comparison, so a wrong order, a lost entry or a doubled one makes the
  // vectors differ.
  for (const Individual& p : made_->individuals)
    expected.push_back(adbfmt::FoldKey(p.surname + ", " + p.given));
  std::sort(expected.begin(), expected.end());

  std::vector<std::string> forward;
  std::vector<std::int32_t> numbers;
  // With Next, -1 means "before the first entry". The same value comes back after the last entry
  // and ends the loop.
  for (std::int32_t e = Seek(kIndividualField, -1, kAdbSeekNext); e >= 0;
       e = Seek(kIndividualField, e, kAdbSeekNext)) {
    forward.push_back(adbfmt::FoldKey(Text(kIndividualField, e)));
    // Once the vectors are known to be equal, numbers[k] is the entry number of expected[k]; the
    // key lookups below rely on this pairing.
    numbers.push_back(e);
  }
  ASSERT_EQ(forward, expected);
  // Blocks of 64 numbers hold 50 entries each: numbers skip, and the last is 3 * 64 + 49.
  EXPECT_EQ(numbers[49], 49);
  // Index 50 is row 0 of block 1, hence 1 * 64 + 0 = 64. Numbers 50 to 63 belong to no entry.
  EXPECT_EQ(numbers[50], 64);
  EXPECT_EQ(AdbIndex_LastEntry(index_, kIndividualField), 3 * 64 + 49);
  std::vector<std::int32_t> backward;
  // With Previous, -1 stands for the place after the last entry, so the same start value serves
  // both directions.
  for (std::int32_t e = Seek(kIndividualField, -1, kAdbSeekPrevious); e >= 0;
       e = Seek(kIndividualField, e, kAdbSeekPrevious))
    backward.push_back(e);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, numbers);

  // Each key finds the first entry that begins with it, whatever the letters' case.
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const std::string key = Text(kIndividualField, numbers[k]);
    std::string lower = key;
    // The cast to unsigned char is needed because std::tolower is undefined for a negative char,
    // which a letter beyond ASCII can be.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::int32_t found = -2;
    ASSERT_EQ(AdbIndex_FindKey(index_, kIndividualField, nullptr, lower.c_str(), 0, 1, &found),
              kAdbOk);
    // Several people can share one key. lower_bound gives the first of the equal ones, so if
    // expected[7] and expected[8] are the same, looking up either must answer numbers[7].
    const std::size_t first =
        std::lower_bound(expected.begin(), expected.end(), adbfmt::FoldKey(key)) - expected.begin();
    EXPECT_EQ(found, numbers[first]) << key;
  }
  struct Lookup {
    const char* text;
    const char* key_start;  // "" for no entry
  } const lookups[] = {
      {"de la", "de la Cruz, "}, {"Hug", "Hughes, "}, {"a", "Abbott, "}, {"Lunda", ""}, {"Zz", ""},
      {"", "Abbott, "}};
  // The lookup is by prefix and not by nearest key: "Hug" reaches Hughes, but "Lunda" begins no
  // key and finds nothing. An empty text is a prefix of all keys and so gives the first entry.
  for (const Lookup& l : lookups) {
    std::int32_t found = -2;
    ASSERT_EQ(AdbIndex_FindKey(index_, kIndividualField, nullptr, l.text, 0, 1, &found), kAdbOk);
    if (*l.key_start == '\0') {
      // Finding nothing is no failure: the call still answers kAdbOk, and only the entry number
      // says -1.
      EXPECT_EQ(found, -1) << l.text;
    } else {
      ASSERT_GE(found, 0) << l.text;
      // rfind with position 0 can match only at the start of the string, which makes it a "begins
      // with" test.
      EXPECT_EQ(Text(kIndividualField, found).rfind(l.key_start, 0), 0u) << l.text;
    }
  }
}

// Seeks over the individuals against a plain model of the field (its entries in order with
// their records and volumes), from -1, the first entry, a gap and the last entry.
TEST_F(NameCd, SeeksAgreeWithAModelOfTheField) {
  // One entry as the model sees it: its number, the record it belongs to and its volume as the
  // group. The rows stay in key order.
  struct Row {
    std::int32_t number, record, group;
  };
  std::vector<Row> rows;
  for (std::int32_t e = Seek(kIndividualField, -1, kAdbSeekNext); e >= 0;
       e = Seek(kIndividualField, e, kAdbSeekNext)) {
    std::int32_t record = -1, volume = -1;
    // Field -1 asks for the entry's own record, its tree; naming the volume field asks for the
    // volume above that tree.
    AdbIndex_EntryRecordNo(index_, -1, kIndividualField, e, &record);
    AdbIndex_EntryRecordNo(index_, kVolumeField, kIndividualField, e, &volume);
    rows.push_back({e, record, volume});
  }
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kIndividuals));
  // In entry units each row starts a unit. In record units a row starts one when its record
  // differs from the row before, so a record whose entries are not adjacent in key order starts
  // again with each run.
  auto starts_unit = [&](std::size_t k, int unit) {
    return unit == kAdbUnitEntry || k == 0 || rows[k].record != rows[k - 1].record;
  };
  // The model: the wanted unit starts (of the group, when one is kept) in one direction.
  auto model = [&](std::int32_t from, int unit, int direction, int group) -> std::int32_t {
    auto ok = [&](std::size_t k) {
      return starts_unit(k, unit) && (group < 0 || rows[k].group == group);
    };
    const long n = static_cast<long>(rows.size());
    // The start need not be an entry's number: from 50, in the gap after block 0, the first row at
    // or after it is 64.
    auto first_at_or_after = [&](std::int32_t x) {
      for (long k = 0; k < n; ++k)
        if (rows[k].number >= x && ok(k)) return rows[k].number;
      return -1;
    };
    auto last_at_or_before = [&](std::int32_t x) {
      for (long k = n - 1; k >= 0; --k)
        if (rows[k].number <= x && ok(k)) return rows[k].number;
      return -1;
    };
    const std::int32_t end = rows.back().number;
    switch (direction) {
      case kAdbSeekNext:
        return from < 0 ? first_at_or_after(0) : first_at_or_after(from + 1);
      case kAdbSeekAtOrAfter:
        return first_at_or_after(from < 0 ? 0 : from);
      case kAdbSeekAtOrBefore:
        return last_at_or_before(from < 0 ? end : from);
      // An exact seek ignores the group. It answers -1 for a number in a gap, for -1 itself, and
      // for an entry that is not the start of its unit.
      case kAdbSeekExactly: {
        for (long k = 0; k < n; ++k)
          if (rows[k].number == from) return starts_unit(k, unit) ? from : -1;
        return -1;
      }
      // If rows 10 to 13 have records 5, 5, 6, 6, a record seek back from 13 first goes to 12, the
      // start of its own unit, and then answers 10, the last unit start at or before row 11.
      default: {  // previous: the unit start before the start of from's unit
        if (from < 0) return last_at_or_before(end);
        long k = n - 1;
        while (k >= 0 && rows[k].number > from) --k;
        // From a gap there is no unit of its own to leave first: from 50 the scan stops at row 49,
        // and row 49 itself may be the answer.
        if (k >= 0 && rows[k].number == from)
          while (k > 0 && !starts_unit(k, unit)) --k;
        else
          return k < 0 ? -1 : last_at_or_before(rows[k].number);
        return k <= 0 ? -1 : last_at_or_before(rows[k - 1].number);
      }
    }
  };
  const std::int32_t gap = 50;  // block 0 holds 0-49, block 1 starts at 64
  // Row 120 lies inside a block: 120 is 2 * 50 + 20, so its number is 2 * 64 + 20 = 148. Five
  // starts, two units, five directions and two flags make 100 seeks.
  for (const std::int32_t from :
       {-1, rows.front().number, gap, rows[120].number, rows.back().number}) {
    for (const int unit : {kAdbUnitEntry, kAdbUnitRecord}) {
      for (int direction = -2; direction <= 2; ++direction) {
        for (const int flag : {kAdbAnyGroup, 0}) {
          int group = -1;
          // Flag 0 keeps the seek to the group of the starting entry. From -1 or the gap no row
          // matches, so group stays -1 and the model filters nothing.
          for (const Row& r : rows)
            if (flag == 0 && r.number == from) group = r.group;
          std::int32_t out = -2;
          ASSERT_EQ(AdbIndex_Seek(index_, kIndividualField, from, unit, direction, flag, &out),
                    kAdbOk);
          EXPECT_EQ(out, model(from, unit, direction, group))
              << "from " << from << " unit " << unit << " direction " << direction << " flag "
              << flag;
        }
      }
    }
  }
}

TEST_F(NameCd, EntriesLeadToTheirTreesAndVolumes) {
  for (std::int32_t e = Seek(kIndividualField, -1, kAdbSeekNext); e >= 0;
       e = Seek(kIndividualField, e, kAdbSeekNext)) {
    AdbText first{}, second{};
    // The second part of the key, the given name, comes before the first part in the argument
    // list; swapping them would exchange given name and surname.
    ASSERT_EQ(AdbIndex_EntryRange(index_, kIndividualField, e, &second, &first), kAdbOk);
    char number[16];
    ASSERT_EQ(AdbIndex_EntryNumberText(index_, kIndividualField, e, number, sizeof number), kAdbOk);
    // The number text counts individuals from 1 in the generator's order, which is not the key
    // order walked here, so it is the link back to made_.
    const Individual& p = made_->individuals[std::atoi(number) - 1];
    EXPECT_STREQ(AdbText_CStr(&first), p.surname.c_str());
    EXPECT_STREQ(AdbText_CStr(&second), p.given.c_str());
    // Both texts are filled anew for each entry and have to be released on each pass.
    AdbText_Free(&first);
    AdbText_Free(&second);

    std::int32_t tree = -1, volume = -1;
    ASSERT_EQ(AdbIndex_EntryRecordNo(index_, -1, kIndividualField, e, &tree), kAdbOk);
    ASSERT_EQ(AdbIndex_EntryRecordNo(index_, kVolumeField, kIndividualField, e, &volume), kAdbOk);
    // The generator counts volumes from 1 and the records count from 0: volume 2 is record 1.
    EXPECT_EQ(volume, p.volume - 1);
    char item[32];
    ASSERT_EQ(AdbIndex_RecordItemText(index_, kTreeField, tree, 1, item, sizeof item), kAdbOk);
    EXPECT_EQ(std::string(item), "Tree " + std::to_string(p.volume) + "." + std::to_string(p.tree));
  }
  std::int32_t record = 7;
  // Entry -1 is accepted and leads to record -1; the 7 set before shows that the output was
  // written.
  EXPECT_EQ(AdbIndex_EntryRecordNo(index_, kVolumeField, kIndividualField, -1, &record), kAdbOk);
  EXPECT_EQ(record, -1);
}

TEST_F(NameCd, RecordTreeWalks) {
  // Volume records 0 and 1 hold trees 3 and 2; every tree names its volume as parent (item 5).
  const int trees[2] = {3, 2};
  for (std::int32_t v = 0; v < 2; ++v) {
    std::int32_t count = -1;
    ASSERT_EQ(AdbIndex_TrCount(index_, kVolumeField, v, &count), kAdbOk);
    ASSERT_EQ(count, trees[v]);
    std::int32_t parent = 7;
    // Mode 1 asks for the parent and mode 0 for the child at an offset. A volume is the top of the
    // tree, so its parent is -1.
    EXPECT_EQ(AdbIndex_TrFirst(index_, kVolumeField, v, 1, 0, &parent), kAdbOk);
    EXPECT_EQ(parent, -1);
    // The loop goes one past the last child on purpose: offset 3 of volume 0 must answer -1 with
    // kAdbOk, which is how a caller sees the end.
    for (std::int32_t k = 0; k <= count; ++k) {
      std::int32_t child = -2;
      ASSERT_EQ(AdbIndex_TrFirst(index_, kVolumeField, v, 0, k, &child), kAdbOk);
      if (k == count) {
        EXPECT_EQ(child, -1);
        continue;
      }
      ASSERT_GE(child, 0);
      ASSERT_EQ(AdbIndex_TrFirst(index_, kTreeField, child, 1, 0, &parent), kAdbOk);
      EXPECT_EQ(parent, v);
      char item[16];
      ASSERT_EQ(AdbIndex_RecordItemText(index_, kTreeField, child, 5, item, sizeof item), kAdbOk);
      EXPECT_EQ(std::atoi(item), v);
      // Item 3 is the tree's ordinal within its volume, counted from 1, while the child offset k
      // counts from 0.
      ASSERT_EQ(AdbIndex_RecordItemText(index_, kTreeField, child, 3, item, sizeof item), kAdbOk);
      EXPECT_EQ(std::atoi(item), k + 1);
    }
    // The volume's range covers its own trees in the tree field, one after another.
    int field = -2, flag = -1;
    std::int32_t first = -2, last = -2;
    ASSERT_EQ(AdbIndex_RecordRange(index_, kVolumeField, v, &field, &first, &last, &flag), kAdbOk);
    EXPECT_EQ(field, kTreeField);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(last - first + 1, trees[v]);
    // The Go To page-number lookup: tree 2 of the volume by its ordinal text.
    int seek_field = kVolumeField;
    std::int32_t entry = -2;
    // The field argument goes in as the volume field and comes back as the field the entry was
    // found in. The blank before the 2 must not disturb the match.
    ASSERT_EQ(AdbIndex_SeekEntryText(index_, v, -1, " 2", &seek_field, &entry), kAdbOk);
    EXPECT_EQ(seek_field, kTreeField);
    EXPECT_EQ(entry, first + 1);
    // The volumes have three and two trees, so ordinal 9 finds nothing: kAdbOk with entry -1.
    EXPECT_EQ(AdbIndex_SeekEntryText(index_, v, -1, "9", &seek_field, &entry), kAdbOk);
    EXPECT_EQ(entry, -1);
  }
  struct Bad {
    std::int32_t record;
    int mode;
    std::int32_t offset;
    int code;
  } const bad[] = {{-1, 0, 0, kAdbNoRecord},
                   {7, 0, 0, kAdbNoRecord},
                   {0, 2, 0, kAdbBadArgument},
                   {0, 0, -1, kAdbBadArgument}};
  // The tree field has five records, 3 + 2, so 7 is outside it. In each of these failures the
  // output must become -1 in place of the 5 set before the call.
  for (const Bad& b : bad) {
    std::int32_t value = 5;
    EXPECT_EQ(AdbIndex_TrFirst(index_, kTreeField, b.record, b.mode, b.offset, &value), b.code);
    EXPECT_EQ(value, -1);
  }
}

TEST_F(NameCd, PackedTreesReadBackWhole) {
  for (std::int32_t e = Seek(kTreeField, -1, kAdbSeekNext); e >= 0;
       e = Seek(kTreeField, e, kAdbSeekNext)) {
    const std::string key = Text(kTreeField, e);  // "0001/0002"
    // In "0001/0002" the first four digits are the volume and the text from position 5, past the
    // slash, is the tree. Both count from 1, hence the - 1 when indexing made_->trees.
    const int v = std::atoi(key.substr(0, 4).c_str());
    const int t = std::atoi(key.substr(5).c_str());
    const std::string& expected = made_->trees[v - 1][t - 1];

    AdbRecord* record = nullptr;
    ASSERT_EQ(AdbRecord_Open(index_, kTreeField, e, 0, &record), kAdbOk);
    std::uint32_t length = 0;
    ASSERT_EQ(AdbRecord_GetLength(index_, record, &length), kAdbOk);
    EXPECT_EQ(length, expected.size());
    std::string bytes;
    char chunk[100];
    // The count goes in as the room in chunk and comes out as the bytes read, so it is set again
    // before each call. A tree of 250 bytes would arrive as 100, 100 and 50.
    std::uint32_t n = sizeof chunk;
    while (AdbRecord_GetText(index_, record, chunk, &n) == kAdbOk) {
      // The bytes are appended by count, so a zero byte inside the tree would not cut it short.
      bytes.append(chunk, n);
      n = sizeof chunk;
    }
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(bytes, expected);
    // Positioning: the last 4 bytes, then nothing more (53).
    ASSERT_EQ(AdbRecord_GetRange(index_, record, -4, 2), kAdbOk);
    n = sizeof chunk;
    ASSERT_EQ(AdbRecord_GetText(index_, record, chunk, &n), kAdbOk);
    // Origin 2 counts from the end of the record, so -4 leaves exactly its last four bytes to
    // read; a position beyond the end is refused further down.
    EXPECT_EQ(std::string(chunk, n), expected.substr(expected.size() - 4));
    n = sizeof chunk;
    EXPECT_EQ(AdbRecord_GetText(index_, record, chunk, &n), kAdbEndOfRecord);
    EXPECT_EQ(AdbRecord_GetRange(index_, record, 1, 2), kAdbBadArgument);
    int field = -1;
    std::int32_t entry = -1;
    ASSERT_EQ(AdbIndex_FindRecordField(index_, record, &field, &entry), kAdbOk);
    EXPECT_EQ(field, kTreeField);
    EXPECT_EQ(entry, e);
    AdbRecord_Close(index_, record);

    // The viewer's own road to a packed tree: the data file and the offset in it.
    std::uint32_t file = 0, slot = 0;
    ASSERT_EQ(AdbRecord_ReadNumbers(index_, kTreeField, e, &file, &slot), kAdbOk);
    // File number 1 is the number in the name PACK0001.DAT that the next call builds under the
    // given folder.
    EXPECT_EQ(file, 1u);
    char path[512];
    std::uint32_t offset = 0;
    ASSERT_EQ(AdbRecord_ReadText(index_, kTreeField, e, cd().c_str(), path, sizeof path, &offset),
              kAdbOk);
    EXPECT_EQ(std::string(path), cd() + "/PACK0001.DAT");
    // The packed file holds the tree's bytes as they are, so the file cut at the offset equals the
    // expected text directly.
    EXPECT_EQ(ReadTextFile(path).substr(offset, expected.size()), expected);
  }
}

// The CD folder packed as an ISO 9660 image with Joliet names, extracted again and opened as it
// came out: the file names fit the disc format and nothing depends on the folder it was made in.
TEST_F(NameCd, OpensUnchangedFromAnIsoImage) {
  // Both tools are needed, and command -v fails when either is absent. The test is then skipped,
  // so a machine without them still passes the suite.
  if (std::system("command -v xorriso >/dev/null 2>&1 && command -v osirrox >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xorriso is not installed";
  const std::string image = *folder_ / "cd.iso";
  const std::string out = *folder_ / "extracted";
  // The map puts the content of the cd folder at the root of the image, so the extracted folder
  // can be opened just as cd is. The quotes keep a path with blanks in one piece.
  const std::string pack = "xorriso -abort_on FAILURE -outdev 'stdio:" + image +
                           "' -joliet on -compliance iso_9660_level=1 -map '" + cd() +
                           "' / >/dev/null 2>&1";
  ASSERT_EQ(std::system(pack.c_str()), 0);
  const std::string unpack =
      "osirrox -indev 'stdio:" + image + "' -extract / '" + out + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(unpack.c_str()), 0);
  // This second index is the test's own, beside the fixture's index_, and is closed at the end of
  // the test.
  AdbIndex* copy = nullptr;
  ASSERT_EQ(AdbIndex_Open(&copy, out.c_str(), nullptr, nullptr), kAdbOk);
  EXPECT_EQ(AdbIndex_LastEntry(copy, kIndividualField),
            AdbIndex_LastEntry(index_, kIndividualField));
  std::int32_t e = -1;
  ASSERT_EQ(AdbIndex_FindKey(copy, kIndividualField, nullptr, "Ingram", 0, 1, &e), kAdbOk);
  ASSERT_GE(e, 0);
  char text[64];
  ASSERT_EQ(AdbIndex_EntryText(copy, kIndividualField, e, 0, text, sizeof text), kAdbOk);
  EXPECT_EQ(std::string(text).rfind("Ingram, ", 0), 0u);
  AdbRecord* record = nullptr;
  ASSERT_EQ(AdbRecord_Open(copy, kTreeField, 0, 0, &record), kAdbOk);
  std::uint32_t length = 0;
  AdbRecord_GetLength(copy, record, &length);
  // Entry 0 of the tree field is tree 1 of volume 1, which the generator keeps as trees[0][0].
  EXPECT_EQ(length, made_->trees[0][0].size());
  AdbRecord_Close(copy, record);
  EXPECT_EQ(copy->fieldUsed, 4);
  AdbIndex_Close(&copy);
  EXPECT_EQ(copy, nullptr);
}

}  // namespace

namespace {

// Every name of the CD made through adbmake, queried as the user types it: the hits are the
// individuals of that surname whose given name begins with the query's, and the full-text
// field's words find the volume entries.
TEST_F(NameCd, QueriesFindEveryNameAndTheVolumeWords) {
  // The set drops repeated names so that each is queried once; the expected count further down
  // still goes over all individuals, so people who share a name are each counted.
  std::set<std::pair<std::string, std::string>> names;
  for (const Individual& p : made_->individuals) names.insert({p.surname, p.given});
  for (const auto& [surname, given] : names) {
    for (const std::string& typed : {given, given.substr(0, 2)}) {
      SCOPED_TRACE(surname + ", " + typed);
      ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
      ASSERT_EQ(AdbIndex_RunQuery(index_, (surname + ", " + typed).c_str(), 0, nullptr, 0, 1),
                kAdbOk);
      std::int32_t start = -1;
      ASSERT_EQ(AdbIndex_RunFieldQuery(index_, kIndividualField, &start), kAdbOk);
      std::vector<std::int32_t> forward, back;
      int stop = 0;
      // The position is both input and output of NextHit, so the loop has no step of its own. It
      // ends when the answer is -1 or a code other than kAdbOk.
      for (std::int32_t at = -1;
           AdbIndex_NextHit(index_, kIndividualField, at, 1, &at, &stop) == kAdbOk && at >= 0;)
        forward.push_back(at);
      // Walking back yields the last hit first; inserting at the front restores ascending order
      // for the comparison.
      for (std::int32_t at = -1;
           AdbIndex_NextHit(index_, kIndividualField, at, -1, &at, &stop) == kAdbOk && at >= 0;)
        back.insert(back.begin(), at);
      EXPECT_EQ(forward, back);
      ASSERT_FALSE(forward.empty());
      EXPECT_EQ(start, forward.front());
      std::size_t expected = 0;
      // A given name matches by its beginning, so the query for a short name also counts longer
      // names that start with it. Each true comparison adds 1.
      for (const Individual& p : made_->individuals)
        expected += p.surname == surname && p.given.compare(0, typed.size(), typed) == 0;
      EXPECT_EQ(forward.size(), expected);
      for (std::int32_t hit : forward) {
        const std::string key = Text(kIndividualField, hit);
        // The two extra characters take in the comma and blank, so a longer surname that merely
        // begins with this one would fail.
        EXPECT_EQ(key.compare(0, surname.size() + 2, surname + ", "), 0) << key;
      }
    }
  }
  // Two words, a word beginning with a star, and capitals: each form must find both volume entries
  // and leave the individuals without hits.
  for (const char* words : {"family trees", "vol*", "SUBMITTED"}) {
    ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
    ASSERT_EQ(AdbIndex_SetWordQuery(index_, words, 0), kAdbOk);
    ASSERT_EQ(AdbIndex_FinishQueryAll(index_), kAdbOk) << words;
    EXPECT_EQ(AdbIndex_HitCount(index_, kVolumeTextField), 2) << words;
    EXPECT_EQ(AdbIndex_HitCount(index_, kIndividualField), 0) << words;
  }
}

}  // namespace
