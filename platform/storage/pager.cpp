#include "platform/storage/pager.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "platform/le_bytes.h"

namespace gvx::storage {

namespace {

// Journal layout (little-endian):
//   header, at 0:
//     0  8 bytes  magic "GVXJRNL2"
//     8  u32      page size (4096)
//    12  u32      salt, new for every journal, mixed into every checksum
//    16  u64      size of the file at the last commit
//    24  u32      stamp of the transaction, which it puts into the file's signature
//    28  u32      0
//    32  u64      digest of the file's first sector (up to 512 bytes) at the last commit
//    40  u64      checksum of bytes 0-39
//   records, from 48, one per page, in the order they were journaled:
//     0  u64      page number
//     8  u64      checksum of the salt, the page number and the data
//    16  4096     the page's bytes as of the last commit
constexpr unsigned char kMagic[8] = {'G', 'V', 'X', 'J', 'R', 'N', 'L', '2'};
constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kRecordHead = 16;
constexpr std::size_t kRecordSize = kRecordHead + Pager::kPageSize;
constexpr std::size_t kRecordsPerWrite = 256;

std::uint64_t Checksum(std::uint64_t seed, const unsigned char* p, std::size_t n) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = seed ^ (n * kMul);
  for (; n >= 8; p += 8, n -= 8) {
    h = (h ^ Le_Get64(p)) * kMul;
    h ^= h >> 29;
  }
  for (; n > 0; ++p, --n) h = (h ^ *p) * kMul;
  return h ^ (h >> 32);
}

std::uint64_t RecordChecksum(std::uint32_t salt, std::uint64_t page, const unsigned char* data) {
  return Checksum(Checksum(salt, reinterpret_cast<const unsigned char*>("page"), 4) ^ page, data,
                  Pager::kPageSize);
}

std::uint64_t SectorDigest(const unsigned char* sector, std::size_t n) {
  return Checksum(Checksum(0, reinterpret_cast<const unsigned char*>("sector"), 6), sector, n);
}

struct JournalHead {
  std::uint32_t salt = 0;
  std::uint64_t committed = 0;
  std::uint32_t stamp = 0;
  std::uint64_t digest = 0;
};

enum class HeadKind { kNone, kOurs, kOtherFormat };

HeadKind ParseHead(const unsigned char* head, std::size_t got, JournalHead* out) {
  if (got >= 8 && std::memcmp(head, kMagic, 7) == 0 && head[7] != kMagic[7]) {
    return HeadKind::kOtherFormat;  // a journal of this program, of a layout it cannot judge
  }
  if (got != kHeaderSize || std::memcmp(head, kMagic, 8) != 0 ||
      Le_Get32(head, 8) != Pager::kPageSize || Le_Get64(head, 40) != Checksum(0, head, 40)) {
    return HeadKind::kNone;  // never synced: the file was not touched
  }
  out->salt = Le_Get32(head, 12);
  out->committed = Le_Get64(head, 16);
  out->stamp = Le_Get32(head, 24);
  out->digest = Le_Get64(head, 32);
  return HeadKind::kOurs;
}

// Reads the file's first sector, zero-padded; *size is the file's size.
FsStatus ReadFirstSector(File* file, unsigned char* sector, std::uint64_t* size) {
  std::memset(sector, 0, Pager::kStampSector);
  FsStatus st = file->Size(size);
  if (st != FsStatus::kOk) return st;
  std::size_t got = 0;
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(*size, Pager::kStampSector));
  return file->ReadAt(0, sector, n, &got);
}

// A name beside the journal that nothing holds yet.
HRESULT SetAsideName(FileSystem* fs, const std::string& journal_path, std::string* out) {
  for (int k = 1; k < 10000; ++k) {
    std::string name = journal_path + ".set-aside";
    if (k > 1) {
      name += '-';
      name += std::to_string(k);
    }
    bool there = false;
    const FsStatus st = fs->Exists(name, &there);
    if (st != FsStatus::kOk) return ResultFromFs(st);
    if (!there) {
      *out = std::move(name);
      return S_OK;
    }
  }
  return STG_E_FILEALREADYEXISTS;
}

}  // namespace

