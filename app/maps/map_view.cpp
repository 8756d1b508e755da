#include "app/maps/map_view.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/maps/gazetteer.h"
#include "app/maps/map_area.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/ind_flags.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/tools/fact_messages.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/store/wide_string.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/draw/measure_ctx.h"
#include "app/views/print/view_page_geometry.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_input.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/code_page.h"
#include "platform/win/dc.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr int kMapNameFormatFull = 30;
constexpr int kUndoOpMoveLabel = 84;
// Room between labels and around the page's edge, and the widest a label may be: a longer line
// is cut at it.
constexpr std::int32_t kMapGap = 120;
constexpr std::int32_t kMapLabelMostWidth = 4 * 2400;
// Stored spots are read within this, far past any page, before they are clamped to the page.
constexpr std::int64_t kMapSpotMost = 1000 * 2400;
// A page without print settings: letter, with half-inch margins.
constexpr SIZE kMapDefaultPage{7 * 2400 + 1200, 10 * 2400};
constexpr unsigned kMeasureFlags = kBoxGrow | kBoxWiden;
constexpr unsigned kDrawFlags = kBoxCut;

// Set while the window paints itself: the selection is the screen's only.
bool g_map_painting = false;

FamilyFile* mv_file(const MapViewState* view) {
  const FrameDoc* doc = view->document != nullptr ? view->document : view->head.owner;
  return doc != nullptr ? doc->file : nullptr;
}

HWND mv_window(const MapViewState* view) {
  return view->window != nullptr ? view->window : view->head.hwnd;
}

std::uint32_t mv_get(const MapViewState* view, StyleKey key) {
  FamilyFile* file = mv_file(view);
  return file != nullptr && view->head.styleSet != 0
             ? Style_GetValue(file, view->head.styleSet, 0, 0, key)
             : 0;
}

// A gazetteer name (UTF-8, alternatives after '|') in the program's code page.
std::string ansi_name(const char* names) {
  std::string first(names != nullptr ? names : "");
  first = first.substr(0, first.find('|'));
  if (first.empty()) return first;
  std::u16string wide(first.size() + 1, u'\0');
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, first.c_str(), static_cast<int>(first.size()),
                          reinterpret_cast<WCHAR*>(wide.data()), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(std::max(0, n)));
  std::string out(wide.size() + 1, '\0');
  WStr_ToNarrowN(wide.c_str(), out.data(), static_cast<int>(wide.size()));
  out.resize(std::strlen(out.c_str()));
  return out;
}

TextRun run_of(ViewState* v, std::uint32_t item, const std::string& text) {
  const ViewItem* it = View_GetItem(v, item);
  TextRun run{};
  run.text = text.c_str();
  run.length = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
  run.color = it != nullptr ? it->TextColor : 0;
  run.align = it != nullptr ? it->Align : 0;
  run.font = it != nullptr ? it->Font : 0;
  run.item = static_cast<std::uint16_t>(item);
  return run;
}

void init_format(ViewState* v, const MapLabel& label, BoxFormat* fmt) {
  *fmt = BoxFormat{};
  if (label.kind == MapLabelKind::kPlace) {
    ChartBox_InitNeutralStyle(v, fmt);
  } else {
    BoxFmt_InitHollow(v, fmt);
  }
}

// Lays the label's lines into the shared line set in its format.
void lay_label(ViewState* v, DrawCtx* ctx, const MapLabel& label, BoxFormat* fmt, unsigned flags) {
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx, set);
  const TextRun first = run_of(v, label.item, label.text);
  BoxText_Layout(ctx, fmt, set, &first, &kBoxTextBreaks, 0, 1, flags, 0);
  for (const std::string& line : label.people) {
    const TextRun run = run_of(v, kMapItemOther, line);
    BoxText_Layout(ctx, fmt, set, &run, &kBoxTextBreaks, 0, 1, flags, 0);
  }
}

