// The storage, stream and enumerator objects over one open compound file, and the calls that
// create and open compound files on paths and on byte arrays.
#include "platform/storage/storage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/storage/compound_file.h"
#include "platform/storage/lock_bytes_file.h"

using gvx::storage::CompoundFile;
using gvx::storage::DirEntry;
using gvx::storage::FileSystem;
using gvx::storage::FsStatus;
using gvx::storage::kNoStream;
using gvx::storage::Pager;

// Serves reference-counted storages, streams and enumerators out of one compound file, and creates
// or opens that file from a path or a byte array. Opening stacks a file, a pager and a compound
// file, then wraps them in a shared Document with a root storage on top. Each storage or stream
// registers in the Document under its entry id with a serial, and calls that reach the file check
// that serial first, so an object whose element was destroyed or whose root is gone answers
// STG_E_REVERTED. Writes join the compound file's open transaction; the root's Commit makes them
// permanent, and the root's last release closes the Document and drops the rest.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ILockBytes = {0x0000000A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IEnumSTATSTG = {0x0000000D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// malloc(0) may return null, which a caller would take for lack of memory, so at least one byte is
// asked for.
void* CoTaskMemAlloc(std::size_t bytes) { return std::malloc(bytes ? bytes : 1); }
void CoTaskMemFree(void* p) { std::free(p); }

namespace {

// Answers QueryInterface with the object behind an IStorage of ours.
const IID kIidStorageImpl = {
    0x7a3c51e2, 0x19d4, 0x4b8e, {0x9f, 0x21, 0x5c, 0x60, 0x0d, 0x8b, 0x33, 0x71}};

// The two low mode bits hold the access: read, write or read-write. The value 3 is none of these,
// and the calls that take a mode from the user refuse it with STG_E_INVALIDFLAG.
constexpr DWORD kAccessMask = 3;

bool WantsWrite(DWORD mode) { return (mode & kAccessMask) != STGM_READ; }

// One open compound file, shared by every object opened in it. An element is held by at most
// one object at a time; destroying an element reverts the object that holds it.
struct Document {
  std::unique_ptr<CompoundFile> cf;
  bool writable = false;
  std::u16string display_name;
  bool closed = false;
  std::unordered_map<std::uint32_t, std::uint64_t> holders;  // entry -> serial of its object
  std::uint64_t next_serial = 0;

