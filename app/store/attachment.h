// Attachments: an attachment links one stored object (picture, sound, embedded object, file or
// note, object_store.h) to its owner, an individual, a marriage, a source, a style or the
// clipboard. It is one AUX.DB block of type AUX_ATTCH. All attachments that show one object are
// linked into a ring through their first word, so that the object goes only with the last
// attachment of its ring. Owners keep their attachments in id lists (IND_ATTCHS, MRG_ATTCHS):
// entry 1 the note, entries 2-9 the preferred pictures (repeating scrapbook entries), entries
// from 10 on the scrapbook.
//
// Layout of an AttchRecord (kAttch* offsets):
//   bytes  width  field id                               meaning
//     0-3      4  ATTCH_OBJ_OTHER                        next attachment of the ring (itself alone)
//     4-7      4  ATTCH_CAPTION/CATEGORY/DESCRIPTION     multi-part text chain: parts 0, 1, 2
//    8-11      4  ATTCH_DATE_ORIGIN                      date of origin, low half
//   12-15      4  ATTCH_HEIGHT                           height
//   16-19      4  ATTCH_WIDTH                            width
//   20-21      2  ATTCH_TYPE                             type 0-7 (2: a note)
//   22-27      6  ATTCH_OBJ                              FILEID of the object, 0 for none
//   28-29      2  ATTCH_OBJ_TYPE                         object type 0-9
//      30      1  flags                                  bits 0-3 owner kind (kAttchOwner*),
//                                                        bit 4 ATTCH_IN_SCRAPBOOK, 5
//                                                        ATTCH_NOT_IN_SHOW, 6 ATTCH_SHOW_CAPTION,
//                                                        7 ATTCH_IS_PICCAPT
//      31      1  ATTCH_CONTRAST                         contrast
//   32-35      4  (ATTCH_DATE_ORIGIN)                    high half of a two-part date of origin
//   36-58         -                                      zero
//   60-63      4  ATTCH_IND_OWNER / ATTCH_MRG_OWNER      the owning individual or marriage
//
// Ring invariants: every attachment is on exactly one ring; the attachments of a ring share their
// FILEID, ATTCH_TYPE and ATTCH_OBJ_TYPE; an attachment without an object is alone on its ring.
//
// Clipboard slots: GENERAL.DB 3980 (newer) and 3984 (older) hold the two attachments put on the
// clipboard last; the commit deletes the older one.
//
// Numbered errors: 523 for a block that is no attachment, a ring that does not close, or an
// owner list entry owned by someone else.
#pragma once

#include <cstdint>

#include "app/store/object_store.h"
#include "wrapper/date_packed.h"

struct FamilyFile;

constexpr std::uint32_t kAttchRing = 0;
constexpr std::uint32_t kAttchText = 4;
constexpr std::uint32_t kAttchDateLow = 8;
constexpr std::uint32_t kAttchHeight = 12;
constexpr std::uint32_t kAttchWidth = 16;
constexpr std::uint32_t kAttchType = 20;      // u16
constexpr std::uint32_t kAttchObj = 22;       // 6 bytes
constexpr std::uint32_t kAttchObjType = 28;   // u16
constexpr std::uint32_t kAttchFlags = 30;     // u8
constexpr std::uint32_t kAttchContrast = 31;  // u8
constexpr std::uint32_t kAttchDateHigh = 32;

constexpr std::uint8_t kAttchOwnerKindMask = 0x0F;
constexpr std::uint8_t kAttchOwnerIndividual = 0;
constexpr std::uint8_t kAttchOwnerMarriage = 1;
constexpr std::uint8_t kAttchOwnerClipboard = 2;
constexpr std::uint8_t kAttchOwnerStyle = 3;
constexpr std::uint8_t kAttchOwnerSource = 4;
constexpr std::uint8_t kAttchInScrapbook = 0x10;
constexpr std::uint8_t kAttchNotInShow = 0x20;
constexpr std::uint8_t kAttchShowCaption = 0x40;
constexpr std::uint8_t kAttchIsPicCaption = 0x80;
constexpr std::uint8_t kAttchNewFlags = kAttchInScrapbook | kAttchShowCaption;  // 0x50

constexpr std::uint16_t kAttchTypeNote = 2;
constexpr std::uint16_t kAttchNoObjType = 9;
// Attachment types whose 802-byte attachment data names the object again.
constexpr bool AttchType_HasData(unsigned type) {
  return type == 3 || type == 4 || type == 6 || type == 7;
}
constexpr std::uint32_t kAttchDataSize = 802;
constexpr std::uint32_t kAttchDataObj = 8;  // the FILEID in the attachment data

