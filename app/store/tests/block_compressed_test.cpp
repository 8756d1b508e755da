// Block-compressed family files: a compound document written normally, cut into imploded
// segments, read back through the byte-array layer by the storage; the segment cache and its
// eviction; writes refused; damaged segments and indexes.
#include "app/store/block_compressed.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/store/block_cache.h"
#include "app/store/tests/support/block_file_writer.h"
#include "app/store/tests/support/store_test.h"
#include "platform/storage/file_system.h"
#include "platform/win/debug_output.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/temp_files.h"

namespace {

using gvx::storage::FileSystem;

// The first mode opens a root for reading, the second creates or changes. Streams and sub-storages
// need exclusive sharing, which the second has and the first lacks.
constexpr DWORD kRO = STGM_READ | STGM_SHARE_DENY_WRITE;
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr std::size_t kSeg = kBlockSegmentSize;
const std::string kData = "/files/FAMILY.GVX";
const std::string kIndex = "/files/FAMILY.IDX";
const std::string kTemp = "/temp";

// Copies each char to one code unit, which is right for ASCII only. The stream names used here are
// ASCII.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Bytes that implode to something, but not to nothing: runs, text-like spans and noise.
Bytes Pattern(std::size_t n, unsigned seed) {
  Bytes out(n);
  // The generator starts from the seed alone, so the same arguments give the same bytes, and a
  // shorter pattern is the beginning of a longer one with the same seed.
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // The kind of content changes every 977 bytes. With seed 1, bytes 0 to 12 are 'B' and 13 to 25
    // 'C'; noise starts at 977, and at 1954 a stretch of the seed's own value. The noise takes the
    // top byte because the low bits of such a generator repeat after few steps.
    const unsigned mode = (i / 977) % 3;
    out[i] = mode == 0   ? static_cast<unsigned char>('A' + (i / 13 + seed) % 26)
             : mode == 1 ? static_cast<unsigned char>(x >> 24)
                         : static_cast<unsigned char>(seed);
  }
  return out;
}

// A compound document shaped like a family file: its streams, one of them small enough for the
// mini stream, and an object sub-storage.
struct FamilyDoc {
  // The raw document beside the content expected of each stream. A key with a slash means a stream
  // inside a sub-storage, and ReadStream splits it there.
  Bytes bytes;
  std::map<std::string, Bytes> streams;
};

// Builds the document in a memory byte array through the ordinary storage calls, then copies the
// array out. The checks are EXPECT because a fatal assertion cannot be used in a function that
// returns a value.
FamilyDoc MakeFamilyDoc() {
  FamilyDoc doc;
  // The 3000 and 1024 byte streams are below the compound format's 4,096-byte limit and go to the
  // mini stream. IND.DB and AUX.DB are each longer than a segment, so reading them has to cross
  // segment borders.
  doc.streams = {{"GENERAL.DB", Pattern(6716, 1)}, {"IND.DB", Pattern(150000, 2)},
                 {"AUX.DB", Pattern(120000, 3)},   {"NAME.NDX", Pattern(20000, 4)},
                 {"BIRTH.NDX", Pattern(3000, 5)},  {"SOURCE.NDX", Pattern(1024, 6)}};
  ILockBytes* memory = nullptr;
  EXPECT_EQ(CreateMemoryLockBytes(nullptr, 0, &memory), S_OK);
  IStorage* root = nullptr;
  EXPECT_EQ(StgCreateDocfileOnILockBytes(memory, kRW | STGM_CREATE, 0, &root), S_OK);
  for (const auto& [name, content] : doc.streams) {
    IStream* s = nullptr;
    EXPECT_EQ(root->CreateStream(U16(name).c_str(), kRW, 0, 0, &s), S_OK);
    ULONG written = 0;
    EXPECT_EQ(s->Write(content.data(), static_cast<ULONG>(content.size()), &written), S_OK);
    s->Release();
  }
  IStorage* object = nullptr;
  EXPECT_EQ(root->CreateStorage(u"F000100000001.FIN", kRW, 0, 0, &object), S_OK);
  IStream* chunk = nullptr;
  EXPECT_EQ(object->CreateStream(u"CHUNK00000", kRW, 0, 0, &chunk), S_OK);
  const Bytes picture = Pattern(40000, 7);
  EXPECT_EQ(chunk->Write(picture.data(), static_cast<ULONG>(picture.size()), nullptr), S_OK);
  // Added only after the loop above, which would otherwise create a root stream with a slash in
  // its name.
  doc.streams["F000100000001.FIN/CHUNK00000"] = picture;
  chunk->Release();
  object->Release();
  // The commit comes before the bytes are copied, so that the copy holds the finished document.
  EXPECT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  root->Release();

  STATSTG st;
  // Only the size is wanted; without STATFLAG_NONAME a returned name would have to be freed.
  EXPECT_EQ(memory->Stat(&st, STATFLAG_NONAME), S_OK);
  doc.bytes.resize(st.cbSize);
  ULONG read = 0;
  EXPECT_EQ(memory->ReadAt(0, doc.bytes.data(), static_cast<ULONG>(st.cbSize), &read), S_OK);
  memory->Release();
  return doc;
}

