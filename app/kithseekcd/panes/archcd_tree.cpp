// Tree documents of an archive CD: each is a family file stored packed inside one of the CD's
// data files. The record tab of such a CD shows no page: the tree behind the current entry is
// unpacked into a fresh file of the private temporary folder and handed to the frame, which
// opens it read-only in place of the family file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/panes/archcd_page_parts.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "app/online/packed_file.h"
#include "app/shell/frame/frame_state.h"
#include "platform/le_bytes.h"
#include "platform/win/drives.h"
#include "platform/win/message_queue.h"
#include "wrapper/error.h"
#include "wrapper/files.h"

namespace {

constexpr int kTagTreeTitle = 23;
constexpr int kTagTreeText = 10;

// Whatever the extraction holds is closed when it unwinds.
struct ExtractFiles {
  int in = -1;
  int out = -1;
  ~ExtractFiles() {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
  }
  bool close_both() {
    bool ok = true;
    if (in >= 0) ok = ::close(in) == 0 && ok;
    if (out >= 0) ok = ::close(out) == 0 && ok;
    in = out = -1;
    return ok;
  }
};

bool read_header_bytes(int fd, std::uint64_t offset, unsigned char* bytes) {
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) return false;
  std::size_t done = 0;
  while (done < kPackedHeaderSize) {
    const ssize_t got = ::read(fd, bytes + done, kPackedHeaderSize - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

HWND frame_window(const KsViewRecord* record) {
  return record->owner != nullptr ? record->owner->owner : nullptr;
}

// The page of a tab other than the record tab, as the refresh builds it.
void rebuild_previous(KsViewRecord* record) {
  const std::int16_t tab = record->curTab;
  if (tab == record->tabOfIndex) {
    ArchPage_BuildIndexB(record);
  } else if (tab == record->tabOfSearch) {
    ArchPage_BuildVolume(record);
  } else if (tab == record->tabOfIndirect) {
    ArchPage_BuildEntryB(record);
  }
}

void copy_line(KsViewRecord* record, int tag, char (&field)[kKsEntryTextSize]) {
  const std::int32_t entry = record->indirectPos2 < 0 ? 0 : record->indirectPos2;
  const char* text = KsDb_TemplateLineText(record, tag, record->idxIndirect, entry);
  if (text != nullptr) Page_SetText(field, text);
}

}  // namespace

int PackedFile_Extract(const char* destination, const char* container, std::uint64_t offset) {
  ExtractFiles files;
  bool created = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    files.in = ::open(native_path(container).c_str(), O_RDONLY | O_CLOEXEC);
    if (files.in < 0) Error(kKsErrUnpack, 0);
    unsigned char bytes[kPackedHeaderSize];
    if (!read_header_bytes(files.in, offset, bytes)) Error(kKsErrUnpack, 0);
    const PackedFileHeader claimed = PackedHeader_Decode(bytes);
    if (std::memcmp(bytes, kPackedMagic, sizeof kPackedMagic) != 0 ||
        claimed.header_size != kPackedHeaderSize || claimed.version != kPackedVersion) {
      Error(kKsErrNotPacked, 0);
    }
    PackedFileHeader header;
    const PackedStatus read = PackedFile_ReadHeader(files.in, offset, claimed.total_size, &header);
    if (read == PackedStatus::kBadHeader) Error(kKsErrNotPacked, 0);
    if (read != PackedStatus::kOk) Error(kKsErrUnpack, 0);
    files.out = ::open(native_path(destination).c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (files.out < 0) Error(kKsErrUnpack, 0);
    created = true;
    // The header records the plain size: a stream that would write more is damaged, and would
    // otherwise fill the disk from a few bytes.
    if (PackedFile_Explode(files.in, offset, header, files.out, header.source_size) !=
        PackedStatus::kOk) {
      Error(kKsErrUnpack, 0);
    }
    if (!files.close_both()) Error(kKsErrUnpack, 0);
  });
  if (code == 0) return 1;
  ErrorClear();
  files.close_both();
  if (created) ::unlink(native_path(destination).c_str());
  return 0;
}

bool ArchCD_TreeTempPath(KsViewRecord*, char* path) {
  char folder[kKsPathSize] = {};
  File_TempDirPath(folder, 1);
  std::string name = std::string(folder) + "kstreeXXXXXX.gvx";
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return false;
  // The name is reserved in a folder only this user may write; the extraction creates the file
  // afresh (exclusively) under it.
  ::close(fd);
  ::unlink(name.c_str());
  if (name.size() >= static_cast<std::size_t>(kKsPathSize)) return false;
  std::snprintf(path, kKsPathSize, "%s", name.c_str());
  return true;
}

namespace {

// The tab the record tab of a tree CD gives way to: the one shown before (the entry tab right
// after an open).
std::int16_t tab_before(const KsViewRecord* record) {
  if (record->prevTab >= 0) return record->prevTab;
  return record->tabOfIndirect >= 0 ? record->tabOfIndirect : 0;
}

// Unpacks the tree behind the entry tab's current entry unless the owner has it already; false
// when it could not be unpacked.
bool unpack_tree(KsViewRecord* record, std::int32_t entry) {
  FrameDoc* owner = record->owner;
  std::uint32_t data_file = 0, slot = 0;
  while (AdbRecord_ReadNumbers(record->db, record->idxIndirect, entry, &data_file, &slot) !=
         kAdbOk) {
    Error(kKsErrUnpack, 1);
  }
  // A tree is named by the data file and the slot that hold it.
  record->treeFileId = (data_file << 16) | (slot & 0xFFFF);
  if (owner == nullptr) return false;
  if (owner->cd_tree_cd == record->cdNumber && owner->cd_tree_file_id == record->treeFileId &&
      owner->cd_tree_file[0] != 0) {
    return true;
  }
  const std::string folder = native_path(record->cdPath);
  char container[kKsPathSize] = {};
  std::uint32_t offset = 0;
  while (AdbRecord_ReadText(record->db, record->idxIndirect, entry, folder.c_str(), container,
                            sizeof container, &offset) != kAdbOk) {
    Error(kKsErrUnpack, 1);
  }
  char path[kKsPathSize] = {};
  if (!ArchCD_TreeTempPath(record, path) || !PackedFile_Extract(path, container, offset)) {
    return false;
  }
  // The tree is shown read-only: its file is the CD's, not the user's.
  ::chmod(path, 0400);
  owner->cd_tree_cd = record->cdNumber;
  owner->cd_tree_file_id = record->treeFileId;
  std::snprintf(owner->cd_tree_file.data(), owner->cd_tree_file.size(), "%s", path);
  owner->cd_tree_numbers = {static_cast<std::uint16_t>(record->cdNumber),
                            static_cast<std::uint16_t>(slot)};
  return true;
}

}  // namespace

void ArchCD_OpenTreeDocument(KsViewRecord* record) {
  const std::int32_t entry = record->indirectPos2 < 0 ? 0 : record->indirectPos2;
  bool unpacked = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { unpacked = unpack_tree(record, entry); });
  // The record tab is never shown for a tree, not even when reading the CD was given up.
  record->curTab = tab_before(record);
  if (code != 0) {
    KsTabs_Layout(record);
    ErrorLongJmp(code);
  }
  // The page of that tab again, should the frame not take the tree after all.
  KsTabs_Layout(record);
  rebuild_previous(record);
  if (!unpacked) return;
  record->treeTitle[0] = record->treeText[0] = 0;
  copy_line(record, kTagTreeTitle, record->treeTitle);
  copy_line(record, kTagTreeText, record->treeText);
  if (HWND frame_window_of = frame_window(record)) {
    PostMessage(frame_window_of, kKsMsgOpenTree, 0, 0);
  }
}
