// Attachment records: fields, creation, rings, deletion, duplication, copies into another file,
// the clipboard slots and the version-18 upgrade.
#include "app/store/attachment.h"

#include <cstdlib>
#include <cstring>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/chain.h"
#include "app/store/family_file_internal.h"
#include "app/store/map_cache.h"
#include "app/store/module_hooks.h"
#include "app/store/progress.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

// Reads and writes attachment records, each one block of a family file, and keeps the links
// between them intact. Attachments that show the same object form a ring through their ring words;
// duplicating and copying add to a ring, deleting takes out of it, and the object goes with its
// last attachment. Copying into another file runs between CopyRec_BeginObjects and
// CopyRec_EndObjects, which keep a map of objects already copied so that sharers share again in
// the target. Block pointers are fetched anew after calls that may move pages.
constexpr int kLabelUpgrade = 4208;
constexpr std::uint32_t kMapRoom = 32;  // the object map grows by this many entries
// Positions in an owner's attachment list, counted from 1 and both included; Attch_DeleteOwned
// steps over them.
constexpr std::uint32_t kListFirstPreferred = 2;
constexpr std::uint32_t kListLastPreferred = 9;

// Block n, which must be an attachment.
unsigned char* AttchBlock(FamilyFile* file, std::uint32_t n, int for_write) {
  unsigned char* block = Block_Get(file, n, 0);
  if (Le_Get8(block, kBlockType) != AUX_ATTCH) DB_BadRecord(file, n, 1);
  return for_write ? Block_Get(file, n, 1) : block;
}

std::uint8_t OwnerKind(const unsigned char* block) {
  return Le_Get8(block, kAttchFlags) & kAttchOwnerKindMask;
}

// Replaces the kind bits and keeps the other flags. The kind must lie within the mask, or it would
// set flags that are not its own.
void SetOwnerKind(unsigned char* block, std::uint8_t kind) {
  const std::uint8_t flags = Le_Get8(block, kAttchFlags);
  Le_Put8(block, kAttchFlags, static_cast<std::uint8_t>((flags & ~kAttchOwnerKindMask) | kind));
}

// The owner kind an owner-kind flag id names; -1 for other ids.
int KindOfFlagId(unsigned id) {
  switch (id) {
    case ATTCH_CLIPBOARD_OWNER:
      return kAttchOwnerClipboard;
    case ATTCH_STYLE_OWNER:
      return kAttchOwnerStyle;
    case ATTCH_SOURCE_OWNER:
      return kAttchOwnerSource;
    default:
      return -1;
  }
}

// The flag bit a bit-flag id names; 0 for other ids.
std::uint8_t BitOfFlagId(unsigned id) {
  switch (id) {
    case ATTCH_IN_SCRAPBOOK:
      return kAttchInScrapbook;
    case ATTCH_NOT_IN_SHOW:
      return kAttchNotInShow;
    case ATTCH_SHOW_CAPTION:
      return kAttchShowCaption;
    case ATTCH_IS_PICCAPT:
      return kAttchIsPicCaption;
    default:
      return 0;
  }
}

bool IsTextId(unsigned id) {
  return id == ATTCH_CAPTION || id == ATTCH_CATEGORY || id == ATTCH_DESCRIPTION;
}

// Walks the ring after n, calling visit(member) for each member until n comes round again. A
// ring that does not come back within the file's blocks is damage.
template <typename Visit>
void WalkRing(FamilyFile* file, std::uint32_t n, Visit&& visit) {
  // A sound ring cannot have more members than the file has blocks, so this bounds a walk that has
  // run into a loop without n.
  const std::uint32_t limit = Block_GetCount(file);
  std::uint32_t m = Le_Get32(AttchBlock(file, n, 0), kAttchRing);
  for (std::uint32_t steps = 0; m != n && m != 0; ++steps) {
    if (steps > limit) DB_BadRecord(file, m, 1);
    // Read before the visit, so visit may relink m without upsetting the walk.
    const std::uint32_t next = Le_Get32(AttchBlock(file, m, 0), kAttchRing);
    visit(m);
    m = next;
  }
}

}  // namespace

// One entry of the object map of a record copy (FamilyFileRuntime::append_map).
struct ObjectMapEntry {
  FileId id;
  std::uint32_t block;
};