// The stream's whole content, or the first failure.
HRESULT ReadStream(IStorage* root, const std::string& path, Bytes* out) {
  IStorage* parent = root;
  std::string name = path;
  // Looks for the first slash only, so paths go one sub-storage deep at most.
  const std::size_t slash = path.find('/');
  if (slash != std::string::npos) {
    HRESULT hr = root->OpenStorage(U16(path.substr(0, slash)).c_str(), nullptr,
                                   STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &parent);
    if (FAILED(hr)) return hr;
    name = path.substr(slash + 1);
  }
  IStream* s = nullptr;
  HRESULT hr =
      parent->OpenStream(U16(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
  if (SUCCEEDED(hr)) {
    // Twice the longest stream, which is 150,000 bytes, so one read takes in all of it and the
    // resize below cuts the buffer to what came.
    out->assign(300000, 0);
    ULONG got = 0;
    hr = s->Read(out->data(), static_cast<ULONG>(out->size()), &got);
    out->resize(got);
    s->Release();
  }
  // The root belongs to the caller; only a sub-storage opened here is released.
  if (parent != root) parent->Release();
  return hr;
}

class BlockFileTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    fs_ = gvx::storage::NewMemoryFileSystem();
  }

  // The layer on the pair in the memory file system.
  ILockBytes* Layer(HRESULT expect = S_OK) {
    // Hands its one reference to the caller, who must release it. The index path is not passed:
    // the layer works it out from the data path.
    ILockBytes* bytes = nullptr;
    EXPECT_EQ(CLockLayer_Create(fs_.get(), kData.c_str(), kTemp.c_str(), &bytes), expect);
    // The pointer must be set exactly when the call succeeds, so a test may pass a failure code
    // and ignore the result.
    EXPECT_EQ(bytes != nullptr, SUCCEEDED(expect));
    return bytes;
  }

  // Opens the segment cache without the byte-array layer on top, for tests that look at slots,
  // hits and misses.
  std::unique_ptr<BlockCache> Cache() {
    BlockFilePlace place{fs_.get(), kData, kIndex, kTemp, ""};
    std::unique_ptr<BlockCache> cache;
    EXPECT_EQ(BlockCache::Open(place, &cache), S_OK);
    return cache;
  }

  bool Exists(const std::string& path) {
    bool exists = false;
    EXPECT_EQ(fs_->Exists(path, &exists), gvx::storage::FsStatus::kOk);
    return exists;
  }

  // Members of a derived fixture are destroyed before this one, so a cache held there is gone
  // before the file system it works on.
  std::unique_ptr<FileSystem> fs_;
};

// The timing summary the layer logs when its last reference goes: a clock, the number of
// segments read, the misses and milliseconds per miss, a clock.
bool IsTimingSummary(const std::string& text, std::size_t segments) {
  std::vector<std::string> lines;
  // Splits at line feeds and keeps the last piece even when it is empty. A line feed at the end of
  // the text would therefore make a fifth piece and fail the count of four.
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // hh:mm:ss, the hour padded by a space.
  auto clock = [&](const std::string& l) {
    // Checks the shape only, not the ranges: 99:99:99 would pass.
    return l.size() == 8 && (l[0] == ' ' || digit(l[0])) && digit(l[1]) && l[2] == ':' &&
           digit(l[3]) && digit(l[4]) && l[5] == ':' && digit(l[6]) && digit(l[7]);
  };
  // Up to seven spaces, a number, a tab, a number.
  auto counts = [&](const std::string& l) {
    // Seven spaces and a digit are what a small number right-aligned in eight columns gives. At
    // least one digit must stand on each side of the tab, and nothing may follow the second
    // number.
    std::size_t at = 0;
    while (at < l.size() && at < 7 && l[at] == ' ') ++at;
    const std::size_t first = at;
    while (at < l.size() && digit(l[at])) ++at;
    if (at == first || at == l.size() || l[at] != '\t') return false;
    const std::size_t second = ++at;
    while (at < l.size() && digit(l[at])) ++at;
    return at > second && at == l.size();
  };
  // Only the segment count is compared by value. Clocks and times differ from run to run, so for
  // them the form has to do.
  return lines.size() == 4 && clock(lines[0]) && lines[1] == std::to_string(segments) &&
         counts(lines[2]) && clock(lines[3]);
}

