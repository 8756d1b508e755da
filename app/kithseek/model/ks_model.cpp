// The report model's lines: lifecycle, the saved state, the queries and setters of single lines
// and the block navigation. Opening, closing, stepping and checking are in ks_model_ops.cpp.
#include "app/kithseek/model/ks_model.h"

#include <cmath>
#include <cstring>

#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_estimate.h"
#include "app/kithseek/ks_explode.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/ks_volume.h"
#include "app/names/style_access.h"
#include "app/store/field_table.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

// A match whose volume has this number in the volume table falls in category 7, whatever the
// volume's record-id flag says; category_for tests it before that flag.
constexpr std::uint32_t kDetailVolumeNumber = 1001;
// Saved lines never expand beyond what a family file's lines could be (2^22 lines).
constexpr std::uint32_t kMaxSavedBytes = kKsLineSize << 22;

// Word 0 of a line packs its kind, a count field, flag bits such as open, checked and marked, and
// a value in the top bits. Word 1 is a reference whose meaning depends on the kind: a task slot, a
// match word index, a line index or a block length.
std::uint32_t line_kind(const KsLine* l) { return l->w[0] & kKsLineKindMask; }
std::uint32_t line_rows_field(const KsLine* l) { return (l->w[0] >> kKsLineCountShift) & kKsLineCountMask; }

// Relies on the kinds from group to single being numbered without a gap. For these kinds w[1] is
// the index of a match word in the stream.
bool is_match_line_kind(std::uint32_t k) { return k >= kKsLineGroup && k <= kKsLineSingle; }

// Null for a missing cursor, a negative line or one past the end. The cursor's detail field is
// ignored here, so a detail row yields the stored line it belongs to.
const KsLine* cursor_line(const KsModel* model, const KsCursor* cursor) {
  if (cursor == nullptr || cursor->line < 0 ||
      static_cast<std::uint32_t>(cursor->line) >= KsModel_LineCount(model)) {
    return nullptr;
  }
  return KsModel_Line(model, static_cast<std::uint32_t>(cursor->line));
}

std::uint32_t cursor_todo(const KsModel* model, const KsCursor* cursor) {
  if (cursor == nullptr || cursor->line < 0) return 0;
  return KsModel_TodoOf(model, static_cast<std::uint32_t>(cursor->line));
}
std::uint32_t cursor_match(const KsModel* model, const KsCursor* cursor) {
  if (cursor == nullptr || cursor->line < 0) return kKsNoMatch;
  return KsModel_MatchOf(model, static_cast<std::uint32_t>(cursor->line));
}

// Slots count from 1 and a type of 0 means a free slot, so a reference left over from a deleted
// task fails here.
bool valid_todo(const KsModel* model, std::uint32_t n) {
  return n >= 1 && n <= TodoList_SlotCount(&model->todo) && TodoList_Type(&model->todo, n) != 0;
}

// Being inside the word buffer is not enough, since n must also lie in the match range of its
// entry. The subtraction is unsigned: with a first match at 12, n = 10 wraps to 4294967294 and
// fails the count test as well.
bool valid_match(const KsModel* model, std::uint32_t n) {
  KsFile* s = model->stream;
  if (s == nullptr || n >= HugeBuf_Length(&s->words.data) / 4) return false;
  const std::uint32_t e = KsFile_EntryOfWord(s, n);
  return e < s->count && n - KsFile_EntryFirstMatch(s, e) < KsFile_EntryMatchCount(s, e);
}

// The volume of a match as the volume table's position, 0 when the table does not hold it.
std::uint32_t volume_of(const KsModel* model, std::uint32_t n) {
  // Reads the stream without testing it, so n must have passed valid_match before.
  const std::uint32_t v = KsFile_MatchVolume(model->stream, n);
  return model->volumes != nullptr && v >= 1 && v <= KsVol_Count(model->volumes) ? v : 0;
}

// The order of the tests decides. A summary line is 6 whatever its score, class 5 gives 2 even
// without a valid match, and an ungrouped model puts the rest in 3. Grouped lines are then split
// by volume, with 5 for those whose match or volume cannot be resolved.
std::uint32_t category_for(const KsModel* model, const KsLine* line, int score_class) {
  if ((line->w[4] & kKsSummaryFlag) != 0) return 6;
  if (score_class == 5) return 2;
  if (!model->grouped) return 3;
  const std::uint32_t n = line->w[1];
  if (!is_match_line_kind(line_kind(line)) || !valid_match(model, n)) return 5;
  const std::uint32_t v = volume_of(model, n);
  if (v == 0) return 5;
  if (KsVol_Number(model->volumes, v) == kDetailVolumeNumber) return 7;
  return KsVol_FlagRecordIds(model->volumes, v) ? 4 : 5;
}

}  // namespace

