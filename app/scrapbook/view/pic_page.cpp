#include "app/scrapbook/view/pic_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/names/prefs_locale.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_display.h"
#include "app/records/field_text.h"
#include "app/reports/batch/batch_print.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/view/scrap_dialogs.h"
#include "app/scrapbook/view/scrap_view.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/tools/sort_options.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/draw/page_background.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/nls.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr std::uint16_t kPicPageStyleSet = 13;
// The text that means every category.
constexpr unsigned kPageStrEveryCategory = 2373;
constexpr std::size_t kPageCategoryMax = 257;
// Errors above this level pass on from an off-screen print; those up to it were shown.
constexpr int kPageAbsorbedLevel = 4;
constexpr int kPageRollBackLevel = 5;
constexpr int kPageCmdSort = 313;
constexpr int kPageCmdPersonScrapbook = 618;
constexpr int kPageCmdMarriageScrapbook = 619;
// The View popup's items that mean something on the page: the scrapbook, zoom and page lines.
constexpr int kPageViewItems[] = {218, 217, 212};
// Told at the end of a batch the user stopped.
constexpr unsigned kPageStrBatchStopped = 16066;
// The box items when the set lists none: the picture, its caption and its date of origin.
constexpr std::uint32_t kPageDefaultItems[] = {IND_PHOTO_OBJ, ATTCH_CAPTION, ATTCH_DATE_ORIGIN};

FamilyFile* page_file(const PicPageView* r) {
  return r->owner != nullptr ? r->owner->file : nullptr;
}

bool is_page_record(const ViewState* v) {
  return v != nullptr && v->kind == kViewKindPicturePage &&
         reinterpret_cast<const PicPageView*>(v)->tag == kPicPageTag;
}

void page_free_arrays(PicPageView* r) {
  delete[] r->slots;
  r->slots = nullptr;
  r->slot_count = 0;
  delete[] r->pictures;
  r->pictures = nullptr;
  r->picture_count = 0;
}

ScrapOwner page_owner(const PicPageView* r) {
  ScrapOwner owner;
  owner.file = page_file(r);
  owner.individual = r->owner_is_individual != 0;
  owner.record = r->owner_record;
  return owner;
}

// A measuring context on the screen at 100 %, where the views lay their texts out.
class PageScreenContext {
 public:
  PageScreenContext() {
    screen_ = GetDC(nullptr);
    device_ = G32_AllocateDC(screen_);
    View_SetMapMode(device_, 10000);
    DrawCtx_Begin(&ctx_, device_, device_, 1, nullptr, 0);
  }
  ~PageScreenContext() {
    DrawCtx_End(&ctx_);
    G32_FreeDC(device_);
    ReleaseDC(nullptr, screen_);
  }
  PageScreenContext(const PageScreenContext&) = delete;
  PageScreenContext& operator=(const PageScreenContext&) = delete;
  DrawCtx* get() { return &ctx_; }

 private:
  HDC screen_ = nullptr;
  G32Device* device_ = nullptr;
  DrawCtx ctx_{};
};

