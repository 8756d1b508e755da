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
// A journal names the file and the state it belongs to. Each transaction draws a fresh random
// stamp; the journal's header holds it together with a digest of the file's first sector as
// committed. Before anything else of the file changes, the stamp goes into the compound file's
// transaction signature (the header's u32 at 0x34) and is synced there, and every commit leaves
// it in the file. So a file that carries the journal's stamp is the one the journal was written
// for and is rolled back; a file that does not carry it was never touched by that transaction:
// if it is the committed state the journal guards nothing, and otherwise (another file, or
// another state of this one, put under the name) the journal is set aside and the file left
// alone.
//
// Invariants:
//  (1) No byte below committed_size_ in the file differs from the last commit unless its page's
//      original is in a synced journal record (journaled_ holds the page), or the owner said
//      the page's committed bytes belong to nothing (free space at the last commit, which no
//      reader of the committed state looks at: a rollback may leave newer bytes there).
//  (2) The journal header, with committed_size_, is synced before the file is changed at all,
//      so bytes past committed_size_ are cut off by a rollback; and before the file is cut
//      below committed_size_, every page it loses is journaled.
//  (3) Records are appended only; a record that fails its checksum ends the journal, and
//      everything after it was never synced, so its pages were never changed in the file.
//  (4) dirty_ holds the newest content of its pages; the file holds the newest content of
//      every other page below valid_size_, and zeros stand for every page past it.
//  (5) After a failed sync nothing is known of what reached the disk: the pager turns broken,
//      refuses every change, and leaves the journal for the next open to roll back.
//  (6) No byte of the file differs from the last commit unless the file's transaction signature
//      holds the stamp of the journal beside it (stamped_), durably.
//
// Without a journal (a storage on a byte array) the cache holds every change until commit.
#pragma once

#include <cstdint>
#include <functional>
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
  // Tells the file that [offset, offset + n) is read soon (File::WillRead).
  void WillRead(std::uint64_t offset, std::size_t n);
  // Writes, growing the size when the range ends past it.
  HRESULT Write(std::uint64_t offset, const void* data, std::size_t n);
  HRESULT SetSize(std::uint64_t size);

  HRESULT Commit();
  // Drops every change since the last commit, in the cache and in the file.
  HRESULT Rollback();

  // Where the compound file keeps its transaction signature, in its first sector.
  static constexpr std::size_t kStampOffset = 0x34;
  static constexpr std::size_t kStampSector = 512;

  // What a journal found beside a file means for it.
  enum class JournalVerdict {
    kNone,      // no journal, or one whose header never reached the disk: nothing to undo
    kStale,     // the file is in the committed state the journal starts from: nothing to undo
    kForeign,   // the journal belongs to another file or another state of this one
    kRollBack,  // the journal's transaction touched this file: it must be rolled back
  };
  // Reads the journal beside `file` and judges it; changes nothing.
  static HRESULT InspectJournal(FileSystem* fs, File* file, const std::string& journal_path,
                                JournalVerdict* verdict);
  // Acts on a journal a transaction left: rolls it back into the file when the file is the one
  // it belongs to (always, when `own` says the caller's open made it), removes one that guards
  // nothing, and sets a foreign one aside (STG_S_JOURNALSETASIDE, its new path in *set_aside).
  static HRESULT RollbackHotJournal(FileSystem* fs, File* file, const std::string& journal_path,
                                    bool own = false, std::string* set_aside = nullptr);
  // After Open: where a foreign journal was set aside, empty when none was.
  const std::string& set_aside_journal() const { return set_aside_; }

  // The owner's answer to "do the bytes of page n at the last commit belong to nothing?": such a
  // page is overwritten without journaling its original. The owner answers from its committed
  // state only; no answer (the default) journals every page.
  void SetUnusedAtCommit(std::function<bool(std::uint64_t page)> unused) {
    unused_at_commit_ = std::move(unused);
  }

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
  // Puts this transaction's stamp into the file's signature and syncs it (invariant 6).
  HRESULT StampFile();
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
  std::set<std::uint64_t> journaled_;  // also the unused pages let through unjournaled
  std::function<bool(std::uint64_t)> unused_at_commit_;
  std::unique_ptr<File> journal_;
  std::uint64_t journal_end_ = 0;  // where the next record goes
  bool file_touched_ = false;      // the file differs from the last commit
  std::uint32_t salt_ = 0;
  std::uint32_t stamp_ = 0;  // this transaction's, drawn with its journal
  bool stamped_ = false;     // the stamp is durably in the file
  std::string set_aside_;
  std::size_t cache_limit_ = default_cache_limit_;
  static inline std::size_t default_cache_limit_ = 2048;
  HRESULT broken_ = S_OK;
};

}  // namespace gvx::storage
