/*
 * Keeps sets of individuals for an open family file: everybody, a common group and numbered
 * groups, the stored ones held as streams of 32-bit little-endian ids. One stored group at a time
 * is current, and its members are loaded into the file's GroupState, where edits stay until a save
 * writes them. Choosing another stored group discards unsaved edits, so callers save first. Sorted
 * views are built by marking the members with IND_TEMP_1 and collecting the marked people from the
 * name or birth index. A directory chain records which numbered groups exist. The last two
 * functions deal with numbered id entries of individuals instead.
 */
#include "app/records/ind_group.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "app/names/style_access.h"
#include "app/records/birth_index.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/family_file_internal.h"
#include "app/store/general_db.h"
#include "app/store/map_cache.h"
#include "app/store/module_hooks.h"
#include "app/store/page_pool.h"
#include "app/store/progress.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"
#include "wrapper/wait_box.h"

namespace {

constexpr ErrorCode kErrGroupAlloc = 406;
constexpr ErrorCode kErrGroupRealloc = 407;
constexpr std::uint16_t kDirectoryCode = 8;
constexpr std::uint32_t kMinCapacity = 15;
constexpr const char16_t* kStorageName = u"INDGROUPS";
// Compound storage opens its inner elements with exclusive sharing, so an element cannot be opened
// a second time while the first object is held. That is why the Held objects below live in short
// scopes.
constexpr DWORD kWriteMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadMode = STGM_READ | STGM_SHARE_EXCLUSIVE;

}  // namespace

// The current group of one open file (the context's group_state).
struct GroupState {
  // Kept apart from current, so that a switch to everybody leaves the current group, its array and
  // its unsaved edits in place.
  bool everybody = true;
  // Everybody needs no array: Group_GetAt reads the name or birth index directly and uses this
  // order to choose the index and the direction.
  int everybody_order = kGroupByName;
  std::uint32_t current = kGroupNone;
  bool loaded = false;  // the member array holds the current group
  std::uint32_t count = 0;
  std::uint32_t capacity = 0;
  std::uint32_t* members = nullptr;
  std::uint32_t* sorted = nullptr;  // null until built
  // Can be lower than count, because Group_Sort leaves out ids that cannot carry the temporary
  // mark.
  std::uint32_t sorted_count = 0;
  int order = kGroupByName;
  // The member array holds edits that the stream does not have yet.
  bool changed = false;
};

namespace {

// The state is made at first use, so callers get a valid pointer without any setup. FreeState
// releases it when the file is closed.
GroupState* State(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  if (rt->group_state == nullptr) rt->group_state = new GroupState;
  return rt->group_state;
}

// Huge_Free takes the address of a void pointer, hence the local copy. Setting the caller's
// pointer to null matters, as null is how the rest of the code recognises an array that is not
// there.
void FreeArray(std::uint32_t** array) {
  void* p = *array;
  Huge_Free(&p);
  *array = nullptr;
}

// Needed after each change of the members or of the order. The null pointer makes the next sorted
// Group_Select build the view again.
void DropSorted(GroupState* s) {
  FreeArray(&s->sorted);
  s->sorted_count = 0;
}

// Leaves current and order as they are. With loaded false, the next Group_Select of the same group
// reads its stream again.
void DropArrays(GroupState* s) {
  DropSorted(s);
  FreeArray(&s->members);
  s->count = 0;
  s->capacity = 0;
  s->loaded = false;
}

// Makes room for n members, keeping the capacity at n with its four low bits set.
void Reserve(GroupState* s, std::uint32_t n) {
  // A missing array is allocated even for n = 0, so that a loaded but empty group still has a real
  // array to search and copy into.
  if (s->members != nullptr && n <= s->capacity) return;
  // n = 0 to 15 gives 15, n = 16 to 31 gives 31. Members added one by one therefore cause a
  // reallocation once in 16 additions.
  const std::uint32_t capacity = n | kMinCapacity;
  const std::size_t bytes = std::size_t{capacity} * sizeof(std::uint32_t);
  s->members = static_cast<std::uint32_t*>(s->members == nullptr
                                               ? Huge_Alloc(bytes, kErrGroupAlloc)
                                               : Huge_ReAlloc(s->members, bytes, kErrGroupRealloc));
  s->capacity = capacity;
}

// The groups that have a stream. Everybody and no group at all have none, so they must not reach
// the stream functions.
bool IsStored(std::uint32_t group) { return group == kGroupCommon || Group_IsMulti(group); }

// While a redone file (mode 3) is written, it shows as mode 4, so that the writes neither hide
// the redone pages nor end the redo.
class RedoneWrites {
 public:
  // The mode is taken before it is switched, because callers still need to know which kind of
  // write they are in.
  explicit RedoneWrites(FamilyFile* file) : rt_(Runtime(file)), mode_(rt_->mode) {
    if (mode_ == kModeRedone) rt_->mode = kModeMaintenance;
  }
  ~RedoneWrites() {
    // A mode other than the redone one was not touched on entry and is left alone here too, so a
    // change made to it meanwhile survives.
    if (mode_ == kModeRedone) rt_->mode = kModeRedone;
  }
  RedoneWrites(const RedoneWrites&) = delete;
  RedoneWrites& operator=(const RedoneWrites&) = delete;
  // The mode from before the switch. While the object lives, the runtime itself shows maintenance
  // instead of redone.
  std::uint32_t mode() const { return mode_; }

