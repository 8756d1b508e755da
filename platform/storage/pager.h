// The pager: the byte array under the compound file, with a cache of changed pages and a
// rollback journal that makes a commit atomic.
//
// Design notes. The file moves from one committed state to the next. Between commits, changed
// 4096-byte pages wait in the cache; when the cache grows past its limit they spill into the
// file early. Before any page of the committed file is overwritten (by a spill or a commit),
// its original bytes go to the journal beside the file and the journal is synced. A commit
// journals the remaining originals, syncs the journal, writes the changed pages, truncates,
// syncs the file and removes the journal; the journal's removal, made durable by syncing its
// folder, is the commit point. A journal found at open (a "hot" journal) means a transaction
// died after touching the file: its originals are written back and the file is cut to its
// committed size.
//
// Invariants:
//  (1) No byte below committed_size_ in the file differs from the last commit unless its page's
//      original is in a synced journal record (journaled_ holds the page).
//  (2) The journal header, with committed_size_, is synced before the file is changed at all,
//      so bytes past committed_size_ are cut off by a rollback; and before the file is cut
//      below committed_size_, every page it loses is journaled.
//  (3) Records are appended only; a record that fails its checksum ends the journal, and
//      everything after it was never synced, so its pages were never changed in the file.
//  (4) dirty_ holds the newest content of its pages; the file holds the newest content of
//      every other page below valid_size_, and zeros stand for every page past it.
//  (5) After a failed sync nothing is known of what reached the disk: the pager turns broken,
//      refuses every change, and leaves the journal for the next open to roll back.
//
// Without a journal (a storage on a byte array) the cache holds every change until commit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/storage/file_system.h"
#include "platform/storage/storage.h"

namespace gvx::storage {

class Pager {
 public:
  static constexpr std::size_t kPageSize = 4096;

  // `fs` and `journal_path` may be null/empty: no journal, nothing spills.
  Pager(std::unique_ptr<File> file, FileSystem* fs, std::string journal_path, bool writable);
  ~Pager();

  // Reads the file's size; rolls back a hot journal first (a writable pager only).
  HRESULT Open();

  std::uint64_t size() const { return size_; }
  bool writable() const { return writable_; }

  // Reads inside [0, size()).
  HRESULT Read(std::uint64_t offset, void* buf, std::size_t n);
  // Writes, growing the size when the range ends past it.
  HRESULT Write(std::uint64_t offset, const void* data, std::size_t n);
  HRESULT SetSize(std::uint64_t size);

  HRESULT Commit();
  // Drops every change since the last commit, in the cache and in the file.
  HRESULT Rollback();

  // Whether a journal file exists beside `path` with a valid header: a transaction died there.
  static HRESULT RollbackHotJournal(FileSystem* fs, File* file, const std::string& journal_path);

  // How many changed pages wait in memory before they spill into the file; tests lower it to
  // make spills happen on small data.
  static void SetDefaultCacheLimit(std::size_t pages) { default_cache_limit_ = pages; }
  static std::size_t DefaultCacheLimit() { return default_cache_limit_; }

 private:
  using Page = std::unique_ptr<unsigned char[]>;

  HRESULT Broken(HRESULT hr);
  HRESULT LoadPage(std::uint64_t index, unsigned char* out);
  HRESULT Spill(std::uint64_t upto);
  // Journals the originals of the changed pages, and with `upto` of every page below it that a
  // truncation is about to cut off.
  HRESULT JournalPages(std::uint64_t upto);
  HRESULT WriteDirtyPages();
  HRESULT SyncJournalDir();

  std::unique_ptr<File> file_;
  FileSystem* fs_;
  std::string journal_path_;
  bool writable_;

  std::uint64_t size_ = 0;            // logical size
  std::uint64_t valid_size_ = 0;      // bytes of the file that hold live content
  std::uint64_t file_size_ = 0;       // the file's physical size
  std::uint64_t committed_size_ = 0;  // size at the last commit
  std::map<std::uint64_t, Page> dirty_;
  std::set<std::uint64_t> journaled_;
  std::unique_ptr<File> journal_;
  std::uint64_t journal_end_ = 0;  // where the next record goes
  bool file_touched_ = false;      // the file differs from the last commit
  std::uint32_t salt_ = 0;
  std::size_t cache_limit_ = default_cache_limit_;
  static inline std::size_t default_cache_limit_ = 2048;
  HRESULT broken_ = S_OK;
};

}  // namespace gvx::storage
