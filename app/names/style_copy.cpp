/*
 * Duplicates, compares and clears property sets, working on the raw record of a set.
 * Style_CopyAllSets empties the target's slots, carries the global keys of set 0 over, then sends
 * each filled slot through Style_CopySet. That function takes a private image of the record, swaps
 * the values of owned blobs and pictures for new ones made by Style_CopyEntryBlob, writes the
 * image as a new chain, and afterwards settles the group items through the normal get and set
 * calls. Style_SetsEqual walks two such images in step and follows blobs, pictures and groups to
 * their contents, because a copy holds different handles for equal things.
 */
#include "app/names/style_copy.h"

#include <algorithm>
#include <cstring>

#include "app/names/style_access.h"
#include "app/records/copy_records.h"
#include "app/records/data_hooks.h"
#include "app/records/field_codes.h"
#include "app/records/ind_group.h"
#include "app/records/marriage.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/module_hooks.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "wrapper/locale.h"

namespace {

// The keys of set 0 a whole-file copy carries; the last four are floats (copied as their bits).
const std::vector<StyleKey> kGlobalKeys = {
    0x0,     0x800,   0x1000,  0x1800,  0x2000,  0x69000, 0x3000,  0x3800,  0x4000,  0x4800,
    0x5000,  0xb000,  0x10800, 0x11000, 0x11800, 0xf000,  0x6800,  0xe800,  0x7000,  0x7800,
    0x9e000, 0x23000, 0x8000,  0x9d800, 0x8800,  0x9000,  0x24000, 0xa000,  0xa800,  0xb800,
    0x1d000, 0x1d800, 0x1c800, 0xc000,  0xc800,  0xd000,  0xd800,  0xe000,  0x12000, 0x13000,
    0x18000, 0x13800, 0x14000, 0x14800, 0x15000, 0x15800, 0x16000, 0x16800, 0x17000, 0x17800,
    0x1a800, 0x1b000, 0x1b800, 0x18800, 0x19800, 0x19000, 0x1a000,
};

std::uint32_t Get(const unsigned char* record, std::uint32_t at) { return Le_Get32(record, at); }

// A set's record as loaded, copied out of the cache (which any other set operation may change).
std::vector<unsigned char> RecordOf(FamilyFile* file, StyleSet set) {
  // The pointer is into the cache, so the bytes are taken at once, for the length given in the
  // record's own size field. An empty result stands for a set that did not load.
  const unsigned char* loaded = Style_LoadSet(file, set, 1, nullptr);
  if (loaded == nullptr) return {};
  return {loaded, loaded + Get(loaded, kStyleRecordSize)};
}

// Gives an empty vector for a zero length and for a failed read alike; Style_CopyEntryBlob takes
// either as nothing to copy.
std::vector<unsigned char> BlobBytes(FamilyFile* file, std::uint32_t blob) {
  std::vector<unsigned char> bytes(Style_BlobLength(file, blob));
  if (!bytes.empty() &&
      !Style_BlobRead(file, blob, bytes.data(), 0, static_cast<std::uint32_t>(bytes.size()))) {
    bytes.clear();
  }
  return bytes;
}

// A picture attachment of a set, duplicated for the copy: in one file a new attachment of the
// same object, into another file a new one with its object. 0 when it cannot be.
std::uint32_t CopyPicture(FamilyFile* source, std::uint32_t picture, FamilyFile* target) {
  // Duplicating inside a read-only source is refused here, and so is exporting from one; the
  // caller then sees 0.
  if (DB_IsReadOnly(source) || !Attch_IsAttch(source, picture)) return 0;
  if (source == target) return Attch_Duplicate(source, picture, 0);
  return Attch_CopyIntoFile(source, picture, target, 0, 0);
}

// Reads and writes of single items by Value and Put address the unscoped entry, with both scope
// arguments 0.
std::uint32_t Value(FamilyFile* file, StyleSet set, StyleKey key) {
  return Style_GetValue(file, set, 0, 0, key);
}
void Put(FamilyFile* file, StyleSet set, StyleKey key, std::uint32_t value) {
  Style_SetValue(file, set, 0, 0, key, value, 0);
}

// A stored group named by a set, copied into a new group of the target; other numbers stay.
std::uint32_t CopyGroup(FamilyFile* source, std::uint32_t group, FamilyFile* target) {
  // A number that Group_IsMulti rejects has no stored group behind it and means the same in both
  // files.
  if (!Group_IsMulti(group)) return group;
  return Group_CopyTo(source, group, kGroupNone, 0, target);
}

// The text at byte 16 of a picture's attachment data, for comparisons.
bool PictureText(FamilyFile* file, std::uint32_t picture, std::string* text) {
  // An attachment whose data cannot be read still returns true, with an empty text; false means
  // that the number is no attachment.
  unsigned char data[kAttchDataSize];
  if (!Attch_IsAttch(file, picture) || Store_Hooks().Attch_ReadData == nullptr ||
      !Store_Hooks().Attch_ReadData(file, picture, data)) {
    text->clear();
    return Attch_IsAttch(file, picture);
  }
  constexpr std::uint32_t kTextAt = 16;
  std::u16string wide;
  // The text is 16-bit units ending at a zero unit or at the end of the data, whichever comes
  // first.
  for (std::uint32_t at = kTextAt; at + 1 < kAttchDataSize; at += 2) {
    const char16_t c = Le_Get16(data, at);
    if (c == 0) break;
    wide.push_back(c);
  }
  text->assign(wide.size() + 1, 0);
  WStr_ToNarrowN(wide.c_str(), text->data(), static_cast<int>(wide.size()));
  text->resize(std::strlen(text->c_str()));
  return true;
}

// Different attachments count as equal when type and text agree, which is what lets a duplicate
// made by CopyPicture match its original. Two different numbers that are both no attachment are
// unequal.
bool PicturesEqual(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  if (a == b) return true;
  if (Attch_IsAttch(file, a) != Attch_IsAttch(file, b)) return false;
  if (!Attch_IsAttch(file, a)) return false;
  if (Attch_GetType(file, a, ATTCH_TYPE) != Attch_GetType(file, b, ATTCH_TYPE)) return false;
  std::string ta, tb;
  PictureText(file, a, &ta);
  PictureText(file, b, &tb);
  return Locale_StringCompare(Locale_Id(), 0, ta.c_str(), -1, tb.c_str(), -1) == 0;
}

bool GroupValuesEqual(FamilyFile* file, StyleKey key0, std::uint32_t a, std::uint32_t b) {
  if (a == b) return true;
  // Style_CopySet gives a copy the common group in this item when item 0x45800 is none or
  // everybody, even if the source names a stored group. Such a pair must still compare equal, in
  // either order.
  if (key0 == kStyleKeyGroup61 &&
      ((Group_IsMulti(a) && b == kGroupCommon) || (Group_IsMulti(b) && a == kGroupCommon))) {
    return true;
  }
  return Group_Equal(file, a, b);
}

}  // namespace