namespace {

ObjectMapEntry* ObjectMap(FamilyFile* source) { return Runtime(source)->append_map; }

void AddToObjectMap(FamilyFile* source, FileId id, std::uint32_t block) {
  FamilyFileRuntime* rt = Runtime(source);
  // Without a map, outside a begun copy, nothing is recorded.
  if (rt->append_map == nullptr) return;
  const std::uint32_t i = rt->append_count;
  // Grows one entry early: at i = 31 the 32 entries become 31 + 1 + 32 = 64, at i = 63 they become
  // 96. The added entries are not cleared, so readers must stop at append_count.
  if (i % kMapRoom == kMapRoom - 1) {
    auto* grown = static_cast<ObjectMapEntry*>(
        std::realloc(rt->append_map, sizeof(ObjectMapEntry) * (i + 1 + kMapRoom)));
    if (grown == nullptr) Error(kErrHeapExhausted, 1);
    rt->append_map = grown;
  }
  ObjectMap(source)[i] = {id, block};
  rt->append_count = i + 1;
}

}  // namespace

// ---- Field accessors ------------------------------------------------------------------------

std::uint32_t Attch_GetRingNext(FamilyFile* file, std::uint32_t n, unsigned id) {
  const unsigned char* block = AttchBlock(file, n, 0);
  return id == ATTCH_OBJ_OTHER ? Le_Get32(block, kAttchRing) : 0;
}

void Attch_SetRingNext(FamilyFile* file, std::uint32_t n, unsigned id, std::uint32_t next) {
  unsigned char* block = AttchBlock(file, n, 1);
  if (id == ATTCH_OBJ_OTHER) Le_Put32(block, kAttchRing, next);
}

// Caption, category and description are lines of one chain, so the three ids give the same chain
// number; the id is needed again to pick the line.
std::uint32_t Attch_GetTextChain(FamilyFile* file, std::uint32_t n, unsigned id) {
  const unsigned char* block = AttchBlock(file, n, 0);
  return IsTextId(id) ? Le_Get32(block, kAttchText) : 0;
}

void Attch_SetText(FamilyFile* file, std::uint32_t n, unsigned id, const char16_t* text) {
  // Passed by address below, because Line_Set may give the attachment a different chain start,
  // which then has to go back into the record.
  std::uint32_t chain = Le_Get32(AttchBlock(file, n, 1), kAttchText);
  if (!IsTextId(id)) return;
  Line_Set(file, n, &chain, static_cast<std::uint16_t>(id), text);
  Le_Put32(AttchBlock(file, n, 1), kAttchText, chain);  // the line layer may have moved pages
}

PackedDate Attch_GetDateOrigin(FamilyFile* file, std::uint32_t n, unsigned id) {
  const unsigned char* block = AttchBlock(file, n, 0);
  if (id != ATTCH_DATE_ORIGIN) return DateEmpty();
  const std::uint32_t low = Le_Get32(block, kAttchDateLow);
  // The low three bits of the first half tell whether the second half counts. If not, the stored
  // second half is ignored and an empty one is returned.
  const bool two_part = (low & 7u) == kDateTwoPart;
  return make_date(low, two_part ? Le_Get32(block, kAttchDateHigh) : Date2ndHalfEmpty());
}

void Attch_SetDateOrigin(FamilyFile* file, std::uint32_t n, unsigned id, PackedDate date) {
  unsigned char* block = AttchBlock(file, n, 1);
  if (id != ATTCH_DATE_ORIGIN) return;
  Le_Put32(block, kAttchDateLow, date_low(date));
  Le_Put32(block, kAttchDateHigh, date_high(date));
}

std::uint32_t Attch_GetLong(FamilyFile* file, std::uint32_t n, unsigned id) {
  const unsigned char* block = AttchBlock(file, n, 0);
  switch (id) {
    case ATTCH_HEIGHT:
      return Le_Get32(block, kAttchHeight);
    case ATTCH_WIDTH:
      return Le_Get32(block, kAttchWidth);
    case ATTCH_CONTRAST:
      return Le_Get8(block, kAttchContrast);
    default:
      return 0;
  }
}

