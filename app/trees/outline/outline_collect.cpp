// Collecting the outline's rows: the options from the view's settings, the direct-line choice,
// and the walk from the root through each individual's marriages to spouses and children, with
// the duplicate numbers of individuals listed more than once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/reports/table/report_table.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/trees/outline/outline_view.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "platform/win/cursor.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

constexpr ErrorCode kErrListAlloc = 406;
constexpr ErrorCode kErrListGrow = 407;
// Marriages of these kinds are not numbered among the spouses.
constexpr int kMarriageKindA = 3;
constexpr int kMarriageKindB = 4;
// A marriage list or a child list is read no further than this: a damaged record that claims
// more ends the list there.
constexpr std::uint32_t kMostLinks = 4096;

struct Collector {
  OutlineViewState* r;
  FamilyFile* file;
  OutlineIndex* index;
  std::uint32_t limit;  // generations
  bool direct;
  bool everyone;

  std::uint32_t options() const { return r->options; }

  bool on_line(std::uint32_t ind) const { return Ind_GetFlag(file, ind, IND_TEMP_1) != 0; }

  OutlinePerson& person(std::uint32_t ind) {
    if (ind >= index->people.size()) index->people.resize(ind + 1);
    return index->people[ind];
  }

  void grow() {
    // Grown by half again (at least the step), so a large outline is not copied a step at a
    // time.
    const std::uint32_t more = std::max(kOutlineEntryStep, r->entryCapacity / 2);
    const std::uint32_t capacity = r->entryCapacity + more;
    r->entries = static_cast<OutlineEntry*>(
        Huge_ReAlloc(r->entries, (std::size_t{capacity} + 1) * sizeof(OutlineEntry), kErrListGrow));
    std::memset(static_cast<void*>(r->entries + r->entryCapacity + 1), 0,
                std::size_t{more} * sizeof(OutlineEntry));
    r->entryCapacity = capacity;
  }

  // The duplicate number of the new row n of an individual: an earlier row of his that is
  // listed while this one is too, or that carries a number, or any earlier row when repeated
  // spouses are numbered, gives his number (a new one when he has none yet), and the number is
  // written into all his rows. The same numbers as a scan of every earlier row, kept per
  // individual.
  std::uint32_t duplicate_number(OutlinePerson& p, std::uint32_t n) {
    const OutlineEntry& e = r->entries[n];
    if (p.first == 0) return 0;
    const bool found =
        (p.listed && e.listed != 0) || p.number != 0 || (options() & kOutlineNumberSpouses) != 0;
    if (!found) return 0;
    if (p.number == 0) {
      p.number = ++r->lastDuplicate;
      for (std::uint32_t k = p.first; k != 0; k = index->nextSame[k]) {
        r->entries[k].duplicate = p.number;
      }
    }
    return p.number;
  }

  // 0 when nothing was added, else the new row.
  std::uint32_t add(std::uint32_t ind, std::uint32_t mrg, std::uint32_t depth,
                    std::uint16_t marker) {
    if (depth > limit) return 0;
    // A link left to a deleted record lists nobody.
    if (!Ind_IsLive(file, ind)) return 0;
    if (direct && !everyone && !on_line(ind)) return 0;
    if (direct && marker >= kOutlineRepeated) return 0;
    if (r->nextEntry > r->entryCapacity) grow();
    const std::uint32_t n = r->nextEntry;
    OutlineEntry& e = r->entries[n];
    e = OutlineEntry{};
    e.record = ind;
    e.marriage = mrg;
    e.depth = static_cast<std::uint16_t>(depth);
    e.marker = marker;
    e.listed = marker < kOutlineRepeated ? 1 : 0;
    if (index->nextSame.size() <= n) index->nextSame.resize(std::size_t{n} + kOutlineEntryStep);
    index->nextSame[n] = 0;
    OutlinePerson& p = person(ind);
    e.duplicate = duplicate_number(p, n);
    if (p.first == 0) {
      p.first = n;
    } else {
      index->nextSame[p.last] = n;
    }
    p.last = n;
    if (e.listed != 0) {
      p.listed = true;
      if (marker == 0) p.descendant = true;
      OutlineLine& line = r->lines[depth];
      if (line.firstEntry == 0) {
        line.firstEntry = n;
        line.indentX = static_cast<std::int32_t>(depth - 1) * r->indent;
        line.indentText[0] = r->indentChar[0];
        line.indentText[1] = 0;
        r->deepestDepth =
            std::max<std::uint16_t>(r->deepestDepth, static_cast<std::uint16_t>(depth));
      }
    }
    r->entryCount = n;
    ++r->nextEntry;
    return n;
  }

