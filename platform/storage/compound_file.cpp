/*
 * Reads and writes a compound file, the structured storage format of 512-byte sectors, through a
 * Pager. Load turns the header, the sector tables and the directory into vectors and maps in
 * memory, and the other methods work on those. Stream bytes go to the pager as they are written,
 * while changes to tables and entries stay in memory and are noted in dirty sets. Commit writes
 * what is dirty, has the pager commit it, and then records which sectors are free, so that the
 * pager can ask about a page. Small streams live in 64-byte units inside the root entry's own
 * chain, so mini allocation and mini I/O call back into the regular kind.
 */
#include "platform/storage/compound_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/le_bytes.h"

namespace gvx::storage {

namespace {

constexpr std::size_t kSectorSize = 512;
constexpr std::size_t kMiniSectorSize = 64;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kEntriesPerSector = kSectorSize / kEntrySize;
constexpr std::size_t kIdsPerSector = kSectorSize / 4;
// The header's list of FAT sectors runs from 0x4C to the end of the 512 bytes: 436 bytes, or 109
// numbers of four bytes.
constexpr std::size_t kHeaderDifat = 109;
// The last of a DIFAT sector's 128 numbers links to the next DIFAT sector, which leaves 127 for
// FAT locations.
constexpr std::size_t kDifatPerSector = kIdsPerSector - 1;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Header field offsets.
constexpr std::size_t kHdrMinor = 0x18, kHdrMajor = 0x1A, kHdrByteOrder = 0x1C,
                      kHdrSectorShift = 0x1E, kHdrMiniShift = 0x20, kHdrDirSectors = 0x28,
                      kHdrFatSectors = 0x2C, kHdrFirstDir = 0x30, kHdrCutoff = 0x38,
                      kHdrFirstMiniFat = 0x3C, kHdrMiniFatSectors = 0x40, kHdrFirstDifat = 0x44,
                      kHdrDifatSectors = 0x48, kHdrDifat = 0x4C;
// Directory entry field offsets.
constexpr std::size_t kDeNameLen = 0x40, kDeType = 0x42, kDeColor = 0x43, kDeLeft = 0x44,
                      kDeRight = 0x48, kDeChild = 0x4C, kDeClsid = 0x50, kDeState = 0x60,
                      kDeCtime = 0x64, kDeMtime = 0x6C, kDeStart = 0x74, kDeSize = 0x78;

// The header fills the first 512 bytes, so sector 0 starts at 512 and sector 5 at 3072.
// FileOffset(n) is also the length of a file of n sectors, which WriteMetadata uses to cut the
// file. The widening comes before the sum so that large sector numbers do not wrap at 32 bits.
std::uint64_t FileOffset(std::uint32_t sector) {
  return (static_cast<std::uint64_t>(sector) + 1) * kSectorSize;
}

// FILETIME counts units of 100 ns from 1601; the constant is the distance from there to 1970,
// where the system clock's count starts.
std::uint64_t NowFiletime() {
  using namespace std::chrono;
  const auto unix100ns =
      duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
  return static_cast<std::uint64_t>(unix100ns) + 116444736000000000ull;
}

// Folds one UTF-16 unit to one unit, so a name keeps its length. Letters outside the ranges below
// compare as they stand. Both the key of the child maps and the order of the directory trees rest
// on this folding, so a change here makes trees already stored look out of order.
char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c < 0x80) return c;
  // 0xF7 is the division sign; taking 32 from it would turn it into the multiplication sign.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
  // The capital of this letter lies outside Latin-1, so the distance of 32 does not hold for it.
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs upper and lower case on neighbouring code points.
    const bool odd_lower = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    // In these two stretches the pairs start on an odd code point, so the lower case letter is the
    // even one: 0x13A becomes 0x139, whereas in the stretches above 0x101 becomes 0x100.
    const bool even_lower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_lower && (c & 1)) return static_cast<char16_t>(c - 1);
    if (even_lower && !(c & 1)) return static_cast<char16_t>(c - 1);
    return c;
  }
  // 0x3C2 is the final sigma; 32 below it there is no letter.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

// Makes the key under which children_ holds a name. Find folds its argument with the same Upper,
// so the two must stay in step.
std::u16string UpperName(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out) c = Upper(c);
  return out;
}

// Goes field by field, so the 16 bytes in the file do not depend on the machine's byte order or on
// how the struct is laid out. GetClsid is its mirror.
void PutClsid(unsigned char* p, const CLSID& id) {
  Le_Put32(p, 0, id.Data1);
  Le_Put16(p, 4, id.Data2);
  Le_Put16(p, 6, id.Data3);
  std::memcpy(p + 8, id.Data4, 8);
}

CLSID GetClsid(const unsigned char* p) {
  CLSID id;
  id.Data1 = Le_Get32(p);
  id.Data2 = Le_Get16(p, 4);
  id.Data3 = Le_Get16(p, 6);
  std::memcpy(id.Data4, p + 8, 8);
  return id;
}

}  // namespace

