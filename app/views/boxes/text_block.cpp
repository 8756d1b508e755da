#include "app/views/boxes/text_block.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/relationship/relation_text.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/services/shell_services.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/view_items.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_messages.h"
#include "platform/win/message_queue.h"
#include "wrapper/bitmaps.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// View settings.
constexpr std::uint32_t kSiStoredName = 8;
constexpr std::uint32_t kSiTitle = 21;
constexpr std::uint32_t kSiUseDefaultName = 27;
constexpr std::uint32_t kSiNameIndividual = 69;
constexpr std::uint32_t kSiNameMarriage = 115;
constexpr std::uint32_t kSiMarriageName = 149;
constexpr std::uint32_t kSiOutlineAsDescendants = 167;
constexpr std::size_t kNameMax = 1024;
constexpr std::size_t kDatePartMax = 50;

// Layout flags: grow and widen while measuring, cut while drawing.
constexpr unsigned kMeasureFlags = kBoxGrow | kBoxWiden;
constexpr unsigned kDrawFlags = kBoxCut;
// A page block keeps its line even on a page whose height is not known yet.
constexpr unsigned kPageBlockFlags = kBoxGrow | kBoxCut;

constexpr unsigned kStringFirstChartName = 1312;
constexpr unsigned kStringFirstStatus = 1440;
constexpr unsigned kStringFirstDescStatus = 1504;
// The couple's picture page: the marriage's label, then the names.
constexpr unsigned kStringMarriageBook = 2382;
constexpr unsigned kStringRelationshipBook = 2388;
constexpr unsigned kStringCoupleNames = 2515;
constexpr unsigned kStringOneName = 2516;

// The books' answer to which book a contents or index view shows (View_SetBookTitleText).
ViewBookTitleText& book_title_text() {
  static ViewBookTitleText text = nullptr;
  return text;
}

// The books' page number of a page within a book item (ChartPage_SetBookPageNumber).
ChartPageBookNumber& book_page_number() {
  static ChartPageBookNumber number = nullptr;
  return number;
}

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

StyleSet set_of(const ViewState* v) { return View_ItemsSet(v); }

std::uint32_t setting(const ViewState* v, std::uint32_t item) {
  FamilyFile* file = file_of(v);
  if (file == nullptr) return 0;
  return Style_GetValue(file, set_of(v), 0, 0, StyleKey_Make(item, 0));
}

std::string setting_text(const ViewState* v, std::uint32_t item, std::size_t max) {
  FamilyFile* file = file_of(v);
  if (file == nullptr) return {};
  std::string buffer(max, '\0');
  Style_GetString(file, set_of(v), 0, 0, StyleKey_Make(item, 0), buffer.data(),
                  static_cast<std::uint16_t>(max));
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

TextRun run_of(ViewState* v, std::uint32_t item, const char* text, std::size_t length,
               std::int32_t align = -1) {
  const ViewItem* it = View_GetItem(v, item);
  TextRun run{};
  run.text = text;
  run.length = static_cast<std::uint16_t>(std::min<std::size_t>(length, 0xFFFF));
  run.color = it->TextColor;
  run.align = align >= 0 ? static_cast<std::uint32_t>(align) : it->Align;
  run.font = it->Font;
  run.item = static_cast<std::uint16_t>(item);
  return run;
}

int lay_line(DrawCtx* ctx, BoxFormat* fmt, BoxLineSet* set, const TextRun& run, unsigned flags) {
  return BoxText_Layout(ctx, fmt, set, &run, &kBoxTextBreaks, 0, 1, flags, 0);
}

// One line laid out and measured in a format of the style.
SIZE measure_line(ViewState* v, DrawCtx* ctx, BoxFormat* fmt, const TextRun& run) {
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx, set);
  lay_line(ctx, fmt, set, run, kMeasureFlags);
  (void)v;
  return SIZE{fmt->width, fmt->height};
}