// ---- Lifecycle and saved state.

void KsModel_Construct(KsModel* model) {
  TodoList_Construct(&model->todo);
  HugeBuf_Init(&model->lines);
  HugeBuf_Init(&model->matchTable);
  StrHash_Init(&model->words);
  HugeBuf_Init(&model->text1);
  HugeBuf_Init(&model->text2);
  HugeBuf_Init(&model->volumeMap);
  // The model borrows these three pointers: they come from KsModel_Attach, and neither
  // KsModel_Free nor KsModel_Destruct releases what they point at.
  model->stream = nullptr;
  model->volumes = nullptr;
  model->file = nullptr;
  model->rowTotal = 0;
}

// Has to come before KsModel_LoadLines, whose check compares task lines with the loaded task list
// and match lines with the stream.
void KsModel_Attach(KsModel* model, KsFile* stream, KsVolumeTable* volumes, FamilyFile* file) {
  model->stream = stream;
  model->volumes = volumes;
  model->file = file;
  model->rowTotal = 0;
  TodoList_Load(&model->todo, file);
}

// The lines are left as they are. Those whose slot is no longer in use after the reload answer as
// having no task, because each lookup goes through valid_todo.
void KsModel_ReloadTodo(KsModel* model) {
  TodoList_Free(&model->todo);
  TodoList_Load(&model->todo, model->file);
}

// Drops the contents but keeps the attached pointers and the options; KsModel_Destruct adds the
// final teardown of the word table and the task list.
void KsModel_Free(KsModel* model) {
  HugeBuf_Free(&model->lines);
  TodoList_Free(&model->todo);
  HugeBuf_Free(&model->text1);
  HugeBuf_Free(&model->text2);
  StrHash_Free(&model->words);
  HugeBuf_Free(&model->volumeMap);
  HugeBuf_Free(&model->matchTable);
  model->rowTotal = 0;
}

void KsModel_Destruct(KsModel* model) {
  KsModel_Free(model);
  StrHash_Destroy(&model->words);
  TodoList_Destroy(&model->todo);
}

void KsModel_SaveLines(KsModel* model, HugeBuf* buffer) {
  // The stream is written over whatever the buffer held: nothing needs clearing first.
  HugeBuf_Truncate(buffer, 0);
  // The saved form is the packed line array followed by the row total as four bytes, lowest first:
  // a total of 258 ends the buffer with 02 01 00 00. KsModel_LoadLines takes this tail off before
  // it unpacks the rest.
  HugeBuf_Implode(buffer, &model->lines, 1);
  std::uint8_t total[4];
  for (int i = 0; i < 4; ++i) total[i] = static_cast<std::uint8_t>(model->rowTotal >> (8 * i));
  HugeBuf_Append(buffer, total, 4);
}

// Returns 1 when the saved lines were unpacked and passed KsModel_CheckLines. On any failure it
// returns 0 with no lines and a row total of 0, so KsModel_HasLines is false; the style set, set
// number and options stay set in both cases.
int KsModel_LoadLines(KsModel* model, const HugeBuf* buffer, StyleSet style_set,
                      std::uint16_t set_number) {
  HugeBuf_Free(&model->lines);
  model->rowTotal = 0;
  model->styleSet = style_set;
  model->setNumber = set_number;
  KsModel_ReadOptions(model);
  const std::uint32_t length = HugeBuf_Length(buffer);
  if (length < 4) return 0;
  const std::uint8_t* tail = HugeBuf_Ptr(buffer, length - 4);
  // The top byte is made unsigned before the shift, because a value of 128 or more moved up by 24
  // would not fit a signed int.
  const std::uint32_t total = tail[0] | tail[1] << 8 | tail[2] << 16 |
                              static_cast<std::uint32_t>(tail[3]) << 24;
  KsBuffer packed;
  HugeBuf_AppendRange(&packed.b, buffer, 0, length - 4);
  // The bound keeps a damaged buffer from expanding without limit. A length that is not a whole
  // number of lines is refused here because KsModel_LineCount would silently round it down.
  if (!KsExplode_Bounded(&model->lines, &packed.b, kMaxSavedBytes) ||
      HugeBuf_Length(&model->lines) % kKsLineSize != 0) {
    HugeBuf_Free(&model->lines);
    return 0;
  }
  // Set before the check, which compares its own count of rows with this value.
  model->rowTotal = total;
  if (!KsModel_CheckLines(model)) {
    HugeBuf_Free(&model->lines);
    model->rowTotal = 0;
    return 0;
  }
  return 1;
}