// The order of siblings in a directory tree: the shorter name comes first whatever its letters, so
// "Z" precedes "AA", and equal lengths are compared folded. Names that differ only in case give 0.
// TreeInsert, TreeRemove and Children must all use this order to find each other's nodes.
int CompareNames(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

CompoundFile::CompoundFile(std::unique_ptr<Pager> pager)
    : owned_pager_(std::move(pager)), pager_(owned_pager_.get()) {}

// Builds an empty file in memory: one FAT sector, one directory sector and the root entry. The
// header and the tables reach the pager with the first Commit.
HRESULT CompoundFile::Create(std::unique_ptr<Pager> pager, std::unique_ptr<CompoundFile>* out) {
  std::unique_ptr<CompoundFile> cf(new CompoundFile(std::move(pager)));
  // Whatever the pager held before is dropped.
  HRESULT hr = cf->pager_->SetSize(0);
  if (FAILED(hr)) return hr;
  // The first allocation lays down FAT sector 0; the directory takes sector 1.
  if (FAILED(hr = cf->GrowDirectory())) return hr;
  // GrowDirectory pushes its ids from the highest down, so 0 is on top; taking it off keeps
  // AddEntry from ever handing out the root's slot.
  cf->free_entries_.pop_back();  // entry 0, the root
  DirEntry& root = cf->entries_[kRootId];
  root.name = u"Root Entry";
  root.type = kTypeRoot;
  cf->RememberFreeAtCommit();
  *out = std::move(cf);
  return S_OK;
}

// *out is set on success alone; a half-loaded object is dropped here.
HRESULT CompoundFile::Open(std::unique_ptr<Pager> pager, std::unique_ptr<CompoundFile>* out) {
  std::unique_ptr<CompoundFile> cf(new CompoundFile(std::move(pager)));
  HRESULT hr = cf->Load();
  if (FAILED(hr)) return hr;
  cf->RememberFreeAtCommit();
  *out = std::move(cf);
  return S_OK;
}

// Follows a chain through the given table and collects its sectors. The claimed marks are shared
// by the chains of one table, so a loop, or a sector used by two chains, ends in an error instead
// of an endless walk or shared data. A start of kEndOfChain gives an empty chain and succeeds.
// claimed must have at least limit elements.
HRESULT CompoundFile::WalkChain(const std::vector<std::uint32_t>& fat, std::uint32_t start,
                                std::uint64_t limit, std::vector<unsigned char>* claimed,
                                std::vector<std::uint32_t>* out) const {
  out->clear();
  for (std::uint32_t s = start; s != kEndOfChain; s = fat[s]) {
    // The range tests come first because s indexes both fat and claimed.
    if (s >= limit || s >= fat.size() || (*claimed)[s]) return STG_E_DOCFILECORRUPT;
    (*claimed)[s] = 1;
    out->push_back(s);
  }
  return S_OK;
}

// Needs a fresh object, since it appends to lists it does not clear. The order matters: the header
// leads to the DIFAT, that to the FAT, and the FAT to every regular chain; the tree must be known
// before the stream chains are followed. After a failure the object is only partly filled and must
// not be used.
HRESULT CompoundFile::Load() {
  const std::uint64_t size = pager_->size();
  unsigned char h[kSectorSize];
  if (size < kSectorSize) return STG_E_INVALIDHEADER;
  HRESULT hr = pager_->Read(0, h, kSectorSize);
  if (FAILED(hr)) return hr;
  if (std::memcmp(h, kSignature, 8) != 0 || Le_Get16(h, kHdrByteOrder) != 0xFFFE)
    return STG_E_INVALIDHEADER;
  // Only major version 3 with sectors of 2^9 = 512 bytes is read; the constants at the top assume
  // that size.
  if (Le_Get16(h, kHdrMajor) != 3 || Le_Get16(h, kHdrSectorShift) != 9) return STG_E_OLDFORMAT;
  if (Le_Get16(h, kHdrMiniShift) != 6 || Le_Get32(h, kHdrCutoff) != kMiniCutoff)
    return STG_E_DOCFILECORRUPT;
  // Whole sectors only: a torn last sector holds nothing a chain may use.
  const std::uint64_t sectors = (size - kSectorSize) / kSectorSize;
  // Numbers from kMaxRegSect up are marks and not sectors, so a file that would need them is
  // refused.
  if (sectors >= kMaxRegSect) return STG_E_DOCFILECORRUPT;
  const std::uint32_t num_fat = Le_Get32(h, kHdrFatSectors);
  const std::uint32_t num_difat = Le_Get32(h, kHdrDifatSectors);
  // Counts from the header are held against the file's own size before memory is reserved by them:
  // with num_fat at most sectors, the FAT in memory takes no more bytes than the file.
  if (num_fat > sectors || num_difat > sectors || num_fat == 0) return STG_E_DOCFILECORRUPT;

  std::vector<unsigned char> claimed(sectors, 0);
  for (std::size_t i = 0; i < kHeaderDifat && fat_sectors_.size() < num_fat; ++i)
    fat_sectors_.push_back(Le_Get32(h, kHdrDifat + 4 * i));
  unsigned char sec[kSectorSize];
  std::uint32_t s = Le_Get32(h, kHdrFirstDifat);
  // Collects the FAT locations that the header has no room for. With 300 FAT sectors, 109 come
  // from the header, 127 from the first DIFAT sector and the last 64 from the second. Reading
  // stops once num_fat are found.
  for (std::uint32_t k = 0; k < num_difat && fat_sectors_.size() < num_fat; ++k) {
    if (s >= sectors || claimed[s]) return STG_E_DOCFILECORRUPT;
    claimed[s] = 1;
    difat_sectors_.push_back(s);
    if (FAILED(hr = pager_->Read(FileOffset(s), sec, kSectorSize))) return hr;
    for (std::size_t j = 0; j < kDifatPerSector && fat_sectors_.size() < num_fat; ++j)
      fat_sectors_.push_back(Le_Get32(sec, 4 * j));
    s = Le_Get32(sec, 4 * kDifatPerSector);
  }
  if (fat_sectors_.size() < num_fat) return STG_E_DOCFILECORRUPT;
  fat_.resize(static_cast<std::size_t>(num_fat) * kIdsPerSector);
  // A large file's FAT sectors lie every 128 sectors across it: on a first open after the
  // machine started, reading them one by one waits on the disk thousands of times.
  for (std::uint32_t loc : fat_sectors_) {
    // The locations are not validated until the next loop, so one out of range is passed over here
    // and refused there.
    if (loc < sectors) pager_->WillRead(FileOffset(loc), kSectorSize);
  }
  for (std::size_t k = 0; k < fat_sectors_.size(); ++k) {
    const std::uint32_t loc = fat_sectors_[k];
    // Catches a location listed twice as well as one that is also a DIFAT sector.
    if (loc >= sectors || claimed[loc]) return STG_E_DOCFILECORRUPT;
    claimed[loc] = 1;
    if (FAILED(hr = pager_->Read(FileOffset(loc), sec, kSectorSize))) return hr;
    for (std::size_t j = 0; j < kIdsPerSector; ++j)
      fat_[k * kIdsPerSector + j] = Le_Get32(sec, 4 * j);
  }
  // The FAT must describe its own sectors and the DIFAT's, and mark them so that they are never
  // handed out; a file that forgot the marks gets them here.
  for (std::uint32_t loc : fat_sectors_) {
    // The FAT may describe fewer sectors than the file has, so being inside the file does not
    // prove the index valid.
    if (loc >= fat_.size()) return STG_E_DOCFILECORRUPT;
    fat_[loc] = kFatSect;
  }
  for (std::uint32_t loc : difat_sectors_) {
    if (loc >= fat_.size()) return STG_E_DOCFILECORRUPT;
    fat_[loc] = kDifSect;
  }
  free_hint_ = 0;

  // Directory.
  if (FAILED(
          hr = WalkChain(fat_, Le_Get32(h, kHdrFirstDir), sectors, &claimed, &dir_chain_.sectors)))
    return hr;
  // Without a directory sector there is no entry 0, and later code relies on the root being there.
  if (dir_chain_.sectors.empty()) return STG_E_DOCFILECORRUPT;
  entries_.resize(dir_chain_.sectors.size() * kEntriesPerSector);
  // kNoStream here means "not reached from the root"; LoadTree fills in the parents of the entries
  // it reaches.
  parent_.assign(entries_.size(), kNoStream);
  for (std::size_t k = 0; k < dir_chain_.sectors.size(); ++k) {
    if (FAILED(hr = pager_->Read(FileOffset(dir_chain_.sectors[k]), sec, kSectorSize))) return hr;
    for (std::size_t j = 0; j < kEntriesPerSector; ++j) {
      const unsigned char* p = sec + j * kEntrySize;
      DirEntry& e = entries_[k * kEntriesPerSector + j];
      e.type = p[kDeType];
      if (e.type == kTypeUnused) continue;
      if (e.type != kTypeStorage && e.type != kTypeStream && e.type != kTypeRoot)
        return STG_E_DOCFILECORRUPT;
      const std::uint16_t len = Le_Get16(p, kDeNameLen);
      // The stored length counts bytes and includes the terminator: "AB" is stored as 6, and 64
      // allows 31 characters.
      if (len < 2 || len > 64 || len % 2 != 0) return STG_E_DOCFILECORRUPT;
      for (std::size_t c = 0; c + 1 < len / 2u; ++c) {
        const char16_t ch = Le_Get16(p, 2 * c);
        // A zero inside the stated length ends the name early.
        if (ch == 0) break;
        e.name.push_back(ch);
      }
      e.color = p[kDeColor];
      e.left = Le_Get32(p, kDeLeft);
      e.right = Le_Get32(p, kDeRight);
      e.child = Le_Get32(p, kDeChild);
      e.clsid = GetClsid(p + kDeClsid);
      e.state_bits = Le_Get32(p, kDeState);
      e.ctime = Le_Get64(p, kDeCtime);
      e.mtime = Le_Get64(p, kDeMtime);
      e.start = Le_Get32(p, kDeStart);
      e.size = Le_Get32(p, kDeSize);  // version 3: the high half is not part of the size
      // A storage has no data, and an empty stream no chain, whatever the fields say.
      if (e.type == kTypeStorage) e.size = 0;
      // The root is left out because its start and size describe the mini stream.
      if (e.type != kTypeRoot && e.size == 0) e.start = kEndOfChain;
    }
  }
  if (entries_[0].type != kTypeRoot) return STG_E_DOCFILECORRUPT;

  // Mini FAT and the mini stream that the root entry holds.
  if (FAILED(hr = WalkChain(fat_, Le_Get32(h, kHdrFirstMiniFat), sectors, &claimed,
                            &minifat_chain_.sectors)))
    return hr;
  minifat_.resize(minifat_chain_.sectors.size() * kIdsPerSector);
  for (std::size_t k = 0; k < minifat_chain_.sectors.size(); ++k) {
    if (FAILED(hr = pager_->Read(FileOffset(minifat_chain_.sectors[k]), sec, kSectorSize)))
      return hr;
    for (std::size_t j = 0; j < kIdsPerSector; ++j)
      minifat_[k * kIdsPerSector + j] = Le_Get32(sec, 4 * j);
  }
  DirEntry& root = entries_[0];
  if (root.size > 0) {
    if (FAILED(hr = WalkChain(fat_, root.start, sectors, &claimed, &chains_[kRootId].sectors)))
      return hr;
    if (chains_[kRootId].sectors.size() * kSectorSize < root.size) return STG_E_DOCFILECORRUPT;
  }
  // The root's size becomes the full room of its chain, whatever the entry said: one sector gives
  // 512 bytes, or 8 mini sectors. CheckInvariants leaves the root's size out of its comparison for
  // this reason.
  root.size = chains_[kRootId].sectors.size() * kSectorSize / kMiniSectorSize * kMiniSectorSize;
  // A mini sector must be both described by the mini FAT and present in the mini stream, so the
  // smaller count is the limit.
  const std::uint64_t mini_limit =
      std::min<std::uint64_t>(root.size / kMiniSectorSize, minifat_.size());
  std::vector<unsigned char> mini_claimed(mini_limit, 0);

  hr = LoadTree();
  if (FAILED(hr)) return hr;
  // Stream chains, now that every entry in use is known to be reached once.
  for (std::uint32_t id = 1; id < entries_.size(); ++id) {
    const DirEntry& e = entries_[id];
    // An entry that no tree reaches is left alone: its chain is neither followed nor claimed.
    if (e.type != kTypeStream || parent_[id] == kNoStream || e.size == 0) continue;
    // The size alone decides which table start refers to, so the same number can mean a mini
    // sector or a regular one.
    if (e.size < kMiniCutoff) {
      Chain& c = mini_chains_[id];
      if (FAILED(hr = WalkChain(minifat_, e.start, mini_limit, &mini_claimed, &c.sectors)))
        return hr;
      // A chain shorter than the size is refused, since reads would run off its end; a longer one
      // is accepted.
      if (c.sectors.size() * kMiniSectorSize < e.size) return STG_E_DOCFILECORRUPT;
    } else {
      Chain& c = chains_[id];
      if (FAILED(hr = WalkChain(fat_, e.start, sectors, &claimed, &c.sectors))) return hr;
      if (c.sectors.size() * kSectorSize < e.size) return STG_E_DOCFILECORRUPT;
    }
  }
  // Pushed from the highest id down, so that AddEntry, which pops from the back, takes the lowest
  // free slot first.
  for (std::uint32_t id = static_cast<std::uint32_t>(entries_.size()); id-- > 1;) {
    if (entries_[id].type == kTypeUnused) free_entries_.push_back(id);
  }
  // Kept as read, so that WriteMetadata can tell whether the header has changed at all.
  std::vector<unsigned char> hdr(h, h + kSectorSize);
  header_written_ = std::move(hdr);
  return S_OK;
}

// Turns the left, right and child links into children_ and parent_. The walk uses explicit stacks,
// so a tree that has degenerated into a long list does not deepen the call stack. The order of
// siblings is not checked: Find goes through the maps, and TreeRemove copes with a tree that is
// out of order.
HRESULT CompoundFile::LoadTree() {
  const std::size_t n = entries_.size();
  std::vector<unsigned char> seen(n, 0);
  seen[kRootId] = 1;
  std::vector<std::uint32_t> storages = {kRootId};
  std::vector<std::uint32_t> nodes;
  while (!storages.empty()) {
    const std::uint32_t st = storages.back();
    storages.pop_back();
    auto& kids = children_[st];
    nodes.assign(1, entries_[st].child);
    while (!nodes.empty()) {
      const std::uint32_t id = nodes.back();
      nodes.pop_back();
      if (id == kNoStream) continue;
      // The root is marked seen from the start, so a link back to it fails here like any other
      // second visit.
      if (id >= n || seen[id]) return STG_E_DOCFILECORRUPT;
      seen[id] = 1;
      const DirEntry& e = entries_[id];
      if (e.type != kTypeStorage && e.type != kTypeStream) return STG_E_DOCFILECORRUPT;
      // Two siblings whose names differ only in case would share one key, so the file is refused.
      if (!kids.emplace(UpperName(e.name), id).second) return STG_E_DOCFILECORRUPT;
      parent_[id] = st;
      nodes.push_back(e.left);
      nodes.push_back(e.right);
      if (e.type == kTypeStorage) storages.push_back(id);
    }
  }
  return S_OK;
}

// Looks a name up without regard to case and gives kNoStream when the storage or the name is not
// there. The length test also keeps the copy inside the fixed buffer, which spares an allocation
// for each lookup.
std::uint32_t CompoundFile::Find(std::uint32_t storage, std::u16string_view name) const {
  auto it = children_.find(storage);
  if (it == children_.end()) return kNoStream;
  // No stored name is longer than the limit, so a longer one is simply not there.
  if (name.size() > kMaxNameChars) return kNoStream;
  char16_t upper[kMaxNameChars];
  for (std::size_t i = 0; i < name.size(); ++i) upper[i] = Upper(name[i]);
  auto k = it->second.find(std::u16string_view(upper, name.size()));
  return k == it->second.end() ? kNoStream : k->second;
}

// Returns the children in directory order, shorter names first, and not in the map's order.
// TreeRebuild depends on this.
std::vector<std::uint32_t> CompoundFile::Children(std::uint32_t storage) const {
  std::vector<std::uint32_t> ids;
  auto it = children_.find(storage);
  if (it != children_.end()) {
    for (const auto& [key, id] : it->second) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end(), [this](std::uint32_t a, std::uint32_t b) {
    return CompareNames(entries_[a].name, entries_[b].name) < 0;
  });
  return ids;
}

// Lists id and everything below it, parents before their children. The vector is its own work
// queue, hence the index: push_back may move the elements and would invalidate an iterator.
std::vector<std::uint32_t> CompoundFile::Subtree(std::uint32_t id) const {
  std::vector<std::uint32_t> out = {id};
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto it = children_.find(out[i]);
    if (it == children_.end()) continue;
    for (const auto& [key, child] : it->second) out.push_back(child);
  }
  return out;
}