SIZE measure_label(ViewState* v, DrawCtx* ctx, const MapLabel& label) {
  BoxFormat fmt;
  init_format(v, label, &fmt);
  BoxFmt_Init(&fmt);
  lay_label(v, ctx, label, &fmt, kMeasureFlags);
  return SIZE{std::min(fmt.width, kMapLabelMostWidth), fmt.height};
}

void draw_label(ViewState* v, DrawCtx* ctx, const MapLabel& label) {
  BoxFormat fmt;
  init_format(v, label, &fmt);
  fmt.width = label.rect.right - label.rect.left;
  fmt.height = label.rect.bottom - label.rect.top;
  BoxFmt_Init(&fmt);
  const POINT at{label.rect.left, label.rect.top};
  Box_Draw(ctx, &fmt, at);
  lay_label(v, ctx, label, &fmt, kDrawFlags);
  BoxText_Draw(ctx, BoxText_GetWork(), &fmt, at, 0, 1);
}

// The country and the first-level subdivision an entry lies in (0 for none).
void regions_of(const Gazetteer* g, std::uint32_t id, std::uint32_t* country,
                std::uint32_t* state) {
  *country = *state = 0;
  std::uint32_t below = 0;
  for (int depth = 0; id != 0 && depth < 16; ++depth) {
    const int kind = Gazetteer_KindOf(g, id);
    if (kind == kGazetteerCountry) {
      *country = id;
      *state = below;
      return;
    }
    below = id;
    id = Gazetteer_Parent(g, id);
  }
}

std::uint32_t place_item(const Gazetteer* g, const MapPlace& place) {
  if (!MapPlace_IsResolved(place)) return kMapItemTown;
  const std::size_t parts = std::count(place.text.begin(), place.text.end(), ',') + 1;
  const int kind = Gazetteer_KindOf(g, place.ids[0]);
  if (kind == kGazetteerCountry && parts == 1) return kMapItemNation;
  if (kind >= kGazetteerSubdivision && parts <= 2) return kMapItemState;
  return kMapItemTown;
}

std::uint32_t region_key(const char* prefix, std::uint32_t id) {
  return MapPlaces_Key(std::string(prefix) + std::to_string(id));
}

// The labels in reading order: each nation with its states and their places, then the places
// no entry holds.
void make_labels(MapViewState* view, const Gazetteer* g) {
  MapViewData* d = view->data;
  FamilyFile* file = mv_file(view);
  const std::uint32_t hidden = mv_get(view, kStyleKeyMapLabelsHidden);
  d->labels.clear();
  struct Group {
    std::uint32_t country, state;
    std::vector<int> places;
  };
  std::vector<Group> groups;
  std::vector<int> loose;
  for (std::size_t n = 0; n < d->places.places.size(); ++n) {
    const MapPlace& p = d->places.places[n];
    std::uint32_t country = 0, state = 0;
    if (MapPlace_IsResolved(p)) regions_of(g, p.ids[0], &country, &state);
    if (country == 0) {
      loose.push_back(static_cast<int>(n));
      continue;
    }
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& x) {
      return x.country == country && x.state == state;
    });
    if (it == groups.end()) it = groups.insert(groups.end(), Group{country, state, {}});
    it->places.push_back(static_cast<int>(n));
  }
  // Nations in the order first met, each followed by its groups.
  std::vector<std::uint32_t> countries;
  for (const Group& grp : groups) {
    if (std::find(countries.begin(), countries.end(), grp.country) == countries.end())
      countries.push_back(grp.country);
  }
  auto add_place = [&](int n) {
    const MapPlace& p = d->places.places[static_cast<std::size_t>(n)];
    MapLabel label;
    label.kind = MapLabelKind::kPlace;
    label.item = place_item(g, p);
    label.key = p.key;
    label.text = p.text;
    label.place = n;
    if ((hidden & kMapHidePeople) == 0) {
      for (const MapPerson& person : p.people) {
        const char* name = Ind_FormatName(file, person.individual, 0, kMapNameFormatFull, 1, 0);
        label.people.emplace_back(name != nullptr && name[0] != 0 ? name : "?");
      }
    }
    d->labels.push_back(std::move(label));
  };
  for (std::uint32_t country : countries) {
    if ((hidden & kMapHideNations) == 0) {
      const GazetteerRecord* rec = Gazetteer_EntryRecord(g, Gazetteer_IndexOf(g, country));
      MapLabel label;
      label.kind = MapLabelKind::kNation;
      label.item = kMapItemNation;
      label.key = region_key("nation ", country);
      label.text = rec != nullptr ? ansi_name(rec->names) : std::string();
      d->labels.push_back(std::move(label));
    }
    for (const Group& grp : groups) {
      if (grp.country != country) continue;
      if (grp.state != 0 && (hidden & kMapHideStates) == 0) {
        const GazetteerRecord* rec = Gazetteer_EntryRecord(g, Gazetteer_IndexOf(g, grp.state));
        MapLabel label;
        label.kind = MapLabelKind::kState;
        label.item = kMapItemState;
        label.key = region_key("state ", grp.state);
        label.text = rec != nullptr ? ansi_name(rec->names) : std::string();
        d->labels.push_back(std::move(label));
      }
      for (int n : grp.places) add_place(n);
    }
  }
  for (int n : loose) add_place(n);
}

