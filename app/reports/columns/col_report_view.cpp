// The column report view: the record, the kinds' set-up, the window procedure and the common
// paging and locating.
#include <algorithm>
#include <cstring>
#include <new>

#include "app/names/prefs.h"
#include "app/records/fact_types.h"
#include "app/records/ind_group.h"
#include "app/reports/columns/col_report.h"
#include "app/reports/columns/multi_sort.h"
#include "app/reports/table/table_view_msg.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_state.h"
#include "app/views/window/view_window.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/memory.h"
#include "wrapper/date_compare.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

// What a kind needs besides its operation slots. A new column report needs a row here, as
// ColReport_StyleSet and ColReport_IsKind both answer from this table.
struct KindRow {
  int kind;
  std::uint16_t styleSet;
  int toolbar;  // -1: none
};

constexpr KindRow kKinds[] = {
    {kViewKindKinshipReport, 5, 5},
    {kViewKindKinshipRelationshipsOnly, 18, 5},
    {kViewKindCustomListReport, 8, 8},
    {kViewKindDataErrorsReport, 19, 8},
    {kViewKindMedicalReport, 20, 8},
    {kViewKindAddressReport, 21, 8},
    {kViewKindBirthdaysReport, 22, 8},
    {kViewKindMarriageReport, 23, 8},
    {kViewKindParentageReport, 24, 8},
    {kViewKindIndividualOrdinancesReport, 25, -1},
    {kViewKindMarriageSealingsReport, 26, -1},
    {kViewKindAlternateFactsReport, 49, 8},
};
// The kinds registered with the view switch. A number listed here without a row in kKinds would
// open with settings set 0 and without a tool bar of its own.
constexpr int kBuiltKinds[] = {6, 9, 24, 25, 26, 27, 28, 29, 30, 31, 32, 35};

// The names of the LDS ordinance and sealing facts.
constexpr unsigned kStrLdsOrdinanceNames[] = {11515, 11553, 11612};
constexpr unsigned kStrLdsSealingName = 11613;
constexpr int kValueTypeDate = 3;

const KindRow* row_of(int kind) {
  for (const KindRow& r : kKinds) {
    if (r.kind == kind) return &r;
  }
  return nullptr;
}

// Command-availability bits (the views' cmdFlags words) that a column report clears.
namespace cmd {
// Word 0.
constexpr std::uint32_t kPrintPreview = 0x100;  // 105
constexpr std::uint32_t kBatchPrint = 0x400;    // 107
// Word 2.
constexpr std::uint32_t kPeopleMenu = 0x10;
constexpr std::uint32_t kAddUnrelated = 0x20;         // 250
constexpr std::uint32_t kFixPopup = 0x40;             // Fix Relationship Mistakes
constexpr std::uint32_t kInsertChild = 0x800;         // 251
constexpr std::uint32_t kMoveChild = 0x1000;          // 252
constexpr std::uint32_t kDeleteInd = 0x2000;          // 253
constexpr std::uint32_t kSortChildren = 0x8000;       // 255
constexpr std::uint32_t kOtherSpouses = 0x10000;      // 256
constexpr std::uint32_t kOtherParents = 0x20000;      // 257
constexpr std::uint32_t kRelCalculator = 0x40000;     // 265
constexpr std::uint32_t kItemsToInclude = 0x4000000;  // 290
constexpr std::uint32_t kIndsToInclude = 0x8000000;   // 295
constexpr std::uint32_t kGenerations = 0x20000000;    // 293
constexpr std::uint32_t kOptions = 0x40000000;        // 294
// Word 3.
constexpr std::uint32_t kTemplates = 0x1;           // 308
constexpr std::uint32_t kLabelSize = 0x4;           // 312
constexpr std::uint32_t kSortCommand = 0x8;         // 313
constexpr std::uint32_t kBackgroundPicture = 0x40;  // 276
}  // namespace cmd