// The slot boxes: every picture's texts composed twice at the first slot's width measure the
// tallest text block; the picture item then takes what the texts leave of the slot's height.
void page_size_boxes(PicPageView* r) {
  ViewState* v = &r->head;
  const std::int32_t width = r->slots[0].right - r->slots[0].left;
  const std::int32_t height = r->slots[0].bottom - r->slots[0].top;
  BoxFormat base{};
  ChartBox_InitStyle(v, &base, 0);
  ViewItem* picture = nullptr;
  for (std::uint32_t n = 1; n <= v->items.count; ++n) {
    ViewItem* it = View_GetItem(v, n);
    it->Flags |= kItemWraps;
    if (it->FieldCode == IND_PHOTO_OBJ || it->FieldCode == MRG_PHOTO_OBJ) {
      picture = it;
      it->Picture.PictureMaxWidth = it->Picture.PictureMaxHeight = 0;
    }
  }
  v->items.maxBoxWidth = width;
  std::int32_t texts = 0;
  {
    PageScreenContext screen;
    for (std::uint32_t pass = 0; pass < 2; ++pass) {
      ChartBoxLook look;
      look.lineCount = pass == 1;
      for (std::uint32_t i = 1; i <= r->picture_count; ++i) {
        BoxFormat f = base;
        f.width = width;
        f.height = 0;
        BoxFmt_Init(&f);
        ChartBox_Draw(v, screen.get(), &f, i, 0, 0, look);
        texts = std::max(texts, f.height);
      }
    }
  }
  r->box = base;
  r->box.width = width;
  r->box.height = height;
  BoxFmt_Init(&r->box);
  if (picture != nullptr) {
    picture->Picture.PictureMaxWidth = r->box.inner_width;
    picture->Picture.PictureMaxHeight = std::max(height - texts, 0);
  }
}

void page_build(PicPageView* r) {
  ViewState* v = &r->head;
  HWND window = r->window;
  page_free_arrays(r);
  FamilyFile* file = page_file(r);
  if (file == nullptr) {
    if (window != nullptr) View_SetExtentPages(window, std::max<std::uint32_t>(v->bodyWidth, 1), 1);
    return;
  }
  View_LoadItems(v, 0);
  if (v->items.count == 0) View_UseItemList(v, kPageDefaultItems, 3);
  // The page's border carries the title (on the first page, or on each).
  v->showTitle = 0;
  r->title_every_page = Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyEveryPage) != 0 ? 1 : 0;
  const std::vector<ScrapSlot> slots = PicPage_StoredSlots(file, v->styleSet);
  std::int32_t x0 = 0, y0 = 0;
  SIZE area{static_cast<LONG>(v->setupWidth), static_cast<LONG>(v->setupHeight)};
  View_MeasureDocument(v, &x0, &y0, &area, 0);
  r->slots = new RECT[slots.size()];
  r->slot_count = static_cast<std::uint16_t>(slots.size());
  for (std::size_t k = 0; k < slots.size(); ++k)
    r->slots[k] = PicPage_SlotRect(slots[k], x0, y0, area.cx, area.cy);
  const std::vector<PicPageEntry> pictures =
      PicPage_Collect(page_owner(r), PicPage_ReadFilter(file, v->styleSet));
  if (!pictures.empty()) {
    r->pictures = new PicPageEntry[pictures.size()];
    std::copy(pictures.begin(), pictures.end(), r->pictures);
    r->picture_count = static_cast<std::uint32_t>(pictures.size());
  }
  page_size_boxes(r);
  v->statusCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(r->picture_count, 0xFFFF));
  if (window != nullptr) {
    View_SetExtentPages(window, std::max<std::uint32_t>(v->setupWidth, 1),
                        PicPage_PageCount(r->picture_count, r->slot_count));
  }
}

// While the frame batch-prints, the page shows the scrapbook of each item the batch makes current.
void page_follow_batch(PicPageView* r) {
  const FrameDoc* doc = r->owner;
  if (doc == nullptr || doc->batch_printing == 0) return;
  r->owner_record = r->owner_is_individual != 0 ? doc->current_ind : doc->current_mrg;
}

void page_rebuild(PicPageView* r) {
  HWND window = r->window;
  page_follow_batch(r);
  if (window != nullptr) View_SetRedrawPending(window, true);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { page_build(r); });
  if (window != nullptr) View_SetRedrawPending(window, false);
  if (code != 0) {
    page_free_arrays(r);
    ErrorLongJmp(code);
  }
  if (window != nullptr) SendMessage(window, kMsgViewLayout, 0, 0);
}

