// The report stream in a real family file: the bytes it is written as, the order its matches
// keep, old layouts read and written anew, a hostile stream kept unread, the commit's removal
// tail, and a model run of random changes against a plain map.
#include "app/kithseek/ks_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/stg_ref.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"

namespace {

// Volume flags: 1 listed, 2 one match per record id, 8 dates, 16 places, 32 record ids.
constexpr std::uint32_t kVolIdsUnique = 1;  // listed, unique, dates, places, record ids
// These constants are positions in the volume table, counted from 1, and not volume numbers. That
// is why kVolOnline is 5 although the number of that volume is 1001.
constexpr std::uint32_t kVolIds = 2;        // listed, record ids
constexpr std::uint32_t kVolDated = 3;      // listed, dates
constexpr std::uint32_t kVolPlain = 4;      // listed
constexpr std::uint32_t kVolOnline = 5;     // number 1001, record ids

using Bytes = std::vector<std::uint8_t>;

// Packs bytes as the sections of a report are packed, so that a test can alter a section and put
// it back. Empty output takes the null pointer path, because an empty buffer has no first byte; a
// null range of length 0 makes an empty vector.
Bytes Implode(const Bytes& plain) {
  KsBuffer in;
  KsBuffer out;
  if (!plain.empty()) HugeBuf_Append(&in.b, plain.data(), static_cast<std::uint32_t>(plain.size()));
  HugeBuf_Implode(&out.b, &in.b, 0);
  const std::uint8_t* p = HugeBuf_Length(&out.b) ? HugeBuf_Ptr(&out.b, 0) : nullptr;
  return Bytes(p, p + HugeBuf_Length(&out.b));
}

// The reverse of Implode, for a section that lies somewhere inside a stream: p and n mark its
// packed bytes.
Bytes Explode(const std::uint8_t* p, std::uint32_t n) {
  KsBuffer in;
  KsBuffer out;
  if (n != 0) HugeBuf_Append(&in.b, p, n);
  HugeBuf_Explode(&out.b, &in.b);
  const std::uint8_t* q = HugeBuf_Length(&out.b) ? HugeBuf_Ptr(&out.b, 0) : nullptr;
  return Bytes(q, q + HugeBuf_Length(&out.b));
}

// One detail entry as the tests compare it.
using Detail = std::tuple<std::string, std::string, int, int>;
// A match as the tests compare it: volume, record id, its detail entries.
struct Match {
  std::uint32_t volume;
  std::uint32_t record;
  // Kept sorted by whoever fills a Match, as the comparison below goes entry by entry and would
  // otherwise see two orders of the same entries as different.
  std::vector<Detail> details;
  // Compares volume, then record id, then details. Both Contents and the model run sort their
  // matches by this order.
  auto operator<=>(const Match&) const = default;
};
using Report = std::map<std::uint32_t, std::vector<Match>>;

// Gives each test a real family file with forty individuals, a table of five volumes and one
// report object. Fresh starts an empty report in memory, KsFile_Rewrite stores it, and Reopen
// reads it back. StreamBytes and PutStream go round the report object, to look at the stored bytes
// or replace them.
class KsFileTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    KsReport_Start();
    path_ = Path("report.gvx");
    file_ = DB_CreateDefault(path_.c_str());
    ASSERT_NE(file_, nullptr);
    for (int k = 0; k < 40; ++k) {
      const std::uint32_t id = Ind_Create(file_);
      // Only the first id is kept. Ind(k) adds k to it, which relies on the forty ids being
      // consecutive.
      if (k == 0) first_ = id;
    }
    Undo_Begin(file_, 0);
    std::vector<TestVolume> volumes = TestVolumes(5);
    // Item 141 as a CD gives it: the low hex digit first.
    volumes[0].flags = "B3";
    // With the low digit first, "12" reads as 0x21 = 33, which is listed (1) and record ids (32).
    // The "B3" above reads as 0x3B = 59 = 1 + 2 + 8 + 16 + 32, so the first volume has all five
    // flags.
    volumes[1].flags = "12";
    volumes[2].flags = "9";
    volumes[3].flags = "1";
    volumes[4].flags = "12";
    volumes[4].number = kKsDetailVolume;
    TestVolumeTable(&volumes_.t, volumes);
    KsFile_Construct(&ks_);
  }
  // The report is closed before the family file that holds its stream. file_ can be null here,
  // when a test has closed the file itself or SetUp could not create it.
  void TearDown() override {
    KsFile_Close(&ks_);
    if (file_ != nullptr) DB_Close(file_);
    KsReport_Stop();
    FamilyFileTest::TearDown();
  }

  // A new, empty report in memory.
  void Fresh() {
    KsFile_Close(&ks_);
    ASSERT_EQ(KsFile_Open(&ks_, file_, &volumes_.t, 1, kKsOpenAll), 0);
  }
  // Returns what KsFile_Open returns: 1 in the tests where the open takes out a deleted individual
  // that had matches, and 0 where nothing is taken out. It stays -1 if the open raises an error,
  // which is also reported as a failure. Changes that were not rewritten before the call are not
  // part of what the tests expect back.
  int Reopen(std::uint32_t flags = kKsOpenAll) {
    KsFile_Close(&ks_);
    KsVol_Clear(&volumes_.t);
    int result = -1;
    EXPECT_EQ(Raised([&] { result = KsFile_Open(&ks_, file_, &volumes_.t, 0, flags); }), 0);
    return result;
  }
  std::uint32_t Ind(std::uint32_t k) const { return first_ + k; }

  Bytes StreamBytes() {
    // The report object may still hold the stream, so it lets go of it before the stream is opened
    // here a second time.
    KsFile_ReleaseStream(&ks_);
    StgRef<IStream> stream(Stream_Open(file_, kKsStreamName));
    if (!stream) return {};
    const std::uint64_t size = Stream_GetSize(file_, stream.get());
    Bytes bytes(size);
    ULONG got = 0;
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    if (size != 0) stream->Read(bytes.data(), static_cast<ULONG>(size), &got);
    bytes.resize(got);
    return bytes;
  }
  // Replaces the stored report with the given bytes. The old stream is destroyed first, so a
  // shorter image keeps no bytes of a longer one behind it. The report object is left closed, and
  // the caller opens it again.
  void PutStream(const Bytes& bytes) {
    KsFile_Close(&ks_);
    Stream_Destroy(file_, kKsStreamName, 0);
    IStream* stream = Stream_Create(file_, kKsStreamName);
    ULONG put = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put);
    Stream_CommitRelease(file_, &stream);
  }

  // Everything the report holds, read through its public walk.
  Report Contents() {
    // kKsNoMatch both starts the walk and ends it. Individuals without matches do not appear in
    // the result, so an expected map must not hold empty lists either.
    Report out;
    KsBuffer first;
    KsBuffer last;
    for (std::uint32_t n = KsFile_NextMatch(&ks_, kKsNoMatch); n != kKsNoMatch;
         n = KsFile_NextMatch(&ks_, n)) {
      Match m{KsFile_MatchVolume(&ks_, n), KsFile_MatchRecord(&ks_, n), {}};
      const std::uint32_t rows = KsFile_MatchDetailRows(&ks_, n);
      for (std::uint32_t k = 0; k < rows; ++k) {
        std::uint8_t date = 0;
        std::uint8_t place = 0;
        EXPECT_TRUE(KsFile_MatchDetail(&ks_, n, k, &first.b, &last.b, &date, &place));
        m.details.emplace_back(reinterpret_cast<const char*>(HugeBuf_Ptr(&first.b, 0)),
                               reinterpret_cast<const char*>(HugeBuf_Ptr(&last.b, 0)), date, place);
      }
      // The order of detail entries within a match is not part of what the tests check, so both
      // sides are sorted.
      std::sort(m.details.begin(), m.details.end());
      out[KsFile_MatchIndividual(&ks_, n)].push_back(m);
    }
    // Equal matches of a volume may stand in either order.
    for (auto& [who, matches] : out) std::sort(matches.begin(), matches.end());
    return out;
  }

  std::string path_;
  // Null whenever no family file is open; TearDown relies on this.
  FamilyFile* file_ = nullptr;
  std::uint32_t first_ = 0;
  TestTable volumes_;
  KsFile ks_;
};