// The menu commands a report kind does not offer. The People menu goes as a whole where the
// report has no individual to act on; its calculators stay where their bits stay.
void gray_commands(ViewState* v, int kind) {
  using namespace cmd;
  // The bits of words 0 and 3 set here are cleared for every kind; the switch adds the kind's own.
  // For the alternate facts word 3 ends as 0x1 | 0x40 | 0x4 = 0x45.
  std::uint32_t w0 = kPrintPreview | kBatchPrint, w2 = 0, w3 = kTemplates | kBackgroundPicture;
  constexpr std::uint32_t kListPeople = kAddUnrelated | kFixPopup | kInsertChild | kMoveChild |
                                        kDeleteInd | kSortChildren | kOtherSpouses | kOtherParents;
  switch (kind) {
    case kViewKindKinshipReport:
    case kViewKindKinshipRelationshipsOnly:
      w2 = kPeopleMenu | kRelCalculator | kItemsToInclude | kIndsToInclude | kOptions;
      w3 |= kLabelSize | kSortCommand;
      break;
    case kViewKindCustomListReport:
      w2 = kListPeople | kGenerations | kOptions;
      break;
    case kViewKindBirthdaysReport:
      w2 = kListPeople | kGenerations | kOptions | kItemsToInclude;
      break;
    case kViewKindMarriageReport:
    case kViewKindIndividualOrdinancesReport:
    case kViewKindMarriageSealingsReport:
      w2 = kListPeople | kGenerations | kOptions | kItemsToInclude | kIndsToInclude;
      break;
    case kViewKindDataErrorsReport:
      w2 = kPeopleMenu | kItemsToInclude | kGenerations;
      w3 |= kLabelSize;
      break;
    case kViewKindMedicalReport:
    case kViewKindAddressReport:
    case kViewKindParentageReport:
      w2 = kPeopleMenu | kItemsToInclude | kGenerations | kOptions;
      break;
    case kViewKindAlternateFactsReport:
      w2 = kListPeople | kGenerations | kOptions | kItemsToInclude;
      w3 |= kLabelSize;
      break;
    default:
      break;
  }
  // Bits are only cleared, so a command that was already unavailable stays so.
  v->cmdFlags[0] &= ~w0;
  v->cmdFlags[2] &= ~w2;
  v->cmdFlags[3] &= ~w3;
}

bool is_kinship(int kind) {
  return kind == kViewKindKinshipReport || kind == kViewKindKinshipRelationshipsOnly;
}

HWND frame_of(const ColReportState* r) {
  return r->head.owner != nullptr ? r->head.owner->owner : nullptr;
}

// A kinship report takes its root from the name typed into the frame's first tool bar: the bar
// shows its name row while the report is up (3: buttons and name row; 1: buttons only).
void set_tool_bar_flags(const ColReportState* r, int flags) {
  // An offscreen view must not change the bar of the visible frame, and the other report kinds do
  // not use the name row.
  if (r->head.offscreen != 0 || !is_kinship(r->reportKind)) return;
  HWND frame = frame_of(r);
  if (frame == nullptr) return;
  auto bar = reinterpret_cast<HWND>(SendMessage(frame, kMsgFrameWindowOf, 1, 0));
  if (bar != nullptr) SendMessage(bar, kTbarMsgSetFlags, static_cast<WPARAM>(flags), 0);
}

// Wider than kKinds: 33 and 34 pass as well, so ColReport_IsKind would not give the same answer
// here.
bool is_column_kind_or_document(int kind) {
  return kind == 6 || kind == 9 || (kind >= 24 && kind <= 35);
}

ColReportState* record_of(ViewState* v) { return reinterpret_cast<ColReportState*>(v); }

// Frees only what all kinds share, the table and the row sizes. A kind's own lists belong to its
// freeTable slot, which callers run first, while the table still exists.
void free_table(ColReportState* r) {
  ReportTable_Free(r->table);
  r->table = nullptr;
  void* sizes = r->rowSizes;
  Huge_Free(&sizes);
  r->rowSizes = nullptr;
  r->rowSizeCapacity = r->rowSizeCount = 0;
}

// The row sizes, by running row number (from 1): stored as the table measures each row, read
// back as it places, draws and hits them.
constexpr std::uint32_t kRowSizeGrowth = 256;
constexpr ErrorCode kErrRowSizesAlloc = 406;
constexpr ErrorCode kErrRowSizesGrow = 407;