  // Whether child c of marriage m, walked from parent p, is listed: a link kept out of trees and
  // reports lists the child only under the other partner's earlier row, when children of
  // intermarriages are not repeated, and when p is a natural parent.
  bool child_listed(std::uint32_t c, std::uint32_t m, std::uint32_t p) {
    const std::uint32_t position = Ind_FindParents(file, m, c);
    if (position == 0) return true;
    const ParentLink link = Ind_GetParentLink(file, c, position);
    if (ParentLink_FatherFlag(link.relation) == 0 && ParentLink_MotherFlag(link.relation) == 0) {
      return true;
    }
    const std::uint32_t husband = Mrg_GetHusband(file, m);
    const std::uint32_t wife = Mrg_GetWife(file, m);
    const std::uint32_t other = husband == p ? wife : husband;
    if (other == 0 || other >= index->people.size() || !index->people[other].descendant) {
      return false;
    }
    if ((options() & kOutlineNoDupChildren) == 0) return false;
    if (p == husband && ParentLink_FatherRelation(link.relation) != 1) return false;
    if (p == wife && ParentLink_MotherRelation(link.relation) != 1) return false;
    return true;
  }

  std::uint32_t add_families(std::uint32_t i, std::uint32_t d) {
    if (d > limit) return 0;
    const std::uint32_t ind = r->entries[i].record;
    if (direct && (!on_line(ind) || ind == r->target)) return 0;
    // A parent loop in the data meets an individual again below himself: the branch ends there.
    if (person(ind).onPath) return 0;
    person(ind).onPath = true;
    const std::uint32_t count = std::min(Ind_GetMarriageCount(file, ind), kMostLinks);
    std::uint16_t spouse_number = 1;
    std::uint32_t spouses_seen = 0;
    for (std::uint32_t k = 1; k <= count; ++k) {
      const std::uint32_t mrg = Ind_GetMarriage(file, ind, k);
      if (mrg == 0) continue;
      const std::uint32_t spouse = Mrg_GetSpouseOf(file, ind, mrg);
      bool repeat = false;
      if ((options() & kOutlineNoSpouses) != 0) {
        repeat = spouse != 0 && spouse < index->people.size() && index->people[spouse].listed;
      } else if (spouse != 0) {
        const int kind = Mrg_GetKind(file, mrg, MRG_KIND);
        const bool unnumbered = kind == kMarriageKindA || kind == kMarriageKindB;
        if (++spouses_seen > 1) {
          add(ind, mrg, d,
              static_cast<std::uint16_t>(unnumbered ? kOutlineRepeated
                                                    : kOutlineRepeated + spouse_number));
        }
        const std::uint32_t row = add(spouse, mrg, d, std::min<std::uint16_t>(spouse_number, 99));
        repeat = row != 0 && r->entries[row].listed != 0 && r->entries[row].duplicate != 0;
        if (!unnumbered) ++spouse_number;
      }
      if ((options() & kOutlineNoDupChildren) != 0 && repeat && spouse != 0 &&
          r->entries[i].duplicate != 0 && r->entries[i].listed != 0) {
        continue;
      }
      if (d >= limit) continue;
      const std::uint32_t children = std::min(Mrg_GetChildCount(file, mrg), kMostLinks);
      for (std::uint32_t c = 1; c <= children; ++c) {
        const std::uint32_t child = Mrg_GetChild(file, mrg, c);
        if (child == 0 || !child_listed(child, mrg, ind)) continue;
        const std::uint32_t row = add(child, 0, d + 1, 0);
        if (row != 0) add_families(row, d + 1);
      }
    }
    person(ind).onPath = false;
    return count;
  }
};