// Proves the structure that the navigation functions take for granted, as they follow lengths and
// links without range tests. The steps build on each other: block lengths are verified first, then
// links, kinds and references, then the way back to the root, and the row total last.
bool KsModel_CheckLines(KsModel* model) {
  const std::uint32_t count = KsModel_LineCount(model);
  if (count == 0) return model->rowTotal == 0;
  // (1), (2): the blocks tile the array.
  std::vector<std::uint32_t> heads;
  std::vector<std::int32_t> owner(count, -1);  // block index of each line
  for (std::uint32_t g = 0; g < count;) {
    const KsLine* head = KsModel_Line(model, g);
    // A block has at least three lines: head, opening frame and closing frame. The test also makes
    // the read of line g + 1 below valid.
    if (line_kind(head) != kKsLineHead || g + 2 >= count) return false;
    const std::uint32_t n = KsModel_Line(model, g + 1)->w[1];
    // The length n counts all lines of the block, so n = 5 means head, frame, two content lines
    // and closing frame. Comparing with count - g avoids the overflow that g + n could have with a
    // damaged length.
    if (line_kind(KsModel_Line(model, g + 1)) != kKsLineFrame || n < 3 || n > count - g) return false;
    const KsLine* close = KsModel_Line(model, g + n - 1);
    // The closing frame repeats the length, which lets KsModel_BlockHeadOf find the head from the
    // block's end.
    if (line_kind(close) != kKsLineFrame || close->w[1] != n) return false;
    for (std::uint32_t i = g; i < g + n; ++i) owner[i] = static_cast<std::int32_t>(heads.size());
    heads.push_back(g);
    g += n;
  }
  // Block 0 is the root. Its head carries no flags or count, and all ones in w[1] stand where
  // other heads name their link line.
  if (KsModel_Line(model, 0)->w[0] != kKsLineHead || KsModel_Line(model, 0)->w[1] != 0xFFFFFFFFu) {
    return false;
  }
  // (3): every non-root head and its link name each other; each content line's kind and
  // reference hold; (4) the row total.
  // Which words are matches, marked once: a lookup per line would search the entries each time.
  std::vector<bool> match_words;
  if (model->stream != nullptr) {
    KsFile* ks = model->stream;
    // Without a stream the table stays empty, so any match line then fails the check.
    match_words.assign(HugeBuf_Length(&ks->words.data) / 4, false);
    for (std::uint32_t e = 0; e < ks->count; ++e) {
      if (KsFile_Entry(ks, e)->word_offset == kKsPackNoSpace) continue;
      const std::uint32_t first = KsFile_EntryFirstMatch(ks, e);
      const std::uint32_t n = KsFile_EntryMatchCount(ks, e);
      for (std::uint32_t k = 0; k < n && first + k < match_words.size(); ++k) {
        match_words[first + k] = true;
      }
    }
  }
  std::vector<std::uint8_t> linked(heads.size(), 0);
  std::vector<std::int32_t> parent_block(heads.size(), -1);
  std::uint64_t rows = 0;
  for (std::size_t b = 0; b < heads.size(); ++b) {
    const std::uint32_t g = heads[b];
    const std::uint32_t n = KsModel_Line(model, g + 1)->w[1];
    if (b > 0) {
      const std::uint32_t link = KsModel_Line(model, g)->w[1];
      // The head names its link line and that line must name the head in return. A link inside the
      // block itself is refused, as the block would be its own parent.
      if (link >= count || line_kind(KsModel_Line(model, link)) != kKsLineLink ||
          KsModel_Line(model, link)->w[1] != g || owner[link] == static_cast<std::int32_t>(b)) {
        return false;
      }
      parent_block[b] = owner[link];
    }
    // Runs over the content lines g + 2 to g + n - 2, leaving out the closing frame.
    for (std::uint32_t i = g + 2; i + 1 < g + n; ++i) {
      const KsLine* l = KsModel_Line(model, i);
      const std::uint32_t k = line_kind(l);
      ++rows;
      // Heads and frames belong at the edges of a block, and a detail row exists just as a cursor
      // position, so none of them may turn up as content.
      if (k == 0 || k == kKsLineDetail || k == kKsLineHead || k == kKsLineFrame || k == 22 ||
          k == kKsLineTwin || k > kKsLineSummary) {
        return false;
      }
      if (k == kKsLineLink) {
        const std::uint32_t target = l->w[1];
        if (target >= count || target == 0 || line_kind(KsModel_Line(model, target)) != kKsLineHead ||
            KsModel_Line(model, target)->w[1] != i) {
          return false;
        }
        const std::int32_t tb = owner[target];
        if (linked[tb]++ != 0) return false;
      } else if (k <= 8) {
        if (!valid_todo(model, l->w[1])) return false;
      } else if (is_match_line_kind(k)) {
        if (l->w[1] >= match_words.size() || !match_words[l->w[1]]) return false;
        // Each content line, links included, counts one row, and an open member line adds the rows
        // in its count field. Four content lines of which one is an open member with 3 rows make
        // 7.
        if (k == kKsLineMember && (l->w[0] & kKsLineOpen) != 0) rows += line_rows_field(l);
      }
    }
  }
  for (std::size_t b = 1; b < heads.size(); ++b) {
    if (linked[b] != 1) return false;
  }
  // Every block is reached from the root: parents lie in earlier blocks or lead back to it.
  for (std::size_t b = 1; b < heads.size(); ++b) {
    std::int32_t p = static_cast<std::int32_t>(b);
    for (std::size_t steps = 0; p > 0; ++steps) {
      // Two blocks that hold each other's links pass all the tests above but never lead to block
      // 0. Climbing more steps than there are blocks proves such a loop.
      if (steps > heads.size()) return false;
      p = parent_block[p];
    }
    if (p != 0) return false;
  }
  return rows == model->rowTotal;
}