// Rows are numbered from 1 in value 4 and stored from index 0; a row without a number is not
// stored. The array grows in whole blocks of 256: row 257 has index 256 and asks for (256 / 256 +
// 1) * 256 = 512 entries.
void store_row_size(ReportTable* t, ReportRow* row, ReportSize* size) {
  auto* r = static_cast<ColReportState*>(t->owner);
  if (r == nullptr || row->value[4] == 0) return;
  const std::uint32_t at = row->value[4] - 1;
  if (at >= r->rowSizeCapacity) {
    const std::uint32_t capacity = (at / kRowSizeGrowth + 1) * kRowSizeGrowth;
    void* grown = r->rowSizes == nullptr
                      ? Huge_Alloc(sizeof(ReportSize) * capacity, kErrRowSizesAlloc)
                      : Huge_ReAlloc(r->rowSizes, sizeof(ReportSize) * capacity, kErrRowSizesGrow);
    r->rowSizes = static_cast<ReportSize*>(grown);
    r->rowSizeCapacity = capacity;
  }
  r->rowSizes[at] = *size;
  // The count is one past the highest index stored, so measuring an earlier row again does not
  // shrink it.
  r->rowSizeCount = std::max(r->rowSizeCount, at + 1);
}

void load_row_size(ReportTable* t, ReportRow* row, ReportSize* size) {
  auto* r = static_cast<ColReportState*>(t->owner);
  // For row number 0 this wraps to the largest value, so the test below checks the number as well.
  // A row not measured yet gets the table's common row height and width 0.
  const std::uint32_t at = row->value[4] - 1;
  if (r != nullptr && row->value[4] != 0 && at < r->rowSizeCount) {
    *size = r->rowSizes[at];
  } else {
    *size = ReportSize{0, t->rowHeight};
  }
}

void default_free(ColReportState* r) { ListReport_Free(r); }

// Clearing the walk's root and count makes a later kinship build start afresh. The kind's lists go
// before the shared table.
void default_close(ColReportState* r) {
  r->kinshipRoot = 0;
  r->walkCount = 0;
  if (r->freeTable != nullptr) r->freeTable(r);
  free_table(r);
}

// Builds the table's pages for the printable body of the view's page. A record without a table
// counts as done, not as cancelled.
std::int32_t paginate(ColReportState* r) {
  if (r->table == nullptr) return kColPaginated;
  // Settings set 8 is the custom report, whose column states must be ready before any cell text is
  // asked for.
  if (r->head.styleSetIndex == 8) ListReport_PrepareColumns(r);
  r->building = 1;
  r->table->pageHeight = static_cast<std::int32_t>(r->head.bodyHeight);
  r->table->pageWidth = static_cast<std::int32_t>(r->head.bodyWidth);
  const std::uint16_t flags = r->table->cb.BuildPages(r->table);
  r->building = 0;
  // The high bit of the flags means that the build was cancelled; it is tested first, so a
  // cancelled build brings up no message about cut text.
  if ((flags & 0x8000) != 0) return kColCancelled;
  // A cell cut to its column: the user is told (for the custom report only while a progress box
  // runs, as its widths are the user's own).
  if ((flags & kReportTextCut) != 0 && r->window != nullptr && r->head.offscreen == 0) {
    ViewTooBig_Dialog(r->window, 2, r->reportKind);
  }
  return kColPaginated;
}

// The page whose rows hold the row position, by binary search over the pages' first rows.
void locate(ColReportState* r, std::uint32_t position) {
  // Kept even when there are no pages yet: rebuild calls locate again with this target once the
  // pages exist. Position 0 is not repeated there, as 0 also stands for no target.
  r->locateTarget = position;
  ReportTable* t = r->table;
  if (t == nullptr || t->pagesBuilt == 0 || t->pageCount == 0 || r->window == nullptr) return;
  std::uint16_t low = 1, high = t->pageCount;
  while (low < high) {
    // Rounding up is what ends the loop: with low 1 and high 2, rounding down would give 1 and
    // leave low unchanged for ever. Pages are indexed from 1.
    const std::uint16_t mid = static_cast<std::uint16_t>((low + high + 1) / 2);
    if (t->pages[mid].firstRow.value[2] <= position) {
      low = mid;
    } else {
      high = static_cast<std::uint16_t>(mid - 1);
    }
  }
  // Several pages may begin with rows of one position (a long value cycle or many paths).
  while (low > 1 && t->pages[low - 1].firstRow.value[2] == t->pages[low].firstRow.value[2]) --low;
  // A value 3 above 1, such as a path or cycle number, means that the position's first rows are on
  // the page before. With pages that begin at positions 0, 10, 30 and 30, a search for 30 reaches
  // page 4, the loop above steps back to page 3, and if that page opens on path 2 the answer is
  // page 2.
  if (low > 1 && t->pages[low].firstRow.value[2] == position &&
      t->pages[low].firstRow.value[3] > 1) {
    --low;
  }
  r->head.page = low;
}