void draw_line(DrawCtx* ctx, BoxFormat* fmt, POINT origin, const TextRun& run, bool frame,
               unsigned flags = kDrawFlags) {
  if (frame) Box_Draw(ctx, fmt, origin);
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx, set);
  lay_line(ctx, fmt, set, run, flags);
  BoxText_Draw(ctx, set, fmt, origin, 0, 1);
}

bool is_tree_count_kind(std::uint16_t kind) {
  return kind == kViewKindAncestorTree || kind == kViewKindDescendantTree ||
         kind == kViewKindHourglassTree || kind == kViewKindVerticalAncestorTree ||
         kind == kViewKindStandardPedigree;
}

// The picture page of a marriage's scrapbook: the page's window says whom it shows.
bool shows_marriage(ViewState* v) {
  return v->kind == kViewKindPicturePage && v->hwnd != nullptr &&
         SendMessage(v->hwnd, kMsgViewOnMarriage, 0, 0) != 0;
}

// The couple's picture page: the marriage's label followed by both names, one name, or the
// label alone.
std::string couple_name(ViewState* v) {
  FamilyFile* file = file_of(v);
  const std::uint32_t mrg = v->owner != nullptr ? v->owner->current_mrg : 0;
  const int mrg_kind = file != nullptr && mrg != 0 ? Mrg_GetKind(file, mrg, MRG_KIND) : 0;
  const std::string label =
      String_Load(mrg_kind == 3 || mrg_kind == 4 ? kStringRelationshipBook : kStringMarriageBook);
  const std::uint32_t husband =
      file != nullptr && mrg != 0 ? Mrg_GetLink(file, mrg, MRG_HUSBAND, 0) : 0;
  const std::uint32_t wife = file != nullptr && mrg != 0 ? Mrg_GetLink(file, mrg, MRG_WIFE, 0) : 0;
  std::vector<std::string> names;
  for (const std::uint32_t person : {husband, wife}) {
    if (person == 0) continue;
    std::string name = Ind_FormatName(file, person, 0, kNameFormatWhole, 0, 0);
    if (!name.empty()) names.push_back(std::move(name));
  }
  if (names.size() == 2) {
    return osprintf_string(String_Load(kStringCoupleNames), label.c_str(), names[0].c_str(),
                           names[1].c_str());
  }
  if (names.size() == 1) {
    return osprintf_string(String_Load(kStringOneName), label.c_str(), names[0].c_str());
  }
  return label;
}

std::string current_name(ViewState* v) {
  FamilyFile* file = file_of(v);
  if (file == nullptr || v->owner == nullptr) return {};
  // Shown, not as typed: a name typed with its surname fenced ("Mary \\") keeps its backslashes
  // in the stored text.
  return Ind_FormatName(file, v->owner->current_ind, 0, kNameFormatWhole, 0, 0);
}

unsigned default_name_string(ViewState* v) {
  const std::uint16_t kind = v->kind;
  const bool outline_as_descendants = setting(v, kSiOutlineAsDescendants) != 0;
  if (kind == kViewKindDescendantTree) return 1380;
  if (kind == kViewKindFanDescendantChart) return 1424;
  if (kind == kViewKindOutlineDescendantTree && !outline_as_descendants) return 1381;
  FamilyFile* file = file_of(v);
  if (kind == kViewKindFamilyGroupSheet && file != nullptr && Prefs_GetLdsFormats(file) != 0)
    return 1384;
  switch (v->styleSetIndex) {
    case 32:
    case 33:
    case 44:
      return 1316;
    case 34:
    case 42:
    case 43:
      return 1315;
    case 38:
      return 1345;
    case 39:
      return 1346;
    case 45:
    case 46:
      return 1363;
    default:
      return kStringFirstChartName + kind;
  }
}

