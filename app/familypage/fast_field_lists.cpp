/*
 * Keeps the word lists of open files in an in-memory registry and moves them between there and
 * streams inside each file's structured storage. Loading adds a registry entry, then passes what
 * each stream holds through FastList_Reset, so that a slot whose stream opened ends with a valid
 * list. The changed flag inside each block drives writing: a pass sends out the flagged lists,
 * clears their flags and marks the file changed so that its commit carries them. Saving runs such
 * a pass and then ends the entry, so a slot pointer taken earlier must not be used after it, while
 * a FastListRef simply stops resolving.
 */
#include "app/familypage/fast_field_lists.h"

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/names/prefs.h"
#include "app/records/data_hooks.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/module_hooks.h"
#include "platform/le_bytes.h"
#include "platform/storage/storage.h"
#include "platform/win/drives.h"

namespace {

constexpr char16_t kStorageName[] = u"QUICKEDIT.DB";

// One loading of a file's lists. The preference record's run-time slot for them stays 0: a
// pointer has no place in a stored record, so the lists are found by their file here.
struct FileLists {
  // The key lists_of searches by. It is compared as an address only, so an entry must be gone
  // before another file can turn up at the same address.
  FamilyFile* file = nullptr;
  // Tells one loading from another even when the same file, or another one at the same address, is
  // loaded again.
  std::uint32_t serial = 0;
  // Indexed by FastField_ListIndex. A null slot means that the list's stream could not be opened.
  std::array<FastListSlot, kFastFieldLists> slots;
};

// Each entry is allocated on its own, so growing or erasing the vector does not move the others:
// the slot addresses FastField_GetList hands out hold until their own entry is erased.
std::vector<std::unique_ptr<FileLists>>& registry() {
  static std::vector<std::unique_ptr<FileLists>> loaded;
  return loaded;
}

// Raised before use, so the first loading gets 1 and 0 stays free to mean no reference.
std::uint32_t next_serial = 0;

FileLists* lists_of(FamilyFile* file) {
  for (auto& entry : registry()) {
    if (entry->file == file) return entry.get();
  }
  return nullptr;
}

// "QEDIT<n>.DB".
std::u16string stream_name(int n) {
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, "QEDIT%d.DB", n);
  std::u16string name;
  for (const char* p = narrow; *p != 0; ++p) name += static_cast<char16_t>(*p);
  return name;
}

// Files that refuse writes, and trees opened from a data CD, get nothing created or written.
bool refuses_writes(FamilyFile* file) {
  if (DB_IsReadOnly(file)) return true;
  // A file with no path, or an empty one, is not taken to be on a CD; only its read-only state
  // counts.
  const char* path = DB_GetPath(file);
  return path != nullptr && *path != 0 && GetDriveType(path) == DRIVE_CDROM;
}

// Structured storage demands exclusive sharing for elements opened inside another storage. It also
// means an element cannot be opened a second time while the first opening lasts, so the callers
// release each stream and storage as soon as they are done.
DWORD access_of(bool read_only) {
  return (read_only ? STGM_READ : STGM_READWRITE) | STGM_SHARE_EXCLUSIVE;
}

// Opens the lists' storage, creating it when missing and allowed; null when it cannot.
IStorage* open_storage(FamilyFile* file, bool read_only, bool* created) {
  IStorage* root = DB_GetRootStorage(file);
  if (root == nullptr) return nullptr;
  IStorage* storage = nullptr;
  if (SUCCEEDED(
          root->OpenStorage(kStorageName, nullptr, access_of(read_only), nullptr, 0, &storage))) {
    return storage;
  }
  storage = nullptr;
  if (read_only) return nullptr;
  // Any failure to open leads here, not just a missing element. The mode lacks STGM_CREATE, so an
  // existing storage makes the call fail instead of being replaced.
  if (FAILED(root->CreateStorage(kStorageName, access_of(false), 0, 0, &storage))) return nullptr;
  // The flag is only ever raised, never cleared, so one variable can gather the result of many
  // calls; the caller sets it to false first.
  if (created != nullptr) *created = true;
  return storage;
}

// Works like open_storage, one level down. The caller owns the stream returned and must release
// it.
IStream* open_stream(IStorage* storage, int n, bool read_only, bool* created) {
  const std::u16string name = stream_name(n);
  IStream* stream = nullptr;
  if (SUCCEEDED(storage->OpenStream(name.c_str(), nullptr, access_of(read_only), 0, &stream))) {
    return stream;
  }
  stream = nullptr;
  if (read_only) return nullptr;
  if (FAILED(storage->CreateStream(name.c_str(), access_of(false), 0, 0, &stream))) return nullptr;
  if (created != nullptr) *created = true;
  return stream;
}

