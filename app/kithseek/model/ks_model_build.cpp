// Filling the report model: the display options of the view's style set, the rebuild of the
// journal's lines, the filter and sort of the root block, and the result build under an opened
// line.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/ks_estimate.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseekcd/engine/keyed_cache.h"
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
// The stored value is the start of a chain of zero-terminated texts, which ReadOptions unpacks
// into the model's word table.
constexpr StyleKey kKeyWords = 0x6c800;
constexpr StyleKey kKeyOnlySelected = 0x6d000;
constexpr StyleKey kKeySelection = 0x45800;
constexpr StyleKey kKeyOnlyVolumes = 0x6e000;
// The stored value starts a chain of four-byte volume numbers, lowest byte first.
constexpr StyleKey kKeyVolumes = 0x6e800;
constexpr StyleKey kKeyFocus = 0x90000;
constexpr StyleKey kKeySortJournal = 0x6a000;
constexpr StyleKey kKeySortReport = 0x6a800;
// Chains of chosen texts or volumes are read whole; nothing a dialog writes comes near this.
constexpr std::uint32_t kMaxChain = 1u << 20;

KsModel* sorting = nullptr;  // the model being sorted (process-wide, sorts never nest)

// Without a file or a style set each option reads as 0, so callers need no check of their own.
std::uint32_t value(const KsModel* m, StyleKey key) {
  if (m->file == nullptr || m->styleSet == 0) return 0;
  return Style_GetValue(m->file, m->styleSet, 0, 0, key);
}

// The stored sort word of the model's view. A word the sort dialogs could not have written (a code
// outside their lists, or bits above the two keys) stands for the dialog's default: 387 (keys 3
// and 6) for the report, 454 (keys 6 and 7) for the journal. 0 stays 0.
std::uint32_t sort_choice(const KsModel* m) {
  const bool journal = m->setNumber == kKsSetJournal;
  const std::uint32_t word = value(m, journal ? kKeySortJournal : kKeySortReport);
  if (word == 0) return 0;
  // The word packs two six-bit codes, the first key in the low bits: 387 is 3 + 6 x 64 and 454 is
  // 6 + 7 x 64. As a second key, 0 and 7 are accepted although neither sort key builder adds
  // anything for them.
  const std::uint32_t first = word & 0x3F, second = (word >> 6) & 0x3F;
  const bool sound = (word >> 12) == 0 &&
                     (journal ? (first == 3 || first == 4 || first == 6) &&
                                    (second == 0 || second == 7 || second == 3 || second == 4 ||
                                     second == 6)
                              : (first == 3 || first == 2 || first == 1 || first == 6) &&
                                    (second == 0 || second == 7 || second == 2 || second == 1 ||
                                     second == 6));
  return sound ? word : journal ? 454 : 387;
}

// The match of a result line, kKsNoMatch for any other line or a match that is gone.
std::uint32_t match_of(const KsModel* m, const KsLine* l) {
  const std::uint32_t k = l->w[0] & kKsLineKindMask;
  if (k < kKsLineGroup || k > kKsLineSingle || m->stream == nullptr) return kKsNoMatch;
  const std::uint32_t n = l->w[1];
  if (n >= HugeBuf_Length(&m->stream->words.data) / 4) return kKsNoMatch;
  const std::uint32_t e = KsFile_EntryOfWord(m->stream, n);
  // The subtraction is unsigned: a word that lies before the entry's first match wraps to a huge
  // number and fails the same test as one past the last match.
  if (e >= m->stream->count ||
      n - KsFile_EntryFirstMatch(m->stream, e) >= KsFile_EntryMatchCount(m->stream, e)) {
    return kKsNoMatch;
  }
  return n;
}

std::uint32_t volume_number(const KsModel* m, std::uint32_t n) {
  if (n == kKsNoMatch || m->volumes == nullptr) return 0;
  const std::uint32_t v = KsFile_MatchVolume(m->stream, n);
  return v >= 1 && v <= KsVol_Count(m->volumes) ? KsVol_Number(m->volumes, v) : 0;
}

