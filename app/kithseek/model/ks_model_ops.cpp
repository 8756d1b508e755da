// What the report views do to existing lines: block editing, stepping in display order,
// opening and closing, done and mark states, the match sets a group stands for, and the
// position records that find a place again after a rebuild.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "app/kithseek/ks_estimate.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/model/ks_model.h"
#include "app/names/style_access.h"
#include "app/records/copy_records.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "wrapper/date_compare.h"

namespace {

// Stands for "no line". InsertLine reads it as "append to the block", and a tracked index takes
// this value when its line is deleted.
constexpr std::int32_t kNone = -1;

std::uint32_t kind_at(const KsModel* m, std::int32_t i) {
  return KsModel_Line(m, static_cast<std::uint32_t>(i))->w[0] & kKsLineKindMask;
}
// Gives a pointer into the line buffer itself. Inserting or deleting lines can shift or move what
// lies there, so look a line up again after such a call instead of keeping the pointer. It is
// writable even through a const model, and settle depends on that.
KsLine* at(const KsModel* m, std::int32_t i) {
  return KsModel_Line(m, static_cast<std::uint32_t>(i));
}
// Signed, so that kNone and an index stepped below zero compare correctly against it.
std::int32_t line_count(const KsModel* m) {
  return static_cast<std::int32_t>(KsModel_LineCount(m));
}
std::uint32_t count_of(const KsLine* l) { return (l->w[0] >> kKsLineCountShift) & kKsLineCountMask; }
// The count shares w[0] with the kind and the flag bits, so the old field is cleared and the new
// one masked in. A number too large for the field would lose its high bits; Expand caps its rows
// beforehand for this reason.
void set_count(KsLine* l, std::uint32_t n) {
  l->w[0] = (l->w[0] & ~(kKsLineCountMask << kKsLineCountShift)) |
            (n & kKsLineCountMask) << kKsLineCountShift;
}
bool is_open(const KsLine* l) { return (l->w[0] & kKsLineOpen) != 0; }
bool is_match_kind(std::uint32_t k) { return k >= kKsLineGroup && k <= kKsLineSingle; }
// The kinds that Expand opens into a sub-header and member lines. A member is not among them.
bool is_group_kind(std::uint32_t k) {
  return k == kKsLineGroup || k == kKsLineFamilyGroup || k == kKsLineSingle;
}

// Keeps a line index current while lines move under it (KsModel::tracked).
class Track {
 public:
  // Tracked pointers form a stack: the destructor drops the last one, not its own by search. Track
  // objects must therefore be scoped locals that end in reverse order, and the index they watch
  // must outlive them.
  Track(KsModel* m, std::int32_t* p) : m_(m) { m_->tracked.push_back(p); }
  ~Track() { m_->tracked.pop_back(); }
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;

 private:
  KsModel* m_;
};

// The new line takes index l, so an index equal to l must move up too, or it would point at the
// inserted line instead of its own.
void tracked_inserted(KsModel* m, std::int32_t l) {
  for (std::int32_t* t : m->tracked) {
    if (*t >= l) ++*t;
  }
}
void tracked_deleted(KsModel* m, std::int32_t l) {
  for (std::int32_t* t : m->tracked) {
    if (*t == l) {
      *t = kNone;
    } else if (*t > l) {
      --*t;
    }
  }
}

// The root's head holds 0xFFFFFFFF, which comes out here as -1. It therefore falls outside the
// index range of a block in the tests of CloseBlock.
std::int32_t parent_of_block(const KsModel* m, std::int32_t g) {
  return static_cast<std::int32_t>(at(m, g)->w[1]);
}

// Tells whether the view shows lines in the given done state. When it is false, SetChecked and
// SpreadCheck take out lines that have just entered that state.
bool show_flag(const KsModel* m, int state) {
  return (state != 0 ? m->showChecked : m->showUnchecked) != 0;
}

// The set a group line stands for: the key set of its volume, record and class for kind 10,
// the relatives' set of its match otherwise. Empty when the match is gone.
void group_set(KsModel* m, std::int32_t line, std::vector<std::uint32_t>* out) {
  out->clear();
  const std::uint32_t n = KsModel_MatchOf(m, static_cast<std::uint32_t>(line));
  if (n == kKsNoMatch) return;
  if (kind_at(m, line) == kKsLineGroup) {
    KsCursor c;
    c.valid = 1;
    c.line = line;
    KsModel_KeySet(m, KsFile_MatchVolume(m->stream, n), KsModel_LineRecord(m, &c), 0,
                   KsModel_LineScoreClass(m, &c), out);
  } else {
    KsModel_MatchSet(m, n, out);
  }
}

KsCursor cursor_on(std::int32_t line) {
  KsCursor c;
  c.valid = line >= 0;
  c.line = line;
  return c;
}

// Closes an open member line: its detail rows leave the row total.
std::int32_t close_member(KsModel* m, std::int32_t line) {
  // Returns the change in rows as a negative number, or 0 for a line that is closed already, so a
  // second call does not subtract twice.
  KsLine* l = at(m, line);
  if (!is_open(l)) return 0;
  const std::int32_t rows = static_cast<std::int32_t>(count_of(l));
  m->rowTotal -= static_cast<std::uint32_t>(rows);
  l->w[0] &= ~kKsLineOpen;
  set_count(l, 0);
  return -rows;
}

bool spreading = false;  // the spread is not re-entered (process-wide, as the views share it)
// The one record that PositionOf fills and returns by pointer. The next call overwrites it, so
// copy it if it is to be kept, as OpenLines does.
KsPosition shared_position;

}  // namespace

// ---- Block editing.

std::int32_t KsModel_NewBlock(KsModel* model, std::int32_t parent) {
  // Appends an empty block at the end of the buffer: a head, an opening frame and a closing frame.
  // Both frames hold the block's total length, starting at 3. With a parent line given, that line
  // moves into the block as its first content line, and its old place becomes a link to the block.
  const std::int32_t g = line_count(model);
  KsLine frame[3] = {};
  frame[0].w[0] = kKsLineHead;
  // Marks a block without a parent, as the root is. It is replaced below when a parent line is
  // given.
  frame[0].w[1] = 0xFFFFFFFFu;
  frame[1].w[0] = kKsLineFrame;
  frame[1].w[1] = 3;
  frame[2] = frame[1];
  HugeBuf_AppendLarge(&model->lines, frame, sizeof frame);
  if (parent >= 0) {
    // The insert comes before the link is written, because the kind and contents of the parent
    // line are still needed for the copy. The copy also takes the open flag along, which is why
    // Expand sets that flag before it calls this.
    const std::int32_t moved = KsModel_InsertLine(model, kind_at(model, parent), g, kNone);
    *at(model, moved) = *at(model, parent);
    KsLine* link = at(model, parent);
    *link = KsLine{};
    link->w[0] = kKsLineLink;
    link->w[1] = static_cast<std::uint32_t>(g);
    // Link and head point at each other: the link holds the head's index and the head holds the
    // link's. ShiftRefs keeps both directions in step when lines are deleted.
    at(model, g)->w[1] = static_cast<std::uint32_t>(parent);
    // Whoever followed the parent line wants the line, not the link left in its place. This is how
    // the cursor in Expand ends up on the heading inside the new block.
    for (std::int32_t* t : model->tracked) {
      if (*t == parent) *t = moved;
    }
  }
  return g;
}