// The stored name when its check holds, else the default name.
std::string stored_or_default(ViewState* v) {
  if (setting(v, kSiUseDefaultName) != 0) return ChartBox_DefaultName(v);
  const std::uint16_t kind = v->kind;
  const std::uint32_t ind = v->owner != nullptr ? v->owner->current_ind : 0;
  const std::uint32_t mrg = v->owner != nullptr ? v->owner->current_mrg : 0;
  if (kind == kViewKindCustomListReport || kind == kViewKindBookIndex ||
      kind == kViewKindBookContents || kind == kViewKindKithseekReport || kind == kViewKindMap) {
    return setting_text(v, kSiStoredName, kNameMax);
  }
  if (setting(v, kSiNameIndividual) == ind && ind != 0) {
    return setting_text(v, kSiStoredName, kNameMax);
  }
  // A view showing a marriage (the picture page of a couple's scrapbook) names it by its own
  // stored name when that was stored for the current marriage.
  if (shows_marriage(v) && mrg != 0 && setting(v, kSiNameMarriage) == mrg) {
    return setting_text(v, kSiMarriageName, kNameMax);
  }
  return ChartBox_DefaultName(v);
}

SIZE arrow_picture(const char* name) { return ChartBox_BitmapSize(name); }

bool load_dib(const char* name, DibRecord* rec) {
  *rec = DibRecord{};
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { DIB_Load(nullptr, name, rec); });
  if (code != 0) {
    ErrorClear();
    *rec = DibRecord{};
    return false;
  }
  return rec->dib != nullptr;
}

void stretch_dib(DrawCtx* ctx, const char* name, const RECT& r) {
  DibRecord rec{};
  if (!load_dib(name, &rec)) return;
  const BITMAPINFOHEADER& h = rec.dib->bmiHeader;
  // The stretch changes the header it is given: it works on a copy with its colour table.
  const std::size_t colors =
      h.biBitCount <= 8 ? (h.biClrUsed != 0 ? h.biClrUsed : (1u << h.biBitCount)) : 0;
  std::vector<unsigned char> info(sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD));
  std::memcpy(info.data(), rec.dib, info.size());
  DIB32_StretchBits(ctx->dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, h.biWidth,
                    std::abs(h.biHeight), DIB_BitBuffer(&rec),
                    reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
  DIB_Delete(&rec);
}

std::int32_t ring_inset(const BoxFormat* f) { return (f->ring[0].width + f->ring[1].width) / 2; }

std::string footnote_text(const ViewState* view, unsigned text_id, std::uint32_t page,
                          int use_page) {
  const std::uint32_t number = use_page != 0 ? page : kFootnoteMeasurePage;
  // On a book page the page is the book's page of that page of the item, in the numerals the
  // book gives the item (roman in its front matter).
  std::string book_text;
  if (use_page != 0 && view->bookItem != 0 && book_page_number() != nullptr) {
    book_text = book_page_number()(view, page);
  }
  // The trees' link texts take the page as a number ("Continued on chart %d"), other footnotes
  // as text: a number given to the other kind would leave the format as it stands.
  std::string format = String_Load(text_id);
  const std::size_t at = format.find("%d");
  if (book_text.empty()) {
    if (at != std::string::npos) return osprintf_string(format.c_str(), number);
    return osprintf_string(format.c_str(), std::to_string(number));
  }
  if (at != std::string::npos) format.replace(at, 2, "%s");
  return osprintf_string(format.c_str(), book_text);
}

}  // namespace

// ---- Title ----

std::vector<std::string_view> ChartTitle_SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    std::size_t next = i + 1;
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    start = next;
    i = next - 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string ChartTitle_Text(ViewState* view) { return setting_text(view, kSiTitle, kNameMax); }

int ChartTitle_Measure(ViewState* view, DrawCtx* ctx, SIZE* size) {
  *size = SIZE{0, 0};
  // Kinds with a title of their own (the report tables' documents) lay it out themselves.
  const std::string text = ChartTitle_Text(view);
  if (text.empty()) return 0;
  BoxFormat fmt{};
  ChartTitle_InitStyle(view, &fmt);
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx, set);
  for (std::string_view line : ChartTitle_SplitLines(text)) {
    lay_line(ctx, &fmt, set, run_of(view, kItemTitle, line.data(), line.size()), kMeasureFlags);
  }
  *size = SIZE{fmt.width, fmt.height};
  return 1;
}