// Table changes after loading go through here so that the FAT sector holding the entry is written
// at the next commit: entry 300 lies in FAT sector 300 / 128 = 2. Freeing lowers the hint, so the
// next search starts no later than the freed sector.
void CompoundFile::SetFat(std::uint32_t index, std::uint32_t value) {
  fat_[index] = value;
  dirty_fat_.insert(static_cast<std::uint32_t>(index / kIdsPerSector));
  if (value == kFreeSect) free_hint_ = std::min(free_hint_, index);
}

void CompoundFile::SetMiniFat(std::uint32_t index, std::uint32_t value) {
  minifat_[index] = value;
  dirty_minifat_.insert(static_cast<std::uint32_t>(index / kIdsPerSector));
  if (value == kFreeSect) mini_free_hint_ = std::min(mini_free_hint_, index);
}

// The preferred entry when it is free (it keeps a chain contiguous), else the first free one
// from the hint on; kFreeSect when there is none.
static std::uint32_t FindFree(const std::vector<std::uint32_t>& table, std::uint32_t prefer,
                              std::uint32_t hint) {
  // Callers pass the number after a chain's last sector, which can lie just past the end of the
  // table.
  if (prefer < table.size() && table[prefer] == kFreeSect) return prefer;
  for (std::size_t i = hint; i < table.size(); ++i) {
    if (table[i] == kFreeSect) return static_cast<std::uint32_t>(i);
  }
  return kFreeSect;
}