Pager::Pager(std::unique_ptr<File> file, FileSystem* fs, std::string journal_path, bool writable)
    : file_(std::move(file)),
      fs_(fs),
      journal_path_(std::move(journal_path)),
      writable_(writable) {}

Pager::~Pager() {
  if (writable_ && (!dirty_.empty() || file_touched_ || journal_)) Rollback();
}

HRESULT Pager::Open() {
  if (writable_ && fs_ && !journal_path_.empty()) {
    HRESULT hr = RollbackHotJournal(fs_, file_.get(), journal_path_, false, &set_aside_);
    if (FAILED(hr)) return hr;
  }
  FsStatus st = file_->Size(&file_size_);
  if (st != FsStatus::kOk) return ResultFromFs(st, STG_E_READFAULT);
  size_ = valid_size_ = committed_size_ = file_size_;
  return S_OK;
}

HRESULT Pager::InspectJournal(FileSystem* fs, File* file, const std::string& journal_path,
                              JournalVerdict* verdict) {
  *verdict = JournalVerdict::kNone;
  std::unique_ptr<File> journal;
  FsStatus st = fs->Open(journal_path, OpenAccess::kRead, OpenDisposition::kOpenExisting, &journal);
  if (st == FsStatus::kNotFound) return S_OK;
  if (st != FsStatus::kOk) return ResultFromFs(st);
  unsigned char head[kHeaderSize];
  std::size_t got = 0;
  if (journal->ReadAt(0, head, sizeof head, &got) != FsStatus::kOk) return STG_E_READFAULT;
  JournalHead h;
  switch (ParseHead(head, got, &h)) {
    case HeadKind::kNone:
      return S_OK;
    case HeadKind::kOtherFormat:
      *verdict = JournalVerdict::kForeign;
      return S_OK;
    case HeadKind::kOurs:
      break;
  }
  unsigned char sector[kStampSector];
  std::uint64_t size = 0;
  if (ReadFirstSector(file, sector, &size) != FsStatus::kOk) return STG_E_READFAULT;
  if (size >= kStampOffset + 4 && Le_Get32(sector, kStampOffset) == h.stamp) {
    *verdict = JournalVerdict::kRollBack;
  } else if (size == h.committed &&
             SectorDigest(sector, static_cast<std::size_t>(
                                      std::min<std::uint64_t>(size, kStampSector))) == h.digest) {
    *verdict = JournalVerdict::kStale;
  } else {
    *verdict = JournalVerdict::kForeign;
  }
  return S_OK;
}

