// Filling the report model: the display options of the view's style set, the rebuild of the
// journal's lines, the filter and sort of the root block, and the result build under an opened
// line.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/model/ks_model.h"
#include "app/names/style_access.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/store/chain.h"
#include "app/store/field_table.h"
#include "wrapper/date_compare.h"
#include "wrapper/ini.h"
#include "platform/win/nls.h"
#include "wrapper/locale.h"

namespace {

constexpr StyleKey kKeyShowChecked = 0x6b000;
constexpr StyleKey kKeyShowUnchecked = 0x6b800;
constexpr StyleKey kKeyFilterWords = 0x6c000;
constexpr StyleKey kKeyWords = 0x6c800;
constexpr StyleKey kKeyOnlySelected = 0x6d000;
constexpr StyleKey kKeySelection = 0x45800;
constexpr StyleKey kKeyOnlyVolumes = 0x6e000;
constexpr StyleKey kKeyVolumes = 0x6e800;
constexpr StyleKey kKeyFocus = 0x90000;
constexpr StyleKey kKeySortJournal = 0x6a000;
constexpr StyleKey kKeySortReport = 0x6a800;
// Chains of chosen texts or volumes are read whole; nothing a dialog writes comes near this.
constexpr std::uint32_t kMaxChain = 1u << 20;

KsModel* sorting = nullptr;  // the model being sorted (process-wide, sorts never nest)

std::uint32_t value(const KsModel* m, StyleKey key) {
  return Style_GetValue(m->file, m->styleSet, 0, 0, key);
}

std::vector<std::uint8_t> read_chain(FamilyFile* file, std::uint32_t first) {
  const std::uint32_t length = first != 0 ? Chain_GetLength(file, first) : 0;
  std::vector<std::uint8_t> bytes(length <= kMaxChain ? length : 0);
  if (!bytes.empty() && Chain_Read(file, first, bytes.data(), 0, length) != length) bytes.clear();
  return bytes;
}

std::uint32_t kind_of_line(const KsLine* l) { return l->w[0] & kKsLineKindMask; }

// A link line sorts as the line it stands for.
const KsLine* resolved(const KsModel* m, const KsLine* l) {
  if (kind_of_line(l) != kKsLineLink || l->w[1] + 2 >= KsModel_LineCount(m)) return l;
  return KsModel_Line(m, l->w[1] + 2);
}

std::uint32_t todo_of(const KsModel* m, const KsLine* l) {
  const std::uint32_t k = kind_of_line(l);
  const std::uint32_t n = l->w[1];
  if (k < 1 || k > 8 || n < 1 || n > TodoList_SlotCount(&m->todo) ||
      TodoList_Type(&m->todo, n) == 0) {
    return 0;
  }
  return n;
}

int compare_texts(KsModel* m, const KsLine* a, const KsLine* b, unsigned item) {
  const std::uint32_t na = todo_of(m, a), nb = todo_of(m, b);
  const std::string ta = na != 0 ? TodoList_GetText(&m->todo, na, item) : std::string();
  const std::string tb = nb != 0 ? TodoList_GetText(&m->todo, nb, item) : std::string();
  const int c = Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, ta.c_str(), -1, tb.c_str(), -1);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

template <typename T>
int order(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

void KsModel_ReadOptions(KsModel* model) {
  if (model->file == nullptr || model->styleSet == 0) return;
  model->showChecked = value(model, kKeyShowChecked) != 0;
  model->showUnchecked = value(model, kKeyShowUnchecked) != 0;
  model->filterWords = value(model, kKeyFilterWords) != 0;
  StrHash_Free(&model->words);
  StrHash_Init(&model->words);
  if (model->filterWords) {
    const std::vector<std::uint8_t> chain = read_chain(model->file, value(model, kKeyWords));
    for (std::size_t i = 0; i < chain.size();) {
      const auto* start = reinterpret_cast<const char*>(chain.data() + i);
      const std::size_t n = strnlen(start, chain.size() - i);
      if (i + n == chain.size()) break;  // a text without its end is no text
      if (n > 0) StrHash_Add(&model->words, start);
      i += n + 1;
    }
  }
  model->onlySelected = value(model, kKeyOnlySelected) != 0;
  if (model->onlySelected) {
    Ind_ClearAllMarks(model->file);
    Group_SetFlagOnMembers(model->file, value(model, kKeySelection), IND_TEMP_1, model->file);
  }
  model->onlyVolumes = !model->onlySelected && value(model, kKeyOnlyVolumes) != 0;
  HugeBuf_Free(&model->volumeMap);
  if (model->onlyVolumes && model->volumes != nullptr && KsVol_IsFull(model->volumes)) {
    // One byte a volume code, from 1: the map is one longer than the volume count.
    const std::uint32_t count = KsVol_Count(model->volumes);
    HugeBuf_Reserve(&model->volumeMap, count + 1, 1);
    const std::vector<std::uint8_t> chain = read_chain(model->file, value(model, kKeyVolumes));
    for (std::size_t i = 0; i + 4 <= chain.size(); i += 4) {
      const std::uint32_t number = chain[i] | chain[i + 1] << 8 | chain[i + 2] << 16 |
                                   static_cast<std::uint32_t>(chain[i + 3]) << 24;
      if (number > 0xFFFF) continue;
      const std::uint32_t position =
          KsVol_Find(model->volumes, static_cast<std::uint16_t>(number));
      if (position != 0 && position <= count) *HugeBuf_Ptr(&model->volumeMap, position) = 1;
    }
  }
  const std::uint32_t focus = value(model, kKeyFocus);
  if (focus != 0) {
    model->focus = focus;
    Style_SetValue(model->file, model->styleSet, 0, 0, kKeyFocus, 0, 0);
  }
}

std::int32_t KsModel_NewRoot(KsModel* model) { return KsModel_NewBlock(model, -1); }

void KsModel_Rebuild(KsModel* model, int keep_open, StyleSet style_set, std::uint16_t set_number,
                     KsCursor* cursor) {
  model->styleSet = style_set;
  model->setNumber = set_number;
  model->starThreshold =
      static_cast<std::uint16_t>(Ini_GetInt("Preferences", "KithseekNumStars", 4));
  model->topClass = 0;
  model->newCount = 0;
  model->shownCount = 0;
  model->focus = 0;
  model->grouped = 1;
  const KsPosition where = *KsModel_PositionOf(model, cursor);
  std::vector<KsPosition> open;
  if (keep_open) KsModel_OpenLines(model, &open);
  model->rowTotal = 0;
  HugeBuf_Free(&model->lines);
  KsModel_ReadOptions(model);
  KsModel_NewRoot(model);
  const std::uint32_t slots = TodoList_SlotCount(&model->todo);
  for (std::uint32_t n = 1; n <= slots; ++n) {
    const std::uint16_t type = TodoList_Type(&model->todo, n);
    if (type == 0 || type == kTodoTypeAutomatic || type == 23) continue;
    if (type == 1 || type == 2 || type == 3 || type == 6 || type == 8) {
      const bool done = TodoList_Flag(&model->todo, n, TODO_DONE);
      if (!(done ? model->showChecked : model->showUnchecked)) continue;
    }
    const std::int32_t l = KsModel_InsertLine(model, type & kKsLineKindMask, 0, -1);
    KsLine* line = KsModel_Line(model, static_cast<std::uint32_t>(l));
    line->w[1] = n;
    line->w[0] |= static_cast<std::uint32_t>(TodoList_Stars(&model->todo, n) & 0x7F)
                  << kKsLineValueShift;
  }
  KsCursor none;
  KsModel_SortRoot(model, &none);
  KsModel_ReopenLines(model, open);
  if (cursor != nullptr && cursor->valid) KsModel_FindPosition(model, &where, cursor);
}

void KsModel_SortRoot(KsModel* model, KsCursor* cursor) {
  if (!KsModel_HasLines(model)) return;
  const bool keep = cursor != nullptr && cursor->valid;
  const KsPosition where = keep ? *KsModel_PositionOf(model, cursor) : KsPosition{};
  for (std::int32_t i = KsModel_BlockLast(model, 0); i >= KsModel_BlockFirst(model, 0); --i) {
    const KsLine* l = KsModel_Line(model, static_cast<std::uint32_t>(i));
    if (kind_of_line(l) != kTodoTypeNoted) continue;
    const std::uint32_t n = todo_of(model, l);
    bool drop;
    if (n == 0) {
      drop = true;  // the task is gone
    } else if (model->filterWords) {
      const std::string note = TodoList_GetText(&model->todo, n, TODO_CATEGORY);
      drop = note.empty() || StrHash_Find(&model->words, note.c_str()) == -1;
    } else {
      const bool done = TodoList_Flag(&model->todo, n, TODO_DONE);
      drop = !(done ? model->showChecked : model->showUnchecked);
    }
    if (drop) {
      KsCursor c;
      c.valid = 1;
      c.line = i;
      KsModel_RemoveLine(model, &c);
    }
  }
  if (KsModel_BlockSize(model, 0) > 1) {
    KsModel_TodoSortKey(model);
    const std::int32_t first = KsModel_BlockFirst(model, 0);
    KsLine* begin = KsModel_Line(model, static_cast<std::uint32_t>(first));
    KsLine* end = begin + KsModel_BlockSize(model, 0);
    sorting = model;
    struct Reset {
      ~Reset() { sorting = nullptr; }
    } reset;
    std::stable_sort(begin, end, [](const KsLine& a, const KsLine& b) {
      return KsModel_CompareLines(&a, &b) < 0;
    });
    // The blocks of open lines follow their link lines to their new places.
    for (std::int32_t i = first; i <= KsModel_BlockLast(model, 0); ++i) {
      const KsLine* l = KsModel_Line(model, static_cast<std::uint32_t>(i));
      if (kind_of_line(l) == kKsLineLink) {
        KsModel_Line(model, l->w[1])->w[1] = static_cast<std::uint32_t>(i);
      }
    }
  }
  if (keep) KsModel_FindPosition(model, &where, cursor);
}

void KsModel_TodoSortKey(KsModel* model) {
  std::uint32_t choice =
      value(model, model->setNumber == kKsSetJournal ? kKeySortJournal : kKeySortReport);
  if (choice == 0) choice = 6;
  std::uint32_t key = 57;
  int shift = 6;
  bool added[7] = {};
  for (int g = 0; g < 5; ++g) {
    const std::uint32_t code = (choice >> (6 * g)) & 0x3F;
    if (code >= 3 && code <= 6 && !added[code]) {
      key |= code << shift;
      shift += 6;
      added[code] = true;
    }
  }
  if (!added[5]) key |= 5u << shift;
  model->sortKey = key;
}

int KsModel_CompareLines(const KsLine* line_a, const KsLine* line_b) {
  KsModel* m = sorting;
  if (m == nullptr) return 0;
  const KsLine* a = resolved(m, line_a);
  const KsLine* b = resolved(m, line_b);
  for (int shift = 0; shift < 30; shift += 6) {
    const std::uint32_t code = (m->sortKey >> shift) & 0x3F;
    int c = 0;
    switch (code) {
      case 3: {
        const bool ta = KsModel_IsTodoLine(a), tb = KsModel_IsTodoLine(b);
        if (ta && tb) {
          c = compare_texts(m, a, b, TODO_CATEGORY);
        } else if (ta != tb) {
          c = ta ? 1 : -1;  // results first
        } else {
          c = order(KsModel_LineCategory(m, a), KsModel_LineCategory(m, b));
        }
        break;
      }
      case 4: {
        const std::uint32_t na = todo_of(m, a), nb = todo_of(m, b);
        if (na != 0 && nb != 0) {
          c = DateCompare(TodoList_Date(&m->todo, na), TodoList_Date(&m->todo, nb));
        }
        break;
      }
      case 5:
        c = compare_texts(m, a, b, TODO_NOTE1);
        break;
      case 6:
        c = order(b->w[0] >> kKsLineValueShift, a->w[0] >> kKsLineValueShift);
        break;
      case 57:
        c = order(kind_of_line(a) != kKsLineTodoLegend, kind_of_line(b) != kKsLineTodoLegend);
        break;
      default:
        // join (result build): the codes of result lines (2, 58 to 62).
        c = order(a->w[1], b->w[1]);
        if (code == 0) return c;
        break;
    }
    if (c != 0) return c;
  }
  return order(a->w[1], b->w[1]);
}

void KsModel_BuildResults(KsModel* model, std::int32_t opened, int mode, std::uint32_t,
                          std::uint32_t, std::uint32_t) {
  const std::int32_t g = KsModel_NewBlock(model, opened);
  if (mode == 1) {
    const std::int32_t h = KsModel_InsertLine(model, kKsLineHeader, g, -1);
    KsModel_Line(model, static_cast<std::uint32_t>(h))->w[0] |= kKsLineMarked;
  }
  if (model->stream == nullptr || KsFile_HeaderState(model->stream) == 1) return;
  // join (result build): the matches grouped, filtered, counted by category and placed.
}