// Returns a sector already marked as the end of a chain; the caller links the previous sector to
// it. Its contents are not cleared and may be old data.
HRESULT CompoundFile::AllocSector(std::uint32_t prefer, std::uint32_t* out) {
  std::uint32_t s = FindFree(fat_, prefer, free_hint_);
  if (s == kFreeSect) {
    // Every described sector is in use: a new FAT sector goes first in the range it describes,
    // and a new DIFAT sector after it when the FAT's locations no longer fit.
    const std::size_t n = fat_.size();
    // Stops before the table could describe sector numbers in the range kept for marks.
    if (n + 2 * kIdsPerSector >= kMaxRegSect) return STG_E_MEDIUMFULL;
    fat_.resize(n + kIdsPerSector, kFreeSect);
    fat_sectors_.push_back(static_cast<std::uint32_t>(n));
    SetFat(static_cast<std::uint32_t>(n), kFatSect);
    std::uint32_t next = static_cast<std::uint32_t>(n + 1);
    // The 110th FAT sector is the first that the header cannot list. It is then sector 109 * 128 =
    // 13952, the new DIFAT sector is 13953, and the caller gets 13954.
    if (fat_sectors_.size() > kHeaderDifat + kDifatPerSector * difat_sectors_.size()) {
      SetFat(next, kDifSect);
      difat_sectors_.push_back(next);
      ++next;
    }
    difat_dirty_ = true;
    s = next;
  }
  SetFat(s, kEndOfChain);
  free_hint_ = s + 1;
  // The file grows to take in s; new FAT and DIFAT sectors have lower numbers and are covered by
  // the same step.
  const std::uint64_t end = FileOffset(s) + kSectorSize;
  if (pager_->size() < end) {
    HRESULT hr = pager_->SetSize(end);
    if (FAILED(hr)) return hr;
  }
  *out = s;
  return S_OK;
}

// A mini sector needs two things: an entry in the mini FAT and room in the root's chain. A full
// mini FAT gains one regular sector, whose 128 entries describe 8192 bytes of mini stream.
HRESULT CompoundFile::AllocMiniSector(std::uint32_t prefer, std::uint32_t* out) {
  std::uint32_t m = FindFree(minifat_, prefer, mini_free_hint_);
  if (m == kFreeSect) {
    std::uint32_t s;
    const auto& mc = minifat_chain_.sectors;
    HRESULT hr = AllocSector(mc.empty() ? 0 : mc.back() + 1, &s);
    if (FAILED(hr)) return hr;
    if (!mc.empty()) SetFat(mc.back(), s);
    minifat_chain_.sectors.push_back(s);
    m = static_cast<std::uint32_t>(minifat_.size());
    minifat_.resize(minifat_.size() + kIdsPerSector, kFreeSect);
    dirty_minifat_.insert(static_cast<std::uint32_t>(m / kIdsPerSector));
  }
  // The mini stream grows to hold the new mini sector.
  DirEntry& root = entries_[kRootId];
  // Mini sector 8 ends at byte 576, so the root's chain needs a second regular sector for it.
  const std::uint64_t need = (static_cast<std::uint64_t>(m) + 1) * kMiniSectorSize;
  if (root.size < need) {
    HRESULT hr = ResizeChain(kRootId, false, need);
    if (FAILED(hr)) return hr;
    entries_[kRootId].size = need;
    entries_[kRootId].start = chains_[kRootId].sectors[0];
    MarkEntry(kRootId);
  }
  SetMiniFat(m, kEndOfChain);
  mini_free_hint_ = m + 1;
  *out = m;
  return S_OK;
}