void page_paint(PicPageView* r) {
  ViewState* v = &r->head;
  if (v->dc == nullptr || r->slot_count == 0) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, &v->pageRect, 0);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const std::uint32_t page = std::max<std::uint32_t>(v->page, 1);
    if (page == 1 || r->title_every_page != 0) View_PaintBackgroundAndBorder(v, &ctx);
    for (std::uint32_t b = 0; b < r->slot_count; ++b) {
      const std::uint32_t d = PicPage_PictureOfSlot(page, r->slot_count, b);
      if (d > r->picture_count) break;
      const RECT& slot = r->slots[b];
      RECT meet{};
      if (!IntersectRect(&meet, &slot, &v->pageRect)) continue;
      BoxFormat f = r->box;
      ChartBoxLook look;
      look.lineCount = true;
      ChartBox_DrawFramed(v, &ctx, &f, POINT{slot.left, slot.top}, d, 0, 0, look);
    }
  });
  DrawCtx_End(&ctx);
  if (code != 0) ErrorLongJmp(code);
}

void page_object_changed(PicPageView* r, const ObjChangedBlock* block) {
  if (block == nullptr || r->window == nullptr) return;
  if (block->a != 0) {
    View_Rebuild(&r->head);
    return;
  }
  InvalidateRect(r->window, nullptr, block->b != 0 ? TRUE : FALSE);
  UpdateWindow(r->window);
}

// The batch is over: a stopped batch says so, and the page is the saved individual's or
// marriage's again (rebuilt when it is on screen and showed another).
void page_batch_end(PicPageView* r) {
  const PrintBatchRecord* batch = r->owner != nullptr ? r->owner->batch : nullptr;
  if (batch == nullptr) return;
  if (batch->stopped != 0) MsgBox_Warning(r->window, kPageStrBatchStopped);
  const std::uint32_t saved = r->owner_is_individual != 0 ? batch->savedInd : batch->savedMrg;
  if (saved == r->owner_record) return;
  r->owner_record = saved;
  if (r->head.offscreen == 0 && r->window != nullptr) View_Rebuild(&r->head);
}

// The View popup: only the scrapbook, zoom and the page lines; the common rules follow.
void page_init_menu(HWND window, WPARAM wparam, LPARAM lparam) {
  HMENU menu = reinterpret_cast<HMENU>(wparam);
  if (HIWORD(lparam) == 0 && menu != nullptr && Menu_GetPopupNumber(menu) == kPopupView) {
    Menu_GrayAll(menu);
    for (const int id : kPageViewItems) Menu_EnableItem(menu, id);
  }
  View_SafeDispatch(window, WM_INITMENUPOPUP, wparam, lparam);
}

// Sorting the page sorts the scrapbook itself, as its own Sort command does.
void page_sort(PicPageView* r) {
  FamilyFile* file = page_file(r);
  if (file == nullptr || r->scrapbook == nullptr) return;
  if (SortOpt_Box(r->window, r->head.styleSet, kPicPageStyleSet, &file, 0) == 0) return;
  Scrapbook_Sort(r->scrapbook);
  View_Rebuild(&r->head);
}

LRESULT page_on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  if (!is_page_record(v)) return -1;
  auto* r = reinterpret_cast<PicPageView*>(v);
  r->window = window;
  r->slots = nullptr;
  r->pictures = nullptr;
  r->slot_count = 0;
  r->picture_count = 0;
  r->title_every_page = 1;
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  if (result == -1) {
    page_free_arrays(r);
    r->window = nullptr;
  }
  return result;
}

void page_on_destroy(PicPageView* r, HWND window, WPARAM wparam, LPARAM lparam) {
  View_SafeDispatch(window, WM_DESTROY, wparam, lparam);
  r->window = nullptr;
  r->head.offscreen = 0;
  page_free_arrays(r);
}

void page_fill(ViewState* view, FrameDoc* owner, int) {
  PicPage_InitState(reinterpret_cast<PicPageView*>(view), owner);
}

HWND page_create(ViewState* view, int, int) {
  auto* r = reinterpret_cast<PicPageView*>(view);
  return PicPage_Create(r, Scrapbook_FrameRecord(r->owner));
}

}  // namespace