std::uint32_t get(FamilyFile* file, const ViewState* v, StyleKey key) {
  return Style_GetValue(file, v->styleSet, 0, 0, key);
}

// Stores a value only when it differs from the stored one, so that a build that finds nothing to
// change leaves a clean file clean.
void put_changed(FamilyFile* file, const ViewState* v, StyleKey key, std::uint32_t value) {
  if (get(file, v, key) != value) Style_SetValue(file, v->styleSet, 0, 0, key, value, 0);
}

bool live(FamilyFile* file, std::uint32_t ind) {
  return ind != 0 && ind < Ind_Limit(file) && Ind_IsLive(file, ind) &&
         Ind_GetFlag(file, ind, IND_DELETED) == 0;
}

void read_options(OutlineViewState* r, FamilyFile* file) {
  const ViewState* v = &r->head;
  std::uint32_t options = 0;
  if (get(file, v, kStyleKeyPrintSpouses) == 0) options |= kOutlineNoSpouses;
  if ((get(file, v, kStyleKeyLabelRows) & 1) != 0) options |= kOutlineNumbers;
  if (get(file, v, kStyleKeyDuplicates) == 0) options |= kOutlineNoDupChildren;
  if ((get(file, v, kStyleKeyMultipleSpouses) & 1) != 0) options |= kOutlineNumberSpouses;
  r->options = options;
  const std::uint32_t generations = get(file, v, kStyleKeyGenerations);
  r->generationsLimit = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(
      generations != 0 ? generations : kOutlineMaxDepth, 1, kOutlineMaxDepth));
  const std::uint32_t first =
      std::min(get(file, v, kStyleKeyFirstGeneration), kOutlineMostFirstNumber);
  r->generationBase = static_cast<std::uint16_t>(first == 0 ? 0 : first - 1);
  r->rowsPerPerson = static_cast<std::uint16_t>(
      std::clamp<std::uint32_t>(get(file, v, kStyleKeyRowsPerPerson), 1, kOutlineMostRows));
  r->blankLines = static_cast<std::uint16_t>(
      std::min(get(file, v, kStyleKeyBlankLines), kOutlineMostBlankLines));
}

// The direct-line choice is made for one root and one target. When the root is no longer the
// current individual, or the target is gone or no longer descends from the root, the outline
// shows all descendants again. The reset is stored only where the stored choice was the direct
// line and the file may be written: opening the view never marks a clean file changed.
void choose_line(OutlineViewState* r, FamilyFile* file, std::uint32_t current) {
  const ViewState* v = &r->head;
  const std::uint32_t stored_root = get(file, v, kStyleKeyIndA);
  std::uint32_t target = get(file, v, kStyleKeyIndB);
  if (!live(file, target)) target = 0;
  const bool direct = get(file, v, kStyleKeyDirectLine) == 0;
  bool everyone = (get(file, v, kStyleKeyLineEveryone) & 1) != 0;
  const bool lapsed =
      stored_root != current || (direct && (target == 0 || !PedWalk_Count(file, target, current)));
  if (lapsed) {
    if (direct && !DB_IsReadOnly(file)) {
      put_changed(file, v, kStyleKeyIndA, current);
      put_changed(file, v, kStyleKeyIndB, current);
      put_changed(file, v, kStyleKeyDirectLine, 1);
      put_changed(file, v, kStyleKeyLineEveryone, 0);
    }
    r->root = current;
    r->target = current;
    return;
  }
  r->root = current;
  r->target = target;
  if (direct) {
    r->options |= kOutlineDirectLine;
    if (everyone) r->options |= kOutlineEveryoneOnWay;
    r->generationsLimit = kOutlineMaxDepth;
  }
}

