// The checker's attachment checks: one attachment with its ring, and an owner's attachment list
// (note, preferred pictures, scrapbook).
#include <cstdio>
#include <string>
#include <vector>

#include "app/records/field_codes.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/records/mrg_field_text.h"
#include "app/records/record_check.h"
#include "app/records/record_check_fields.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/check_blocks.h"
#include "app/store/check_context.h"
#include "app/store/check_tables.h"
#include "platform/le_bytes.h"

namespace {

// Types 0 to 7 pass the ring check; the scrapbook check goes on to judge 1 to 7 and passes over 0.
constexpr std::uint16_t kMostAttchType = 7;
constexpr std::uint16_t kMostObjType = 9;

void AttchLabel(CheckContext* context, char* out, std::size_t size) {
  std::snprintf(out, size, "Attch %lu", static_cast<unsigned long>(context->current_record));
}

// Narrows each UTF-16 unit of the stream name to one char, because the log line takes the name
// through %s.
std::string StoredName(FileId id) {
  std::string out;
  for (char16_t c : ObjStore_StreamName(id)) out += static_cast<char>(c);
  return out;
}

}  // namespace

// Checks attachment n by itself, then its owner's side, then the ring that ATTCH_OBJ_OTHER links.
// The namer and the current record are set first, since Line_Check and Check_FactDate take the
// record from the context, not from an argument.
void Attch_CheckRing(CheckContext* context, std::uint32_t n) {
  FamilyFile* file = context->file;
  context->record_namer = AttchLabel;
  context->current_record = n;

  Line_Check(context, ATTCH_DESCRIPTION, 30010, 0);
  Check_FactDate(context, ATTCH_DATE_ORIGIN, 30020, 0);
  const std::uint16_t type = Attch_GetType(file, n, ATTCH_TYPE);
  const std::uint16_t object_type = Attch_GetObjType(file, n, ATTCH_OBJ_TYPE);
  if (type > kMostAttchType) {
    Check_Log(context, 30031, "out-of-range %s (%lu)", Check_RecordName(context, ATTCH_TYPE), type);
  }
  if (object_type > kMostObjType) {
    Check_Log(context, 30041, "out-of-range %s (%lu)", Check_RecordName(context, ATTCH_OBJ_TYPE),
              object_type);
  }

  const unsigned char* block = Block_Get(file, n, 0);
  const unsigned kind = Le_Get8(block, kAttchFlags) & kAttchOwnerKindMask;
  const std::uint32_t owner = Le_Get32(block, kBlockOwner);
  switch (kind) {
    case kAttchOwnerIndividual:
      Ind_CheckAttachOwner(context, 30050, owner, n);
      break;
    case kAttchOwnerMarriage:
      Mrg_CheckAttach(context, 30070, owner, n);
      break;
    case kAttchOwnerClipboard:
    case kAttchOwnerStyle:
    case kAttchOwnerSource: {
      // The text is picked by kind - kAttchOwnerClipboard, so the three kinds must stay
      // consecutive in this order: clipboard, style, source.
      static const char* const kOwned[] = {"an owner (%lu) yet it is on the clipboard",
                                           "an owner (%lu) yet it is owned by a style",
                                           "an owner (%lu) yet it is owned by a source"};
      if (owner != 0) Check_Log(context, 30091, kOwned[kind - kAttchOwnerClipboard], owner);
      break;
    }
    default:
      Check_Log(context, 30092, "an out-of-range ATTCHOWNER (%u)", kind);
      break;
  }
  // Set again because the owner checks have run in between and the ring's findings must be named
  // for n.
  context->record_namer = AttchLabel;
  context->current_record = n;

  const FileId id = Attch_GetObj(file, n, ATTCH_OBJ);
  // Stays true until the walk meets a lower-numbered attachment with the same file id, so that a
  // shared file is registered once. On the ring 5, 9, 12 it ends true for 5 but false for 9 and
  // 12, which both meet 5.
  bool first = true;
  const std::uint32_t blocks = Block_GetCount(file);
  std::uint32_t member = Attch_GetRingNext(file, n, ATTCH_OBJ_OTHER);
  // A whole ring leads back to n. The step limit ends a walk that loops without reaching n, such
  // as 5, 9, 12, 9 started at 5.
  for (std::uint32_t steps = 0; member != n && member != 0 && steps < blocks; ++steps) {
    // The walk stops because the next link would have to be read from a block that failed as an
    // attachment.
    if (!Aux_Check(context, member, AUX_ATTCH, 31000)) break;
    const FileId member_id = Attch_GetObj(file, member, ATTCH_OBJ);
    if (member_id != id) {
      Check_Log(context, 31005, "an ATTCH (%lu) on ring with different FILEID (%s)", member,
                StoredName(member_id));
    } else if (member < n) {
      first = false;
    }
    if (Attch_GetType(file, member, ATTCH_TYPE) != type) {
      Check_Log(context, 31006, "an ATTCH (%lu) on ring with different ATTCHTYPE (%lu)", member,
                Attch_GetType(file, member, ATTCH_TYPE));
    }
    if (Attch_GetObjType(file, member, ATTCH_OBJ_TYPE) != object_type) {
      Check_Log(context, 31007, "an ATTCH (%lu) on ring with different OBJTYPE (%lu)", member,
                Attch_GetObjType(file, member, ATTCH_OBJ_TYPE));
    }
    member = Attch_GetRingNext(file, member, ATTCH_OBJ_OTHER);
  }
  if (first && id != 0) Check_FileIdAdd(context, id, n, 31010, 1);
}