 private:
  FamilyFileRuntime* rt_;
  std::uint32_t mode_;
};

// Storage objects released with their scope.
template <typename T>
class Held {
 public:
  Held() = default;
  ~Held() {
    if (p_ != nullptr) p_->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // Does not release a pointer already held, so an object is to be filled once.
  T** out() { return &p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// Opens an element with open(mode), or makes it with create(mode) when it is missing (or when
// it is to be made afresh) in a writable file; false for a read-only file without it. Other
// failures go to the storage-error handler, with Retry.
template <typename Open, typename Create>
bool OpenOrCreate(FamilyFile* file, bool afresh, Open&& open, Create&& create) {
  const bool read_only = DB_IsReadOnly(file);
  // With afresh set, the loop starts as if the element had not been found and so goes straight to
  // the creation, without trying to open it.
  for (HRESULT hr = afresh ? STG_E_FILENOTFOUND : open(read_only ? kReadMode : kWriteMode);
       !SUCCEEDED(hr); hr = open(read_only ? kReadMode : kWriteMode)) {
    if (hr == STG_E_FILENOTFOUND) {
      if (read_only) return false;
      // STGM_CREATE replaces an element of the same name, which is what empties an existing stream
      // in the afresh case.
      DB_StorageRetry(file, [&] { return create(STGM_CREATE | kWriteMode); });
      return true;
    }
    // When the handler returns, the loop opens the element again; this is the retry.
    DB_ReportStorageError(file, hr, 1);
  }
  return true;
}

bool OpenGroupStorage(FamilyFile* file, Held<IStorage>* storage) {
  IStorage* root = DB_GetRootStorage(file);
  return OpenOrCreate(
      file, false,
      [&](DWORD mode) {
        return root->OpenStorage(kStorageName, nullptr, mode, nullptr, 0, storage->out());
      },
      [&](DWORD mode) { return root->CreateStorage(kStorageName, mode, 0, 0, storage->out()); });
}

// The group's stream; with afresh set it is made empty.
bool OpenGroupStream(FamilyFile* file, IStorage* storage, std::uint32_t group, bool afresh,
                     Held<IStream>* stream) {
  char16_t name[32];
  // The result is not tested: the group must be the common one or a numbered one, otherwise name
  // would stay unset.
  Group_StreamName(group, name);
  return OpenOrCreate(
      file, afresh,
      [&](DWORD mode) { return storage->OpenStream(name, nullptr, mode, 0, stream->out()); },
      [&](DWORD mode) { return storage->CreateStream(name, mode, 0, 0, stream->out()); });
}

// The group's stream where the storage and it exist, creating neither: a group without a stream
// has no members, and reading it (or making it) writes nothing to the file.
bool OpenExistingGroupStream(FamilyFile* file, std::uint32_t group, Held<IStorage>* storage,
                             Held<IStream>* stream) {
  const DWORD mode = DB_IsReadOnly(file) ? kReadMode : kWriteMode;
  char16_t name[32];
  Group_StreamName(group, name);
  // Success and a missing element end the loop with true and false. Any other failure is reported
  // and the call is made again.
  const auto open = [&](auto&& call) {
    for (;;) {
      const HRESULT hr = call();
      if (SUCCEEDED(hr)) return true;
      if (hr == STG_E_FILENOTFOUND) return false;
      DB_ReportStorageError(file, hr, 1);
    }
  };
  IStorage* root = DB_GetRootStorage(file);
  // The order counts: the second call goes through the storage object that the first one fills in,
  // and is skipped when there is no storage.
  return open([&] { return root->OpenStorage(kStorageName, nullptr, mode, nullptr, 0,
                                             storage->out()); }) &&
         open([&] { return storage->get()->OpenStream(name, nullptr, mode, 0, stream->out()); });
}

// The members of a stored group as its stream holds them.
std::vector<std::uint32_t> ReadStream(FamilyFile* file, std::uint32_t group) {
  std::vector<std::uint32_t> ids;
  // Declared before the stream so that it is released after it; a stream is of no use once its
  // storage has gone.
  Held<IStorage> storage;
  Held<IStream> stream;
  // A group that has not been written yet is simply empty, not an error.
  if (!OpenExistingGroupStream(file, group, &storage, &stream)) return ids;
  STATSTG stat{};
  DB_StorageRetry(file, [&] { return stream.get()->Stat(&stat, STATFLAG_NONAME); });
  // A group can hold no more individuals than a file: a longer stream is damage.
  if (stat.cbSize / 4 > kIndMaxCount) DB_BadRecord(file, group, kPageAux);
  // An incomplete id at the end is ignored: a stream of 10 bytes gives 8 bytes, or two ids.
  const auto bytes = static_cast<ULONG>(stat.cbSize / 4 * 4);
  std::vector<unsigned char> raw(bytes);
  for (;;) {
    ULONG read = 0;
    // Each attempt begins at the start again, since a failed one may have moved the stream's
    // position.
    HRESULT hr = stream.get()->Seek(0, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr)) hr = stream.get()->Read(raw.data(), bytes, &read);
    // Read can report success with fewer bytes than asked for, so a short read is turned into a
    // failure and retried.
    if (SUCCEEDED(hr) && read != bytes) hr = STG_E_READFAULT;
    if (SUCCEEDED(hr)) break;
    DB_ReportStorageError(file, hr, 1);
  }
  ids.resize(bytes / 4);
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = Le_Get32(raw.data(), 4 * i);
  return ids;
}

void WriteStream(FamilyFile* file, std::uint32_t group, const std::uint32_t* ids,
                 std::uint32_t count) {
  Held<IStorage> storage;
  Held<IStream> stream;
  // A read-only file without the storage or the stream is left as it is, with nothing reported.
  if (!OpenGroupStorage(file, &storage) ||
      !OpenGroupStream(file, storage.get(), group, false, &stream)) {
    return;
  }
  const auto bytes = static_cast<ULONG>(std::size_t{count} * 4);
  std::vector<unsigned char> raw(bytes);
  // The ids are encoded once, before the loop, so that each retry writes the same bytes.
  for (std::uint32_t i = 0; i < count; ++i) Le_Put32(raw.data(), 4 * std::size_t{i}, ids[i]);
  for (;;) {
    ULONG written = 0;
    HRESULT hr = stream.get()->Seek(0, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr)) hr = stream.get()->Write(raw.data(), bytes, &written);
    if (SUCCEEDED(hr) && written != bytes) hr = STG_E_WRITEFAULT;
    // Cuts off what a longer earlier version left behind: going from five ids to three writes 12
    // bytes and shortens the stream from 20 to 12.
    if (SUCCEEDED(hr)) hr = stream.get()->SetSize(bytes);
    if (SUCCEEDED(hr)) break;
    DB_ReportStorageError(file, hr, 1);
  }
  // The storage is committed with the file: a clean file must commit to keep what was written.
  if (DB_GetMode(file) == kModeClean) DB_SetChanged(file);
}

// The group directory.
std::uint32_t DirectoryChain(FamilyFile* file) {
  // Read from the image at each use and not remembered, because a write of the directory can store
  // another chain there. Zero stands for no directory yet.
  return Le_Get32(DB_Image(file), kGdGroupList.offset);
}
// The position in the directory is the group's number: slot i belongs to group kGroupFirstMulti +
// i. Its value is kGroupSlotFree or the stamp word of the last time it was set.
std::vector<std::uint32_t> Slots(FamilyFile* file) {
  const std::uint32_t chain = DirectoryChain(file);
  std::vector<unsigned char> raw(Chain_GetLength(file, chain) / 4 * 4);
  if (!raw.empty()) Chain_Read(file, chain, raw.data(), 0, static_cast<std::uint32_t>(raw.size()));
  std::vector<std::uint32_t> slots(raw.size() / 4);
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = Le_Get32(raw.data(), 4 * i);
  return slots;
}
// Writes from slot number from to the end, so from must not exceed the slot count, or the unsigned
// length would wrap. With five slots and from = 3, the 8 bytes at offset 12 are written and the
// total length is 20.
void WriteSlots(FamilyFile* file, const std::vector<std::uint32_t>& slots, std::uint32_t from) {
  std::vector<unsigned char> raw(4 * slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) Le_Put32(raw.data(), 4 * i, slots[i]);
  std::uint32_t chain = DirectoryChain(file);
  const auto length = static_cast<std::uint32_t>(raw.size());
  Chain_Write(file, &chain, raw.data() + 4 * from, 4 * from, length - 4 * from, length,
              kDirectoryCode, 0);
  // Chain_Write gets the chain by address, so whatever it leaves there is put back into the image;
  // otherwise a newly started chain would be lost.
  Le_Put32(DB_Image(file), kGdGroupList.offset, chain);
}
void SetSlot(FamilyFile* file, std::uint32_t slot, std::uint32_t value) {
  std::vector<std::uint32_t> slots = Slots(file);
  // A value that is already there causes no write, so saving a group repeatedly under one stamp
  // does not touch the directory.
  if (slot < slots.size() && slots[slot] == value) return;
  if (slot >= slots.size()) slots.resize(slot + 1, kGroupSlotFree);
  slots[slot] = value;
  WriteSlots(file, slots, slot);
}
std::uint32_t StampWord(FamilyFile* file) { return Le_Get32(DB_Image(file), kGdGroupWord.offset); }
bool SlotInUse(FamilyFile* file, std::uint32_t group) {
  if (!Group_IsMulti(group)) return false;
  const std::vector<std::uint32_t> slots = Slots(file);
  const std::uint32_t slot = group - kGroupFirstMulti;
  // A group beyond the end of the directory counts as unused, just like one whose slot is free.
  return slot < slots.size() && slots[slot] != kGroupSlotFree;
}

// The individuals deleted since the last commit, as the deleted list links them (the walk stops
// where a link leaves the records or names a record that is not deleted).
std::vector<std::uint32_t> DeletedIds(FamilyFile* file) {
  std::vector<std::uint32_t> ids;
  const std::uint32_t limit = Ind_Limit(file);
  // The size test ends the walk when a damaged list loops back on itself: with limit 10, it stops
  // after 10 ids at the latest.
  for (std::uint32_t id = Ind_GetDeletedHead(file); id != 0 && id < limit && ids.size() < limit;
       id = Ind_GetNextFree(file, id, IND_NEXT_FREE)) {
    if (!Ind_GetFlag(file, id, IND_DELETED)) break;
    ids.push_back(id);
  }
  return ids;
}

bool Markable(std::uint32_t id) { return id != 0 && id <= kMarkHighestId; }
void Mark(FamilyFile* file, std::uint32_t id, unsigned field, unsigned value) {
  // The temporary mark depends on the id's range alone, so it can be set without a live record.
  // Any other field is set on live individuals only.
  if (field == IND_TEMP_1 ? Markable(id) : Ind_IsLive(file, id)) {
    Ind_SetFlag(file, id, field, value);
  }
}

// The individuals marked with the field, in name order (their own entries, not aliases).
std::vector<std::uint32_t> MarkedInNameOrder(FamilyFile* file, unsigned field) {
  std::vector<std::uint32_t> ids;
  if (field == IND_TEMP_1) {
    std::uint32_t* collected = nullptr;
    std::uint32_t capacity = 0, found = 0;
    // The frame catches an error raised while collecting, so that the collected array can be freed
    // before the error is passed on below.
    ErrorFrame frame;
    std::uint32_t n = 0;
    const ErrorCode code = frame.Run([&] {
      n = NameIndex_CollectFlagged(file, field, &collected, nullptr, 0, &capacity, 0, &found, 0);
    });
    if (code == 0) ids.assign(collected, collected + n);
    FreeArray(&collected);
    if (code != 0) ErrorLongJmp(code);
    return ids;
  }
  const std::uint32_t count = NameIndex_GetCount(file, kIndexViewAll);
  for (std::uint32_t i = 0; i < count; ++i) {
    int kind = 0;
    const std::uint32_t id = NameIndex_GetAt(file, i, kIndexViewAll, &kind);
    // Without the test for kind, a person with aliases would come up several times, and
    // Group_AddMarked would store the id more than once.
    if (kind == 0 && Ind_GetFlag(file, id, field)) ids.push_back(id);
  }
  return ids;
}

// The members of a group without making it current: the current group's array, or its stream.
std::vector<std::uint32_t> MembersOf(FamilyFile* file, std::uint32_t group) {
  GroupState* s = State(file);
  // The array comes before the stream because it may hold edits that are not saved yet.
  if (group == s->current && s->loaded) return {s->members, s->members + s->count};
  if (group == kGroupEverybody) {
    std::vector<std::uint32_t> ids;
    const std::uint32_t limit = Ind_Limit(file);
    // Id 0 means nobody, so the records start at 1. The result is in id order, not in name order.
    for (std::uint32_t id = 1; id < limit; ++id) {
      if (Ind_IsLive(file, id)) ids.push_back(id);
    }
    return ids;
  }
  if (!IsStored(group)) return {};
  return ReadStream(file, group);
}

std::int32_t PositionAfterAdd(FamilyFile* file, GroupState* s, std::uint32_t stored,
                              std::uint32_t id) {
  // In stored order the place is the index the member was appended at. In any other order the view
  // must be built first, and Group_Sort tells where the individual ended up.
  if (s->order == kGroupStored) return static_cast<std::int32_t>(stored);
  return static_cast<std::int32_t>(Group_Sort(file, id));
}

// Sets the field on each of the ids in the target file, through the merge map while one is
// active; ids without a mapping, or not live there, are skipped.
void SetFlagOn(const std::vector<std::uint32_t>& ids, unsigned field, FamilyFile* target) {
  const bool mapped = MapCache_IsEnabled() != 0;
  for (std::uint32_t id : ids) {
    const std::uint32_t there = mapped ? MapCache_Get(id) : id;
    if (there != 0 && Ind_IsLive(target, there)) Ind_SetFlag(target, there, field, 1);
  }
}

void FreeState(FamilyFile* file) {
  // Goes to the runtime directly, because State would create a state here just to have it deleted.
  FamilyFileRuntime* rt = Runtime(file);
  GroupState* s = rt->group_state;
  if (s == nullptr) return;
  DropArrays(s);
  delete s;
  rt->group_state = nullptr;
}

void ClearFlagsHook(FamilyFile* file, int group) {
  Group_ClearFlags(file, static_cast<std::uint32_t>(group));
}

}  // namespace

// The common group alone has a flag in the individual's record. For a numbered group the result is
// 0, and membership has to be looked up in its member list.
unsigned Group_FlagCode(std::uint32_t group) {
  return group == kGroupCommon ? IND_INDGROUP_COMMON : 0;
}

bool Group_StreamName(std::uint32_t group, char16_t* name) {
  char text[32];
  if (group == kGroupCommon) {
    std::snprintf(text, sizeof text, "I0002COMMON.IGP");
  } else if (Group_IsMulti(group)) {
    // Four hex digits are the least, not the most: group kGroupFirstMulti + 26 gives
    // I001AMULTI.IGP, and a full eight digits make 18 characters, which still fit the buffers of
    // 32.
    std::snprintf(text, sizeof text, "I%04XMULTI.IGP", group - kGroupFirstMulti);
  } else {
    return false;
  }
  std::size_t i = 0;
  // The text is plain ASCII, so widening byte by byte gives correct UTF-16.
  for (; text[i] != 0; ++i) name[i] = static_cast<unsigned char>(text[i]);
  name[i] = 0;
  return true;
}

// Connects the store to this code through its hook table. The hook called Group_FreeArrays gets
// FreeState and not the function of that name below, which would keep the GroupState itself alive.
void Group_InitModule() {
  StoreModuleHooks& hooks = Store_Hooks();
  hooks.Group_CreateCommon = Group_CreateCommon;
  hooks.Group_SaveAll = Group_SaveAll;
  hooks.Group_Reload = Group_Reload;
  hooks.Group_ClearFlags = ClearFlagsHook;
  // The store calls this one at close: everything the file's group state holds goes.
  hooks.Group_FreeArrays = FreeState;
}

void Group_Select(FamilyFile* file, std::uint32_t group, int sorted) {
  GroupState* s = State(file);
  if (group == kGroupEverybody) {
    // Returns without touching the current group, which stays loaded with its edits and can be
    // taken up again later.
    s->everybody = true;
    return;
  }
  s->everybody = false;
  // Any value that has no stream is treated as no group, which also drops the arrays of the group
  // that was current.
  if (!IsStored(group)) group = kGroupNone;
  // A real change of group throws away the old arrays together with unsaved edits and goes back to
  // name order. A caller that wants another order must therefore set it after the selection.
  if (group != s->current) {
    s->current = group;
    DropArrays(s);
    s->changed = false;
    s->everybody_order = kGroupByName;
    s->order = kGroupByName;
  }
  if (group == kGroupNone) return;
  // Can also be needed for the group that is already current, for instance after Group_FreeArrays.
  if (!s->loaded) {
    const std::vector<std::uint32_t> ids = ReadStream(file, group);
    Reserve(s, static_cast<std::uint32_t>(ids.size()));
    std::copy(ids.begin(), ids.end(), s->members);
    s->count = static_cast<std::uint32_t>(ids.size());
    s->loaded = true;
  }
  // The view is built when a caller asks for it and none exists. Stored order reads the member
  // array itself, and 0 is passed because no one's position is wanted.
  if (sorted != 0 && s->order != kGroupStored && s->sorted == nullptr) Group_Sort(file, 0);
}

std::uint32_t Group_Current(FamilyFile* file) {
  const GroupState* s = State(file);
  return s->everybody ? kGroupEverybody : s->current;
}

// Asking for the count of a stored group makes it current. For everybody the result counts entries
// of the name index, in which aliases have entries of their own, so it can exceed the number of
// people.
std::uint32_t Group_GetCount(FamilyFile* file, std::uint32_t group) {
  if (group == kGroupNone) return 0;
  if (group == kGroupEverybody) return NameIndex_GetCount(file, kIndexViewAll);
  Group_Select(file, group, 1);
  return State(file)->count;
}

std::uint32_t Group_GetAt(FamilyFile* file, std::uint32_t group, std::uint32_t i, int* flag) {
  int ignored = 0;
  if (flag == nullptr) flag = &ignored;
  *flag = 0;
  if (group == kGroupNone) return 0;
  GroupState* s = State(file);
  if (group == kGroupEverybody) {
    const bool by_birth =
        s->everybody_order == kGroupByBirth || s->everybody_order == kGroupByBirthDown;
    const std::uint32_t count = by_birth ? BirthIndex_GetCount(file, kIndexViewAll)
                                         : NameIndex_GetCount(file, kIndexViewAll);
    // Tested before the position is turned round, since count - i - 1 would wrap for an i past the
    // end.
    if (i >= count) return 0;
    const bool down =
        s->everybody_order == kGroupByNameDown || s->everybody_order == kGroupByBirthDown;
    // Descending order reads the same index backwards: with a count of 5, position 0 becomes 4 and
    // position 4 becomes 0.
    const std::uint32_t at = down ? count - i - 1 : i;
    return by_birth ? BirthIndex_GetAt(file, at, kIndexViewAll, flag)
                    : NameIndex_GetAt(file, at, kIndexViewAll, flag);
  }
  Group_Select(file, group, 1);
  if (s->current == kGroupNone) return 0;
  if (s->order == kGroupStored) return i < s->count ? s->members[i] : 0;
  // Measured against the view and not the member count, which may be higher; positions in between
  // give 0.
  if (i >= s->sorted_count) return 0;
  const bool down = s->order == kGroupByNameDown || s->order == kGroupByBirthDown;
  return s->sorted[down ? s->sorted_count - i - 1 : i];
}

// Does not change the current group. The common group is answered from the flag in the record,
// while a numbered group is searched from start to end, so many questions about one large group
// are costly.
bool Group_Contains(FamilyFile* file, std::uint32_t individual, std::uint32_t group) {
  if (group == kGroupEverybody) return true;
  if (group == kGroupCommon) {
    return Ind_IsLive(file, individual) && Ind_GetFlag(file, individual, IND_INDGROUP_COMMON);
  }
  if (!Group_IsMulti(group)) return false;
  const std::vector<std::uint32_t> ids = MembersOf(file, group);
  return std::find(ids.begin(), ids.end(), individual) != ids.end();
}

// Returns the new member's position in the group's present order, or -1 when there is no group,
// the id is 0 or the individual is already a member.
std::int32_t Group_Add(FamilyFile* file, std::uint32_t group, std::uint32_t individual) {
  // Selected without a sorted view, because the view would be dropped again as soon as the member
  // is added.
  Group_Select(file, group, 0);
  GroupState* s = State(file);
  if (s->current == kGroupNone || individual == 0) return -1;
  if (std::find(s->members, s->members + s->count, individual) != s->members + s->count) return -1;
  Reserve(s, s->count + 1);
  const std::uint32_t stored = s->count;
  s->members[s->count++] = individual;
  // Keeps the record's flag in step with the list, as Group_Contains looks at the flag alone.
  if (group == kGroupCommon) Ind_SetFlag(file, individual, IND_INDGROUP_COMMON, 1);
  s->changed = true;
  DropSorted(s);
  return PositionAfterAdd(file, s, stored, individual);
}

// Appends the marked individuals in name order and returns the position of the first of them, or
// -1 if nobody was new.
std::int32_t Group_AddMarked(FamilyFile* file, std::uint32_t group, unsigned mark) {
  Group_Select(file, group, 0);
  GroupState* s = State(file);
  if (s->current == kGroupNone) return -1;
  const std::unordered_set<std::uint32_t> present(s->members, s->members + s->count);
  std::vector<std::uint32_t> added;
  // The marked ids are gathered completely before anything is sorted, because Group_Sort uses
  // IND_TEMP_1 itself and would overwrite the caller's marks.
  for (std::uint32_t id : MarkedInNameOrder(file, mark)) {
    if (present.count(id) != 0) {
      // People who were members before lose the mark, so at the end of this loop it tells who is
      // being added.
      Mark(file, id, mark, 0);
      continue;
    }
    if (group == kGroupCommon) Ind_SetFlag(file, id, IND_INDGROUP_COMMON, 1);
    added.push_back(id);
  }
  if (added.empty()) return -1;
  const std::uint32_t stored = s->count;
  Reserve(s, s->count + static_cast<std::uint32_t>(added.size()));
  // The target address is worked out after Reserve, which may have moved the array.
  std::copy(added.begin(), added.end(), s->members + s->count);
  s->count += static_cast<std::uint32_t>(added.size());
  s->changed = true;
  DropSorted(s);
  return PositionAfterAdd(file, s, stored, added.front());
}

void Group_RemoveMarked(FamilyFile* file, std::uint32_t group, unsigned mark) {
  Group_Select(file, group, 0);
  GroupState* s = State(file);
  if (s->current == kGroupNone) return;
  const std::unordered_set<std::uint32_t> present(s->members, s->members + s->count);
  std::unordered_set<std::uint32_t> removed;
  for (std::uint32_t id : MarkedInNameOrder(file, mark)) {
    if (present.count(id) == 0) {
      // Marked people outside the group are unmarked and otherwise left alone.
      Mark(file, id, mark, 0);
      continue;
    }
    if (group == kGroupCommon) Ind_SetFlag(file, id, IND_INDGROUP_COMMON, 0);
    removed.insert(id);
  }
  if (removed.empty()) return;
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < s->count; ++i) {
    const std::uint32_t id = s->members[i];
    if (removed.count(id) != 0) continue;
    Mark(file, id, mark, 1);
    // Closes the gaps in place, keeping the order: removing 7 from 4, 7, 9 leaves 4, 9. The write
    // position never passes the read position, so no unread id is overwritten.
    s->members[kept++] = id;
  }
  s->count = kept;
  s->changed = true;
  DropSorted(s);
}