void free_block(void** block) {
  ErrorFrame frame;
  if (frame.Run([&] { Huge_Free(block); }) != 0) ErrorClear();
}

}  // namespace

FamilyFile* Outline_File(const OutlineViewState* record) {
  return record->head.owner != nullptr ? record->head.owner->file : nullptr;
}

void Outline_FreeLists(OutlineViewState* r) {
  // Each release runs under its own guard, so that a failing one does not keep the others.
  void* entries = r->entries;
  free_block(&entries);
  void* lines = r->lines;
  free_block(&lines);
  r->entries = nullptr;
  r->lines = nullptr;
  delete r->index;
  r->index = nullptr;
  ReportTable* table = r->table;
  r->table = nullptr;
  ErrorFrame frame;
  if (frame.Run([&] { ReportTable_Free(table); }) != 0) ErrorClear();
  r->entryCapacity = 0;
  r->entryCount = 0;
  r->nextEntry = 1;
}

void Outline_Collect(OutlineViewState* r) {
  FamilyFile* file = Outline_File(r);
  if (r->entries == nullptr) {
    r->entries = static_cast<OutlineEntry*>(
        Huge_Alloc((std::size_t{kOutlineEntryStep} + 1) * sizeof(OutlineEntry), kErrListAlloc));
    r->entryCapacity = kOutlineEntryStep;
  }
  std::memset(static_cast<void*>(r->entries), 0,
              (std::size_t{r->entryCapacity} + 1) * sizeof(OutlineEntry));
  if (r->lines == nullptr) {
    r->lines = static_cast<OutlineLine*>(
        Huge_Alloc((kOutlineMaxDepth + 1u) * sizeof(OutlineLine), kErrListAlloc));
  }
  std::memset(static_cast<void*>(r->lines), 0, (kOutlineMaxDepth + 1u) * sizeof(OutlineLine));
  delete r->index;
  r->index = new OutlineIndex;
  r->lastDuplicate = 0;
  r->entryCount = 0;
  r->nextEntry = 1;
  r->deepestDepth = 0;
  r->head.statusCount = 0;
  if (file == nullptr) return;
  const std::uint32_t current = r->head.owner->current_ind;
  if (!live(file, current)) return;
  read_options(r, file);
  choose_line(r, file, current);
  Collector c{r,
              file,
              r->index,
              r->generationsLimit,
              (r->options & kOutlineDirectLine) != 0,
              (r->options & kOutlineEveryoneOnWay) != 0};
  r->index->people.resize(Ind_Limit(file) + 1);
  // The line's marks: the target and all its ancestors. Outside the direct line the outline
  // needs no marks of the file's (its own index knows whom it listed), and leaves them as they
  // are.
  if (c.direct) PedWalk_MarkAncestors(file, r->target);
  const std::uint32_t first = c.add(r->root, 0, 1, 0);
  if (first != 0) {
    Cursor_Set(Cursor_Load(nullptr, IDC_WAIT));
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { c.add_families(first, 1); });
    Cursor_Restore();
    if (code != 0) ErrorLongJmp(code);
  }
  r->head.statusCount = r->deepestDepth;
}

void Outline_ReadIndent(OutlineViewState* r) {
  FamilyFile* file = Outline_File(r);
  const ViewState* v = &r->head;
  const std::uint8_t character =
      file != nullptr ? static_cast<std::uint8_t>(get(file, v, kStyleKeyIndentChar) & 0xFF) : '.';
  // An indent character of 0 reads as a blank.
  r->indentChar[0] = static_cast<char>(character == 0 ? ' ' : character);
  r->indentChar[1] = 0;
  float inches =
      file != nullptr ? Style_GetFloat(file, v->styleSet, 0, 0, kStyleKeyIndentInches) : 0.3f;
  if (!std::isfinite(inches) || inches < 0.0f) inches = 0.0f;
  inches = std::min(inches, kOutlineMostIndent);
  r->indent = static_cast<std::int32_t>(inches * static_cast<float>(kOutlineUnitsPerInch));
}