// Positions count from 1. Entries in the preferred range are set aside and judged at the end, when
// the whole scrapbook has been seen; the others are checked on the spot for their block, their
// owner and a type that fits the position.
void Attch_CheckScrapbook(CheckContext* context, std::uint32_t base, std::uint32_t list,
                          unsigned list_code) {
  FamilyFile* file = context->file;
  const std::uint32_t owner = context->current_record;
  const std::vector<std::uint32_t> entries = RecordCheck_ChainWords(file, list);
  std::vector<std::uint32_t> preferred;
  bool bad = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint32_t position = std::uint32_t(i + 1);
    const std::uint32_t a = entries[i];
    if (position >= kAttachFirstPreferred && position <= kAttachLastPreferred) {
      preferred.push_back(a);
      continue;
    }
    if (a == 0) {
      // An empty entry is accepted ahead of the scrapbook but is a finding inside it.
      if (position >= kAttachFirstScrapbook) {
        Check_Log(context, base + 8, "ATTCH_NONE in scrapbook position (#%lu)", position);
      }
      continue;
    }
    if (!Aux_Check(context, a, AUX_ATTCH, base + 10)) {
      bad = true;
      continue;
    }
    const std::uint32_t owned_by = list_code == IND_ATTCHS
                                       ? Attch_GetIndOwner(file, a, ATTCH_IND_OWNER)
                                       : Attch_GetMrgOwner(file, a, ATTCH_MRG_OWNER);
    if (owned_by != owner) Check_Log(context, base + 15, "an ATTCH (%lu) not owned by it", a);
    const std::uint16_t type = Attch_GetType(file, a, ATTCH_TYPE);
    if (type >= 1 && type <= kMostAttchType) {
      if (type == kAttchTypeNote && position > kAttachNote) {
        Check_Log(context, base + 16, "a NOTE ATTCH (%lu) in scrapbook", a);
      } else if (type != kAttchTypeNote && position == kAttachNote) {
        Check_Log(context, base + 17, "a non-NOTE ATTCH (%lu) as a NOTE", a);
      }
    }
    if (position >= kAttachFirstScrapbook) {
      // Strikes out the preferred entries that the scrapbook confirms. With 40 and 41 preferred
      // and a scrapbook of 40 and 52, 40 becomes 0 and 41 is left to be logged below.
      for (std::uint32_t& p : preferred) {
        if (p == a) p = 0;
      }
    }
  }
  // One bad entry is enough to empty a marriage's list, while an individual's list is left as it
  // is. The loop below still works afterwards, as it uses numbers copied from the list.
  if (bad && context->repair != 0 && list_code == MRG_ATTCHS) {
    Mrg_SetFieldFromString(file, owner, MRG_ATTCHS, "");
  }
  for (std::uint32_t p : preferred) {
    if (p != 0) Check_Log(context, base + 18, "a preferred ATTCH (%lu) not in scrapbook", p);
  }
}
