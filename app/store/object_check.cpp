/*
 * Compares the FILEIDs that the file refers to with the elements its root storage really holds.
 * ObjStore_CheckAll adds the FILEIDs of both lists and the reserved names to the context's
 * identifier table, next to those the attachments put there. It then walks the root elements:
 * CheckStream and CheckStorage look up a FILEID, judge the attachment type of its owner and strike
 * it from the table. Entries still left that have an owner are attachments whose object is gone.
 * The table must therefore be filled before the walk starts.
 */
#include "app/store/object_check.h"

#include <string>
#include <vector>

#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/check_blocks.h"
#include "app/store/check_context.h"
#include "app/store/check_tables.h"
#include "app/store/family_file.h"
#include "app/store/object_store.h"
#include "platform/le_bytes.h"
#include "wrapper/wait_box.h"

namespace {

// The list checks add an offset to their base, so a block after the head that is not full logs
// 40103 for the reuse list and 40203 for the pending list.
constexpr std::uint32_t kReuseBase = 40100;
constexpr std::uint32_t kPendingBase = 40200;
constexpr std::uint32_t kReservedBase = 40300;
constexpr std::uint32_t kCodeLockBytes = 40100;
constexpr std::uint32_t kCodeProperty = 40101;
constexpr std::uint32_t kCodeIllegalItem = 40102;
constexpr std::uint32_t kCodeNoElement = 40112;
constexpr std::uint32_t kCodeStorageUnnamed = 41010;
constexpr std::uint32_t kCodeStorageType = 41020;
constexpr std::uint32_t kCodeStreamUnnamed = 41030;
constexpr std::uint32_t kCodeStreamType = 41040;
constexpr std::uint32_t kSiteDataBase = 42000;
constexpr std::uint32_t kAttchDataBase = 43000;
// The most reserved names the pass enters: a damaged header cannot make it walk for ever.
constexpr std::uint64_t kMaxReservedWalk = 1u << 20;

// The describer gets no FILEID argument, so CheckStorage sets this before it installs
// DescribeFileId as the record namer.
FileId g_described = 0;  // the FILEID the record describer names

void DescribeFileId(CheckContext*, char* out, std::size_t size) {
  std::snprintf(out, size, "FILEID %s", FileId_DisplayName(g_described).c_str());
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x100 ? static_cast<char>(c) : '?';
  return out;
}

void CheckStream(CheckContext* context, FileId id) {
  if (Check_FileIdFind(context, id) == 0) {
    Check_Log(context, kCodeStreamUnnamed, "FILEID %s (a stream) has no reference from any ATTCH",
              FileId_DisplayName(id));
    return;
  }
  // Owner 0 marks a FILEID from a list or a reserved name; no attachment is involved, so there is
  // no type to check.
  const std::uint32_t owner = Check_FileIdOwner(context, id);
  if (owner != 0 && Attch_IsAttch(context->file, owner)) {
    const std::uint16_t type = Attch_GetType(context->file, owner, ATTCH_TYPE);
    if (type != kAttchTypeNote) {
      Check_Log(context, kCodeStreamType,
                "FILEID %s (a stream) and ATTCH (%lu) have illegal ATTCHTYPE (%lu)",
                FileId_DisplayName(id), owner, type);
    }
  }
  Check_FileIdRemove(context, id);
}

void CheckStorage(CheckContext* context, FileId id) {
  if (Check_FileIdFind(context, id) == 0) {
    Check_Log(context, kCodeStorageUnnamed, "FILEID %s (a storage) has no reference from any ATTCH",
              FileId_DisplayName(id));
    return;
  }
  const std::uint32_t owner = Check_FileIdOwner(context, id);
  if (owner != 0 && Attch_IsAttch(context->file, owner)) {
    // Messages logged from here to the restore below name the FILEID; without the restore, later
    // ones would still name this storage.
    const CheckNamer namer = context->record_namer;
    g_described = id;
    context->record_namer = DescribeFileId;
    const std::uint16_t type = Attch_GetType(context->file, owner, ATTCH_TYPE);
    const CheckHooks& hooks = Check_Hooks();
    if (type == 1) {
      if (hooks.ObjSiteData_Check != nullptr) hooks.ObjSiteData_Check(context, kSiteDataBase, id);
    } else if (AttchType_HasData(type)) {
      if (hooks.AttchData_Check != nullptr) {
        hooks.AttchData_Check(context, kAttchDataBase, id, owner);
      }
    } else {
      Check_Log(context, kCodeStorageType,
                "FILEID %s (a storage) and ATTCH (%lu) have illegal ATTCHTYPE (%lu)",
                FileId_DisplayName(id), owner, type);
    }
    context->record_namer = namer;
  }
  Check_FileIdRemove(context, id);
}

}  // namespace

// With the counter at ordinal 50 and the limit at 400, an issued FILEID passes up to 49 and one
// not yet issued up to 400.
int FileId_CheckRange(CheckContext* context, std::uint64_t id, std::uint32_t base, int issued) {
  FamilyFile* file = context->file;
  const bool bad = issued != 0 ? FileId_Ordinal(id) >= FileId_Ordinal(ObjStore_Counter(file))
                               : !FileId_NotAfter(id, ObjStore_Limit(file));
  if (!bad) return 1;
  Check_Log(context, base, "FILEID %s out of legal range", FileId_DisplayName(id));
  return 0;
}