bool KsModel_HasLines(const KsModel* model) { return KsModel_LineCount(model) != 0; }
std::uint32_t KsModel_LineCount(const KsModel* model) {
  return HugeBuf_Length(&model->lines) / kKsLineSize;
}
std::uint32_t KsModel_RowTotal(const KsModel* model) { return model->rowTotal; }
std::uint32_t KsModel_TopClass(const KsModel* model) { return model->topClass; }
std::uint32_t KsModel_NewCount(const KsModel* model) { return model->newCount; }
std::uint32_t KsModel_ShownCount(const KsModel* model) { return model->shownCount; }
std::uint32_t KsModel_ListsTwins(const KsModel* model) { return model->twins; }
bool KsModel_CanAddTodo(const KsModel* model) { return TodoList_CanAdd(&model->todo); }

// ---- Line access.

KsLine* KsModel_Line(const KsModel* model, std::uint32_t i) {
  // No range test is made here; callers compare i with KsModel_LineCount first. The pointer leads
  // into the line buffer itself, so writing through it changes the model.
  return reinterpret_cast<KsLine*>(HugeBuf_Ptr(&model->lines, kKsLineSize * i));
}

// Task lines are the kinds 1 to 8. The result 0 can safely mean "no task" because slots count from
// 1.
std::uint32_t KsModel_TodoOf(const KsModel* model, std::uint32_t i) {
  if (i >= KsModel_LineCount(model)) return 0;
  const KsLine* l = KsModel_Line(model, i);
  const std::uint32_t k = line_kind(l);
  if (k < 1 || k > 8) return 0;
  return valid_todo(model, l->w[1]) ? l->w[1] : 0;
}

std::uint32_t KsModel_MatchOf(const KsModel* model, std::uint32_t i) {
  if (i >= KsModel_LineCount(model)) return kKsNoMatch;
  const KsLine* l = KsModel_Line(model, i);
  if (!is_match_line_kind(line_kind(l))) return kKsNoMatch;
  return valid_match(model, l->w[1]) ? l->w[1] : kKsNoMatch;
}

// ---- Line queries.

std::uint32_t KsModel_LineKind(const KsModel* model, const KsCursor* cursor) {
  // A cursor on a detail row reports the detail kind in place of the stored line's kind. Queries
  // that choose by kind therefore treat it apart, while those that use cursor_line directly still
  // answer for the line it belongs to.
  if (cursor != nullptr && cursor->detail != 0) return kKsLineDetail;
  const KsLine* l = cursor_line(model, cursor);
  return l == nullptr ? 0 : line_kind(l);
}

// Takes a kind, not a cursor. The default gives 1 for 9 to 16, 21 and 23, and 3 for 0, 22 and
// anything above 23.
std::uint32_t KsModel_LineClass(std::uint32_t kind) {
  switch (kind) {
    case 1: case 3: case 8: return 0;
    case 6: return 1;
    case 2: case 4: case 5: case 7: return 3;
    case 17: case 18: case 19: case 20: return 2;
    default: return kind >= 9 && kind <= 23 && kind != 22 ? 1 : 3;
  }
}

std::uint32_t KsModel_IsExpanded(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t k = KsModel_LineKind(model, cursor);
  switch (k) {
    case 5: case 6: case 7: case 10: case 11: case 12: case 13: case 16:
      return (cursor_line(model, cursor)->w[0] & kKsLineOpen) != 0;
    // These kinds have no closed state, so their open bit is not consulted.
    case 14: case 15: case 23:
      return 1;
    default:
      return 0;
  }
}