// The words of entry e as stored: match volumes, then record ids.
std::vector<std::uint32_t> EntryWords(KsFile* ks, std::uint32_t e) {
  std::vector<std::uint32_t> out;
  const KsIndEntry* entry = KsFile_Entry(ks, e);
  // Match numbers are word positions. An entry's match words come first and its record ids follow,
  // so adding k to the first match number reaches both kinds.
  for (std::uint32_t k = 0; k < entry->word_count; ++k) {
    const std::uint32_t w = *KsFile_MatchWord(ks, KsFile_EntryFirstMatch(ks, e) + k);
    // A match word also carries state bits, such as the checked bit, which are masked off to leave
    // the volume. A record id uses the word as it is.
    out.push_back(k < KsFile_EntryMatchCount(ks, e) ? (w & kKsWordVolume) : w);
  }
  return out;
}

// With no matches the three middle sections have size 0, so the stream is the 118-byte header, the
// packed volumes and the packed flags. The flags section is still not empty: it holds one pair of
// 32-bit words, 8 zero bytes when unpacked.
TEST_F(KsFileTest, AnEmptyReportIsItsHeaderItsVolumesAndOneZeroFlagPair) {
  Fresh();
  EXPECT_EQ(KsFile_HeaderState(&ks_), 2);
  EXPECT_EQ(KsFile_SearchTime(&ks_, 2), 0);
  EXPECT_EQ(KsFile_SearchMethod(&ks_, 2), 255u);
  KsFile_Rewrite(&ks_);
  const Bytes bytes = StreamBytes();
  ASSERT_GE(bytes.size(), kKsHdrSize);
  const std::uint8_t* h = bytes.data();
  EXPECT_EQ(Le_Get32(h, kKsHdrHeaderSize), 118u);
  EXPECT_EQ(Le_Get16(h, kKsHdrMajor), 11u);
  EXPECT_EQ(Le_Get32(h, kKsHdrLayout), 5u);
  for (std::uint32_t field : {kKsHdrIndListCount, kKsHdrIndListSize, kKsHdrClusterListCount,
                              kKsHdrClusterListSize, kKsHdrDetailSize}) {
    EXPECT_EQ(Le_Get32(h, field), 0u) << field;
  }
  EXPECT_EQ(h[kKsHdrLastMethod], 255);
  const std::uint32_t rvt = Le_Get32(h, kKsHdrRvtInfoSize);
  const std::uint32_t flags = Le_Get32(h, kKsHdrFlagsSize);
  EXPECT_GT(rvt, 0u);
  ASSERT_EQ(bytes.size(), 118u + rvt + flags);
  EXPECT_EQ(Explode(h + 118 + rvt, flags), Bytes(8, 0));
}