TEST_F(BlockFileTest, FamilyDocumentReadsBackThroughTheLayer) {
  const FamilyDoc doc = MakeFamilyDoc();
  // The result has one entry more than there are segments: each segment's start and, last, the end
  // of the final one.
  const auto entries = WriteBlockCompressed(fs_.get(), kData, kIndex, doc.bytes);
  ASSERT_GT(entries.size(), 4u) << "several segments";
  ASSERT_NE(doc.bytes.size() % kSeg, 0u) << "the last segment is short";
  // The layer shows whole segments, so its size is the document's rounded up. Five segments and a
  // bit would be shown as six.
  const std::uint64_t presented = (entries.size() - 1) * kSeg;

  ILockBytes* bytes = Layer();
  ASSERT_NE(bytes, nullptr);
  STATSTG st;
  ASSERT_EQ(bytes->Stat(&st, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(st.type, STGTY_LOCKBYTES);
  // The name was asked for, since STATFLAG_DEFAULT leaves it in, and there is none.
  EXPECT_EQ(st.pwcsName, nullptr);
  EXPECT_EQ(st.cbSize, presented);

  IStorage* root = nullptr;
  ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, kRO, nullptr, 0, &root), S_OK);
  for (const auto& [name, content] : doc.streams) {
    Bytes got;
    ASSERT_EQ(ReadStream(root, name, &got), S_OK) << name;
    EXPECT_TRUE(got == content) << name;
  }
  root->Release();

  // Byte for byte, in reads that straddle segments; the short segment's tail is zeros.
  Bytes whole(presented, 0xAA);
  for (std::uint64_t at = 0; at < presented;) {
    ULONG got = 0;
    // 10007 does not divide 65,536, so borders fall inside reads: the seventh runs from 60042 to
    // 70049. The last read asks for more than the buffer has left and depends on the layer cutting
    // it at the end.
    ASSERT_EQ(bytes->ReadAt(at, whole.data() + at, 10007, &got), S_OK);
    ASSERT_EQ(got, std::min<std::uint64_t>(10007, presented - at));
    at += got;
  }
  Bytes expected = doc.bytes;
  expected.resize(presented, 0);
  EXPECT_TRUE(whole == expected);

  // The summary is logged when the last reference goes, so the release has to come before the log
  // is read. The storage gave up its own reference above.
  EXPECT_EQ(LockBytes_Release(bytes), 0);
  // The timing summary of the last reference: opening time, misses, milliseconds per miss.
  const Bytes summary = ReadWholeFile(fs_.get(), kTemp + "/LOG.LOG");
  const std::string text(summary.begin(), summary.end());
  EXPECT_TRUE(IsTimingSummary(text, entries.size() - 1)) << text;
}

TEST_F(BlockFileTest, ReadsAreCutAtTheDocumentAndCrossSegments) {
  Bytes doc = Pattern(2 * kSeg, 9);
  WriteBlockCompressed(fs_.get(), kData, kIndex, doc);
  ILockBytes* bytes = Layer();
  ASSERT_NE(bytes, nullptr);
  struct Case {
    std::uint64_t offset;
    ULONG ask;
    ULONG expect;
  };
  // A read at or past the end succeeds with a count of 0. The offset above 4 GB would become 10 if
  // it were cut to 32 bits, and would then return 100 bytes.
  const Case cases[] = {
      {kSeg - 100, 300, 300},       // 100 bytes of one segment, 200 of the next
      {2 * kSeg - 10, 100, 10},     // cut at the end
      {2 * kSeg, 100, 0},           // at the end
      {5 * kSeg, 100, 0},           // past it
      {(1ull << 32) + 10, 100, 0},  // never wraps to the start
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    // One byte more than asked for, as a guard that shows a write past the count.
    Bytes buf(c.ask + 1, 0xEE);
    // A starting value that no case expects, so a call that leaves the count unset fails, also
    // where 0 is right.
    ULONG got = 12345;
    EXPECT_EQ(bytes->ReadAt(c.offset, buf.data(), c.ask, &got), S_OK) << c.offset;
    EXPECT_EQ(got, c.expect) << c.offset;
    // The offset is held to the document's end to keep the pointer inside it; beyond that point
    // the count is 0 and nothing is compared.
    EXPECT_EQ(
        std::memcmp(buf.data(), doc.data() + std::min<std::uint64_t>(c.offset, doc.size()), got), 0)
        << c.offset;
    EXPECT_EQ(buf[got], 0xEE) << "nothing written past the count";
  }
  bytes->Release();
}

TEST_F(BlockFileTest, IndexSizeGivesTheSegmentCount) {
  const Bytes one = ImplodeBytes(Pattern(kSeg, 1).data(), kSeg);
  WriteWholeFile(fs_.get(), kData, one);
  struct Case {
    Bytes index;
    HRESULT result;
    std::uint64_t size;
  };
  const auto two = IndexBytes({0, static_cast<std::uint32_t>(one.size())});
  Bytes torn = two;
  torn.push_back(7);
  // Whole entries are counted, four bytes each, and one entry closes the list: 8 or 9 bytes give
  // one segment, 4 or 7 bytes none, which is refused. The largest index accepted here is all
  // zeros, so opening goes by the size and leaves the entries to the reads.
  const Case cases[] = {
      {{}, STG_E_INVALIDHEADER, 0},
      {IndexBytes({0}), STG_E_INVALIDHEADER, 0},
      {{0, 0, 0, 0, 0, 0, 0}, STG_E_INVALIDHEADER, 0},
      {two, S_OK, kSeg},   // 8 bytes: one segment
      {torn, S_OK, kSeg},  // a torn last entry is no entry
      {Bytes(4 * (kBlockMaxSegments + 1), 0), S_OK, std::uint64_t{kBlockMaxSegments} * kSeg},
      {Bytes(4 * (kBlockMaxSegments + 2), 0), STG_E_INVALIDHEADER, 0},
  };
  for (const Case& c : cases) {
    WriteWholeFile(fs_.get(), kIndex, c.index);
    ILockBytes* bytes = Layer(c.result);
    // A refused index has been checked in Layer, and there is nothing to release.
    if (bytes == nullptr) continue;
    STATSTG st;
    EXPECT_EQ(bytes->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.cbSize, c.size) << c.index.size();
    bytes->Release();
  }
}