void Attch_SetLong(FamilyFile* file, std::uint32_t n, unsigned id, std::uint32_t value) {
  unsigned char* block = AttchBlock(file, n, 1);
  switch (id) {
    case ATTCH_HEIGHT:
      Le_Put32(block, kAttchHeight, value);
      break;
    case ATTCH_WIDTH:
      Le_Put32(block, kAttchWidth, value);
      break;
    case ATTCH_CONTRAST:
      // Contrast has one byte in the record, so a larger value is cut: 300 is stored as 44.
      Le_Put8(block, kAttchContrast, static_cast<std::uint8_t>(value));
      break;
    default:
      break;
  }
}

std::uint16_t Attch_GetType(FamilyFile* file, std::uint32_t n, unsigned id) {
  const unsigned char* block = AttchBlock(file, n, 0);
  return id == ATTCH_TYPE ? Le_Get16(block, kAttchType) : 0;
}

void Attch_SetType(FamilyFile* file, std::uint32_t n, unsigned id, std::uint32_t value) {
  unsigned char* block = AttchBlock(file, n, 1);
  // Stores the low byte of value in a 16-bit field, so the upper byte of the stored type is zero.
  if (id == ATTCH_TYPE) Le_Put16(block, kAttchType, static_cast<std::uint16_t>(value & 0xFF));
}

FileId Attch_GetObj(FamilyFile* file, std::uint32_t n, unsigned id) {
  const unsigned char* block = AttchBlock(file, n, 0);
  return id == ATTCH_OBJ ? FileId_Load(block + kAttchObj) : 0;
}

void Attch_SetObj(FamilyFile* file, std::uint32_t n, unsigned id, FileId obj) {
  unsigned char* block = AttchBlock(file, n, 1);
  if (id == ATTCH_OBJ) FileId_Store(block + kAttchObj, obj);
}

std::uint16_t Attch_GetObjType(FamilyFile* file, std::uint32_t n, unsigned id) {
  const unsigned char* block = AttchBlock(file, n, 0);
  // A wrong id answers kAttchNoObjType and not 0, so callers can tell it from an object type of 0.
  return id == ATTCH_OBJ_TYPE ? Le_Get16(block, kAttchObjType) : kAttchNoObjType;
}

void Attch_SetObjType(FamilyFile* file, std::uint32_t n, unsigned id, std::uint16_t value) {
  unsigned char* block = AttchBlock(file, n, 1);
  if (id == ATTCH_OBJ_TYPE) Le_Put16(block, kAttchObjType, value);
}

namespace {

// The owner word when the field id is the owner's and the owner kind matches, else 0.
std::uint32_t GetOwner(FamilyFile* file, std::uint32_t n, bool right_id, std::uint8_t kind) {
  const unsigned char* block = AttchBlock(file, n, 0);
  return right_id && OwnerKind(block) == kind ? Le_Get32(block, kBlockOwner) : 0;
}

void SetOwner(FamilyFile* file, std::uint32_t n, bool right_id, std::uint8_t kind,
              std::uint32_t owner) {
  unsigned char* block = AttchBlock(file, n, 1);
  if (!right_id) return;
  // Kind and owner word are changed together; setting a marriage owner therefore ends an
  // individual ownership, and the reverse.
  SetOwnerKind(block, kind);
  Le_Put32(block, kBlockOwner, owner);
}

}  // namespace

std::uint32_t Attch_GetIndOwner(FamilyFile* file, std::uint32_t n, unsigned id) {
  return GetOwner(file, n, id == ATTCH_IND_OWNER, kAttchOwnerIndividual);
}

void Attch_SetIndOwner(FamilyFile* file, std::uint32_t n, unsigned id, std::uint32_t owner) {
  SetOwner(file, n, id == ATTCH_IND_OWNER, kAttchOwnerIndividual, owner);
}

std::uint32_t Attch_GetMrgOwner(FamilyFile* file, std::uint32_t n, unsigned id) {
  return GetOwner(file, n, id == ATTCH_MRG_OWNER, kAttchOwnerMarriage);
}

void Attch_SetMrgOwner(FamilyFile* file, std::uint32_t n, unsigned id, std::uint32_t owner) {
  SetOwner(file, n, id == ATTCH_MRG_OWNER, kAttchOwnerMarriage, owner);
}