TEST_F(KsFileTest, MatchesOfRecordIdVolumesComeFirstInIdOrderWithTheirIdsAfterThem) {
  Fresh();
  const std::uint32_t a = Ind(3);
  KsFile_AddMatch(&ks_, a, kVolIds, 0, 0, 7, "Anna", "Berg");
  KsFile_AddMatch(&ks_, a, kVolPlain, 0, 0, 0, "Anna", "Berg");
  KsFile_AddMatch(&ks_, a, kVolIds, 0, 0, 3, "Ann", "Berg");
  // The match with record id 7 was added first but stands behind the one with id 3. Three match
  // words and two ids make five words; the plain volume has no id, so its match comes last and
  // adds none.
  EXPECT_EQ(EntryWords(&ks_, 0), (std::vector<std::uint32_t>{kVolIds, kVolIds, kVolPlain, 3, 7}));
  // A unique volume keeps one match per record id; equal entries are not added twice.
  const std::uint32_t b = Ind(5);
  // The first two calls are equal and leave one match with one detail entry. The third differs in
  // its date, so it adds a second detail entry, but it returns the same match number because
  // volume and record id are the same.
  const std::uint32_t n1 = KsFile_AddMatch(&ks_, b, kVolIdsUnique, 10, 20, 9, "Carl", "Dahl");
  EXPECT_EQ(KsFile_AddMatch(&ks_, b, kVolIdsUnique, 10, 20, 9, "Carl", "Dahl"), n1);
  EXPECT_EQ(KsFile_AddMatch(&ks_, b, kVolIdsUnique, 11, 20, 9, "Carl", "Dahl"), n1);
  // Other volumes take the same hit twice as two adjacent matches.
  KsFile_AddMatch(&ks_, b, kVolPlain, 0, 0, 0, "Carl", "Dahl");
  KsFile_AddMatch(&ks_, b, kVolPlain, 0, 0, 0, "Carl", "Dahl");
  // Leading blanks would read as the space between two groups: they are dropped.
  KsFile_AddMatch(&ks_, b, kVolDated, 4, 0, 0, "  Eva", " Falk");
  // 255 stands for no value. The adds above pass 0 for dates and places that their volume does not
  // have, and these come back as 255. The dated volume keeps its 4 and gets 255 only for the
  // place.
  const Report expected = {
      {a,
       {{kVolIds, 3, {{"Ann", "Berg", 255, 255}}},
        {kVolIds, 7, {{"Anna", "Berg", 255, 255}}},
        {kVolPlain, 0, {{"Anna", "Berg", 255, 255}}}}},
      {b,
       {{kVolIdsUnique, 9, {{"Carl", "Dahl", 10, 20}, {"Carl", "Dahl", 11, 20}}},
        {kVolDated, 0, {{"Eva", "Falk", 4, 255}}},
        {kVolPlain, 0, {{"Carl", "Dahl", 255, 255}}},
        {kVolPlain, 0, {{"Carl", "Dahl", 255, 255}}}}}};
  EXPECT_EQ(Contents(), expected);
  // Three matches for the first individual and four for the second: one of the unique volume, one
  // dated and two plain.
  EXPECT_EQ(KsFile_MatchTotal(&ks_), 7u);
  KsFile_Rewrite(&ks_);
  Reopen();
  EXPECT_EQ(KsFile_HeaderState(&ks_), 2);
  EXPECT_EQ(Contents(), expected);
  // Removing the last detail entry of a match removes the match.
  const std::uint32_t n = KsFile_FindMatch(&ks_, b, kVolDated, 0);
  ASSERT_NE(n, kKsNoMatch);
  // The report has just been read back from its stream, so the test loads the details before it
  // edits one of them.
  KsFile_LoadAllDetails(&ks_);
  KsFile_RemoveDetail(&ks_, static_cast<std::uint32_t>(KsFile_FindInd(&ks_, b, nullptr)), n, 0);
  EXPECT_EQ(KsFile_FindMatch(&ks_, b, kVolDated, 0), kKsNoMatch);
  EXPECT_EQ(KsFile_MatchTotal(&ks_), 6u);
}

// An INDLIST record holds the individual at 0, its word count at 4 and, at 6, the size of the
// detail block before it. A size that does not fit the short form leaves 0 there and adds a 32-bit
// field at 8, which makes the record 12 bytes long instead of 8.
TEST_F(KsFileTest, DetailStepsAboveFourKilobytesTakeTheLongRecordAndFlagPairsCoverEveryWord) {
  Fresh();
  for (std::uint32_t k = 0; k < 3; ++k) KsFile_AddMatch(&ks_, Ind(k), kVolPlain, 0, 0, 0, "A", "B");
  KsFile_LoadDetails(&ks_, 0, 0);
  // Blocks of 4,096 and 4,095 bytes (their contents do not matter to INDLIST).
  for (std::uint32_t e : {0u, 1u}) {
    // The two sizes lie on either side of the limit: 4,096 needs the long record and 4,095 is the
    // largest that the short one takes.
    const std::uint32_t block = 4096 - e;
    KsPack_Grow(&ks_.details, e, block + 4);
    KsPack_RewriteRun(&ks_.details, e);
    Bytes run(block + 4, 'x');
    // A run starts with its own length, these four bytes included. The size that INDLIST gives is
    // therefore 4 less than the value put here.
    Le_Put32(run.data(), 0, block + 4);
    HugeBuf_Append(&ks_.details.data, run.data(), block + 4);
    KsPack_EndRewrite(&ks_.details);
  }
  KsFile_Rewrite(&ks_);
  const Bytes bytes = StreamBytes();
  const std::uint8_t* h = bytes.data();
  const Bytes indlist =
      Explode(h + 118 + Le_Get32(h, kKsHdrRvtInfoSize), Le_Get32(h, kKsHdrIndListSize));
  // 12 bytes for the first, 12 after the 4,096-byte block, 8 after the 4,095-byte one.
  ASSERT_EQ(indlist.size(), 32u);
  EXPECT_EQ(Le_Get16(indlist.data(), 12 + 6), 0u);
  EXPECT_EQ(Le_Get32(indlist.data(), 12 + 8), 4096u);
  EXPECT_EQ(Le_Get16(indlist.data(), 24 + 6), 4095u);
  // 65 words: three pairs.
  ks_.count = 0;
  // Sets the word count by hand, as only the size of the flags matters now. A pair covers 32
  // words, so words 0 to 31, 32 to 63 and word 64 need three pairs of 8 bytes, 24 in all.
  KsFile_SetHeader32(&ks_, kKsHdrClusterListCount, 65);
  KsFile_PackFlags(&ks_);
  EXPECT_EQ(HugeBuf_Length(&ks_.flags), 24u);
}