void Group_Clear(FamilyFile* file, std::uint32_t group) {
  if (!IsStored(group)) return;
  Group_Select(file, group, 0);
  GroupState* s = State(file);
  if (group == kGroupCommon) {
    for (std::uint32_t i = 0; i < s->count; ++i) {
      // The list can still name an individual that has been deleted since, and the flag is cleared
      // on live records only.
      if (Ind_IsLive(file, s->members[i])) {
        Ind_SetFlag(file, s->members[i], IND_INDGROUP_COMMON, 0);
      }
    }
  }
  DropSorted(s);
  FreeArray(&s->members);
  s->count = 0;
  s->capacity = 0;
  // Gives the emptied group a fresh minimal array. It still counts as loaded, so the old members
  // are not read back from the stream, which keeps them until the next save.
  Reserve(s, 0);
  s->changed = true;
  if (DB_GetMode(file) == kModeClean) DB_SetChanged(file);
}

void Group_ClearFlags(FamilyFile* file, std::uint32_t group) {
  if (group == kGroupCommon) {
    ProgressLevel progress(0, 100, kLabelGroupClearFlags);
    const std::uint32_t limit = Ind_Limit(file);
    // Goes through all individuals and not just the member list, so that a flag on somebody who is
    // not listed is cleared as well.
    for (std::uint32_t id = 1; id < limit; ++id) {
      // The wait box is updated once in 64 ids, to keep its cost small beside the loop.
      if (id % 64 == 0) WaitBox(id, limit, 0);
      if (Ind_IsLive(file, id) && Ind_GetFlag(file, id, IND_INDGROUP_COMMON)) {
        Ind_SetFlag(file, id, IND_INDGROUP_COMMON, 0);
      }
    }
  }
  // Empties the member list too; a numbered group has no flags, so this is all that happens for
  // it.
  Group_Clear(file, group);
}