// Fills all six slots, so that ColReportView_Setup names only the ones in which a kind differs and
// nothing is left from the kind the record served before.
void install_defaults(ColReportState* r) {
  r->createTable = ListReport_Create;
  r->freeTable = default_free;
  r->build = nullptr;
  r->paginate = paginate;
  r->close = default_close;
  r->locate = locate;
}

void find_lds_facts(ColReportState* r, FamilyFile* file) {
  // Clears all three types first, since the record can be used again for a kind or file that does
  // not define them.
  std::memset(r->factTypes, 0, sizeof r->factTypes);
  if (file == nullptr) return;
  // A fact name the file does not define gives type 0, which no record holds.
  const auto found = [](FIELDCODE code) {
    return code == kNoSuchFact ? 0u : static_cast<std::uint32_t>(code);
  };
  if (r->reportKind == kViewKindIndividualOrdinancesReport) {
    for (int i = 0; i < 3; ++i) {
      r->factTypes[i] =
          found(Fact_FindCustomInd(file, String_Load(kStrLdsOrdinanceNames[i]), kValueTypeDate));
    }
  } else if (r->reportKind == kViewKindMarriageSealingsReport) {
    r->factTypes[0] =
        found(Fact_FindCustomMrg(file, String_Load(kStrLdsSealingName), kValueTypeDate));
  }
}

// Runs the whole cycle: build the rows' source, paginate, lay out the window, then return to the
// located row. Redrawing is held back until the pages are complete and is released on the
// cancelled path too.
void rebuild(HWND window, ColReportState* r) {
  ViewState* v = &r->head;
  View_SetRedrawPending(window, true);
  // Taken anew for each build, so a view left open past midnight works with the new date after its
  // next rebuild.
  r->today = DateSystem();
  if (r->build != nullptr) r->build(r);
  const std::int32_t result = r->paginate(r);
  View_SetRedrawPending(window, false);
  View_Layout(window, false, v->zoom);
  // After a cancel the pages may be incomplete, so neither the locating nor the resize message
  // follows.
  if (result == kColCancelled) return;
  // An edit or another page size can move the row to a different page, so the page is worked out
  // again from the row position.
  if (r->locateTarget != 0 && r->locate != nullptr) r->locate(r, r->locateTarget);
  // Posted and not sent, so it is handled only after the present message has returned.
  PostMessage(window, kMsgViewResized, 0, 0);
}

// The record comes with the creation (the framework files it under the window as it takes it):
// the first build may run inside the framework's creation, so the window is known before.
LRESULT on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  ColReportState* r = nullptr;
  // The creation parameter is checked as a view state first, and then by size and tag, before its
  // fields are used as those of a column report.
  if (v != nullptr && View_IsState(v)) {
    ColReportState* candidate = record_of(v);
    if (candidate->size == kColReportSize && candidate->tag[0] == 'C' && candidate->tag[1] == 'R') {
      r = candidate;
    }
  }
  if (r != nullptr) {
    r->window = window;
    // Cleared before the dispatch, as the first build inside it may already make the table;
    // clearing it afterwards would lose that table.
    r->table = nullptr;
    set_tool_bar_flags(r, kTbarFlagButtons | kTbarFlagNameRow);
  }
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  if (r == nullptr) return result;
  // The build may have run before the creation failed, so the lists and the table are freed here
  // and the tool bar goes back to buttons only.
  if (result == -1) {
    if (r->freeTable != nullptr) r->freeTable(r);
    free_table(r);
    set_tool_bar_flags(r, kTbarFlagButtons);
    return result;
  }
  // Only after a successful creation does the frame learn which window is the kinship report.
  if (is_kinship(r->reportKind) && r->head.offscreen == 0) {
    if (HWND frame = frame_of(r)) {
      SendMessage(frame, kMsgFrameFocusReport, 2, reinterpret_cast<LPARAM>(window));
    }
  }
  return result;
}