TEST_F(BlockFileTest, MissingFilesGiveNoLayer) {
  WriteBlockCompressed(fs_.get(), kData, kIndex, Pattern(1000, 1));
  // The index goes first, so that each of the two checks meets a different state: data without
  // index, then neither.
  ASSERT_EQ(fs_->Remove(kIndex), gvx::storage::FsStatus::kOk);
  Layer(STG_E_FILENOTFOUND);
  ASSERT_EQ(fs_->Remove(kData), gvx::storage::FsStatus::kOk);
  Layer(STG_E_FILENOTFOUND);
  // A layer that never was leaves no summary.
  EXPECT_FALSE(Exists(kTemp + "/LOG.LOG"));
}

TEST_F(BlockFileTest, IndexIsFoundByEitherCaseOfItsExtension) {
  WriteBlockCompressed(fs_.get(), "/files/tree.gvx", "/files/tree.idx", Pattern(kSeg, 1));
  EXPECT_EQ(LockLayer_IndexPath(fs_.get(), "/files/tree.gvx"), "/files/tree.idx");
  // The dot in the folder's name is not taken for an extension. With no index under either
  // spelling, the answer is the upper-case one.
  EXPECT_EQ(LockLayer_IndexPath(fs_.get(), "/files.d/FAMILY"), "/files.d/FAMILY.IDX");
  // Now both spellings exist and the upper-case one wins.
  WriteWholeFile(fs_.get(), "/files/tree.IDX", {});
  EXPECT_EQ(LockLayer_IndexPath(fs_.get(), "/files/tree.gvx"), "/files/tree.IDX");
}

TEST_F(BlockFileTest, QueryInterfaceAnswersOnlyTheByteArray) {
  WriteBlockCompressed(fs_.get(), kData, kIndex, Pattern(100, 1));
  ILockBytes* bytes = Layer();
  ASSERT_NE(bytes, nullptr);
  for (const IID* iid : {&IID_ILockBytes, &IID_IUnknown}) {
    void* out = nullptr;
    EXPECT_EQ(bytes->QueryInterface(*iid, &out), S_OK);
    EXPECT_EQ(out, bytes);
    // A successful query adds a reference, so giving it back leaves the first one.
    EXPECT_EQ(bytes->Release(), 1u);
  }
  for (const IID* iid : {&IID_IStorage, &IID_IStream}) {
    // Starts as a valid pointer, to show that a refused query sets it to null.
    void* out = bytes;
    EXPECT_EQ(bytes->QueryInterface(*iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(bytes->AddRef(), 2u);
  EXPECT_EQ(bytes->Release(), 1u);
  EXPECT_EQ(bytes->Release(), 0u);
}

TEST_F(BlockFileTest, WritesAreRefusedAndNothingChanges) {
  const FamilyDoc doc = MakeFamilyDoc();
  WriteBlockCompressed(fs_.get(), kData, kIndex, doc.bytes);
  const Bytes data_before = ReadWholeFile(fs_.get(), kData);
  ILockBytes* bytes = Layer();
  ASSERT_NE(bytes, nullptr);

  // Starts at a value other than 0, to show that the refusal resets the count.
  ULONG written = 77;
  EXPECT_EQ(bytes->WriteAt(0, "x", 1, &written), STG_E_ACCESSDENIED);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(bytes->SetSize(10), STG_E_ACCESSDENIED);
  // Flushing succeeds because no write was ever taken in.
  EXPECT_EQ(bytes->Flush(), S_OK);

  // Opened read-only, as the store opens such a file: every change is refused at once.
  IStorage* root = nullptr;
  ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, kRO, nullptr, 0, &root), S_OK);
  IStream* s = nullptr;
  EXPECT_EQ(root->CreateStream(u"EXTRA.DB", kRW, 0, 0, &s), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->OpenStream(u"IND.DB", nullptr, kRW, 0, &s), STG_E_ACCESSDENIED);
  root->Release();

  // Opened for writing anyway: the change cannot be committed, and the failure says so.
  ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, kRW, nullptr, 0, &root), S_OK);
  ASSERT_EQ(root->OpenStream(u"IND.DB", nullptr, kRW, 0, &s), S_OK);
  // The write succeeds because the storage keeps the change to itself for now. The layer is asked
  // to store it only at the commit, so that is where the refusal appears.
  EXPECT_EQ(s->Write("changed", 7, nullptr), S_OK);
  s->Release();
  EXPECT_EQ(root->Commit(STGC_OVERWRITE), STG_E_ACCESSDENIED);
  root->Release();

  // A new root reads through the layer again, so what it returns is not the earlier root's
  // uncommitted copy.
  ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, kRO, nullptr, 0, &root), S_OK);
  Bytes got;
  EXPECT_EQ(ReadStream(root, "IND.DB", &got), S_OK);
  EXPECT_TRUE(got == doc.streams.at("IND.DB"));
  root->Release();
  bytes->Release();
  EXPECT_TRUE(ReadWholeFile(fs_.get(), kData) == data_before);
}