// Adds one directory sector, which is four entries. Resizing entries_ can move it, so no reference
// or pointer into it may be held across this call.
HRESULT CompoundFile::GrowDirectory() {
  auto& dc = dir_chain_.sectors;
  std::uint32_t s;
  HRESULT hr = AllocSector(dc.empty() ? 0 : dc.back() + 1, &s);
  if (FAILED(hr)) return hr;
  if (!dc.empty()) SetFat(dc.back(), s);
  dc.push_back(s);
  const std::size_t first = entries_.size();
  entries_.resize(first + kEntriesPerSector);
  parent_.resize(entries_.size(), kNoStream);
  for (std::size_t i = entries_.size(); i-- > first;) {
    free_entries_.push_back(static_cast<std::uint32_t>(i));
    // All four are marked for writing, also those still unused; otherwise a reused sector would
    // show its old bytes as directory entries.
    MarkEntry(static_cast<std::uint32_t>(i));
  }
  return S_OK;
}

CompoundFile::Chain& CompoundFile::ChainOf(std::uint32_t id) {
  return IsMini(id) ? mini_chains_[id] : chains_[id];
}

// Sets a chain to the number of units that bytes needs, rounded up: 65 bytes take two mini
// sectors. Only the chain and its table change; the entry's start and size are the caller's to
// update. When growth fails, the units gained so far stay in the chain.
HRESULT CompoundFile::ResizeChain(std::uint32_t id, bool mini, std::uint64_t bytes) {
  auto& c = (mini ? mini_chains_[id] : chains_[id]).sectors;
  const std::uint64_t unit = mini ? kMiniSectorSize : kSectorSize;
  const std::uint64_t need = (bytes + unit - 1) / unit;
  auto set = [&](std::uint32_t i, std::uint32_t v) { mini ? SetMiniFat(i, v) : SetFat(i, v); };
  if (need < c.size()) {
    for (std::size_t k = need; k < c.size(); ++k) set(c[k], kFreeSect);
    c.resize(need);
    // The new last unit still points at one just freed, so it has to be marked as the end.
    if (!c.empty()) set(c.back(), kEndOfChain);
    return S_OK;
  }
  while (c.size() < need) {
    std::uint32_t s;
    // Asking for the neighbour of the last unit keeps the chain contiguous where possible, which
    // lets ChainIo move several units in one call.
    const std::uint32_t prefer = c.empty() ? 0 : c.back() + 1;
    HRESULT hr = mini ? AllocMiniSector(prefer, &s) : AllocSector(prefer, &s);
    if (FAILED(hr)) return hr;
    if (!c.empty()) set(c.back(), s);
    c.push_back(s);
  }
  return S_OK;
}

// Shrinking to nothing allocates nothing, so there is no failure to pass on. An id without a chain
// is fine too, which RemoveEntry relies on.
void CompoundFile::FreeChain(std::uint32_t id, bool mini) {
  ResizeChain(id, mini, 0);
  (mini ? mini_chains_ : chains_).erase(id);
}

// Moves n bytes between buf and a chain. Mini units are translated to offsets in the root's
// regular chain, so the recursion is one level deep. The chain must already be long enough:
// running past it gives STG_E_READFAULT for writes as well.
HRESULT CompoundFile::ChainIo(std::uint32_t id, bool mini, std::uint64_t offset, void* buf,
                              std::size_t n, bool write) {
  const auto& c = (mini ? mini_chains_[id] : chains_[id]).sectors;
  const std::uint64_t unit = mini ? kMiniSectorSize : kSectorSize;
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    const std::uint64_t pos = offset + done;
    const std::size_t k = static_cast<std::size_t>(pos / unit);
    const std::uint64_t in = pos % unit;
    if (k >= c.size()) return STG_E_READFAULT;
    // Joins neighbouring units into one transfer. For 100 bytes at offset 500 with sectors 5 and
    // 6, the first holds only 12 of them, so run becomes 2 and one call moves all 100; with
    // sectors 5 and 9 there are two calls, of 12 and 88 bytes.
    std::size_t run = 1;
    while (k + run < c.size() && c[k + run] == c[k] + run && run * unit - in < n - done) ++run;
    const std::size_t len =
        static_cast<std::size_t>(std::min<std::uint64_t>(run * unit - in, n - done));
    HRESULT hr;
    if (mini) {
      hr = ChainIo(kRootId, false, c[k] * kMiniSectorSize + in, p + done, len, write);
    } else if (write) {
      hr = pager_->Write(FileOffset(c[k]) + in, p + done, len);
    } else {
      hr = pager_->Read(FileOffset(c[k]) + in, p + done, len);
    }
    if (FAILED(hr)) return hr;
    done += len;
  }
  return S_OK;
}

// Clears the bytes from `from` up to but not including `to`, in pieces of at most 65536. The
// const_cast is harmless because a write only reads the buffer.
HRESULT CompoundFile::ZeroRange(std::uint32_t id, std::uint64_t from, std::uint64_t to) {
  static const std::vector<unsigned char> zeros(65536, 0);
  while (from < to) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), to - from));
    HRESULT hr = ChainIo(id, IsMini(id), from, const_cast<unsigned char*>(zeros.data()), n, true);
    if (FAILED(hr)) return hr;
    from += n;
  }
  return S_OK;
}