HRESULT Pager::RollbackHotJournal(FileSystem* fs, File* file, const std::string& journal_path,
                                  bool own, std::string* set_aside) {
  JournalVerdict verdict = JournalVerdict::kRollBack;
  if (!own) {
    HRESULT hr = InspectJournal(fs, file, journal_path, &verdict);
    if (FAILED(hr)) return hr;
  }
  if (verdict == JournalVerdict::kForeign) {
    // Not this file's: both stay as they are, the journal under a name of its own, so that
    // nothing the user may still need is lost.
    std::string name;
    HRESULT hr = SetAsideName(fs, journal_path, &name);
    if (FAILED(hr)) return hr;
    FsStatus st = fs->Rename(journal_path, name);
    if (st == FsStatus::kOk) st = fs->SyncDir(DirName(journal_path));
    if (st != FsStatus::kOk) return ResultFromFs(st);
    if (set_aside) *set_aside = name;
    return STG_S_JOURNALSETASIDE;
  }
  std::unique_ptr<File> journal;
  FsStatus st = fs->Open(journal_path, OpenAccess::kRead, OpenDisposition::kOpenExisting, &journal);
  if (st == FsStatus::kNotFound) return S_OK;
  if (st != FsStatus::kOk) return ResultFromFs(st);

  unsigned char head[kHeaderSize];
  std::size_t got = 0;
  st = journal->ReadAt(0, head, sizeof head, &got);
  if (st != FsStatus::kOk) return STG_E_READFAULT;
  JournalHead h;
  if (verdict == JournalVerdict::kRollBack && ParseHead(head, got, &h) == HeadKind::kOurs) {
    // The header was synced before the file was touched, so every valid record holds bytes of
    // the last commit; the first record that does not check out ends what was synced.
    const std::uint32_t salt = h.salt;
    const std::uint64_t committed = h.committed;
    // Every page of the committed file past the file's present end was journaled before the
    // file was cut, so a journal that claims more describes no file of ours.
    std::uint64_t file_size = 0, journal_size = 0;
    if (file->Size(&file_size) != FsStatus::kOk || journal->Size(&journal_size) != FsStatus::kOk)
      return STG_E_READFAULT;
    const std::uint64_t records = (journal_size - kHeaderSize) / kRecordSize;
    if (committed > file_size && (committed - file_size) / kPageSize > records)
      return STG_E_DOCFILECORRUPT;
    // The first page goes back last, and alone: until then the file keeps the stamp, so that
    // a rollback cut short is found and finished by the next open.
    std::vector<unsigned char> rec(kRecordSize), first_page;
    for (std::uint64_t off = kHeaderSize;; off += kRecordSize) {
      if (journal->ReadAt(off, rec.data(), rec.size(), &got) != FsStatus::kOk || got != kRecordSize)
        break;
      const std::uint64_t page = Le_Get64(rec.data());
      if (Le_Get64(rec.data(), 8) != RecordChecksum(salt, page, rec.data() + kRecordHead)) break;
      if (page >= (committed + kPageSize - 1) / kPageSize) break;
      if (page == 0) {
        first_page.assign(rec.begin() + kRecordHead, rec.end());
        continue;
      }
      st = file->WriteAt(page * kPageSize, rec.data() + kRecordHead, kPageSize);
      if (st != FsStatus::kOk) return ResultFromFs(st);
    }
    st = file->Truncate(committed);
    if (st == FsStatus::kOk) st = file->Sync();
    if (st == FsStatus::kOk && !first_page.empty()) {
      st = file->WriteAt(0, first_page.data(),
                         static_cast<std::size_t>(std::min<std::uint64_t>(committed, kPageSize)));
      if (st == FsStatus::kOk) st = file->Sync();
    }
    if (st != FsStatus::kOk) return ResultFromFs(st);
  }
  journal.reset();
  st = fs->Remove(journal_path);
  if (st != FsStatus::kOk && st != FsStatus::kNotFound) return ResultFromFs(st);
  st = fs->SyncDir(DirName(journal_path));
  return ResultFromFs(st);
}

HRESULT Pager::Broken(HRESULT hr) {
  if (broken_ == S_OK) broken_ = hr;
  return hr;
}

HRESULT Pager::LoadPage(std::uint64_t index, unsigned char* out) {
  std::memset(out, 0, kPageSize);
  const std::uint64_t off = index * kPageSize;
  if (off >= valid_size_) return S_OK;
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, valid_size_ - off));
  std::size_t got = 0;
  if (file_->ReadAt(off, out, n, &got) != FsStatus::kOk) return STG_E_READFAULT;
  return S_OK;  // a short read leaves zeros, as the file ended there
}

void Pager::WillRead(std::uint64_t offset, std::size_t n) {
  if (offset < valid_size_) file_->WillRead(offset, n);
}

HRESULT Pager::Read(std::uint64_t offset, void* buf, std::size_t n) {
  if (offset > size_ || n > size_ - offset) return STG_E_READFAULT;
  auto* out = static_cast<unsigned char*>(buf);
  const std::uint64_t end = offset + n;
  std::uint64_t pos = offset;
  while (pos < end) {
    const std::uint64_t index = pos / kPageSize;
    auto it = dirty_.lower_bound(index);
    if (it != dirty_.end() && it->first == index) {
      const std::size_t in_page = static_cast<std::size_t>(pos % kPageSize);
      const std::size_t chunk =
          static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize - in_page, end - pos));
      std::memcpy(out + (pos - offset), it->second.get() + in_page, chunk);
      pos += chunk;
      continue;
    }
    // A run of pages that only the file holds: one read.
    std::uint64_t run_end = end;
    if (it != dirty_.end()) run_end = std::min(run_end, it->first * kPageSize);
    const std::uint64_t file_end = std::min(run_end, std::max(pos, valid_size_));
    std::size_t got = 0;
    if (file_end > pos) {
      const std::size_t want = static_cast<std::size_t>(file_end - pos);
      if (file_->ReadAt(pos, out + (pos - offset), want, &got) != FsStatus::kOk)
        return STG_E_READFAULT;
    }
    std::memset(out + (pos - offset) + got, 0, static_cast<std::size_t>(run_end - pos) - got);
    pos = run_end;
  }
  return S_OK;
}