// Segments 0-69, each a distinct pattern: more segments than slots.
class BlockCacheTest : public BlockFileTest {
 protected:
  // Six more than the cache's 64 slots, so reading all of them forces evictions.
  static constexpr std::uint32_t kSegments = 70;
  void SetUp() override {
    BlockFileTest::SetUp();
    doc_.resize(kSegments * kSeg);
    for (std::uint32_t i = 0; i < kSegments; ++i) {
      // A seed for each segment makes the contents differ, so bytes taken from a wrong slot are
      // noticed.
      const Bytes part = Pattern(kSeg, i + 100);
      std::memcpy(doc_.data() + i * kSeg, part.data(), kSeg);
    }
    WriteBlockCompressed(fs_.get(), kData, kIndex, doc_);
    cache_ = Cache();
    ASSERT_NE(cache_, nullptr);
  }

  // Reads a few bytes of the segment and checks them.
  void Touch(std::uint32_t segment) {
    unsigned char buf[16];
    std::size_t got = 0;
    // Offset 1000 lies in the noise part of Pattern, bytes 977 to 1953. The letters before it
    // repeat every 26 seeds and could not tell 70 segments apart. A failed ASSERT here leaves
    // Touch but not the test that called it.
    ASSERT_EQ(cache_->Read(segment * kSeg + 1000, buf, sizeof buf, &got), S_OK) << segment;
    ASSERT_EQ(got, sizeof buf);
    EXPECT_EQ(std::memcmp(buf, doc_.data() + segment * kSeg + 1000, sizeof buf), 0) << segment;
  }

  Bytes doc_;
  std::unique_ptr<gvx::storage::FaultFileSystem> faulty_;  // outlives the cache on it
  std::unique_ptr<BlockCache> cache_;
};

TEST_F(BlockCacheTest, FewestHitsGoFirstThenTheLeastRecentlyUsed) {
  // Fills the 64 slots, a miss for each. The read that loads a segment already counts as its first
  // hit.
  for (std::uint32_t i = 0; i < 64; ++i) Touch(i);
  EXPECT_EQ(cache_->misses(), 64u);
  for (std::uint32_t i = 0; i < 64; ++i) {
    if (i != 5 && i != 9) Touch(i);
  }
  EXPECT_EQ(cache_->misses(), 64u);
  EXPECT_EQ(cache_->HitsOf(1), 2u);
  EXPECT_EQ(cache_->HitsOf(5), 1u);

  // The slots are noted before the eviction, to check that the new segment takes the very slot
  // that was freed.
  const int slot5 = cache_->SlotOf(5), slot9 = cache_->SlotOf(9);
  Touch(64);  // 5 and 9 were read once; 5 longer ago
  EXPECT_EQ(cache_->SlotOf(5), -1);
  EXPECT_EQ(cache_->SlotOf(64), slot5);
  EXPECT_EQ(cache_->SlotOf(9), slot9);
  Touch(65);  // 9 and 64 were read once; 9 longer ago
  EXPECT_EQ(cache_->SlotOf(9), -1);
  EXPECT_EQ(cache_->SlotOf(65), slot9);

  Touch(64);
  Touch(65);  // every slot read twice now: the least recently used goes, segment 0
  // The second round of reads began with segment 0, so it is now the one unused for longest, and
  // segment 66 takes its place.
  const int slot0 = cache_->SlotOf(0);
  Touch(66);
  EXPECT_EQ(cache_->SlotOf(0), -1);
  EXPECT_EQ(cache_->SlotOf(66), slot0);
  EXPECT_EQ(cache_->misses(), 67u);

  Touch(5);  // an evicted segment comes back whole
  EXPECT_EQ(cache_->misses(), 68u);
}

TEST_F(BlockCacheTest, WholeDocumentReadTwiceThroughASmallerCache) {
  for (int pass = 0; pass < 2; ++pass) {
    Bytes whole(doc_.size());
    std::size_t got = 0;
    ASSERT_EQ(cache_->Read(0, whole.data(), whole.size(), &got), S_OK);
    EXPECT_EQ(got, doc_.size());
    EXPECT_TRUE(whole == doc_) << "pass " << pass;
  }
  // No read of the second pass finds its segment. After the first pass segments 6 to 69 are held,
  // each with one hit. Reading 0 then evicts 6, reading 1 evicts 7, and so on, so each segment is
  // gone just before its turn: 70 + 70 misses.
  EXPECT_EQ(cache_->misses(), 2 * kSegments);
  EXPECT_TRUE(Exists(cache_->cache_path()));
  // Copied first, since the cache that knows the path is destroyed next, and its file has to go
  // with it.
  const std::string path = cache_->cache_path();
  cache_.reset();
  EXPECT_FALSE(Exists(path));
}

