/*
 * Lets the user settle merges pair by pair in two modal dialogs, one for individuals and one for
 * master sources. Both work alike: a state struct on the caller's stack is handed to the dialog
 * through the init parameter, stored in the window, and points at one live entry of a match list
 * in the MergeContext. Showing a pair fills comparison panels with rows, radio clicks change the
 * rows' choices, and a merge button applies those choices, writes the decision into the entry's
 * flags and moves on to the next live entry. The dialog ends when no entry is left or the user
 * leaves, and parent relations are settled after the individuals' dialog has closed.
 */
#include "app/exchange/merge/compare_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/exchange/merge/compare_panel.h"
#include "app/exchange/merge/compare_rows.h"
#include "app/exchange/merge/compare_text.h"
#include "app/exchange/merge/match_score.h"
#include "app/exchange/merge/merge_context.h"
#include "app/exchange/merge/merge_pass.h"
#include "app/exchange/merge/record_merge.h"
#include "app/familypage/relation_dialogs.h"
#include "app/names/master_source.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/button.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kIdColumnLeft = 1001;
constexpr int kIdColumnRight = 1002;
constexpr int kIdMerge = 1003;
constexpr int kIdSkip = 1004;       // the source dialog: Don't merge
constexpr int kIdMergeNext = 1005;  // the source dialog: Stop merging
constexpr int kIdExplanation = 1006;
constexpr int kIdBar = 1007;
constexpr int kIdInstruction = 1008;
constexpr int kIdLowerBar = 1009;
constexpr int kLabelValueFace = 249;

// The tag tells the two state structs apart: the lookup functions compare it before they hand out
// the pointer stored in the window.
constexpr std::uint16_t kMergeDlgTag = 0x444D;
constexpr std::uint16_t kSrcDlgTag = 0x534D;