HRESULT Pager::Write(std::uint64_t offset, const void* data, std::size_t n) {
  if (!writable_) return STG_E_ACCESSDENIED;
  if (broken_ != S_OK) return broken_;
  if (n == 0) return S_OK;
  if (offset > (std::uint64_t{1} << 50) || n > (std::uint64_t{1} << 50)) return STG_E_MEDIUMFULL;
  const std::uint64_t end = offset + n;
  const std::uint64_t first = offset / kPageSize, last = (end - 1) / kPageSize;
  if (fs_ && !journal_path_.empty()) {
    std::size_t fresh = 0;
    for (std::uint64_t i = first; i <= last && fresh + dirty_.size() <= cache_limit_; ++i)
      fresh += dirty_.count(i) == 0;
    if (fresh + dirty_.size() > cache_limit_ && !dirty_.empty()) {
      HRESULT hr = Spill(0);
      if (FAILED(hr)) return hr;
    }
  }
  const auto* in = static_cast<const unsigned char*>(data);
  for (std::uint64_t i = first; i <= last; ++i) {
    const std::uint64_t page_start = i * kPageSize;
    const std::uint64_t from = std::max(offset, page_start);
    const std::uint64_t to = std::min(end, page_start + kPageSize);
    auto it = dirty_.find(i);
    if (it == dirty_.end()) {
      Page page(new unsigned char[kPageSize]);
      if (to - from < kPageSize) {
        HRESULT hr = LoadPage(i, page.get());
        if (FAILED(hr)) return hr;
      }
      it = dirty_.emplace(i, std::move(page)).first;
    }
    std::memcpy(it->second.get() + (from - page_start), in + (from - offset),
                static_cast<std::size_t>(to - from));
  }
  size_ = std::max(size_, end);
  return S_OK;
}

HRESULT Pager::SetSize(std::uint64_t size) {
  if (!writable_) return STG_E_ACCESSDENIED;
  if (broken_ != S_OK) return broken_;
  if (size < size_) {
    dirty_.erase(dirty_.lower_bound((size + kPageSize - 1) / kPageSize), dirty_.end());
    if (size % kPageSize != 0) {
      const std::uint64_t index = size / kPageSize;
      auto it = dirty_.find(index);
      if (it == dirty_.end()) {
        Page page(new unsigned char[kPageSize]);
        HRESULT hr = LoadPage(index, page.get());
        if (FAILED(hr)) return hr;
        it = dirty_.emplace(index, std::move(page)).first;
      }
      std::memset(it->second.get() + size % kPageSize, 0, kPageSize - size % kPageSize);
    }
    valid_size_ = std::min(valid_size_, size);
  }
  size_ = size;
  return S_OK;
}

