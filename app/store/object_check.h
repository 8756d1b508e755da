// The file checker's object pass: the FILEID lists, the names reserved for objects to come, and
// every element of the family file's root storage against the FILEIDs the attachments name
// (the object identifier table, check_tables.h, which the attachment pass has filled).
//
// Message codes:
//   40100-40104  the reuse list (+1 a block without entries, +2 more than 6, +3 a block after
//                the head that is not full, +4 its FILEIDs' range and clashes)
//   40200-40204  the pending-delete list, the same
//   40300-40302  the reserved names (counter to limit)
//   40100-40102  elements of an illegal type, lock bytes and properties at the root
//   40112        a FILEID an attachment names without a stream or storage (repair: the
//                attachment leaves its owner's list and is deleted)
//   41010-41040  storages and streams no attachment names, or of the wrong attachment type
//   42000, 43000 the object layer's checks of site and attachment data (CheckHooks)
#pragma once

#include <cstdint>

struct CheckContext;

// 1 when the FILEID is within the file's legal range: issued ones below the counter, others
// up to the pre-creation limit; else logs "FILEID %s out of legal range" at base and answers 0.
int FileId_CheckRange(CheckContext* context, std::uint64_t id, std::uint32_t base, int issued);
// One FILEID list (the header field that holds its first block: kFidReuseList or
// kFidPendingList) at base.
void FidList_Check(CheckContext* context, std::uint32_t list, std::uint32_t base);
void ObjStore_CheckAll(CheckContext* context);