bool mv_overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Moves each label that lands on one settled before it clear of that one: below it, or at the top
// of the column beside it when below would leave the page. The labels with spots of their own
// settle first, so the user's placing wins. Every move takes a label further right, or further
// down in the same column, so the labels settle after finitely many moves.
void mv_separate_labels(MapViewData* d) {
  std::vector<const RECT*> settled;
  for (const bool stored : {true, false}) {
    for (MapLabel& label : d->labels) {
      if (label.stored != stored) continue;
      RECT& r = label.rect;
      const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
      for (bool moved = true; moved;) {
        moved = false;
        for (const RECT* other : settled) {
          if (!mv_overlaps(r, *other)) continue;
          std::int32_t left = r.left, top = other->bottom + kMapGap;
          if (top + h > d->page.cy - kMapGap) {
            left = other->right + kMapGap;
            top = kMapGap;
          }
          r = RECT{left, top, left + w, top + h};
          moved = true;
          break;
        }
      }
      settled.push_back(&r);
    }
  }
}

// Measures the labels and puts them down the page in columns; a label with a spot of its own
// stands there, moved into the page.
void place_labels(MapViewState* view) {
  MapViewData* d = view->data;
  ViewState* v = &view->head;
  FamilyFile* file = mv_file(view);
  ViewMeasureCtx measure(v);
  std::int32_t x = kMapGap, y = kMapGap, column = 0;
  std::int32_t right = d->page.cx;
  for (MapLabel& label : d->labels) {
    const SIZE size = measure_label(v, measure.get(), label);
    if (y + size.cy > d->page.cy - kMapGap && y > kMapGap) {
      x += column + kMapGap;
      y = kMapGap;
      column = 0;
    }
    label.rect = RECT{x, y, x + size.cx, y + size.cy};
    y += size.cy + kMapGap;
    column = std::max<std::int32_t>(column, size.cx);
    right = std::max<std::int32_t>(right, label.rect.right + kMapGap);
    label.stored = false;
    if (file == nullptr || v->styleSet == 0) continue;
    const std::uint32_t sx =
        Style_GetValue(file, v->styleSet, kMapScopePlace, label.key, kStyleKeyMapLabelX);
    const std::uint32_t sy =
        Style_GetValue(file, v->styleSet, kMapScopePlace, label.key, kStyleKeyMapLabelY);
    if (sx == 0 && sy == 0) continue;
    // A spot is kept plus one, so that 0 stays "none"; one outside the page is moved into it.
    const auto coordinate = [](std::uint32_t stored) {
      const std::int64_t v = static_cast<std::int32_t>(stored) - std::int64_t{1};
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -kMapSpotMost, kMapSpotMost));
    };
    const std::int32_t left = coordinate(sx), top = coordinate(sy);
    const RECT at{left, top, left + size.cx, top + size.cy};
    label.rect = MapView_ClampToPage(at, d->page);
    label.stored = true;
  }
  // Unless the Map options let location labels overlap, none stands on another.
  if (mv_get(view, kStyleKeyMapLabelsOverlap) == 0) {
    mv_separate_labels(d);
    for (const MapLabel& label : d->labels)
      right = std::max<std::int32_t>(right, label.rect.right + kMapGap);
  }
  // Labels that run past the page widen the document; the map stays one page wide.
  d->page.cx = std::max<std::int32_t>(d->page.cx, right);
}