void ChartTitle_Draw(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin) {
  const std::string text = ChartTitle_Text(view);
  if (text.empty()) return;
  Box_Draw(ctx, format, origin);
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx, set);
  for (std::string_view line : ChartTitle_SplitLines(text)) {
    lay_line(ctx, format, set, run_of(view, kItemTitle, line.data(), line.size()), kDrawFlags);
  }
  BoxText_Draw(ctx, set, format, origin, 0, 1);
}

// ---- Footnote and arrows ----

SIZE ChartBox_BitmapSize(const char* name) {
  DibRecord rec{};
  if (!load_dib(name, &rec)) return SIZE{1, 1};
  const SIZE size{rec.dib->bmiHeader.biWidth, std::abs(rec.dib->bmiHeader.biHeight)};
  DIB_Delete(&rec);
  return size.cx > 0 && size.cy > 0 ? size : SIZE{1, 1};
}

SIZE ChartFootnote_ArrowSize(SIZE picture, std::int32_t box_height) {
  picture.cx = std::max<LONG>(1, picture.cx);
  picture.cy = std::max<LONG>(1, picture.cy);
  if (box_height > picture.cy) return SIZE{picture.cx * (box_height / picture.cy), box_height};
  return picture;
}

void ChartFootnote_Measure(ViewState* view, DrawCtx* ctx, SIZE* size, unsigned text_id,
                           std::uint32_t page, int, int use_page) {
  const std::string text = footnote_text(view, text_id, page, use_page);
  BoxFormat fmt{};
  ChartFootnote_InitStyle(view, &fmt);
  const SIZE box =
      measure_line(view, ctx, &fmt, run_of(view, kItemMapHeading, text.data(), text.size(), 0));
  const SIZE arrow = ChartFootnote_ArrowSize(arrow_picture(kLeftBoxArrow), box.cy);
  *size = SIZE{box.cx + arrow.cx, arrow.cy};
}

void ChartBox_DrawArrows(ViewState*, DrawCtx* ctx, BoxFormat* format, POINT origin, POINT* next,
                         SIZE, int at_left, const char* left_arrow) {
  const char* name =
      at_left != 0 ? (left_arrow != nullptr ? left_arrow : kLeftBoxArrow) : kRightBoxArrow;
  const SIZE picture = ChartBox_BitmapSize(name);
  const std::int32_t m = ring_inset(format);
  const std::int32_t top = origin.y + m;
  const std::int32_t height = std::max(0, format->height - 2 * m);
  const std::int32_t width =
      static_cast<std::int32_t>(std::int64_t{picture.cx} * height / std::max<LONG>(1, picture.cy));
  RECT r{};
  if (at_left != 0) {
    r = RECT{origin.x + m, top, origin.x + m + width, top + height};
  } else {
    const std::int32_t right = origin.x + format->width - m;
    r = RECT{right - width, top, right, top + height};
  }
  stretch_dib(ctx, name, r);
  *next = POINT{r.right, origin.y};
}

void ChartBox_DrawBitmap(ViewState*, DrawCtx* ctx, BoxFormat* format, POINT origin, POINT* next,
                         int draw, const char* name) {
  const SIZE picture = ChartBox_BitmapSize(name);
  const std::int32_t m = ring_inset(format);
  const std::int32_t height = std::max(0, format->height - 2 * m);
  const std::int32_t width =
      static_cast<std::int32_t>(std::int64_t{picture.cx} * height / std::max<LONG>(1, picture.cy));
  const RECT r{origin.x + m, origin.y + m, origin.x + m + width, origin.y + m + height};
  if (draw != 0) stretch_dib(ctx, name, r);
  *next = POINT{r.right, origin.y};
}