HRESULT Pager::JournalPages(std::uint64_t upto) {
  std::vector<std::uint64_t> pages;
  for (const auto& [index, page] : dirty_) {
    if (index * kPageSize >= committed_size_ || journaled_.count(index) != 0) continue;
    // Free space of the last commit: a rollback need not bring its bytes back (this is most of
    // what a long operation's scratch pages, freed at each commit and reused, would cost).
    if (index != 0 && unused_at_commit_ && unused_at_commit_(index)) {
      journaled_.insert(index);
      continue;
    }
    pages.push_back(index);
  }
  for (std::uint64_t i = size_ / kPageSize; i * kPageSize < std::min(upto, committed_size_); ++i) {
    if (journaled_.count(i) == 0 && dirty_.count(i) == 0) pages.push_back(i);
  }
  // The stamp changes the first page whatever else the transaction does.
  if (committed_size_ > 0 && journaled_.count(0) == 0 &&
      std::find(pages.begin(), pages.end(), 0) == pages.end()) {
    pages.insert(pages.begin(), 0);
  }
  bool new_journal = false;
  if (!journal_) {
    FsStatus st =
        fs_->Open(journal_path_, OpenAccess::kReadWrite, OpenDisposition::kOpenOrCreate, &journal_);
    if (st != FsStatus::kOk) return ResultFromFs(st);
    journal_end_ = 0;
    new_journal = true;
  }
  std::uint64_t end = journal_end_;
  std::vector<unsigned char> buf;
  if (end == 0) {
    // The file is as committed: no byte of it has changed before its journal exists.
    unsigned char sector[kStampSector];
    std::uint64_t size = 0;
    if (ReadFirstSector(file_.get(), sector, &size) != FsStatus::kOk) return STG_E_READFAULT;
    const std::uint32_t old_stamp = size >= kStampOffset + 4 ? Le_Get32(sector, kStampOffset) : 0;
    std::random_device rd;
    salt_ = rd();
    do {
      stamp_ = rd();
    } while (stamp_ == 0 || stamp_ == old_stamp);
    stamped_ = false;
    buf.resize(kHeaderSize);
    std::memcpy(buf.data(), kMagic, 8);
    Le_Put32(buf.data(), 8, kPageSize);
    Le_Put32(buf.data(), 12, salt_);
    Le_Put64(buf.data(), 16, committed_size_);
    Le_Put32(buf.data(), 24, stamp_);
    Le_Put32(buf.data(), 28, 0);
    Le_Put64(buf.data(), 32,
             SectorDigest(sector, static_cast<std::size_t>(
                                      std::min<std::uint64_t>(committed_size_, kStampSector))));
    Le_Put64(buf.data(), 40, Checksum(0, buf.data(), 40));
  }
  const std::uint64_t start = end;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const std::size_t at = buf.size();
    buf.resize(at + kRecordSize);
    unsigned char* rec = buf.data() + at;
    const std::uint64_t off = pages[k] * kPageSize;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, committed_size_ - off));
    std::memset(rec + kRecordHead, 0, kPageSize);
    std::size_t got = 0;
    if (file_->ReadAt(off, rec + kRecordHead, n, &got) != FsStatus::kOk) return STG_E_READFAULT;
    Le_Put64(rec, 0, pages[k]);
    Le_Put64(rec, 8, RecordChecksum(salt_, pages[k], rec + kRecordHead));
    if ((k + 1) % kRecordsPerWrite == 0 || k + 1 == pages.size()) {
      FsStatus st = journal_->WriteAt(end, buf.data(), buf.size());
      if (st != FsStatus::kOk) return ResultFromFs(st);
      end += buf.size();
      buf.clear();
    }
  }
  if (!buf.empty()) {  // the header alone
    FsStatus st = journal_->WriteAt(end, buf.data(), buf.size());
    if (st != FsStatus::kOk) return ResultFromFs(st);
    end += buf.size();
  }
  if (end != start || new_journal) {
    FsStatus st = journal_->Sync();
    if (st != FsStatus::kOk) return Broken(ResultFromFs(st));
    if (new_journal) {
      st = fs_->SyncDir(DirName(journal_path_));
      if (st != FsStatus::kOk) return Broken(ResultFromFs(st));
    }
  }
  journal_end_ = end;
  journaled_.insert(pages.begin(), pages.end());
  return S_OK;
}

HRESULT Pager::WriteDirtyPages() {
  std::vector<unsigned char> run;
  std::uint64_t run_start = 0;
  auto flush = [&]() -> HRESULT {
    if (run.empty()) return S_OK;
    file_touched_ = true;
    FsStatus st = file_->WriteAt(run_start * kPageSize, run.data(), run.size());
    if (st != FsStatus::kOk) return ResultFromFs(st);
    file_size_ = std::max<std::uint64_t>(file_size_, run_start * kPageSize + run.size());
    run.clear();
    return S_OK;
  };
  for (const auto& [index, page] : dirty_) {
    if (!run.empty() &&
        (index != run_start + run.size() / kPageSize || run.size() >= (std::size_t{1} << 20))) {
      HRESULT hr = flush();
      if (FAILED(hr)) return hr;
    }
    if (run.empty()) run_start = index;
    run.insert(run.end(), page.get(), page.get() + kPageSize);
  }
  return flush();
}

