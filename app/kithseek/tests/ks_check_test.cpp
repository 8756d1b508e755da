// The file checker's look at the report stream: a sound report passes, and each code is raised
// by a stream damaged for it alone, from the header to the detail blocks; the stream is never
// changed. The match list's damage is found the same way.
#include "app/kithseek/ks_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/stg_ref.h"
#include "app/store/tests/support/check_log.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"

namespace ks_check_test {

using Bytes = std::vector<std::uint8_t>;

// Packs bytes the way a report's compressed sections are stored. HugeBuf_Ptr is asked for an
// address just when the result has a length; otherwise the null pointer with length 0 yields an
// empty vector.
Bytes Implode(const Bytes& plain) {
  KsBuffer in;
  KsBuffer out;
  if (!plain.empty()) HugeBuf_Append(&in.b, plain.data(), static_cast<std::uint32_t>(plain.size()));
  HugeBuf_Implode(&out.b, &in.b, 0);
  const std::uint8_t* p = HugeBuf_Length(&out.b) ? HugeBuf_Ptr(&out.b, 0) : nullptr;
  return Bytes(p, p + HugeBuf_Length(&out.b));
}

// The reverse of Implode, with the same care for an empty input and an empty result, so a section
// of size 0 comes back as an empty vector.
Bytes Explode(const Bytes& packed) {
  KsBuffer in;
  KsBuffer out;
  if (!packed.empty())
    HugeBuf_Append(&in.b, packed.data(), static_cast<std::uint32_t>(packed.size()));
  HugeBuf_Explode(&out.b, &in.b);
  const std::uint8_t* q = HugeBuf_Length(&out.b) ? HugeBuf_Ptr(&out.b, 0) : nullptr;
  return Bytes(q, q + HugeBuf_Length(&out.b));
}

// A stored report taken apart: the header, the sections (INDLIST and CLUSTERLIST before
// compression) and the tail, put together again with the header's sizes following the parts.
struct Parts {
  // The members stand in stored order, which Split and Join both follow. details stays compressed
  // here, unlike indlist and words, so a test that damages a detail entry has to Explode and
  // Implode it itself.
  Bytes header, rvt, indlist, words, details, flags, tail;
  std::uint32_t Get(std::uint32_t offset) const { return Le_Get32(header.data(), offset); }
  void Set(std::uint32_t offset, std::uint32_t value) { Le_Put32(header.data(), offset, value); }
  // n counts 32-bit words, not bytes, from the start of the exploded CLUSTERLIST: Word(3) reads
  // bytes 12 to 15.
  std::uint32_t Word(std::uint32_t n) const { return Le_Get32(words.data(), 4 * n); }
  void SetWord(std::uint32_t n, std::uint32_t w) { Le_Put32(words.data(), 4 * n, w); }
};

// Cuts the stream front to back by the sizes in its header. Those sizes are used without a check,
// so b must be a complete, undamaged report; damage is applied to the result.
Parts Split(const Bytes& b) {
  Parts p;
  const std::uint8_t* h = b.data();
  std::uint32_t at = 0;
  // Each call continues where the last one ended, so the order of the calls below is the stream's
  // layout and can't be changed.
  const auto take = [&](std::uint32_t n) {
    Bytes out(b.begin() + at, b.begin() + at + n);
    at += n;
    return out;
  };
  p.header = take(kKsHdrSize);
  p.rvt = take(Le_Get32(h, kKsHdrRvtInfoSize));
  p.indlist = Explode(take(Le_Get32(h, kKsHdrIndListSize)));
  p.words = Explode(take(Le_Get32(h, kKsHdrClusterListSize)));
  p.details = take(Le_Get32(h, kKsHdrDetailSize));
  p.flags = take(Le_Get32(h, kKsHdrFlagsSize));
  // The tail has no size in the header: it is whatever follows the flags, and is empty when
  // nothing does.
  p.tail = Bytes(b.begin() + at, b.end());
  return p;
}

// Takes the parts by value, so writing the sizes leaves the caller's copy alone and it can be
// damaged further. The five sizes are recomputed here, so a case that sets one of them would have
// no effect; counts are left as they are, which is how a count and its section can be made to
// disagree.
Bytes Join(Parts p) {
  // An empty section is stored as no bytes at all. Imploding nothing could still give a few bytes,
  // and the size would then not be 0.
  const Bytes ind = p.indlist.empty() ? Bytes() : Implode(p.indlist);
  const Bytes cl = p.words.empty() ? Bytes() : Implode(p.words);
  p.Set(kKsHdrRvtInfoSize, static_cast<std::uint32_t>(p.rvt.size()));
  p.Set(kKsHdrIndListSize, static_cast<std::uint32_t>(ind.size()));
  p.Set(kKsHdrClusterListSize, static_cast<std::uint32_t>(cl.size()));
  p.Set(kKsHdrDetailSize, static_cast<std::uint32_t>(p.details.size()));
  p.Set(kKsHdrFlagsSize, static_cast<std::uint32_t>(p.flags.size()));
  Bytes out = p.header;
  const Bytes* parts[] = {&p.rvt, &ind, &cl, &p.details, &p.flags, &p.tail};
  for (const Bytes* part : parts) out.insert(out.end(), part->begin(), part->end());
  return out;
}

// Volumes: 1 listed, unique ids, dates, places, record ids; 2 listed, record ids; 3 listed,
// dates; 4 listed.
constexpr std::uint32_t kVolUnique = 1;
constexpr std::uint32_t kVolIds = 2;
constexpr std::uint32_t kVolDated = 3;
constexpr std::uint32_t kVolPlain = 4;

// Holds a family file with an open report. A test adds matches through ks_, stores them, then
// works on the raw bytes: Stream reads them, Split and Join take them apart and rebuild them, Put
// stores them and Check returns the codes logged.
class KsCheckTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    KsReport_Start();
    path_ = Path("check.gvx");
    file_ = DB_CreateDefault(path_.c_str());
    ASSERT_NE(file_, nullptr);
    // Twelve individuals, the number Stamp gives as the search size. The id of the first is kept,
    // and Ind(k) relies on the others following it without gaps.
    for (int k = 0; k < 12; ++k) {
      const std::uint32_t id = Ind_Create(file_);
      if (k == 0) first_ = id;
    }
    Undo_Begin(file_, 0);
    // volumes[k] is volume k + 1 of the constants above, so the flags here and those constants
    // must change together.
    std::vector<TestVolume> volumes = TestVolumes(4);
    volumes[0].flags = "B3";
    volumes[1].flags = "12";
    volumes[2].flags = "9";
    volumes[3].flags = "1";
    TestVolumeTable(&volumes_.t, volumes);
    KsFile_Construct(&ks_);
    ASSERT_EQ(KsFile_Open(&ks_, file_, &volumes_.t, 1, kKsOpenAll), 0);
  }
  // Undoes SetUp in reverse: the report is closed while its family file is still open, and the
  // report module stops after the file is gone.
  void TearDown() override {
    KsFile_Close(&ks_);
    if (file_ != nullptr) DB_Close(file_);
    KsReport_Stop();
    FamilyFileTest::TearDown();
  }
  std::uint32_t Ind(std::uint32_t k) const { return first_ + k; }
  // Starts again with an empty report on the same family file. Matches added before it do not come
  // back: after it, Write gives the same words as in a new file.
  void Fresh() {
    KsFile_Close(&ks_);
    KsFile_Construct(&ks_);
    ASSERT_EQ(KsFile_Open(&ks_, file_, &volumes_.t, 1, kKsOpenAll), 0);
  }

  // The sound report every case damages: individual 1 with two id matches and a plain one,
  // individual 4 with a dated one, as a search writes them.
  void Write() {
    // Record id 7 is added before 3 on purpose: the stored order is by id, not by call. The
    // CLUSTERLIST begins with individual 1's volumes 2, 2, 4, followed by the ids 3, 7.
    KsFile_AddMatch(&ks_, Ind(1), kVolIds, 0, 0, 7, "Anna", "Berg");
    KsFile_AddMatch(&ks_, Ind(1), kVolIds, 0, 0, 3, "Ann", "Berg");
    KsFile_AddMatch(&ks_, Ind(1), kVolPlain, 0, 0, 0, "Anna", "Berg");
    KsFile_AddMatch(&ks_, Ind(4), kVolDated, 9, 0, 0, "Jon", "Krantz");
    Stamp();
  }
  void Stamp() {
    // These values make the header pass as that of a finished search: a time in the past and a
    // search size that isn't 0. The damage cases rely on them, for instance by setting a previous
    // search time of 2000000, later than this 1000000.
    KsFile_SetHeader32(&ks_, kKsHdrSearchTime, 1000000);
    KsFile_SetHeader32(&ks_, kKsHdrMethodDuration, 30);
    KsFile_SetHeader32(&ks_, kKsHdrMethodSearchSize, 12);
    ks_.header[kKsHdrLastMethod] = 0;
    KsFile_Rewrite(&ks_);
    // Gives the stream back after storing, so that Stream, Put and the checker can open or replace
    // it by name.
    KsFile_ReleaseStream(&ks_);
  }
  Bytes Stream() {
    StgRef<IStream> stream(Stream_Open(file_, kKsStreamName));
    // No report stream yet counts as empty, so Check can compare before and after in that state
    // too.
    if (!stream) return {};
    Bytes bytes(Stream_GetSize(file_, stream.get()));
    ULONG got = 0;
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    return bytes;
  }
  void Put(const Bytes& bytes) {
    // The old stream is destroyed rather than overwritten, since a shorter report would otherwise
    // keep the end of the longer one, and the checker would take it for a tail.
    Stream_Destroy(file_, kKsStreamName, 0);
    IStream* stream = Stream_Create(file_, kKsStreamName);
    ULONG put = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put);
    Stream_CommitRelease(file_, &stream);
  }
  // The codes the check logs; it leaves the stream as it was.
  std::vector<std::uint32_t> Check() {
    const Bytes before = Stream();
    LoggingChecker checker(file_, Path("check.log"), 0);
    // The check runs on a KsFile of its own, so what it loads from a damaged stream never reaches
    // ks_.
    KsFile scratch;
    KsFile_Construct(&scratch);
    // Damage must end up in the log, not as a raised error, so 0 is expected here even for a
    // stream that cannot be exploded.
    EXPECT_EQ(Raised([&] { KsFile_CheckStream(&scratch, checker.context()); }), 0);
    KsFile_Close(&scratch);
    std::vector<std::uint32_t> codes;
    for (const auto& [code, text] : checker.Finish()) codes.push_back(code);
    EXPECT_EQ(Stream(), before);
    return codes;
  }

  std::string path_;
  FamilyFile* file_ = nullptr;
  std::uint32_t first_ = 0;
  TestTable volumes_;
  KsFile ks_;
};