// Proves that saving flags leaves the stored sections alone: everything between the header and the
// flags must be byte for byte what it was. The header is left out of that comparison.
TEST_F(KsFileTest, CheckedAndMarkedBitsOfALayoutFiveReportAreSavedWithoutTheSections) {
  Fresh();
  for (std::uint32_t k = 0; k < 40; ++k) {
    KsFile_AddMatch(&ks_, Ind(k % 20), k % 2 ? kVolPlain : kVolIds, 0, 0, k, "N", "M");
  }
  KsFile_Rewrite(&ks_);
  Reopen();
  const Bytes before = StreamBytes();
  // Match numbers are not consecutive, since the walk passes over the record-id words. They are
  // collected here and stay valid after the second opening, because no match is added or removed
  // in between.
  std::vector<std::uint32_t> matches;
  for (std::uint32_t n = KsFile_NextMatch(&ks_, kKsNoMatch); n != kKsNoMatch;
       n = KsFile_NextMatch(&ks_, n)) {
    matches.push_back(n);
  }
  ASSERT_EQ(matches.size(), 40u);
  KsFile_SetMatchChecked(&ks_, matches[1], true);
  // This match lies beyond the first 32 words, so its bit belongs to the second flag pair, while
  // the checked one above belongs to the first.
  KsFile_SetMatchMarked(&ks_, matches[33], true);
  KsFile_SaveFlags(&ks_);
  const Bytes after = StreamBytes();
  const std::uint8_t* h = after.data();
  const std::uint32_t flags_at = 118 + Le_Get32(h, kKsHdrRvtInfoSize) +
                                 Le_Get32(h, kKsHdrIndListSize) +
                                 Le_Get32(h, kKsHdrClusterListSize) + Le_Get32(h, kKsHdrDetailSize);
  // The stream must end right behind the flags, with nothing of an older section left over.
  EXPECT_EQ(after.size(), flags_at + Le_Get32(h, kKsHdrFlagsSize));
  EXPECT_TRUE(std::equal(after.begin() + 118, after.begin() + flags_at, before.begin() + 118));
  Reopen();
  for (std::uint32_t i = 0; i < matches.size(); ++i) {
    EXPECT_EQ(KsFile_MatchChecked(&ks_, matches[i]), i == 1) << i;
    EXPECT_EQ(KsFile_MatchMarked(&ks_, matches[i]), i == 33) << i;
  }
}

TEST_F(KsFileTest, TheSavedCountIsTheEntryCountEvenAfterAHeaderOnlyOpen) {
  Fresh();
  for (std::uint32_t k = 0; k < 12; ++k)
    KsFile_AddMatch(&ks_, Ind(k), kVolPlain, 0, 0, 0, "N", "M");
  // A report that begins in memory counts what it holds.
  KsFile_StampCount(&ks_);
  EXPECT_EQ(KsFile_SavedCount(&ks_), 12u);
  // A count that is wrong on purpose: a stamp that did nothing would leave 30 in place and be
  // noticed.
  KsFile_SetHeader32(&ks_, kKsHdrSavedCount, 30);
  KsFile_Rewrite(&ks_);
  // A header-only open knows no entries: the stamp reads the entry list for its count, and only
  // the header's saved count changes in the stream.
  Reopen(kKsOpenHeader);
  const Bytes before = StreamBytes();
  ASSERT_EQ(Le_Get32(before.data(), kKsHdrSavedCount), 30u);
  EXPECT_EQ(KsFile_SavedCount(&ks_), 30u);
  KsFile_StampCount(&ks_);
  EXPECT_EQ(KsFile_SavedCount(&ks_), 12u);
  Bytes after = StreamBytes();
  EXPECT_EQ(Le_Get32(after.data(), kKsHdrSavedCount), 12u);
  // With the old count put back, the two streams must be equal, which shows that no other byte was
  // touched.
  Le_Put32(after.data(), kKsHdrSavedCount, 30);
  EXPECT_EQ(after, before);
}

// A stored report of another layout, made from the sections of a layout-5 one.
struct OldLayout {
  const char* what;
  std::uint32_t layout;
  // 118 is the full header. 82 cuts it off before the field that gives the size of the flags.
  std::uint32_t header_size;
};