// Gives a control's rectangle in the dialog's client coordinates, which the panel layout and
// painting use. A control the template lacks gives an all-zero rectangle.
RECT child_rect(HWND dialog, int id) {
  RECT rect{};
  HWND child = GetDlgItem(dialog, id);
  if (child == nullptr) return rect;
  GetWindowRect(child, &rect);
  // GetWindowRect answers in screen coordinates, so both corners are mapped from the screen (the
  // null window) to the dialog.
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  MapWindowPoints(nullptr, dialog, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// The bold value font and the gray pen, made for one run and freed however it ends.
struct DrawTools {
  HFONT font = nullptr;
  HPEN pen = nullptr;
  explicit DrawTools(HWND owner) {
    HDC dc = GetDC(owner);
    const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc != nullptr) ReleaseDC(owner, dc);
    // Eight points converted to pixels, with 36 added to round to the nearest: at 96 dpi (768 +
    // 36) / 72 gives 11. The minus sign asks for that character height rather than a cell height,
    // and 700 is the bold weight.
    font = CreateFont(-((8 * dpi + 36) / 72), 0, 0, 0, 700, 0, 0, 0, 1, 0, 0, 0, 0,
                      Label(kLabelValueFace));
    pen = CreatePen(PS_SOLID, 1, kCompareSeparatorColor);
  }
  ~DrawTools() {
    if (font != nullptr) DeleteObject(font);
    if (pen != nullptr) DeleteObject(pen);
  }
  // Copying is ruled out because two owners would delete the same font and pen twice.
  DrawTools(const DrawTools&) = delete;
  DrawTools& operator=(const DrawTools&) = delete;
};

// Measures the font by selecting it into the dialog's DC, and puts the old font back before the DC
// is released. Without a DC the answer is 13, and a measured height is raised to at least 1.
int line_height_of(HWND dialog, HFONT font) {
  HDC dc = GetDC(dialog);
  if (dc == nullptr) return 13;
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return std::max(1, int(metrics.tmHeight + metrics.tmExternalLeading));
}

// The wait cursor over a merge step, put back however the step ends.
class WaitCursor {
 public:
  WaitCursor() { Cursor_Set(LoadCursor(nullptr, IDC_WAIT)); }
  ~WaitCursor() { Cursor_Restore(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Draws the rule 5 pixels in from the panel's left edge and stops 5 pixels short of the scroll
// bar's strip on the right. The pen is deselected again because DrawTools deletes it later, and a
// pen still selected in a DC must not be deleted.
void paint_heading_line(HDC dc, const ComparePanel& panel, HPEN pen, int y) {
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, panel.area.left + 5, y, nullptr);
  LineTo(dc, panel.area.right - ComparePanel_BarWidth() - 5, y);
  SelectObject(dc, old);
}

// ---- Two individuals.

struct MergeDlgState {
  std::uint16_t size = 104;
  std::uint16_t tag = kMergeDlgTag;
  HWND window = nullptr;
  MergeContext* context = nullptr;
  // Index of the shown pair in the likely list. It is how the decision finds its way back to the
  // entry, so flags have to be written before next_pair moves it.
  std::uint32_t position = 0;
  // The individual merged away, shown in the left column; the next field is the one that is kept,
  // shown on the right.
  std::uint32_t b = 0;
  std::uint32_t a = 0;
  ComparePanel panel;
  // Marriages to merge that have no rows in the panel; merge_pair handles them without choices.
  std::vector<MergePlainMarriages> plain;
  int caption_line_y = 0;
  HPEN pen = nullptr;
  std::uint32_t buttons = 0;
};

// Null until WM_INITDIALOG has stored the pointer and again after WM_DESTROY has cleared it, so
// the message handlers test it before use.
MergeDlgState* ind_state(HWND dialog) {
  auto* state = reinterpret_cast<MergeDlgState*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return state != nullptr && state->tag == kMergeDlgTag ? state : nullptr;
}

MatchList* likely(MergeDlgState* state) { return MergeContext_List(state->context, kMergeLikely); }

// The first live pair at or after position that may be merged; false when none is left.
bool next_pair(MergeDlgState* state, std::uint32_t from) {
  MatchList* list = likely(state);
  for (std::uint32_t n = from; n < MatchList_Count(list); ++n) {
    MatchEntry entry{};
    // Entries that were cleared keep their index but give 0 here, so they are stepped over rather
    // than ending the search.
    if (MatchList_Get(list, n, &entry) == 0) continue;
    // A zero answer rules the pair out of merging. The state is written only for a pair that
    // passes both tests, so a failed search leaves the previous pair in place.
    if (Match_NotRelated(state->context, entry.first, entry.second) == 0) continue;
    state->position = n;
    state->a = entry.first;
    state->b = entry.second;
    return true;
  }
  return false;
}

// Replaces the panel's rows with those of the state's current pair. It needs state->window and
// both record numbers set, so it runs after init_ind has stored the window and next_pair has
// chosen the pair.
void load_pair(MergeDlgState* state) {
  ComparePanel_Clear(&state->panel);
  FamilyFile* file = state->context->file;
  MergeRowSet set = MergeDlg_BuildRows(file, state->b, state->a);
  state->panel.rows = std::move(set.rows);
  state->plain = std::move(set.plain);
  ComparePanel_Load(state->window, &state->panel);
}

// Applies the shown pair in a fixed order: marriages without rows, marriages with rows, then the
// individuals themselves. Only afterwards are the entry's flags written, the kept person's facts
// sorted, the relatives scored again and the merged-away number replaced in the lists. The rows
// were built before any of this, so they describe the state before the merge.
void merge_pair(MergeDlgState* state) {
  WaitCursor wait;
  MergeContext* context = state->context;
  FamilyFile* file = context->file;
  // A list holding just the blank end entry, meaning that no choices were made.
  const FactPair none[] = {FactPair{}};
  for (const MergePlainMarriages& pair : state->plain) {
    Merge_Marriages(context->owner, context->fileState, file, pair.left, pair.right, none, 0);
    Fact_SortMrgFacts(file, pair.right);
  }
  const std::vector<MergeRow>& rows = state->panel.rows;
  // Individual rows are passed over here and handled after the loop. A marriage row starts a
  // group: MergeDlg_MrgChoices collects its choices and sets end to the row after it, so a group
  // in rows 2 to 4 continues at row 5. The loop relies on end coming back greater than n.
  for (std::size_t n = 0; n < rows.size();) {
    if (rows[n].kind != kRowMrgChoice && rows[n].kind != kRowMrgInfo) {
      ++n;
      continue;
    }
    std::size_t end = n;
    const std::vector<FactPair> choices = MergeDlg_MrgChoices(rows, n, &end);
    Merge_Marriages(context->owner, context->fileState, file, rows[n].left_record,
                    rows[n].right_record, choices.data(), 0);
    Fact_SortMrgFacts(file, rows[n].right_record);
    n = end;
  }
  const std::vector<FactPair> choices = MergeDlg_IndChoices(rows);
  const std::uint32_t flags =
      Merge_Individuals(context->owner, context, state->b, state->a, choices.data(), 0);
  MatchList* list = likely(state);
  MatchEntry entry{};
  if (MatchList_Get(list, state->position, &entry) != 0) {
    // Bits are added to the word, so marks already on the entry survive, together with those the
    // merge returned.
    entry.flags |= flags | kMatchMerged;
    MatchList_Set(list, state->position, &entry);
  }
  Fact_SortIndFacts(file, state->a);
  Merge_RescoreRelatives(context, state->a, nullptr);
  Merge_RenameInLists(context, state->b, state->a);
}

void init_ind(HWND dialog, MergeDlgState* state, HFONT font) {
  state->window = dialog;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(state));
  RECT client{};
  GetClientRect(dialog, &client);
  const RECT left = child_rect(dialog, kIdColumnLeft);
  const RECT right = child_rect(dialog, kIdColumnRight);
  const RECT merge = child_rect(dialog, kIdMerge);
  const RECT explanation = child_rect(dialog, kIdExplanation);
  ComparePanel& panel = state->panel;
  // The panel fills the space between the column headings and the buttons. With the Merge button's
  // top at 300, the panel ends at 288.
  panel.area = RECT{client.left + 5, left.bottom + 5, client.right - 5, merge.top - 7 - 5};
  panel.font = font;
  panel.line_height = line_height_of(dialog, font);
  panel.label_x = panel.area.left + 5;
  panel.left_x = left.left;
  panel.right_x = right.left;
  panel.bar_id = kIdBar;
  state->caption_line_y = (explanation.bottom + left.top) / 2;
  FamilyFile* file = state->context->file;
  // Serves label and value columns alike: a negative which asks for the label, other values for a
  // record's text. The record numbers are read through state at each call, so the same callback
  // stays right when the dialog moves to another pair.
  panel.text = [state, file](const MergeRow& row, std::size_t n, int which) {
    if (which < 0) {
      // True where a run of rows with the same code and kind begins. For three rows of one kind
      // with codes 5, 5 and 7 it is true, false, true.
      const bool first = n == 0 || state->panel.rows[n - 1].code != row.code ||
                         state->panel.rows[n - 1].kind != row.kind;
      return MergeDlg_RowLabel(file, row, first);
    }
    return MergeDlg_RowText(file, state->b, state->a, row, which);
  };
  EnableWindow(GetDlgItem(dialog, kIdMerge), (state->buttons & kCompareButtonMerge) != 0);
  EnableWindow(GetDlgItem(dialog, kIdMergeNext), (state->buttons & kCompareButtonMergeNext) != 0);
  EnableWindow(GetDlgItem(dialog, kIdSkip), (state->buttons & kCompareButtonSkip) != 0);
  load_pair(state);
}

LRESULT merge_ind_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  MergeDlgState* state = ind_state(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      // The window holds no state yet at this point, so it comes from the init parameter that
      // run_ind_dialog passed to the box.
      auto* init = reinterpret_cast<MergeDlgState*>(lparam);
      init_ind(dialog, init, init->panel.font);
      return TRUE;
    }
    case WM_VSCROLL:
      if (state != nullptr) {
        ComparePanel_Scroll(dialog, &state->panel, LOWORD(wparam), short(HIWORD(wparam)));
      }
      return 0;
    case WM_PAINT:
      if (state != nullptr) {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(dialog, &paint);
        SetBkMode(dc, TRANSPARENT);
        paint_heading_line(dc, state->panel, state->pen, state->caption_line_y);
        ComparePanel_Paint(dc, state->panel, state->pen);
        EndPaint(dialog, &paint);
        return 0;
      }
      break;
    case WM_COMMAND: {
      if (state == nullptr) break;
      const int id = LOWORD(wparam);
      // The panel is offered the click first, by control handle; the button ids are looked at only
      // if it does not take it.
      if (ComparePanel_Click(&state->panel, reinterpret_cast<HWND>(lparam))) return 0;
      // Both buttons merge the shown pair. Merge then goes on to the next live pair and closes the
      // dialog when there is none, while the other button closes it at once, with a result that
      // sends the caller to its own next pair.
      if (id == kIdMerge || id == kIdMergeNext) {
        merge_pair(state);
        if (id == kIdMerge && next_pair(state, state->position + 1)) {
          load_pair(state);
        } else {
          EndDialog(dialog, id == kIdMerge ? kCompareMerged : kCompareMergedNext);
        }
        return 0;
      }
      if (id == kIdSkip) {
        // The entry is read, marked and written back, since the list hands out a copy. The mark
        // goes on before next_pair changes the position.
        MatchEntry entry{};
        if (MatchList_Get(likely(state), state->position, &entry) != 0) {
          entry.flags |= kMatchSkipped;
          MatchList_Set(likely(state), state->position, &entry);
        }
        if (next_pair(state, state->position + 1)) {
          load_pair(state);
        } else {
          // The result describes the last decision only; what happened to earlier pairs is in
          // their flags.
          EndDialog(dialog, kCompareSkipped);
        }
        return 0;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, kCompareCancelled);
        return 0;
      }
      break;
    }
    case WM_DESTROY:
      if (state != nullptr) {
        ComparePanel_Clear(&state->panel);
        // The state belongs to the caller and outlives the window, but messages arriving after
        // this one must find no state.
        SetWindowLongPtr(dialog, kGvxDlgUserOffset, 0);
      }
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// Runs the dialog over the context's likely pairs.
int run_ind_dialog(MergeContext* context, std::uint32_t buttons) {
  MatchList* pairs = MergeContext_List(context, kMergeLikely);
  // Only when both the likely and the exact list are empty is the run answered as skipped. An
  // empty likely list beside a filled exact list goes on to the search below.
  if (MatchList_Count(pairs) == 0 &&
      MatchList_Count(MergeContext_List(context, kMergeExact)) == 0) {
    return kCompareSkipped;
  }
  MergeDlgState state;
  state.context = context;
  state.buttons = buttons;
  // With no pair that may be merged, the dialog is not shown. The result is the same as after a
  // merge, so the rejected bit on the first entry is what tells the two apart.
  if (!next_pair(&state, 0)) {
    MatchEntry entry{};
    if (MatchList_Get(pairs, 0, &entry) != 0) {
      entry.flags |= kMatchRejected;
      MatchList_Set(pairs, 0, &entry);
    }
    return kCompareMerged;
  }
  // Font and pen must outlive the modal box, whose panels and painting use them, so they are
  // released when this function returns.
  DrawTools tools(context->owner);
  state.panel.font = tools.font;
  state.pen = tools.pen;
  const char* name = context->appendBase == 0 ? "GVXDlgMergeInd" : "GVXDlgMergeFile";
  const INT_PTR result =
      GvxDlg_Box(name, context->owner, merge_ind_proc, nullptr, reinterpret_cast<LPARAM>(&state));
  ComparePanel_Clear(&state.panel);
  return int(result);
}

// ---- Parent relations left to settle.

void fix_parent_links(MergeContext* context, std::uint32_t a) {
  MatchList* choices = MergeContext_List(context, kMergeParentChoices);
  FamilyFile* file = context->file;
  for (std::uint32_t n = 0; n < MatchList_Count(choices); ++n) {
    MatchEntry entry{};
    if (MatchList_Get(choices, n, &entry) == 0) continue;
    const std::uint32_t parent = entry.first;
    const std::uint32_t count = Ind_GetParentsCount(file, a);
    // Parent links are numbered from 1, so the loop runs up to and including count.
    for (std::uint32_t i = 1; i <= count; ++i) {
      ParentLink link = Ind_GetParentLink(file, a, i);
      const bool father = Mrg_GetHusband(file, link.mrg) == parent;
      const bool mother = Mrg_GetWife(file, link.mrg) == parent;
      // The entry's parent may be either partner of the marriage. A link whose relation is not 0
      // is left as it stands.
      if (!((father || mother) && link.relation == 0)) continue;
      // Later entries naming the same father or mother are settled by this one.
      for (std::uint32_t m = n + 1; m < MatchList_Count(choices); ++m) {
        MatchEntry later{};
        if (MatchList_Get(choices, m, &later) != 0 && later.first == parent) {
          MatchList_ClearAt(choices, m);
        }
      }
      // The Family Page's Set Relationship dialog, the user's own road to a child's relations.
      if (SetRelParents_Dialog(context->owner, file, a, &link, 0) != 0) {
        Ind_SetParentLink(file, a, i, link.mrg, link.relation);
        Ind_CopyParentRelation(file, a, i, father ? 1 : 0);
      }
      // One question per entry: the first matching link ends the search, even if the user
      // declined.
      break;
    }
  }
}

// ---- Master sources.

struct SrcDlgState {
  std::uint16_t size = 122;
  std::uint16_t tag = kSrcDlgTag;
  HWND window = nullptr;
  MergeContext* context = nullptr;
  std::uint32_t position = 0;
  // The source whose values may be copied, shown on the left; the next field is the source that
  // receives them.
  std::uint32_t other = 0;
  std::uint32_t kept = 0;
  // The upper panel identifies the pair by title, and by file when two files are involved; the
  // lower one holds the rows with a choice.
  ComparePanel upper;
  ComparePanel lower;
  int separator_y = 0;
  HPEN pen = nullptr;
  std::uint32_t buttons = 0;
};

SrcDlgState* src_state(HWND dialog) {
  auto* state = reinterpret_cast<SrcDlgState*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return state != nullptr && state->tag == kSrcDlgTag ? state : nullptr;
}

// Finds the first live entry from the given index on. With a null state it only answers whether
// there is one.
bool next_source_pair(MergeContext* context, std::uint32_t from, SrcDlgState* state) {
  MatchList* list = MergeContext_List(context, kMergeSrcDiffer);
  for (std::uint32_t n = from; n < MatchList_Count(list); ++n) {
    MatchEntry entry{};
    if (MatchList_Get(list, n, &entry) == 0) continue;
    if (state != nullptr) {
      state->position = n;
      state->kept = entry.first;
      state->other = entry.second;
    }
    return true;
  }
  return false;
}

std::string file_name_part(const char* path) {
  if (path == nullptr) return {};
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  // Whichever separator comes later in the path wins, so C:\data/tree.x is cut after the slash and
  // gives tree.x.
  const char* cut = std::max(slash, back);
  return cut != nullptr ? cut + 1 : path;
}

std::string source_row_text(SrcDlgState* state, const MergeRow& row, int which) {
  FamilyFile* file = state->context->file;
  if (which < 0) {
    // The label goes into a string of its own because the line end is trimmed from it in place.
    std::string label = row.code == kCodeSourceFile
                            ? std::string(String_Load(kStrCompareFileRow))
                            : std::string(Fact_LabelText(file, 0, 0, row.code, 5, 0, 0, 0, 0));
    MergeDlg_TrimLineEnd(&label);
    return label;
  }
  if (row.code == kCodeSourceFile) {
    if (which == 0) {
      const char* incoming = state->context->incomingName;
      // The context's incoming name is preferred for the left column; if it is null or empty, the
      // file name of the second path is shown.
      return incoming != nullptr && *incoming != '\0' ? incoming
                                                      : file_name_part(state->context->secondPath);
    }
    FrameDoc* doc = state->context->fileState;
    // The right column names the open file, or stays blank when there is no file block.
    return doc != nullptr ? file_name_part(doc->file_path.data()) : std::string();
  }
  return MergeDlg_SourceFieldText(file, which == 0 ? state->other : state->kept, row.code,
                                  row.offset);
}

void show_source_pair(SrcDlgState* state) {
  HWND dialog = state->window;
  EnableWindow(GetDlgItem(dialog, kIdInstruction), TRUE);
  ComparePanel_Clear(&state->upper);
  ComparePanel_Clear(&state->lower);
  FamilyFile* file = state->context->file;
  // Eight zeroed entries, the size MergeDlg_DiffSources asks for; the loop below stops at the
  // entry with code 0.
  FactPair fields[8] = {};
  MergeDlg_DiffSources(file, state->other, state->kept, fields);
  // The title row is for information only: both sources have the same title, so there is nothing
  // to choose.
  MergeRow title;
  title.kind = kRowInfo;
  title.code = SRC_TITLE;
  title.choice = 1;
  state->upper.rows.push_back(title);
  if (state->context->appendBase != 0) {
    MergeRow row = title;
    row.code = kCodeSourceFile;
    state->upper.rows.push_back(row);
  }
  for (const FactPair* p = fields; p->code != 0; ++p) {
    MergeRow row;
    row.kind = kRowChoice;
    row.code = p->code;
    row.offset = p->offset;
    // Choice 1 keeps the right-hand source's value, so merging without touching a button copies no
    // field.
    row.choice = 1;
    row.active = 1;
    state->lower.rows.push_back(row);
  }
  ComparePanel_Load(dialog, &state->upper);
  ComparePanel_Load(dialog, &state->lower);
}

void merge_sources(SrcDlgState* state) {
  WaitCursor wait;
  FamilyFile* file = state->context->file;
  for (const MergeRow& row : state->lower.rows) {
    // Only rows set to the left value are copied. With choices 1, 0, 1 just the second field is
    // overwritten in the kept source, while the images are merged whatever the choices say.
    if (row.kind == kRowChoice && row.choice == 0) {
      MasterSource_CopyField(file, state->other, state->kept, FIELDCODE(row.code));
    }
  }
  MasterSource_MergeImages(file, state->other, state->kept);
}

void set_source_flags(SrcDlgState* state, std::uint32_t flags) {
  MatchList* list = MergeContext_List(state->context, kMergeSrcDiffer);
  MatchEntry entry{};
  if (MatchList_Get(list, state->position, &entry) == 0) return;
  // The word is replaced, not added to as for individuals, so the entry ends up with exactly one
  // decision.
  entry.flags = flags;
  MatchList_Set(list, state->position, &entry);
}

void init_src(HWND dialog, SrcDlgState* state, HFONT font) {
  state->window = dialog;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(state));
  RECT client{};
  GetClientRect(dialog, &client);
  const RECT left = child_rect(dialog, kIdColumnLeft);
  const RECT right = child_rect(dialog, kIdColumnRight);
  const RECT merge = child_rect(dialog, kIdMerge);
  const RECT explanation = child_rect(dialog, kIdExplanation);
  const RECT instruction = child_rect(dialog, kIdInstruction);
  const int line_height = line_height_of(dialog, font);
  for (ComparePanel* panel : {&state->upper, &state->lower}) {
    panel->font = font;
    panel->line_height = line_height;
    panel->left_x = left.left;
    panel->right_x = right.left;
    // The text depends on the row alone, not on its position, so both panels share the same
    // callback. It reads the current pair through state, which has to outlive the panels.
    panel->text = [state](const MergeRow& row, std::size_t, int which) {
      return source_row_text(state, row, which);
    };
  }
  // The instruction text divides the two panels: the upper one ends 7 pixels above it and the
  // lower one begins 5 pixels below it.
  state->upper.area = RECT{client.left + 5, left.bottom + 5, client.right - 5, instruction.top - 7};
  state->lower.area =
      RECT{client.left + 5, instruction.bottom + 5, client.right - 5, merge.top - 5};
  state->upper.label_x = state->lower.label_x = state->upper.area.left + 5;
  state->upper.bar_id = kIdBar;
  state->lower.bar_id = kIdLowerBar;
  // Top of a band of line_height + 3 pixels centred between explanation and column headings. With
  // the explanation ending at 40, headings at 80 and a line height of 13 it is 40 + 24 / 2 = 52;
  // WM_PAINT adds 16 / 2 and draws the rule at 60, midway.
  state->separator_y = explanation.bottom + (left.top - explanation.bottom - line_height - 3) / 2;
  EnableWindow(GetDlgItem(dialog, kIdMerge), (state->buttons & kSrcButtonMerge) != 0);
  EnableWindow(GetDlgItem(dialog, kIdMergeNext), (state->buttons & kSrcButtonStop) != 0);
  EnableWindow(GetDlgItem(dialog, kIdSkip), (state->buttons & kSrcButtonDontMerge) != 0);
  show_source_pair(state);
}

