// The timeline view (view kind 53) in the common view window: creating it, answering the
// framework's messages, rebuilding the layout and telling about undated individuals once a build,
// drawing the year scale, the bars with their labels and the title, hit testing and selection.
#pragma once

#include <cstdint>

#include "app/charts/timeline/timeline.h"
#include "platform/win/types.h"

struct DrawCtx;

// The undated-individual messages.
constexpr unsigned kTimelineMsgShrunk = 6191;
constexpr unsigned kTimelineMsgOneUndated = 6192;
constexpr unsigned kTimelineMsgSomeUndated = 6193;
constexpr unsigned kTimelineMsgNoneDated = 6194;

// Registers the kind's routines with the view switch; called once at start-up.
bool Timeline_Register();
void Timeline_Unregister();

HWND Timeline_Create(TimelineView* record);
LRESULT Timeline_ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The record of a timeline window; null for any other window.
TimelineView* Timeline_Record(HWND window);

void Timeline_Rebuild(TimelineView* view);
void Timeline_ShowEntry(TimelineView* view, std::uint16_t n);
// A label at every k-th tick: k = max(1, label width / step rounded up).
std::int32_t Timeline_LabelEvery(std::int32_t label_width, std::int32_t step);
// The last tick year L for a first year, the tick years and this year.
std::int32_t Timeline_LastTick(std::int32_t first_year, std::int32_t tick_years,
                               std::int32_t this_year);
void Timeline_DrawScale(TimelineView* view, DrawCtx* ctx, const TimelineEntry& entry);
void Timeline_DrawRows(TimelineView* view, DrawCtx* ctx, const TimelineEntry& entry,
                       const RECT& clip);
// A press at a document point: the row under it becomes the selection (events never do).
void Timeline_HitTest(TimelineView* view, UINT mouse, std::int32_t x, std::int32_t y,
                      std::uint32_t page);
// The edge marks of an individual's bar (box_format.h's open sides) in the view's flow.
std::uint16_t Timeline_EdgeMarks(const TimelineView* view, const TimelineRow& row);