std::int32_t KsModel_InsertLine(KsModel* model, std::uint32_t kind, std::int32_t block,
                                std::int32_t before) {
  // The closing frame follows the last content line, so appending means inserting at its index.
  // References between heads and links are not adjusted here: the callers in this part insert into
  // the block last appended, behind which no other block lies.
  const std::int32_t closing = KsModel_BlockLast(model, block) + 1;
  const std::int32_t l = before < 0 ? closing : before;
  KsLine line{};
  line.w[0] = kind & kKsLineKindMask;
  HugeBuf_Insert(&model->lines, static_cast<std::uint32_t>(l) * kKsLineSize, kKsLineSize, &line);
  // Both frames of the block grow; the closing one has moved up by the insert.
  at(model, block + 1)->w[1] += 1;
  // With a block at 10 and one content line, the closing frame is at 13. Appending puts the new
  // line at 13 and the frame at 14, which is closing + 1, and both frames go from 4 to 5.
  at(model, closing + 1)->w[1] += 1;
  model->rowTotal += 1;
  tracked_inserted(model, l);
  return l;
}

void KsModel_DeleteLine(KsModel* model, std::int32_t line) {
  // Block and closing frame are looked up while the frames still describe the buffer as it is;
  // both lengths are lowered before the bytes go. A line that heads a block must be folded back
  // first, as RemoveLine does, since only this single line is taken out.
  const std::int32_t g = KsModel_BlockOf(model, line);
  const std::int32_t closing = KsModel_BlockLast(model, g) + 1;
  at(model, g + 1)->w[1] -= 1;
  at(model, closing)->w[1] -= 1;
  KsLine* l = at(model, line);
  // The detail rows of an open member are not lines of their own but a count in w[0]. They have to
  // leave the row total while the line can still be read.
  if (kind_at(model, line) == kKsLineMember && is_open(l)) model->rowTotal -= count_of(l);
  HugeBuf_Delete(&model->lines, static_cast<std::uint32_t>(line) * kKsLineSize, kKsLineSize);
  model->rowTotal -= 1;
  tracked_deleted(model, line);
  // Runs after the bytes are gone, because it walks the blocks at their new places.
  KsModel_ShiftRefs(model, line, -1);
}

std::int32_t KsModel_CloseBlock(KsModel* model, std::int32_t first) {
  // Takes the index of the heading, the block's first content line, which lies two after the head.
  // Folds the block back into its link line and returns that line's index. g is tracked because
  // the recursive calls below delete lines.
  std::int32_t g = first - 2;
  Track keep_g(model, &g);
  // Child blocks first, again from the start each time, since closing one moves the rest.
  for (bool closed = true; closed;) {
    closed = false;
    const std::int32_t size = static_cast<std::int32_t>(at(model, g + 1)->w[1]);
    for (std::int32_t b = KsModel_NextBlock(model, g); b >= 0; b = KsModel_NextBlock(model, b)) {
      const std::int32_t p = parent_of_block(model, b);
      // A child block is one whose link lies inside this block. Left behind, its head would name a
      // parent line that no longer exists.
      if (p >= g && p < g + size) {
        KsModel_CloseBlock(model, b + 2);
        closed = true;
        break;
      }
    }
  }
  const std::int32_t n = static_cast<std::int32_t>(at(model, g + 1)->w[1]);
  const std::int32_t link = parent_of_block(model, g);
  // The heading goes back over the link, closed. NewBlock appends blocks, so the link lies before
  // the block it made and keeps its index when the block is deleted.
  KsLine restored = *at(model, g + 2);
  restored.w[0] &= ~kKsLineOpen;
  *at(model, link) = restored;
  // Detail rows of open members inside leave with the block.
  std::uint32_t detail_rows = 0;
  for (std::int32_t i = g + 2; i < g + n - 1; ++i) {
    const KsLine* l = at(model, i);
    if ((l->w[0] & kKsLineKindMask) == kKsLineMember && is_open(l)) detail_rows += count_of(l);
  }
  // A closed member must carry no detail count, otherwise the copied number would outlive the rows
  // it stood for.
  if ((restored.w[0] & kKsLineKindMask) == kKsLineMember) set_count(at(model, link), 0);
  HugeBuf_Delete(&model->lines, static_cast<std::uint32_t>(g) * kKsLineSize,
                 static_cast<std::uint32_t>(n) * kKsLineSize);
  // Of the n lines, three are head and frames and were not counted as rows. With n = 7 the total
  // falls by 4, plus the detail rows found above, which mirrors the one row that InsertLine added
  // for each content line.
  model->rowTotal = model->rowTotal + 3 - static_cast<std::uint32_t>(n) - detail_rows;
  for (std::int32_t* t : model->tracked) {
    // g still has to keep its old value for the comparisons in this loop and for ShiftRefs.
    if (t == &g) continue;
    // An index on the heading follows it to the link's place. Other indexes inside the block lose
    // their line, and those behind the block move down by its length.
    if (*t == g + 2) {
      *t = link;
    } else if (*t >= g && *t < g + n) {
      *t = kNone;
    } else if (*t >= g + n) {
      *t -= n;
    }
  }
  KsModel_ShiftRefs(model, g, -n);
  return link;
}

// Repairs the references between heads and links after lines from index "from" on have moved by
// "difference". Call it once the buffer and the frame lengths are already in their new state,
// since the walk from block to block reads them.
void KsModel_ShiftRefs(KsModel* model, std::int32_t from, std::int32_t difference) {
  for (std::int32_t g = KsModel_RootBlock(model); g >= 0; g = KsModel_NextBlock(model, g)) {
    KsLine* head = at(model, g);
    if (head->w[1] != 0xFFFFFFFFu && static_cast<std::int32_t>(head->w[1]) >= from) {
      head->w[1] = static_cast<std::uint32_t>(static_cast<std::int32_t>(head->w[1]) + difference);
    }
    // A head before "from" has not moved, so its link still holds the right index. The root has no
    // link to write.
    if (g > 0 && g >= from) at(model, parent_of_block(model, g))->w[1] = static_cast<std::uint32_t>(g);
  }
}

// ---- Cursor motion.