// Has to run after the decision was stored, because it moves the position to the next pair.
void next_source_or_end(SrcDlgState* state) {
  if (next_source_pair(state->context, state->position + 1, state)) {
    show_source_pair(state);
  } else {
    EndDialog(state->window, kSrcMergeDecided);
  }
}

LRESULT merge_src_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  SrcDlgState* state = src_state(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      auto* init = reinterpret_cast<SrcDlgState*>(lparam);
      init_src(dialog, init, init->upper.font);
      return TRUE;
    }
    case WM_VSCROLL:
      if (state != nullptr) {
        HWND bar = reinterpret_cast<HWND>(lparam);
        // The two scroll bars are told apart by handle; a bar that is not the upper one's is taken
        // as the lower one's.
        ComparePanel* panel = bar == state->upper.bar ? &state->upper : &state->lower;
        ComparePanel_Scroll(dialog, panel, LOWORD(wparam), short(HIWORD(wparam)));
      }
      return 0;
    case WM_PAINT:
      if (state != nullptr) {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(dialog, &paint);
        SetBkMode(dc, TRANSPARENT);
        paint_heading_line(dc, state->upper, state->pen,
                           state->separator_y + (state->upper.line_height + 3) / 2);
        ComparePanel_Paint(dc, state->upper, state->pen);
        ComparePanel_Paint(dc, state->lower, state->pen);
        EndPaint(dialog, &paint);
        return 0;
      }
      break;
    case WM_COMMAND: {
      if (state == nullptr) break;
      // Notification code 0 is BN_CLICKED; other notifications, such as focus changes, are not
      // offered to the panels.
      if (HIWORD(wparam) == 0 &&
          (ComparePanel_Click(&state->upper, reinterpret_cast<HWND>(lparam)) ||
           ComparePanel_Click(&state->lower, reinterpret_cast<HWND>(lparam)))) {
        return 0;
      }
      switch (LOWORD(wparam)) {
        case kIdMerge:
          merge_sources(state);
          set_source_flags(state, kSrcPairMerge);
          next_source_or_end(state);
          return 0;
        case kIdSkip:
          set_source_flags(state, kSrcPairKeepApart);
          next_source_or_end(state);
          return 0;
        case kIdMergeNext:
          // Stopping leaves the shown pair's flags as they were, and decisions on earlier pairs
          // stay recorded.
          EndDialog(dialog, kSrcMergeStopped);
          return 0;
        case IDCANCEL:
          // Leaving has to be confirmed. Any answer but Yes keeps the dialog open on the same
          // pair, and the message counts as handled either way.
          if (MsgBox_StringId(dialog, kMsgCompareCancelSources, MB_YESNO | MB_ICONQUESTION) ==
              IDYES) {
            EndDialog(dialog, kSrcMergeCancelled);
          }
          return 0;
        default:
          break;
      }
      break;
    }
    case WM_DESTROY:
      if (state != nullptr) {
        ComparePanel_Clear(&state->upper);
        ComparePanel_Clear(&state->lower);
        SetWindowLongPtr(dialog, kGvxDlgUserOffset, 0);
      }
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