// ---- The arithmetic ----

RECT PicPage_SlotRect(const ScrapSlot& s, std::int32_t x0, std::int32_t y0, std::int32_t w,
                      std::int32_t h) {
  const auto at = [](std::int32_t origin, std::int32_t units, std::int32_t size) {
    return static_cast<LONG>(origin + std::int64_t{units} * size / 10000);
  };
  return {at(x0, s.left, w), at(y0, s.top, h), at(x0, s.right, w), at(y0, s.bottom, h)};
}

std::uint32_t PicPage_PageCount(std::uint32_t pictures, std::uint32_t slots) {
  slots = std::max<std::uint32_t>(slots, 1);
  return std::max<std::uint32_t>((pictures + slots - 1) / slots, 1);
}

std::uint32_t PicPage_PictureOfSlot(std::uint32_t page, std::uint32_t slots, std::uint32_t b) {
  return (std::max<std::uint32_t>(page, 1) - 1) * slots + b + 1;
}

std::vector<ScrapSlot> PicPage_StoredSlots(FamilyFile* file, StyleSet set) {
  const std::int64_t count = Style_GetValue(file, set, 0, 0, kScrapKeySlotCount);
  // What the stored blob holds bounds what is read, whatever the count says.
  const std::uint32_t blob = Style_GetValue(file, set, 0, 0, kScrapKeySlots);
  const std::uint32_t bytes = blob != 0 ? Style_BlobLength(file, blob) : 0;
  const std::int64_t readable = std::min<std::int64_t>({count, bytes / 8, kScrapMaxSlots});
  std::vector<ScrapSlot> stored;
  if (readable > 0) {
    std::vector<unsigned char> raw(static_cast<std::size_t>(readable) * 8);
    Style_GetArray8(file, set, 0, 0, kScrapKeySlots, raw.data(), 0,
                    static_cast<std::uint16_t>(readable));
    const auto at = [&](std::size_t offset) {
      return static_cast<std::int16_t>(raw[offset] | (raw[offset + 1] << 8));
    };
    for (std::size_t k = 0; k < static_cast<std::size_t>(readable); ++k)
      stored.push_back({at(k * 8), at(k * 8 + 2), at(k * 8 + 4), at(k * 8 + 6)});
  }
  return Scrap_CheckedSlots(count, stored);
}

PicPageFilter PicPage_ReadFilter(FamilyFile* file, StyleSet set) {
  PicPageFilter filter;
  if (Style_GetValue(file, set, 0, 0, kScrapKeyPrinted) == 0) return filter;
  char text[kPageCategoryMax + 1] = {};
  Style_GetString(file, set, 0, 0, kScrapKeyCategory, text, sizeof text);
  const char* every = String_Load(kPageStrEveryCategory);
  filter.by_category = CompareString(LOCALE_USER_DEFAULT, 0, text, -1, every, -1) != CSTR_EQUAL;
  filter.category = text;
  filter.type = Style_GetValue(file, set, 0, 0, kScrapKeyTypeFilter);
  return filter;
}

std::vector<PicPageEntry> PicPage_Collect(const ScrapOwner& owner, const PicPageFilter& filter) {
  std::vector<PicPageEntry> out;
  FamilyFile* file = owner.file;
  if (file == nullptr || owner.record == 0) return out;
  const std::vector<std::uint32_t> list = owner.All();
  for (std::size_t k = kScrapFirstItem - 1; k < list.size(); ++k) {
    const std::uint32_t a = list[k];
    if (a == 0 || !Attch_IsAttch(file, a)) continue;
    if (Attch_TestFlag(file, a, ATTCH_IN_SCRAPBOOK) == 0) continue;
    if (filter.type > 1 && Attch_GetObjType(file, a, ATTCH_OBJ_TYPE) != filter.type) continue;
    if (filter.by_category) {
      const char* category = Rec_GetFieldText(file, a, ATTCH_CATEGORY);
      if (CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, category != nullptr ? category : "",
                        -1, filter.category.c_str(), -1) != CSTR_EQUAL) {
        continue;
      }
    }
    out.push_back({a, static_cast<std::uint32_t>(k + 1 - (kScrapFirstItem - 1))});
  }
  return out;
}