void ChartFootnote_Draw(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                        unsigned text_id, std::uint32_t page, int, int arrow_left,
                        const char* left_arrow) {
  const std::string text = footnote_text(view, text_id, page, 1);
  const TextRun run = run_of(view, kItemMapHeading, text.data(), text.size(), 0);
  Box_Draw(ctx, format, origin);
  POINT next{};
  if (arrow_left != 0) {
    ChartBox_DrawArrows(view, ctx, format, origin, &next, SIZE{}, 1, left_arrow);
    BoxFormat text_fmt = *format;
    text_fmt.width = origin.x + format->width - next.x;
    BoxFmt_Init(&text_fmt);
    draw_line(ctx, &text_fmt, POINT{next.x, origin.y}, run, false);
  } else {
    ChartBox_DrawArrows(view, ctx, format, origin, &next, SIZE{}, 0, left_arrow);
    draw_line(ctx, format, origin, run, false);
  }
}

// ---- Numbered blocks ----

void ChartItemBlock_Measure(ViewState* view, DrawCtx* ctx, std::uint32_t number, SIZE* size) {
  const std::string text = std::to_string(number);
  BoxFormat fmt{};
  BoxFmt_InitHollow(view, &fmt);
  *size = measure_line(view, ctx, &fmt,
                       run_of(view, kItemNumberBlock, text.data(), text.size(), kAlignCentre));
}

void ChartItemBlock_Draw(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                         std::uint32_t number) {
  const std::string text = std::to_string(number);
  draw_line(ctx, format, origin,
            run_of(view, kItemNumberBlock, text.data(), text.size(), kAlignCentre), true);
}

// ---- Captions and text pairs ----

std::string ChartCaption_Text(ViewState* view, std::uint32_t relation, std::uint32_t removed) {
  // The ancestor tree kinds head their generations with the ancestors' words, every other chart
  // with the descendants'; the second number asks for the shorter ancestor forms of a narrow
  // column.
  const bool ancestors = view != nullptr && (view->kind == kViewKindAncestorTree ||
                                             view->kind == kViewKindStandardPedigree);
  const auto generation = static_cast<std::uint16_t>(std::min<std::uint32_t>(relation, 0xFFFF));
  return Relation_GenerationTitle(generation, ancestors,
                                  static_cast<int>(std::min<std::uint32_t>(removed, 2)));
}

void ChartCaption_Measure(ViewState* view, DrawCtx* ctx, std::uint32_t relation, SIZE* size,
                          std::uint32_t removed) {
  const std::string text = ChartCaption_Text(view, relation, removed);
  BoxFormat fmt{};
  ChartCaption_InitStyle(view, &fmt);
  *size = measure_line(view, ctx, &fmt,
                       run_of(view, kItemNumberBlock, text.data(), text.size(), kAlignCentre));
}

void ChartCaption_SetColors(ViewState* view, BoxFormat* format, std::uint32_t relation) {
  if (view->items.colorCodedCaptions != 0) {
    const COLORREF coded = Color_ByIndex(relation);
    format->shadow_color = coded;
    format->ring[0].color = format->ring[1].color = coded;
    format->fill = RGB(255, 255, 255);
    return;
  }
  const ViewBoxStyle& other = View_BoxStyleFor(view, 0);
  format->ring[0].color = format->ring[1].color = other.line;
  format->fill = other.fill;
  format->shadow_color = other.shadow;
}

void ChartCaption_Draw(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                       std::uint32_t relation, std::uint32_t removed) {
  const std::string text = ChartCaption_Text(view, relation, removed);
  ChartCaption_SetColors(view, format, relation);
  draw_line(ctx, format, origin,
            run_of(view, kItemNumberBlock, text.data(), text.size(), kAlignCentre), true);
}

int ChartText_MeasurePair(ViewState* view, DrawCtx* ctx, const char* text, std::int32_t width,
                          BoxFormat* outer, BoxFormat* text_format, BoxLineSet* lines) {
  const TextRun run = run_of(view, kItemMapHeading, text, std::strlen(text), kAlignLeft);
  BoxText_Reset(ctx, lines);
  if (lay_line(ctx, text_format, lines, run, kMeasureFlags) != kBoxTextOk) return 0;
  outer->width = width;
  outer->height = text_format->height;
  BoxFmt_Init(outer);
  return 1;
}