// Wraps a single pair in a temporary context so that the list-driven dialog can run on it. The
// flags are read back from the list before the context is freed on return.
int MergeDlg_CompareIndividuals(HWND owner, FrameDoc* file_state, FamilyFile* file,
                                std::uint32_t merged_away, std::uint32_t kept,
                                std::uint32_t buttons, std::uint32_t* result_flags,
                                std::uint32_t dialog_kind) {
  // Cleared first, so the caller has a defined value even if the entry cannot be read at the end.
  if (result_flags != nullptr) *result_flags = 0;
  MergeContext context;
  MergeContext_Init(&context, owner, file_state, file);
  // The context's lists are freed however the run ends.
  struct Free {
    MergeContext* context;
    ~Free() { MergeContext_Free(context); }
  } free_lists{&context};
  // One list serves as both the conflicts of relatives and the weak pairs.
  context.lists[kMergeWeak] = context.lists[kMergeRelativesConflict];
  MergeContext_InitLists(&context);
  // For this run the field serves as a switch: 0 selects the dialog for one file, any other value
  // the one for two files.
  context.appendBase = dialog_kind;
  // The kept individual goes first: next_pair reads the first number as the record to keep and the
  // second as the one merged away.
  const MatchEntry pair{kept, merged_away, 0, 0};
  MatchList_Add(MergeContext_List(&context, kMergeLikely), &pair);
  const int result = run_ind_dialog(&context, buttons);
  // Runs whatever the dialog answered, and does nothing when the list of parent choices is empty.
  fix_parent_links(&context, kept);
  if (result == kCompareMerged && file_state != nullptr) file_state->changed = true;
  MatchEntry entry{};
  if (result_flags != nullptr &&
      MatchList_Get(MergeContext_List(&context, kMergeLikely), 0, &entry) != 0) {
    *result_flags = entry.flags;
  }
  return result;
}