void open_picture(MapViewState* view) {
  MapViewData* d = view->data;
  FamilyFile* file = mv_file(view);
  char name[1024] = "";
  char area_text[96] = "";
  if (file != nullptr && view->head.styleSet != 0) {
    Style_GetString(file, view->head.styleSet, 0, 0, kStyleKeyMapPicture, name, sizeof name);
    Style_GetString(file, view->head.styleSet, 0, 0, kStyleKeyMapArea, area_text, sizeof area_text);
  }
  // The picture is opened again when its file or its area changed.
  const std::string shown = std::string(name) + '\n' + area_text;
  if (d->pictureShown == shown && (name[0] == 0 || MapImage_IsOpen(&d->picture))) return;
  d->pictureShown = shown;
  d->pictureError = 0;
  d->area = false;
  MapImage_Init(&d->picture);
  if (name[0] == 0) return;
  MapImage_SetFileName(&d->picture, name);
  d->pictureError = MapImage_Open(&d->picture, d->page);
  MapArea area;
  if (d->pictureError == 0 && MapArea_Parse(area_text, &area)) {
    MapArea_Apply(area, &d->picture);
    d->area = true;
  }
  HWND window = mv_window(view);
  // The view draws on a plain page; the user hears why once for each picture chosen.
  if (d->pictureError != 0 && window != nullptr && view->head.offscreen == 0) {
    MsgBox_StringId(window, static_cast<unsigned>(10000 + d->pictureError),
                    MB_OK | MB_ICONEXCLAMATION);
  }
}

// Where the picture stands: over the page, or for a chosen area at the size it prints at its
// scale, kept within the page with its sides in proportion.
RECT map_target(const MapViewData* d) {
  const RECT page{0, 0, d->page.cx, d->page.cy};
  if (!d->area) return page;
  const MapImage* map = &d->picture;
  RECT whole{}, part{};
  const RECT all{0, 0, map->largest.cx, map->largest.cy};
  const RECT& view = map->view.right > map->view.left ? map->view : all;
  MapImage_LayerRect(map, map->zoomStep, map->zoomFactor, view, map->largest, &whole, &part);
  const RECT& printed = part.right > 0 ? part : whole;
  if (printed.right <= 0 || printed.bottom <= 0) return page;
  const double fit = std::min({1.0, static_cast<double>(page.right) / printed.right,
                               static_cast<double>(page.bottom) / printed.bottom});
  return RECT{0, 0, static_cast<LONG>(printed.right * fit),
              static_cast<LONG>(printed.bottom * fit)};
}

void mv_paint(MapViewState* view) {
  MapViewData* d = view->data;
  ViewState* v = &view->head;
  if (d == nullptr) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->printDC != nullptr ? v->printDC : v->dc, v->dc, 1, nullptr, 0);
  if (MapImage_IsOpen(&d->picture)) {
    const std::int32_t device_width =
        std::max<std::int32_t>(256, static_cast<std::int32_t>(v->clientWidth));
    MapImage_Draw(&d->picture, v->dc, map_target(d), device_width);
  }
  const RECT clip =
      v->pageRect.right > v->pageRect.left ? v->pageRect : RECT{0, 0, d->page.cx, d->page.cy};
  for (const MapLabel& label : d->labels) {
    const RECT& r = label.rect;
    if (r.right <= clip.left || r.left >= clip.right || r.bottom <= clip.top ||
        r.top >= clip.bottom) {
      continue;
    }
    draw_label(v, &ctx, label);
  }
  if (g_map_painting && d->selected >= 0 && d->selected < static_cast<int>(d->labels.size())) {
    const RECT r = d->labels[static_cast<std::size_t>(d->selected)].rect;
    G32_InvertRect(v->dc, &r);
  }
  DrawCtx_End(&ctx);
}