// Changes a stream's length and clears the new bytes up to zero_to. The caller chooses zero_to, so
// bytes it is about to overwrite need not be cleared first.
HRESULT CompoundFile::Resize(std::uint32_t id, std::uint64_t size, std::uint64_t zero_to) {
  DirEntry& e = entries_[id];
  const std::uint64_t old = e.size;
  if (size == old) return S_OK;
  const bool was_mini = old < kMiniCutoff;
  const bool now_mini = size < kMiniCutoff;
  HRESULT hr;
  // An empty stream counts as small but has no chain to move, so it goes straight to the plain
  // branch even when the new size is large.
  if (old > 0 && was_mini != now_mini) {
    // Crossing the cutoff moves the data between the mini stream and regular sectors; the new
    // chain is complete before the old one goes, so a failure leaves the stream as it was.
    std::vector<unsigned char> keep(static_cast<std::size_t>(std::min(old, size)));
    // One of the two sizes is below the cutoff, and only the smaller is kept, so this buffer stays
    // small however large the stream is.
    if (FAILED(hr = ChainIo(id, was_mini, 0, keep.data(), keep.size(), false))) return hr;
    if (FAILED(hr = ResizeChain(id, now_mini, size))) {
      FreeChain(id, now_mini);
      return hr;
    }
    if (FAILED(hr = ChainIo(id, now_mini, 0, keep.data(), keep.size(), true))) {
      FreeChain(id, now_mini);
      return hr;
    }
    FreeChain(id, was_mini);
  } else {
    if (FAILED(hr = ResizeChain(id, now_mini, size))) return hr;
  }
  const auto& c = (now_mini ? mini_chains_[id] : chains_[id]).sectors;
  entries_[id].start = c.empty() ? kEndOfChain : c[0];
  entries_[id].size = size;
  MarkEntry(id);
  // Newly gained units, and the slack behind the old end, can hold bytes of earlier data that must
  // not show up in the stream.
  if (zero_to > old) return ZeroRange(id, old, std::min(zero_to, size));
  return S_OK;
}

// Gives all n bytes or an error, never a short count. The second test subtracts instead of adding,
// so a huge n cannot wrap around.
HRESULT CompoundFile::ReadStream(std::uint32_t id, std::uint64_t offset, void* buf, std::size_t n) {
  if (n == 0) return S_OK;
  if (offset > entries_[id].size || n > entries_[id].size - offset) return STG_E_READFAULT;
  return ChainIo(id, IsMini(id), offset, buf, n, false);
}

// Writing past the end extends the stream; writing zero bytes changes nothing, whatever the
// offset.
HRESULT CompoundFile::WriteStream(std::uint32_t id, std::uint64_t offset, const void* data,
                                  std::size_t n) {
  if (n == 0) return S_OK;
  // Load takes just the low 32 bits of a stored size, so a stream may not grow beyond what they
  // can hold.
  if (offset > 0xFFFFFFFFu || n > 0xFFFFFFFFu - offset) return STG_E_MEDIUMFULL;
  if (offset + n > entries_[id].size) {
    // Passing offset as zero_to clears only the gap: 50 bytes written at 300 into a stream of 100
    // make it 350 long and clear 100 to 299.
    HRESULT hr = Resize(id, offset + n, offset);
    if (FAILED(hr)) return hr;
  }
  return ChainIo(id, IsMini(id), offset, const_cast<void*>(data), n, true);
}

HRESULT CompoundFile::SetStreamSize(std::uint32_t id, std::uint64_t size) {
  if (size > 0xFFFFFFFFu) return STG_E_MEDIUMFULL;
  // With size as zero_to, all of the added bytes read as zero; when shrinking nothing is cleared.
  return Resize(id, size, size);
}

// The caller must know that no sibling has this name, in any case of letters: a duplicate would
// silently replace the other's key in children_. Names longer than kMaxNameChars would be cut when
// written.
HRESULT CompoundFile::AddEntry(std::uint32_t storage, std::u16string_view name, std::uint8_t type,
                               std::uint32_t* id) {
  if (free_entries_.empty()) {
    HRESULT hr = GrowDirectory();
    if (FAILED(hr)) return hr;
  }
  const std::uint32_t n = free_entries_.back();
  free_entries_.pop_back();
  DirEntry e;
  e.name = std::u16string(name);
  e.type = type;
  if (type == kTypeStorage) e.ctime = e.mtime = NowFiletime();
  entries_[n] = std::move(e);
  parent_[n] = storage;
  // Must come before TreeInsert, which takes the number of children from this map and may rebuild
  // the tree from it.
  children_[storage][UpperName(name)] = n;
  TreeInsert(storage, n);
  MarkEntry(n);
  *id = n;
  return S_OK;
}

// Removes an entry with everything below it. Its key leaves children_ first, so that a rebuild
// inside TreeRemove no longer includes it, and the entry is cleared last because TreeRemove still
// needs its name and links.
HRESULT CompoundFile::RemoveEntry(std::uint32_t id) {
  const std::uint32_t storage = parent_[id];
  children_[storage].erase(UpperName(entries_[id].name));
  TreeRemove(storage, id);
  for (std::uint32_t x : Subtree(id)) {
    if (entries_[x].type == kTypeStream) {
      // Both kinds are freed without asking which one the stream has; the one that does not exist
      // is a no-op.
      FreeChain(x, true);
      FreeChain(x, false);
    }
    children_.erase(x);
    entries_[x] = DirEntry();
    parent_[x] = kNoStream;
    MarkEntry(x);
    free_entries_.push_back(x);
  }
  return S_OK;
}

// A node's place depends on its name, so it is taken out under the old name and put back under the
// new one. The old key goes first, which lets a change of case alone work. As in AddEntry, the
// caller excludes a clash with another sibling.
HRESULT CompoundFile::RenameEntry(std::uint32_t id, std::u16string_view name) {
  const std::uint32_t storage = parent_[id];
  children_[storage].erase(UpperName(entries_[id].name));
  TreeRemove(storage, id);
  entries_[id].name = std::u16string(name);
  children_[storage][UpperName(name)] = id;
  TreeInsert(storage, id);
  MarkEntry(id);
  return S_OK;
}

void CompoundFile::SetClass(std::uint32_t id, const CLSID& clsid) {
  entries_[id].clsid = clsid;
  MarkEntry(id);
}

// Bits outside mask keep their value: state 0x0F with bits 0x30 and mask 0x3C becomes 0x33.
void CompoundFile::SetStateBits(std::uint32_t id, std::uint32_t bits, std::uint32_t mask) {
  entries_[id].state_bits = (entries_[id].state_bits & ~mask) | (bits & mask);
  MarkEntry(id);
}

void CompoundFile::SetTimes(std::uint32_t id, const std::uint64_t* ctime,
                            const std::uint64_t* mtime) {
  if (entries_[id].type == kTypeStream) return;  // streams keep zero times
  if (ctime) entries_[id].ctime = *ctime;
  if (mtime) entries_[id].mtime = *mtime;
  MarkEntry(id);
}