int Attch_TestFlag(FamilyFile* file, std::uint32_t n, unsigned id) {
  const unsigned char* block = AttchBlock(file, n, 0);
  const int kind = KindOfFlagId(id);
  // Owner kinds are values within a group of bits, so they are compared whole and not tested bit
  // by bit. An id that is neither a kind nor a flag has an empty bit mask and gives 0.
  if (kind >= 0) return OwnerKind(block) == kind ? 1 : 0;
  return (Le_Get8(block, kAttchFlags) & BitOfFlagId(id)) != 0 ? 1 : 0;
}

void Attch_SetFlag(FamilyFile* file, std::uint32_t n, unsigned id, std::uint32_t value) {
  unsigned char* block = AttchBlock(file, n, 1);
  const int kind = KindOfFlagId(id);
  if (kind >= 0) {
    // A zero value changes nothing here, since a kind is left by setting another one. The owner
    // word is not touched.
    if (value != 0) SetOwnerKind(block, static_cast<std::uint8_t>(kind));
    return;
  }
  const std::uint8_t bit = BitOfFlagId(id);
  const std::uint8_t flags = Le_Get8(block, kAttchFlags);
  // Bit 0 of value decides, so 1 sets the flag and 2 clears it; for the owner kinds above, both
  // would count as set.
  Le_Put8(block, kAttchFlags,
          static_cast<std::uint8_t>((value & 1) ? (flags | bit) : (flags & ~bit)));
}

// ---- Records and rings ----------------------------------------------------------------------

bool Attch_IsAttch(FamilyFile* file, std::uint32_t n) {
  // The range is checked before the block is fetched, so callers may pass an unchecked number, 0
  // included.
  return n != 0 && n < Block_GetCount(file) &&
         Le_Get8(Block_Get(file, n, 0), kBlockType) == AUX_ATTCH;
}

// The owner argument goes to the block allocation alone; the owner word is then cleared, and the
// caller has to set it with the function for the right kind.
std::uint32_t Attch_New(FamilyFile* file, std::uint32_t owner) {
  const std::uint32_t n = Block_Alloc(file, AUX_ATTCH, owner, 0);
  unsigned char* block = Block_Get(file, n, 1);
  Le_Put32(block, kBlockOwner, 0);
  // An attachment on its own is a ring of one, pointing to itself. Code that adds to a ring relies
  // on this.
  Le_Put32(block, kAttchRing, n);
  Le_Put32(block, kAttchText, 0);
  Le_Put32(block, kAttchDateLow, Date1stHalfEmpty());
  Le_Put32(block, kAttchDateHigh, Date2ndHalfEmpty());
  Le_Put16(block, kAttchType, 0);
  FileId_Store(block + kAttchObj, 0);
  Le_Put8(block, kAttchFlags, kAttchNewFlags);
  return n;
}

void Attch_Delete(FamilyFile* file, std::uint32_t n) {
  if (n == 0) return;
  AttchBlock(file, n, 0);
  // The hook runs while the record is still whole and linked, and the block is fetched again
  // afterwards.
  if (Store_Hooks().Obj_ForwardSite) Store_Hooks().Obj_ForwardSite(file, n);
  // Ring, text and object are read out now, because the pointer may not stay good through the walk
  // and the frees below.
  const unsigned char* block = AttchBlock(file, n, 0);
  const std::uint32_t next = Le_Get32(block, kAttchRing);
  std::uint32_t text = Le_Get32(block, kAttchText);
  FileId object = FileId_Load(block + kAttchObj);
  const FileId own = object;
  WalkRing(file, n, [&](std::uint32_t m) {
    const unsigned char* member = AttchBlock(file, m, 0);
    if (FileId_Load(member + kAttchObj) == own) object = 0;  // another attachment shows it
    // The ring links one way, so the predecessor is found by walking round to the member that
    // points to n. With n, a, b the walk ends at b, which is then linked to a; with n and a, a is
    // left pointing to itself.
    if (Le_Get32(member, kAttchRing) == n) Le_Put32(AttchBlock(file, m, 1), kAttchRing, next);
  });
  Chain_FreeIfAny(file, &text);
  // Still set if no other member of the ring showed the same object, so the object is deleted
  // along with its last attachment.
  if (object != 0) ObjStore_Delete(file, object);
  Block_Free(file, n);
}