void Group_SetSort(FamilyFile* file, std::uint32_t group, int order) {
  GroupState* s = State(file);
  if (group == kGroupEverybody) {
    s->everybody_order = order;
    return;
  }
  if (group == s->current && s->current != kGroupNone) {
    if (order != s->order) {
      s->order = order;
      // The view is not rebuilt here but at the next sorted read, so several changes of order in a
      // row cost nothing extra.
      DropSorted(s);
    }
    return;
  }
  Group_Select(file, group, 0);
  if (s->current == kGroupNone) return;
  // Must follow the selection, which resets the order to names when the group changes.
  s->order = order;
  if (order != kGroupStored) Group_Sort(file, 0);
}

// Builds the sorted view of the current group and returns the individual's position in it. It
// leaves IND_TEMP_1 set on the members, so a caller using that mark for itself has to read it
// beforehand.
std::uint32_t Group_Sort(FamilyFile* file, std::uint32_t individual) {
  GroupState* s = State(file);
  if (s->current == kGroupNone || !s->loaded) return 0;
  if (s->order == kGroupStored) {
    const std::uint32_t* at = std::find(s->members, s->members + s->count, individual);
    // For an individual who is not a member this gives the member count, one past the last
    // position.
    return static_cast<std::uint32_t>(at - s->members);
  }
  // The reset has to come before the marking, since marks left from an earlier use would bring
  // people into the view who are not members.
  Cache_ResetKind9(file, 0);
  for (std::uint32_t i = 0; i < s->count; ++i) {
    if (Markable(s->members[i])) Ind_SetFlag(file, s->members[i], IND_TEMP_1, 1);
  }
  DropSorted(s);
  const bool by_birth = s->order == kGroupByBirth || s->order == kGroupByBirthDown;
  std::uint32_t* ids = nullptr;
  std::uint32_t capacity = 0, found = 0, n = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    n = by_birth ? BirthIndex_CollectFlagged(file, IND_TEMP_1, &ids, nullptr, 0, &capacity,
                                             individual, &found, 0)
                 : NameIndex_CollectFlagged(file, IND_TEMP_1, &ids, nullptr, 0, &capacity,
                                            individual, &found, 0);
  });
  // The old view is already gone and the new one not yet attached, so after an error the state
  // simply has no view, and the partial array is freed here.
  if (code != 0) {
    FreeArray(&ids);
    ErrorLongJmp(code);
  }
  if (ids == nullptr) {
    // Nobody to sort: an empty view all the same, so that it is not built again at each read.
    ids = static_cast<std::uint32_t*>(Huge_Alloc(sizeof(std::uint32_t), kErrGroupAlloc));
  }
  s->sorted = ids;
  s->sorted_count = n;
  const bool down = s->order == kGroupByNameDown || s->order == kGroupByBirthDown;
  if (n == 0) return 0;
  // The collected ids are always ascending and Group_GetAt reverses them on reading, so the
  // position is reversed to match: found = 1 of 5 becomes 3.
  return down ? n - found - 1 : found;
}