TEST_F(BlockCacheTest, AFailedCacheWriteLeavesNoStaleSlot) {
  cache_.reset();
  faulty_ = std::make_unique<gvx::storage::FaultFileSystem>(fs_.get());
  BlockFilePlace place{faulty_.get(), kData, kIndex, kTemp, ""};
  ASSERT_EQ(BlockCache::Open(place, &cache_), S_OK);
  // Opening the cache used the same file system. Resetting afterwards makes operation 1 belong to
  // the read below.
  faulty_->ResetCounts();
  faulty_->FailOperation(1);  // the first segment's write into the cache file
  unsigned char buf[16];
  std::size_t got = 99;
  // The caller sees a read fault although it was a write to the cache file that failed.
  EXPECT_EQ(cache_->Read(3 * kSeg, buf, sizeof buf, &got), STG_E_READFAULT);
  EXPECT_EQ(got, 0u);
  // If the slot were still assigned, the next read would be a hit on bytes that were never stored.
  EXPECT_EQ(cache_->SlotOf(3), -1);
  // The fault strikes once, so the same segment now loads and reads correctly.
  Touch(3);
}

// Damage to the pair, each case on a fresh copy of five segments (the last one short).
struct Damage {
  const char* name;
  std::uint32_t segment;  // the segment that no longer reads
  // Changes data and index in place; doc is the original content, for cases that compress a piece
  // again. A plain function pointer is enough because the lambdas capture nothing.
  void (*apply)(Bytes& data, std::vector<std::uint32_t>& index, const Bytes& doc);
};

// Segment s lies between index[s] and index[s + 1], so five segments have six entries. An inner
// entry ends one segment and starts the next, and spoiling it would damage two. The cases that
// spoil an entry therefore use index[0] or index[5], which belong to one segment each.
const Damage kDamage[] = {
    {"header names no dictionary", 2,
     [](Bytes& data, std::vector<std::uint32_t>& index, const Bytes&) { data[index[2] + 1] = 9; }},
    {"end mark cut off", 1,
     [](Bytes& data, std::vector<std::uint32_t>& index, const Bytes&) {
       data.erase(data.begin() + index[2] - 2, data.begin() + index[2]);
       // The later entries move down by the two bytes removed, so the segments behind still start
       // where the index says.
       for (std::size_t i = 2; i < index.size(); ++i) index[i] -= 2;
     }},
    {"start marked missing", 0,
     [](Bytes&, std::vector<std::uint32_t>& index, const Bytes&) { index[0] = kBlockNoOffset; }},
    {"end marked missing", 4,
     [](Bytes&, std::vector<std::uint32_t>& index, const Bytes&) { index[5] = kBlockNoOffset; }},
    {"end not above start", 4,
     [](Bytes&, std::vector<std::uint32_t>& index, const Bytes&) { index[5] = index[4]; }},
    {"end past the data file", 4,
     [](Bytes& data, std::vector<std::uint32_t>& index, const Bytes&) {
       index[5] = static_cast<std::uint32_t>(data.size() + 100);
     }},
    {"a middle segment expands short", 1,
     [](Bytes& data, std::vector<std::uint32_t>& index, const Bytes& doc) {
       Bytes rebuilt(data.begin(), data.begin() + index[1]);
       // A valid stream of 1000 bytes in place of a full segment. Only the last segment may expand
       // to less than 65,536 bytes, so this one is refused in the middle.
       const Bytes short_one = ImplodeBytes(doc.data() + kSeg, 1000);
       rebuilt.insert(rebuilt.end(), short_one.begin(), short_one.end());
       // The new stream is shorter than the old one; the later entries move down by the
       // difference.
       const std::uint32_t shift = index[2] - static_cast<std::uint32_t>(rebuilt.size());
       rebuilt.insert(rebuilt.end(), data.begin() + index[2], data.end());
       for (std::size_t i = 2; i < index.size(); ++i) index[i] -= shift;
       data = rebuilt;
     }},
    {"a segment expands past 65,536 bytes", 0,
     [](Bytes& data, std::vector<std::uint32_t>& index, const Bytes& doc) {
       // The stream itself is sound and its first 65,536 bytes are the right ones. It fails
       // because it goes on for 4000 more.
       Bytes rebuilt = ImplodeBytes(doc.data(), kSeg + 4000);  // runs into the next segment's
       const std::uint32_t grown = static_cast<std::uint32_t>(rebuilt.size()) - index[1];
       rebuilt.insert(rebuilt.end(), data.begin() + index[1], data.end());
       // Entry 0 stays, as the segment still starts there; the entries after it move up by the
       // growth.
       for (std::size_t i = 1; i < index.size(); ++i) index[i] += grown;
       data = rebuilt;
     }},
    {"the last segment expands past 65,536 bytes", 4,
     [](Bytes& data, std::vector<std::uint32_t>& index, const Bytes&) {
       // One byte over the limit. The last segment may be short, but it may not be longer than the
       // others.
       const Bytes big = Pattern(kSeg + 1, 4);
       data.resize(index[4]);
       const Bytes packed = ImplodeBytes(big.data(), big.size());
       data.insert(data.end(), packed.begin(), packed.end());
       index[5] = static_cast<std::uint32_t>(data.size());
     }},
};