  // Serials are never reused, so an entry id that is given out again does not revive an old
  // object. Example: object A holds entry 5 with serial 1, the element is destroyed, and object B
  // gets entry 5 with serial 2; Holds(5, 1) is now false, and A stays reverted.
  std::uint64_t Hold(std::uint32_t id) {
    holders[id] = ++next_serial;
    return next_serial;
  }
  bool Holds(std::uint32_t id, std::uint64_t serial) const {
    if (closed) return false;
    auto it = holders.find(id);
    return it != holders.end() && it->second == serial;
  }
  // Objects still alive share the Document after this, but Holds answers false once closed is set,
  // so they turn back before reaching the null cf. A second call does nothing.
  void Close() {
    if (closed) return;
    closed = true;
    holders.clear();
    cf.reset();  // an uncommitted transaction rolls back here
  }
};

// The name as a view of the caller's text (no copy: opening a stream allocates nothing for it).
HRESULT CheckName(LPCOLESTR name, std::u16string_view* out) {
  if (!name) return STG_E_INVALIDPOINTER;
  std::size_t n = 0;
  // The length test comes before each character is accepted, so a name of exactly kMaxNameChars
  // passes and one more character fails. It also stops the scan early on a very long text.
  for (const OLECHAR* p = name; *p; ++p, ++n) {
    if (n >= gvx::storage::kMaxNameChars) return STG_E_INVALIDNAME;
    if (*p == u'/' || *p == u'\\' || *p == u':' || *p == u'!') return STG_E_INVALIDNAME;
  }
  if (n == 0) return STG_E_INVALIDNAME;
  *out = std::u16string_view(name, n);
  return S_OK;
}

// The copy comes from CoTaskMemAlloc and belongs to whoever receives it, to be freed with
// CoTaskMemFree.
LPOLESTR CopyName(const std::u16string& name) {
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
  std::copy(name.begin(), name.end(), p);
  p[name.size()] = 0;
  return p;
}

FILETIME ToFiletime(std::uint64_t t) {
  // The first cast keeps the low 32 bits. Example: 0x0000000200000005 becomes low 5, high 2, and
  // FromFiletime joins them again.
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}
std::uint64_t FromFiletime(const FILETIME& t) {
  return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The structure is cleared first, so fields with no source here, such as the access time, read as
// zero. With STATFLAG_NONAME the name stays null and the caller has nothing to free. Storages
// report size 0.
void FillStat(const DirEntry& e, const std::u16string& name, DWORD mode, DWORD flags, STATSTG* st) {
  std::memset(st, 0, sizeof *st);
  st->pwcsName = (flags & STATFLAG_NONAME) ? nullptr : CopyName(name);
  st->type = e.type == gvx::storage::kTypeStream ? STGTY_STREAM : STGTY_STORAGE;
  st->cbSize = e.type == gvx::storage::kTypeStream ? e.size : 0;
  st->mtime = ToFiletime(e.mtime);
  st->ctime = ToFiletime(e.ctime);
  st->grfMode = mode;
  st->clsid = e.clsid;
  st->grfStateBits = e.state_bits;
}

// Holds the reference count for the objects below. An object starts with one reference, which
// belongs to whoever called new, so the creating calls hand the pointer out without AddRef. The
// count is a plain integer, so two threads must not change it at the same time.
template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      // Runs before delete, while the derived object is still whole; a virtual call made from this
      // base's destructor would no longer reach the derived version.
      OnLastRelease();
      delete this;
    }
    return left;
  }

 protected:
  virtual void OnLastRelease() {}
  // Handles the two interfaces an object answers to, IUnknown and its own, and adds the reference
  // the caller must release. For anything else *out is nulled.
  HRESULT Answer(REFIID iid, const IID& own, void** out) {
    if (!out) return STG_E_INVALIDPOINTER;
    if (iid == IID_IUnknown || iid == own) {
      AddRef();
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

 private:
  ULONG refs_ = 1;
};

// Walks a snapshot that EnumElements took, so elements added or removed later do not show. Clones
// share the item list, which is not changed after construction, and differ only in their position.
class EnumImpl : public RefCounted<IEnumSTATSTG> {
 public:
  struct Item {
    std::u16string name;
    STATSTG stat;
  };
  explicit EnumImpl(std::shared_ptr<std::vector<Item>> items) : items_(std::move(items)) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer(iid, IID_IEnumSTATSTG, out);
  }
  HRESULT Next(ULONG count, STATSTG* out, ULONG* fetched) override {
    if (!out) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    // S_OK means the full count was delivered. Example: with 5 items, Next(3) gives 3 and S_OK,
    // and a second Next(3) gives 2 and S_FALSE. Each name is a fresh copy that the caller frees,
    // because the stored stat carries none.
    for (; n < count && pos_ < items_->size(); ++n, ++pos_) {
      out[n] = (*items_)[pos_].stat;
      out[n].pwcsName = CopyName((*items_)[pos_].name);
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const std::size_t left = items_->size() - pos_;
    // The step is capped at what is left, so pos_ never passes the end. With 2 items left, Skip(3)
    // moves by 2 and answers S_FALSE.
    pos_ += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumSTATSTG** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    auto* e = new EnumImpl(items_);
    e->pos_ = pos_;
    *out = e;
    return S_OK;
  }

 private:
  std::shared_ptr<std::vector<Item>> items_;
  std::size_t pos_ = 0;
};

// One open stream: an entry id, the serial that proves the hold, and a position of its own. Data
// is not buffered here; each Read and Write goes straight to the compound file.
class StreamImpl : public RefCounted<IStream> {
 public:
  // serial_ is taken through the member doc_, since the parameter has been moved from. This relies
  // on doc_ being declared before serial_, because members are initialised in declaration order.
  StreamImpl(std::shared_ptr<Document> doc, std::uint32_t id, DWORD mode)
      : doc_(std::move(doc)), id_(id), serial_(doc_->Hold(id)), mode_(mode) {}

  HRESULT QueryInterface(REFIID iid, void** out) override { return Answer(iid, IID_IStream, out); }

  HRESULT Read(void* buf, ULONG cb, ULONG* read) override {
    if (read) *read = 0;
    if (!doc_->Holds(id_, serial_)) return STG_E_REVERTED;
    if (!buf && cb) return STG_E_INVALIDPOINTER;
    const std::uint64_t size = doc_->cf->entry(id_).size;
    // At or past the end n is 0, and the test also keeps size - pos_ from wrapping below zero.
    // Example: size 100, position 90 and cb 20 read 10 bytes. A short read still answers S_OK, so
    // callers must look at *read.
    const ULONG n = pos_ < size ? static_cast<ULONG>(std::min<std::uint64_t>(cb, size - pos_)) : 0;
    HRESULT hr = doc_->cf->ReadStream(id_, pos_, buf, n);
    if (FAILED(hr)) return hr;
    pos_ += n;
    if (read) *read = n;
    return S_OK;
  }

  HRESULT Write(const void* buf, ULONG cb, ULONG* written) override {
    if (written) *written = 0;
    if (!doc_->Holds(id_, serial_)) return STG_E_REVERTED;
    if (!CanWrite()) return STG_E_ACCESSDENIED;
    if (!buf && cb) return STG_E_INVALIDPOINTER;
    // Either all cb bytes are written and the position moves by cb, or the call fails, the
    // position stays and *written remains 0.
    HRESULT hr = doc_->cf->WriteStream(id_, pos_, buf, cb);
    if (FAILED(hr)) return hr;
    pos_ += cb;
    if (written) *written = cb;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) override {
    if (!doc_->Holds(id_, serial_)) return STG_E_REVERTED;
    std::int64_t base;
    switch (origin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<std::int64_t>(pos_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<std::int64_t>(doc_->cf->entry(id_).size);
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // Refuses a target below zero or above INT64_MAX, testing the upper bound by subtraction so
    // that the sum itself cannot overflow. From position 10 a move of -10 gives 0, while -11 is
    // refused and leaves the position alone. A target past the end of the stream is allowed; Read
    // then returns 0 bytes.
    if ((move < 0 && base + move < 0) || (move > 0 && move > INT64_MAX - base))
      return STG_E_INVALIDFUNCTION;
    pos_ = static_cast<std::uint64_t>(base + move);
    if (new_position) *new_position = pos_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (!doc_->Holds(id_, serial_)) return STG_E_REVERTED;
    if (!CanWrite()) return STG_E_ACCESSDENIED;
    return doc_->cf->SetStreamSize(id_, size);
  }

  // Copies from the current position through Read and the target's Write, so both streams'
  // positions move. It stops at the end of the source, so a cb larger than the rest copies just
  // what is there.
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override {
    if (read) *read = 0;
    if (written) *written = 0;
    if (!doc_->Holds(id_, serial_)) return STG_E_REVERTED;
    if (!target) return STG_E_INVALIDPOINTER;
    std::vector<unsigned char> buf(65536);
    std::uint64_t total_read = 0, total_written = 0;
    HRESULT hr = S_OK;
    while (total_read < cb) {
      ULONG got = 0, put = 0;
      const ULONG want = static_cast<ULONG>(std::min<std::uint64_t>(buf.size(), cb - total_read));
      if (FAILED(hr = Read(buf.data(), want, &got)) || got == 0) break;
      total_read += got;
      hr = target->Write(buf.data(), got, &put);
      total_written += put;
      // A target that takes fewer bytes than offered without failing ends the copy with S_OK; the
      // caller sees it as *written below *read. Both totals are reported after a failure too.
      if (FAILED(hr) || put < got) break;
    }
    if (read) *read = total_read;
    if (written) *written = total_written;
    return FAILED(hr) ? hr : S_OK;
  }

  // Written data is already in the file's transaction, so this only tells whether the object still
  // holds its element. Making the data durable takes a Commit on the root storage.
  HRESULT Commit(DWORD) override { return doc_->Holds(id_, serial_) ? S_OK : STG_E_REVERTED; }
  HRESULT Revert() override { return S_OK; }

  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    if (!doc_->Holds(id_, serial_)) return STG_E_REVERTED;
    const DirEntry& e = doc_->cf->entry(id_);
    FillStat(e, e.name, mode_, flags, stat);
    return S_OK;
  }

  HRESULT Clone(IStream** out) override {
    if (out) *out = nullptr;
    return STG_E_UNIMPLEMENTEDFUNCTION;
  }

 protected:
  void OnLastRelease() override {
    // The serial is checked because the entry may have a new holder by now; erasing by id alone
    // would revert that object.
    if (doc_->Holds(id_, serial_)) doc_->holders.erase(id_);
  }

 private:
  bool CanWrite() const { return doc_->writable && WantsWrite(mode_); }

  std::shared_ptr<Document> doc_;
  std::uint32_t id_;
  std::uint64_t serial_;
  DWORD mode_;
  std::uint64_t pos_ = 0;
};

// A storage object over one entry of the tree. Objects opened below it share the Document and do
// not depend on this object, so releasing a sub-storage leaves them working; releasing the root
// reverts them all.
class StorageImpl : public RefCounted<IStorage> {
 public:
  StorageImpl(std::shared_ptr<Document> doc, std::uint32_t id, DWORD mode)
      : doc_(std::move(doc)), id_(id), serial_(doc_->Hold(id)), mode_(mode) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out && iid == kIidStorageImpl) {
      *out = this;  // no reference: only used while the caller holds one
      return S_OK;
    }
    return Answer(iid, IID_IStorage, out);
  }

  // CreateElement does the checks and adds the entry; the object made from its id then registers
  // as the holder. On failure *out is not written, so callers go by the result. The other calls
  // that create or open an element follow the same pattern.
  HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** out) override {
    std::uint32_t id;
    HRESULT hr = CreateElement(name, mode, gvx::storage::kTypeStream, &id);
    if (FAILED(hr)) return hr;
    *out = new StreamImpl(doc_, id, mode);
    return S_OK;
  }

  HRESULT OpenStream(LPCOLESTR name, void*, DWORD mode, DWORD, IStream** out) override {
    std::uint32_t id;
    HRESULT hr = OpenElement(name, mode, gvx::storage::kTypeStream, &id);
    if (FAILED(hr)) return hr;
    *out = new StreamImpl(doc_, id, mode);
    return S_OK;
  }

  // OpenStream and Read from the start in one step, with no stream object: the same refusals.
  HRESULT ReadStream(LPCOLESTR name, void* buf, ULONG cb, ULONG* read, std::uint64_t* size) {
    std::uint32_t id;
    HRESULT hr = OpenElement(name, STGM_READ, gvx::storage::kTypeStream, &id);
    if (FAILED(hr)) return hr;
    if (!buf && cb) return STG_E_INVALIDPOINTER;
    const std::uint64_t whole = doc_->cf->entry(id).size;
    const ULONG n = static_cast<ULONG>(std::min<std::uint64_t>(cb, whole));
    hr = doc_->cf->ReadStream(id, 0, buf, n);
    if (FAILED(hr)) return hr;
    if (read) *read = n;
    if (size) *size = whole;
    return S_OK;
  }

  HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStorage** out) override {
    std::uint32_t id;
    HRESULT hr = CreateElement(name, mode, gvx::storage::kTypeStorage, &id);
    if (FAILED(hr)) return hr;
    *out = new StorageImpl(doc_, id, mode);
    return S_OK;
  }

  HRESULT OpenStorage(LPCOLESTR name, IStorage*, DWORD mode, SNB, DWORD, IStorage** out) override {
    std::uint32_t id;
    HRESULT hr = OpenElement(name, mode, gvx::storage::kTypeStorage, &id);
    if (FAILED(hr)) return hr;
    *out = new StorageImpl(doc_, id, mode);
    return S_OK;
  }

  HRESULT CopyTo(DWORD, const IID*, SNB exclude, IStorage* target) override {
    if (!Valid()) return STG_E_REVERTED;
    if (!target) return STG_E_INVALIDPOINTER;
    void* impl = nullptr;
    // The private IID tells whether the target is a StorageImpl, whose Document can be compared
    // with this one. For a target that does not answer to it, the check is skipped.
    if (SUCCEEDED(target->QueryInterface(kIidStorageImpl, &impl))) {
      auto* t = static_cast<StorageImpl*>(impl);
      // Walks from the target up through its parents to the top. Meeting this storage's id on the
      // way means the target is this storage or lies inside it.
      if (t->doc_ == doc_) {
        // Copying a storage into itself or below itself would never end.
        for (std::uint32_t x = t->id_; x != kNoStream; x = doc_->cf->parent(x)) {
          if (x == id_) return STG_E_ACCESSDENIED;
        }
      }
    }
    return CopyContents(exclude, target);
  }

  HRESULT MoveElementTo(LPCOLESTR, IStorage*, LPCOLESTR, DWORD) override {
    return STG_E_UNIMPLEMENTEDFUNCTION;
  }

  // On a sub-storage, or on a root opened for reading, this answers S_OK without writing anything.
  // Callers who need the data on disk must commit the root.
  HRESULT Commit(DWORD) override {
    if (!Valid()) return STG_E_REVERTED;
    // Sub-storages are direct: the file's transaction is the root's.
    if (id_ != CompoundFile::kRootId || !CanWrite()) return S_OK;
    return doc_->cf->Commit();
  }

  // Only reports whether the storage is still valid. Changes stay in the transaction until the
  // root commits them or is released.
  HRESULT Revert() override { return Valid() ? S_OK : STG_E_REVERTED; }

  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!Valid()) return STG_E_REVERTED;
    auto items = std::make_shared<std::vector<EnumImpl::Item>>();
    for (std::uint32_t id : doc_->cf->Children(id_)) {
      const DirEntry& e = doc_->cf->entry(id);
      EnumImpl::Item item;
      item.name = e.name;
      // The name is kept in item.name instead of the stat, so the list owns no raw string and Next
      // can give each caller a separate copy.
      FillStat(e, e.name, 0, STATFLAG_NONAME, &item.stat);
      items->push_back(std::move(item));
    }
    *out = new EnumImpl(std::move(items));
    return S_OK;
  }

  HRESULT DestroyElement(LPCOLESTR name) override {
    std::u16string_view n;
    HRESULT hr = CheckName(name, &n);
    if (FAILED(hr)) return hr;
    if (!Valid()) return STG_E_REVERTED;
    if (!CanWrite()) return STG_E_ACCESSDENIED;
    const std::uint32_t id = doc_->cf->Find(id_, n);
    if (id == kNoStream) return STG_E_FILENOTFOUND;
    // The holds go before the entries do, because Subtree can only list the ids while the element
    // is still in the tree. Objects open on any of them answer STG_E_REVERTED from here on; unlike
    // replacing an element with STGM_CREATE, destroying one is not refused because it is open.
    for (std::uint32_t x : doc_->cf->Subtree(id)) doc_->holders.erase(x);
    return doc_->cf->RemoveEntry(id);
  }

  HRESULT RenameElement(LPCOLESTR old_name, LPCOLESTR new_name) override {
    std::u16string_view from, to;
    HRESULT hr = CheckName(old_name, &from);
    if (SUCCEEDED(hr)) hr = CheckName(new_name, &to);
    if (FAILED(hr)) return hr;
    if (!Valid()) return STG_E_REVERTED;
    if (!CanWrite()) return STG_E_ACCESSDENIED;
    const std::uint32_t id = doc_->cf->Find(id_, from);
    if (id == kNoStream) return STG_E_FILENOTFOUND;
    const std::uint32_t clash = doc_->cf->Find(id_, to);
    // The entry may clash with itself, when the new name compares equal to the old one; that is a
    // valid rename.
    if (clash != kNoStream && clash != id) return STG_E_FILEALREADYEXISTS;
    // An element that some object holds open keeps its name until that object is released.
    if (doc_->holders.count(id)) return STG_E_ACCESSDENIED;
    return doc_->cf->RenameEntry(id, to);
  }

  // A null name means this storage itself. The access time parameter is ignored.
  HRESULT SetElementTimes(LPCOLESTR name, const FILETIME* ctime, const FILETIME*,
                          const FILETIME* mtime) override {
    if (!Valid()) return STG_E_REVERTED;
    if (!CanWrite()) return STG_E_ACCESSDENIED;
    std::uint32_t id = id_;
    if (name) {
      std::u16string_view n;
      HRESULT hr = CheckName(name, &n);
      if (FAILED(hr)) return hr;
      id = doc_->cf->Find(id_, n);
      if (id == kNoStream) return STG_E_FILENOTFOUND;
    }
    std::uint64_t c = ctime ? FromFiletime(*ctime) : 0, m = mtime ? FromFiletime(*mtime) : 0;
    // The 0 in c or m is only filler: a null pointer tells SetTimes that the caller gave no such
    // time, so a missing time is not passed on as zero.
    doc_->cf->SetTimes(id, ctime ? &c : nullptr, mtime ? &m : nullptr);
    return S_OK;
  }

  HRESULT SetClass(REFCLSID clsid) override {
    if (!Valid()) return STG_E_REVERTED;
    if (!CanWrite()) return STG_E_ACCESSDENIED;
    doc_->cf->SetClass(id_, clsid);
    return S_OK;
  }

  HRESULT SetStateBits(DWORD bits, DWORD mask) override {
    if (!Valid()) return STG_E_REVERTED;
    if (!CanWrite()) return STG_E_ACCESSDENIED;
    doc_->cf->SetStateBits(id_, bits, mask);
    return S_OK;
  }

  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    if (!Valid()) return STG_E_REVERTED;
    const DirEntry& e = doc_->cf->entry(id_);
    const bool root = id_ == CompoundFile::kRootId;
    // The root of a file opened by path reports that path as its name. A root on a byte array has
    // no display name and reports the name stored in its entry.
    FillStat(e, root && !doc_->display_name.empty() ? doc_->display_name : e.name, mode_, flags,
             stat);
    return S_OK;
  }

 protected:
  void OnLastRelease() override {
    // Releasing the root ends the file for everyone: objects still open keep the Document alive
    // but are reverted. A sub-storage gives up its own hold and nothing else, and only while its
    // serial still matches.
    if (id_ == CompoundFile::kRootId) {
      doc_->Close();
    } else if (doc_->Holds(id_, serial_)) {
      doc_->holders.erase(id_);
    }
  }

 private:
  bool Valid() const { return doc_->Holds(id_, serial_); }
  bool CanWrite() const { return doc_->writable && WantsWrite(mode_); }

  // Shared by CreateStream and CreateStorage. Both the name and the access bits are judged before
  // the state of this storage, so a bad argument is reported even on a reverted object.
  HRESULT CreateElement(LPCOLESTR name, DWORD mode, std::uint8_t type, std::uint32_t* id) {
    std::u16string_view n;
    HRESULT hr = CheckName(name, &n);
    if (FAILED(hr)) return hr;
    if ((mode & kAccessMask) == kAccessMask) return STG_E_INVALIDFLAG;
    if (!Valid()) return STG_E_REVERTED;
    if (!CanWrite()) return STG_E_ACCESSDENIED;
    const std::uint32_t old = doc_->cf->Find(id_, n);
    if (old != kNoStream) {
      if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
      // With STGM_CREATE the old element goes away with everything below it, whatever its type.
      // The whole subtree is checked for holders before anything is removed, so a refusal leaves
      // the file unchanged.
      for (std::uint32_t x : doc_->cf->Subtree(old)) {
        if (doc_->holders.count(x)) return STG_E_ACCESSDENIED;
      }
      if (FAILED(hr = doc_->cf->RemoveEntry(old))) return hr;
    }
    return doc_->cf->AddEntry(id_, n, type, id);
  }

  HRESULT OpenElement(LPCOLESTR name, DWORD mode, std::uint8_t type, std::uint32_t* id) {
    std::u16string_view n;
    HRESULT hr = CheckName(name, &n);
    if (FAILED(hr)) return hr;
    if ((mode & kAccessMask) == kAccessMask) return STG_E_INVALIDFLAG;
    if (!Valid()) return STG_E_REVERTED;
    const std::uint32_t found = doc_->cf->Find(id_, n);
    // An element of the other type counts as not found: opening a storage as a stream gives
    // STG_E_FILENOTFOUND.
    if (found == kNoStream || doc_->cf->entry(found).type != type) return STG_E_FILENOTFOUND;
    // Write access has to come from above: an element can be opened for writing only if this
    // storage was, and the file too.
    if (WantsWrite(mode) && !CanWrite()) return STG_E_ACCESSDENIED;
    // An element has one holder at a time, so a second open is refused even when both only read.
    if (doc_->holders.count(found)) return STG_E_ACCESSDENIED;
    *id = found;
    return S_OK;
  }

  // Copies breadth first, so that deep nesting costs no stack.
  HRESULT CopyContents(SNB exclude, IStorage* target) {
    // STGM_CREATE makes an element of the same name in the target be replaced instead of failing
    // the copy.
    const DWORD kMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    struct Job {
      std::uint32_t src;
      IStorage* dst;
    };
    // Each queued job owns one reference to its dst. Sub-storages bring theirs from CreateStorage,
    // and the AddRef below gives the caller's target one as well, so the loop can release every
    // dst in the same way.
    std::deque<Job> jobs = {{id_, target}};
    target->AddRef();
    std::vector<unsigned char> buf(65536);
    HRESULT hr = S_OK;
    while (!jobs.empty()) {
      Job job = jobs.front();
      jobs.pop_front();
      for (std::uint32_t child : doc_->cf->Children(job.src)) {
        // A stream copy that fails still runs on to its Release, and the failure is caught here
        // before the next child is started.
        if (FAILED(hr)) break;
        const DirEntry& e = doc_->cf->entry(child);
        // The exclude list applies to the direct children of the copied storage only; an element
        // of the same name deeper down is copied.
        if (job.src == id_ && exclude) {
          bool skip = false;
          for (SNB p = exclude; *p && !skip; ++p)
            skip = gvx::storage::CompareNames(*p, e.name) == 0;
          if (skip) continue;
        }
        // The name is copied here and the size is looked up again after the create, so neither
        // relies on e once the target, which may lie in the same Document, has gained an entry.
        const std::u16string name = e.name;
        if (e.type == gvx::storage::kTypeStream) {
          IStream* out = nullptr;
          if (FAILED(hr = job.dst->CreateStream(name.c_str(), kMode, 0, 0, &out))) break;
          const std::uint64_t size = doc_->cf->entry(child).size;
          // The full length is set first, then filled in pieces of at most 65536 bytes. Example:
          // 150000 bytes go as 65536, 65536 and 18928.
          hr = out->SetSize(size);
          for (std::uint64_t off = 0; SUCCEEDED(hr) && off < size;) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), size - off));
            ULONG put = 0;
            if (FAILED(hr = doc_->cf->ReadStream(child, off, buf.data(), n))) break;
            hr = out->Write(buf.data(), static_cast<ULONG>(n), &put);
            // A write that succeeds but takes fewer bytes would leave a hole in the copy, so it is
            // turned into an error.
            if (SUCCEEDED(hr) && put != n) hr = STG_E_WRITEFAULT;
            off += n;
          }
          out->Release();
        } else {
          IStorage* sub = nullptr;
          if (FAILED(hr = job.dst->CreateStorage(name.c_str(), kMode, 0, 0, &sub))) break;
          jobs.push_back({child, sub});
        }
      }
      // The class and state bits are set after the children were handled, and for the top storage
      // they replace those of the caller's target. The mask 0xFFFFFFFF covers every bit.
      const DirEntry& self = doc_->cf->entry(job.src);
      if (SUCCEEDED(hr)) hr = job.dst->SetClass(self.clsid);
      if (SUCCEEDED(hr)) hr = job.dst->SetStateBits(self.state_bits, 0xFFFFFFFF);
      job.dst->Release();
      if (FAILED(hr)) break;
    }
    // After a failure, jobs still in the queue own their references and give them up here; after
    // success the queue is empty.
    for (Job& j : jobs) j.dst->Release();
    return hr;
  }

  std::shared_ptr<Document> doc_;
  std::uint32_t id_;
  std::uint64_t serial_;
  DWORD mode_;
};