// Reads the four-byte entry of match n, lowest byte first. The 64-bit product in the test keeps a
// large n from wrapping into range; a table that is empty or too short answers 0.
std::uint32_t table_entry(const KsModel* m, std::uint32_t n) {
  if (n == kKsNoMatch || 4ull * n + 4 > HugeBuf_Length(&m->matchTable)) return 0;
  const std::uint8_t* p = HugeBuf_Ptr(&m->matchTable, 4 * n);
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Codes 60 to 62 order matches of volumes whose hits carry record ids (but the detail volume).
bool record_codes_apply(const KsModel* m, std::uint32_t n) {
  if (n == kKsNoMatch || m->volumes == nullptr) return false;
  const std::uint32_t v = KsFile_MatchVolume(m->stream, n);
  return v >= 1 && v <= KsVol_Count(m->volumes) && KsVol_FlagRecordIds(m->volumes, v) &&
         !KsVol_IsDetailVolume(m->volumes, v);
}

// All or nothing: a chain longer than kMaxChain or one that reads short gives an empty result, so
// callers never work on half a list.
std::vector<std::uint8_t> read_chain(FamilyFile* file, std::uint32_t first) {
  const std::uint32_t length = first != 0 ? Chain_GetLength(file, first) : 0;
  std::vector<std::uint8_t> bytes(length <= kMaxChain ? length : 0);
  if (!bytes.empty() && Chain_Read(file, first, bytes.data(), 0, length) != length) bytes.clear();
  return bytes;
}

std::uint32_t kind_of_line(const KsLine* l) { return l->w[0] & kKsLineKindMask; }

// A link line sorts as the line it stands for.
const KsLine* resolved(const KsModel* m, const KsLine* l) {
  // The first content line sits two past the block's head, behind the head and the size frame.
  // During a sort of the root block that line belongs to another block, so it stays in place while
  // the root lines are being moved.
  if (kind_of_line(l) != kKsLineLink || l->w[1] + 2 >= KsModel_LineCount(m)) return l;
  return KsModel_Line(m, l->w[1] + 2);
}

// Gives the task number of a line of kinds 1 to 8, or 0 when the number is out of range or its
// slot is empty. Slots count from 1, which leaves 0 free to mean no task.
std::uint32_t todo_of(const KsModel* m, const KsLine* l) {
  const std::uint32_t k = kind_of_line(l);
  const std::uint32_t n = l->w[1];
  if (k < 1 || k > 8 || n < 1 || n > TodoList_SlotCount(&m->todo) ||
      TodoList_Type(&m->todo, n) == 0) {
    return 0;
  }
  return n;
}

// A line without a living task compares as an empty text rather than being left out, so the
// comparison still has an answer for it.
int compare_texts(KsModel* m, const KsLine* a, const KsLine* b, unsigned item) {
  const std::uint32_t na = todo_of(m, a), nb = todo_of(m, b);
  const std::string ta = na != 0 ? TodoList_GetText(&m->todo, na, item) : std::string();
  const std::string tb = nb != 0 ? TodoList_GetText(&m->todo, nb, item) : std::string();
  const int c = Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, ta.c_str(), -1, tb.c_str(), -1);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

template <typename T>
int order(T a, T b) {
  // Compares instead of subtracting, because the difference of two unsigned values would wrap.
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

void KsModel_ReadOptions(KsModel* model) {
  // Leaves the options as they stand, so a model without a file or style set keeps the defaults of
  // its declaration or what was read before.
  if (model->file == nullptr || model->styleSet == 0) return;
  model->showChecked = value(model, kKeyShowChecked) != 0;
  model->showUnchecked = value(model, kKeyShowUnchecked) != 0;
  model->filterWords = value(model, kKeyFilterWords) != 0;
  // The table is emptied even when the word filter is off; otherwise words from an earlier read
  // would stay in it.
  StrHash_Free(&model->words);
  StrHash_Init(&model->words);
  if (model->filterWords) {
    const std::vector<std::uint8_t> chain = read_chain(model->file, value(model, kKeyWords));
    // Steps from text to text over the zero bytes. The six bytes a, b, 0, 0, c, d add "ab", skip
    // the empty text at 3 and stop at 4, where strnlen reaches the end without finding a zero.
    for (std::size_t i = 0; i < chain.size();) {
      const auto* start = reinterpret_cast<const char*>(chain.data() + i);
      const std::size_t n = strnlen(start, chain.size() - i);
      if (i + n == chain.size()) break;  // a text without its end is no text
      if (n > 0) StrHash_Add(&model->words, start);
      i += n + 1;
    }
  }
  model->onlySelected = value(model, kKeyOnlySelected) != 0;
  // The selection is kept as IND_TEMP_1 marks in the file, not in the model, and passes() reads
  // them later. Code that clears or reuses that mark between this call and a result build changes
  // which matches are shown.
  if (model->onlySelected) {
    Ind_ClearAllMarks(model->file);
    Group_SetFlagOnMembers(model->file, value(model, kKeySelection), IND_TEMP_1, model->file);
  }
  // The selection of individuals wins over the choice of volumes; the two are never in force
  // together.
  model->onlyVolumes = !model->onlySelected && value(model, kKeyOnlyVolumes) != 0;
  HugeBuf_Free(&model->volumeMap);
  // When this is skipped the map stays empty, and volume_chosen then takes every volume as chosen.
  if (model->onlyVolumes && model->volumes != nullptr && KsVol_IsFull(model->volumes)) {
    // One byte a volume code, from 1: the map is one longer than the volume count.
    const std::uint32_t count = KsVol_Count(model->volumes);
    HugeBuf_Reserve(&model->volumeMap, count + 1, 1);
    const std::vector<std::uint8_t> chain = read_chain(model->file, value(model, kKeyVolumes));
    for (std::size_t i = 0; i + 4 <= chain.size(); i += 4) {
      const std::uint32_t number = chain[i] | chain[i + 1] << 8 | chain[i + 2] << 16 |
                                   static_cast<std::uint32_t>(chain[i + 3]) << 24;
      // The cast below would cut a larger number down to some other volume's: 65541 would pass for
      // 5.
      if (number > 0xFFFF) continue;
      const std::uint32_t position =
          KsVol_Find(model->volumes, static_cast<std::uint16_t>(number));
      if (position != 0 && position <= count) *HugeBuf_Ptr(&model->volumeMap, position) = 1;
    }
  }
  // The focus is used once: it moves into the model and is cleared in the style set, so the next
  // read finds 0. A read that finds 0 leaves the model's focus alone; Rebuild is what resets it.
  const std::uint32_t focus = value(model, kKeyFocus);
  if (focus != 0) {
    model->focus = focus;
    Style_SetValue(model->file, model->styleSet, 0, 0, kKeyFocus, 0, 0);
  }
}

std::int32_t KsModel_NewRoot(KsModel* model) { return KsModel_NewBlock(model, -1); }

// Fills the root block anew from the to-do list. The cursor's position and the open lines are
// noted while the old lines still exist, and are looked up again once the new lines have been
// sorted and reopened.
void KsModel_Rebuild(KsModel* model, int keep_open, StyleSet style_set, std::uint16_t set_number,
                     KsCursor* cursor) {
  model->styleSet = style_set;
  model->setNumber = set_number;
  model->starThreshold =
      static_cast<std::uint16_t>(Ini_GetInt("Preferences", "KithseekNumStars", 4));
  model->topClass = 0;
  model->newCount = 0;
  model->shownCount = 0;
  // Has to be reset before ReadOptions runs, which sets it only when a new focus is waiting.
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
    // For these types the done state decides whether the task is listed; a task of another type
    // that got this far goes in whatever its state.
    if (type == 1 || type == 2 || type == 3 || type == 6 || type == 8) {
      const bool done = TodoList_Flag(&model->todo, n, TODO_DONE);
      if (!(done ? model->showChecked : model->showUnchecked)) continue;
    }
    // The task's type becomes the line's kind, and the line goes to the end of the root block,
    // which is block 0.
    const std::int32_t l = KsModel_InsertLine(model, type & kKsLineKindMask, 0, -1);
    KsLine* line = KsModel_Line(model, static_cast<std::uint32_t>(l));
    line->w[1] = n;
    // The stars are copied into the top seven bits, where sort code 6 reads them without going
    // back to the task list.
    line->w[0] |= static_cast<std::uint32_t>(TodoList_Stars(&model->todo, n) & 0x7F)
                  << kKsLineValueShift;
  }
  // The sort gets an invalid cursor and so keeps no position. The caller's cursor is placed at the
  // very end, because it may have stood inside a block that exists again only after ReopenLines.
  KsCursor none;
  KsModel_SortRoot(model, &none);
  KsModel_ReopenLines(model, open);
  if (cursor != nullptr && cursor->valid) KsModel_FindPosition(model, &where, cursor);
}

// Filters the root block, then sorts it in place. The cursor is found again by position, since its
// line index can change in both steps.
void KsModel_SortRoot(KsModel* model, KsCursor* cursor) {
  if (!KsModel_HasLines(model)) return;
  const bool keep = cursor != nullptr && cursor->valid;
  const KsPosition where = keep ? *KsModel_PositionOf(model, cursor) : KsPosition{};
  // Runs from the last line to the first, so that a removal shifts only lines already visited.
  for (std::int32_t i = KsModel_BlockLast(model, 0); i >= KsModel_BlockFirst(model, 0); --i) {
    const KsLine* l = KsModel_Line(model, static_cast<std::uint32_t>(i));
    // An opened line has left a link line of kind 20 in the root, so only closed lines can be
    // filtered out here.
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
    // The comparison takes two lines and no model, so it finds the model here. The guard below
    // clears the pointer however the sort is left, and outside a sort CompareLines answers 0.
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

// Builds the key as six-bit codes, the first to be compared in the lowest bits. Code 57 leads,
// which puts the legend task first; then come the chosen codes 3 to 6, each once, then 5 unless
// chosen. The choice 454 holds 6 and 7: 7 is passed over, and the key becomes 57, 6, 5, or 20921.
void KsModel_TodoSortKey(KsModel* model) {
  std::uint32_t choice = sort_choice(model);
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

// Tries the codes of the sort key from the low bits up until one tells the lines apart. Lines
// equal under all of them are ordered by word 1, the task or match number.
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
        // The operands are swapped so that higher values come first. For tasks the value is the
        // number of stars; for result lines it is the score class, which BuildResults has put in
        // place of the score before it sorts.
        c = order(b->w[0] >> kKsLineValueShift, a->w[0] >> kKsLineValueShift);
        break;
      case 57:
        c = order(kind_of_line(a) != kKsLineTodoLegend, kind_of_line(b) != kKsLineTodoLegend);
        break;
      case 2:
        c = order(volume_number(m, match_of(m, a)), volume_number(m, match_of(m, b)));
        break;
      case 58:
        // Codes 58 and 61 compare the low and high halves of a table entry, code 59 the whole
        // entry. ResultSortKey picks between them by what KsFile_FillMatchTable returned.
        c = order(table_entry(m, match_of(m, a)) & 0xFFFF, table_entry(m, match_of(m, b)) & 0xFFFF);
        break;
      case 59:
        c = order(table_entry(m, match_of(m, a)), table_entry(m, match_of(m, b)));
        break;
      case 60:
      case 61:
      case 62: {
        const std::uint32_t na = match_of(m, a), nb = match_of(m, b);
        // ResultSortKey adds these codes only after code 2, so when one is reached both lines have
        // the same volume number. Where they do not apply, the lines count as equal and the next
        // code decides.
        if (!record_codes_apply(m, na)) break;
        if (code == 60) {
          c = order(KsFile_MatchRecord(m->stream, na),
                    nb == kKsNoMatch ? 0u : KsFile_MatchRecord(m->stream, nb));
        } else if (code == 61) {
          c = order(table_entry(m, na) >> 16, table_entry(m, nb) >> 16);
        } else {
          c = order(na, nb);
        }
        break;
      }
      default:
        c = order(a->w[1], b->w[1]);
        // Code 0 marks the end of the key, since unused groups are zero; the number in word 1 then
        // settles the order.
        if (code == 0) return c;
        break;
    }
    if (c != 0) return c;
  }
  return order(a->w[1], b->w[1]);
}

// Builds the key for result lines and fills the match table it refers to. Category always leads,
// so a chosen 3 adds nothing: 387 gives the codes 3 and 6. The choice 129, codes 1 and 2, gives 3,
// then 58 or 59, then 2 and 62. Choosing code 1 also sets twins, which makes collect keep a line
// for each match.
void KsModel_ResultSortKey(KsModel* model, std::uint32_t choice) {
  const bool narrow =
      model->stream != nullptr && KsFile_FillMatchTable(model->stream, &model->matchTable);
  std::uint32_t key = 3;
  int shift = 6;
  model->twins = 0;
  bool had1 = false, had2 = false, had6 = false;
  std::uint32_t closing = 0;
  auto add = [&](std::uint32_t code) {
    // Category, three chosen codes and the closing code fill exactly five groups of six bits;
    // nothing may be shifted in beyond bit 29.
    if (shift < 30) key |= code << shift;
    shift += 6;
  };
  for (int g = 0; g < 5; ++g) {
    const std::uint32_t code = (choice >> (6 * g)) & 0x3F;
    if (code == 1 && !had1) {
      add(narrow ? 58 : 59);
      model->twins = 1;
      had1 = true;
    } else if (code == 2 && !had2) {
      add(2);
      // The closing code orders matches within a volume and depends on what came before: 62, the
      // match number, if code 1 was already met, otherwise the high half of the table entry or the
      // record.
      closing = had1 ? 62 : narrow ? 61 : 60;
      had2 = true;
    } else if (code == 6 && !had6) {
      add(6);
      had6 = true;
    }
  }
  if (closing != 0) add(closing);
  model->sortKey = key;
}

void KsModel_ResetCategories(std::vector<KsCategory>* table) {
  // Each entry's index equals its category number, and the build relies on that when it writes
  // table[g].
  table->assign(9, KsCategory{});
  for (std::uint32_t g = 0; g < 9; ++g) (*table)[g].category = g;
}

// Writes the explanatory rows and one title row for each category that has results, and returns
// how many such categories there are. The counts in the table must be complete before the call;
// the title lines noted in it are where BuildResults later hangs its blocks.
std::uint32_t KsModel_AddLegend(KsModel* model, std::int32_t block,
                                std::vector<KsCategory>* table) {
  auto row = [&](std::uint32_t kind, std::uint32_t ref, std::uint32_t rows) {
    const std::int32_t l = KsModel_InsertLine(model, kind, block, -1);
    KsLine* line = KsModel_Line(model, static_cast<std::uint32_t>(l));
    line->w[1] = ref;
    line->w[0] |= (rows & kKsLineCountMask) << kKsLineCountShift;
    return l;
  };
  auto legend = [&](std::uint32_t g, std::uint32_t i) {
    return g << kKsRowCategoryShift | i << kKsRowNumberShift;
  };
  for (std::uint32_t i = 0; i < KsLegend_RowCount(1); ++i) row(kKsLineLegend, legend(1, i), 1);
  std::uint32_t used = 0;
  for (std::uint32_t g = 0; g < 9; ++g) {
    KsCategory& c = (*table)[g];
    if (c.count == 0) continue;
    ++used;
    // Category 3 gets explanatory rows of its own only when category 2 has no results; otherwise
    // its title follows directly.
    if (!(g == 3 && (*table)[2].count == 0)) {
      row(kKsLineLegend, legend(8, 0), 2);
      for (std::uint32_t j = 0; j < KsLegend_RowCount(g); ++j) row(kKsLineLegend, legend(g, j), 1);
    }
    if (g == 6) {
      c.title = row(kKsLineCategory, g << kKsRowCategoryShift | kKsRowAll | 1u << kKsRowMoreShift, 1);
      continue;
    }
    c.title = row(kKsLineCategory, g << kKsRowCategoryShift | kKsRowTitle, 1);
    if (model->grouped && c.count > 10 && g != 2 && g != 3) {
      // The row carries the number of results beyond the first ten. Category 4 with 25 results
      // gets 4 << 1 | 15 << 11, which is 30728.
      c.more = row(kKsLineCategory,
                   g << kKsRowCategoryShift | ((c.count - 10) & 0x1FFFF) << kKsRowMoreShift, 1);
    }
  }
  return used;
}

namespace {

// Working state of one result build. Indices into the scratch lines serve as cache values and as
// twin targets, so lines may only be appended until the category pass has run.
struct BuildState {
  KsModel* m;
  KsList list;
  KeyedCache cache;
  std::vector<KsLine> lines;  // the scratch lines
  std::int32_t min_class = 4;
  BuildState(KsModel* model) : m(model) {
    KsList_Init(&list);
    KeyedCache_Construct(&cache);
  }
  ~BuildState() {
    KeyedCache_Free(&cache);
    KsList_Destroy(&list);
    // Frees the table that ResultSortKey fills, so the state must outlive the sort that reads it.
    HugeBuf_Free(&m->matchTable);
  }
  // A copy would free the list, the cache and the match table a second time.
  BuildState(const BuildState&) = delete;
  BuildState& operator=(const BuildState&) = delete;
};

bool volume_chosen(const KsModel* m, std::uint32_t v) {
  if (HugeBuf_Length(&m->volumeMap) == 0) return true;  // no map: every volume
  return v < HugeBuf_Length(&m->volumeMap) && *HugeBuf_Ptr(&m->volumeMap, v) != 0;
}

// Whether a match (with the done state given) is shown by the display options.
bool passes(const KsModel* m, std::uint32_t n, bool done) {
  const std::uint32_t ind = KsFile_MatchIndividual(m->stream, n);
  // A focus overrides everything else: neither the selection nor the done state is asked.
  if (m->focus != 0) return ind == m->focus;
  const bool selected = !m->onlySelected || (ind != 0 && Ind_GetFlag(m->file, ind, IND_TEMP_1) != 0);
  return selected && (done ? m->showChecked : m->showUnchecked) != 0;
}

void explain(BuildState* b, KsLine* l, std::uint32_t n) {
  std::uint32_t person = 0;
  const std::uint32_t id = KsList_FindByKey(&b->list, n, &person);
  // Word 3 takes the explanation and word 2 its person; without an explanation the person is
  // cleared as well.
  l->w[3] = id;
  l->w[2] = id != 0 ? person : 0;
}

// Turns one match into a scratch line or merges it into the line of its group. Matches share a
// group when volume, key and score class all agree, so two hits on one record with different
// classes stay apart.
void collect(BuildState* b, std::uint32_t n) {
  KsModel* m = b->m;
  KsFile* ks = m->stream;
  // Noted before the volume filter, so it tells of the stream as a whole and not of the lines
  // shown.
  if (!KsFile_MatchIsNew(ks, n)) m->oldMatches = 1;
  const std::uint32_t v = KsFile_MatchVolume(ks, n);
  if (m->onlyVolumes && !volume_chosen(m, v) && m->focus == 0) return;
  const double s = KsScore_FromNibble(KsFile_MatchScore(ks, n));
  const int c = KsScore_Class(s);
  const bool known = m->volumes != nullptr && v >= 1 && v <= KsVol_Count(m->volumes);
  const bool flag7 = known && KsVol_Flag7(m->volumes, v);
  const bool family =
      flag7 || (known && KsVol_FlagRecordIds(m->volumes, v) && KsVol_Flag6(m->volumes, v));
  // The score goes into the top seven bits and a match count of 1 into the count field.
  const std::uint32_t base = KsModel_ScoreTo7(s) << kKsLineValueShift | 1u << kKsLineCountShift;
  if (!family) {
    // No check or mark is stored in this line; the category pass reads the done state of single
    // lines from the stream.
    KsLine l{};
    l.w[0] = kKsLineSingle | base;
    l.w[1] = n;
    explain(b, &l, n);
    b->lines.push_back(l);
    return;
  }
  std::uint32_t k;
  if (flag7) {
    std::vector<std::uint32_t> set;
    KsModel_MatchSet(m, n, &set);
    // For these volumes the first match of the set serves as the group's key, and a match with an
    // empty set is its own key.
    k = set.empty() ? n : set.front();
  } else {
    k = KsFile_MatchRecord(ks, n);
  }
  const auto next = static_cast<std::uint32_t>(b->lines.size());
  const std::uint32_t at = KeyedCache_Lookup(&b->cache, static_cast<std::uint16_t>(v), k,
                                             static_cast<std::uint16_t>(c), next, 0);
  const bool done = KsFile_MatchChecked(ks, n), marked = KsFile_MatchMarked(ks, n);
  // Getting back the index just offered means that the key is new. An index outside the lines is
  // treated the same way rather than followed.
  if (at == next || at >= b->lines.size()) {
    KsLine l{};
    l.w[0] = kKsLineSingle | base | (done ? kKsLineChecked : 0) | (marked ? kKsLineMarked : 0);
    l.w[1] = n;
    if (c == 5) explain(b, &l, n);
    b->lines.push_back(l);
    return;
  }
  KsLine* l = &b->lines[at];
  // The second match turns a single line into a group with a count of 2; each later one adds 1.
  const std::uint32_t count = ((l->w[0] >> kKsLineCountShift) & kKsLineCountMask) + 1;
  std::uint32_t w0 = (l->w[0] & ~(kKsLineKindMask | kKsLineMarked | kKsLineChecked |
                                  kKsLineCountMask << kKsLineCountShift)) |
                     (flag7 ? kKsLineFamilyGroup : kKsLineGroup) |
                     (count & kKsLineCountMask) << kKsLineCountShift;
  // The group stays checked only as long as each match merged into it is done.
  if ((l->w[0] & kKsLineChecked) != 0 && done) w0 |= kKsLineChecked;
  if (marked) w0 |= kKsLineMarked;
  l->w[0] = w0;
  if (l->w[3] == 0 && c == 5) explain(b, l, n);
  if (m->twins) {
    KsLine copy = *l;
    copy.w[1] = n;
    b->lines.push_back(copy);
    KeyedCache_Lookup(&b->cache, static_cast<std::uint16_t>(v), k, static_cast<std::uint16_t>(c),
                      next, 1);
    // The pointer is taken again because push_back may have moved the lines.
    l = &b->lines[at];
    l->w[0] = kKsLineTwin | next << 5;
    return;
  }
  const std::uint32_t old = l->w[1];
  const bool group_done = (l->w[0] & kKsLineChecked) != 0;
  // Without twins one match stands for the group, and the category pass filters by that match
  // alone. It is replaced when only the newcomer passes the filter, or when both pass and only the
  // newcomer is new.
  if (passes(m, n, group_done) &&
      (!passes(m, old, group_done) || (KsFile_MatchIsNew(ks, n) && !KsFile_MatchIsNew(ks, old)))) {
    l->w[1] = n;
  }
}

// The line at the end of a chain of twins.
KsLine chain_end(const std::vector<KsLine>& lines, std::size_t i) {
  KsLine l = lines[i];
  // The guard ends the walk after about as many steps as there are lines, so even a ring of twins
  // cannot hang it.
  for (std::size_t guard = 0; (l.w[0] & kKsLineKindMask) == kKsLineTwin && guard <= lines.size();
       ++guard) {
    const std::uint32_t to = l.w[0] >> 5;
    if (to >= lines.size()) break;
    l = lines[to];
  }
  return l;
}

}  // namespace

// Builds the lines under an opened line: gathers the matches, filters and counts them by category,
// writes the legend and title rows in mode 0, then sorts the lines and places them. The order
// matters, as the titles need the counts and the blocks need the titles.
void KsModel_BuildResults(KsModel* model, std::int32_t opened, int mode, std::uint32_t,
                          std::uint32_t category, std::uint32_t first_part) {
  const std::uint32_t choice = sort_choice(model);
  model->grouped = (choice & 0x3F) == 3;
  std::vector<KsCategory> table;
  KsModel_ResetCategories(&table);
  std::int32_t section = KsModel_NewBlock(model, opened);
  if (mode == 1) {
    const std::int32_t h = KsModel_InsertLine(model, kKsLineHeader, section, -1);
    KsModel_Line(model, static_cast<std::uint32_t>(h))->w[0] |= kKsLineMarked;
  }
  // Only the new block, with its header row in mode 1, is left behind when there are no results to
  // read.
  if (model->stream == nullptr || KsFile_HeaderState(model->stream) == 1) return;
  BuildState b(model);
  KsModel_ResultSortKey(model, choice);
  // 50 lines an individual, but never more than a line a match (twins grow it beyond).
  b.lines.reserve(std::min<std::size_t>(std::size_t{50} * KsFile_IndCount(model->stream),
                                        HugeBuf_Length(&model->stream->words.data) / 4) +
                  1);
  KsList_Load(&b.list, model->file);
  KsLine summary{};
  summary.w[0] = kKsLineSummary | 1u << kKsLineCountShift;
  summary.w[1] = kKsSummaryRef;
  summary.w[4] = kKsSummaryFlag;
  b.lines.push_back(summary);
  for (std::uint32_t n = KsFile_NextMatch(model->stream, kKsNoMatch); n != kKsNoMatch;
       n = KsFile_NextMatch(model->stream, n)) {
    collect(&b, n);
  }
  // The category pass.
  const int min_class = model->focus != 0 || value(model, 0x60000) != 0 ? 1 : 4;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < b.lines.size(); ++i) {
    KsLine l = b.lines[i];
    if ((l.w[0] & kKsLineKindMask) == kKsLineTwin) {
      const std::uint32_t own = l.w[1];
      // A twin takes the state at the end of its chain but keeps its own match. Chains run towards
      // higher indices, while the compaction below writes at or before i, so the lines still to be
      // followed are intact.
      l = chain_end(b.lines, i);
      l.w[1] = own;
    }
    const std::uint32_t k = l.w[0] & kKsLineKindMask;
    if (k != kKsLineGroup && k != kKsLineFamilyGroup && k != kKsLineSingle && k != kKsLineSummary) {
      continue;
    }
    const int c = KsScore_Class(KsModel_ScoreFrom7(l.w[0] >> kKsLineValueShift));
    // The summary line passes without these tests, as its word 1 is a fixed reference and not a
    // match.
    if (k != kKsLineSummary) {
      const bool done = k == kKsLineSingle ? KsFile_MatchChecked(model->stream, l.w[1])
                                           : (l.w[0] & kKsLineChecked) != 0;
      if (c < min_class || !passes(model, l.w[1], done)) continue;
    }
    // From here on the top bits hold the class instead of the score. This has to come before
    // KsModel_LineCategory, which reads the class from the line.
    l.w[0] = (l.w[0] & ((1u << kKsLineValueShift) - 1)) |
             static_cast<std::uint32_t>(c) << kKsLineValueShift;
    const std::uint32_t g = KsModel_LineCategory(model, &l);
    // Only the build of a whole section counts; opening a single category leaves the model's
    // totals as they are.
    if (mode == 0) {
      ++table[g].count;
      if (k != kKsLineSummary && KsFile_MatchIsNew(model->stream, l.w[1])) {
        model->topClass = static_cast<std::uint16_t>(std::max<int>(model->topClass, c));
        ++model->newCount;
      }
      ++model->shownCount;
    } else if (g != category) {
      continue;
    }
    b.lines[kept++] = l;
  }
  b.lines.resize(kept);
  // Title rows and blocks move as lines go in: they are kept current while the lines are placed.
  std::vector<std::int32_t> blocks(9, -1);
  std::vector<std::int32_t> placed(9, 0);
  std::vector<std::int32_t*> keep = {&section};
  for (std::uint32_t g = 0; g < 9; ++g) {
    keep.push_back(&table[g].title);
    keep.push_back(&blocks[g]);
  }
  for (std::int32_t* p : keep) model->tracked.push_back(p);
  // Takes the addresses of these locals out of the model on every way out. It removes the last
  // entries of the list, so whatever is tracked in between must be gone again by then.
  struct Untrack {
    KsModel* m;
    std::size_t n;
    ~Untrack() { m->tracked.resize(m->tracked.size() - n); }
  } untrack{model, keep.size()};
  if (mode == 0) KsModel_AddLegend(model, section, &table);
  if (b.lines.size() > 1) {
    sorting = model;
    struct Reset {
      ~Reset() { sorting = nullptr; }
    } reset;
    std::stable_sort(b.lines.begin(), b.lines.end(), [](const KsLine& x, const KsLine& y) {
      return KsModel_CompareLines(&x, &y) < 0;
    });
  }
  auto place = [&](std::int32_t block, const KsLine& l) {
    // When other blocks follow, the insertion pushes them back by one line, and references to them
    // have to be shifted to match.
    const bool last = KsModel_NextBlock(model, block) < 0;
    const std::int32_t at = KsModel_InsertLine(model, l.w[0] & kKsLineKindMask, block, -1);
    KsLine* line = KsModel_Line(model, static_cast<std::uint32_t>(at));
    *line = l;
    line->w[0] &= ~kKsLineOpen;
    if (!last) KsModel_ShiftRefs(model, at, 1);
  };
  std::int32_t j = 0;
  // In mode 0 a category's block is made when its first line arrives. Category leads the sort key,
  // so its lines arrive together.
  for (const KsLine& l : b.lines) {
    const std::uint32_t g = KsModel_LineCategory(model, &l);
    if (mode == 0) {
      if (blocks[g] < 0) {
        if (table[g].title < 0) continue;
        // The flag is set first because NewBlock moves the title line into the new block and
        // leaves a link line in its place.
        KsModel_Line(model, static_cast<std::uint32_t>(table[g].title))->w[0] |= kKsLineOpen;
        blocks[g] = KsModel_NewBlock(model, table[g].title);
        if (g != 6) {
          const std::int32_t h = KsModel_InsertLine(model, kKsLineHeader, blocks[g], -1);
          KsModel_Line(model, static_cast<std::uint32_t>(h))->w[0] |= kKsLineMarked;
        }
      }
      if (model->grouped && g != 2 && placed[g] >= 10) continue;
      place(blocks[g], l);
      ++placed[g];
    } else {
      ++j;
      // When grouped, a category other than 2 and 3 opens in two parts: of 25 lines, a nonzero
      // first_part places 1 to 10 and a zero one places 11 to 25, the 15 its "more" row announces.
      if (model->grouped && first_part && j > 10 && category != 2 && category != 3) break;
      if (!first_part && j <= 10) continue;
      place(section, l);
    }
  }
}