void ChartText_DrawPair(ViewState* view, DrawCtx* ctx, BoxFormat* outer, BoxFormat* text_format,
                        std::int32_t, POINT outer_origin, POINT text_origin, const char* text) {
  // Only the outer box is framed: the text box may lie within it (a name that fits its bar), and
  // a frame of its own would paint over the outer box's.
  Box_Draw(ctx, outer, outer_origin);
  draw_line(ctx, text_format, text_origin,
            run_of(view, kItemMapHeading, text, std::strlen(text), kAlignLeft), false);
}

// ---- Page blocks ----

std::string ChartPage_NumberText(ViewState* view) {
  if (view->items.showPageNumber == 0) return {};
  // While the main window batch-prints with consecutive numbering, the pages are numbered across
  // the whole batch: the batch's page counter takes the place of the item's own page.
  const PrintBatchRecord* batch = Print_Batch(view);
  const long number =
      batch != nullptr && batch->numbering == 1
          ? static_cast<long>(batch->pages) + static_cast<long>(view->items.firstPageNumber)
          : static_cast<long>(view->page) + static_cast<long>(view->items.firstPageNumber) - 1;
  return osprintf_string("%li", number);
}

std::string ChartPage_DateText(ViewState* view) {
  const std::uint32_t what = view->items.showPrintedDate;
  if (what == 0) return {};
  std::string date, time;
  if (what & 2) {
    char buffer[kDatePartMax] = {};
    DateToString(file_of(view), DateSystem(), buffer, sizeof buffer);
    date = buffer;
  }
  if (what & 1) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[kDatePartMax] = {};
    std::strftime(buffer, sizeof buffer, "%H:%M", &local);
    time = buffer;
  }
  if (date.empty()) return time;
  if (time.empty()) return date;
  return osprintf_string("%s  %s", date.c_str(), time.c_str());
}

std::int32_t ChartPage_MeasureBlock(ViewState* view, int top, std::int32_t width) {
  // Only a book page has a top block, its header line, and a book page's bottom block is its
  // footer line: both are measured as they are drawn (ChartPage_DrawTopBlock, which moves the
  // body down by the header's height, and ChartPage_DrawSecondBlock).
  if (top != 0 || view->bookItem != 0) return 0;
  G32Device* dc = view->dc != nullptr ? view->dc : view->printDC;
  if (dc == nullptr) return 0;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, dc, dc, 1, nullptr, 0);
  std::int32_t height = 0;
  const std::string parts[2] = {ChartPage_NumberText(view), ChartPage_DateText(view)};
  for (const std::string& text : parts) {
    if (text.empty()) continue;
    BoxFormat fmt{};
    ChartPage_InitBlockStyle(view, &fmt);
    fmt.width = width;
    BoxFmt_Init(&fmt);
    const SIZE size =
        measure_line(view, &ctx, &fmt, run_of(view, kItemPageNumber, text.data(), text.size()));
    height = std::max<std::int32_t>(height, size.cy);
  }
  DrawCtx_End(&ctx);
  return height;
}

namespace {

ChartPageBookField g_book_field = nullptr;
// Between a book page's header line and the body below it.
constexpr std::int32_t kBookHeaderGap = 120;
// The margin a book page's header or footer line needs beside the body: half an inch.
constexpr std::int32_t kBookBlockRoom = 1200;

// The page within the item that a printed book page shows.
std::uint32_t book_page_within(const ViewState* view) {
  return view->pageWord + (view->page > 0 ? view->page - 1 : 0) * std::max(1u, view->pagesAcross);
}

std::string book_field(const ViewState* view, bool footer) {
  if (g_book_field == nullptr || view->bookLayout == 0) return "";
  if (view->bookSkipBody != 0) {
    // The blank page put in before an item that starts on a right-hand page has no header; its
    // footer is its own page number (the print job moved firstPageNumber past the item).
    if (!footer) return "";
    return Print_BookPageNumber(view, view->items.firstPageNumber + view->page - 1);
  }
  return g_book_field(view, book_page_within(view), footer);
}

}  // namespace