const std::vector<StyleKey>& Style_GlobalKeys() { return kGlobalKeys; }

StyleSet Style_BookPermanentSet(FamilyFile* file, int n) {
  const unsigned char* revert = DB_GetStyleRevert(file);
  const StyleSet permanent = Le_Get32(revert, 0);
  // The swap record holds the permanent set at 0 and its slot at 4. With set 900 and slot 7
  // stored, n = 7 gives 900 and any other n gives 0.
  return permanent != 0 && Le_Get16(revert, 4) == n ? permanent : 0;
}

std::uint32_t Style_CopyEntryBlob(FamilyFile* source, const unsigned char* entry,
                                  FamilyFile* target) {
  const std::uint32_t blob = Style_EntryBlob(source, entry);
  if (blob != 0) {
    std::vector<unsigned char> bytes = BlobBytes(source, blob);
    if (bytes.empty()) return 0;
    // The handler changes the bytes in memory before the new blob is made, so the source's blob
    // stays as it was.
    Style_RunCopyHandlers(source, target, entry, blob, &bytes);
    return Style_BlobNew(target, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  const std::uint32_t picture = Style_EntryRecord(source, entry);
  if (picture != 0) return CopyPicture(source, picture, target);
  return 0;
}

void Style_RunCopyHandlers(FamilyFile* source, FamilyFile* target, const unsigned char* entry,
                           std::uint32_t blob, std::vector<unsigned char>* bytes) {
  const StyleKey key0 = StyleKey_Key0(Get(entry, kStyleEntryKey));
  // Blobs of other items hold nothing to renumber here and are copied byte for byte.
  if (key0 == kStyleKeyStoredPositions || key0 == kStyleKeyPlacedItems) {
    Style_RemapListCb(source, target, blob, bytes->data(),
                      static_cast<std::uint32_t>(bytes->size()));
  }
}

void Style_RemapListCb(FamilyFile* source, FamilyFile* target, std::uint32_t, unsigned char* bytes,
                       std::uint32_t length) {
  // Below 10 bytes there is no full list header to read. Above that, a blob of 62 bytes has room
  // for (62 - 10) / 26 = 2 entries, so a stored count of 5 is cut to 2.
  if (length < kStyleListEntries) return;
  // The count as stored, bounded by the entries the blob holds.
  const std::uint32_t count = std::min<std::uint32_t>(
      Le_Get16(bytes, kStyleListCount), (length - kStyleListEntries) / kStyleListEntrySize);
  if (count == 0) return;
  const bool pictures = Le_Get16(bytes, kStyleListKind) == kStyleListOfPictures;
  // Individuals keep their numbers within one file, but pictures are duplicated even there, since
  // each set owns its attachments.
  if (!pictures && source == target) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    unsigned char* entry = bytes + kStyleListEntries + i * kStyleListEntrySize;
    const std::uint32_t ref = Le_Get32(entry, 0);
    if (ref == 0) continue;
    const std::uint32_t copied =
        pictures ? CopyPicture(source, ref, target) : DB_MapIndividual(source, ref, target, 1);
    // A picture that cannot be duplicated leaves its entry untouched, while an individual takes
    // the mapping's result even when it is 0, the mark for none.
    if (pictures && copied == 0) continue;
    Le_Put32(entry, 0, copied);
  }
  if (!pictures && Data_Hooks().BoxPos_Sort != nullptr) Data_Hooks().BoxPos_Sort(bytes, length);
}

int Style_CompareListCb(const unsigned char* a, std::uint32_t a_length, const unsigned char* b,
                        std::uint32_t b_length) {
  if (a_length < kStyleListEntries || b_length < kStyleListEntries) return a_length == b_length;
  const std::uint32_t count = Le_Get16(a, kStyleListCount);
  if (count != Le_Get16(b, kStyleListCount)) return 0;
  const std::uint64_t end = kStyleListEntries + std::uint64_t{count} * kStyleListEntrySize;
  // A count that runs past either blob switches to a comparison of the whole bytes, references
  // included. A count of 3 needs 10 + 3 * 26 = 88 bytes, so a 62-byte blob is compared this way.
  if (end > a_length || end > b_length)
    return a_length == b_length && std::memcmp(a, b, a_length) == 0;
  // Bytes 18-25 of an entry are left out of the comparison as well as the reference.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t at = kStyleListEntries + i * kStyleListEntrySize;
    // Bytes 4-17: two u32, a u16 and two u32 after the reference.
    if (std::memcmp(a + at + 4, b + at + 4, 14) != 0) return 0;
  }
  return 1;
}