std::uint32_t KsModel_LineRef(const KsModel* model, const KsCursor* cursor) {
  const KsLine* l = cursor_line(model, cursor);
  return l == nullptr ? 0 : l->w[1];
}

std::int32_t KsModel_DetailRow(const KsCursor* cursor) {
  return static_cast<std::int32_t>(cursor->detail) - 1;
}

// The state lives in three places: task lines read the done flag in the task list, kinds 10 and 11
// a bit in the line, and kinds 12 and 13 the match word in the stream. Task kinds 4, 5 and 7 are
// never checked.
bool KsModel_IsChecked(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t k = KsModel_LineKind(model, cursor);
  switch (k) {
    case 1: case 2: case 3: case 6: case 8: {
      const std::uint32_t n = cursor_todo(model, cursor);
      return n != 0 && TodoList_Flag(&model->todo, n, TODO_DONE);
    }
    case 10: case 11:
      return (cursor_line(model, cursor)->w[0] & kKsLineChecked) != 0;
    case 12: case 13: {
      const std::uint32_t n = cursor_match(model, cursor);
      return n != kKsNoMatch && KsFile_MatchChecked(model->stream, n);
    }
    default:
      return false;
  }
}

bool KsModel_IsMarked(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t k = KsModel_LineKind(model, cursor);
  if (k == 10 || k == 11) return (cursor_line(model, cursor)->w[0] & kKsLineMarked) != 0;
  if (k == 12 || k == 13) {
    const std::uint32_t n = cursor_match(model, cursor);
    return n != kKsNoMatch && KsFile_MatchMarked(model->stream, n);
  }
  return false;
}

// Reads the bit in the line for any kind. For kinds 12 and 13 it can differ from KsModel_IsMarked,
// which asks the match word.
bool KsModel_LineMarkBit(const KsModel* model, const KsCursor* cursor) {
  const KsLine* l = cursor_line(model, cursor);
  return l != nullptr && (l->w[0] & kKsLineMarked) != 0;
}

bool KsModel_IsNew(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t k = KsModel_LineKind(model, cursor);
  if (k >= 1 && k <= 8) {
    const std::uint32_t n = cursor_todo(model, cursor);
    return n != 0 && TodoList_Flag(&model->todo, n, TODO_DATE_0);
  }
  // Kinds 10 and 11 answer here for the match their w[1] names, not from a bit of their own, and a
  // detail row answers for the match of its line.
  if ((k >= 10 && k <= 13) || k == kKsLineDetail) {
    const std::uint32_t n = cursor_match(model, cursor);
    return n != kKsNoMatch && KsFile_MatchIsNew(model->stream, n);
  }
  return false;
}

// The same top bits hold the stars of a task line and the score class of a match line;
// KsModel_LineCategory reads them as the latter.
std::uint32_t KsModel_LineStars(const KsModel* model, const KsCursor* cursor) {
  const KsLine* l = cursor_line(model, cursor);
  return l == nullptr ? 0 : l->w[0] >> kKsLineValueShift;
}

std::uint32_t KsModel_LineRows(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t k = KsModel_LineKind(model, cursor);
  const KsLine* l = cursor_line(model, cursor);
  if (l == nullptr) return 0;
  if ((k >= 1 && k <= 9) || k == kKsLineLegend) return line_rows_field(l);
  // A line of class 5 keeps its row count in the low half of w[4]: 0x00020003 gives 3. The count
  // field of these kinds holds the group size instead.
  if (k == 10 || k == 11) return (l->w[0] >> kKsLineValueShift) == 5 ? (l->w[4] & 0xFFFF) : 1;
  if (k >= 12 && k <= 16) return 1;
  return 0;
}

std::uint32_t KsModel_GroupSize(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t k = KsModel_LineKind(model, cursor);
  return k == 10 || k == 11 ? line_rows_field(cursor_line(model, cursor)) : 0;
}

// The number is a task slot and is returned untested; KsModel_LineTitle checks it before use.
std::uint32_t KsModel_ExplanationId(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t k = KsModel_LineKind(model, cursor);
  return k == 10 || k == 11 ? cursor_line(model, cursor)->w[3] : 0;
}

std::uint32_t KsModel_LinePerson(const KsModel* model, const KsCursor* cursor) {
  const KsLine* l = cursor_line(model, cursor);
  return l == nullptr ? 0 : l->w[2];
}

