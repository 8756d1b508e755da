// The compound file: header, sector allocation table (FAT), mini allocation table, directory
// of storages and streams, and stream data, over the pager. Version 3, 512-byte sectors.
//
// Layout (little-endian). Sector n lies at byte (n + 1) * 512; the header fills bytes 0-511:
//   0x00  8   signature D0 CF 11 E0 A1 B1 1A E1
//   0x08  16  class id, zero
//   0x18  u16 minor version 0x003E        0x1A  u16 major version 3
//   0x1C  u16 byte order 0xFFFE           0x1E  u16 sector shift 9
//   0x20  u16 mini sector shift 6         0x22  6 reserved bytes, zero
//   0x28  u32 directory sectors (0 in version 3)
//   0x2C  u32 FAT sectors                 0x30  u32 first directory sector
//   0x34  u32 transaction signature, 0    0x38  u32 mini stream cutoff 4096
//   0x3C  u32 first mini FAT sector       0x40  u32 mini FAT sectors
//   0x44  u32 first DIFAT sector          0x48  u32 DIFAT sectors
//   0x4C  109 x u32 the first FAT sector locations (DIFAT)
// A DIFAT sector holds 127 further FAT sector locations and then the next DIFAT sector.
// Directory entry, 128 bytes, four to a sector:
//   0x00  64  name, UTF-16, zero-terminated   0x40  u16 name length in bytes with terminator
//   0x42  u8  type (0 unused, 1 storage, 2 stream, 5 root)   0x43  u8 colour (0 red, 1 black)
//   0x44  u32 left sibling   0x48 u32 right sibling   0x4C u32 child
//   0x50  16  class id       0x60 u32 state bits
//   0x64  u64 creation time  0x6C u64 modification time
//   0x74  u32 first sector   0x78 u64 stream size (version 3 uses the low 32 bits)
// Streams below the cutoff live in 64-byte mini sectors inside the mini stream, which is the
// root entry's own chain; the mini FAT chains them.
//
// Invariants (checked at open for the file's own structure, kept by every change):
//  (1) Every chain ends within the FAT, has no cycle, and no sector belongs to two chains.
//  (2) A stream's chain holds at least its size; a stream below the cutoff is a mini chain.
//  (3) The directory forms one tree from the root: every entry in use is reached once, each
//      storage's children form a binary search tree by (length, upper-cased name), all black.
//  (4) Within a storage no two children have names equal when upper-cased.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/storage/pager.h"

namespace gvx::storage {

constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

constexpr std::uint8_t kTypeUnused = 0;
constexpr std::uint8_t kTypeStorage = 1;
constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;

constexpr std::size_t kMaxNameChars = 31;

struct DirEntry {
  std::u16string name;
  std::uint8_t type = kTypeUnused;
  std::uint8_t color = 1;
  std::uint32_t left = kNoStream;
  std::uint32_t right = kNoStream;
  std::uint32_t child = kNoStream;
  CLSID clsid = {};
  std::uint32_t state_bits = 0;
  std::uint64_t ctime = 0;
  std::uint64_t mtime = 0;
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
};

// Compares element names the way the directory orders them: shorter first, then by upper case.
int CompareNames(std::u16string_view a, std::u16string_view b);

class CompoundFile {
 public:
  static constexpr std::uint32_t kRootId = 0;

  // A new, empty compound file over the pager (whatever the pager held is replaced).
  static HRESULT Create(std::unique_ptr<Pager> pager, std::unique_ptr<CompoundFile>* out);
  // Reads and checks the structure; STG_E_INVALIDHEADER when it is not a compound file,
  // STG_E_DOCFILECORRUPT when its structure is damaged.
  static HRESULT Open(std::unique_ptr<Pager> pager, std::unique_ptr<CompoundFile>* out);

  bool writable() const { return pager_->writable(); }
  const DirEntry& entry(std::uint32_t id) const { return entries_[id]; }
  std::uint32_t parent(std::uint32_t id) const { return parent_[id]; }

  std::uint32_t Find(std::uint32_t storage, std::u16string_view name) const;
  std::vector<std::uint32_t> Children(std::uint32_t storage) const;
  // All entries of a storage's subtree, the storage first.
  std::vector<std::uint32_t> Subtree(std::uint32_t id) const;

  HRESULT AddEntry(std::uint32_t storage, std::u16string_view name, std::uint8_t type,
                   std::uint32_t* id);
  // Frees a stream's data, or a storage and everything below it.
  HRESULT RemoveEntry(std::uint32_t id);
  HRESULT RenameEntry(std::uint32_t id, std::u16string_view name);
  void SetClass(std::uint32_t id, const CLSID& clsid);
  void SetStateBits(std::uint32_t id, std::uint32_t bits, std::uint32_t mask);
  void SetTimes(std::uint32_t id, const std::uint64_t* ctime, const std::uint64_t* mtime);