StyleSet Style_CopySet(FamilyFile* source, StyleSet set, FamilyFile* target) {
  // Works on the image throughout, because copying groups, blobs and pictures below can change the
  // cached record.
  std::vector<unsigned char> record = RecordOf(source, set);
  if (record.empty()) return 0;
  const bool same = source == target;
  std::uint32_t chosen458 = 0, chosen61 = 0;
  const std::uint32_t g61 = Value(source, set, kStyleKeyGroup61);
  if (same) {
    const std::uint32_t g458 = Value(source, set, kStyleKeyGroup);
    // Within one file, none and everybody are kept as they are and item 0x61000 becomes the common
    // group. Any other value makes both items name one and the same group, based on the source's
    // 0x61000.
    if (g458 == kGroupNone || g458 == kGroupEverybody) {
      chosen458 = g458;
      chosen61 = kGroupCommon;
    } else if (DB_IsReadOnly(source)) {
      // No new group can be stored in a read-only file, so the copy shares the source's group.
      chosen458 = chosen61 = g61;
    } else {
      // The copy gets a stored group of its own, committed so that it is in the file.
      chosen458 = chosen61 = Group_CopyTo(source, g61, kGroupNone, 0, source);
      DB_Commit(source);
    }
  }
  // Bytes past the used size carry no entries; zeroing them keeps leftovers out of the new chain.
  const std::uint32_t used = Get(record.data(), kStyleUsedSize);
  std::fill(record.begin() + used, record.end(), 0);
  // Entries lie packed from kStyleEntries to the used size, so a straight scan meets each one
  // without following buckets. Replacing values in place moves nothing, and the bucket offsets
  // stay valid.
  for (std::uint32_t at = kStyleEntries; at < used; at += kStyleEntrySize) {
    const std::uint32_t value = Style_CopyEntryBlob(source, record.data() + at, target);
    if (value != 0) Le_Put32(record.data(), at + kStyleEntryValue, value);
  }
  const auto size = static_cast<std::uint32_t>(record.size());
  StyleSet copy = 0;
  // The handle is known after this write, starting from 0 for a new chain, so the header with the
  // set's own handle has to be written a second time.
  Chain_Write(target, &copy, record.data(), 0, size, size, kStyleChainCode, 0);
  Le_Put32(record.data(), kStyleOwnHandle, copy);
  // The stored parent is a handle of the source file and would name something unrelated in the
  // target.
  if (!same) Le_Put32(record.data(), kStyleParent, Style_GetRootSet(target));
  Style_WriteThrough(target, copy, record.data(), 0, kStyleHeaderSize);

  if (same) {
    // The value as read is compared first, so an item that already gives the right group is not
    // set again.
    if (Value(target, copy, kStyleKeyGroup) != chosen458) {
      Put(target, copy, kStyleKeyGroup, chosen458);
    }
    if (Value(target, copy, kStyleKeyGroup61) != chosen61) {
      Put(source, set, kStyleKeyGroup61, g61);
      Put(target, copy, kStyleKeyGroup61, chosen61);
    }
    return copy;
  }
  const std::uint32_t g458 = Value(source, set, kStyleKeyGroup);
  const std::uint32_t copied61 = CopyGroup(source, g61, target);
  Put(target, copy, kStyleKeyGroup61, copied61);
  // Keeps the two items tied together: if both name group 1200 and its copy is 80, both get 80
  // rather than two separate copies. Items 0x74800 and 0x6d800 are treated the same way below.
  Put(target, copy, kStyleKeyGroup, g458 == g61 ? copied61 : g458);
  const std::uint32_t g74 = Value(source, set, kStyleKeyGroup74);
  if (g74 != 0) {
    const std::uint32_t g6d = Value(source, set, kStyleKeyGroup6d);
    const std::uint32_t copied74 = CopyGroup(source, g74, target);
    Put(target, copy, kStyleKeyGroup74, copied74);
    Put(target, copy, kStyleKeyGroup6d, g6d == g74 ? copied74 : g6d);
  }
  return copy;
}