// The count takes 17 bits of the category line's reference, so it runs to 131071.
std::uint32_t KsModel_MoreCount(const KsModel* model, const KsCursor* cursor) {
  if (KsModel_LineKind(model, cursor) != kKsLineCategory) return 0;
  return (cursor_line(model, cursor)->w[1] >> kKsRowMoreShift) & 0x1FFFF;
}

// This and the next three functions unpack w[1] without looking at the kind, so the answer has
// meaning on category lines. With no line under the cursor they give 0.
std::uint32_t KsModel_RowCategory(const KsModel* model, const KsCursor* cursor) {
  return (KsModel_LineRef(model, cursor) >> kKsRowCategoryShift) & 0x1F;
}
std::uint32_t KsModel_RowNumber(const KsModel* model, const KsCursor* cursor) {
  return (KsModel_LineRef(model, cursor) >> kKsRowNumberShift) & 0x1F;
}
// Returns the bit in its place, not 1; compare it with 0. KsModel_RowAll does give 0 or 1.
std::uint32_t KsModel_RowFlag(const KsModel* model, const KsCursor* cursor) {
  return KsModel_LineRef(model, cursor) & kKsRowTitle;
}
std::uint32_t KsModel_RowAll(const KsModel* model, const KsCursor* cursor) {
  return (KsModel_LineRef(model, cursor) & kKsRowAll) != 0;
}

std::uint32_t KsModel_LineIndividual(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t n = cursor_match(model, cursor);
  return n == kKsNoMatch ? 0 : KsFile_MatchIndividual(model->stream, n);
}
std::uint32_t KsModel_LineVolume(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t n = cursor_match(model, cursor);
  return n == kKsNoMatch ? 0 : KsFile_MatchVolume(model->stream, n);
}
// Unlike KsModel_LineVolume, which returns the code as stored, this gives 0 when the volume table
// does not hold the volume.
std::uint32_t KsModel_LineRecord(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t n = cursor_match(model, cursor);
  return n == kKsNoMatch || volume_of(model, n) == 0 ? 0 : KsFile_MatchRecord(model->stream, n);
}
std::uint32_t KsModel_LineClan(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t n = cursor_match(model, cursor);
  return n == kKsNoMatch ? 0 : KsFile_MatchClan(model->stream, n);
}
int KsModel_LineScoreClass(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t n = cursor_match(model, cursor);
  return n == kKsNoMatch ? 0
                         : KsScore_Class(KsScore_FromNibble(KsFile_MatchScore(model->stream, n)));
}

// Uses the score class stored in the line, whereas KsModel_MatchCategory works it out from the
// match word as it stands now. The two can differ once a match's score has changed after the line
// was written.
std::uint32_t KsModel_LineCategory(const KsModel* model, const KsLine* line) {
  return category_for(model, line, static_cast<int>(line->w[0] >> kKsLineValueShift));
}

std::uint32_t KsModel_MatchCategory(const KsModel* model, const KsLine* line) {
  int score_class = 0;
  if (is_match_line_kind(line_kind(line)) && valid_match(model, line->w[1])) {
    score_class = KsScore_Class(KsScore_FromNibble(KsFile_MatchScore(model->stream, line->w[1])));
  }
  return category_for(model, line, score_class);
}

bool KsModel_IsTodoLine(const KsLine* line) {
  const std::uint32_t k = line_kind(line);
  return k >= 1 && k <= 8;
}

PackedDate KsModel_TodoDate(const KsModel* model, const KsCursor* cursor) {
  const std::uint32_t n = cursor_todo(model, cursor);
  if (n == 0) return PackedDate{};
  return TodoList_Date(&model->todo, n);
}

std::string KsModel_TodoNote(KsModel* model, const KsCursor* cursor) {
  const std::uint32_t n = cursor_todo(model, cursor);
  return n == 0 ? std::string() : TodoList_GetText(&model->todo, n, TODO_CATEGORY);
}

std::string KsModel_LineTitle(KsModel* model, const KsCursor* cursor) {
  const std::uint32_t k = KsModel_LineKind(model, cursor);
  std::uint32_t n = 0;
  if (k == 10 || k == 11) {
    n = cursor_line(model, cursor)->w[3];
    // The explanation's slot may have been freed since the line was written; such a line has an
    // empty title.
    if (!valid_todo(model, n)) n = 0;
  } else {
    n = cursor_todo(model, cursor);
  }
  return n == 0 ? std::string() : TodoList_GetText(&model->todo, n, TODO_NOTE1);
}