// Stores one report in layout 5, takes its sections apart and builds older streams from them. Each
// of these must give the same contents when read. A save must then leave a layout-5 stream with
// the same contents and the new mark in it.
TEST_F(KsFileTest, OlderLayoutsAreReadAndASaveWritesThemAsLayoutFive) {
  Fresh();
  KsFile_AddMatch(&ks_, Ind(1), kVolIds, 0, 0, 12, "Ida", "Holm");
  KsFile_AddMatch(&ks_, Ind(1), kVolPlain, 0, 0, 0, "Ida", "Holm");
  KsFile_AddMatch(&ks_, Ind(4), kVolDated, 9, 0, 0, "Jon", "Krantz");
  // Brings the report to 44 words: 3 for the first individual, 1 for the second and these 40. More
  // than 32 are needed so that the flags take a second pair.
  for (std::uint32_t k = 0; k < 40; ++k)
    KsFile_AddMatch(&ks_, Ind(6), kVolPlain, 0, 0, 0, "P", std::to_string(k).c_str());
  *KsFile_MatchWord(&ks_, KsFile_FindMatch(&ks_, Ind(4), kVolDated, 0)) |= kKsWordChecked;
  // The checked bit was set straight in the word and not through KsFile_SetMatchChecked, so the
  // test also notes the change itself.
  ks_.changed = 1;
  KsFile_Rewrite(&ks_);
  Reopen();
  const Report expected = Contents();
  const Bytes v5 = StreamBytes();
  const std::uint8_t* h = v5.data();
  const std::uint32_t rvt = Le_Get32(h, kKsHdrRvtInfoSize);
  const std::uint32_t ind = Le_Get32(h, kKsHdrIndListSize);
  const std::uint32_t cl = Le_Get32(h, kKsHdrClusterListSize);
  const std::uint32_t det = Le_Get32(h, kKsHdrDetailSize);
  const std::uint32_t count = Le_Get32(h, kKsHdrClusterListCount);
  // RVTINFO, INDLIST and the details go into each older stream just as they were stored. Only the
  // match words and the flags are unpacked, since those are the parts that the older layouts hold
  // in another form.
  const Bytes rvt_bytes(v5.begin() + 118, v5.begin() + 118 + rvt);
  const Bytes ind_bytes(v5.begin() + 118 + rvt, v5.begin() + 118 + rvt + ind);
  const Bytes words = Explode(h + 118 + rvt + ind, cl);
  const Bytes details(v5.begin() + 118 + rvt + ind + cl, v5.begin() + 118 + rvt + ind + cl + det);
  const Bytes pairs = Explode(h + 118 + rvt + ind + cl + det, Le_Get32(h, kKsHdrFlagsSize));

  const OldLayout cases[] = {{"layout 1, 16-bit items, no flags", 1, 118},
                             {"layout 3, checked words only", 3, 118},
                             {"layout 4 with an 82-byte header", 4, 82}};
  for (const OldLayout& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes cluster = words;
    if (c.layout == 1) {
      cluster.clear();
      for (std::uint32_t i = 0; i < count; ++i) {
        // A 16-bit item keeps the volume in its low 8 bits and takes bits 12 to 15 of the word as
        // its bits 8 to 11, so 0x11004 would become 0x0104. Values up to 0xFFFF are taken for
        // record ids and pass unchanged, which works only because the id used here is 12.
        const std::uint32_t w = Le_Get32(words.data(), 4 * i);
        // Match words carry the new bit; the record ids here are small numbers.
        const std::uint16_t item =
            w > 0xFFFF ? static_cast<std::uint16_t>((w & 0xFF) | ((w >> 12) & 0xF) << 8)
                       : static_cast<std::uint16_t>(w);
        cluster.push_back(static_cast<std::uint8_t>(item));
        cluster.push_back(static_cast<std::uint8_t>(item >> 8));
      }
    }
    Bytes flags;
    // Layout 3 stores only the checked word of each pair, so the first 4 of every 8 bytes are
    // kept: 16 bytes of pairs become 8. The other two cases get no flags section at all.
    if (c.layout == 3) {
      for (std::size_t i = 0; i + 8 <= pairs.size(); i += 8)
        flags.insert(flags.end(), pairs.begin() + i, pairs.begin() + i + 4);
    }
    const Bytes cluster_packed = Implode(cluster);
    const Bytes flags_packed = flags.empty() ? Bytes{} : Implode(flags);
    Bytes stream(h, h + c.header_size);
    Le_Put32(stream.data(), kKsHdrHeaderSize, c.header_size);
    Le_Put32(stream.data(), kKsHdrLayout, c.layout);
    Le_Put32(stream.data(), kKsHdrClusterListSize,
             static_cast<std::uint32_t>(cluster_packed.size()));
    // At this point the stream is no longer than its header. With 82 bytes the size field lies
    // beyond the end, and writing it would go outside the vector.
    if (c.header_size > kKsHdrFlagsSize) {
      Le_Put32(stream.data(), kKsHdrFlagsSize, static_cast<std::uint32_t>(flags_packed.size()));
    }
    // The sections have no stored offsets. Each starts where the one before it ends, so this order
    // and the sizes in the header must agree.
    for (const Bytes* part : {&rvt_bytes, &ind_bytes, &cluster_packed, &details, &flags_packed}) {
      stream.insert(stream.end(), part->begin(), part->end());
    }
    PutStream(stream);
    Reopen();
    // State 3 is also what a damaged report gets. The difference is in the contents: an older
    // layout is read in full, while a damaged report shows no individuals.
    EXPECT_EQ(KsFile_HeaderState(&ks_), 3);
    EXPECT_EQ(Contents(), expected);
    const std::uint32_t checked = KsFile_FindMatch(&ks_, Ind(4), kVolDated, 0);
    // Layout 1 has no flags section; an 82-byte header has no room for its size.
    EXPECT_EQ(KsFile_MatchChecked(&ks_, checked), c.layout == 3);
    // Saving the flags writes the whole report anew, in layout 5.
    KsFile_SetMatchMarked(&ks_, checked, true);
    // The flags alone cannot be put into an older stream, so this call goes the way of a full
    // rewrite. That is why the state is 2 after the next opening and the mark is still there.
    KsFile_SaveFlags(&ks_);
    Reopen();
    EXPECT_EQ(Le_Get32(StreamBytes().data(), kKsHdrLayout), 5u);
    EXPECT_EQ(KsFile_HeaderState(&ks_), 2);
    EXPECT_EQ(Contents(), expected);
    EXPECT_TRUE(KsFile_MatchMarked(&ks_, KsFile_FindMatch(&ks_, Ind(4), kVolDated, 0)));
  }
}

// One damage of a stored report and where it is made.
struct Damage {
  const char* what;
  // Changes the bytes in place and may also change their number.
  std::function<void(Bytes&)> apply;
};

// The match words' own rules, checked as the report is opened: each broken rule leaves the
// report unread (state 3), whatever else of it is sound.
TEST_F(KsFileTest, MatchWordsThatBreakTheirRulesLeaveTheReportUnread) {
  // The first individual gets three matches with ids, which is six words, and the second gets one,
  // which is two. Words 0 to 2 and word 6 are therefore matches, and words 3 to 5 and word 7 are
  // record ids. The cases below use these positions.
  Fresh();
  for (std::uint32_t k = 0; k < 3; ++k) {
    KsFile_AddMatch(&ks_, Ind(0), kVolIds, 0, 0, 10 * (k + 1), "Q", "R");
  }
  KsFile_AddMatch(&ks_, Ind(1), kVolIds, 0, 0, 5, "Q", "R");
  KsFile_Rewrite(&ks_);
  KsFile_Close(&ks_);
  const Bytes good = StreamBytes();
  const std::uint32_t at =
      118 + Le_Get32(good.data(), kKsHdrRvtInfoSize) + Le_Get32(good.data(), kKsHdrIndListSize);
  const std::uint32_t cl = Le_Get32(good.data(), kKsHdrClusterListSize);
  // Entry 0's words: its three matches, then their record ids 10, 20, 30; entry 1's follow.
  auto with_words = [&](const std::function<void(std::uint32_t*)>& change) {
    Bytes words = Explode(good.data() + at, cl);
    // The words are stored low byte first and are changed here as native integers, which fits a
    // little-endian machine.
    change(reinterpret_cast<std::uint32_t*>(words.data()));
    const Bytes packed = Implode(words);
    Bytes out(good.begin(), good.begin() + at);
    out.insert(out.end(), packed.begin(), packed.end());
    out.insert(out.end(), good.begin() + at + cl, good.end());
    // The packed size can change with the contents. The header must follow it, or the report would
    // be refused for its section sizes and not for the rule under test.
    Le_Put32(out.data(), kKsHdrClusterListSize, static_cast<std::uint32_t>(packed.size()));
    return out;
  };
  // Repacking unchanged words must give the stored bytes again. Without this check a case below
  // could fail because of the packing and not because of its change.
  EXPECT_EQ(with_words([](std::uint32_t*) {}), good);
  Reopen();
  EXPECT_EQ(KsFile_MatchTotal(&ks_), 4u);
  struct Case {
    const char* what;
    std::function<void(std::uint32_t*)> change;
  };
  const Case cases[] = {
      {"record ids out of order (50402)", [](std::uint32_t* w) { std::swap(w[4], w[5]); }},
      {"unused bits set (50404)", [](std::uint32_t* w) { w[1] |= 1u << 29; }},
      {"a volume past the table (50402)",
       [](std::uint32_t* w) { w[2] = (w[2] & ~kKsWordVolume) | 99; }},
      {"a volume of the second entry past the table (50402)",
       [](std::uint32_t* w) { w[6] = (w[6] & ~kKsWordVolume) | 99; }},
  };
  // Each case starts from the good stream again, so exactly one rule is broken at a time. The
  // swap, for example, leaves the ids as 10, 30, 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KsFile_Close(&ks_);
    PutStream(with_words(c.change));
    Reopen();
    EXPECT_EQ(KsFile_HeaderState(&ks_), 3);
    EXPECT_EQ(KsFile_IndCount(&ks_), 0u);
  }
}