// A byte array in memory that grows on demand. It starts as a copy, so the caller's buffer may go
// away once the object exists, and later writes do not reach that buffer. A null data pointer
// gives an empty array whatever the size says.
class MemoryLockBytes : public RefCounted<ILockBytes> {
 public:
  MemoryLockBytes(const void* data, std::size_t size)
      : bytes_(static_cast<const unsigned char*>(data),
               static_cast<const unsigned char*>(data) + (data ? size : 0)) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer(iid, IID_ILockBytes, out);
  }
  HRESULT ReadAt(ULARGE_INTEGER offset, void* buf, ULONG cb, ULONG* read) override {
    ULONG n = 0;
    // An offset at or past the end reads 0 bytes with S_OK; the test also keeps the subtraction
    // from wrapping.
    if (offset < bytes_.size())
      n = static_cast<ULONG>(std::min<std::uint64_t>(cb, bytes_.size() - offset));
    if (n) std::memcpy(buf, bytes_.data() + offset, n);
    if (read) *read = n;
    return S_OK;
  }
  HRESULT WriteAt(ULARGE_INTEGER offset, const void* buf, ULONG cb, ULONG* written) override {
    if (written) *written = 0;
    // Offsets above 2^40 are refused, which also keeps offset + cb far from overflow, as cb has
    // only 32 bits.
    if (offset > (std::uint64_t{1} << 40)) return STG_E_MEDIUMFULL;
    // resize fills a gap with zeros. Example: writing 4 bytes at offset 20 into a 10-byte array
    // makes it 24 bytes long, with bytes 10 to 19 zero.
    if (offset + cb > bytes_.size()) bytes_.resize(offset + cb);
    if (cb) std::memcpy(bytes_.data() + offset, buf, cb);
    if (written) *written = cb;
    return S_OK;
  }
  HRESULT Flush() override { return S_OK; }
  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (size > (std::uint64_t{1} << 40)) return STG_E_MEDIUMFULL;
    bytes_.resize(size);
    return S_OK;
  }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize = bytes_.size();
    return S_OK;
  }

 private:
  std::vector<unsigned char> bytes_;
};