void FidList_Check(CheckContext* context, std::uint32_t list, std::uint32_t base) {
  FamilyFile* file = context->file;
  std::uint32_t n = Le_Get32(DB_Image(file), list);
  const std::uint32_t blocks = Block_GetCount(file);
  // A chain cannot hold more blocks than the file has, so this bound ends the walk when the next
  // fields form a circle.
  for (std::uint32_t steps = 0; n != 0 && steps < blocks; ++steps) {
    if (!Aux_Check(context, n, FILEID_FIDFREE, base)) return;
    const unsigned char* block = Block_Get(file, n, 0);
    const std::uint32_t count = Le_Get8(block, kFidListCount);
    const std::uint32_t next = Le_Get32(block, kFidListNext);
    if (count == 0) {
      Check_Log(context, base + 1, "FIDLISTRECORD (%lu) with zero FILEIDs", n);
    } else if (count > kFidListCapacity) {
      Check_Log(context, base + 2, "FIDLISTRECORD (%lu) with too many FILEIDs (%u)", n, count);
    } else if (steps != 0 && count < kFidListCapacity) {
      // FidList_Push fills the head before it adds a block and FidList_Pop takes from the head, so
      // a partly filled block is in order at the head alone.
      Check_Log(context, base + 3, "FIDLISTRECORD (%lu) that is not full", n);
    }
    std::vector<FileId> ids;
    // A damaged count is cut to the capacity here, so a block claiming 200 entries still yields 6.
    for (std::uint32_t j = 0; j < count && j < kFidListCapacity; ++j) {
      ids.push_back(FileId_Load(block + kFidListEntries + kFileIdBytes * j));
    }
    for (FileId id : ids) Check_FileIdAdd(context, id, 0, base + 4, 1);
    n = next;
  }
}

void ObjStore_CheckAll(CheckContext* context) {
  FamilyFile* file = context->file;
  // Messages of this pass belong to no record, so the namer and the record number are cleared and
  // put back at the end for the caller.
  const CheckNamer namer = context->record_namer;
  const std::uint32_t record = context->current_record;
  context->record_namer = nullptr;
  context->current_record = 0;
  Check_AllocFileIds(context);

  FidList_Check(context, kFidReuseList, kReuseBase);
  FidList_Check(context, kFidPendingList, kPendingBase);

  // After an undo the commit returns to the saved counter, so FILEIDs from there on count as
  // reserved: with saved 100, counter 103 and limit 400 the walk covers 100 to 400.
  FileId id =
      DB_GetMode(file) == kModeUndone ? ObjStore_SavedCounter(file) : ObjStore_Counter(file);
  const FileId limit = ObjStore_Limit(file);
  for (std::uint64_t steps = 0; id != 0 && FileId_NotAfter(id, limit) && steps < kMaxReservedWalk;
       ++steps, id = FileId_Next(id)) {
    Check_FileIdAdd(context, id, 0, kReservedBase, 0);
  }

  const std::vector<StorageElement> elements = ObjStore_ListElements(file, nullptr);
  const std::uint32_t referenced = Check_FileIdCount(context);
  std::uint32_t step = 0;
  for (const StorageElement& element : elements) {
    ++step;
    // The total does not fall below the step: at step 5 with 3 FILEIDs counted, the box gets 5 of
    // 5.
    WaitBox(step, referenced > step ? referenced : step, 0);
    FileId named = 0;
    switch (element.type) {
      case STGTY_LOCKBYTES:
        Check_Log(context, kCodeLockBytes, "GVX file contains a lockbyte named (%s)",
                  Narrow(element.name));
        break;
      case STGTY_PROPERTY:
        Check_Log(context, kCodeProperty, "GVX file contains a property named (%s)",
                  Narrow(element.name));
        break;
      case STGTY_STREAM:
        // Streams with other names, such as the chunks, are passed over without a message.
        if (FileId_FromStreamName(element.name.c_str(), &named)) CheckStream(context, named);
        break;
      case STGTY_STORAGE:
        if (FileId_FromStreamName(element.name.c_str(), &named)) CheckStorage(context, named);
        break;
      default:
        Check_Log(context, kCodeIllegalItem, "GVX file contains an illegal item of type (%ul)",
                  element.type);
        break;
    }
  }

  // What is left names nothing in the file; the list entries and reserved names among it are
  // names not made yet, which is no fault.
  std::vector<std::pair<FileId, std::uint32_t>> missing;
  // The missing entries are gathered first, so the table is not being indexed while a repair
  // deletes attachments.
  for (std::uint32_t n = 0;; ++n) {
    std::uint32_t owner = 0;
    const FileId left = Check_FileIdAt(context, n, &owner);
    if (left == 0) break;
    if (owner != 0) missing.emplace_back(left, owner);
  }
  for (const auto& [left, owner] : missing) {
    Check_Log(context, kCodeNoElement, "FILEID %s has no stream/storage in GVX file",
              FileId_DisplayName(left));
    if (context->repair != 0 && Check_Hooks().Attach_RemoveFromOwner != nullptr &&
        Attch_IsAttch(file, owner)) {
      Check_Hooks().Attach_RemoveFromOwner(file, owner);
    }
  }
  context->record_namer = namer;
  context->current_record = record;
}
