// The sheet's record: its modes, sections and options read from the view's settings, the person
// list with the roles, the item fonts and the layout warnings.
#include <algorithm>
#include <cstring>

#include "app/fgs/sheet/fgs_sheet.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/font_table.h"
#include "app/views/window/view_kinds.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

// Prepares the state one sheet view works from and owns its heap arrays. FGSheet_Init clears the
// view and binds it to its document; the setting readers then go through the style set, where item
// 0 holds the field codes by position and other items hold options, for one position or, at
// sub-index 0, for the whole sheet. FGSheet_CollectPersons fills persons, roles and marriage from
// the document's current records, and FGSheet_LoadFonts needs mode and ldsLayout to be set
// beforehand. Items and pages sit in growing arrays with separate counts of free slots, and
// FGSheet_Free releases it all.
constexpr std::uint16_t kFgsStyleSet = 4;
constexpr std::uint32_t kItemGrowth = 8;
constexpr std::uint32_t kPageGrowth = 66;
// Eight points in 1/2400 inch, as a font's stored height: 8 x 2400 / 72, rounded.
constexpr LONG kEightPointHeight = -267;
constexpr LONG kBoldWeight = 700;

// The field list is bounded by what a set can hold: sub-indexes stop at 2030.
constexpr int kFieldListMax = 2030;

// Turns a warning id into an index by its distance from kFgsWarnLds. Ids outside the range give
// -1, which the setter ignores and the query reports as not set.
int warning_slot(std::uint32_t id) {
  if (id < kFgsWarnLds || id > kFgsWarnLineTooTall) return -1;
  return static_cast<int>(id - kFgsWarnLds);
}

}  // namespace

// Returns null for a view without an owner as well as for an owner without a file, so callers need
// just one test.
FamilyFile* FGSheet_File(const FgsView* view) {
  return view->owner != nullptr ? view->owner->file : nullptr;
}
std::int32_t FGSheet_PageWidth(const FgsView* view) {
  return static_cast<std::int32_t>(view->head.bodyWidth);
}
std::int32_t FGSheet_PageHeight(const FgsView* view) {
  return static_cast<std::int32_t>(view->head.bodyHeight);
}
bool FGSheet_PrintEmpty(const FgsView* view) { return view->head.blankChart != 0; }

// The memset overwrites the array pointers without freeing them, so a view that already holds
// arrays must go through FGSheet_Free first. It also has to precede View_InitState, or it would
// wipe what that call sets up in the head.
void FGSheet_Init(FgsView* view, FrameDoc* owner, int mode) {
  std::memset(static_cast<void*>(view), 0, sizeof *view);
  View_InitState(&view->head, kViewKindFamilyGroupSheet, owner);
  view->tag[0] = 'F';
  view->tag[1] = 'G';
  view->owner = owner;
  view->mode = mode;
  // Set by hand because the memset leaves 0 here; FGSheet_Free puts the same -1 back.
  view->notesKind = -1;
  view->head.styleSetIndex = kFgsStyleSet;
  view->head.pageMode = 1;
  if (owner != nullptr && owner->file != nullptr) {
    view->head.styleSet = Style_GetSet(owner->file, kFgsStyleSet);
    view->head.itemStyleSet = view->head.styleSet;
  }
}

void FGSheet_Free(FgsView* view) {
  Huge_Free(reinterpret_cast<void**>(&view->items));
  Huge_Free(reinterpret_cast<void**>(&view->pages));
  Huge_Free(reinterpret_cast<void**>(&view->notesText));
  Huge_Free(reinterpret_cast<void**>(&view->indFactTypes));
  Huge_Free(reinterpret_cast<void**>(&view->mrgFactTypes));
  FGSheet_FreePersons(view);
  // Counts and free slots are cleared together with the arrays they describe, so no count outlives
  // its memory.
  view->itemCount = view->pageCount = 0;
  view->freeItemSlots = view->freePageSlots = 0;
  view->indFactTypeCount = view->mrgFactTypeCount = 0;
  view->notesKind = -1;
  ViewText_Free(&view->head);
}