using CodeList = std::vector<std::uint32_t>;

TEST_F(KsCheckTest, NoReportAndASoundReportLogNothing) {
  EXPECT_EQ(Check(), CodeList{});
  // Written before any search: both search times 0, no previous search to be later than.
  KsFile_AddMatch(&ks_, Ind(2), kVolPlain, 0, 0, 0, "A", "B");
  KsFile_Rewrite(&ks_);
  KsFile_ReleaseStream(&ks_);
  EXPECT_EQ(Check(), CodeList{});
  Fresh();
  Write();
  EXPECT_EQ(Check(), CodeList{});
}

TEST_F(KsCheckTest, EachDamageRaisesItsOwnCode) {
  Write();
  const Bytes sound = Stream();
  struct Case {
    const char* what;
    std::function<void(Parts&)> damage;
    CodeList expected;
  };
  const std::uint32_t limit = Ind_Limit(file_);
  // Expected lists are compared whole and in order, so a case also fails when its damage sets off
  // a further code. The words named in them are those of Write's report.
  const Case cases[] = {
      {"a newer layout", [](Parts& p) { p.Set(kKsHdrLayout, 6); }, {50101}},
      {"a newer major", [](Parts& p) { Le_Put16(p.header.data(), kKsHdrMajor, 12); }, {50102}},
      {"a newer minor", [](Parts& p) { Le_Put16(p.header.data(), kKsHdrMinor, 1); }, {50103}},
      {"a search in the future", [](Parts& p) { p.Set(kKsHdrSearchTime, 0x7FFFFFF0); }, {50104}},
      {"no RVTINFO", [](Parts& p) { p.rvt.clear(); }, {50106}},
      {"INDLIST count without size", [](Parts& p) { p.Set(kKsHdrIndListCount, 0); }, {50107}},
      {"CLUSTERLIST count without size", [](Parts& p) { p.words.clear(); }, {50108}},
      {"reserved words",
       [](Parts& p) {
         // Five faults in one header give five codes, so this also shows that the check goes on
         // after a finding.
         p.Set(kKsHdrReserved44, 1);
         p.Set(kKsHdrReserved48, 1);
         p.Set(kKsHdrClanList2, 1);
         p.Set(kKsHdrReserved72, 1);
         p.Set(kKsHdrOldSearchCount, 1);
       },
       {50109, 50110, 50112, 50114, 50115}},
      {"record ids past half the words",
       [](Parts& p) { p.Set(kKsHdrRecordIdCount, 100); },
       {50111}},
      {"a stream longer by 2 bytes",
       [](Parts& p) {
         // Two bytes are half of a 32-bit tail number, so the length is at fault and no number is
         // read from them.
         p.tail = {1, 2};
       },
       {50113}},
      {"times and counts",
       [](Parts& p) {
         p.Set(kKsHdrMethodSearchSize, 0);
         // The offsets + 4 here and + 8 below reach the second duration and the third search size,
         // which Stamp does not write.
         p.Set(kKsHdrMethodDuration + 4, 5);
         p.Set(kKsHdrMethodSearchSize + 8, 1);
         p.Set(kKsHdrPreviousSearchTime, 2000000);
         p.header[kKsHdrLastMethod] = 7;
         p.header[kKsHdrPreviousMethod] = 2;
       },
       {50116, 50117, 50118, 50119, 50120, 50121}},
      {"an individual twice", [](Parts& p) { Le_Put32(p.indlist.data(), 12, 0); }, {50301}},
      {"an individual past the limit",
       [limit](Parts& p) { Le_Put32(p.indlist.data(), 12, limit); },
       {50302}},
      {"word counts that miss the CLUSTERLIST",
       [](Parts& p) { Le_Put16(p.indlist.data(), 4, 4); },
       {50308}},
      {"a match of volume 0", [](Parts& p) { p.SetWord(0, p.Word(0) & ~kKsWordVolume); }, {50402}},
      {"a match of a volume not in the table",
       [](Parts& p) { p.SetWord(2, (p.Word(2) & ~kKsWordVolume) | 9); },
       {50402}},
      {"unused bits set", [](Parts& p) { p.SetWord(2, p.Word(2) | 1u << 29); }, {50404}},
      {"an id match after a plain one",
       [](Parts& p) {
         // Individual 1's matches (2, 2, 4; ids 3, 7) become (2, 4, 2): one leading id match.
         const std::uint32_t a = p.Word(1);
         // Just words 1 and 2 change places. The ids in words 3 and 4 stay, so the number of words
         // still fits the INDLIST.
         p.SetWord(1, p.Word(2));
         p.SetWord(2, a);
       },
       {50402}},
      {"the record-id total", [](Parts& p) { p.Set(kKsHdrRecordIdCount, 1); }, {50406}},
      {"a removal-tail number 0",
       [](Parts& p) {
         p.tail = {0, 0, 0, 0};
       },
       {50602}},
  };
  for (const Case& c : cases) {
    // Each case starts from the sound bytes again, so damage does not add up from one case to the
    // next.
    Parts parts = Split(sound);
    c.damage(parts);
    Put(Join(parts));
    EXPECT_EQ(Check(), c.expected) << c.what;
  }
}

