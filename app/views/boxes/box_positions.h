// Stored box positions and placed items. On the box trees the user may drag boxes away from
// where the layout puts them and place pictures and free captions anywhere; both are kept in the
// view's settings set as a list of 26-byte entries behind a 10-byte header, sorted so a layout
// finds an offset quickly. Key 0x94000 holds the moved boxes of one tree layout (list kinds 0 and
// 1: the descendant tree's layouts, 2: the ancestor tree), key 0x9a000 the placed items (kind 3).
// The view record keeps a copy of each (ViewState::positions, ViewState::placedItems) whose
// entries are BoxPosEntry arrays; the callers reload the copies after a change.
//
// Stored form, little-endian: header u16 magic 0x4C44, u16 list kind, u32 version 329, u16 count;
// each entry u32 key, u32 sub, u16 check, i32 dx1, dy1, dx2, dy2. The stored length is always
// 10 + 26 x count, and a list whose length says otherwise is never read.
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_state.h"

struct FamilyFile;
struct IdSet;
struct CheckContext;

constexpr std::uint16_t kBoxPosMagic = 0x4C44;
constexpr std::uint32_t kBoxPosVersion = 329;
constexpr std::uint32_t kBoxPosHeaderBytes = 10;
constexpr std::uint32_t kBoxPosEntryBytes = 26;

constexpr std::uint16_t kBoxPosPlacedKind = 3;

// Search and update modes: 0 and 1 compare key and sub (1 updates the second offset pair), 2
// compares sub alone (placed items).
constexpr int kBoxPosModeFirst = 0;
constexpr int kBoxPosModeSecond = 1;
constexpr int kBoxPosModePlaced = 2;

// One entry as the program uses it (the stored form is packed, see above).
struct BoxPosEntry {
  std::uint32_t key;    // the record the box shows; a placed item's attachment
  std::uint32_t sub;    // the layout's second key; a placed item's number
  std::uint16_t check;  // the record's counter when stored; a placed item's scale in percent
  std::int32_t dx1, dy1;
  std::int32_t dx2, dy2;
};

// The header fields of a view's copy (ViewBoxList::header holds them as stored).
struct BoxPosHeader {
  std::uint16_t magic;
  std::uint16_t listKind;
  std::uint32_t version;
  std::uint16_t count;
};
BoxPosHeader BoxPos_ReadHeader(const ViewBoxList& list);
inline const BoxPosEntry* BoxPos_Entries(const ViewBoxList& list) {
  return static_cast<const BoxPosEntry*>(list.entries);
}

// The stored bytes of a list and back. BoxPos_Decode answers false (out untouched) for bytes
// whose length is not 10 + 26 x count.
void BoxPos_Encode(const BoxPosHeader& header, const BoxPosEntry* entries, unsigned char* out);
bool BoxPos_Decode(const unsigned char* bytes, std::uint32_t length, BoxPosHeader* header,
                   BoxPosEntry* entries, std::uint32_t capacity);

// Position of the entry (key, sub), or where it belongs; with sub 0 in modes 0 and 1, the first
// entry of the key. *check gets the check value of an entry of the same key next to the answer.
// Any mode but 0, 1 and 2 answers 0.
std::uint16_t BoxPos_Find(const BoxPosEntry* entries, std::uint16_t count, std::uint32_t key,
                          std::uint32_t sub, std::uint16_t* check, int mode);
// Index of the box-list entry of key (and sub, unless sub is 0) in the view's copy, or -1.
std::int16_t BoxPos_FindEntry(const ViewState* view, std::uint32_t key, std::uint32_t sub);

std::uint32_t BoxPos_Create(ViewState* view, StyleSet set, std::uint16_t list_kind);
bool BoxPos_Load(FamilyFile* file, ViewBoxList* copy, StyleSet set, std::uint16_t list_kind,
                 bool validate, std::uint32_t* next_item);
void BoxPos_LoadForView(ViewState* view, StyleSet set, std::uint16_t list_kind);
void BoxPos_FreeCopy(ViewBoxList* copy);
bool BoxPos_Exists(const ViewState* view, StyleSet set, std::uint16_t list_kind);
bool BoxPos_Add(ViewState* view, StyleSet set, std::uint32_t key, std::uint32_t sub,
                std::uint16_t check, int mode, std::int32_t dx, std::int32_t dy,
                std::uint16_t list_kind);
// attachment 0: none given; scale 0: none given.
bool BoxPos_Update(ViewState* view, StyleSet set, std::uint32_t key, std::uint32_t sub,
                   std::uint16_t check, int mode, std::int32_t dx, std::int32_t dy,
                   std::uint32_t attachment, std::uint16_t scale, std::uint16_t list_kind);
// item -1 stores a new item numbered nextItemId.
bool BoxPos_SetOffset(ViewState* view, StyleSet set, std::int32_t item, std::int32_t x,
                      std::int32_t y, std::uint32_t attachment, std::uint16_t scale);
// False when the list became empty and was deleted.
bool BoxPos_Remove(ViewState* view, StyleSet set, std::uint32_t key, std::uint32_t sub,
                   std::uint16_t list_kind);
void BoxPos_Reset(FamilyFile* file, StyleSet set, std::uint16_t list_kind);
bool BoxPos_IsOutdated(const ViewState* view, IdSet* ids, StyleSet set, std::uint32_t key);
void BoxPos_RemoveMissing(IdSet* ids, ViewState* view, StyleSet set);
void BoxPos_Sort(BoxPosEntry* entries, std::uint16_t count, std::uint16_t list_kind);
void BoxPos_RemapList(FamilyFile* file, StyleSet set);
bool BoxPos_Validate(FamilyFile* file, std::uint32_t chain, std::uint16_t list_kind);
bool BoxPos_ValidateAndFix(FamilyFile* file, std::uint32_t chain, std::uint16_t list_kind,
                           CheckContext* context);
bool BoxPos_TreeChangedMuch(const ViewState* view);