// Zero stands for a missing file as well as for a stored 0. Callers test the result as a flag, so
// without a file an option reads as off.
std::uint32_t FGSheet_Setting(FgsView* view, std::uint32_t item, std::uint32_t sub_index) {
  FamilyFile* file = FGSheet_File(view);
  if (file == nullptr) return 0;
  return Style_GetValue(file, view->head.styleSet, 0, 0, StyleKey_Make(item, sub_index));
}

// Returns the full number of fields even when the buffer is smaller: five fields with capacity 3
// store three codes and return 5. A null buffer with capacity 0 therefore just counts, as
// FGSheet_LoadFonts does.
int FGSheet_FieldList(FgsView* view, std::uint32_t* codes, int capacity) {
  FamilyFile* file = FGSheet_File(view);
  if (file == nullptr) return 0;
  int n = 0;
  for (int sub = 1; sub <= kFieldListMax; ++sub) {
    const std::uint32_t code =
        Style_GetValue(file, view->head.styleSet, 0, 0, StyleKey_Make(0, sub));
    // The first zero code ends the list, so codes stored after a gap are not seen.
    if (code == 0) break;
    if (n < capacity && codes != nullptr) codes[n] = code;
    ++n;
  }
  return n;
}

int FGSheet_SectionKind(FgsView* view, std::uint32_t field_code) {
  switch (field_code) {
    case FGS_FGS_PAGE:
      return kFgsSectionStandard;
    case FGS_FGS_OBJ_PAGE:
      // The object page is handled as a standard section under the LDS layout, so the result
      // depends on ldsLayout as well as on the code.
      return view->ldsLayout ? kFgsSectionStandard : kFgsSectionObjectPage;
    case FGS_FACTS_IND:
      return kFgsIndFact;
    case FGS_ADDRESS:
      return kFgsAddress;
    case FGS_MEDICAL:
      return kFgsMedical;
    case FGS_LINEAGE:
      return kFgsLineage;
    case FGS_NOTES_IND:
      return kFgsIndNotesItem;
    case FGS_FACTS_MRG:
      return kFgsMrgFactsHeader;
    case FGS_NOTES_MRG:
      return kFgsMrgNotesItem;
    default:
      return kFgsSectionStandard;
  }
}

// Positions count from 1, and a code listed twice gives its first position. The result 0 means not
// listed, so it must not be passed on as a position: sub-index 0 addresses the sheet-wide
// settings.
int FGSheet_FieldPosition(FgsView* view, std::uint32_t field_code) {
  FamilyFile* file = FGSheet_File(view);
  if (file == nullptr) return 0;
  for (int sub = 1; sub <= kFieldListMax; ++sub) {
    const std::uint32_t code =
        Style_GetValue(file, view->head.styleSet, 0, 0, StyleKey_Make(0, sub));
    if (code == 0) break;
    if (code == field_code) return sub;
  }
  return 0;
}

