// Damaged files: bytes changed on purpose at places the layout names. Each gives a storage
// error at open, never a crash, a hang or a read outside the file.
#include <gtest/gtest.h>

#include <functional>

#include "platform/le_bytes.h"
#include "platform/storage/file_system.h"
#include "platform/storage/storage.h"
#include "support/storage_helpers.h"

namespace gvx::storage::testing {
namespace {

// Builds one valid compound file in memory, changes bytes in copies of it, and checks what opening
// each copy returns. MakeImage writes the file through the storage API and hands back its raw
// bytes. Locate reads from the header where the FAT and the directory start, and Layout turns an
// entry name or a sector number into the byte offset a damage is to hit. OpenImage puts the bytes
// into a fresh memory file system, opens them and dumps the tree. Two further tests use oddities
// that must not stop the open.
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRO = STGM_READ | STGM_SHARE_DENY_WRITE;

using Image = std::string;

// off must lie inside the image, and the pointer holds only until the string is resized.
unsigned char* At(Image& img, std::size_t off) {
  return reinterpret_cast<unsigned char*>(img.data()) + off;
}
// The header fills the first 512 bytes, so sector 0 starts at byte 512 and sector 3 at byte 2048.
std::size_t SectorOffset(std::uint32_t s) { return (static_cast<std::size_t>(s) + 1) * 512; }

// A small file: a regular stream "A" (5000 bytes), mini streams "B" and "D", a storage "S"
// holding "C".
Image MakeImage() {
  auto fs = NewMemoryFileSystem();
  IStorage* root = nullptr;
  EXPECT_EQ(StgCreateDocfileOn(fs.get(), "f", kRW, &root), S_OK);
  EXPECT_EQ(PutStream(root, "A", Pattern(5000, 1)), S_OK);
  EXPECT_EQ(PutStream(root, "B", Pattern(100, 2)), S_OK);
  EXPECT_EQ(PutStream(root, "D", Pattern(200, 3)), S_OK);
  IStorage* sub = nullptr;
  EXPECT_EQ(root->CreateStorage(u"S", kRW, 0, 0, &sub), S_OK);
  EXPECT_EQ(PutStream(sub, "C", "c"), S_OK);
  sub->Release();
  EXPECT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  root->Release();
  std::unique_ptr<File> f;
  EXPECT_EQ(fs->Open("f", OpenAccess::kRead, OpenDisposition::kOpenExisting, &f), FsStatus::kOk);
  std::uint64_t size = 0;
  f->Size(&size);
  Image img(size, '\0');
  std::size_t got = 0;
  f->ReadAt(0, img.data(), img.size(), &got);
  return img;
}

// Where the parts of the image lie, read from the image itself.
struct Layout {
  std::uint32_t fat_sector, dir_sector;
  // Follows the directory chain through the FAT, four entries of 128 bytes to a sector, until a
  // name matches. The result is the entry's offset in the image, to which callers add a field
  // offset. At most eight sectors are visited, room for 32 entries, so a looping chain ends too. A
  // missing name fails the test and gives 0, which is an offset in the header.
  std::size_t Entry(const Image& img, const std::u16string& name) const {
    const auto* base = reinterpret_cast<const unsigned char*>(img.data());
    std::uint32_t s = dir_sector;
    for (int hops = 0; hops < 8 && s < 0xFFFFFFFA; ++hops) {
      for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t off = SectorOffset(s) + i * 128;
        std::u16string n;
        // The stored length counts bytes and includes the closing null: "A" has length 4, 4 / 2 is
        // 2, and only c = 0 passes. The bound of 31 keeps the read inside the name field.
        for (std::size_t c = 0; c + 1 < Le_Get16(base, off + 0x40) / 2u && c < 31; ++c)
          n.push_back(Le_Get16(base, off + 2 * c));
        if (n == name) return off;
      }
      s = Le_Get32(base, Fat(s));
    }
    ADD_FAILURE() << "no entry";
    return 0;
  }
  // An entry takes four bytes, so a sector holds 128 of them. Only the first FAT sector is known
  // here, so index must stay below 128.
  std::size_t Fat(std::uint32_t index) const { return SectorOffset(fat_sector) + 4 * index; }
};

// The braces fill Layout in field order: the first FAT location from 0x4C, then the first
// directory sector from 0x30.
Layout Locate(Image& img) { return {Le_Get32(At(img, 0x4C)), Le_Get32(At(img, 0x30))}; }

// Gives the error of the open or, when that succeeds, the result of dumping the tree, so S_OK
// means that both passed. Each call makes its own file system, so one open cannot affect the next.
HRESULT OpenImage(const Image& img, DWORD mode) {
  auto fs = NewMemoryFileSystem();
  std::unique_ptr<File> f;
  fs->Open("f", OpenAccess::kReadWrite, OpenDisposition::kCreateNew, &f);
  f->WriteAt(0, img.data(), img.size());
  f.reset();
  IStorage* root = nullptr;
  HRESULT hr = StgOpenStorageOn(fs.get(), "f", mode, &root);
  if (SUCCEEDED(hr)) {
    Tree tree;
    hr = DumpTree(root, &tree);
    root->Release();
  }
  return hr;
}

struct Damage {
  const char* what;
  std::function<void(Image&, const Layout&)> apply;
  HRESULT want;
};

TEST(CorruptFile, EveryDamageGivesAnErrorAtOpen) {
  const Damage cases[] = {
      {"signature", [](Image& m, const Layout&) { m[0] = 'M'; }, STG_E_INVALIDHEADER},
      {"byte order", [](Image& m, const Layout&) { Le_Put16(At(m, 0x1C), 0, 0xFEFF); },
       STG_E_INVALIDHEADER},
      {"major version 4", [](Image& m, const Layout&) { Le_Put16(At(m, 0x1A), 0, 4); },
       STG_E_OLDFORMAT},
      {"sector shift", [](Image& m, const Layout&) { Le_Put16(At(m, 0x1E), 0, 12); },
       STG_E_OLDFORMAT},
      {"mini sector shift", [](Image& m, const Layout&) { Le_Put16(At(m, 0x20), 0, 7); },
       STG_E_DOCFILECORRUPT},
      {"FAT sector count beyond the file",
       [](Image& m, const Layout&) { Le_Put32(At(m, 0x2C), 0, 0x7FFFFFFF); }, STG_E_DOCFILECORRUPT},
      {"no FAT sector", [](Image& m, const Layout&) { Le_Put32(At(m, 0x2C), 0, 0); },
       STG_E_DOCFILECORRUPT},
      {"FAT location beyond the file",
       [](Image& m, const Layout&) { Le_Put32(At(m, 0x4C), 0, 0x00FFFFFF); }, STG_E_DOCFILECORRUPT},
      {"DIFAT chain beyond the file",
       [](Image& m, const Layout&) {
         // The three fields change together, so that the header claims a second FAT sector and one
         // DIFAT sector, and the DIFAT chain starts far past the end.
         Le_Put32(At(m, 0x2C), 0, 2);
         Le_Put32(At(m, 0x48), 0, 1);
         Le_Put32(At(m, 0x44), 0, 0x00FFFFFF);
       },
       STG_E_DOCFILECORRUPT},
      {"directory chain loops on itself",
       [](Image& m, const Layout& l) { Le_Put32(At(m, l.Fat(l.dir_sector)), 0, l.dir_sector); },
       STG_E_DOCFILECORRUPT},
      {"stream chain loops",
       [](Image& m, const Layout& l) {
         // 5000 bytes need ten sectors of 512. With these in a row, start + 3 is the fourth, and
         // pointing it back at the first makes a loop before the chain can end.
         const std::uint32_t start = Le_Get32(At(m, l.Entry(m, u"A") + 0x74));
         Le_Put32(At(m, l.Fat(start + 3)), 0, start);
       },
       STG_E_DOCFILECORRUPT},
      {"stream chain leaves the file",
       [](Image& m, const Layout& l) {
         const std::uint32_t start = Le_Get32(At(m, l.Entry(m, u"A") + 0x74));
         // The streams hold about 5300 bytes in all, while sector 100 would start at byte 51712.
         Le_Put32(At(m, l.Fat(start)), 0, 100);
       },
       STG_E_DOCFILECORRUPT},
      {"stream longer than its chain",
       [](Image& m, const Layout& l) { Le_Put32(At(m, l.Entry(m, u"A") + 0x78), 0, 900000); },
       STG_E_DOCFILECORRUPT},
      {"two streams share sectors",
       [](Image& m, const Layout& l) {
         // "B" becomes a regular stream starting inside "A"'s chain.
         const std::size_t b = l.Entry(m, u"B");
         // With the ten sectors of "A" in a row, starting at the third leaves eight, exactly the
         // 4096 bytes "B" now claims. Its size thus agrees with its chain, and the sharing itself
         // has to be noticed. 4096 is also the smallest size kept outside the mini stream.
         Le_Put32(At(m, b + 0x74), 0, Le_Get32(At(m, l.Entry(m, u"A") + 0x74)) + 2);
         Le_Put32(At(m, b + 0x78), 0, 4096);
       },
       STG_E_DOCFILECORRUPT},
      {"mini chain loops",
       [](Image& m, const Layout&) {
         const std::uint32_t minifat = Le_Get32(At(m, 0x3C));
         Le_Put32(At(m, SectorOffset(minifat)), 0, 0);  // mini sector 0 points at itself
       },
       STG_E_DOCFILECORRUPT},
      {"root entry is not a root",
       [](Image& m, const Layout& l) { *At(m, SectorOffset(l.dir_sector) + 0x42) = 1; },
       STG_E_DOCFILECORRUPT},
      {"sibling points back up the tree",
       [](Image& m, const Layout& l) {
         const std::size_t root = SectorOffset(l.dir_sector);
         // The root's child field names the top of its tree of children, and that entry's left
         // sibling is set to the entry itself. The offset counts entries from the root, so it
         // needs the directory sectors up to that entry to lie in a row.
         const std::uint32_t top = Le_Get32(At(m, root + 0x4C));
         Le_Put32(At(m, root + top * 128 + 0x44), 0, top);
       },
       STG_E_DOCFILECORRUPT},
      {"child of a storage points at the root",
       [](Image& m, const Layout& l) { Le_Put32(At(m, l.Entry(m, u"S") + 0x4C), 0, 0); },
       STG_E_DOCFILECORRUPT},
      {"sibling beyond the directory",
       [](Image& m, const Layout& l) { Le_Put32(At(m, l.Entry(m, u"B") + 0x48), 0, 5000); },
       STG_E_DOCFILECORRUPT},
      {"name length odd",
       [](Image& m, const Layout& l) { Le_Put16(At(m, l.Entry(m, u"B") + 0x40), 0, 5); },
       STG_E_DOCFILECORRUPT},
      {"name length past the field",
       [](Image& m, const Layout& l) { Le_Put16(At(m, l.Entry(m, u"B") + 0x40), 0, 66); },
       STG_E_DOCFILECORRUPT},
      {"two children with one name",
       [](Image& m, const Layout& l) { Le_Put16(At(m, l.Entry(m, u"D")), 0, 'b'); },
       STG_E_DOCFILECORRUPT},
      {"unknown entry type", [](Image& m, const Layout& l) { *At(m, l.Entry(m, u"B") + 0x42) = 9; },
       STG_E_DOCFILECORRUPT},
      {"file cut short", [](Image& m, const Layout&) { m.resize(m.size() - 1024); },
       STG_E_DOCFILECORRUPT},
      {"file cut inside the header", [](Image& m, const Layout&) { m.resize(300); },
       STG_E_INVALIDHEADER},
  };
  const Image good = MakeImage();
  // The undamaged image must open first, or the errors below would prove nothing about the damage.
  ASSERT_EQ(OpenImage(good, kRO), S_OK);
  for (const Damage& d : cases) {
    Image img = good;
    // The layout is read before the damage is applied, because some cases overwrite the very
    // header fields Locate uses.
    const Layout layout = Locate(img);
    d.apply(img, layout);
    EXPECT_EQ(OpenImage(img, kRO), d.want) << d.what;
    EXPECT_EQ(OpenImage(img, kRW), d.want) << d.what;
  }
}

TEST(CorruptFile, AFatSectorMarkedFreeIsNeverHandedOut) {
  // Another writer forgot to mark the FAT's own sector; new data must not land on it.
  Image img = MakeImage();
  const Layout l = Locate(img);
  // 0xFFFFFFFF is the mark of a free sector. The chains stay whole, so the open below has to
  // succeed.
  Le_Put32(At(img, l.Fat(l.fat_sector)), 0, 0xFFFFFFFF);
  auto fs = NewMemoryFileSystem();
  std::unique_ptr<File> f;
  fs->Open("f", OpenAccess::kReadWrite, OpenDisposition::kCreateNew, &f);
  f->WriteAt(0, img.data(), img.size());
  f.reset();
  IStorage* root = nullptr;
  ASSERT_EQ(StgOpenStorageOn(fs.get(), "f", kRW, &root), S_OK);
  // Streams of 600 bytes take ten mini sectors of 64 bytes each, so twenty of them need 12800
  // bytes, or 25 sectors, besides their directory entries. That makes the allocator look for free
  // sectors.
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(PutStream(root, "N" + std::to_string(i), Pattern(600, i)), S_OK);
  ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  root->Release();
  ASSERT_EQ(StgOpenStorageOn(fs.get(), "f", kRO, &root), S_OK);
  std::string bytes;
  EXPECT_EQ(GetStream(root, "N19", &bytes), S_OK);
  EXPECT_EQ(bytes, Pattern(600, 19));
  // "A" was there before the new streams, so reading it back shows that its data and its chain in
  // the FAT survived them.
  EXPECT_EQ(GetStream(root, "A", &bytes), S_OK);
  EXPECT_EQ(bytes, Pattern(5000, 1));
  root->Release();
}

TEST(CorruptFile, ATornLastSectorIsNotPartOfTheFile) {
  // Trailing bytes short of a sector (another writer's padding) do not stop the open.
  Image img = MakeImage();
  // Three bytes leave the size off a sector boundary, but no sector that a chain names is lost,
  // unlike in the "file cut short" case.
  img += "xyz";
  EXPECT_EQ(OpenImage(img, kRO), S_OK);
}

}  // namespace
}  // namespace gvx::storage::testing