void Group_FreeSorted(FamilyFile* file) { DropSorted(State(file)); }

void Group_FreeArrays(FamilyFile* file) {
  GroupState* s = State(file);
  DropArrays(s);
}

// Speaks of the current group; no other group can have unsaved edits, as they are dropped on a
// change of group.
bool Group_IsDirty(FamilyFile* file) { return State(file)->changed; }

// Discards unsaved edits by reading the stream again. Without edits it does nothing, and the
// arrays stay.
void Group_Reload(FamilyFile* file) {
  GroupState* s = State(file);
  if (s->current == kGroupNone || !s->changed) return;
  const std::uint32_t group = s->current;
  const bool everybody = s->everybody;
  const int order = s->order;
  const int everybody_order = s->everybody_order;
  DropArrays(s);
  s->changed = false;
  Group_Select(file, group, 0);
  // Group_Select has switched everybody off, so what the user of the state was viewing is put back
  // afterwards.
  s->everybody = everybody;
  s->order = order;
  s->everybody_order = everybody_order;
}

bool Group_Equal(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  if (a <= kGroupEverybody || b <= kGroupEverybody) return a == b;
  const GroupState* s = State(file);
  // A group with unsaved edits counts as different at once, without a comparison of the members.
  if ((a == s->current || b == s->current) && s->changed) return false;
  const std::vector<std::uint32_t> in_a = MembersOf(file, a);
  const std::vector<std::uint32_t> in_b = MembersOf(file, b);
  Cache_ResetKind9(file, 0);
  for (std::uint32_t id : in_a) {
    if (Markable(id)) Ind_SetFlag(file, id, IND_TEMP_1, 1);
  }
  // Equal sizes plus every member of b found among the marks of a make the sets equal, whatever
  // their order: 3, 5 equals 5, 3. This relies on a list not repeating an id, which Group_Add
  // ensures by refusing members already present.
  if (in_a.size() != in_b.size()) return false;
  for (std::uint32_t id : in_b) {
    if (!Markable(id) || !Ind_GetFlag(file, id, IND_TEMP_1)) return false;
  }
  return true;
}