LRESULT report_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return on_create(window, wparam, lparam);
  ColReportState* r = ColReportView_Record(window);
  if (r != nullptr) {
    switch (message) {
      case kMsgViewRebuild:
      case kMsgViewIndChanged:
        rebuild(window, r);
        return 0;
      case kMsgViewDrawBody:
        if (r->table != nullptr) r->table->cb.Paint(r->table);
        return 0;
      case kMsgViewContentsText:
        // The tab-separated rows, and their rich text beside them on the open clipboard.
        if (r->table != nullptr && r->table->cb.CopyText != nullptr) {
          r->table->cb.CopyText(r->table, reinterpret_cast<HGLOBAL*>(lparam));
        }
        return 0;
      case kMsgViewGoToName:
        if (r->locate != nullptr) r->locate(r, static_cast<std::uint32_t>(lparam));
        return 0;
      // Drops the contents but keeps the window and its slots, so a later rebuild can fill it
      // again.
      case kMsgViewReleaseContents:
        if (r->freeTable != nullptr) r->freeTable(r);
        free_table(r);
        return 0;
      case WM_DESTROY: {
        // The common handling runs first and the record is still used after it, so the record must
        // outlive the view's own WM_DESTROY work.
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        // The sorted array is shared and not part of this record. It is released here and the
        // group of everybody goes back to its stored order, so that the next view does not inherit
        // this report's sorting.
        if (MultiSort_Count(0, 0) != 0 || r->customOrder != 0) {
          MultiSort_Release();
          if (FamilyFile* file = ColReport_File(r))
            Group_SetSort(file, kGroupEverybody, kGroupStored);
          r->customOrder = 0;
        }
        set_tool_bar_flags(r, kTbarFlagButtons);
        if (r->close != nullptr) r->close(r);
        // Cleared last, after close; locate and the cut-text message both test it and do nothing
        // without a window.
        r->window = nullptr;
        return result;
      }
      default:
        break;
    }
    // What is not handled above goes through the table's message routine; the plain view
    // dispatcher below serves a window without a column report record.
    return ReportTable_ViewMessage(r->table, window, message, wparam, lparam);
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

// ColReportView_Init sets the record up as the custom report, so for any other kind the number is
// replaced and the view state is set up again with it.
void fill(ViewState* view, FrameDoc* owner, int kind) {
  auto* r = reinterpret_cast<ColReportState*>(view);
  ColReportView_Init(r, owner);
  if (kind != kViewKindCustomListReport) {
    r->reportKind = static_cast<std::uint16_t>(kind);
    View_InitState(view, static_cast<std::uint16_t>(kind), owner);
  }
}

// Hands an existing record over to another column report kind. Only the number changes here;
// ColReportView_Setup derives the slots, settings set and commands from it.
void adopt(ViewState* view, int kind) {
  record_of(view)->reportKind = static_cast<std::uint16_t>(kind);
}

HWND create(ViewState* view, int kind, int) {
  ColReportState* r = record_of(view);
  r->reportKind = static_cast<std::uint16_t>(kind);
  return ColReportView_Setup(r);
}

}  // namespace

void ColReportView_Init(ColReportState* record, FrameDoc* owner) {
  // Zeroing covers the view head as well, so View_InitState has to come after it. Null pointers
  // and zero counts are the state the build and free routines start from.
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  record->size = kColReportSize;
  record->tag[0] = 'C';
  record->tag[1] = 'R';
  record->owner = owner;
  record->reportKind = kViewKindCustomListReport;
  View_InitState(&record->head, kViewKindCustomListReport, owner);
}