// The stream's block, or none when it is empty or cannot be read. A stream longer than any
// block can be is damaged: it loads as a block that fails validation, so it is replaced.
FastListSlot read_block(IStream* stream) {
  // The size from Stat becomes the block's length, which validation later compares with the size
  // field inside the block.
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize == 0) return nullptr;
  auto list = std::make_unique<FastList>();
  // The list returned has a block of zero bytes, shorter than a header, so FastList_Reset replaces
  // it and reports the damage. A null result would instead read as a stream still waiting for its
  // first block.
  if (stat.cbSize > kFastListMaxBytes) return list;
  list->block.resize(static_cast<std::size_t>(stat.cbSize));
  ULONG read = 0;
  if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)) ||
      FAILED(stream->Read(list->block.data(), static_cast<ULONG>(list->block.size()), &read)) ||
      read != list->block.size()) {
    return nullptr;
  }
  return list;
}

// Setting the size first cuts off the tail of a longer old block. Were it left there, the stream's
// length would no longer match the size field and the next load would reject the list. A short
// write counts as failure.
bool write_block(IStream* stream, const FastList& list) {
  ULONG written = 0;
  return SUCCEEDED(stream->SetSize(list.block.size())) &&
         SUCCEEDED(stream->Seek(0, STREAM_SEEK_SET, nullptr)) &&
         SUCCEEDED(
             stream->Write(list.block.data(), static_cast<ULONG>(list.block.size()), &written)) &&
         written == list.block.size();
}

// What the lists put into the storage reaches the disk with the file's next commit, which
// writes only a file that has changes.
void mark_changed(FamilyFile* file) {
  if (DB_GetMode(file) == kModeClean) DB_SetChanged(file);
}

}  // namespace

// The result is both the slot index and the number in the stream's name, so changing one would tie
// a field to words stored for another.
int FastField_ListIndex(unsigned code) {
  switch (code) {
    case IND_LINE_0:
    case IND_LINE_1:
    case MRG_LINE_0:
    case MRG_LINE_1:
    case MRG_LINE_2:
      return 0;
    case IND_DEATH_CAUSE:
      return 15;
    case ATTCH_CATEGORY:
      return 16;
    case IND_STREET_1:
    case IND_STREET_2:
      return 17;
    case IND_CITY:
    case IND_STATE:
    case IND_ZIP:
    case IND_COUNTRY:
      // Gives 18 to 21 only while the four codes stay consecutive and in this order in the field
      // table; the title, author and publication codes below rely on the same.
      return 18 + static_cast<int>(code - IND_CITY);
    case IND_NAME:
      return 22;
    case SRC_TITLE:
    case SRC_AUTHOR:
    case SRC_PUBFACTS:
      return 23 + static_cast<int>(code - SRC_TITLE);
    case SRC_LOCATION:
      return 26;
    default:
      if (code >= IND_LINE_2 && code <= IND_LINE_14) return 1 + static_cast<int>(code - IND_LINE_2);
      return -1;
  }
}

// Separate from the list index: fields with different lists may share one switch, as the street,
// city, state, zip and country fields do with bit 0 of word A.
FastFieldSwitch FastField_SwitchOf(unsigned code) {
  switch (code) {
    case IND_NAME:
      return {1, 2};
    case IND_LINE_0:
    case IND_LINE_1:
    case MRG_LINE_0:
    case MRG_LINE_1:
    case MRG_LINE_2:
      return {0, 1};
    case IND_DEATH_CAUSE:
      return {0, 2};
    case ATTCH_CATEGORY:
      return {1, 0};
    case SRC_TITLE:
    case SRC_AUTHOR:
    case SRC_PUBFACTS:
    case SRC_LOCATION:
      return {1, 1};
    default:
      if (code >= IND_LINE_2 && code <= IND_LINE_14) return {0, static_cast<int>(code) - 22};
      if (code >= IND_STREET_1 && code <= IND_COUNTRY) return {0, 0};
      return {-1, 0};
  }
}

bool FastField_IsEnabled(FamilyFile* file, unsigned code) {
  const FastFieldSwitch s = FastField_SwitchOf(code);
  if (file == nullptr || s.word < 0) return false;
  // For IND_DEATH_CAUSE, {0, 2} takes word A and shifts it right by two: a word of 0x0004 gives 1,
  // so completion is on, while 0x0003 gives 0.
  const std::uint16_t word =
      Le_Get16(DB_GetPrefs(file), s.word == 0 ? kPrefFlagWordA : kPrefFlagWordB);
  return ((word >> s.bit) & 1) != 0;
}