// Turns UTF-8 into UTF-16 for the display name. Each lead byte picks the sequence length, and the
// bounds tests keep the reads inside the string. Example: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
// Input is not validated, but len is at least 1, so the loop moves forward on malformed text too.
std::u16string Widen(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = c;
    std::size_t len = 1;
    if (c >= 0xF0 && i + 3 < utf8.size()) {
      cp = ((c & 7u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) |
           (utf8[i + 3] & 0x3Fu);
      len = 4;
    } else if (c >= 0xE0 && i + 2 < utf8.size()) {
      cp = ((c & 0xFu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
      len = 3;
    } else if (c >= 0xC0 && i + 1 < utf8.size()) {
      cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
      len = 2;
    }
    // Characters above 0xFFFF need a surrogate pair. Example: 0x1F600 less 0x10000 is 0xF600; its
    // upper bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

// The root storage becomes the sole owner of the new Document, and the returned pointer carries
// the one reference the caller must release.
IStorage* NewRoot(std::unique_ptr<CompoundFile> cf, bool writable, std::u16string name,
                  DWORD mode) {
  auto doc = std::make_shared<Document>();
  doc->cf = std::move(cf);
  doc->writable = writable;
  doc->display_name = std::move(name);
  return new StorageImpl(std::move(doc), CompoundFile::kRootId, mode);
}

HRESULT OpenFailure(FsStatus st, bool creating) {
  // When creating, a missing file would simply have been made, so "not found" means that the
  // folder is missing.
  if (st == FsStatus::kNotFound) return creating ? STG_E_PATHNOTFOUND : STG_E_FILENOTFOUND;
  return gvx::storage::ResultFromFs(st, STG_E_READFAULT);
}

// Create and open must build the same name, or a journal left by a dead writer would not be found.
// Example: "a.doc" gives "a.doc-journal".
std::string JournalPath(const std::string& path) { return path + "-journal"; }

}  // namespace

HRESULT StgCreateDocfileOn(FileSystem* fs, const char* path, DWORD mode, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!path || !*path) return STG_E_INVALIDNAME;
  if ((mode & kAccessMask) == kAccessMask) return STG_E_INVALIDFLAG;
  if (!WantsWrite(mode)) return STG_E_INVALIDFLAG;
  const bool replace = (mode & STGM_CREATE) != 0;
  std::unique_ptr<gvx::storage::File> file;
  // Replacing opens the existing file without cutting it, so its content is still intact if the
  // lock below is refused. The new content then goes through the pager like any other change, and
  // the old state can be rolled back until the commit.
  FsStatus st = fs->Open(path, gvx::storage::OpenAccess::kReadWrite,
                         replace ? gvx::storage::OpenDisposition::kOpenOrCreate
                                 : gvx::storage::OpenDisposition::kCreateNew,
                         &file);
  if (st != FsStatus::kOk) return OpenFailure(st, true);
  if ((st = file->Lock(gvx::storage::LockKind::kExclusive)) != FsStatus::kOk) {
    return gvx::storage::ResultFromFs(st);
  }
  auto pager = std::make_unique<Pager>(std::move(file), fs, JournalPath(path), true);
  std::unique_ptr<CompoundFile> cf;
  HRESULT hr = pager->Open();
  if (SUCCEEDED(hr)) hr = CompoundFile::Create(std::move(pager), &cf);
  // Committed at once, so a complete, empty compound file is in place before the caller gets the
  // root.
  if (SUCCEEDED(hr)) hr = cf->Commit();
  if (FAILED(hr)) {
    // Closing comes first: it ends the pager's work on the file and its journal before the path is
    // removed. With STGM_CREATE the file may have existed before this call, so it is kept.
    cf.reset();
    // A file this call made and could not finish is taken away again.
    if (!replace) fs->Remove(path);
    return hr;
  }
  *out = NewRoot(std::move(cf), true, Widen(path), mode);
  return S_OK;
}

// Opens in four steps: lock the file, let a reader deal with a dead writer's journal, open the
// pager, and read the compound file. *set_aside is cleared at the start and filled only on
// success.
HRESULT StgOpenStorageOn(FileSystem* fs, const char* path, DWORD mode, IStorage** out,
                         std::string* set_aside) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (set_aside) set_aside->clear();
  if (!path || !*path) return STG_E_INVALIDNAME;
  if ((mode & kAccessMask) == kAccessMask) return STG_E_INVALIDFLAG;
  const bool writable = WantsWrite(mode);
  using gvx::storage::LockKind;
  using gvx::storage::OpenAccess;
  using gvx::storage::OpenDisposition;
  std::unique_ptr<gvx::storage::File> file;
  FsStatus st = fs->Open(path, writable ? OpenAccess::kReadWrite : OpenAccess::kRead,
                         OpenDisposition::kOpenExisting, &file);
  if (st != FsStatus::kOk) return OpenFailure(st, false);
  // One writer or several readers: a writer's exclusive lock conflicts with every other open,
  // while readers share theirs.
  if ((st = file->Lock(writable ? LockKind::kExclusive : LockKind::kShared)) != FsStatus::kOk)
    return gvx::storage::ResultFromFs(st);
  const std::string journal = JournalPath(path);
  std::string aside;
  bool there = false;
  if (!writable && fs->Exists(journal, &there) == FsStatus::kOk && there) {
    // A reader changes the file only to put back a transaction that died in it; any other
    // journal leaves what it reads as it is, and the next writer deals with it.
    Pager::JournalVerdict verdict = Pager::JournalVerdict::kNone;
    HRESULT hr = Pager::InspectJournal(fs, file.get(), journal, &verdict);
    if (FAILED(hr)) return hr;
    if (verdict == Pager::JournalVerdict::kRollBack) {
      // A writer died mid-transaction. A reader may put the file back only while no one else
      // has it open; otherwise it would read a half-written file.
      file->Lock(LockKind::kNone);
      // The shared lock had to be dropped because it belongs to another open of the same file and
      // would conflict with the exclusive lock that rw needs.
      std::unique_ptr<gvx::storage::File> rw;
      st = fs->Open(path, OpenAccess::kReadWrite, OpenDisposition::kOpenExisting, &rw);
      // Lack of write permission gets its own result, so the caller can tell that the file needs
      // recovery by someone who may write it, and not that reading was denied.
      if (st == FsStatus::kAccessDenied) return STG_E_JOURNALNEEDSWRITE;
      if (st != FsStatus::kOk) return OpenFailure(st, false);
      if ((st = rw->Lock(LockKind::kExclusive)) != FsStatus::kOk)
        return gvx::storage::ResultFromFs(st);
      // No lock was held for a moment, so another process may have changed the file or the
      // journal. With own false the journal is judged again under the exclusive lock instead of
      // relying on the earlier verdict.
      hr = Pager::RollbackHotJournal(fs, rw.get(), journal, false, &aside);
      // Closing rw gives up the exclusive lock; otherwise the shared lock requested below would
      // conflict with it.
      rw.reset();
      if (hr == STG_E_ACCESSDENIED) return STG_E_JOURNALNEEDSWRITE;
      if (FAILED(hr)) return hr;
      if ((st = file->Lock(LockKind::kShared)) != FsStatus::kOk)
        return gvx::storage::ResultFromFs(st);
    }
  }
  auto pager = std::make_unique<Pager>(std::move(file), fs, journal, writable);
  HRESULT hr = pager->Open();
  // A writer's pager sets a foreign journal aside during Open. The path is taken here because the
  // pager is moved into the compound file next.
  if (writable) aside = pager->set_aside_journal();
  std::unique_ptr<CompoundFile> cf;
  if (SUCCEEDED(hr)) hr = CompoundFile::Open(std::move(pager), &cf);
  if (FAILED(hr)) return hr;
  *out = NewRoot(std::move(cf), writable, Widen(path), mode);
  if (set_aside) *set_aside = aside;
  // STG_S_JOURNALSETASIDE is a success and *out is valid, so callers must test with SUCCEEDED and
  // not compare with S_OK.
  return aside.empty() ? S_OK : STG_S_JOURNALSETASIDE;
}

HRESULT StgCreateDocfile(const char* path, DWORD mode, DWORD, IStorage** out) {
  return StgCreateDocfileOn(gvx::storage::PosixFileSystem(), path, mode, out);
}

HRESULT StgOpenStorage(const char* path, IStorage*, DWORD mode, SNB, DWORD, IStorage** out) {
  return StgOpenStorageOn(gvx::storage::PosixFileSystem(), path, mode, out);
}

// Compares the first eight bytes only and takes no lock. "No" is S_FALSE, which is a success code
// too, so callers must compare with S_OK. A file shorter than eight bytes is a "no", not an error.
HRESULT StgIsStorageFile(const char* path) {
  if (!path) return STG_E_INVALIDPOINTER;
  std::unique_ptr<gvx::storage::File> file;
  FsStatus st = gvx::storage::PosixFileSystem()->Open(
      path, gvx::storage::OpenAccess::kRead, gvx::storage::OpenDisposition::kOpenExisting, &file);
  if (st != FsStatus::kOk) return OpenFailure(st, false);
  static const unsigned char kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  unsigned char head[8];
  std::size_t got = 0;
  if (file->ReadAt(0, head, 8, &got) != FsStatus::kOk) return STG_E_READFAULT;
  return got == 8 && std::memcmp(head, kSig, 8) == 0 ? S_OK : S_FALSE;
}

HRESULT GetClassFile(const char* path, CLSID* clsid) {
  if (!clsid) return STG_E_INVALIDPOINTER;
  *clsid = CLSID_NULL;
  IStorage* stg = nullptr;
  // This is a full open: it needs the shared lock, fails while a writer has the file, and may
  // first roll back what a dead writer left. On failure *clsid stays CLSID_NULL.
  HRESULT hr = StgOpenStorage(path, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &stg);
  if (FAILED(hr)) return hr;
  hr = ReadClassStg(stg, clsid);
  stg->Release();
  return hr;
}

HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD, IStorage** out) {
  if (!out || !bytes) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if ((mode & kAccessMask) == kAccessMask || !WantsWrite(mode)) return STG_E_INVALIDFLAG;
  // With no file system the pager keeps no journal, and changes stay in memory until a commit
  // writes them to the byte array.
  auto pager = std::make_unique<Pager>(gvx::storage::NewLockBytesFile(bytes), nullptr, "", true);
  std::unique_ptr<CompoundFile> cf;
  HRESULT hr = pager->Open();
  if (SUCCEEDED(hr)) hr = CompoundFile::Create(std::move(pager), &cf);
  if (SUCCEEDED(hr)) hr = cf->Commit();
  if (FAILED(hr)) return hr;
  *out = NewRoot(std::move(cf), true, u"", mode);
  return S_OK;
}