int Style_SetsEqual(FamilyFile* file, StyleSet a, StyleSet b) {
  if (a == b) return 1;
  if (a == 0 || b == 0) return 0;
  const std::vector<unsigned char> ra = RecordOf(file, a);
  const std::vector<unsigned char> rb = RecordOf(file, b);
  if (ra.empty() || rb.empty()) return 0;
  const unsigned char* pa = ra.data();
  const unsigned char* pb = rb.data();
  const std::uint32_t used = Get(pa, kStyleUsedSize);
  if (used != Get(pb, kStyleUsedSize) || Get(pa, kStyleEntryCount) != Get(pb, kStyleEntryCount)) {
    return 0;
  }
  for (std::uint32_t bucket = 0; bucket < kStyleBuckets; ++bucket) {
    const std::uint32_t first = Get(pa, kStyleTable + 4 * bucket);
    // Needs no look at the other set's bucket: with equal entry counts, and every entry of the
    // first set matched, a sound second record has no room for an extra one.
    if (first == 0) continue;
    if (Get(pb, kStyleTable + 4 * bucket) != first) return 0;
    // Sound records (they were loaded): every walk ends at an end mark inside the used area.
    for (std::uint32_t at = first; at < used; at += kStyleEntrySize) {
      const unsigned char* ea = pa + at;
      const unsigned char* eb = pb + at;
      // The word is compared with its end mark, so both walks must also finish at the same entry.
      const std::uint32_t word = Get(ea, kStyleEntryKey);
      if (Get(ea, kStyleEntryKind) != Get(eb, kStyleEntryKind) ||
          Get(ea, kStyleEntryId) != Get(eb, kStyleEntryId) || word != Get(eb, kStyleEntryKey)) {
        return 0;
      }
      const std::uint32_t va = Get(ea, kStyleEntryValue);
      const std::uint32_t vb = Get(eb, kStyleEntryValue);
      const StyleKey key0 = StyleKey_Key0(word);
      // Blob handles differ between a set and its copy, so the contents decide. Item 0x9a000 goes
      // through the list rule, which disregards references; other blobs must match exactly.
      if (Style_IsBlobKey(word)) {
        const std::vector<unsigned char> ba = BlobBytes(file, va);
        const std::vector<unsigned char> bb = BlobBytes(file, vb);
        if (ba.size() != bb.size()) return 0;
        const bool equal =
            key0 == kStyleKeyPlacedItems
                ? Style_CompareListCb(ba.data(), static_cast<std::uint32_t>(ba.size()), bb.data(),
                                      static_cast<std::uint32_t>(bb.size())) != 0
                : ba == bb;
        if (!equal) return 0;
      } else if (key0 == kStyleKeyBgPicture || key0 == kStyleKeyPictureB) {
        if (!PicturesEqual(file, va, vb)) return 0;
      } else if (key0 == kStyleKeyGroup61 || key0 == kStyleKeyGroup) {
        if (!GroupValuesEqual(file, key0, va, vb)) return 0;
      } else if (va != vb) {
        return 0;
      }
      if (word & kStyleEndMark) break;
    }
  }
  return 1;
}