void ChartPage_SetBookFieldText(ChartPageBookField text) { g_book_field = text; }

std::int32_t ChartPage_DrawTopBlock(DrawCtx* ctx, ViewState* view) {
  // Other pages have no top block.
  const std::string header = book_field(view, false);
  if (header.empty()) return 0;
  BoxFormat fmt{};
  ChartPage_InitBlockStyle(view, &fmt);
  fmt.width = static_cast<std::int32_t>(view->bodyWidth);
  BoxFmt_Init(&fmt);
  const TextRun run = run_of(view, kItemBookHeader, header.data(), header.size());
  BoxFormat measured = fmt;
  const SIZE size = measure_line(view, ctx, &measured, run);
  fmt.height = size.cy;
  // A layout that takes the paper to its edge (the trees' book pages) leaves no margin above:
  // the line keeps off the edge.
  const std::int32_t above = view->margins.top < kBookBlockRoom ? kBookHeaderGap : 0;
  draw_line(ctx, &fmt, POINT{view->pageRect.left, view->pageRect.top + above}, run, false,
            kPageBlockFlags);
  return above + size.cy + kBookHeaderGap;
}

void ChartPage_DrawSecondBlock(DrawCtx* ctx, ViewState* view) {
  if (view->bookItem != 0) {
    // A book page's bottom block holds its footer field.
    const std::string footer = book_field(view, true);
    if (footer.empty()) return;
    BoxFormat fmt{};
    ChartPage_InitBlockStyle(view, &fmt);
    fmt.width = static_cast<std::int32_t>(view->bodyWidth);
    fmt.height = std::max(0, view->items.usableHeight - view->items.bottomAllowance);
    BoxFmt_Init(&fmt);
    const TextRun run = run_of(view, kItemBookFooter, footer.data(), footer.size());
    // Without a margin below the body to hold it, the line goes at the body's foot, raised by
    // its own height: measured in a box of no height, since a box only grows to its text (one
    // as tall as the body measured the whole body and put the line above the page).
    std::int32_t top = kBottomBlockTop;
    if (view->margins.bottom < kBookBlockRoom) {
      BoxFormat measured{};
      ChartPage_InitBlockStyle(view, &measured);
      measured.width = fmt.width;
      BoxFmt_Init(&measured);
      top = -(measure_line(view, ctx, &measured, run).cy + kBottomBlockTop);
    }
    draw_line(ctx, &fmt, POINT{0, top}, run, false, kPageBlockFlags);
    return;
  }
  BoxFormat fmt{};
  ChartPage_InitBlockStyle(view, &fmt);
  fmt.width = static_cast<std::int32_t>(view->bodyWidth);
  fmt.height = std::max(0, view->items.usableHeight - view->items.bottomAllowance);
  BoxFmt_Init(&fmt);
  const POINT origin{0, kBottomBlockTop};
  const std::string number = ChartPage_NumberText(view);
  if (!number.empty()) {
    BoxFormat f = fmt;
    draw_line(ctx, &f, origin, run_of(view, kItemPageNumber, number.data(), number.size()), false,
              kPageBlockFlags);
  }
  const std::string date = ChartPage_DateText(view);
  if (!date.empty()) {
    BoxFormat f = fmt;
    draw_line(ctx, &f, origin, run_of(view, kItemPageNumber, date.data(), date.size(), kAlignRight),
              false, kPageBlockFlags);
  }
}

void View_SetBookTitleText(ViewBookTitleText text) { book_title_text() = text; }

void ChartPage_SetBookPageNumber(ChartPageBookNumber number) { book_page_number() = number; }