// Turns the record's kind number into a working view. The slots, fact types, settings set and
// commands must all be in place before View_CreateWindow, because the first build may run inside
// that call.
HWND ColReportView_Setup(ColReportState* r) {
  install_defaults(r);
  const int kind = r->reportKind;
  FamilyFile* file = ColReport_File(r);
  switch (kind) {
    case kViewKindKinshipReport:
    case kViewKindKinshipRelationshipsOnly:
      r->build = Kinship_Build;
      r->close = Kinship_Close;
      break;
    case kViewKindMarriageReport:
    case kViewKindMarriageSealingsReport:
      r->createTable = MarriageReport_Create;
      r->freeTable = MarriageReport_Free;
      r->build = MarriageReport_Build;
      break;
    case kViewKindMedicalReport:
    case kViewKindAddressReport:
    case kViewKindParentageReport:
      r->build = FactReport_Build;
      break;
    case kViewKindDataErrorsReport:
      r->createTable = DataErrors_Create;
      r->freeTable = DataErrors_Free;
      r->build = DataErrors_Build;
      break;
    case kViewKindAlternateFactsReport:
      r->createTable = AltFacts_Create;
      r->freeTable = AltFacts_Free;
      r->build = AltFacts_Build;
      break;
    default:
      r->build = ListReport_Build;
      break;
  }
  // Must follow the choice of kind and come before the window exists, as a build during creation
  // may already read the fact types.
  find_lds_facts(r, file);
  ViewState* v = &r->head;
  v->styleSetIndex = ColReport_StyleSet(kind);
  // Reports count their height in printed pages and print a footer.
  v->pageMode = 1;
  gray_commands(v, kind);
  if (file != nullptr) {
    if (kind == kViewKindKinshipReport || kind == kViewKindKinshipRelationshipsOnly) {
      // A kinship kind is stored in a word of its own besides the common one below, so opening
      // another column report does not overwrite it.
      Prefs_SetWord120(file, static_cast<std::uint16_t>(kind));
    }
    Prefs_SetWord122(file, static_cast<std::uint16_t>(kind));
  }
  // A newly shown view always walks again.
  r->window = nullptr;
  r->walkCount = 0;
  r->kinshipRoot = 0;
  HWND window = View_CreateWindow(v, report_proc);
  // on_create has already stored the window; this also puts null back when the creation failed.
  r->window = window;
  // Between two column reports the tool bar stays as it is.
  const FrameState* frame =
      v->owner != nullptr && v->owner->owner != nullptr ? Frame_GetState(v->owner->owner) : nullptr;
  const bool from_column_report = frame != nullptr && is_column_kind_or_document(frame->prev_view);
  const KindRow* row = row_of(kind);
  // The two LDS reports have -1 in the table and leave the tool bar alone.
  if (window != nullptr && !from_column_report && row != nullptr && row->toolbar >= 0) {
    View_PostToolbarId(v, row->toolbar);
  }
  return window;
}

bool ColReportView_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(ColReportState);
  routines.fill = fill;
  routines.create = create;
  routines.adopt = adopt;
  bool ok = true;
  // The registration stands before "&& ok" so that it runs for each kind even after one has
  // failed; the other order would skip the rest.
  for (int kind : kBuiltKinds) ok = View_RegisterKind(kind, routines) && ok;
  return ok;
}

void ColReportView_Unregister() {
  for (int kind : kBuiltKinds) View_UnregisterKind(kind);
}

ColReportState* ColReportView_Record(HWND window) {
  ViewState* view = View_GetState(window);
  if (view == nullptr) return nullptr;
  ColReportState* r = record_of(view);
  // Views of other kinds share the same head, so the size and the tag together decide whether the
  // wider record may be read.
  return r->size == kColReportSize && r->tag[0] == 'C' && r->tag[1] == 'R' ? r : nullptr;
}

std::uint16_t ColReport_StyleSet(int kind) {
  const KindRow* row = row_of(kind);
  return row != nullptr ? row->styleSet : 0;
}

bool ColReport_IsKind(int kind) { return row_of(kind) != nullptr; }

FamilyFile* ColReport_File(const ColReportState* record) {
  return record->head.owner != nullptr ? record->head.owner->file : nullptr;
}

void ColReport_KeepRowSizes(ColReportState* record) {
  ReportTable* t = record->table;
  if (t == nullptr) return;
  // Both size callbacks find the record through the table's owner, so it is set before they are
  // installed.
  t->owner = record;
  // Forgets the sizes of the previous build but keeps the array for reuse; until a row is measured
  // again it gets the common height.
  record->rowSizeCount = 0;
  t->cb.AfterMeasureRow = store_row_size;
  t->cb.RowSize = load_row_size;
}

// Needs an existing table: the pointer is used without a test, so a build must have made the table
// before it calls this.
void ColReport_SetTitleFormat(ColReportState* record) {
  ReportTable* t = record->table;
  const ViewItem* title = View_GetItem(&record->head, kItemTitleCount);
  t->headingStyleA = static_cast<std::int32_t>(title->TextColor);
  t->headingStyleB = 1;
  t->headingFont = title->Font;
}