void mv_select(MapViewState* view, int label) {
  if (view->data == nullptr || view->data->selected == label) return;
  view->data->selected = label;
  if (HWND window = mv_window(view)) InvalidateRect(window, nullptr, TRUE);
}

void mv_begin_drag(HWND window, MapViewState* view, LPARAM point) {
  MapViewData* d = view->data;
  if (d == nullptr || d->selected < 0 || d->selected >= static_cast<int>(d->labels.size())) return;
  if (DB_IsReadOnly(mv_file(view))) return;
  const RECT box = d->labels[static_cast<std::size_t>(d->selected)].rect;
  RECT* rects = View_BeginBoxDrag(window, GET_X_LPARAM(point), GET_Y_LPARAM(point), 1, box.left,
                                  box.top, 0, 0, 20);
  if (rects == nullptr) return;
  View_AddDragOutline(&view->head, box);
  d->dragged = d->selected;
}

void mv_dropped(HWND window, MapViewState* view, const RECT* offset) {
  MapViewData* d = view->data;
  if (d == nullptr || offset == nullptr || d->dragged < 0) return;
  const int label = d->dragged;
  d->dragged = -1;
  if (MapView_MoveLabel(view, label, offset->left, offset->top)) {
    InvalidateRect(window, nullptr, TRUE);
  }
}

LRESULT mv_location(MapViewState* view, ViewLocation* location, bool selection) {
  MapViewData* d = view->data;
  if (location == nullptr || d == nullptr || d->labels.empty()) return 0;
  location->page = 1;
  if (selection) {
    if (d->selected < 0 || d->selected >= static_cast<int>(d->labels.size())) return 0;
    location->rect = d->labels[static_cast<std::size_t>(d->selected)].rect;
    return 1;
  }
  location->rect = (location->mode == 0 ? d->labels.front() : d->labels.back()).rect;
  return 1;
}

std::uint32_t mv_selected_person(const MapViewState* view) {
  const MapViewData* d = view->data;
  if (d == nullptr || d->selected < 0 || d->selected >= static_cast<int>(d->labels.size()))
    return 0;
  const MapLabel& label = d->labels[static_cast<std::size_t>(d->selected)];
  if (label.place < 0) return 0;
  const MapPlace& place = d->places.places[static_cast<std::size_t>(label.place)];
  return place.people.empty() ? 0 : place.people.front().individual;
}

// Marks the people the labels name (Copy All and famtool count them by the mark).
void mv_mark_shown(MapViewState* view, unsigned field) {
  FamilyFile* file = mv_file(view);
  if (file == nullptr || view->data == nullptr) return;
  for (const MapLabel& label : view->data->labels) {
    if (label.place < 0 || label.people.empty()) continue;
    for (const MapPerson& p :
         view->data->places.places[static_cast<std::size_t>(label.place)].people) {
      Ind_SetFlag(file, p.individual, field, 1);
    }
  }
}

void mv_fill_record(ViewState* record, FrameDoc* owner, int kind) {
  MapView_Init(reinterpret_cast<MapViewState*>(record), owner, kind);
}

HWND mv_create(ViewState* record, int kind, int) {
  return MapView_Create(reinterpret_cast<MapViewState*>(record), kind);
}

void mv_free(MapViewState* view) {
  delete view->data;
  view->data = nullptr;
  view->head.kindObject = nullptr;
}

}  // namespace

RECT MapView_ClampToPage(const RECT& rect, SIZE page) {
  const std::int32_t w = rect.right - rect.left;
  const std::int32_t h = rect.bottom - rect.top;
  const std::int32_t x = std::max<std::int32_t>(0, std::min<std::int32_t>(rect.left, page.cx - w));
  const std::int32_t y = std::max<std::int32_t>(0, std::min<std::int32_t>(rect.top, page.cy - h));
  return RECT{x, y, x + w, y + h};
}