namespace {

// Moves the cursor to the first row at or beyond line i in direction d: a link line stands for
// its block's content, a block's frame for the line after (or before) its link line.
void settle(const KsModel* model, KsCursor* cursor, std::int32_t i, int d) {
  const std::int32_t count = line_count(model);
  cursor->detail = 0;
  // Bounded walk: every line is passed at most twice in sound lines.
  for (std::int32_t guard = 0; guard <= 2 * count + 4; ++guard) {
    if (i < 0 || i >= count) break;
    KsLine* l = at(model, i);
    const std::uint32_t k = l->w[0] & kKsLineKindMask;
    if (k == kKsLineFrame) {
      // Leaving a block: the walk goes on beside its link in the parent block. With the link at
      // 15, it continues at 16 forwards and at 14 backwards. The root has no parent, so there the
      // walk ends.
      const std::int32_t g = KsModel_BlockHeadOf(model, i, d);
      if (g < 0 || g >= count || kind_at(model, g) != kKsLineHead) break;
      const std::uint32_t parent = at(model, g)->w[1];
      if (parent == 0xFFFFFFFFu || static_cast<std::int32_t>(parent) >= count) break;
      i = static_cast<std::int32_t>(parent) + d;
      continue;
    }
    if (k == kKsLineLink) {
      const std::int32_t g = static_cast<std::int32_t>(l->w[1]);
      if (g <= 0 || g >= count || kind_at(model, g) != kKsLineHead) break;
      // Writes down the link the walk came through, so that the way out at the block's frame leads
      // back to this same line.
      at(model, g)->w[1] = static_cast<std::uint32_t>(i);
      i = d > 0 ? KsModel_BlockFirst(model, g) : KsModel_BlockLast(model, g);
      continue;
    }
    if (k == kKsLineHead || k == kKsLineDetail || k == kKsLineTwin || k == 22 || k == 0 ||
        k > kKsLineSummary) {
      break;  // never reached in sound lines
    }
    cursor->line = i;
    cursor->valid = 1;
    // An open member reached backwards stands on its last detail row.
    if (k == kKsLineMember && d < 0 && is_open(l)) cursor->detail = count_of(l);
    return;
  }
  cursor->valid = 0;
  cursor->line = kNone;
}

}  // namespace

// Moves by one displayed row, d being 1 or -1. An invalid cursor starts at the first row, or at
// the last when going backwards, and a step past either end leaves it invalid. The Find functions
// use both facts to scan from an empty cursor.
void KsModel_Step(const KsModel* model, KsCursor* cursor, int d) {
  const std::int32_t count = line_count(model);
  if (count == 0) {
    *cursor = KsCursor{};
    return;
  }
  if (!cursor->valid || cursor->line < 0 || cursor->line >= count) {
    settle(model, cursor, d > 0 ? KsModel_BlockFirst(model, 0) : KsModel_BlockLast(model, 0), d);
    return;
  }
  const std::int32_t i = cursor->line;
  const KsLine* l = at(model, i);
  // Detail rows 1 to count follow an open member line: each is a row of its own, stepped
  // through alike in both directions.
  if (kind_at(model, i) == kKsLineMember && is_open(l)) {
    // Computed in 64 signed bits, so that a step back from detail 0 gives -1 instead of wrapping.
    // With 3 detail rows, 0 to 3 stay on this line, while -1 and 4 go on to the neighbouring line.
    const std::int64_t next = static_cast<std::int64_t>(cursor->detail) + d;
    if (next >= 0 && next <= count_of(l)) {
      cursor->detail = static_cast<std::uint32_t>(next);
      return;
    }
  }
  settle(model, cursor, i + d, d);
}

void KsModel_StepSelectable(const KsModel* model, KsCursor* cursor, int direction) {
  // In the journal set the cursor stops on rows of class 0, in other sets on rows of class 1.
  // Legend rows are classed by their own category instead of their kind. If no such row lies
  // ahead, the cursor ends invalid.
  const std::uint32_t wanted = model->setNumber == kKsSetJournal ? 0 : 1;
  for (;;) {
    KsModel_Step(model, cursor, direction);
    if (!cursor->valid) return;
    std::uint32_t k = KsModel_LineKind(model, cursor);
    std::uint32_t c = KsModel_LineClass(k);
    if (k == kKsLineLegend) c = KsModel_RowCategory(model, cursor) == 0 ? 0 : 1;
    if (c == wanted) return;
  }
}

// Moves the cursor to the next place where results go on and returns 1, or returns 0 when there is
// none. It first tries the next group beside the current one, then a later header in the same
// results block, and last the lines after the whole block.
int KsModel_NextResult(KsModel* model, KsCursor* cursor) {
  if (!cursor->valid) return 0;
  auto kind = [&] { return KsModel_LineKind(model, cursor); };
  // Goes back to the header above the current rows. A false result means the start of the lines
  // was reached without meeting one.
  auto step_back_to_header = [&] {
    while (cursor->valid && kind() != kKsLineHeader) KsModel_Step(model, cursor, -1);
    return cursor->valid != 0;
  };
  bool at_step3 = false;
  // The counter bounds the passes over neighbouring groups, so inconsistent lines cannot keep the
  // loop going.
  for (std::int32_t guard = 0; guard <= line_count(model) + 2 && !at_step3; ++guard) {
    const std::uint32_t k = kind();
    if (k == kKsLineGroup || k == kKsLineFamilyGroup || k == kKsLineSingle || k == kKsLineLink) {
      KsModel_Step(model, cursor, 1);
      if (!cursor->valid) return 0;
      const std::uint32_t n = kind();
      if (is_group_kind(n)) return 1;
      // A sub-header after the group line means the group is open. The cursor is put on the
      // group's link, a kind accepted at the top of the loop, and the next step from there passes
      // the whole block, members included.
      if (n == kKsLineSubHeader) {
        // Past the opened group: from its link line in the parent block.
        const std::int32_t g = KsModel_BlockOf(model, cursor->line);
        *cursor = cursor_on(parent_of_block(model, g));
        continue;
      }
      if (!step_back_to_header()) return 0;
      at_step3 = true;
    } else if (k == kKsLineHeader) {
      KsModel_Step(model, cursor, 1);
      if (!cursor->valid) return 0;
      // The header has no group or single line right after it, so the cursor goes back to the
      // header for the tests below.
      if (!is_match_kind(kind()) || kind() == kKsLineMember) {
        KsModel_Step(model, cursor, -1);
      } else if (KsModel_MatchCategory(model, at(model, cursor->line)) == 2) {
        return 1;
      }
      at_step3 = true;
    } else {
      at_step3 = true;
    }
  }
  if (!cursor->valid) return 0;
  const std::int32_t b = KsModel_BlockOf(model, cursor->line);
  const std::int32_t first = KsModel_BlockFirst(model, b);
  // Applies when the cursor is on the line right after the results heading. The scan runs up from
  // the block's end and stops at the first header or new match. A header met first, other than the
  // cursor's own line, is the destination, since no new match stands below it.
  if (b > 0 && kind_at(model, first) == kKsLineTodoResults && cursor->line == first + 1) {
    for (std::int32_t i = KsModel_BlockLast(model, b); i > first; --i) {
      const std::uint32_t k = kind_at(model, i);
      KsCursor c = cursor_on(i);
      if (k == kKsLineHeader || (is_match_kind(k) && KsModel_IsNew(model, &c))) {
        if (k == kKsLineHeader && i != cursor->line) {
          *cursor = c;
          return 1;
        }
        break;
      }
    }
  }
  if (b <= 0) {
    // The root has no parent block: there is nothing after it.
    *cursor = KsCursor{};
    return 0;
  }
  *cursor = cursor_on(parent_of_block(model, b));
  // Starts from the block's link, so the first step lands beyond its content. Line kinds 1 to 11
  // count as a destination and the others are passed over.
  for (;;) {
    KsModel_Step(model, cursor, 1);
    if (!cursor->valid) return 0;
    const std::uint32_t k = kind();
    if (k >= 1 && k <= 11) return 1;
  }
}