// The copy gets its own text chain but shares the object, so no object data is copied. Its owner
// word stays 0 from Attch_New while the owner kind is taken over, leaving the caller to set the
// owner.
std::uint32_t Attch_Duplicate(FamilyFile* file, std::uint32_t n, std::uint32_t owner) {
  AttchBlock(file, n, 0);
  const std::uint32_t copy = Attch_New(file, owner);
  const std::uint32_t text =
      Chain_Copy(file, Le_Get32(AttchBlock(file, n, 0), kAttchText), file, copy);
  unsigned char from[kBlockSize];
  // A local copy of the source lets the target block be fetched for writing without two block
  // pointers in use at once.
  std::memcpy(from, AttchBlock(file, n, 0), kBlockSize);
  unsigned char* to = AttchBlock(file, copy, 1);
  Le_Put32(to, kAttchText, text);
  for (std::uint32_t at : {kAttchDateLow, kAttchHeight, kAttchWidth, kAttchDateHigh}) {
    Le_Put32(to, at, Le_Get32(from, at));
  }
  Le_Put16(to, kAttchType, Le_Get16(from, kAttchType));
  std::memcpy(to + kAttchObj, from + kAttchObj, kFileIdBytes);
  Le_Put16(to, kAttchObjType, Le_Get16(from, kAttchObjType));
  Le_Put8(to, kAttchContrast, Le_Get8(from, kAttchContrast));
  const std::uint8_t kept =
      kAttchOwnerKindMask | kAttchInScrapbook | kAttchShowCaption | kAttchIsPicCaption;
  Le_Put8(to, kAttchFlags, Le_Get8(from, kAttchFlags) & kept);
  // Links the copy in right after n: a ring n, a becomes n, copy, a. The copy takes over the old
  // link before n is pointed at it.
  Le_Put32(to, kAttchRing, Le_Get32(from, kAttchRing));
  Le_Put32(AttchBlock(file, n, 1), kAttchRing, copy);
  return copy;
}

void Attch_CopyToFile(FamilyFile* file, std::uint32_t n, FamilyFile* target,
                      std::uint32_t target_block, int reduce_dates) {
  unsigned char from[kBlockSize];
  std::memcpy(from, AttchBlock(file, n, 0), kBlockSize);
  const std::uint32_t text = Chain_Copy(file, Le_Get32(from, kAttchText), target, target_block);
  unsigned char* to = AttchBlock(target, target_block, 1);
  // Words 0, 3-7 and 9-13 and bytes 56-58 as they are.
  Le_Put32(to, 0, Le_Get32(from, 0));
  // Bytes 12 to 31 and 36 to 58 are copied. Words 1, 2 and 8 and the bytes from 59 on keep the
  // target's own values, apart from the text and date fields written below.
  std::memcpy(to + 12, from + 12, 20);
  std::memcpy(to + 36, from + 36, 23);
  Le_Put32(to, kAttchText, text);
  std::uint32_t low = Le_Get32(from, kAttchDateLow);
  std::uint32_t high = Le_Get32(from, kAttchDateHigh);
  // With reduced dates the first half is passed through DateNew and back through DateOld, and the
  // second half is dropped even for a two-part date.
  if (reduce_dates) {
    low = DateOld(DateNew(low));
    high = Date2ndHalfEmpty();
  }
  Le_Put32(to, kAttchDateLow, low);
  Le_Put32(to, kAttchDateHigh, high);
}