// For each damaged stream, opening must succeed with an empty report, and every way of saving must
// then leave the stored bytes as they were. A user's data that cannot be read is thus not replaced
// by an empty report.
TEST_F(KsFileTest, AReportThatBreaksTheCheckersRulesIsKeptUnreadAndUnwritten) {
  Fresh();
  for (std::uint32_t k = 0; k < 12; ++k)
    KsFile_AddMatch(&ks_, Ind(k), kVolIds, 0, 0, k + 1, "Q", "R");
  KsFile_Rewrite(&ks_);
  KsFile_Close(&ks_);
  const Bytes good = StreamBytes();
  const std::uint32_t rvt = Le_Get32(good.data(), kKsHdrRvtInfoSize);
  const std::uint32_t ind = Le_Get32(good.data(), kKsHdrIndListSize);
  // Re-implodes INDLIST after a change of its records.
  auto with_indlist = [&](Bytes& b, const std::function<void(Bytes&)>& change) {
    // INDLIST is taken from the good stream and the rest from b. This works because b is still an
    // unchanged copy when the function is called, so the offsets are the same in both.
    Bytes plain = Explode(good.data() + 118 + rvt, ind);
    change(plain);
    const Bytes packed = Implode(plain);
    Bytes out(b.begin(), b.begin() + 118 + rvt);
    out.insert(out.end(), packed.begin(), packed.end());
    out.insert(out.end(), b.begin() + 118 + rvt + ind, b.end());
    Le_Put32(out.data(), kKsHdrIndListSize, static_cast<std::uint32_t>(packed.size()));
    b = out;
  };
  // The report has 12 matches and 12 record ids, 24 words in all. A count of 13 ids would leave
  // only 11 words for matches, fewer than the ids need. Changing the first individual's word count
  // from 2 to 3 makes the sum 25 instead of 24.
  const Damage cases[] = {
      {"header of 2 bytes", [](Bytes& b) { Le_Put32(b.data(), 0, 2); }},
      {"no RVTINFO (50106)", [](Bytes& b) { Le_Put32(b.data(), kKsHdrRvtInfoSize, 0); }},
      {"INDLIST count without size (50107)",
       [](Bytes& b) { Le_Put32(b.data(), kKsHdrIndListSize, 0); }},
      {"more ids than words allow (50111)",
       [](Bytes& b) { Le_Put32(b.data(), kKsHdrRecordIdCount, 13); }},
      {"sections past the stream (50113)", [](Bytes& b) { b.resize(b.size() - 1); }},
      {"an individual at the limit (50302)",
       [&](Bytes& b) {
         // Ind_Limit is itself no longer a permitted id, so this is the lowest value that has to
         // be refused.
         with_indlist(b, [&](Bytes& p) { Le_Put32(p.data(), 0, Ind_Limit(file_)); });
       }},
      {"word counts that miss the total (50308)",
       [&](Bytes& b) { with_indlist(b, [](Bytes& p) { Le_Put16(p.data(), 4, 3); }); }},
      {"a match of volume 0 (50402)",
       [&](Bytes& b) {
         const std::uint32_t cl = Le_Get32(b.data(), kKsHdrClusterListSize);
         Bytes words = Explode(b.data() + 118 + rvt + ind, cl);
         // Volume positions start at 1, so a match word of 0 names no volume.
         Le_Put32(words.data(), 0, 0);
         const Bytes packed = Implode(words);
         Bytes out(b.begin(), b.begin() + 118 + rvt + ind);
         out.insert(out.end(), packed.begin(), packed.end());
         out.insert(out.end(), b.begin() + 118 + rvt + ind + cl, b.end());
         Le_Put32(out.data(), kKsHdrClusterListSize, static_cast<std::uint32_t>(packed.size()));
         b = out;
       }},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = good;
    c.apply(damaged);
    PutStream(damaged);
    EXPECT_EQ(Reopen(), 0);
    EXPECT_EQ(KsFile_HeaderState(&ks_), 3);
    EXPECT_EQ(KsFile_IndCount(&ks_), 0u);
    EXPECT_EQ(KsFile_NextMatch(&ks_, kKsNoMatch), kKsNoMatch);
    // Gives the save calls below a reason to write, so that unchanged bytes mean they refused and
    // not that they had nothing to do.
    ks_.changed = 1;
    KsFile_SaveFlags(&ks_);
    KsFile_Rewrite(&ks_);
    KsFile_StampUpdate(&ks_);
    KsFile_StampCount(&ks_);
    KsFile_Close(&ks_);
    EXPECT_EQ(StreamBytes(), damaged);
  }
  // A newer report is an error of its own, and the stream stays as it was.
  Bytes newer = good;
  Le_Put32(newer.data(), kKsHdrLayout, 6);
  PutStream(newer);
  // Done by hand because Reopen expects an opening without an error, and here the error is the
  // expected result.
  KsVol_Clear(&volumes_.t);
  EXPECT_EQ(Raised([&] { KsFile_Open(&ks_, file_, &volumes_.t, 0, kKsOpenAll); }),
            kErrKsNewerReport);
  KsFile_Close(&ks_);
  EXPECT_EQ(StreamBytes(), newer);
}