void Style_CopyAllSets(FamilyFile* source, FamilyFile* target) {
  Group_CopyTo(source, kGroupCommon, kGroupNone, 0, target);
  // Set 0 is left in place, since its keys are written over one by one below.
  Style_ResetAll(target, 0);
  const StyleSet from = Style_GetRootSet(source);
  const StyleSet to = Style_GetRootSet(target);
  for (StyleKey key : kGlobalKeys) {
    std::uint32_t value = Value(source, from, key);
    // A blob value is a handle of the source file, so the bytes go into a new chain and that
    // handle is stored instead.
    if (Style_IsBlobKey(key)) {
      const std::vector<unsigned char> bytes = BlobBytes(source, value);
      value = Style_BlobNew(target, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      Style_SetValue(target, to, 0, 0, key, value, 1);
    } else {
      Put(target, to, key, value);
    }
  }
  for (int n = 1; n < kStyleSetCount; ++n) {
    StyleSet set = Style_BookPermanentSet(source, n);
    if (set == 0) set = Style_GetSet(source, n);
    if (set == 0) continue;
    const StyleSet copy = Style_CopySet(source, set, target);
    // Style_CopySet carries these two items over with the source's numbers, so the mapping has to
    // follow the copy.
    if (copy != 0 && Value(source, set, kStyleKeyDirectLine) != 0) {
      for (StyleKey key : {kStyleKeyIndA, kStyleKeyIndB}) {
        const std::uint32_t id = Value(source, set, key);
        const std::uint32_t mapped = DB_MapIndividual(source, id, target, 1);
        if (mapped != Value(target, copy, key)) Put(target, copy, key, mapped);
      }
    }
    Style_PutSet(target, n, copy);
  }
}

int Style_ResetAll(FamilyFile* file, int empty_root) {
  for (int n = kStyleSetCount - 1; n >= 1; --n) {
    if (Style_BookPermanentSet(file, n) != 0) {
      // Ending the book item's view puts the permanent set back; the slot keeps it.
      if (Store_Hooks().BookView_SetCurrent) Store_Hooks().BookView_SetCurrent(file, n);
      continue;
    }
    StyleSet set = Style_GetSet(file, n);
    if (set == 0) continue;
    // The set's contents are released before the slot is cleared, so the slot must be set to 0
    // here to stop it naming a freed set.
    Style_FreeSet(file, &set);
    Style_PutSet(file, n, 0);
  }
  if (empty_root == 0) return 1;
  const StyleSet root = Style_GetRootSet(file);
  if (root == 0) return 1;
  // What the old record owns goes with it; the handle stays, so nothing naming set 0 changes.
  Style_FreePictures(file, root);
  // Pictures and blobs are found through the old record, so they are freed before the cached image
  // is dropped and the chain overwritten.
  Style_FreeBlobs(file, root);
  Style_ForgetSet(file, root);
  // The zeroed bucket table makes every bucket empty, and a used size equal to the start of the
  // entries means no entry follows.
  unsigned char empty[kStyleNewSize] = {};
  Le_Put32(empty, kStyleParent, 0);
  Le_Put32(empty, kStyleOwnHandle, root);
  Le_Put32(empty, kStyleRecordSize, kStyleNewSize);
  Le_Put32(empty, kStyleUsedSize, kStyleEntries);
  Le_Put32(empty, kStyleBucketCount, kStyleBuckets);
  Le_Put32(empty, kStyleBitmapOffset, kStyleBitmap);
  Le_Put32(empty, kStyleTableOffset, kStyleTable);
  // Passing the existing handle instead of 0 makes the write go to that chain.
  StyleSet first = root;
  Chain_Write(file, &first, empty, 0, kStyleNewSize, kStyleNewSize, kStyleChainCode, 0);
  return 1;
}

void Style_ResetCustomEntries(FamilyFile* file, StyleSet set) {
  // The loop reads an image because deleting attachments may disturb the cached record; entries
  // are removed after it has ended.
  const std::vector<unsigned char> record = RecordOf(file, set);
  if (record.empty()) return;
  const std::uint32_t used = Get(record.data(), kStyleUsedSize);
  std::uint32_t highest = 0;
  bool detached = false;
  for (std::uint32_t at = kStyleEntries; at < used; at += kStyleEntrySize) {
    const unsigned char* entry = record.data() + at;
    const StyleKey key = Get(entry, kStyleEntryKey) & ~kStyleEndMark;
    // With sub-indexes 3 and 7 present under item 0, the highest is 7 and the last loop deletes 7
    // down to 1. Sub-index 0 is kept.
    if (StyleKey_Item(key) == 0) highest = std::max(highest, StyleKey_SubIndex(key));
    // The set's own picture: a value it inherits belongs to its parent.
    const std::uint32_t picture = Style_EntryRecord(file, entry);
    if (picture != 0 && Attch_IsAttch(file, picture)) {
      Attach_RemoveFromOwner(file, picture);
      detached = true;
    }
  }
  // The entries of the deleted pictures go too, so that nothing names a freed block.
  if (detached) {
    Style_RemoveIf(
        file, set,
        [](std::uint32_t, std::uint32_t, std::uint32_t word, void*) {
          const StyleKey key0 = StyleKey_Key0(word);
          return key0 == kStyleKeyBgPicture || key0 == kStyleKeyPictureB ? 1 : 0;
        },
        nullptr);
  }
  // The bound keeps the loop within the positional range, and a highest of 0 means it does not
  // run.
  for (std::uint32_t n = std::min(highest, kStyleLastPositional); n >= 1; --n) {
    Style_DeleteIndex(file, set, 0, 0, n);
  }
}