// Scans from the first row in display order. When there is no such line, the cursor comes back
// invalid.
void KsModel_FindResultsTodo(const KsModel* model, KsCursor* out) {
  *out = KsCursor{};
  do {
    KsModel_Step(model, out, 1);
  } while (out->valid && KsModel_LineKind(model, out) != kKsLineTodoResults);
}

// With flag 0 this finds the legend task line itself, otherwise the first legend row of category
// 0. Those rows exist as lines once Expand has opened the legend.
void KsModel_FindLegendTodo(const KsModel* model, KsCursor* out, int flag) {
  *out = KsCursor{};
  for (;;) {
    KsModel_Step(model, out, 1);
    if (!out->valid) return;
    const std::uint32_t k = KsModel_LineKind(model, out);
    if (flag == 0 && k == kKsLineTodoLegend) return;
    if (flag != 0 && k == kKsLineLegend && KsModel_RowCategory(model, out) == 0) return;
  }
}

// Works in one direction for each set: the journal opens a closed legend, and the report closes an
// open one. In other cases nothing changes and 0 is returned, otherwise the change in rows.
std::int32_t KsModel_ToggleLegendTodo(KsModel* model) {
  KsCursor c;
  KsModel_FindLegendTodo(model, &c, 0);
  if (!c.valid) return 0;
  const bool open = is_open(at(model, c.line));
  if (model->setNumber == kKsSetJournal && !open) {
    return KsModel_Expand(model, &c, model->styleSet, model->setNumber);
  }
  if (model->setNumber == kKsSetReport && open) return KsModel_Collapse(model, &c);
  return 0;
}

// ---- Opening and closing.

std::int32_t KsModel_Expand(KsModel* model, KsCursor* cursor, StyleSet style_set,
                            std::uint16_t set_number) {
  // Both values are stored even if nothing opens, and ToggleLegendTodo and ReopenLines pass them
  // on later. The return value is the number of rows gained, 0 when the line cannot be opened or
  // is open already.
  model->styleSet = style_set;
  model->setNumber = set_number;
  if (!cursor->valid || cursor->line < 0 || cursor->line >= line_count(model)) return 0;
  const std::uint32_t k = KsModel_LineKind(model, cursor);
  KsLine* l = at(model, cursor->line);
  if (k == kKsLineDetail || is_open(l)) return 0;
  const std::uint32_t before = model->rowTotal;
  // Opening moves the line into a new block, and tracking takes the caller's cursor along to its
  // new index.
  Track keep(model, &cursor->line);
  switch (k) {
    case kKsLineTodoLegend: {
      l->w[0] |= kKsLineOpen;
      const std::int32_t g = KsModel_NewBlock(model, cursor->line);
      const std::uint32_t rows = KsLegend_RowCount(0);
      for (std::uint32_t i = 0; i < rows; ++i) {
        const std::int32_t r = KsModel_InsertLine(model, kKsLineLegend, g, kNone);
        KsLine* row = at(model, r);
        row->w[1] = i << kKsRowNumberShift;  // category 0
        set_count(row, 1);
      }
      break;
    }
    case kKsLineTodoResults:
      if (KsModel_TodoOf(model, static_cast<std::uint32_t>(cursor->line)) == 0) return 0;
      l->w[0] |= kKsLineOpen;
      KsModel_BuildResults(model, cursor->line, 0, 0, 0, 0);
      break;
    case kKsLineGroup:
    case kKsLineFamilyGroup:
    case kKsLineSingle: {
      std::vector<std::uint32_t> set;
      // The set is made before the line is changed, so a group whose match is gone stays closed
      // and gets no empty block.
      group_set(model, cursor->line, &set);
      if (set.empty()) return 0;  // the match is gone
      KsModel_SortMatches(model, &set);
      // Set before NewBlock, which copies the line into the block. Set afterwards through l, the
      // flag would land on the link.
      l->w[0] |= kKsLineOpen;
      const std::int32_t g = KsModel_NewBlock(model, cursor->line);
      KsModel_InsertLine(model, kKsLineSubHeader, g, kNone);
      // Members are opened at once, so their detail rows show as well. For two members with 3
      // detail rows each, the total grows by 1 for the moved heading, 1 for the sub-header, 2 for
      // the members and 6 for the details: 10 rows.
      for (const std::uint32_t n : set) {
        const std::int32_t r = KsModel_InsertLine(model, kKsLineMember, g, kNone);
        at(model, r)->w[1] = n;
        const int score_class = KsScore_Class(KsScore_FromNibble(KsFile_MatchScore(model->stream, n)));
        // A newly inserted line carries nothing but its kind in w[0], so the class can be put in
        // with OR.
        at(model, r)->w[0] |= static_cast<std::uint32_t>(score_class) << kKsLineValueShift;
        KsCursor member = cursor_on(r);
        KsModel_Expand(model, &member, style_set, set_number);
      }
      break;
    }
    case kKsLineMember: {
      const std::uint32_t n = KsModel_MatchOf(model, static_cast<std::uint32_t>(cursor->line));
      if (n == kKsNoMatch) return 0;
      // Capped to what the count field can hold. The line and the row total must get the same
      // number, because closing subtracts the number read back from the line.
      const std::uint32_t rows = std::min(KsFile_MatchDetailRows(model->stream, n), kKsLineCountMask);
      l = at(model, cursor->line);
      l->w[0] |= kKsLineOpen;
      set_count(l, rows);
      model->rowTotal += rows;
      break;
    }
    case kKsLineCategory:
      if ((l->w[1] & kKsRowAll) != 0) return 0;
      l->w[0] |= kKsLineOpen;
      KsModel_BuildResults(model, cursor->line, 1, 0, (l->w[1] >> kKsRowCategoryShift) & 0x1F,
                           l->w[1] & kKsRowTitle);
      break;
    default:
      return 0;
  }
  // Tracking sets the index to kNone if the line was deleted meanwhile; the whole cursor is then
  // cleared, not only its index.
  if (cursor->line < 0) *cursor = KsCursor{};
  return static_cast<std::int32_t>(model->rowTotal - before);
}