void Group_SetFlagOnMembers(FamilyFile* source, std::uint32_t group, unsigned field,
                            FamilyFile* target) {
  SetFlagOn(MembersOf(source, group), field, target);
}

std::uint32_t Group_New(FamilyFile* file) {
  std::vector<std::uint32_t> slots = Slots(file);
  // The lowest free slot is taken: with slot 1 free between two used ones, the new group gets slot
  // 1. With three used slots it gets slot 3, at the end.
  std::uint32_t slot = 0;
  while (slot < slots.size() && slots[slot] != kGroupSlotFree) ++slot;
  const std::uint32_t group = kGroupFirstMulti + slot;
  // A slot used before keeps its old stream: the new group starts empty all the same. A slot
  // without one gets none yet (its first save or the commit makes it), so that a group made in a
  // step that is rolled back leaves nothing behind.
  {
    Held<IStorage> storage;
    Held<IStream> stream;
    if (OpenExistingGroupStream(file, group, &storage, &stream))
      DB_StorageRetry(file, [&] { return stream.get()->SetSize(0); });
  }
  GroupState* s = State(file);
  // The number may still be current from a group that had it before. Its arrays must go, or the
  // new group would show the old members.
  if (s->current == group) {
    DropArrays(s);
    s->changed = false;
  }
  SetSlot(file, slot, StampWord(file));
  if (DB_GetMode(file) == kModeClean) DB_SetChanged(file);
  return group;
}

void Group_Delete(FamilyFile* file, std::uint32_t group) {
  if (!Group_IsMulti(group)) return;
  // Makes the group current and empties it in memory; the steps below then undo the selection.
  Group_Clear(file, group);
  GroupState* s = State(file);
  // The group is going away, so its emptied list must not wait for a save. The stream stays in the
  // file, and Group_New empties it when the slot is used again.
  s->changed = false;
  if (SlotInUse(file, group)) SetSlot(file, group - kGroupFirstMulti, kGroupSlotFree);
  DropArrays(s);
  s->current = kGroupNone;
}