std::uint32_t FGSheet_StandardOptions(FgsView* view, int position) {
  // The standard page ignores the stored settings and takes a fixed set of options, with 2 as its
  // missing-picture choice.
  if (view->mode == kFgsStandardPage) {
    return kFgsOptQuestionnaire | kFgsOptBlankRows | kFgsOptAllSpouses | kFgsOptBurialFacts |
           (2u << kFgsOptMissingShift);
  }
  const auto p = static_cast<std::uint32_t>(position);
  std::uint32_t bits = 0;
  if (FGSheet_Setting(view, kFgsKeyQuestionnaire, p)) bits |= kFgsOptQuestionnaire;
  if (FGSheet_Setting(view, kFgsKeyBlankRows, p)) bits |= kFgsOptBlankRows;
  if (FGSheet_Setting(view, kFgsKeyAllSpouses, p)) bits |= kFgsOptAllSpouses;
  // Just the low four bits are kept, so a larger value cannot spill into neighbouring option bits:
  // a stored 18 (0x12) becomes 2.
  bits |= (FGSheet_Setting(view, kFgsKeyMissingPicture, p) & 0xFu) << kFgsOptMissingShift;
  static constexpr struct {
    std::uint32_t item;
    std::uint32_t bit;
  } kGlobal[] = {
      {86, kFgsOptBasicFacts}, {87, kFgsOptBurialFacts}, {88, kFgsOptAllFacts},
      {89, kFgsOptRefNumbers}, {90, kFgsOptPictures},    {91, kFgsOptPreferredOnly},
      {92, kFgsOptSources},    {93, kFgsOptNotes},
  };
  // These settings are read at sub-index 0, so they apply alike to every position on the sheet.
  for (const auto& g : kGlobal) {
    if (FGSheet_Setting(view, g.item, 0)) bits |= g.bit;
  }
  return bits;
}

// The individual-details and marriage-facts modes use fixed options, the sheet mode reads its
// settings, and other modes get 0.
std::uint32_t FGSheet_DetailOptions(FgsView* view, int position) {
  if (view->mode == kFgsIndDetails || view->mode == kFgsMrgFacts) {
    return kFgsDetailEmptyLabels | kFgsDetailSources;
  }
  if (view->mode != kFgsSheet) return 0;
  const auto p = static_cast<std::uint32_t>(position);
  std::uint32_t bits = 0;
  if (FGSheet_Setting(view, kFgsKeyQuestionnaire, p)) bits |= kFgsDetailEmptyLabels;
  if (FGSheet_Setting(view, kFgsKeySources, p)) bits |= kFgsDetailSources;
  // This setting works the other way round: a zero value, which includes a missing one, limits the
  // section to preferred values.
  if (!FGSheet_Setting(view, kFgsKeyEveryValue, p)) bits |= kFgsDetailPreferredOnly;
  return bits;
}

// ---- Persons ----

void FGSheet_FreePersons(FgsView* view) {
  Huge_Free(reinterpret_cast<void**>(&view->persons));
  view->personCount = 0;
}

// Rebuilds the list in the order husband, wife, children, leaving out absent people without a gap.
// The two role entries describe the first two persons: 0 husband, 1 wife, 2 neither. With no
// husband, wife 7 and children 9 and 10, persons becomes 7, 9, 10 and roles becomes 1, 2.
void FGSheet_CollectPersons(FgsView* view) {
  FGSheet_FreePersons(view);
  view->roles[0] = view->roles[1] = 2;
  FamilyFile* file = FGSheet_File(view);
  if (file == nullptr || view->mode == kFgsNothing) return;
  const std::uint32_t current = view->owner->current_ind;
  std::uint32_t m = view->owner->current_mrg;
  // The preferred marriage is a fallback for when the document has a current person but no current
  // marriage.
  if (m == 0 && current != 0) m = Ind_GetPreferredMarriage(file, current);
  // Stored before the mode is tested, so the individual modes also know the marriage although they
  // list one person.
  view->marriage = m;
  if (m != 0 && view->mode != kFgsIndDetails && view->mode != kFgsIndNotes) {
    // The marriage facts and notes modes take the couple alone, so their child count stays 0.
    const bool with_children = view->mode != kFgsMrgFacts && view->mode != kFgsMrgNotes;
    const std::uint32_t children = with_children ? Mrg_GetChildCount(file, m) : 0;
    view->persons = static_cast<std::uint32_t*>(
        Huge_Alloc((children + 2) * sizeof(std::uint32_t), kFgsErrFirstAlloc));
    std::uint16_t n = 0;
    const std::uint32_t husband = Mrg_GetHusband(file, m);
    const std::uint32_t wife = Mrg_GetWife(file, m);
    if (husband != 0) {
      view->roles[n] = 0;
      view->persons[n++] = husband;
    }
    if (wife != 0) {
      view->roles[n] = 1;
      view->persons[n++] = wife;
    }
    // Children are numbered from 1. The bound on n keeps the 16-bit person count from wrapping to
    // 0.
    for (std::uint32_t c = 1; c <= children && n < 0xFFFF; ++c) {
      const std::uint32_t child = Mrg_GetChild(file, m, c);
      if (child == 0) continue;
      if (n < 2) view->roles[n] = 2;
      view->persons[n++] = child;
    }
    view->personCount = n;
    return;
  }
  if (current == 0) return;
  view->persons =
      static_cast<std::uint32_t*>(Huge_Alloc(2 * sizeof(std::uint32_t), kFgsErrFirstAlloc));
  view->persons[0] = current;
  view->personCount = 1;
  // Without a couple the role comes from the person's sex; anyone not recorded as female,
  // including someone of unknown sex, gets the husband's role 0.
  view->roles[0] = Ind_GetSex(file, current, IND_SEX) == kSexFemale ? 1 : 0;
  view->roles[1] = 2;
}

