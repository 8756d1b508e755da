// The duplicate check after the Family Page stored a name or a birth date, and the comparison of
// two note attachments' texts that the file merge's matching asks.
#include <cstdint>
#include <string>

#include "app/familypage/fpage_edit.h"
#include "app/familypage/merge_two.h"
#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/records/family_queries.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/richtext/notes.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "app/store/wide_string.h"
#include "platform/win/message_box.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_packed.h"
#include "wrapper/message_boxes.h"

namespace {

StoredName name_of(FamilyFile* file, std::uint32_t individual) {
  StoredName name{};
  Ind_GetNameEx(file, individual, IND_NAME, name.bytes, 0);
  return name;
}

PackedDate birth_of(FamilyFile* file, std::uint32_t individual) {
  return Ind_GetFactDateEx(file, individual, IND_DATE_0, 0);
}

// True when the name index holds, next to x, another entry with x's name and x's non-empty
// birth date (the index is ordered by name, then birth date): whether or not it may be merged.
bool has_namesake(FamilyFile* file, std::uint32_t x) {
  const std::uint32_t count = NameIndex_GetCount(file, 0);
  const std::uint32_t p = NameIndex_FindPosition(file, x, 0, 0);
  if (p >= count) return false;
  const StoredName name = name_of(file, x);
  const PackedDate birth = birth_of(file, x);
  // One step of the walk: false where the walk stops (an empty or differing birth date).
  bool found = false;
  auto look = [&](std::uint32_t q) {
    int kind = 0;
    const std::uint32_t other = NameIndex_GetAt(file, q, 0, &kind);
    const PackedDate other_birth = birth_of(file, other);
    if (birth == DateEmpty() || other_birth == DateEmpty() ||
        DateCompare(birth, other_birth) != 0) {
      return false;
    }
    const StoredName other_name = name_of(file, other);
    found = other != x && Name_Compare(&name, &other_name) == 0;
    return !found;
  };
  for (std::uint32_t q = p + 1; q < count && look(q); ++q) {
  }
  for (std::uint32_t q = p; !found && q > 0 && look(q - 1); --q) {
  }
  return found;
}

}  // namespace

void MergeInd_CheckDuplicates(FamPageState* r, int control_id, std::uint32_t x) {
  FamilyFile* file = FamPage_File(r);
  const FamPageControl* row = FamPage_Control(control_id);
  if (file == nullptr || row == nullptr || x == 0 || !Ind_IsLive(file, x)) return;
  if (row->fieldCode != IND_NAME && row->fieldCode != IND_DATE_0) return;
  if (NameIndex_GetCount(file, 0) <= 1) return;
  const bool namesake = has_namesake(file, x);
  auto* search =
      r->owner != nullptr ? static_cast<SearchContext*>(r->owner->search_context) : nullptr;
  std::uint32_t d = Ind_FindDuplicate(file, search, x);
  if (d == 0) {
    if (namesake) MsgBox_StringId(r->hwndPage, kStringNamesakeKept, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The field just stored is committed on its own, so that Undo of a merge keeps it.
  FamPage_EndEdit(r, kFpOpSettle, false, true);
  // Each turn either removes one individual or marks a pair as not to be offered again, so the
  // chain ends.
  while (d != 0) {
    x = MergeInd_OfferMerge(r, x, d);
    d = Ind_FindDuplicate(file, search, x);
  }
  FamPage_SetCurrent(r, r->marriage, x, 0, false, false, 0);
}

std::int16_t Attch_SameObjectData(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  const FileId ia = Attch_GetObj(file, a, ATTCH_OBJ);
  const FileId ib = Attch_GetObj(file, b, ATTCH_OBJ);
  if (ia == 0 || ib == 0) return 1;
  // One stored text shown by both.
  if (ia == ib) return 0;
  // Whole texts, however long the notes are: a buffer of fixed size would call two notes that
  // differ only past its end the same.
  auto load = [file](FileId id) {
    const std::uint64_t units = Notes_GetSize(file, id) / 2;
    std::u16string text(static_cast<std::size_t>(units) + 1, u'\0');
    text.resize(Notes_Load(file, id, text.data(), text.size()));
    return text;
  };
  const std::u16string ta = load(ia);
  const std::u16string tb = load(ib);
  const int order = WStr_Compare(ta.c_str(), tb.c_str());
  if (order != 0) return static_cast<std::int16_t>(order < 0 ? -1 : 1);
  // Equal as far as a note can be read: streams of different lengths still differ.
  const std::uint64_t sa = Notes_GetSize(file, ia), sb = Notes_GetSize(file, ib);
  return sa == sb ? 0 : static_cast<std::int16_t>(sa < sb ? -1 : 1);
}