void FastField_LoadLists(FamilyFile* file) {
  if (file == nullptr) return;
  // Loaded already (a second load without a save in between): the lists there are kept.
  if (lists_of(file) != nullptr) return;
  auto entry = std::make_unique<FileLists>();
  entry->file = file;
  entry->serial = ++next_serial;
  FileLists& lists = *entry;
  // The entry is registered before any storage is opened, so a file whose storage fails still
  // counts as loaded, with all slots null. The reference taken above stays good, since the move
  // passes on the pointer and not the object.
  registry().push_back(std::move(entry));

  const bool read_only = refuses_writes(file);
  bool made = false;
  IStorage* storage = open_storage(file, read_only, &made);
  if (storage == nullptr) return;
  for (int n = 0; n < kFastFieldLists; ++n) {
    IStream* stream = open_stream(storage, n, read_only, &made);
    if (stream == nullptr) continue;
    lists.slots[n] = read_block(stream);
    const bool empty_stream = lists.slots[n] == nullptr;
    // True only for a damaged block. A null slot becomes an empty list without the changed flag,
    // which is why the case below sets it.
    if (FastList_Reset(lists.slots[n], kFastListCapacity)) made = true;
    // A stream that holds no block yet gets the new list's at the next pass: every stream holds
    // its list's block.
    if (empty_stream && !read_only) {
      FastList* list = lists.slots[n].get();
      Le_Put32(list->block.data(), kFastListOffFlags,
               Le_Get32(list->block.data(), kFastListOffFlags) | kFastListChanged);
      made = true;
    }
    stream->Release();
  }
  storage->Release();
  if (made && !read_only) mark_changed(file);
}

void FastField_WriteChangedLists(FamilyFile* file) {
  FileLists* lists = file != nullptr ? lists_of(file) : nullptr;
  if (lists == nullptr || refuses_writes(file)) return;
  IStorage* storage = nullptr;
  bool wrote = false;
  for (int n = 0; n < kFastFieldLists; ++n) {
    FastList* list = lists->slots[n].get();
    if (list == nullptr || !FastList_IsChanged(list)) continue;
    // Opened at the first changed list, so a pass with nothing to write never touches the storage.
    if (storage == nullptr) {
      storage = open_storage(file, false, nullptr);
      if (storage == nullptr) break;
    }
    // A list whose stream cannot be opened keeps its changes for the next pass.
    IStream* stream = open_stream(storage, n, false, nullptr);
    if (stream == nullptr) continue;
    const bool ok = write_block(stream, *list);
    stream->Release();
    // A failed write ends the pass; this list and the later ones keep their flags.
    if (!ok) break;
    // Cleared only after the write, so the stored block still carries the flag; FastList_Reset
    // drops it at the next load.
    FastList_ClearChanged(list);
    wrote = true;
  }
  if (storage != nullptr) storage->Release();
  if (wrote) mark_changed(file);
}

void FastField_SaveLists(FamilyFile* file) {
  if (file == nullptr || lists_of(file) == nullptr) return;
  FastField_WriteChangedLists(file);
  auto& loaded = registry();
  for (auto it = loaded.begin(); it != loaded.end(); ++it) {
    if ((*it)->file == file) {
      // Frees the lists with the entry. The erase invalidates the iterator, so the loop must stop
      // here.
      loaded.erase(it);
      break;
    }
  }
}

void FastField_CopyLists(FamilyFile* from, FamilyFile* to) {
  FileLists* source = from != nullptr ? lists_of(from) : nullptr;
  FileLists* target = to != nullptr ? lists_of(to) : nullptr;
  // Copying a list onto itself would reorder it during the walk, since each add moves the entry to
  // the front.
  if (source == nullptr || target == nullptr || source == target) return;
  char text[kFastListMaxChars + 1];
  for (int n = 0; n < kFastFieldLists; ++n) {
    const FastList* list = source->slots[n].get();
    for (int k = 0; k < FastList_Count(list); ++k) {
      const char* entry = FastList_GetText(list, k);
      if (entry == nullptr) break;
      std::snprintf(text, sizeof text, "%s", entry);
      // Each add goes to the front: from's A, B copied into a list holding C gives B, A, C.
      FastList_Add(target->slots[n], text);
    }
  }
}

// The pointer is good until FastField_SaveLists runs for the file; a holder that may outlive that
// keeps a FastField_RefOf reference instead.
FastListSlot* FastField_GetList(FamilyFile* file, unsigned code) {
  const int index = FastField_ListIndex(code);
  FileLists* lists = file != nullptr ? lists_of(file) : nullptr;
  if (lists == nullptr || index < 0) return nullptr;
  return &lists->slots[index];
}

bool FastField_ListsLoaded(FamilyFile* file) {
  return file != nullptr && lists_of(file) != nullptr;
}

FastListRef FastField_RefOf(FamilyFile* file, unsigned code) {
  const int index = FastField_ListIndex(code);
  FileLists* lists = file != nullptr ? lists_of(file) : nullptr;
  if (lists == nullptr || index < 0) return {};
  return {lists->serial, index};
}

// A reference made under serial 1 finds nothing once the file is closed and loaded again under
// serial 2, even at the same address.
FastListSlot* FastField_Resolve(FastListRef ref) {
  if (ref.serial == 0 || ref.index < 0 || ref.index >= kFastFieldLists) return nullptr;
  for (auto& entry : registry()) {
    if (entry->serial == ref.serial) return &entry->slots[ref.index];
  }
  return nullptr;
}

// Must run before the first file is opened or closed, as the store reaches load and save only
// through these hooks.
void FastField_InitModule() {
  Store_Hooks().FastField_LoadLists = FastField_LoadLists;
  Store_Hooks().FastField_SaveLists = FastField_SaveLists;
  Data_Hooks().FastField_CopyLists = FastField_CopyLists;
}