// ---- Fonts ----

int FGSheet_BoldFont(int font) {
  LOGFONT description{};
  if (Font_GetEntry(font, &description) == 0) return 0;
  if (description.lfWeight == kBoldWeight) return font;
  description.lfWeight = kBoldWeight;
  return Font_Register(&description);
}

int FGSheet_EightPointFont(int font) {
  LOGFONT description{};
  if (Font_GetEntry(font, &description) == 0) return 0;
  // A height already at eight points in either form is the font itself.
  if (description.lfHeight == 8 || description.lfHeight == kEightPointHeight) return font;
  // A negative lfHeight makes Windows match the character height instead of the cell height.
  description.lfHeight = kEightPointHeight;
  return Font_Register(&description);
}

// Fills one normal and one bold font per field position, with position 0 as well; entries past the
// last field stay 0.
void FGSheet_LoadFonts(FgsView* view) {
  std::memset(view->itemFonts, 0, sizeof view->itemFonts);
  std::memset(view->boldItemFonts, 0, sizeof view->boldItemFonts);
  // Capped so that p, which runs up to and including fields, stays inside the font arrays.
  const int fields = std::min(FGSheet_FieldList(view, nullptr, 0), kFgsFontPositions - 1);
  for (int p = 0; p <= fields; ++p) {
    int font = View_GetItem(&view->head, static_cast<std::uint32_t>(p))->Font;
    // The size must change before the bold font is derived, or the bold text would keep the larger
    // size.
    if (view->ldsLayout) font = FGSheet_EightPointFont(font);
    view->itemFonts[p] = static_cast<std::uint16_t>(font);
    view->boldItemFonts[p] = static_cast<std::uint16_t>(FGSheet_BoldFont(font));
  }
  if (view->mode == kFgsIndNotes || view->mode == kFgsMrgNotes) {
    // The notes modes use the view's own font description, which must be filled in before this
    // call.
    view->givenFont = static_cast<std::uint16_t>(Font_Register(&view->givenFontDescription));
    view->givenBoldFont = static_cast<std::uint16_t>(FGSheet_BoldFont(view->givenFont));
  }
}

int FGSheet_ItemFont(const FgsView* view, int position, bool bold) {
  if (view->mode == kFgsIndNotes || view->mode == kFgsMrgNotes) {
    return bold ? view->givenBoldFont : view->givenFont;
  }
  // Positions outside the arrays take the nearest entry: -1 reads position 0, and too large a
  // position reads the last one.
  const int p = std::clamp(position, 0, kFgsFontPositions - 1);
  return bold ? view->boldItemFonts[p] : view->itemFonts[p];
}

// ---- Warnings ----