void MapView_Init(MapViewState* view, FrameDoc* document, int kind) {
  static_assert(sizeof(MapViewState) <= kViewRecordBytes);
  new (view) MapViewState{};
  View_InitState(&view->head, static_cast<std::uint16_t>(kind), document);
  view->recordSize = sizeof(MapViewState);
  view->tag = kMapViewTag;
  view->document = document;
  ViewState& head = view->head;
  head.pageMode = 0;
  head.styleSetIndex = kMapViewStyleSet;
  FamilyFile* file = mv_file(view);
  head.styleSet = file != nullptr ? Style_GetSet(file, kMapViewStyleSet) : 0;
  head.itemStyleSet = head.styleSet;
}

// After a build for the screen: tells the user about facts whose places could not be put on the
// map, and opens Location Check when asked. Posted, so that the map is on screen behind the
// message; a build for the printer or a book page says nothing.
namespace {

constexpr UINT kMapMsgReportPlaces = WM_APP + 0x39;

void mv_report_places(HWND window, MapViewState* view) {
  if (view->data == nullptr || !IsWindowVisible(window)) return;
  const MapPlaceTable& places = view->data->places;
  int answer = 1;
  if (places.facts == 0) {
    FactErr_EmptyBox(window);
  } else if (places.found == 0) {
    answer = FactErr_NotFoundBox(window);
  } else if (places.found < places.facts) {
    answer = FactErr_MofNBox(window, places.found, places.facts);
  }
  if (answer == 0 && IsWindow(window)) LocationCheck_Box(window, view);
}

}  // namespace

MapViewState* MapView_Record(HWND window) {
  ViewState* v = View_GetState(window);
  if (v == nullptr || v->kind != kViewKindMap) return nullptr;
  auto* view = reinterpret_cast<MapViewState*>(v);
  return view->tag == kMapViewTag ? view : nullptr;
}

void MapView_Rebuild(MapViewState* view) {
  if (view->data == nullptr) {
    view->data = new MapViewData{};
    view->head.kindObject = view->data;
  }
  MapViewData* d = view->data;
  ViewState* v = &view->head;
  View_LoadItems(v, 0);
  View_PageGeometry(v);
  d->page = SIZE{v->bodyWidth != 0 ? static_cast<LONG>(v->bodyWidth) : kMapDefaultPage.cx,
                 v->bodyHeight != 0 ? static_cast<LONG>(v->bodyHeight) : kMapDefaultPage.cy};
  const SIZE paper = d->page;
  const Gazetteer* g = Gazetteer_Get(nullptr);
  const std::uint32_t events = kMapEventsAll & ~mv_get(view, kStyleKeyMapEventsHidden);
  MapPlaces_Collect(mv_file(view), g, events, &d->places);
  make_labels(view, g);
  d->page = paper;
  open_picture(view);
  place_labels(view);
  d->selected = std::min<int>(d->selected, static_cast<int>(d->labels.size()) - 1);
  v->statusCount =
      static_cast<std::uint16_t>(std::min<std::size_t>(d->places.places.size(), 0xFFFF));
  if (HWND window = mv_window(view)) {
    View_SetExtent(window, static_cast<std::uint32_t>(d->page.cx),
                   static_cast<std::uint32_t>(d->page.cy));
    SendMessage(window, kMsgViewLayout, 0, 0);
  }
}

int MapView_LabelAt(const MapViewState* view, std::int32_t x, std::int32_t y) {
  const MapViewData* d = view->data;
  if (d == nullptr) return -1;
  // The label drawn last lies on top.
  for (int n = static_cast<int>(d->labels.size()) - 1; n >= 0; --n) {
    const RECT& r = d->labels[static_cast<std::size_t>(n)].rect;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return n;
  }
  return -1;
}