TEST_F(KsCheckTest, ASectionThatDoesNotExplodeEndsTheExaminationWith50002) {
  Write();
  Parts parts = Split(Stream());
  Bytes bytes = Join(parts);
  // The INDLIST comes directly after the header and RVTINFO, and its first byte gives the
  // compression type. The byte is changed after Join because Join would compress the section anew.
  const std::uint32_t at = kKsHdrSize + Le_Get32(bytes.data(), kKsHdrRvtInfoSize);
  bytes[at] = 9;  // no such compression type
  Put(bytes);
  EXPECT_EQ(Check(), CodeList{50002});
}

TEST_F(KsCheckTest, RecordIdsOfAVolumeRestartTheOrderAtItsFirstMatch) {
  // A third id match for individual 1 puts four volume words first and moves the ids to words 4 to
  // 6.
  KsFile_AddMatch(&ks_, Ind(1), kVolIds, 0, 0, 2, "A", "B");
  Write();
  Parts parts = Split(Stream());
  // Individual 1: matches 2, 2, 2, 4 and ids 2, 3, 7; stored as 7, 3, 2.
  ASSERT_EQ(parts.Word(4), 2u);
  ASSERT_EQ(parts.Word(6), 7u);
  // Swapping the outer ids gives 7, 3, 2. The step from 7 to 3 is accepted, as the second half of
  // this test shows, and 2 after 3 breaks the order, hence a single 50402.
  parts.SetWord(4, 7);
  parts.SetWord(6, 2);
  Put(Join(parts));
  EXPECT_EQ(Check(), CodeList{50402});
  // 7 then 3 alone pass: the first match of a volume has no previous value.
  Fresh();
  Write();
  parts = Split(Stream());
  ASSERT_EQ(parts.Word(3), 3u);
  parts.SetWord(3, 7);
  parts.SetWord(4, 3);
  Put(Join(parts));
  EXPECT_EQ(Check(), CodeList{});
}