int SrcMerge_Run(MergeContext* context, std::uint32_t buttons) {
  // Separates having no source pairs in either list from having pairs with none left to ask about;
  // the second case is answered as decided, without a dialog.
  if (MatchList_Count(MergeContext_List(context, kMergeSrcDiffer)) == 0 &&
      MatchList_Count(MergeContext_List(context, kMergeSrcSame)) == 0) {
    return kSrcMergeNothing;
  }
  SrcDlgState state;
  state.context = context;
  state.buttons = buttons;
  if (!next_source_pair(context, 0, &state)) return kSrcMergeDecided;
  DrawTools tools(context->owner);
  state.upper.font = tools.font;
  state.lower.font = tools.font;
  state.pen = tools.pen;
  const char* name = context->appendBase == 0 ? "GVXDlgMergeSrc" : "GVXDlgMergeSrcFile";
  const INT_PTR result =
      GvxDlg_Box(name, context->owner, merge_src_proc, nullptr, reinterpret_cast<LPARAM>(&state));
  ComparePanel_Clear(&state.upper);
  ComparePanel_Clear(&state.lower);
  return int(result);
}

// The words are pointer-sized so that handles and addresses fit; record numbers, buttons and
// dialog kind are narrowed to 32 bits.
std::int32_t MergeDlg_CompareService(const std::intptr_t* words, int count) {
  // This early answer leaves the caller's result flags unwritten, unlike a run that reaches the
  // comparison.
  if (words == nullptr || count < 8 || words[2] == 0) return kCompareCancelled;
  return MergeDlg_CompareIndividuals(
      reinterpret_cast<HWND>(words[0]), reinterpret_cast<FrameDoc*>(words[1]),
      reinterpret_cast<FamilyFile*>(words[2]), std::uint32_t(words[3]), std::uint32_t(words[4]),
      std::uint32_t(words[5]), reinterpret_cast<std::uint32_t*>(words[6]), std::uint32_t(words[7]));
}