class BlockDamageTest : public BlockFileTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(BlockDamageTest, TheDamagedSegmentFailsToReadAndTheOthersRead) {
  // Five segments, the last with 5000 bytes.
  const Bytes doc = Pattern(4 * kSeg + 5000, 11);
  auto index = WriteBlockCompressed(fs_.get(), kData, kIndex, doc);
  Bytes data = ReadWholeFile(fs_.get(), kData);
  GetParam().apply(data, index, doc);
  WriteWholeFile(fs_.get(), kData, data);
  WriteWholeFile(fs_.get(), kIndex, IndexBytes(index));

  // The layer opens in every case: damage to a segment is found when that segment is read, not
  // before.
  ILockBytes* bytes = Layer();
  ASSERT_NE(bytes, nullptr);
  Bytes buf(kSeg);
  for (int attempt = 0; attempt < 2; ++attempt) {  // the failure is not cached as a success
    for (std::uint32_t s = 0; s < 5; ++s) {
      ULONG got = 99;
      const HRESULT hr = bytes->ReadAt(s * kSeg, buf.data(), kSeg, &got);
      if (s == GetParam().segment) {
        EXPECT_EQ(hr, STG_E_READFAULT) << s;
        EXPECT_EQ(got, 0u);
      } else {
        ASSERT_EQ(hr, S_OK) << s;
        // Only the document's own bytes are compared, so for the last segment 5000 and not the
        // zeros behind them.
        const std::size_t real = std::min<std::size_t>(kSeg, doc.size() - s * kSeg);
        EXPECT_EQ(std::memcmp(buf.data(), doc.data() + s * kSeg, real), 0) << s;
      }
    }
  }
  // A read that starts in a good segment reports the bytes it had before the damaged one.
  if (GetParam().segment > 0) {
    ULONG got = 0;
    // Ten bytes come from the good segment and the other 90 would come from the damaged one. The
    // call fails, yet the count still says how many bytes are valid.
    EXPECT_EQ(bytes->ReadAt(GetParam().segment * kSeg - 10, buf.data(), 100, &got),
              STG_E_READFAULT);
    EXPECT_EQ(got, 10u);
  }
  bytes->Release();
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockDamageTest, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             // Test names may hold only letters, digits and underscores, so spaces
                             // and commas are replaced. The cast is needed because isalnum is
                             // undefined for negative values.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST_F(BlockFileTest, DamageReachesTheStorageAsAReadFault) {
  const FamilyDoc doc = MakeFamilyDoc();
  auto index = WriteBlockCompressed(fs_.get(), kData, kIndex, doc.bytes);
  Bytes data = ReadWholeFile(fs_.get(), kData);

  // Every segment from the second on damaged: the header and directory still read, and the
  // streams whose bytes lie there fail as the store's read fault.
  Bytes damaged = data;
  // The loop stops before the last index entry, which is an end and not the start of a segment.
  // The second byte of a segment belongs to its header, the same damage as in the first case of
  // the table.
  for (std::size_t s = 1; s + 1 < index.size(); ++s) damaged[index[s] + 1] = 9;
  WriteWholeFile(fs_.get(), kData, damaged);
  ILockBytes* bytes = Layer();
  ASSERT_NE(bytes, nullptr);
  IStorage* root = nullptr;
  // Either outcome is accepted, since opening may itself need a damaged segment. IND.DB, at
  // 150,000 bytes, cannot fit in the one good segment, so reading it has to fail. In both branches
  // the error must arrive as a read fault.
  HRESULT hr = StgOpenStorageOnILockBytes(bytes, nullptr, kRO, nullptr, 0, &root);
  if (SUCCEEDED(hr)) {
    Bytes got;
    EXPECT_EQ(ReadStream(root, "IND.DB", &got), STG_E_READFAULT);
    root->Release();
  } else {
    EXPECT_EQ(hr, STG_E_READFAULT);
  }
  bytes->Release();

  // The index's first entry damaged: the document's header cannot be read.
  WriteWholeFile(fs_.get(), kData, data);
  index[0] = kBlockNoOffset;
  WriteWholeFile(fs_.get(), kIndex, IndexBytes(index));
  // Even with its first entry spoiled the pair still opens as a byte array; the storage, which
  // needs the header in segment 0, is what fails.
  bytes = Layer();
  ASSERT_NE(bytes, nullptr);
  root = nullptr;
  EXPECT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, kRO, nullptr, 0, &root), STG_E_READFAULT);
  EXPECT_EQ(root, nullptr);
  bytes->Release();
}