void FGSheet_SetWarning(FgsView* view, std::uint32_t string_id) {
  const int slot = warning_slot(string_id);
  if (slot >= 0) view->warnings[slot] = 1;
}
void FGSheet_ResetWarnings(FgsView* view) { std::memset(view->warnings, 0, sizeof view->warnings); }
bool FGSheet_HasWarning(const FgsView* view, std::uint32_t string_id) {
  const int slot = warning_slot(string_id);
  return slot >= 0 && view->warnings[slot] != 0;
}

// ---- Arrays ----

FgsItem* FGSheet_NewItemSlot(FgsView* view) {
  if (view->items == nullptr) {
    view->items =
        static_cast<FgsItem*>(Huge_Alloc(kItemGrowth * sizeof(FgsItem), kFgsErrFirstAlloc));
    view->freeItemSlots = kItemGrowth;
    view->itemCount = 0;
  } else if (view->freeItemSlots == 0) {
    // One slot past the used items always exists after a growth.
    const std::size_t slots = view->itemCount + kItemGrowth + 1;
    // Growing may move the array, so FgsItem pointers taken earlier must not be used after this.
    view->items =
        static_cast<FgsItem*>(Huge_ReAlloc(view->items, slots * sizeof(FgsItem), kFgsErrGrowth));
    // With 8 items in use, slots is 17 and 9 are free.
    view->freeItemSlots = static_cast<std::uint16_t>(slots - view->itemCount);
  }
  FgsItem* item = &view->items[view->itemCount];
  std::memset(static_cast<void*>(item), 0, sizeof *item);
  return item;
}

// Unlike FGSheet_NewItemSlot, this updates both counters itself. The 67th page finds no free slot,
// grows the array to 132 entries and leaves 65 free.
void FGSheet_AddPage(FgsView* view, std::uint32_t first, std::uint32_t last, std::int32_t carry) {
  if (view->pages == nullptr) {
    view->pages =
        static_cast<FgsPage*>(Huge_Alloc(kPageGrowth * sizeof(FgsPage), kFgsErrFirstAlloc));
    view->freePageSlots = kPageGrowth;
    view->pageCount = 0;
  } else if (view->freePageSlots == 0) {
    const std::size_t slots = view->pageCount + kPageGrowth;
    view->pages =
        static_cast<FgsPage*>(Huge_ReAlloc(view->pages, slots * sizeof(FgsPage), kFgsErrGrowth));
    view->freePageSlots = kPageGrowth;
  }
  view->pages[view->pageCount++] = FgsPage{carry, first, last, 0};
  --view->freePageSlots;
}

void FGSheet_LoadFactTypes(FgsView* view) {
  FamilyFile* file = FGSheet_File(view);
  // Old lists are released first, so the function can be called again after the file or its facts
  // change.
  Huge_Free(reinterpret_cast<void**>(&view->indFactTypes));
  Huge_Free(reinterpret_cast<void**>(&view->mrgFactTypes));
  view->indFactTypeCount = view->mrgFactTypeCount = 0;
  if (file == nullptr) return;
  // Sized for each code from the first to the last date field, plus one entry for the terminator.
  std::uint32_t ind[IND_DATE_14 - IND_DATE_0 + 2];
  std::uint32_t n = 0;
  for (std::uint32_t code = IND_DATE_0; code <= IND_DATE_14; ++code) ind[n++] = code;
  // FIELDCODE_LAST marks the end of the list, as no length is passed with it.
  ind[n] = FIELDCODE_LAST;
  const std::uint32_t mrg[] = {MRG_DATE_0, MRG_DATE_1, MRG_DATE_0 + 2, FIELDCODE_LAST};
  view->indFactTypes = Fact_BuildSortedTypeList(file, 1, 0, 0, 1, ind, &view->indFactTypeCount, 1);
  view->mrgFactTypes = Fact_BuildSortedTypeList(file, 0, 1, 0, 1, mrg, &view->mrgFactTypeCount, 1);
}