// Closes the line under the cursor and returns the change in rows, 0 or negative. The subtraction
// at the end wraps in unsigned arithmetic and becomes right in the cast: 40 rows before and 35
// after give -5.
std::int32_t KsModel_Collapse(KsModel* model, KsCursor* cursor) {
  if (!cursor->valid || cursor->line < 0 || cursor->line >= line_count(model)) return 0;
  const std::uint32_t before = model->rowTotal;
  std::uint32_t k = KsModel_LineKind(model, cursor);
  // A detail row belongs to its member line, so the member is closed and the cursor goes up to it.
  if (k == kKsLineDetail) {
    cursor->detail = 0;
    k = kKsLineMember;
  }
  KsLine* l = at(model, cursor->line);
  switch (k) {
    case kKsLineTodoLegend:
    case kKsLineTodoCd:
    case kKsLineTodoResults:
    case kKsLineCategory:
      // An opened line is the first content line of its own block, and this test makes sure of it
      // before CloseBlock takes the block away. Index 2 is the root's first line, which has no
      // link to fold back into.
      if (is_open(l) && (l->w[1] & kKsRowAll) == 0 && cursor->line > 2 &&
          KsModel_BlockFirst(model, KsModel_BlockOf(model, cursor->line)) == cursor->line) {
        cursor->line = KsModel_CloseBlock(model, cursor->line);
      }
      break;
    case kKsLineMember:
      if (is_open(l)) {
        close_member(model, cursor->line);
      } else {
        // Closed already: the group it belongs to closes.
        const std::int32_t g = KsModel_BlockOf(model, cursor->line);
        if (g <= 0 || !is_group_kind(kind_at(model, g + 2))) break;
        cursor->line = g + 2;
        cursor->detail = 0;
        return KsModel_Collapse(model, cursor);
      }
      break;
    case kKsLineGroup:
    case kKsLineFamilyGroup:
    case kKsLineSingle:
      if (is_open(l) && cursor->line > 2 &&
          KsModel_BlockFirst(model, KsModel_BlockOf(model, cursor->line)) == cursor->line) {
        const std::int32_t g = cursor->line - 2;
        // Removes the detail rows first, so CloseBlock has just the lines left to count. For a
        // group with two members of 3 details each, 6 rows go here and 4 with the block, the same
        // 10 that Expand added.
        for (std::int32_t i = KsModel_BlockFirst(model, g); i <= KsModel_BlockLast(model, g); ++i) {
          if (kind_at(model, i) == kKsLineMember) close_member(model, i);
        }
        cursor->line = KsModel_CloseBlock(model, cursor->line);
      }
      break;
    default:
      break;
  }
  return static_cast<std::int32_t>(model->rowTotal - before);
}

// Deletes the line under the cursor with what is opened below it, and leaves the cursor on the row
// that follows. If there is none, the cursor becomes invalid.
void KsModel_RemoveLine(KsModel* model, KsCursor* cursor) {
  if (!cursor->valid || cursor->line < 0 || cursor->line >= line_count(model)) return;
  cursor->detail = 0;
  if (is_open(at(model, cursor->line))) {
    const std::uint32_t k = kind_at(model, cursor->line);
    if (k == kKsLineMember) {
      close_member(model, cursor->line);
    } else if (cursor->line > 2 &&
               KsModel_BlockFirst(model, KsModel_BlockOf(model, cursor->line)) == cursor->line) {
      // Whatever kind: a line that heads a block of its own closes with it.
      for (std::int32_t i = cursor->line; i <= KsModel_BlockLast(model, cursor->line - 2); ++i) {
        if (kind_at(model, i) == kKsLineMember) close_member(model, i);
      }
      // The heading is folded back into its parent block before it is deleted. Deleting it inside
      // its own block would leave that block without a heading and its link in place.
      cursor->line = KsModel_CloseBlock(model, cursor->line);
    }
  }
  // Kept in a local because the cursor's own index may be tracked, as it is under SetChecked;
  // DeleteLine would then set it to kNone before settle needs it.
  const std::int32_t line = cursor->line;
  KsModel_DeleteLine(model, line);
  // The cursor stays at the same index: the row after the removed one.
  settle(model, cursor, line, 1);
}

// ---- Check and mark.

int KsModel_SetChecked(KsModel* model, KsCursor* cursor, int state, int alone) {
  if (!cursor->valid || cursor->line < 0 || cursor->line >= line_count(model)) return 0;
  const std::uint32_t k = KsModel_LineKind(model, cursor);
  const bool s = state != 0;
  Track keep(model, &cursor->line);
  int result = 0;
  switch (k) {
    case 1: case 2: case 3: case 6: case 8: {
      const std::uint32_t n = KsModel_TodoOf(model, static_cast<std::uint32_t>(cursor->line));
      if (n == 0) {
        KsModel_RemoveLine(model, cursor);  // the task was deleted elsewhere
        return 2;
      }
      TodoList_SetFlag(&model->todo, n, TODO_DONE, s);
      // The view hides tasks in the new state, so the line goes at once and the cursor moves to
      // the row after it.
      if (!show_flag(model, state)) {
        KsModel_RemoveLine(model, cursor);
        result = 2;
      }
      break;
    }
    case kKsLineGroup:
    case kKsLineFamilyGroup: {
      std::vector<std::uint32_t> set;
      group_set(model, cursor->line, &set);
      KsLine* l = at(model, cursor->line);
      l->w[0] = s ? l->w[0] | kKsLineChecked : l->w[0] & ~kKsLineChecked;
      // Read before the spread, which can remove lines and leave l pointing at another one.
      const bool open = is_open(l);
      result = KsModel_SpreadCheck(model, cursor->line, state, set);
      // An open group has its member lines on show, and these change along with the matches.
      if (result == 0 && open) result = 1;
      if (!alone) {
        for (const std::uint32_t n : set) KsFile_SetMatchChecked(model->stream, n, s);
      }
      break;
    }
    case kKsLineMember: {
      const std::uint32_t n = KsModel_MatchOf(model, static_cast<std::uint32_t>(cursor->line));
      if (n == kKsNoMatch) return 0;
      KsFile_SetMatchChecked(model->stream, n, s);
      // The group's flag follows its members. It is set when the last unchecked match of the set
      // is checked and cleared as soon as one is unchecked: with two of three checked the group
      // stays open to do, and the third completes it.
      std::int32_t group = KsModel_BlockFirst(model, KsModel_BlockOf(model, cursor->line));
      if (!is_group_kind(kind_at(model, group))) break;
      Track keep_group(model, &group);
      std::vector<std::uint32_t> set;
      group_set(model, group, &set);
      KsLine* g = at(model, group);
      const bool was = (g->w[0] & kKsLineChecked) != 0;
      int changed = 0;
      if (s && !was) {
        const bool all = std::all_of(set.begin(), set.end(), [&](std::uint32_t m) {
          return KsFile_MatchChecked(model->stream, m);
        });
        if (all) {
          g->w[0] |= kKsLineChecked;
          changed = 1;
        }
      } else if (!s && was) {
        g->w[0] &= ~kKsLineChecked;
        changed = 1;
      }
      // Passes on the group's resulting state, not the member's. Checking one member of several
      // spreads "unchecked" to the equal groups, because their set is not done either.
      const int now = (at(model, group)->w[0] & kKsLineChecked) != 0;
      result = std::max(changed, KsModel_SpreadCheck(model, group, now, set));
      break;
    }
    case kKsLineSingle: {
      const std::uint32_t n = KsModel_MatchOf(model, static_cast<std::uint32_t>(cursor->line));
      if (n == kKsNoMatch) return 0;
      KsFile_SetMatchChecked(model->stream, n, s);
      std::vector<std::uint32_t> set;
      result = KsModel_SpreadCheck(model, cursor->line, state, set);
      break;
    }
    default:
      return 0;
  }
  if (cursor->line < 0) *cursor = KsCursor{};
  return result;
}