// The seven-bit scale has its zero at 63: 0 reads as -1, 63 as 0 and 126 as 1. KsModel_ScoreTo7
// limits x to that range and rounds, so 0.5 becomes 94.5, is stored as 95 and reads back as about
// 0.508.
double KsModel_ScoreFrom7(std::uint32_t v) { return (static_cast<double>(v & 0x7F) - 63.0) / 63.0; }
std::uint32_t KsModel_ScoreTo7(double x) {
  if (x < -1.0) x = -1.0;
  if (x > 1.0) x = 1.0;
  return static_cast<std::uint32_t>(std::lround(x * 63.0 + 63.0));
}

// ---- Line changes.

void KsModel_SetLineStars(KsModel* model, const KsCursor* cursor, std::uint32_t value) {
  const std::uint32_t n = cursor_todo(model, cursor);
  if (n == 0) return;
  KsLine* l = KsModel_Line(model, static_cast<std::uint32_t>(cursor->line));
  // The stars are kept twice, in the line and in the task list, and both are written together. The
  // mask preserves the kind, count and flags below the value.
  l->w[0] = (l->w[0] & ((1u << kKsLineValueShift) - 1)) | (value & 0x7F) << kKsLineValueShift;
  TodoList_SetStars(&model->todo, n, static_cast<int>(value));
}

// Kinds 10 and 11 must not use the count field, which holds their group size, so their rows go to
// the low half of w[4], as for kind 13. The number is cut to the field's width, other kinds are
// left alone, and the model's row total is not adjusted.
void KsModel_SetLineRows(KsModel* model, const KsCursor* cursor, std::uint32_t n) {
  if (cursor_line(model, cursor) == nullptr) return;
  KsLine* l = KsModel_Line(model, static_cast<std::uint32_t>(cursor->line));
  const std::uint32_t k = line_kind(l);
  if (k >= 1 && k <= 9) {
    l->w[0] = (l->w[0] & ~(kKsLineCountMask << kKsLineCountShift)) |
              (n & kKsLineCountMask) << kKsLineCountShift;
  } else if (k == 10 || k == 11 || k == 13) {
    l->w[4] = (l->w[4] & 0xFFFF0000u) | (n & 0xFFFF);
  }
}

void KsModel_SetTodoNote(KsModel* model, const KsCursor* cursor, const char* text) {
  const std::uint32_t n = cursor_todo(model, cursor);
  if (n != 0) TodoList_SetText(&model->todo, n, TODO_CATEGORY, text);
}

// Reaches task lines alone: cursor_todo gives 0 on kinds 10 and 11, so the explanation title that
// KsModel_LineTitle shows for them is not changed here.
void KsModel_SetLineTitle(KsModel* model, const KsCursor* cursor, const char* text) {
  const std::uint32_t n = cursor_todo(model, cursor);
  if (n != 0) TodoList_SetText(&model->todo, n, TODO_NOTE1, text);
}

void KsModel_SetTodoDate(KsModel* model, const KsCursor* cursor, PackedDate date) {
  const std::uint32_t n = cursor_todo(model, cursor);
  if (n != 0) TodoList_SetDate(&model->todo, n, date);
}

void KsModel_AddTodo(KsModel* model, std::uint16_t type, KsCursor* cursor) {
  *cursor = KsCursor{};
  // A model without lines first gets a block, since the new line has to lie inside one. If the
  // task list then has no room, that block stays and the cursor is left invalid.
  if (!KsModel_HasLines(model)) KsModel_NewBlock(model, -1);
  const std::uint32_t n = TodoList_Add(&model->todo, type == kTodoTypeAutomatic);
  if (n == 0) return;
  TodoList_SetType(&model->todo, n, type);
  // The task's type number serves as the line's kind too, which is how later lookups recognise it
  // as a task line.
  const std::int32_t line = KsModel_InsertLine(model, type & kKsLineKindMask, 0, -1);
  KsModel_Line(model, static_cast<std::uint32_t>(line))->w[1] = n;
  // Heads and links name each other by line index, so the references have to follow the lines that
  // the insertion moved.
  KsModel_ShiftRefs(model, line, 1);
  cursor->valid = 1;
  cursor->line = line;
  cursor->detail = 0;
}

void KsModel_DeleteTodo(KsModel* model, KsCursor* cursor) {
  // The slot is read before the line is removed, as the line is what names it. The line goes even
  // when it has no valid task.
  const std::uint32_t n = cursor_todo(model, cursor);
  if (n != 0) TodoList_Delete(&model->todo, n);
  KsModel_RemoveLine(model, cursor);
}