TEST_F(KsFileTest, CommitsNoteDeletedIndividualsAndTheNextFullOpenRemovesThem) {
  // Without a report a commit makes none.
  Ind_Delete(file_, Ind(30));
  Undo_Begin(file_, 0);
  EXPECT_FALSE(KsFile_Exists(file_));
  Fresh();
  KsFile_AddMatch(&ks_, Ind(1), kVolPlain, 0, 0, 0, "S", "T");
  KsFile_AddMatch(&ks_, Ind(2), kVolPlain, 0, 0, 0, "U", "V");
  KsFile_Rewrite(&ks_);
  KsFile_Close(&ks_);
  const std::size_t written = StreamBytes().size();
  // An unchanged file commits nothing.
  DB_Commit(file_);
  EXPECT_EQ(StreamBytes().size(), written);
  // Both deleted individuals are noted in the tail, although only the first has matches: a commit
  // adds the ids without looking into the report. Two ids of 4 bytes each make the stream 8 bytes
  // longer.
  Ind_Delete(file_, Ind(2));
  Ind_Delete(file_, Ind(3));
  DB_Commit(file_);
  const Bytes tail = StreamBytes();
  ASSERT_EQ(tail.size(), written + 8);
  std::vector<std::uint32_t> noted = {Le_Get32(tail.data(), written),
                                      Le_Get32(tail.data(), written + 4)};
  // The test does not depend on the order in which the commit writes the ids.
  std::sort(noted.begin(), noted.end());
  EXPECT_EQ(noted, (std::vector<std::uint32_t>{Ind(2), Ind(3)}));
  // A last word cut short ends the tail; a full open removes the individuals and drops it.
  Bytes cut = tail;
  // The tail now has 10 bytes: two whole ids and half a word, which must be ignored.
  cut.push_back(7);
  cut.push_back(0);
  PutStream(cut);
  // The result is 1 and not 2, since the other deleted individual had no matches to take out.
  EXPECT_EQ(Reopen(), 1);
  EXPECT_EQ(Contents(), (Report{{Ind(1), {{kVolPlain, 0, {{"S", "T", 255, 255}}}}}}));
  // The size is exactly the header and its five sections, so both the noted ids and the stray
  // bytes are gone.
  EXPECT_EQ(StreamBytes().size(), Le_Get32(StreamBytes().data(), kKsHdrRvtInfoSize) + 118u +
                                      Le_Get32(StreamBytes().data(), kKsHdrIndListSize) +
                                      Le_Get32(StreamBytes().data(), kKsHdrClusterListSize) +
                                      Le_Get32(StreamBytes().data(), kKsHdrDetailSize) +
                                      Le_Get32(StreamBytes().data(), kKsHdrFlagsSize));
  // An independent reader lists the committed stream at that size.
  KsFile_Close(&ks_);
  const std::size_t size = StreamBytes().size();
  DB_Close(file_);
  // Cleared at once, so that TearDown does not close the same file twice if the test ends early.
  file_ = nullptr;
  const std::string listing = IndependentListing(path_);
  EXPECT_NE(listing.find("W0000001.OMQ " + std::to_string(size)), std::string::npos) << listing;
  // The file is opened again so that TearDown finds the state it expects.
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  ASSERT_NE(file_, nullptr);
}

TEST_F(KsFileTest, ARecordIdAbove16BitsOnACdVolumeWidensTheMatchTable) {
  Fresh();
  KsFile_AddMatch(&ks_, Ind(0), kVolOnline, 0, 0, 70000, "W", "X");
  KsBuffer table;
  // True means the narrow form, in which each match number has 4 bytes and the upper two hold the
  // record id. An id of 70000 does not fit and is cut to 70000 - 65536 = 4464, which is accepted
  // for the online volume.
  EXPECT_TRUE(KsFile_FillMatchTable(&ks_, &table.b));
  const std::uint32_t n = KsFile_FindMatch(&ks_, Ind(0), kVolOnline, 70000);
  EXPECT_EQ(Le_Get16(HugeBuf_Ptr(&table.b, 0), 4 * n + 2), 70000u & 0xFFFF);
  // The same id on a CD volume must not be cut. The whole table changes to the wide form,
  // including the slot of the online match.
  KsFile_AddMatch(&ks_, Ind(1), kVolIds, 0, 0, 70000, "W", "X");
  EXPECT_FALSE(KsFile_FillMatchTable(&ks_, &table.b));
  // The wide form: u32 ordinals of the two individuals in name-index order.
  const std::uint32_t a =
      Le_Get32(HugeBuf_Ptr(&table.b, 0), 4 * KsFile_FindMatch(&ks_, Ind(0), kVolOnline, 70000));
  const std::uint32_t b =
      Le_Get32(HugeBuf_Ptr(&table.b, 0), 4 * KsFile_FindMatch(&ks_, Ind(1), kVolIds, 70000));
  // The two ordinals must be 0 and 1. Which individual comes first is left open.
  EXPECT_EQ(a + b, 1u);
  EXPECT_NE(a, b);
}