// ---- The view ----

void PicPage_InitState(PicPageView* r, FrameDoc* owner) {
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  View_InitState(&r->head, kViewKindPicturePage, owner);
  r->size = sizeof *r;
  r->tag = kPicPageTag;
  r->owner = owner;
  r->title_every_page = 1;
  r->owner_is_individual = 1;
  ViewState* v = &r->head;
  v->styleSetIndex = kPicPageStyleSet;
  v->pageMode = 1;
  // Print Preview (105) is the page itself; the People popup, generations (293), item 295,
  // templates (308), the page_sort by column (312) and a background picture (276) mean nothing
  // here.
  v->cmdFlags[0] &= ~0x100u;
  v->cmdFlags[2] &= ~(0x10u | 0x08000000u | 0x20000000u);
  v->cmdFlags[3] &= ~(0x01u | 0x04u | 0x40u);
  if (owner != nullptr && owner->file != nullptr) {
    v->styleSet = Style_GetSet(owner->file, kPicPageStyleSet);
    v->itemStyleSet = v->styleSet;
  }
}

HWND PicPage_Create(PicPageView* r, ScrapbookView* scrapbook) {
  r->window = nullptr;
  r->scrapbook = scrapbook;
  const ScrapOwner shown = Scrapbook_OwnerFor(scrapbook, r->owner);
  r->owner_is_individual = shown.individual ? 1 : 0;
  r->owner_record = shown.record;
  HWND window = View_CreateWindow(&r->head, PicPage_WndProc);
  if (window != nullptr) {
    const int toolbar = View_KindToolbarId(&r->head);
    if (toolbar >= 0) View_PostToolbarId(&r->head, toolbar);
  }
  return window;
}

int PicPage_Print(PicPageView* r, ScrapbookView* scrapbook, bool batch) {
  FamilyFile* file = page_file(r);
  // The run's own step: a failed print abandons only what the run did, never the user's edit.
  const bool own_step = file == nullptr || Undo_Begin(file, 0) != -1;
  HWND window = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    r->head.offscreen = 1;
    window = PicPage_Create(r, scrapbook);
    if (window == nullptr) ErrorLongJmp(ErrorGet() != 0 ? ErrorGet() : kErrNoMemory);
    SendMessage(window, WM_COMMAND, batch ? kCmdViewBatchPrint : kCmdViewPrint, 0);
  });
  if (window != nullptr && IsWindow(window)) Window_Destroy(&window);
  r->head.offscreen = 0;
  if (code == 0) return 1;
  if (ErrorLevel(code) > kPageAbsorbedLevel) ErrorLongJmp(code);
  if (own_step && file != nullptr) Undo_RollBack(file, kPageRollBackLevel);
  ErrorClear();
  return 0;
}

int PicPage_ExportPdf(FrameDoc* doc, const char* path) {
  auto page = std::make_unique<PicPageView>();
  PicPage_InitState(page.get(), doc);
  page->head.offscreen = 1;
  HWND window = nullptr;
  int written = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    window = PicPage_Create(page.get(), Scrapbook_FrameRecord(doc));
    if (window == nullptr) ErrorLongJmp(ErrorGet() != 0 ? ErrorGet() : kErrNoMemory);
    written = static_cast<int>(
        SendMessage(window, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(path)));
  });
  if (window != nullptr && IsWindow(window)) Window_Destroy(&window);
  if (code != 0) ErrorLongJmp(code);
  return written != 0 ? 1 : 0;
}