// Steps through the numbered groups: 0 starts the walk and a result of 0 ends it. With slots used,
// free, used, it gives kGroupFirstMulti, then kGroupFirstMulti + 2, then 0. The directory is read
// anew at each step.
std::uint32_t Group_NextMulti(FamilyFile* file, std::uint32_t group) {
  const std::vector<std::uint32_t> slots = Slots(file);
  std::uint32_t slot = Group_IsMulti(group) ? group - kGroupFirstMulti + 1 : 0;
  for (; slot < slots.size(); ++slot) {
    if (slots[slot] != kGroupSlotFree) return kGroupFirstMulti + slot;
  }
  return 0;
}

std::uint32_t Group_CopyTo(FamilyFile* source, std::uint32_t a, std::uint32_t b, int keep_existing,
                           FamilyFile* target) {
  // The source's members are read where they are (the current group's unsaved ones included)
  // before the target's current group changes, which in one file is the source's.
  const std::vector<std::uint32_t> members = MembersOf(source, a);
  if (keep_existing == 0 && b != kGroupNone) Group_Clear(target, b);
  if (b == kGroupNone) {
    // The common group goes to the common group only between two files. Within one file a copy of
    // it becomes a new numbered group.
    b = a == kGroupCommon && source != target ? kGroupCommon : Group_New(target);
    Group_Clear(target, b);
    // Saved while still empty, so that the group has its stream even if no member can be carried
    // over.
    Group_Save(target, b);
  }
  Cache_ResetKind9(target, 0);
  // The marks in the target file carry the members over to Group_AddMarked, so the copy ends up in
  // the target's name order and not in the source's stored order.
  SetFlagOn(members, IND_TEMP_1, target);
  Group_AddMarked(target, b, IND_TEMP_1);
  // Within one file the group stays current with its additions unsaved, and the caller or the next
  // Group_SaveAll writes them.
  if (source != target) Group_Save(target, b);
  return b;
}

namespace {

// The members through the individuals' map: those without a mapping are dropped (a copy into
// another file) or kept as they are (a merge within the file, which maps only the people it
// merged away); a member met twice is kept once. The group is written when anything changed, or
// always for a copy.
void remap_members(FamilyFile* file, std::uint32_t group, bool keep_unmapped) {
  if (!Group_IsMulti(group)) return;
  Group_Select(file, group, 0);
  GroupState* s = State(file);
  std::unordered_set<std::uint32_t> met;
  bool changed = !keep_unmapped;
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < s->count; ++i) {
    const std::uint32_t mapped = MapCache_Get(s->members[i]);
    // With members 4, 7, 9 and a map of 4 to 12 and 7 to 12, a merge leaves 12, 9, as 9 stays
    // unmapped and the second 12 is dropped. A copy leaves 12 alone.
    const std::uint32_t member = mapped != 0 ? mapped : keep_unmapped ? s->members[i] : 0;
    if (member == 0 || !met.insert(member).second) {
      changed = true;
      continue;
    }
    changed = changed || member != s->members[i];
    s->members[kept++] = member;
  }
  // In this case each id was written back over itself, so the array is still as it was.
  if (!changed) return;
  s->count = kept;
  s->changed = true;
  DropSorted(s);
  Group_Save(file, group);
}

}  // namespace

void Group_RemapMembers(FamilyFile* file, std::uint32_t group) {
  remap_members(file, group, false);
}

void Group_RenumberMembers(FamilyFile* file, std::uint32_t group) {
  remap_members(file, group, true);
}

void Group_CreateCommon(FamilyFile* file) {
  GroupState* s = State(file);
  DropArrays(s);
  s->everybody = true;
  s->current = kGroupNone;
  s->changed = false;
  s->order = kGroupStored;
  if (DB_IsReadOnly(file)) return;
  {
    Held<IStorage> storage;
    Held<IStream> stream;
    if (OpenGroupStorage(file, &storage)) {
      OpenGroupStream(file, storage.get(), kGroupCommon, false, &stream);
    }
  }
  // A new directory starts with one free slot, and the trimming in Group_SaveAll never goes below
  // one slot either.
  if (DirectoryChain(file) == 0) {
    WriteSlots(file, {kGroupSlotFree}, 0);
    Le_Put32(DB_Image(file), kGdGroupWord.offset, 0);
  }
}

namespace {

// The individuals a write of the group leaves out: those deleted since the last commit (of the
// common group, only those that carried its flag). None while the file is clean or undone.
std::unordered_set<std::uint32_t> Dropped(FamilyFile* file, std::uint32_t group,
                                          const std::vector<std::uint32_t>& deleted) {
  std::unordered_set<std::uint32_t> drop;
  for (std::uint32_t id : deleted) {
    if (group != kGroupCommon || Ind_GetFlag(file, id, IND_INDGROUP_COMMON)) drop.insert(id);
  }
  return drop;
}

std::vector<std::uint32_t> DeletedForWrite(FamilyFile* file, std::uint32_t mode) {
  // Expects the mode from before RedoneWrites switched it. The switched mode would match neither
  // value, and deleted people would stay in the groups of a redone file.
  if (mode != kModeChanged && mode != kModeRedone) return {};
  return DeletedIds(file);
}

// Removes the dropped ids from the array; the new count.
std::uint32_t Compact(std::uint32_t* ids, std::uint32_t count,
                      const std::unordered_set<std::uint32_t>& drop) {
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (drop.count(ids[i]) == 0) ids[kept++] = ids[i];
  }
  return kept;
}