void ChartPage_DrawTopFrame(ViewState* view, DrawCtx* ctx, SIZE* size) {
  if (view->page != 1) {
    if (size != nullptr) *size = SIZE{0, 0};
    return;
  }
  const char* name = ChartBox_CountText(view);
  const std::size_t length = std::strlen(name);
  BoxFormat fmt{};
  ChartPage_InitBlockStyle(view, &fmt);
  fmt.width = static_cast<std::int32_t>(view->bodyWidth);
  BoxFmt_Init(&fmt);
  const TextRun run = run_of(view, kItemTitleCount, name, length, kAlignCentre);
  if (size != nullptr) {
    BoxLineSet* set = BoxText_GetWork();
    BoxText_Reset(ctx, set);
    lay_line(ctx, &fmt, set, run, kBoxGrow | kBoxCut);
    *size = SIZE{fmt.width, fmt.height};
    return;
  }
  draw_line(ctx, &fmt, POINT{0, 0}, run, false);
}

// ---- Names ----

std::string ChartBox_DefaultName(ViewState* view) {
  if (shows_marriage(view)) return couple_name(view);
  const std::string name = current_name(view);
  return osprintf_string(String_Load(default_name_string(view)), name.c_str());
}

const char* ChartBox_CountText(ViewState* view) {
  std::string text;
  if (is_tree_count_kind(view->kind) && view->pageMode != 0 && view->pagesDown >= 2 &&
      view->bookItem == 0) {
    const std::string base = setting(view, kSiUseDefaultName) != 0
                                 ? ChartBox_DefaultName(view)
                                 : setting_text(view, kSiStoredName, kNameMax);
    text = osprintf_string("%s (%d of %d)", base.c_str(), static_cast<int>(view->page),
                           static_cast<int>(view->pagesDown));
  } else {
    text = stored_or_default(view);
  }
  char* buffer = ViewText_Reserve(view, text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

std::string View_StatusText(ViewState* view) {
  const std::uint16_t kind = view->kind;
  std::string format;
  if (kind == kViewKindMap) {
    // The name line is the user's own text: shown as it stands, never read as a format.
    for (const char* c = ChartBox_CountText(view); *c != '\0'; ++c) {
      format += *c;
      if (*c == '%') format += '%';
    }
  } else if ((kind == kViewKindDescendantTree || kind == kViewKindOutlineDescendantTree ||
              kind == kViewKindFanDescendantChart) &&
             setting(view, kSiOutlineAsDescendants) == 0) {
    format = String_Load(kStringFirstDescStatus + kind);
  } else {
    format = String_Load(kStringFirstStatus + kind);
  }
  std::string argument;
  if (kind == kViewKindBookIndex || kind == kViewKindBookContents) {
    if (book_title_text() != nullptr) argument = book_title_text()(view);
  } else if (FamilyFile* file = file_of(view); file != nullptr && view->owner != nullptr &&
                                               Ind_IsLive(file, view->owner->current_ind)) {
    // With nobody current (an empty file) the text names nobody.
    argument = Ind_FormatName(file, view->owner->current_ind, 0, App_StringNumber1546(), 0, 0);
  }
  return osprintf_string(format.c_str(), argument.c_str());
}

bool View_HasPageBottom(ViewState* view) {
  return view->items.showPageNumber != 0 || view->items.showPrintedDate != 0;
}

void View_DrawTitleBlock(ViewState* view, DrawCtx* ctx) {
  SIZE size{};
  if (ChartTitle_Measure(view, ctx, &size) == 0) return;
  BoxFormat fmt{};
  ChartTitle_InitStyle(view, &fmt);
  fmt.width = size.cx;
  fmt.height = size.cy;
  BoxFmt_Init(&fmt);
  const std::int32_t x =
      view->docOriginX + (static_cast<std::int32_t>(view->docWidth) - size.cx) / 2;
  ChartTitle_Draw(view, ctx, &fmt, POINT{x, 0});
}
