#include "app/views/window/view_frame.h"

#include <cstdlib>
#include <cstring>

#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/views/print/export_name.h"
#include "app/views/print/pdf_export.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/window.h"

namespace {

// The per-view blocks: one record per family, each as large as its kind registered.
struct FrameRecords {
  unsigned char* records[kFamilyCount] = {};
  std::size_t sizes[kFamilyCount] = {};
};

FrameRecords* records_of(FrameState& state) {
  return static_cast<FrameRecords*>(state.view_blocks);
}

ViewState* fill_family(FrameState& state, FrameRecords& records, ViewFamily family, int kind) {
  const ViewKindRoutines* routines = View_KindRoutines(kind);
  if (routines == nullptr) return nullptr;
  unsigned char*& record = records.records[family];
  if (record == nullptr || records.sizes[family] < routines->recordSize) {
    std::free(record);
    records.sizes[family] = 0;
    record = static_cast<unsigned char*>(std::calloc(1, routines->recordSize));
    if (record == nullptr) return nullptr;
    records.sizes[family] = routines->recordSize;
  } else {
    std::memset(record, 0, records.sizes[family]);
  }
  auto* view = reinterpret_cast<ViewState*>(record);
  routines->fill(view, &state.current, kind);
  return view;
}

}  // namespace

void View_InitFrameRecords(FrameState& state) {
  // A frame record made afresh (a file closed) replaces the records it held.
  View_FreeFrameRecords(state);
  auto* records = new FrameRecords;
  state.view_blocks = records;
  for (int f = 0; f < kFamilyCount; ++f) {
    const auto family = static_cast<ViewFamily>(f);
    fill_family(state, *records, family, View_FamilyFirstKind(family));
  }
}

void View_FreeFrameRecords(FrameState& state) {
  FrameRecords* records = records_of(state);
  if (records == nullptr) return;
  for (unsigned char* record : records->records) {
    // A view still open on its record goes first: its window would otherwise be destroyed
    // after the frame, on a record already freed.
    auto* view = reinterpret_cast<ViewState*>(record);
    if (View_IsState(view) && view->hwnd != nullptr && IsWindow(view->hwnd)) {
      DestroyWindow(view->hwnd);
    }
    std::free(record);
  }
  delete records;
  state.view_blocks = nullptr;
}

ViewState* View_FrameRecord(FrameState& state, int kind) {
  FrameRecords* records = records_of(state);
  const ViewFamily family = View_KindInfo(kind).family;
  if (records == nullptr || family == kFamilyNone || View_KindRoutines(kind) == nullptr) {
    return nullptr;
  }
  auto* view = reinterpret_cast<ViewState*>(records->records[family]);
  if (!View_IsState(view) || records->sizes[family] < View_KindRoutines(kind)->recordSize) {
    view = fill_family(state, *records, family, kind);
  }
  return view;
}

HWND View_CreateForSwitch(const ViewCreateContext& context) {
  const ViewKindRoutines* routines = View_KindRoutines(context.kind);
  ViewState* view = View_FrameRecord(*context.state, context.kind);
  if (routines == nullptr || view == nullptr || view->hwnd != nullptr) return nullptr;
  // A record shared by several kinds is made to fit the kind switched to.
  if (view->kind != context.kind) {
    view->kind = static_cast<std::uint16_t>(context.kind);
    view->styleSetIndex = View_KindToStyleSet(view->kind);
    if (routines->adopt != nullptr) routines->adopt(view, context.kind);
  }
  return routines->create(view, context.kind, 0);
}