// Random adds, deletes, removals, commits with deletions and reopenings, against a map.
TEST_F(KsFileTest, RandomChangesCommitsAndReopeningsKeepWhatAPlainMapKeeps) {
  // Fixed seeds make a failure repeatable, and the seed and step are printed with it.
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Stream_Destroy(file_, kKsStreamName, 0);
    Fresh();
    Report model;
    std::vector<std::uint32_t> live;
    for (std::uint32_t k = 0; k < 40; ++k) {
      // Individuals deleted under an earlier seed stay deleted, as the family file is shared by
      // all three runs. The list is therefore built anew from those still alive.
      if (Ind_IsLive(file_, Ind(k))) live.push_back(Ind(k));
    }
    const std::uint32_t volume_of[] = {kVolIdsUnique, kVolIds, kVolDated, kVolPlain};
    for (int step = 0; step < 400; ++step) {
      // Of the 20 values, 12 add a match, 2 delete one, 1 removes an individual, 2 save and
      // reopen, 1 deletes an individual from the family file, and the last 2 do nothing.
      const int what = static_cast<int>(random() % 20);
      const std::uint32_t who = live[random() % live.size()];
      if (what < 12) {
        const std::uint32_t v = volume_of[random() % 4];
        // Ids, names, dates and places come from very small ranges, so that equal matches and
        // repeated ids turn up often.
        const std::uint32_t record = v <= kVolIds ? 1 + random() % 6 : 0;
        const std::string first = "F" + std::to_string(random() % 3);
        const int date =
            v == kVolIdsUnique || v == kVolDated ? static_cast<int>(random() % 3) : 255;
        const int place = v == kVolIdsUnique ? static_cast<int>(random() % 2) : 255;
        KsFile_LoadAllDetails(&ks_);
        ASSERT_NE(KsFile_AddMatch(&ks_, who, v, static_cast<std::uint8_t>(date),
                                  static_cast<std::uint8_t>(place), record, first.c_str(), "L"),
                  kKsNoMatch);
        std::vector<Match>& matches = model[who];
        const Detail detail{first, "L", date, place};
        auto same = std::find_if(matches.begin(), matches.end(), [&](const Match& m) {
          return m.volume == v && m.record == record;
        });
        // The model's form of the rule for unique volumes: a known record id gets another detail
        // entry, unless an equal one is there. In all other cases a new match is added, even if it
        // equals an old one.
        if (v == kVolIdsUnique && same != matches.end()) {
          if (std::find(same->details.begin(), same->details.end(), detail) ==
              same->details.end()) {
            same->details.push_back(detail);
            std::sort(same->details.begin(), same->details.end());
          }
        } else {
          matches.push_back(Match{v, record, {detail}});
        }
        std::sort(matches.begin(), matches.end());
      } else if (what < 14) {
        auto found = model.find(who);
        if (found == model.end() || found->second.empty()) continue;
        const std::uint32_t e = static_cast<std::uint32_t>(KsFile_FindInd(&ks_, who, nullptr));
        const std::uint32_t k = static_cast<std::uint32_t>(random() % found->second.size());
        KsFile_LoadAllDetails(&ks_);
        const std::uint32_t n = KsFile_EntryFirstMatch(&ks_, e) + k;
        // The match as the model knows it: volume, record id and its entries.
        Match gone{KsFile_MatchVolume(&ks_, n), KsFile_MatchRecord(&ks_, n), {}};
        // The match is read before it is deleted, because position k in the report need not be
        // position k in the sorted model. The model then drops a match that is equal in all parts;
        // if there are several, it does not matter which.
        KsBuffer one;
        KsBuffer two;
        for (std::uint32_t r = 0; r < KsFile_MatchDetailRows(&ks_, n); ++r) {
          std::uint8_t date = 0;
          std::uint8_t place = 0;
          KsFile_MatchDetail(&ks_, n, r, &one.b, &two.b, &date, &place);
          gone.details.emplace_back(reinterpret_cast<const char*>(HugeBuf_Ptr(&one.b, 0)),
                                    reinterpret_cast<const char*>(HugeBuf_Ptr(&two.b, 0)), date,
                                    place);
        }
        std::sort(gone.details.begin(), gone.details.end());
        KsFile_DeleteMatch(&ks_, e, n);
        auto at = std::find(found->second.begin(), found->second.end(), gone);
        ASSERT_NE(at, found->second.end());
        found->second.erase(at);
      } else if (what < 15) {
        KsFile_LoadAllDetails(&ks_);
        // The call returns the number of matches removed. Asking the model for an unknown
        // individual creates an empty list, which gives the expected 0 and is erased in the next
        // line.
        EXPECT_EQ(KsFile_RemoveInd(&ks_, who), model[who].size());
        model.erase(who);
      } else if (what < 17) {
        KsFile_Rewrite(&ks_);
        EXPECT_EQ(Reopen(), 0);
      } else if (what < 18 && live.size() > 10) {
        // Deleted and committed: the next full open takes the individual out.
        KsFile_Rewrite(&ks_);
        // The report is saved and closed before the commit, so the stored stream is current when
        // the commit adds the deleted id to it. Deletions stop at ten live individuals, which
        // keeps the random choice of one from an empty list impossible over all three seeds.
        KsFile_Close(&ks_);
        Ind_Delete(file_, who);
        DB_Commit(file_);
        live.erase(std::find(live.begin(), live.end(), who));
        // An individual without matches is noted by the commit too, but the next opening has
        // nothing to take out for it and returns 0.
        const bool had = model.count(who) != 0 && !model[who].empty();
        model.erase(who);
        EXPECT_EQ(Reopen(), had ? 1 : 0);
      } else {
        continue;
      }
      // Contents never lists an individual without matches, so lists that have become empty are
      // dropped before the two maps are compared.
      for (auto it = model.begin(); it != model.end();) {
        it = it->second.empty() ? model.erase(it) : std::next(it);
      }
      ASSERT_EQ(Contents(), model) << "step " << step;
    }
    // The last steps may not have been saved, so the final state makes one more trip through the
    // stream.
    KsFile_Rewrite(&ks_);
    Reopen();
    EXPECT_EQ(Contents(), model);
    EXPECT_EQ(KsFile_MatchTotal(&ks_), [&] {
      std::uint32_t n = 0;
      for (const auto& [who, matches] : model) n += static_cast<std::uint32_t>(matches.size());
      return n;
    }());
  }
}

}  // namespace