// Field accessors by field id; an id a function does not handle reads its default and writes
// nothing (ids and defaults as in the layout above).
std::uint32_t Attch_GetRingNext(FamilyFile* file, std::uint32_t n, unsigned id);
void Attch_SetRingNext(FamilyFile* file, std::uint32_t n, unsigned id, std::uint32_t next);
std::uint32_t Attch_GetTextChain(FamilyFile* file, std::uint32_t n, unsigned id);
void Attch_SetText(FamilyFile* file, std::uint32_t n, unsigned id, const char16_t* text);
// Other ids: the empty date. The high half is read only for a two-part low half.
PackedDate Attch_GetDateOrigin(FamilyFile* file, std::uint32_t n, unsigned id);
void Attch_SetDateOrigin(FamilyFile* file, std::uint32_t n, unsigned id, PackedDate date);
// ATTCH_HEIGHT, ATTCH_WIDTH, ATTCH_CONTRAST (a byte).
std::uint32_t Attch_GetLong(FamilyFile* file, std::uint32_t n, unsigned id);
void Attch_SetLong(FamilyFile* file, std::uint32_t n, unsigned id, std::uint32_t value);
std::uint16_t Attch_GetType(FamilyFile* file, std::uint32_t n, unsigned id);
// Keeps the value's low 8 bits.
void Attch_SetType(FamilyFile* file, std::uint32_t n, unsigned id, std::uint32_t value);
FileId Attch_GetObj(FamilyFile* file, std::uint32_t n, unsigned id);
void Attch_SetObj(FamilyFile* file, std::uint32_t n, unsigned id, FileId obj);
// Other ids: 9.
std::uint16_t Attch_GetObjType(FamilyFile* file, std::uint32_t n, unsigned id);
void Attch_SetObjType(FamilyFile* file, std::uint32_t n, unsigned id, std::uint16_t value);
// The owner word when the owner kind matches, else 0; setting makes the kind match.
std::uint32_t Attch_GetIndOwner(FamilyFile* file, std::uint32_t n, unsigned id);
void Attch_SetIndOwner(FamilyFile* file, std::uint32_t n, unsigned id, std::uint32_t owner);
std::uint32_t Attch_GetMrgOwner(FamilyFile* file, std::uint32_t n, unsigned id);
void Attch_SetMrgOwner(FamilyFile* file, std::uint32_t n, unsigned id, std::uint32_t owner);
// Owner-kind ids (ATTCH_CLIPBOARD_OWNER, ATTCH_STYLE_OWNER, ATTCH_SOURCE_OWNER) test for their
// kind and, set with a non-zero value, replace the kind (0 changes nothing); bit flags take the
// value's bit 0.
int Attch_TestFlag(FamilyFile* file, std::uint32_t n, unsigned id);
void Attch_SetFlag(FamilyFile* file, std::uint32_t n, unsigned id, std::uint32_t value);

bool Attch_IsAttch(FamilyFile* file, std::uint32_t n);
// A new attachment alone on its ring: no owner (the owner only places the block near its
// records), no text, the empty date, type 0, no object, in the scrapbook, showing its caption.
std::uint32_t Attch_New(FamilyFile* file, std::uint32_t owner);
// Takes the attachment off its ring, frees its text and the block, and hands the object to
// ObjStore_Delete when no other attachment shows it. 0 does nothing.
void Attch_Delete(FamilyFile* file, std::uint32_t n);
// A new attachment showing n's object, right after n on its ring, with n's texts, date, sizes,
// types, owner kind, contrast and flags (not-in-show clear) and no owner.
std::uint32_t Attch_Duplicate(FamilyFile* file, std::uint32_t n, std::uint32_t owner);
// Fills the allocated target attachment from n: the fields as they are (the ring word still
// names a block of the source until the caller relinks it), the text copied into the target
// file, the date of origin copied or, with reduce_dates, reduced to a single date.
void Attch_CopyToFile(FamilyFile* file, std::uint32_t n, FamilyFile* target,
                      std::uint32_t target_block, int reduce_dates);
// Deletes the attachments of an owner's list, last first, passing over entries 2-9; each must
// be owned by the individual and the marriage given (523 before anything of it is deleted).
void Attch_DeleteOwned(FamilyFile* file, std::uint32_t list_chain, std::uint32_t individual,
                       std::uint32_t marriage);
// False only when the date of origin is empty and the category and description are empty.
bool Attch_HasDetails(FamilyFile* file, std::uint32_t n);

std::uint32_t Attch_ClipSlot(FamilyFile* file);
// The newer slot moves to the older one and n becomes the newer. An attachment the older slot
// held until then is deleted.
void Attch_PushClipSlot(FamilyFile* file, std::uint32_t n);
int Attch_CountClipSlots(FamilyFile* file);

// Version 18: every attachment block from the older layout (type and owner kind in the u16 at
// 28).
void Attch_UpgradeAll(FamilyFile* file);

// ---- Copies into another family file --------------------------------------------------------
//
// While records are copied, the source file remembers the objects it has copied whose rings
// have further members to come (the object map, source FILEID -> the target attachment last
// linked to that object), so that every copy of a shared object joins one ring in the target.

// Starts and ends the object map of a copy from the source.
void CopyRec_BeginObjects(FamilyFile* source);
void CopyRec_EndObjects(FamilyFile* source);
// The index of the source FILEID in the object map; the entry count when absent.
std::uint32_t CopyRec_FindObject(FamilyFile* source, FileId id);
// Copies attachment a into the allocated target attachment b, with its object: joined to the
// ring of an earlier copy of the same object, or alone on a ring with a new copy of the object.
void CopyRec_CopyAttachment(FamilyFile* source, std::uint32_t a, FamilyFile* target,
                            std::uint32_t b, unsigned flag, int reduce_dates);
// A new attachment of the target filled from n, with its object.
std::uint32_t Attch_CopyIntoFile(FamilyFile* source, std::uint32_t n, FamilyFile* target,
                                 std::uint32_t owner, unsigned flag);