int KsModel_SpreadCheck(KsModel* model, std::int32_t line, int state,
                        const std::vector<std::uint32_t>& set) {
  // Brings other lines that stand for the same thing to the given state. It calls SetChecked,
  // which calls this again; the flag makes that inner call return 0, so two equal lines do not set
  // each other without end.
  if (spreading || line < 0 || line >= line_count(model)) return 0;
  const std::uint32_t n = KsModel_MatchOf(model, static_cast<std::uint32_t>(line));
  if (n == kKsNoMatch) return 0;
  spreading = true;
  struct Reset {
    // Clears the flag on leaving the function by whatever path, so a later spread is not blocked.
    ~Reset() { spreading = false; }
  } reset;
  const std::uint32_t k = kind_at(model, line);
  const std::uint32_t volume = KsFile_MatchVolume(model->stream, n);
  KsCursor probe = cursor_on(line);
  const std::uint32_t record = KsModel_LineRecord(model, &probe);
  std::vector<std::uint32_t> key_set = set;
  if (k == kKsLineFamilyGroup && key_set.empty()) KsModel_MatchSet(model, n, &key_set);
  int result = 0;
  // Lines removed before this one change its index, and the loop compares with it to leave the
  // starting line alone.
  Track keep_line(model, &line);
  // Runs from the end, so a removal shifts lines that have been visited already. Removing an open
  // group can take a whole block out at once, and the index is then brought back to the last line
  // left.
  for (std::int32_t i = line_count(model) - 1; i >= 1; --i) {
    if (i >= line_count(model)) i = line_count(model) - 1;
    if (i == line || kind_at(model, i) != k) continue;
    const std::uint32_t m = KsModel_MatchOf(model, static_cast<std::uint32_t>(i));
    if (m == kKsNoMatch || KsFile_MatchVolume(model->stream, m) != volume) continue;
    bool same;
    // What counts as the same depends on the kind: the same record for a record group, a match
    // within the family's set for a family group, and the identical match for a single line. The
    // volume has been compared already, and the score class plays no part.
    if (k == kKsLineGroup) {
      KsCursor c = cursor_on(i);
      same = KsModel_LineRecord(model, &c) == record;
    } else if (k == kKsLineFamilyGroup) {
      same = KsModel_InSet(key_set, m);
    } else {
      same = m == n;
    }
    if (!same) continue;
    KsCursor other = cursor_on(i);
    // Passes "alone", so an equal group changes just its line flag; the matches are written by the
    // call that started the spread.
    KsModel_SetChecked(model, &other, state, 1);
    result = std::max(result, 1);
    if (!show_flag(model, state) && other.valid) {
      KsModel_RemoveLine(model, &other);
      result = 2;
    }
  }
  return result;
}

int KsModel_SetMarked(KsModel* model, KsCursor* cursor, int state) {
  if (!cursor->valid || cursor->line < 0 || cursor->line >= line_count(model)) return 0;
  std::int32_t line = cursor->line;
  std::uint32_t k = kind_at(model, line);
  const bool m = state != 0;
  // A mark belongs to the group, so marking a member marks the heading of its block. The return
  // value tells whether that heading is open, not whether something was marked.
  if (k == kKsLineMember) {
    line = KsModel_BlockFirst(model, KsModel_BlockOf(model, line));
    k = kind_at(model, line);
  }
  KsLine* l = at(model, line);
  if (k == kKsLineSingle) {
    const std::uint32_t n = KsModel_MatchOf(model, static_cast<std::uint32_t>(line));
    if (n == kKsNoMatch) return 0;
    KsFile_SetMatchMarked(model->stream, n, m);
  } else if (k == kKsLineGroup || k == kKsLineFamilyGroup) {
    std::vector<std::uint32_t> set;
    group_set(model, line, &set);
    l = at(model, line);
    l->w[0] = m ? l->w[0] | kKsLineMarked : l->w[0] & ~kKsLineMarked;
    for (const std::uint32_t n : set) KsFile_SetMatchMarked(model->stream, n, m);
  } else {
    return 0;
  }
  return is_open(at(model, line)) ? 1 : 0;
}

// ---- Match sets.

void KsModel_MatchSet(KsModel* model, std::uint32_t match, std::vector<std::uint32_t>* out) {
  out->clear();
  if (model->stream == nullptr) return;
  out->push_back(match);
  const std::uint32_t volume = KsFile_MatchVolume(model->stream, match);
  const bool family = model->volumes != nullptr && volume >= 1 &&
                      volume <= KsVol_Count(model->volumes) && KsVol_Flag7(model->volumes, volume);
  // The set grows while it is walked, so spouses of spouses come in too: if A is married to B and
  // B also to C, A brings in B and B then brings in C. It is read by index because push_back may
  // move the vector's storage.
  for (std::size_t i = 0; family && i < out->size(); ++i) {
    const std::uint32_t ind = KsFile_MatchIndividual(model->stream, (*out)[i]);
    if (ind == 0) continue;
    const std::uint32_t marriages = Ind_GetMarriageCount(model->file, ind);
    for (std::uint32_t j = 0; j < marriages; ++j) {
      const std::uint32_t mrg = Ind_GetMarriage(model->file, ind, j);
      if (mrg == 0) continue;
      const std::uint32_t spouse = Mrg_GetSpouseOf(model->file, ind, mrg);
      if (spouse == 0) continue;
      // The spouse's first match in the volume, whatever its record.
      const std::int32_t e = KsFile_FindInd(model->stream, spouse, nullptr);
      if (e < 0) continue;
      const std::uint32_t n =
          KsFile_LocateMatch(model->stream, static_cast<std::uint32_t>(e), volume, 0, 0, 1);
      // The test for matches already present stops the walk from going round between two partners.
      if (n != kKsNoMatch && !KsModel_InSet(*out, n)) out->push_back(n);
    }
  }
  KsModel_SortMatches(model, out);
}

