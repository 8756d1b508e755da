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
#include "app/shell/frame/frame_state.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

struct KindRow {
  int kind;
  std::uint16_t styleSet;
  int toolbar;  // -1: none
};

// Kind 25 (data errors) is built with the data checks; it is not registered here.
constexpr KindRow kKinds[] = {
    {kViewKindKinshipReport, 5, 5},       {kViewKindKinshipRelationshipsOnly, 18, 5},
    {kViewKindCustomListReport, 8, 8},  {kViewKindDataErrorsReport, 19, 8},
    {kViewKindMedicalReport, 20, 8},      {kViewKindAddressReport, 21, 8},
    {kViewKindBirthdaysReport, 22, 8},    {kViewKindMarriageReport, 23, 8},
    {kViewKindParentageReport, 24, 8},    {kViewKindIndividualOrdinancesReport, 25, -1},
    {kViewKindMarriageSealingsReport, 26, -1}, {kViewKindAlternateFactsReport, 49, 8},
};
constexpr int kBuiltKinds[] = {6, 9, 24, 26, 27, 28, 29, 30, 31, 32, 35};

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

bool is_column_kind_or_document(int kind) {
  return kind == 6 || kind == 9 || (kind >= 24 && kind <= 35);
}

ColReportState* record_of(ViewState* v) { return reinterpret_cast<ColReportState*>(v); }

void free_table(ColReportState* r) {
  ReportTable_Free(r->table);
  r->table = nullptr;
}

void default_free(ColReportState* r) { ListReport_Free(r); }

void default_close(ColReportState* r) {
  r->kinshipRoot = 0;
  r->walkCount = 0;
  if (r->freeTable != nullptr) r->freeTable(r);
  free_table(r);
}

std::int32_t paginate(ColReportState* r) {
  if (r->table == nullptr) return kColPaginated;
  if (r->head.styleSetIndex == 8) ListReport_PrepareColumns(r);
  r->building = 1;
  r->table->pageHeight = static_cast<std::int32_t>(r->head.bodyHeight);
  r->table->pageWidth = static_cast<std::int32_t>(r->head.bodyWidth);
  const std::uint16_t flags = r->table->cb.BuildPages(r->table);
  r->building = 0;
  if ((flags & 0x8000) != 0) return kColCancelled;
  return kColPaginated;
}

// The page whose rows hold the row position, by binary search over the pages' first rows.
void locate(ColReportState* r, std::uint32_t position) {
  r->locateTarget = position;
  ReportTable* t = r->table;
  if (t == nullptr || t->pagesBuilt == 0 || t->pageCount == 0 || r->window == nullptr) return;
  std::uint16_t low = 1, high = t->pageCount;
  while (low < high) {
    const std::uint16_t mid = static_cast<std::uint16_t>((low + high + 1) / 2);
    if (t->pages[mid].firstRow.value[2] <= position) {
      low = mid;
    } else {
      high = static_cast<std::uint16_t>(mid - 1);
    }
  }
  // Several pages may begin with rows of one position (a long value cycle or many paths).
  while (low > 1 && t->pages[low - 1].firstRow.value[2] == t->pages[low].firstRow.value[2]) --low;
  if (low > 1 && t->pages[low].firstRow.value[2] == position &&
      t->pages[low].firstRow.value[3] > 1) {
    --low;
  }
  r->head.page = low;
}

void install_defaults(ColReportState* r) {
  r->createTable = ListReport_Create;
  r->freeTable = default_free;
  r->build = nullptr;
  r->paginate = paginate;
  r->close = default_close;
  r->locate = locate;
}

void find_lds_facts(ColReportState* r, FamilyFile* file) {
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

void rebuild(HWND window, ColReportState* r) {
  ViewState* v = &r->head;
  View_SetRedrawPending(window, true);
  r->today = DateSystem();
  if (r->build != nullptr) r->build(r);
  const std::int32_t result = r->paginate(r);
  View_SetRedrawPending(window, false);
  View_Layout(window, false, v->zoom);
  if (result == kColCancelled) return;
  if (r->locateTarget != 0 && r->locate != nullptr) r->locate(r, r->locateTarget);
  PostMessage(window, kMsgViewResized, 0, 0);
}

LRESULT report_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  ColReportState* r = ColReportView_Record(window);
  if (r != nullptr) {
    switch (message) {
      case WM_CREATE:
        r->window = window;
        r->table = nullptr;
        break;
      case kMsgViewRebuild:
      case kMsgViewIndChanged:
        rebuild(window, r);
        return 0;
      case kMsgViewDrawBody:
        if (r->table != nullptr) r->table->cb.Paint(r->table);
        return 0;
      case WM_COMMAND:
        if (LOWORD(wparam) == kColCmdSort && r->reportKind == kViewKindCustomListReport) {
          ColReport_SortDialog(window);
          return 0;
        }
        break;
      case kMsgViewContentsText:
        *reinterpret_cast<HGLOBAL*>(lparam) = ColReport_CopyText(window);
        return 0;
      case kMsgViewGoToName:
        if (r->locate != nullptr) r->locate(r, static_cast<std::uint32_t>(lparam));
        return 0;
      case kMsgViewReleaseContents:
        if (r->freeTable != nullptr) r->freeTable(r);
        free_table(r);
        return 0;
      case WM_DESTROY: {
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        if (MultiSort_Count(0, 0) != 0 || r->customOrder != 0) {
          MultiSort_Release();
          if (FamilyFile* file = ColReport_File(r))
            Group_SetSort(file, kGroupEverybody, kGroupStored);
          r->customOrder = 0;
        }
        if (r->close != nullptr) r->close(r);
        r->window = nullptr;
        return result;
      }
      default:
        break;
    }
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

void fill(ViewState* view, FrameDoc* owner, int kind) {
  auto* r = reinterpret_cast<ColReportState*>(view);
  ColReportView_Init(r, owner);
  if (kind != kViewKindCustomListReport) {
    r->reportKind = static_cast<std::uint16_t>(kind);
    View_InitState(view, static_cast<std::uint16_t>(kind), owner);
  }
}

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
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  record->size = kColReportSize;
  record->tag[0] = 'C';
  record->tag[1] = 'R';
  record->owner = owner;
  record->reportKind = kViewKindCustomListReport;
  View_InitState(&record->head, kViewKindCustomListReport, owner);
}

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
    case kViewKindAlternateFactsReport:
      r->createTable = AltFacts_Create;
      r->freeTable = AltFacts_Free;
      r->build = AltFacts_Build;
      break;
    default:
      r->build = ListReport_Build;
      break;
  }
  find_lds_facts(r, file);
  ViewState* v = &r->head;
  v->styleSetIndex = ColReport_StyleSet(kind);
  // Reports count their height in printed pages and print a footer.
  v->pageMode = 1;
  if (file != nullptr) {
    if (kind == kViewKindKinshipReport || kind == kViewKindKinshipRelationshipsOnly) {
      Prefs_SetWord120(file, static_cast<std::uint16_t>(kind));
    }
    Prefs_SetWord122(file, static_cast<std::uint16_t>(kind));
  }
  // A newly shown view always walks again.
  r->window = nullptr;
  r->walkCount = 0;
  r->kinshipRoot = 0;
  HWND window = View_CreateWindow(v, report_proc);
  r->window = window;
  // Between two column reports the tool bar stays as it is.
  const FrameState* frame =
      v->owner != nullptr && v->owner->owner != nullptr ? Frame_GetState(v->owner->owner) : nullptr;
  const bool from_column_report = frame != nullptr && is_column_kind_or_document(frame->prev_view);
  const KindRow* row = row_of(kind);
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