HRESULT Pager::StampFile() {
  if (stamped_) return S_OK;
  // The first sector as committed, with the stamp in the signature: written alone and synced
  // before any other byte of the file changes.
  unsigned char sector[kStampSector];
  std::uint64_t size = 0;
  if (ReadFirstSector(file_.get(), sector, &size) != FsStatus::kOk) return STG_E_READFAULT;
  Le_Put32(sector, kStampOffset, stamp_);
  file_touched_ = true;
  FsStatus st = file_->WriteAt(0, sector, kStampSector);
  if (st != FsStatus::kOk) return ResultFromFs(st);
  file_size_ = std::max<std::uint64_t>(file_size_, kStampSector);
  if ((st = file_->Sync()) != FsStatus::kOk) return Broken(ResultFromFs(st));
  stamped_ = true;
  return S_OK;
}

HRESULT Pager::Spill(std::uint64_t upto) {
  // Pages cut off by a shrink and grown again must reach the file as zeros.
  const std::uint64_t limit = std::min(size_, file_size_);
  for (std::uint64_t i = valid_size_ / kPageSize; i * kPageSize < limit; ++i) {
    if (dirty_.count(i)) continue;
    Page page(new unsigned char[kPageSize]);
    HRESULT hr = LoadPage(i, page.get());
    if (FAILED(hr)) return hr;
    dirty_.emplace(i, std::move(page));
  }
  HRESULT hr = JournalPages(upto);
  if (SUCCEEDED(hr)) hr = StampFile();
  if (FAILED(hr)) return hr;
  // Every commit leaves its stamp in the file.
  if (auto it = dirty_.find(0); it != dirty_.end())
    Le_Put32(it->second.get(), kStampOffset, stamp_);
  hr = WriteDirtyPages();
  if (FAILED(hr)) return hr;
  dirty_.clear();
  valid_size_ = size_;
  return S_OK;
}

HRESULT Pager::Commit() {
  if (!writable_) return S_OK;
  if (broken_ != S_OK) return broken_;
  FsStatus st;
  if (!fs_ || journal_path_.empty()) {
    HRESULT hr = WriteDirtyPages();
    if (FAILED(hr)) return hr;
    if (file_size_ != size_ && (st = file_->Truncate(size_)) != FsStatus::kOk)
      return ResultFromFs(st);
    if ((st = file_->Sync()) != FsStatus::kOk) return ResultFromFs(st);
    dirty_.clear();
    file_size_ = valid_size_ = committed_size_ = size_;
    file_touched_ = false;
    return S_OK;
  }
  if (dirty_.empty() && !file_touched_ && size_ == committed_size_) return S_OK;
  // The file is cut to its new size below, so what lies past it goes to the journal too.
  HRESULT hr = Spill(file_size_);
  if (FAILED(hr)) return hr;
  if (file_size_ != size_) {
    if ((st = file_->Truncate(size_)) != FsStatus::kOk) return ResultFromFs(st);
    file_size_ = size_;
  }
  if ((st = file_->Sync()) != FsStatus::kOk) return Broken(ResultFromFs(st));
  journal_.reset();
  if ((st = fs_->Remove(journal_path_)) != FsStatus::kOk) return Broken(ResultFromFs(st));
  if ((st = fs_->SyncDir(DirName(journal_path_))) != FsStatus::kOk) return Broken(ResultFromFs(st));
  committed_size_ = valid_size_ = size_;
  journaled_.clear();
  journal_end_ = 0;
  file_touched_ = false;
  stamped_ = false;
  return S_OK;
}

HRESULT Pager::Rollback() {
  dirty_.clear();
  HRESULT hr = S_OK;
  if (fs_ && !journal_path_.empty() && journal_) {
    journal_.reset();
    // A journal that was never synced guards nothing: the file was not touched.
    hr = RollbackHotJournal(fs_, file_.get(), journal_path_, /*own=*/true);
    if (FAILED(hr)) Broken(hr);
  }
  stamped_ = false;
  journaled_.clear();
  journal_end_ = 0;
  file_touched_ = false;
  if (file_->Size(&file_size_) != FsStatus::kOk) file_size_ = committed_size_;
  size_ = valid_size_ = committed_size_;
  return hr;
}

}  // namespace gvx::storage