void Attch_DeleteOwned(FamilyFile* file, std::uint32_t list_chain, std::uint32_t individual,
                       std::uint32_t marriage) {
  if (list_chain == 0) return;
  const std::uint32_t count = Chain_GetLength(file, list_chain) / 4;
  // Goes from the last entry to the first. With 44 bytes there are 11 entries, and 11, 10 and 1
  // are handled while 2 to 9 are stepped over. The list chain itself is neither changed nor freed
  // here.
  for (std::uint32_t position = count; position >= 1; --position) {
    if (position >= kListFirstPreferred && position <= kListLastPreferred) continue;
    unsigned char entry[4];
    Chain_Read(file, list_chain, entry, (position - 1) * 4, 4);
    const std::uint32_t n = Le_Get32(entry, 0);
    if (n == 0) continue;
    // One of the two owner getters answers 0 for a given record, so the caller passes 0 for the
    // kind that does not apply: attachments of individual 12 are checked against 12 and 0.
    if (Attch_GetIndOwner(file, n, ATTCH_IND_OWNER) != individual ||
        Attch_GetMrgOwner(file, n, ATTCH_MRG_OWNER) != marriage) {
      DB_BadRecord(file, n, 1);
    }
    Attch_Delete(file, n);
  }
}

// A date, a category or a description counts as detail; a caption alone does not.
bool Attch_HasDetails(FamilyFile* file, std::uint32_t n) {
  const unsigned char* block = AttchBlock(file, n, 0);
  const std::uint32_t low = Le_Get32(block, kAttchDateLow);
  const std::uint32_t text = Le_Get32(block, kAttchText);
  return low != kDateEmptyLow || Line_GetLength(file, text, ATTCH_CATEGORY) != 0 ||
         Line_GetLength(file, text, ATTCH_DESCRIPTION) != 0;
}

// ---- Clipboard slots ------------------------------------------------------------------------

std::uint32_t Attch_ClipSlot(FamilyFile* file) {
  return Le_Get32(DB_Image(file), kGdClipNewer.offset);
}

// The new attachment becomes the newer slot and the former newer one moves down. With 7 and 5 in
// the slots, pushing 9 leaves 9 and 7, and 5 is deleted.
void Attch_PushClipSlot(FamilyFile* file, std::uint32_t n) {
  unsigned char* g = DB_Image(file);
  const std::uint32_t newer = Le_Get32(g, kGdClipNewer.offset);
  const std::uint32_t older = Le_Get32(g, kGdClipOlder.offset);
  Le_Put32(g, kGdClipOlder.offset, newer);
  Le_Put32(g, kGdClipNewer.offset, n);
  if (DB_GetMode(file) == kModeClean) DB_SetChanged(file);
  // The older slot's attachment would otherwise be forgotten and never deleted.
  if (older != 0 && older != newer && older != n) Attch_Delete(file, older);
}

// Counts filled slots, not different attachments, so one attachment in both slots gives 2.
int Attch_CountClipSlots(FamilyFile* file) {
  const unsigned char* g = DB_Image(file);
  return (Le_Get32(g, kGdClipNewer.offset) != 0) + (Le_Get32(g, kGdClipOlder.offset) != 0);
}

// ---- Upgrade --------------------------------------------------------------------------------

void Attch_UpgradeAll(FamilyFile* file) {
  ProgressLevel progress(0, 100, kLabelUpgrade);
  const std::uint32_t count = Block_GetCount(file);
  for (std::uint32_t n = 1; n < count; ++n) {
    if (n % 128 == 0) WaitBox(n, count, 0);
    // Tested on a read access, so blocks of other types are not asked for writing.
    if (Le_Get8(Block_Get(file, n, 0), kBlockType) != AUX_ATTCH) continue;
    unsigned char* block = Block_Get(file, n, 1);
    // The old byte holds the type in its low two bits and the owner kind in the next. A value of 6
    // gives type 2 and an individual owner. It has to be read before the field is cleared below,
    // and a second run over the same record would find 0 and lose both.
    const std::uint8_t old = Le_Get8(block, kAttchObjType);
    Le_Put16(block, kAttchType, old & 3u);
    SetOwnerKind(block, (old & 4u) ? kAttchOwnerIndividual : kAttchOwnerMarriage);
    Le_Put16(block, kAttchObjType, 0);
  }
}

// ---- Copies into another file ---------------------------------------------------------------

void CopyRec_BeginObjects(FamilyFile* source) {
  // Frees a map left from an earlier copy and sets the count back to 0 before the new one is made.
  CopyRec_EndObjects(source);
  FamilyFileRuntime* rt = Runtime(source);
  rt->append_map = static_cast<ObjectMapEntry*>(std::calloc(kMapRoom, sizeof(ObjectMapEntry)));
  if (rt->append_map == nullptr) Error(kErrHeapExhausted, 1);
}