// The same path as opening by name, without the journal handling. No lock is taken here, so the
// caller must keep a writer apart from other users of the same array.
HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage*, DWORD mode, SNB, DWORD,
                                   IStorage** out) {
  if (!out || !bytes) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if ((mode & kAccessMask) == kAccessMask) return STG_E_INVALIDFLAG;
  const bool writable = WantsWrite(mode);
  auto pager =
      std::make_unique<Pager>(gvx::storage::NewLockBytesFile(bytes), nullptr, "", writable);
  std::unique_ptr<CompoundFile> cf;
  HRESULT hr = pager->Open();
  if (SUCCEEDED(hr)) hr = CompoundFile::Open(std::move(pager), &cf);
  if (FAILED(hr)) return hr;
  *out = NewRoot(std::move(cf), writable, u"", mode);
  return S_OK;
}

HRESULT CreateMemoryLockBytes(const void* data, std::size_t size, ILockBytes** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = new MemoryLockBytes(data, size);
  return S_OK;
}

HRESULT ReadClassStg(IStorage* storage, CLSID* clsid) {
  if (!storage || !clsid) return STG_E_INVALIDPOINTER;
  STATSTG st;
  // Asking for no name means that there is no string to free afterwards.
  HRESULT hr = storage->Stat(&st, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  *clsid = st.clsid;
  return S_OK;
}

HRESULT WriteClassStg(IStorage* storage, REFCLSID clsid) {
  if (!storage) return STG_E_INVALIDPOINTER;
  return storage->SetClass(clsid);
}

// Reads the text form of a class id, with hex digits in either case. The result is assigned only
// at the end, so any bad character leaves *clsid at CLSID_NULL.
HRESULT CLSIDFromString(const char* text, CLSID* clsid) {
  if (!clsid) return STG_E_INVALIDPOINTER;
  *clsid = CLSID_NULL;
  // {8-4-4-4-12}: 38 characters.
  static const int kGroups[] = {8, 4, 4, 4, 12};
  // The exact length is what keeps the unchecked steps of p below inside the text.
  if (!text || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}') return E_INVALIDARG;
  unsigned char bytes[16];
  int b = 0;
  const char* p = text + 1;
  for (int g = 0; g < 5; ++g) {
    // Two digits make one byte, so the groups yield 4, 2, 2, 2 and 6 bytes, 16 in all.
    for (int i = 0; i < kGroups[g]; i += 2) {
      int v = 0;
      for (int k = 0; k < 2; ++k) {
        const char c = *p++;
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return E_INVALIDARG;
        v = v * 16 + d;
      }
      bytes[b++] = static_cast<unsigned char>(v);
    }
    // A dash follows each of the first four groups; after the fifth comes the closing brace, which
    // was checked above.
    if (g < 4 && *p++ != '-') return E_INVALIDARG;
  }
  CLSID id;
  // The first three groups are numbers written with the highest byte first: "0000000C" is read as
  // 00 00 00 0C and gives Data1 = 0xC. The last eight bytes are kept in text order. bytes[0] is
  // widened to unsigned first, because shifting a value of 0x80 or more by 24 would not fit a
  // signed int.
  id.Data1 = (std::uint32_t{bytes[0]} << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
  id.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  id.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(id.Data4, bytes + 8, 8);
  *clsid = id;
  return S_OK;
}

// Reads a stream from its start without creating a stream object. It works only on storages made
// here; for another implementation it answers E_NOINTERFACE, and the caller can use OpenStream and
// Read instead.
HRESULT Stg_ReadStream(IStorage* storage, LPCOLESTR name, void* buf, ULONG cb, ULONG* read,
                       std::uint64_t* size) {
  if (read) *read = 0;
  if (size) *size = 0;
  if (!storage) return STG_E_INVALIDPOINTER;
  void* impl = nullptr;
  // The private IID adds no reference, so there is no Release to match it. The pointer it gives
  // was stored as a StorageImpl, which makes the cast below valid.
  if (FAILED(storage->QueryInterface(kIidStorageImpl, &impl)) || impl == nullptr) {
    return E_NOINTERFACE;
  }
  return static_cast<StorageImpl*>(impl)->ReadStream(name, buf, cb, read, size);
}