// Finds the matches of a volume that share a record and a score class by reading the packed words
// directly. A match number is the index of its word in the buffer. In volumes without record ids a
// match counts as record 0.
void KsModel_KeySet(KsModel* model, std::uint32_t volume, std::uint32_t record, std::uint32_t,
                    int score_class, std::vector<std::uint32_t>* out) {
  out->clear();
  KsFile* ks = model->stream;
  if (ks == nullptr) return;
  const bool records = model->volumes != nullptr && volume >= 1 &&
                       volume <= KsVol_Count(model->volumes) &&
                       KsVol_FlagRecordIds(model->volumes, volume);
  // The entries' runs walked in place: a class is a range of score nibbles.
  bool nibble_class[16];
  for (std::uint32_t v = 0; v < 16; ++v) {
    nibble_class[v] = KsScore_Class(KsScore_FromNibble(v)) == score_class;
  }
  // Straight over the entry array and the word buffer: a group of a large report walks every
  // match, so no call per word. Each entry's run lies within the buffer (checked on loading).
  if (ks->count == 0 || HugeBuf_Length(&ks->words.data) == 0) return;
  const KsIndEntry* entries = KsFile_Entry(ks, 0);
  const std::uint32_t total = HugeBuf_Length(&ks->words.data) / 4;
  const auto* words = reinterpret_cast<const std::uint32_t*>(HugeBuf_Ptr(&ks->words.data, 0));
  for (std::uint32_t e = 0; e < ks->count; ++e) {
    const KsIndEntry& entry = entries[e];
    if (entry.word_offset == kKsPackNoSpace) continue;
    // A run holds the match words and then their record ids. With byte offset 40, 5 words and 2 of
    // them ids, the matches are words 10 to 12 and the ids 13 and 14; match 12 has no id and
    // counts as record 0.
    const std::uint32_t first = entry.word_offset / 4;
    const std::uint32_t matches = entry.word_count - entry.record_count;
    // Added in 64 bits, so a large offset cannot wrap round and appear to fit the buffer.
    if (std::uint64_t{first} + entry.word_count > total) continue;
    for (std::uint32_t k = 0; k < matches; ++k) {
      const std::uint32_t word = words[first + k];
      if ((word & kKsWordVolume) != volume) continue;
      if (!nibble_class[(word >> kKsWordScoreShift) & 0xF]) continue;
      const std::uint32_t id = records && k < entry.record_count ? words[first + matches + k] : 0;
      if (id == record) out->push_back(first + k);
    }
  }
  KsModel_SortMatches(model, out);
}

// New matches come first, then higher numbers before lower: with 4 new and 7 and 9 not, the order
// is 4, 9, 7. Two matches are equal only if they are the same number, so sorting gives one
// definite order.
int KsModel_CompareMatches(const KsModel* model, std::uint32_t a, std::uint32_t b) {
  const bool na = KsFile_MatchIsNew(model->stream, a);
  const bool nb = KsFile_MatchIsNew(model->stream, b);
  if (na != nb) return na ? -1 : 1;
  return a > b ? -1 : a < b ? 1 : 0;
}

void KsModel_SortMatches(const KsModel* model, std::vector<std::uint32_t>* set) {
  std::sort(set->begin(), set->end(), [model](std::uint32_t a, std::uint32_t b) {
    return KsModel_CompareMatches(model, a, b) < 0;
  });
}

bool KsModel_InSet(const std::vector<std::uint32_t>& set, std::uint32_t match) {
  return std::find(set.begin(), set.end(), match) != set.end();
}

// Returns the individual with the earliest known birth date in the set, or 0 for an empty set.
// With pass_over_user set, the individual named in the current style set is left out, unless the
// set holds nothing but that one match.
std::uint32_t KsModel_EarliestOfSet(KsModel* model, const std::vector<std::uint32_t>& set,
                                    int pass_over_user) {
  if (set.empty() || model->stream == nullptr) return 0;
  std::uint32_t user = 0;
  if (pass_over_user) {
    const StyleSet own = Style_GetSet(model->file, kStyleSetCurrent);
    user = own != 0 ? Style_GetValue(model->file, own, 0, 0, kStyleKeyViewIndividual) : 0;
  }
  std::size_t start = 0;
  std::uint32_t best = KsFile_MatchIndividual(model->stream, set[0]);
  if (user != 0 && best == user && set.size() > 1) {
    start = 1;
    best = KsFile_MatchIndividual(model->stream, set[1]);
  }
  // An unknown birth date says nothing of who came first: a dated individual takes the place
  // of an undated one, and an undated one never takes a place.
  PackedDate best_date = Ind_GetFactDateEx(model->file, best, IND_DATE_0, 0);
  for (std::size_t i = start + 1; i < set.size(); ++i) {
    const std::uint32_t ind = KsFile_MatchIndividual(model->stream, set[i]);
    if (ind == 0 || (user != 0 && ind == user)) continue;
    const PackedDate date = Ind_GetFactDateEx(model->file, ind, IND_DATE_0, 0);
    if (date_low(date) == kDateEmptyLow) continue;
    // On equal dates the one met first stays, so the order of the set decides.
    if (date_low(best_date) == kDateEmptyLow || DateCompare(best_date, date) == 1) {
      best = ind;
      best_date = date;
    }
  }
  return best;
}

std::uint32_t KsModel_GroupPerson(KsModel* model, const KsCursor* cursor, int pass_over_user) {
  if (cursor->line < 0 ||
      KsModel_MatchOf(model, static_cast<std::uint32_t>(cursor->line)) == kKsNoMatch) {
    return 0;
  }
  std::vector<std::uint32_t> set;
  KsModel_KeySet(model, KsModel_LineVolume(model, cursor), KsModel_LineRecord(model, cursor), 0,
                 KsModel_LineScoreClass(model, cursor), &set);
  return KsModel_EarliestOfSet(model, set, pass_over_user);
}

// ---- Position keeping.