void CopyRec_EndObjects(FamilyFile* source) {
  FamilyFileRuntime* rt = Runtime(source);
  std::free(rt->append_map);
  // A null map with a count of 0 makes lookups miss and additions do nothing, so calling this
  // twice does no harm.
  rt->append_map = nullptr;
  rt->append_count = 0;
}

std::uint32_t CopyRec_FindObject(FamilyFile* source, FileId id) {
  const FamilyFileRuntime* rt = Runtime(source);
  const ObjectMapEntry* map = ObjectMap(source);
  for (std::uint32_t i = 0; map != nullptr && i < rt->append_count; ++i) {
    if (map[i].id == id) return i;
  }
  // A miss gives the count, one past the last entry, so callers compare the result with
  // append_count. Without a map that is 0.
  return rt->append_count;
}

void CopyRec_CopyAttachment(FamilyFile* source, std::uint32_t a, FamilyFile* target,
                            std::uint32_t b, unsigned flag, int reduce_dates) {
  const StoreModuleHooks& hooks = Store_Hooks();
  // The plain fields come first; ring and object are then settled below in either branch, since
  // they must refer to the target file.
  Attch_CopyToFile(source, a, target, b, reduce_dates);
  const FileId object = Attch_GetObj(source, a, ATTCH_OBJ);
  const std::uint32_t i = object != 0 ? CopyRec_FindObject(source, object) : 0;
  // The object test is needed beside the index test, because i is also 0 for an attachment without
  // an object.
  if (object != 0 && i < Runtime(source)->append_count) {
    // The object is in the target already: b joins the ring of its last copy.
    ObjectMapEntry& entry = ObjectMap(source)[i];
    const std::uint32_t ring = entry.block;
    // The new copy takes over the last copy's link before that one is pointed at b. Copies b1, b2
    // and b3 thus form the ring b1, b2, b3 and back to b1, in the order they were made.
    Attch_SetRingNext(target, b, ATTCH_OBJ_OTHER, Attch_GetRingNext(target, ring, ATTCH_OBJ_OTHER));
    Attch_SetRingNext(target, ring, ATTCH_OBJ_OTHER, b);
    Attch_SetObj(target, b, ATTCH_OBJ, Attch_GetObj(target, ring, ATTCH_OBJ));
    entry.block = b;
  } else {
    // An object nobody else among the counted attachments shares needs no map entry. Without the
    // hook sharing is not recorded, and each attachment gets an object of its own.
    if (object != 0 && hooks.CopyRec_CountObjectSharers &&
        hooks.CopyRec_CountObjectSharers(source, a, flag) > 0) {
      // Recorded before the object is copied; that works because a later sharer reads the object
      // id from block b and not from the map.
      AddToObjectMap(source, object, b);
    }
    Attch_SetRingNext(target, b, ATTCH_OBJ_OTHER, b);
    const std::uint16_t type = Attch_GetType(source, a, ATTCH_TYPE);
    const FileId copy = ObjStore_CopyObject(source, object, target, type != kAttchTypeNote);
    Attch_SetObj(target, b, ATTCH_OBJ, copy);
    unsigned char data[kAttchDataSize];
    if (AttchType_HasData(type) && hooks.Attch_ReadData && hooks.Attch_WriteData &&
        hooks.Attch_ReadData(target, b, data)) {
      // The attachment's data holds the object id a second time, still the source's, so it is
      // replaced with the id of the copy.
      FileId_Store(data + kAttchDataObj, copy);
      hooks.Attch_WriteData(target, b, data);
    }
  }
  // Notes which target block stands for source block a, whichever branch was taken.
  if (MapCache_IsEnabled()) MapCache_Put(a, b, kMapCacheAttachments);
}

// Copies a single attachment with its dates unreduced and returns its block in the target. If
// sharers are to share one object there, CopyRec_BeginObjects must have been called on the source
// beforehand.
std::uint32_t Attch_CopyIntoFile(FamilyFile* source, std::uint32_t n, FamilyFile* target,
                                 std::uint32_t owner, unsigned flag) {
  const std::uint32_t b = Attch_New(target, owner);
  CopyRec_CopyAttachment(source, n, target, b, flag, 0);
  return b;
}