// Group_Save's work. With select clear a group that is not current stays so: it is read from
// its stream only when individuals are to be dropped from it.
std::int32_t SaveGroup(FamilyFile* file, std::uint32_t group,
                       const std::vector<std::uint32_t>& deleted, std::uint32_t mode, bool select) {
  if (!IsStored(group)) return 0;
  // A numbered group that was deleted or never made is refused, so that a save cannot bring it
  // back into the directory.
  if (Group_IsMulti(group) && !SlotInUse(file, group)) return -1;
  const std::unordered_set<std::uint32_t> drop = Dropped(file, group, deleted);
  GroupState* s = State(file);
  bool written = false;
  // Without select, a loaded current group is still written from its array, so its unsaved edits
  // are kept, and the choice of everybody is not disturbed.
  if (select || (group == s->current && s->loaded)) {
    if (select) Group_Select(file, group, 0);
    if (!drop.empty()) {
      const std::uint32_t kept = Compact(s->members, s->count, drop);
      if (kept != s->count) {
        s->count = kept;
        s->changed = true;
        DropSorted(s);
      }
    }
    if (s->changed) {
      WriteStream(file, group, s->members, s->count);
      written = true;
    }
    s->changed = false;
  } else if (!drop.empty()) {
    std::vector<std::uint32_t> ids = ReadStream(file, group);
    const std::uint32_t kept = Compact(ids.data(), static_cast<std::uint32_t>(ids.size()), drop);
    if (kept != ids.size()) {
      // Written only if somebody was really taken out, so an unaffected group's stream stays
      // untouched.
      WriteStream(file, group, ids.data(), kept);
      written = true;
    }
  }
  // Undone files keep the directory as it is.
  if (Group_IsMulti(group) && mode != kModeUndone) {
    SetSlot(file, group - kGroupFirstMulti, StampWord(file));
    // A group made since the last commit gets its stream now, empty when nothing was saved.
    if (!written) {
      // Opened without afresh, so a stream that already exists keeps its members and just a
      // missing one is created.
      Held<IStorage> storage;
      Held<IStream> stream;
      if (OpenGroupStorage(file, &storage))
        OpenGroupStream(file, storage.get(), group, false, &stream);
    }
  }
  return 0;
}

}  // namespace

std::int32_t Group_Save(FamilyFile* file, std::uint32_t group) {
  RedoneWrites writes(file);
  // With select set, a group that was not current becomes so, which drops unsaved edits of the one
  // before it.
  return SaveGroup(file, group, DeletedForWrite(file, writes.mode()), writes.mode(), true);
}

void Group_SaveAll(FamilyFile* file) {
  if (DB_IsReadOnly(file)) return;
  {
    // The inner scope restores the redone mode before the deleted individuals are released and the
    // mode is tested below.
    RedoneWrites writes(file);
    const std::uint32_t mode = writes.mode();
    const std::vector<std::uint32_t> deleted = DeletedForWrite(file, mode);
    const std::uint32_t current = State(file)->current;
    // The current group is handled from its array and then skipped in the steps below, so that it
    // is not processed twice.
    if (current != kGroupNone) SaveGroup(file, current, deleted, mode, false);
    if (current != kGroupCommon) SaveGroup(file, kGroupCommon, deleted, mode, false);
    for (std::uint32_t group = Group_NextMulti(file, 0); group != 0;
         group = Group_NextMulti(file, group)) {
      if (group != current) SaveGroup(file, group, deleted, mode, false);
    }
  }
  // Comes after the groups are written: SaveGroup removes the deleted ids and, for the common
  // group, still reads their flags, so the records are needed until then.
  Ind_ReleaseDeleted(file);
  if (DB_GetMode(file) == kModeUndone) return;
  std::vector<std::uint32_t> slots = Slots(file);
  std::size_t keep = slots.size();
  while (keep > 1 && slots[keep - 1] == kGroupSlotFree) --keep;
  // Only free slots at the end are cut: used, free, free becomes one slot. A free slot between
  // used ones has to stay, because a group's number follows from its position.
  if (keep == slots.size()) return;
  RedoneWrites writes(file);
  slots.resize(keep);
  WriteSlots(file, slots, 0);
}

void Ind_AddId(FamilyFile* file, std::uint32_t individual, std::uint8_t kind, const char* text) {
  unsigned char entry[kIdEntrySize] = {};
  std::uint16_t sequence = 0;
  // The first entry gets sequence 0 and a later one the last entry's number plus one, so the
  // numbers keep rising. Index 0 is used here for the last entry, while Ind_MergeIds reads the
  // entries from 1 on.
  if (Ind_CountIds(file, individual) != 0) {
    unsigned char last[kIdEntrySize] = {};
    Ind_GetIdEntry(file, individual, IND_ID, 0, last);
    sequence = static_cast<std::uint16_t>(Le_Get16(last, kIdEntrySequence) + 1);
  }
  entry[kIdEntryKind] = kind;
  Le_Put16(entry, kIdEntrySequence, sequence);
  if (text != nullptr) {
    // Text that is too long is cut to the field and then has no terminating zero. Shorter or
    // missing text leaves the rest zero, since the entry starts out cleared.
    std::memcpy(entry + kIdEntryText, text, strnlen(text, kIdEntryTextSize));
  }
  Ind_SetId(file, individual, IND_ID, 0, entry);
}

// Appends copies of b's entries to those of a and shifts the sequence numbers so that both lists
// end on the same, higher one. Ind_AddId can then simply continue from the last entry.
void Ind_MergeIds(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  auto read_all = [&](std::uint32_t id) {
    std::vector<std::array<unsigned char, kIdEntrySize>> entries(Ind_CountIds(file, id));
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      Ind_GetIdEntry(file, id, IND_ID, i + 1, entries[i].data());
    }
    return entries;
  };
  auto last_of = [](const auto& entries) -> std::uint16_t {
    // An empty list counts as ending on 0, so the other list keeps its numbers.
    return entries.empty() ? 0 : Le_Get16(entries.back().data(), kIdEntrySequence);
  };
  auto shift = [](unsigned char* entry, std::uint16_t by) {
    Le_Put16(entry, kIdEntrySequence,
             static_cast<std::uint16_t>(Le_Get16(entry, kIdEntrySequence) + by));
  };
  // Both lists are read in full before anything is written to a.
  auto in_a = read_all(a);
  auto in_b = read_all(b);
  const std::uint16_t la = last_of(in_a);
  const std::uint16_t lb = last_of(in_b);
  // If a ends on 1 and b on 3, a's entries move up by 2 and are rewritten in place: 0, 1 becomes
  // 2, 3. Then b's are added with their own numbers.
  if (la < lb) {
    for (std::uint32_t i = 0; i < in_a.size(); ++i) {
      shift(in_a[i].data(), static_cast<std::uint16_t>(lb - la));
      Ind_SetId(file, a, IND_ID, i + 1, in_a[i].data());
    }
  } else {
    // In the other case b's copies are shifted in memory, and b's own record keeps its numbers.
    // With a ending on 3 and b on 1, b's 0, 1 are added as 2, 3.
    for (auto& entry : in_b) shift(entry.data(), static_cast<std::uint16_t>(la - lb));
  }
  for (const auto& entry : in_b) Ind_SetId(file, a, IND_ID, 0, entry.data());
}