TEST_F(KsCheckTest, ADeletedIndividualWithMatchesMustBeInTheRemovalTail) {
  Write();
  // Deleting the individual leaves his matches in the report; until the commit, nothing in the
  // tail accounts for them.
  Ind_Delete(file_, Ind(4));
  EXPECT_EQ(Check(), CodeList{50603});
  // The commit appends it to the tail.
  DB_Commit(file_);
  EXPECT_EQ(Check(), CodeList{});
}

TEST_F(KsCheckTest, DamagedDetailEntriesAreReportedAndTheWalkStaysInTheBlock) {
  // One entry carries 200, 140 and a control character in each name, and four codes come back, so
  // the walk goes on after a bad value. The escape \x05 ends before the n, which is no hex digit.
  KsFile_AddMatch(&ks_, Ind(1), kVolUnique, 200, 140, 5, "A\x05n", "B\x06");
  Stamp();
  EXPECT_EQ(Check(), (CodeList{50501, 50502, 50503, 50504}));
  // One individual with two matches: its block, the whole detail area, holds two groups.
  Fresh();
  KsFile_AddMatch(&ks_, Ind(1), kVolPlain, 0, 0, 0, "Ann", "Berg");
  KsFile_AddMatch(&ks_, Ind(1), kVolPlain, 0, 0, 0, "Anna", "Berg");
  Stamp();
  Parts parts = Split(Stream());
  const Bytes block = Explode(parts.details);
  // Neither name holds a space, so the first one found is not part of a name. Cutting the block
  // there leaves fewer groups than the individual's two matches.
  const auto space = std::find(block.begin(), block.end(), ' ');
  ASSERT_NE(space, block.end());
  parts.details = Implode(Bytes(block.begin(), space));
  Put(Join(parts));
  EXPECT_EQ(Check(), CodeList{50507});
  // A last name without its end.
  parts.details = Implode(Bytes{'A', 0, 'B'});
  Put(Join(parts));
  EXPECT_EQ(Check(), CodeList{50505});
}