// Adds id as a leaf by plain descent, without rotations. Nodes added here are black (color 1), so
// no red node gains a red neighbour; balance comes from TreeRebuild once the path grows too long.
// children_ must already contain id.
void CompoundFile::TreeInsert(std::uint32_t storage, std::uint32_t id) {
  DirEntry& node = entries_[id];
  node.left = node.right = kNoStream;
  node.color = 1;
  std::uint32_t* link = &entries_[storage].child;
  std::uint32_t owner = storage;
  std::size_t depth = 0;
  // The depth limit ends the descent if the stored links form a loop.
  while (*link != kNoStream && depth <= entries_.size()) {
    const std::uint32_t cur = *link;
    owner = cur;
    ++depth;
    link = CompareNames(entries_[id].name, entries_[cur].name) < 0 ? &entries_[cur].left
                                                                   : &entries_[cur].right;
  }
  *link = id;
  // The link that changed belongs to this entry: the parent node, or the storage itself when its
  // tree was empty.
  MarkEntry(owner);
  // log is the smallest power with 2^log above the child count. For 100 children it is 7, so the
  // tree is rebuilt when the new node has more than 18 nodes above it.
  std::size_t count = children_[storage].size(), log = 0;
  while ((std::size_t{1} << log) <= count) ++log;
  if (depth > 2 * log + 4) TreeRebuild(storage);
}

// Unlinks id from its storage's tree, finding it by its current name. The caller must have taken
// it out of children_ already, and must reset its left and right links afterwards, as RemoveEntry
// and TreeInsert do.
void CompoundFile::TreeRemove(std::uint32_t storage, std::uint32_t id) {
  std::uint32_t* link = &entries_[storage].child;
  std::uint32_t owner = storage;
  std::size_t steps = 0;
  while (*link != kNoStream && *link != id && steps++ <= entries_.size()) {
    const std::uint32_t cur = *link;
    owner = cur;
    link = CompareNames(entries_[id].name, entries_[cur].name) < 0 ? &entries_[cur].left
                                                                   : &entries_[cur].right;
  }
  if (*link != id) {
    // The stored tree is out of order (another writer's file): lay it out anew.
    TreeRebuild(storage);
    return;
  }
  const std::uint32_t left = entries_[id].left, right = entries_[id].right;
  if (left == kNoStream) {
    *link = right;
  } else if (right == kNoStream) {
    *link = left;
  } else {
    // The in-order successor, the leftmost node of the right subtree, takes id's place.
    std::uint32_t* s_link = &entries_[id].right;
    std::uint32_t s_owner = id;
    std::uint32_t s = *s_link;
    for (std::size_t guard = 0; entries_[s].left != kNoStream && guard <= entries_.size();
         ++guard) {
      s_owner = s;
      s_link = &entries_[s].left;
      s = *s_link;
    }
    *s_link = entries_[s].right;
    MarkEntry(s_owner);
    entries_[s].left = entries_[id].left;
    // Read after the successor was unlinked: when the successor is id's own right child, that step
    // changed this very link, so s does not end up pointing at itself.
    entries_[s].right = entries_[id].right;
    *link = s;
  }
  MarkEntry(owner);
  // Whatever moved up turns black, so no red node gets a red parent.
  if (*link != kNoStream) {
    entries_[*link].color = 1;
    MarkEntry(*link);
  }
}

// Lays the storage's tree out evenly from children_, ignoring the stored links. The middle name
// goes on top: of seven names, number 3 (from 0) becomes the root with 1 and 5 below it. The
// recursion is only as deep as the balanced tree.
void CompoundFile::TreeRebuild(std::uint32_t storage) {
  const std::vector<std::uint32_t> sorted = Children(storage);
  auto build = [&](auto&& self, std::size_t lo, std::size_t hi) -> std::uint32_t {
    if (lo >= hi) return kNoStream;
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::uint32_t id = sorted[mid];
    entries_[id].left = self(self, lo, mid);
    entries_[id].right = self(self, mid + 1, hi);
    entries_[id].color = 1;
    MarkEntry(id);
    return id;
  };
  entries_[storage].child = build(build, 0, sorted.size());
  MarkEntry(storage);
}

// Sends everything changed since the last success to the pager. The dirty marks are cleared at the
// very end, so after a failure a later call writes the same parts again.
HRESULT CompoundFile::WriteMetadata() {
  HRESULT hr;
  unsigned char sec[kSectorSize];
  for (std::uint32_t id : dirty_entries_) {
    // Starts from zeros, so an unused entry is written blank apart from its three links.
    unsigned char p[kEntrySize] = {};
    const DirEntry& e = entries_[id];
    Le_Put32(p, kDeLeft, e.left);
    Le_Put32(p, kDeRight, e.right);
    Le_Put32(p, kDeChild, e.child);
    if (e.type != kTypeUnused) {
      const std::size_t len = std::min(e.name.size(), kMaxNameChars);
      for (std::size_t c = 0; c < len; ++c) Le_Put16(p, 2 * c, e.name[c]);
      Le_Put16(p, kDeNameLen, static_cast<std::uint16_t>((len + 1) * 2));
      p[kDeType] = e.type;
      p[kDeColor] = e.color;
      PutClsid(p + kDeClsid, e.clsid);
      Le_Put32(p, kDeState, e.state_bits);
      Le_Put64(p, kDeCtime, e.ctime);
      Le_Put64(p, kDeMtime, e.mtime);
      const bool has_data = e.type != kTypeStorage;
      Le_Put32(p, kDeStart, has_data ? e.start : 0);
      Le_Put64(p, kDeSize, has_data ? e.size : 0);
    }
    // Entry 6 is the third in the second sector of the directory chain, at byte 256 of it.
    const std::uint64_t off = FileOffset(dir_chain_.sectors[id / kEntriesPerSector]) +
                              (id % kEntriesPerSector) * kEntrySize;
    if (FAILED(hr = pager_->Write(off, p, kEntrySize))) return hr;
  }
  auto write_table = [&](const std::vector<std::uint32_t>& table, std::uint32_t k,
                         std::uint32_t loc) {
    for (std::size_t j = 0; j < kIdsPerSector; ++j)
      Le_Put32(sec, 4 * j, table[k * kIdsPerSector + j]);
    return pager_->Write(FileOffset(loc), sec, kSectorSize);
  };
  for (std::uint32_t k : dirty_minifat_) {
    if (FAILED(hr = write_table(minifat_, k, minifat_chain_.sectors[k]))) return hr;
  }
  for (std::uint32_t k : dirty_fat_) {
    if (FAILED(hr = write_table(fat_, k, fat_sectors_[k]))) return hr;
  }
  if (difat_dirty_) {
    for (std::size_t j = 0; j < difat_sectors_.size(); ++j) {
      for (std::size_t i = 0; i < kDifatPerSector; ++i) {
        // The first slot of the second DIFAT sector holds FAT location 109 + 127 = 236; slots past
        // the last location are filled with kFreeSect.
        const std::size_t at = kHeaderDifat + j * kDifatPerSector + i;
        Le_Put32(sec, 4 * i, at < fat_sectors_.size() ? fat_sectors_[at] : kFreeSect);
      }
      Le_Put32(sec, 4 * kDifatPerSector,
               j + 1 < difat_sectors_.size() ? difat_sectors_[j + 1] : kEndOfChain);
      if (FAILED(hr = pager_->Write(FileOffset(difat_sectors_[j]), sec, kSectorSize))) return hr;
    }
  }
  // Built anew rather than patched, so fields not set below are zero even when the file came from
  // another writer.
  std::vector<unsigned char> h(kSectorSize, 0);
  std::memcpy(h.data(), kSignature, 8);
  Le_Put16(h.data(), kHdrMinor, 0x003E);
  Le_Put16(h.data(), kHdrMajor, 3);
  Le_Put16(h.data(), kHdrByteOrder, 0xFFFE);
  Le_Put16(h.data(), kHdrSectorShift, 9);
  Le_Put16(h.data(), kHdrMiniShift, 6);
  // Version 3 requires zero here; the number of directory sectors is not stored.
  Le_Put32(h.data(), kHdrDirSectors, 0);
  Le_Put32(h.data(), kHdrFatSectors, static_cast<std::uint32_t>(fat_sectors_.size()));
  Le_Put32(h.data(), kHdrFirstDir, dir_chain_.sectors[0]);
  Le_Put32(h.data(), kHdrCutoff, kMiniCutoff);
  const auto& mc = minifat_chain_.sectors;
  Le_Put32(h.data(), kHdrFirstMiniFat, mc.empty() ? kEndOfChain : mc[0]);
  Le_Put32(h.data(), kHdrMiniFatSectors, static_cast<std::uint32_t>(mc.size()));
  Le_Put32(h.data(), kHdrFirstDifat, difat_sectors_.empty() ? kEndOfChain : difat_sectors_[0]);
  Le_Put32(h.data(), kHdrDifatSectors, static_cast<std::uint32_t>(difat_sectors_.size()));
  for (std::size_t i = 0; i < kHeaderDifat; ++i)
    Le_Put32(h.data(), kHdrDifat + 4 * i, i < fat_sectors_.size() ? fat_sectors_[i] : kFreeSect);
  if (h != header_written_) {
    if (FAILED(hr = pager_->Write(0, h.data(), h.size()))) return hr;
  }
  // The file ends after the last sector in use.
  std::size_t last = fat_.size();
  while (last > 0 && fat_[last - 1] == kFreeSect) --last;
  // With last one past the highest sector in use, this offset is exactly that sector's end. Free
  // sectors at the tail are cut off, and AllocSector extends the file again when it needs them.
  if (FAILED(hr = pager_->SetSize(FileOffset(static_cast<std::uint32_t>(last))))) return hr;
  header_written_ = std::move(h);
  dirty_entries_.clear();
  dirty_minifat_.clear();
  dirty_fat_.clear();
  difat_dirty_ = false;
  return S_OK;
}