  // Reads n bytes at offset; the range must lie within the stream.
  HRESULT ReadStream(std::uint32_t id, std::uint64_t offset, void* buf, std::size_t n);
  // Writes, growing the stream (with zeros up to offset) as needed.
  HRESULT WriteStream(std::uint32_t id, std::uint64_t offset, const void* data, std::size_t n);
  HRESULT SetStreamSize(std::uint32_t id, std::uint64_t size);

  // Writes the changed tables and entries and commits the pager.
  HRESULT Commit();
  // Forgets every change since the last commit; the object must not be used afterwards.
  HRESULT Rollback();

  Pager* pager() { return pager_; }

  // Reads the structure as it now stands (changes not yet committed included) the way an open
  // does, and checks invariants (1)-(4) on it. Commit runs it in builds with assertions.
  HRESULT CheckInvariants();

 private:
  struct Chain {
    std::vector<std::uint32_t> sectors;
  };

  explicit CompoundFile(std::unique_ptr<Pager> pager);

  HRESULT Load();
  HRESULT WalkChain(const std::vector<std::uint32_t>& fat, std::uint32_t start, std::uint64_t limit,
                    std::vector<unsigned char>* claimed, std::vector<std::uint32_t>* out) const;
  HRESULT LoadTree();

  void SetFat(std::uint32_t index, std::uint32_t value);
  void SetMiniFat(std::uint32_t index, std::uint32_t value);
  HRESULT AllocSector(std::uint32_t prefer, std::uint32_t* out);
  HRESULT AllocMiniSector(std::uint32_t prefer, std::uint32_t* out);
  HRESULT GrowDirectory();
  void MarkEntry(std::uint32_t id) { dirty_entries_.insert(id); }

  bool IsMini(std::uint32_t id) const { return id != kRootId && entries_[id].size < kMiniCutoff; }
  Chain& ChainOf(std::uint32_t id);
  HRESULT ResizeChain(std::uint32_t id, bool mini, std::uint64_t bytes);
  void FreeChain(std::uint32_t id, bool mini);
  HRESULT ChainIo(std::uint32_t id, bool mini, std::uint64_t offset, void* buf, std::size_t n,
                  bool write);
  HRESULT Resize(std::uint32_t id, std::uint64_t size, std::uint64_t zero_to);
  HRESULT ZeroRange(std::uint32_t id, std::uint64_t from, std::uint64_t to);

  // Directory tree upkeep.
  std::uint32_t& RootLink(std::uint32_t storage) { return entries_[storage].child; }
  void TreeInsert(std::uint32_t storage, std::uint32_t id);
  void TreeRemove(std::uint32_t storage, std::uint32_t id);
  void TreeRebuild(std::uint32_t storage);

  HRESULT WriteMetadata();
  // Notes which sectors are free in the state just loaded or committed, and lets the pager
  // overwrite pages made only of such sectors without journaling them.
  void RememberFreeAtCommit();
  bool PageUnusedAtCommit(std::uint64_t page) const;

  static constexpr std::uint64_t kMiniCutoff = 4096;

  std::unique_ptr<Pager> owned_pager_;
  Pager* pager_;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> fat_sectors_;
  std::vector<std::uint32_t> difat_sectors_;
  std::vector<std::uint32_t> minifat_;
  std::vector<DirEntry> entries_;
  std::vector<std::uint32_t> parent_;
  // Keyed by the upper-cased name; looked up by view, so a lookup copies no name.
  std::unordered_map<std::uint32_t, std::map<std::u16string, std::uint32_t, std::less<>>> children_;
  std::map<std::uint32_t, Chain> chains_;       // regular chains by entry
  std::map<std::uint32_t, Chain> mini_chains_;  // mini chains by entry
  Chain dir_chain_;
  Chain minifat_chain_;
  std::set<std::uint32_t> dirty_entries_;
  std::set<std::uint32_t> dirty_fat_;
  std::set<std::uint32_t> dirty_minifat_;
  bool difat_dirty_ = false;
  std::vector<unsigned char> header_written_;
  std::uint32_t free_hint_ = 0;
  std::uint32_t mini_free_hint_ = 0;
  std::vector<std::uint32_t> free_entries_;
  std::vector<bool> free_at_commit_;  // by sector, as of the last commit
};

}  // namespace gvx::storage