bool MapView_MoveLabel(MapViewState* view, int n, std::int32_t dx, std::int32_t dy) {
  MapViewData* d = view->data;
  FamilyFile* file = mv_file(view);
  if (d == nullptr || file == nullptr || n < 0 || n >= static_cast<int>(d->labels.size()) ||
      (dx == 0 && dy == 0) || DB_IsReadOnly(file) || view->head.styleSet == 0) {
    return false;
  }
  MapLabel& label = d->labels[static_cast<std::size_t>(n)];
  RECT moved = label.rect;
  OffsetRect(&moved, dx, dy);
  moved = MapView_ClampToPage(moved, d->page);
  Undo_Begin(file, kUndoOpMoveLabel);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Style_SetValue(file, view->head.styleSet, kMapScopePlace, label.key, kStyleKeyMapLabelX,
                   static_cast<std::uint32_t>(moved.left) + 1, 0);
    Style_SetValue(file, view->head.styleSet, kMapScopePlace, label.key, kStyleKeyMapLabelY,
                   static_cast<std::uint32_t>(moved.top) + 1, 0);
  });
  if (code != 0) {
    // A full settings set keeps the label where it was; the error was shown as it was raised.
    ErrorClear();
    return false;
  }
  label.rect = moved;
  label.stored = true;
  return true;
}

LRESULT MapView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  MapViewState* view = MapView_Record(window);
  if (view != nullptr) {
    switch (message) {
      case WM_CREATE:
        view->window = window;
        if (view->data == nullptr) {
          view->data = new MapViewData{};
          view->head.kindObject = view->data;
        }
        return View_SafeDispatch(window, message, wparam, lparam);
      case WM_DESTROY: {
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        view->window = nullptr;
        mv_free(view);
        return result;
      }
      case kMsgViewRebuild:
        MapView_Rebuild(view);
        PostMessage(window, kMapMsgReportPlaces, 0, 0);
        return 0;
      case kMapMsgReportPlaces:
        mv_report_places(window, view);
        return 0;
      case kMsgViewIndChanged:
      case kMsgViewRebuildKeep:
        // The same facts: nothing new to say about their places.
        MapView_Rebuild(view);
        return 0;
      case kMsgViewDrawBody:
        mv_paint(view);
        return 0;
      case WM_PAINT: {
        g_map_painting = true;
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        g_map_painting = false;
        return result;
      }
      case kMsgViewCurrentBox:
        return mv_location(view, reinterpret_cast<ViewLocation*>(lparam), false);
      case kMsgViewSelectedRect:
        return mv_location(view, reinterpret_cast<ViewLocation*>(lparam), true);
      case kMsgViewMouseDown: {
        const auto* p = reinterpret_cast<const ViewPoint*>(lparam);
        if (p != nullptr) mv_select(view, MapView_LabelAt(view, p->x, p->y));
        return 0;
      }
      case kMsgViewDragStart:
        mv_begin_drag(window, view, lparam);
        return 0;
      case kMsgViewDropped:
        mv_dropped(window, view, reinterpret_cast<const RECT*>(lparam));
        return 0;
      case kMsgViewSelectedInd:
        return static_cast<LRESULT>(mv_selected_person(view));
      case kMsgViewMarkShown:
        mv_mark_shown(view, static_cast<unsigned>(wparam));
        return 0;
      case kMsgViewReleaseContents:
        return 0;
      case WM_COMMAND:
        if (LOWORD(wparam) == 139 && lparam == 0) {
          LocationCheck_Box(window, view);
          return 0;
        }
        break;
      default:
        break;
    }
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

HWND MapView_Create(MapViewState* record, int) {
  record->window = nullptr;
  HWND window = View_CreateWindow(&record->head, MapView_WndProc);
  return record->window != nullptr ? record->window : window;
}

bool MapView_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(MapViewState);
  routines.fill = mv_fill_record;
  routines.create = mv_create;
  MapView_RegisterDialogs();
  return View_RegisterKind(kViewKindMap, routines);
}

void MapView_Unregister() { View_UnregisterKind(kViewKindMap); }