// Loads the file a second time through the same pager, which runs all of Load's structural checks
// on what was just written, then compares the result with this object. The second object borrows
// the pager without owning it, so its end does not close the file.
HRESULT CompoundFile::CheckInvariants() {
  CompoundFile fresh(nullptr);
  fresh.pager_ = pager_;
  HRESULT hr = fresh.Load();
  if (FAILED(hr)) return hr;
  // The fresh reading must agree with what this object holds.
  for (std::uint32_t id = 0; id < entries_.size(); ++id) {
    const bool used = parent_[id] != kNoStream || id == kRootId;
    const bool fresh_used =
        id < fresh.entries_.size() && (fresh.parent_[id] != kNoStream || id == kRootId);
    if (used != fresh_used) return STG_E_DOCFILECORRUPT;
    // The root's size is left out because Load rounds it up to whole sectors: one mini sector in
    // use is 64 here but 512 when read back.
    if (used && (fresh.entries_[id].name != entries_[id].name ||
                 (id != kRootId && fresh.entries_[id].size != entries_[id].size) ||
                 fresh.parent_[id] != parent_[id]))
      return STG_E_DOCFILECORRUPT;
  }
  return S_OK;
}

// Does nothing and succeeds on a file that is not writable. In debug builds the structure is read
// back between writing and the pager's commit, so damage is caught before it becomes permanent.
HRESULT CompoundFile::Commit() {
  if (!writable()) return S_OK;
  HRESULT hr = WriteMetadata();
  if (FAILED(hr)) return hr;
#ifndef NDEBUG
  // A read that fails (the disk went away under a commit) says nothing of the structure.
  const HRESULT check = CheckInvariants();
  if (check == STG_E_READFAULT) return check;
  if (FAILED(check)) {
    std::fprintf(stderr, "compound file: the structure about to be committed is damaged\n");
    std::abort();
  }
#endif
  if (FAILED(hr = pager_->Commit())) return hr;
  // Only now do the sectors free in fat_ match the committed state; taken earlier, the record
  // would describe a commit that might still fail.
  RememberFreeAtCommit();
  return S_OK;
}

// Reaches only the pager: the tables, chains and dirty marks held here are not reloaded.
HRESULT CompoundFile::Rollback() { return pager_->Rollback(); }

void CompoundFile::RememberFreeAtCommit() {
  // A new file has nothing committed yet: its pages are past the committed size and never
  // journaled anyway.
  free_at_commit_.assign(fat_.size(), false);
  for (std::size_t i = 0; i < fat_.size(); ++i) free_at_commit_[i] = fat_[i] == kFreeSect;
  // The callback keeps a pointer to this object, so the object must stay where it is while the
  // pager may call it. CheckInvariants' temporary object never comes here and so leaves the
  // callback alone.
  pager_->SetUnusedAtCommit([this](std::uint64_t page) { return PageUnusedAtCommit(page); });
}

// Tells whether a page held nothing but free sectors at the last commit. It asks the copy and not
// fat_, because a sector free then may have been allocated since.
bool CompoundFile::PageUnusedAtCommit(std::uint64_t page) const {
  // Sector s lies at (s + 1) * 512: page p holds sectors 8p - 1 to 8p + 6, and page 0 the header.
  constexpr std::uint64_t kPer = Pager::kPageSize / kSectorSize;
  if (page == 0) return false;
  // Page 1 starts with sector 7 and ends with sector 14; the header takes the first place in page
  // 0 and shifts the rest by one.
  const std::uint64_t first = page * kPer - 1;
  // A page that reaches beyond the recorded table counts as used, which is the cautious answer:
  // with 128 entries, page 16 would need sectors 127 to 134.
  if (first + kPer > free_at_commit_.size()) return false;
  for (std::uint64_t s = first; s < first + kPer; ++s) {
    if (!free_at_commit_[s]) return false;
  }
  return true;
}

}  // namespace gvx::storage