TEST_F(BlockFileTest, EveryCallLeavesItsTraceLine) {
  WriteBlockCompressed(fs_.get(), kData, kIndex, Pattern(100, 1));
  std::vector<std::string> lines;
  // Set before the layer is made, so that the line of its creation is caught. The callback
  // captures nothing and gets the vector through its context pointer.
  set_debug_output_listener(
      [](const char* text, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(text);
      },
      &lines);
  ILockBytes* bytes = Layer();
  ASSERT_NE(bytes, nullptr);
  unsigned char buf[4];
  STATSTG st;
  void* out = nullptr;
  // This query is refused and adds no reference. The AddRef after it does, which is why two
  // releases follow. Results are ignored here, because only the trace lines and their order
  // matter.
  bytes->QueryInterface(IID_IStream, &out);
  bytes->AddRef();
  bytes->ReadAt(0, buf, 4, nullptr);
  bytes->WriteAt(0, buf, 4, nullptr);
  bytes->Flush();
  bytes->SetSize(0);
  bytes->LockRegion(0, 1, 0);
  bytes->UnlockRegion(0, 1, 0);
  bytes->Stat(&st, STATFLAG_NONAME);
  bytes->Release();
  bytes->Release();
  // Removed before the vector it points to goes out of scope.
  set_debug_output_listener(nullptr, nullptr);
  const std::vector<std::string> expected = {
      "In CLockLayer::Create\r\n",       "In CLockLayer::QueryInterface\r\n",
      "In CLockLayer::AddRef\r\n",       "In CLockLayer::ReadAt\r\n",
      "In CLockLayer::WriteAt\r\n",      "In CLockLayer::Flush\r\n",
      "In CLockLayer::SetSize\r\n",      "In CLockLayer::LockRegion\r\n",
      "In CLockLayer::UnlockRegion\r\n", "In CLockLayer::Stat\r\n",
      "In CLockLayer::Release\r\n",      "In CLockLayer::Release\r\n"};
  EXPECT_EQ(lines, expected);
}

// The program's own entry: real files, the cache file and the summary in the program's
// temporary folder.
TEST_F(BlockFileTest, CreateMyILockBytesOpensRealFiles) {
  namespace stdfs = std::filesystem;
  // GENVORA_HOME must be set, as a path cannot be built from a null pointer.
  const stdfs::path home = stdfs::path(std::getenv("GENVORA_HOME"));
  const stdfs::path files = home / "block_files";
  const stdfs::path temp = home / "temp";
  // A run that died (a full disk) may have left its cache file: each run starts clean. An
  // earlier test of this program may have found the temporary folder already: it is found
  // afresh under the setting below.
  File_Uninitialize();
  stdfs::remove_all(files);
  stdfs::remove_all(temp);
  stdfs::create_directories(files);
  stdfs::create_directories(temp);
  ini_reset();
  Ini_Initialize(nullptr);
  // The setting has to be in place before the first call that looks for the temporary folder.
  Ini_PutString("Options", "TempDirectory", temp.c_str());

  std::string lines;
  set_debug_output_listener(
      [](const char* text, void* context) { *static_cast<std::string*>(context) += text; }, &lines);
  // Starts as a value that is not null, to show that the call clears the pointer.
  ILockBytes* bytes = reinterpret_cast<ILockBytes*>(1);
  const std::string path = (files / "family.gvx").string();
  // Unlike CLockLayer_Create, this entry reports a missing file as success with a null pointer, so
  // a caller has to look at the pointer as well as the result.
  EXPECT_EQ(CreateMyILockBytes(path.c_str(), &bytes), S_OK);
  EXPECT_EQ(bytes, nullptr) << "no such file";
  EXPECT_EQ(lines.rfind("In CreateMyILockBytes \r\n", 0), 0u);
  set_debug_output_listener(nullptr, nullptr);

  const FamilyDoc doc = MakeFamilyDoc();
  FileSystem* posix = gvx::storage::PosixFileSystem();
  WriteBlockCompressed(posix, path, (files / "family.idx").string(), doc.bytes);
  ASSERT_EQ(CreateMyILockBytes(path.c_str(), &bytes), S_OK);
  ASSERT_NE(bytes, nullptr);
  char folder[kMaxPath];
  // Asks the program for its folder instead of assuming the path set above.
  File_TempDirPath(folder, 0);
  auto cache_files = [&] {
    int n = 0;
    for (const auto& entry : stdfs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // Counts names of 11 characters that begin with GVX, which leaves out LOG.LOG in the same
      // folder. The comparison adds 0 or 1.
      n += name.rfind("GVX", 0) == 0 && name.size() == 11;
    }
    return n;
  };
  EXPECT_EQ(cache_files(), 1);
  IStorage* root = nullptr;
  ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, kRO, nullptr, 0, &root), S_OK);
  Bytes got;
  EXPECT_EQ(ReadStream(root, "AUX.DB", &got), S_OK);
  EXPECT_TRUE(got == doc.streams.at("AUX.DB"));
  root->Release();
  EXPECT_EQ(LockBytes_Release(bytes), 0);
  // The cache file goes with the last reference, while the log stays.
  EXPECT_EQ(cache_files(), 0);
  EXPECT_TRUE(stdfs::exists(stdfs::path(folder) / "LOG.LOG"));
  // A null pointer is accepted and gives 0.
  EXPECT_EQ(LockBytes_Release(nullptr), 0);
  // Drops the temporary folder setting, so that later tests in this process do not inherit it.
  ini_reset();
}

}  // namespace
