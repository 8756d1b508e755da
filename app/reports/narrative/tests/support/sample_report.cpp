/*
 * Shows a report of numbered people in a view window, so that layout and page drawing run through
 * the view layer's own messages. Registering the kind supplies the routines that fill a view's
 * record and create its window. From then on the window procedure finds the record by its tag,
 * lays the report out on a rebuild message and prints the current page on a draw message. The
 * record owns the report from the first rebuild until the window is destroyed.
 */
#include "app/reports/narrative/tests/support/sample_report.h"

#include <algorithm>
#include <new>

#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_coords.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/messages.h"

namespace {

constexpr std::uint16_t kSampleSet = 16;

// The data text of person n's note: braces, a backslash, an italic title and a line break.
std::string note_data(std::uint32_t n) {
  // The \x01 pairs switch italics on and off around the book title; NoteText gives the first line
  // without them, so change both together.
  return "Noted {in the family bible} by C:\\Records, see \x01i\x01Parish Book " +
         std::to_string(n) + "\x01-i\x01.\r\nSecond line.";
}

// Holds only while head is the first member of the record.
SampleViewRecord* record_of(ViewState* v) { return reinterpret_cast<SampleViewRecord*>(v); }

void fill(ViewState* view, FrameDoc* owner, int kind) {
  // Zeroes the whole record, so it must come before View_InitState and the settings below.
  auto* record = new (view) SampleViewRecord{};
  record->tag[0] = 'N';
  record->tag[1] = 'R';
  View_InitState(view, static_cast<std::uint16_t>(kind), owner);
  view->styleSetIndex = kSampleSet;
  view->pageMode = 1;
}

void build(HWND window, SampleViewRecord* record) {
  ViewState* v = &record->head;
  ++record->builds;
  if (v->owner != nullptr) View_LoadItems(v, 0);
  // The head count is read once, at the first build; later rebuilds lay out the same report again.
  if (record->report == nullptr) {
    record->people = SampleView_People();
    record->report = new SampleReport(v, record->people);
  }
  GenRpt_Layout(record->report, nullptr);
  View_SetExtentPagesOf(v, v->bodyWidth, std::max<std::uint32_t>(1, record->report->pageCount));
  View_Layout(window, false, v->zoom);
}

void draw(SampleViewRecord* record) {
  ViewState* v = &record->head;
  if (record->report == nullptr || v->dc == nullptr) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, &v->pageRect, 0);
  // Pages count from 1 here and from 0 in the report: page 3 prints index 2, and 0 is raised to 1
  // first so the subtraction cannot wrap.
  GenRpt_Print(record->report, &ctx, std::max<std::uint32_t>(1, v->page) - 1);
  DrawCtx_End(&ctx);
}

LRESULT sample_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (SampleViewRecord* record = SampleView_Record(window)) {
    switch (message) {
      case kMsgViewRebuild:
        build(window, record);
        return 0;
      case kMsgViewDrawBody:
        draw(record);
        return 0;
      case WM_DESTROY:
        delete record->report;
        // A draw message arriving after this finds no report and returns.
        record->report = nullptr;
        break;
      default:
        break;
    }
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

HWND create(ViewState* view, int, int) { return View_CreateWindow(view, sample_proc); }

}  // namespace

std::string SampleReport::NoteText(std::uint32_t n) {
  return "Noted {in the family bible} by C:\\Records, see Parish Book " + std::to_string(n) + ".";
}

// Step 0 writes the title and person 1, step 1 person 2; n is the running length, so each piece
// lands right behind the last.
std::uint32_t SampleReport::WriteStep(std::uint32_t step, char* out) {
  std::uint32_t n = 0;
  if (step == 0) WriteTitle(out, &n);
  const std::uint32_t person = step + 1;
  // Each paragraph begins by ending the one before, as the title's does.
  n += GenRpt_PutPhraseLine(this, out + n);
  n += ParaStyle(kTextBody, out + n);
  n += GenRpt_PutIndexEntry(this, out + n, person);
  n += GenRpt_PutName(this, out + n, {GivenName(person), "", Surname(person), ""}, true);
  n += GenRpt_PutText(this, out + n, " was recorded. " + note_data(person));
  n += CloseGroup(out + n);
  return n;
}

// Hands out a reference, so a caller can set the count before a window's first build.
std::uint32_t& SampleView_People() {
  static std::uint32_t people = 120;
  return people;
}

bool SampleView_Register(int kind) {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(SampleViewRecord);
  routines.fill = fill;
  routines.create = create;
  return View_RegisterKind(kind, routines);
}

void SampleView_Unregister(int kind) { View_UnregisterKind(kind); }

SampleViewRecord* SampleView_Record(HWND window) {
  ViewState* view = View_GetState(window);
  if (view == nullptr) return nullptr;
  SampleViewRecord* record = record_of(view);
  return record->tag[0] == 'N' && record->tag[1] == 'R' ? record : nullptr;
}