TEST_F(KsCheckTest, AMatchListWhoseCountsPassItsBytesIsReported) {
  KsList list;
  KsList_Init(&list);
  KsList_AddItem(&list, {1, 0, Ind(1), 0});
  KsList_AddPair(&list, 3, 77);
  KsList_Save(&list, file_);
  LoggingChecker sound(file_, Path("list.log"), 0);
  KsList_Check(sound.context());
  EXPECT_TRUE(sound.Finish().empty());
  StgRef<IStream> stream(Stream_Open(file_, kKsListStreamName));
  ASSERT_TRUE(stream);
  std::uint8_t count[4];
  // The stream starts with the item count. It now claims 5 items where one is stored, so the count
  // reaches past the bytes that follow.
  Le_Put32(count, 0, 5);
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  ULONG put = 0;
  stream->Write(count, 4, &put);
  // The stream is let go before the second check and the load open it again.
  stream.Reset();
  LoggingChecker damaged(file_, Path("list2.log"), 0);
  KsList_Check(damaged.context());
  const CheckLogLines lines = damaged.Finish();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, 50701u);
  // Read as far as its whole items go: the one item, and no pair behind a count that failed.
  KsList_Load(&list, file_);
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].value, Ind(1));
  EXPECT_TRUE(list.pairs.empty());
}

}  // namespace ks_check_test