void PicturePage_Fill(FrameState& state, bool batch) {
  auto page = std::make_unique<PicPageView>();
  PicPage_InitState(page.get(), &state.current);
  PicPage_Print(page.get(), Scrapbook_FrameRecord(&state.current), batch);
}

PicPageView* PicPage_ViewOf(HWND window) {
  ViewState* v = View_GetState(window);
  return is_page_record(v) ? reinterpret_cast<PicPageView*>(v) : nullptr;
}

int PicPage_GetItemText(HWND window, std::uint32_t index, std::uint32_t field, char* text,
                        std::size_t size, std::uint32_t* attachment) {
  if (text != nullptr && size != 0) text[0] = 0;
  PicPageView* r = PicPage_ViewOf(window);
  if (r == nullptr || index == 0 || index > r->picture_count) return 0;
  const PicPageEntry& e = r->pictures[index - 1];
  if (attachment != nullptr) *attachment = e.attachment;
  FamilyFile* file = page_file(r);
  if (text == nullptr || size == 0 || file == nullptr) return 1;
  switch (field) {
    case ATTCH_CAPTION:
    case ATTCH_CATEGORY:
    case ATTCH_DESCRIPTION:
    case ATTCH_DATE_ORIGIN: {
      const char* value = Fact_Text(file, e.attachment, 0, 0, 0, 0, field,
                                    Prefs_GetDateFormat(file), 1, field, 0, 0, 0, 0, 0, 0, 0);
      if (value != nullptr) {
        std::strncpy(text, value, size - 1);
        text[size - 1] = 0;
      }
      return 1;
    }
    case ATTCH_SCRAPBOOK_NUM:
      std::snprintf(text, size, "%u", e.number);
      return 1;
    default:
      return 1;
  }
}

bool PicPage_OwnerIsInd(HWND window) {
  PicPageView* r = PicPage_ViewOf(window);
  return r == nullptr || r->owner_is_individual != 0;
}

std::uint32_t PicPage_Owner(HWND window) {
  PicPageView* r = PicPage_ViewOf(window);
  return r != nullptr ? r->owner_record : 0;
}

bool PicPage_RegisterKind() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(PicPageView);
  routines.fill = page_fill;
  routines.create = page_create;
  return View_RegisterKind(kViewKindPicturePage, routines);
}

void PicPage_UnregisterKind() { View_UnregisterKind(kViewKindPicturePage); }

LRESULT PicPage_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return page_on_create(window, wparam, lparam);
  PicPageView* r = PicPage_ViewOf(window);
  if (r == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      page_on_destroy(r, window, wparam, lparam);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == kPageCmdSort) {
        page_sort(r);
        return 0;
      }
      if (LOWORD(wparam) == kCmdPicPageBack) {
        HWND frame = r->owner != nullptr ? r->owner->owner : nullptr;
        if (frame != nullptr) {
          PostMessage(
              frame, WM_COMMAND,
              r->owner_is_individual != 0 ? kPageCmdPersonScrapbook : kPageCmdMarriageScrapbook,
              reinterpret_cast<LPARAM>(window));
        }
        return 0;
      }
      break;
    case kMsgViewRebuild:
    case kMsgViewIndChanged:
      page_rebuild(r);
      return 0;
    case kMsgViewDrawBody:
      page_paint(r);
      return 0;
    case kMsgViewBlock:
      page_object_changed(r, reinterpret_cast<const ObjChangedBlock*>(lparam));
      return 0;
    case kMsgViewOnMarriage:
      return r->owner_is_individual == 0 ? 1 : 0;
    case kMsgViewBatchEnd:
      page_batch_end(r);
      return 0;
    case WM_INITMENUPOPUP:
      page_init_menu(window, wparam, lparam);
      return 0;
    case kMsgViewItemText: {
      auto* q = reinterpret_cast<ViewItemTextRequest*>(lparam);
      if (q == nullptr) return 0;
      return PicPage_GetItemText(window, q->record, q->field, q->text, q->size, &q->attachment);
    }
    default:
      break;
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}