void KsModel_DropKind6Todos(KsModel* model) {
  const std::uint32_t slots = TodoList_SlotCount(&model->todo);
  for (std::uint32_t n = 1; n <= slots; ++n) {
    if (TodoList_Type(&model->todo, n) == kTodoTypeCd) TodoList_Delete(&model->todo, n);
  }
  // Lines of the deleted tasks would name free slots: they go with them.
  for (std::int32_t i = static_cast<std::int32_t>(KsModel_LineCount(model)) - 1; i >= 0; --i) {
    // Going backwards keeps the lines still to be visited at their indexes. This test covers a
    // removal that shortens the array by more than one line, after which i can lie past the end.
    if (i >= static_cast<std::int32_t>(KsModel_LineCount(model))) continue;
    const KsLine* l = KsModel_Line(model, static_cast<std::uint32_t>(i));
    if (line_kind(l) == kKsLineTodoCd && !valid_todo(model, l->w[1])) {
      KsCursor c;
      c.valid = 1;
      c.line = i;
      KsModel_RemoveLine(model, &c);
    }
  }
}

// ---- Block navigation.

std::int32_t KsModel_RootBlock(const KsModel* model) { return KsModel_HasLines(model) ? 0 : -1; }

// Walks the blocks in array order, not along the links. A negative g starts at the root; a block
// at 0 of length 5 is followed by the one at 5, or by -1 if there are just 5 lines.
std::int32_t KsModel_NextBlock(const KsModel* model, std::int32_t g) {
  if (g < 0) return KsModel_RootBlock(model);
  const std::int32_t next = g + static_cast<std::int32_t>(KsModel_Line(model, g + 1)->w[1]);
  return next < static_cast<std::int32_t>(KsModel_LineCount(model)) ? next : -1;
}

// For an empty block, of length 3, the first content line is g + 2 and the last g + 1, so a loop
// from first to last does nothing and the size is 0.
std::int32_t KsModel_BlockFirst(const KsModel*, std::int32_t g) { return g + 2; }
std::int32_t KsModel_BlockLast(const KsModel* model, std::int32_t g) {
  return g + static_cast<std::int32_t>(KsModel_Line(model, g + 1)->w[1]) - 2;
}
std::int32_t KsModel_BlockSize(const KsModel* model, std::int32_t g) {
  return static_cast<std::int32_t>(KsModel_Line(model, g + 1)->w[1]) - 3;
}

std::int32_t KsModel_BlockHeadOf(const KsModel* model, std::int32_t frame, int direction) {
  if (direction < 0) return frame - 1;
  return frame - (static_cast<std::int32_t>(KsModel_Line(model, frame)->w[1]) - 1);
}

// Walks the blocks from the root and keeps the last head at or before the line, so the cost grows
// with the number of blocks. It gives -1 when there are no lines or the line is negative.
std::int32_t KsModel_BlockOf(const KsModel* model, std::int32_t line) {
  std::int32_t found = -1;
  for (std::int32_t g = KsModel_RootBlock(model); g >= 0 && g <= line;
       g = KsModel_NextBlock(model, g)) {
    found = g;
  }
  return found;
}

std::int32_t KsModel_LinkTarget(const KsModel* model, std::int32_t line) {
  return static_cast<std::int32_t>(KsModel_Line(model, line)->w[1]);
}

std::int32_t KsModel_BlockNext(const KsModel* model, std::int32_t g, std::int32_t l) {
  std::int32_t c;
  if (l < 0) {
    c = g + 2;
  } else if (l < g + 2 || l > KsModel_BlockLast(model, g)) {
    // l is the first content line of a child block: go on after the block's link line.
    c = static_cast<std::int32_t>(KsModel_Line(model, l - 2)->w[1]) + 1;
  } else {
    c = l + 1;
  }
  if (c > KsModel_BlockLast(model, g)) return -1;
  if (line_kind(KsModel_Line(model, c)) == kKsLineLink) return KsModel_LinkTarget(model, c) + 2;
  return c;
}

void KsModel_BlockCursor(const KsModel* model, KsCursor* out, std::int32_t line) {
  *out = KsCursor{};
  // Puts the cursor on the first content line of the block that holds the line, not on the line
  // itself. Without such a block it stays invalid.
  const std::int32_t g = KsModel_BlockOf(model, line);
  if (g < 0) return;
  out->valid = 1;
  out->line = g + 2;
}

// ---- Legend.

std::uint32_t KsLegend_RowCount(std::uint32_t category) {
  // Each category from 0 to 8 owns ten consecutive string numbers, so category 3 uses offsets 30
  // to 39. The rows end at the first empty string, and the small buffer is enough because the text
  // is just tested for being there.
  if (category > 8) return 0;
  std::uint32_t rows = 0;
  char text[8];
  while (rows < 10 &&
         String_LoadBuffer(kKsLegendStrings + 10 * category + rows, text, sizeof text) > 0) {
    ++rows;
  }
  return rows;
}