const KsPosition* KsModel_PositionOf(const KsModel* model, const KsCursor* cursor) {
  // Describes a row by content instead of index, so it can be found after a rebuild: w[0] holds
  // kind and detail row, w[1] the value of the outermost line, w[2] the match or the summary mark,
  // w[4] the category row. An invalid cursor or a legend row gives an empty record, which finds
  // nothing.
  shared_position = KsPosition{};
  if (!cursor->valid || cursor->line < 0 || cursor->line >= line_count(model)) {
    return &shared_position;
  }
  std::int32_t anchor = cursor->line;
  std::uint32_t detail = cursor->detail;
  std::uint32_t k = KsModel_LineKind(model, cursor);
  if (k == kKsLineLegend) return &shared_position;
  // A row inside an opened group (a member, its detail rows, the sub-header) is found again as
  // the group line: the members come back when the group is opened again.
  if (k == kKsLineMember || k == kKsLineDetail || k == kKsLineSubHeader) {
    const std::int32_t g = KsModel_BlockOf(model, anchor);
    if (g > 0 && is_group_kind(kind_at(model, g + 2))) {
      anchor = g + 2;
      detail = 0;
      k = kind_at(model, anchor);
    }
  }
  KsPosition& p = shared_position;
  p.w[0] = (k & kKsLineKindMask) | detail << 5;
  p.w[4] = 8 << kKsRowCategoryShift;
  auto first_of_link_block = [&](std::int32_t block) {
    // The first content line of the block that holds the link standing for `block`.
    const std::int32_t link = parent_of_block(model, block);
    return KsModel_BlockFirst(model, KsModel_BlockOf(model, link));
  };
  if (k == kKsLineCategory) {
    p.w[4] = at(model, anchor)->w[1] & 0x3F;
    p.w[2] = kKsSummaryRef;
    const std::int32_t b = KsModel_BlockOf(model, anchor);
    // An opened category row heads its own block, so its results heading has to be reached through
    // the link. A closed one lies in the same block as that heading.
    if (b > 0 && KsModel_BlockFirst(model, b) == anchor && is_open(at(model, anchor))) {
      anchor = first_of_link_block(b);
    } else {
      anchor = KsModel_BlockFirst(model, b);
    }
  } else if (is_group_kind(k)) {
    p.w[2] = at(model, anchor)->w[1];
    std::int32_t b = KsModel_BlockOf(model, anchor);
    // An opened group is the first line of its own block. Stepping out to its link comes first,
    // because the test for a category row below would otherwise look at the group itself.
    if (is_open(at(model, anchor)) && b > 0 && KsModel_BlockFirst(model, b) == anchor) {
      anchor = parent_of_block(model, b);
      b = KsModel_BlockOf(model, anchor);
    }
    const std::int32_t row = KsModel_BlockFirst(model, b);
    if (b > 0 && kind_at(model, row) == kKsLineCategory) {
      p.w[4] = at(model, row)->w[1] & 0x3F;
      anchor = first_of_link_block(b);
    } else {
      anchor = row;
    }
  }
  p.w[1] = at(model, anchor)->w[1];
  return &p;
}

namespace {

// The match lines of category blocks by match, made once a block while a list of positions is
// reopened: opening appends blocks and leaves the lines before them where they are, so an index
// stays good for the whole list (a line opened since stands as a link to its block).
using BlockIndex = std::unordered_map<std::int32_t, std::unordered_map<std::uint32_t, std::int32_t>>;

void find_position(const KsModel* model, const KsPosition* position, KsCursor* out,
                   BlockIndex* index);

}  // namespace

void KsModel_FindPosition(const KsModel* model, const KsPosition* position, KsCursor* out) {
  find_position(model, position, out, nullptr);
}

namespace {

void find_position(const KsModel* model, const KsPosition* position, KsCursor* out,
                   BlockIndex* index) {
  *out = KsCursor{};
  const std::uint32_t kind = position->w[0] & kKsLineKindMask;
  if (kind == 0 || !KsModel_HasLines(model)) return;
  std::int32_t found = kNone;
  // Goes inwards one level at a time: the line in the root block with the stored value, then its
  // category row, then the group below that row. The outer levels must be open, otherwise the
  // cursor stays invalid.
  for (std::int32_t l = KsModel_BlockNext(model, 0, kNone); l >= 0; l = KsModel_BlockNext(model, 0, l)) {
    if (at(model, l)->w[1] == position->w[1]) {
      found = l;
      break;
    }
  }
  if (found < 0) return;
  // The position was the outer line itself, so no inner level is searched.
  if (kind_at(model, found) == kind) {
    *out = cursor_on(found);
    out->detail = position->w[0] >> 5;
    return;
  }
  if (!is_open(at(model, found))) return;
  const std::uint32_t category = position->w[4] & 0x3F;
  auto row_in = [&](std::int32_t line) {
    const std::int32_t b = KsModel_BlockOf(model, line);
    for (std::int32_t l = KsModel_BlockNext(model, b, kNone); l >= 0; l = KsModel_BlockNext(model, b, l)) {
      if (kind_at(model, l) == kKsLineCategory && (at(model, l)->w[1] & 0x3F) == category) return l;
    }
    return kNone;
  };
  const std::int32_t row = row_in(found);
  if (row >= 0 && position->w[2] == kKsSummaryRef) {
    *out = cursor_on(row);
    out->detail = position->w[0] >> 5;
    return;
  }
  if (row < 0 || !is_open(at(model, row))) return;
  // The opened category row is the first content line of its block, so the head lies two lines
  // before it.
  const std::int32_t b = row - 2;
  if (b <= 0 || kind_at(model, b) != kKsLineHead) return;
  if (index != nullptr) {
    auto [it, made] = index->try_emplace(b);
    if (made) {
      for (std::int32_t l = KsModel_BlockFirst(model, b); l <= KsModel_BlockLast(model, b); ++l) {
        // emplace keeps the first line stored for a match, the same one that the plain search
        // further down would return.
        if (is_group_kind(kind_at(model, l))) it->second.emplace(at(model, l)->w[1], l);
      }
    }
    const auto found_line = it->second.find(position->w[2]);
    if (found_line == it->second.end()) return;
    std::int32_t l = found_line->second;
    // The group was opened after the index was made. Its line is now a link, and the heading lies
    // two lines after the head it points to.
    if (kind_at(model, l) == kKsLineLink) l = KsModel_LinkTarget(model, l) + 2;
    if (is_group_kind(kind_at(model, l)) && at(model, l)->w[1] == position->w[2]) {
      *out = cursor_on(l);
    }
    return;
  }
  for (std::int32_t l = KsModel_BlockNext(model, b, kNone); l >= 0; l = KsModel_BlockNext(model, b, l)) {
    if (is_group_kind(kind_at(model, l)) && at(model, l)->w[1] == position->w[2]) {
      *out = cursor_on(l);
      return;
    }
  }
}

}  // namespace

// Appends to the list without clearing it. Members are left out because opening their group opens
// them again. Blocks are appended after the line they belong to, so outer lines come before the
// inner ones.
void KsModel_OpenLines(const KsModel* model, std::vector<KsPosition>* out) {
  for (std::int32_t i = 0; i < line_count(model); ++i) {
    const KsLine* l = at(model, i);
    const std::uint32_t k = l->w[0] & kKsLineKindMask;
    if (!is_open(l) || k == kKsLineMember || k == kKsLineSubHeader || k == kKsLineDetail ||
        k == kKsLineLegend || k == kKsLineLink) {
      continue;
    }
    const KsCursor c = cursor_on(i);
    // Copies the record, since the next turn of the loop overwrites the shared one.
    out->push_back(*KsModel_PositionOf(model, &c));
  }
}

// Needs the order that OpenLines gives: an inner position can be found only once the lines around
// it are open. Positions whose line no longer exists are passed over.
void KsModel_ReopenLines(KsModel* model, const std::vector<KsPosition>& list) {
  BlockIndex index;
  for (const KsPosition& p : list) {
    KsCursor c;
    find_position(model, &p, &c, &index);
    if (c.valid) KsModel_Expand(model, &c, model->styleSet, model->setNumber);
  }
}
