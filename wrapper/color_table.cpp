/*
 * Resolves a colour index in two steps: entry picks a source for it, then Color or Brush turns
 * that source into a value. Both read one shared State with the SysColors preference, a snapshot
 * of nine system colours and twelve brushes. Brush_Initialize fills it and Brush_SysColorChange
 * refills it. Before that, system colours are asked from the system directly and brushes come from
 * stock.
 */
#include "wrapper/color_table.h"

#include <array>

#include "platform/win/gdi_objects.h"
#include "platform/win/sys_color.h"
#include "wrapper/bitmaps.h"
#include "wrapper/drawing_settings.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kSysColorsLabel = 430;

// The nine system colours the table follows, in the order the table keeps them.
constexpr std::array<int, 9> kSystem = {COLOR_WINDOW,    COLOR_WINDOWFRAME,   COLOR_WINDOWTEXT,
                                        COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_BTNFACE,
                                        COLOR_BTNSHADOW, COLOR_BTNTEXT,       COLOR_BTNHIGHLIGHT};

// Where a colour comes from: one of the nine system colours, or a fixed colour.
enum class Source { kSystem, kLightGrey, kGrey, kBlue, kBlack, kWhite, kFixed };
struct Entry {
  Source source;
  int system = 0;      // COLOR_* for kSystem
  COLORREF fixed = 0;  // for kFixed
};

struct State {
  bool sys_colors = true;
  std::array<COLORREF, 9> colors{};
  // The first nine slots follow the order of kSystem, as colors does; make_brushes and Brush rely
  // on the shared position.
  std::array<HBRUSH, 12> brushes{};  // nine system, light grey, grey, blue
  // While false, colors holds no usable values and system_color asks the system instead.
  bool ready = false;
};

State& state() {
  // Built on first use, so a call during static initialisation elsewhere finds it ready.
  static State s;
  return s;
}

COLORREF system_color(int index) {
  for (std::size_t i = 0; i < kSystem.size(); ++i) {
    if (kSystem[i] == index) return state().ready ? state().colors[i] : GetSysColor(index);
  }
  return 0;
}

// "3D": following the system's colours, and its button face neither black nor grey.
bool three_d() {
  // A face of 0xC0C0C0 with SysColors on gives true. With 0x808080 the result is false, and
  // indexes 32525 to 32528 take their fixed colours, which keeps edges distinguishable from the
  // face.
  const COLORREF face = system_color(COLOR_BTNFACE);
  return state().sys_colors && face != 0x000000 && face != 0x808080;
}

Entry entry(int index) {
  const bool sys = state().sys_colors;
  const bool three = three_d();
  // With SysColors off, index 32521 gives white instead of the window colour. The fallback entry
  // leaves system at 0, which is not read for such a source.
  auto system_or = [](bool use, int color, Source otherwise) {
    return use ? Entry{Source::kSystem, color} : Entry{otherwise};
  };
  switch (index) {
    case COLOR_WINDOW:
    case COLOR_WINDOWFRAME:
    case COLOR_WINDOWTEXT:
    case COLOR_HIGHLIGHT:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNFACE:
    case COLOR_BTNSHADOW:
    case COLOR_BTNTEXT:
    case COLOR_BTNHIGHLIGHT:
      return {Source::kSystem, index};
    case 29992:
      // A COLORREF holds red in its lowest byte: 0x000099 is a dark red and 0x990000 a dark blue.
      return {Source::kFixed, 0, 0x000099};
    case 29993:
      return {Source::kFixed, 0, 0x0000FF};
    case 29994:
      return {Source::kFixed, 0, 0x990000};
    case 29995:
      return {Source::kBlue};
    case 29996:
      return {Source::kGrey};
    case 29997:
      return {Source::kLightGrey};
    case 29998:
      return {Source::kBlack};
    case 29999:
      return {Source::kWhite};
    case 32520:
      return {Source::kBlack};
    case 32521:
      return system_or(sys, COLOR_WINDOW, Source::kWhite);
    case 32522:
      return system_or(sys, COLOR_WINDOWTEXT, Source::kBlack);
    case 32523:
      return {Source::kWhite};
    case 32524:
      return {Source::kBlue};
    case 32525:
      return system_or(three, COLOR_BTNHIGHLIGHT, Source::kWhite);
    case 32526:
      return system_or(three, COLOR_BTNSHADOW, Source::kGrey);
    case 32527:
      return system_or(three, COLOR_WINDOWFRAME, Source::kBlack);
    case 32528:
      return system_or(three, COLOR_BTNFACE, Source::kLightGrey);
    case 32529:
      return system_or(sys, COLOR_BTNTEXT, Source::kBlack);
    case 32530:
      return system_or(sys, COLOR_BTNHIGHLIGHT, Source::kWhite);
    case 32531:
      return system_or(sys, COLOR_WINDOWFRAME, Source::kBlack);
    case 32532:
      return system_or(sys, COLOR_BTNFACE, Source::kLightGrey);
    case 32533:
      return system_or(sys, COLOR_BTNHIGHLIGHT, Source::kWhite);
    case 32534:
      return system_or(sys, COLOR_BTNSHADOW, Source::kGrey);
    case 32535:
      return system_or(sys, COLOR_BTNFACE, Source::kLightGrey);
    default:
      return {Source::kBlack};
  }
}

void make_brushes() {
  State& s = state();
  // Read again on each rebuild, so Brush_SysColorChange also picks up a changed preference.
  s.sys_colors = color_table_ini_bool(Label(kSysColorsLabel), true);
  // The brushes are made from this snapshot, so Color and Brush agree until the next rebuild, even
  // if the system's colours change in between.
  for (std::size_t i = 0; i < kSystem.size(); ++i) s.colors[i] = GetSysColor(kSystem[i]);
  s.ready = true;
  for (std::size_t i = 0; i < kSystem.size(); ++i) s.brushes[i] = Brush_CreateSolid(s.colors[i]);
  s.brushes[9] = Brush_CreateSolid(0xC0C0C0);
  s.brushes[10] = Brush_CreateSolid(0x808080);
  // Blue, as the highest of the three colour bytes is the blue one.
  s.brushes[11] = Brush_CreateSolid(0xFF0000);
}

void delete_brushes() {
  for (HBRUSH& b : state().brushes) Brush_Delete(&b);
}

}  // namespace

COLORREF Color(int index) {
  const Entry e = entry(index);
  switch (e.source) {
    case Source::kSystem:
      return system_color(e.system);
    case Source::kLightGrey:
      return 0xC0C0C0;
    case Source::kGrey:
      return 0x808080;
    case Source::kBlue:
      return 0xFF0000;
    case Source::kWhite:
      return 0xFFFFFF;
    case Source::kFixed:
      return e.fixed;
    case Source::kBlack:
      return 0x000000;
  }
  return 0;
}

HBRUSH Brush(int index) {
  const Entry e = entry(index);
  const State& s = state();
  // An empty slot, as before Brush_Initialize, falls back to a stock brush. For a system colour
  // that is black, whatever Color returns for the same index.
  auto cached = [&s](std::size_t slot, int stock) {
    return s.brushes[slot] ? s.brushes[slot] : static_cast<HBRUSH>(GetStockObject(stock));
  };
  switch (e.source) {
    case Source::kSystem:
      for (std::size_t i = 0; i < kSystem.size(); ++i) {
        if (kSystem[i] == e.system) return cached(i, BLACK_BRUSH);
      }
      break;
    case Source::kLightGrey:
      return cached(9, LTGRAY_BRUSH);
    case Source::kGrey:
      return cached(10, GRAY_BRUSH);
    case Source::kBlue:
      return cached(11, BLACK_BRUSH);
    case Source::kWhite:
      return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    default:
      break;
  }
  return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
}

void Brush_Initialize() { make_brushes(); }

void Brush_SysColorChange() {
  // Must come first: make_brushes overwrites the handles, and the old brushes would leak. A handle
  // obtained from Brush earlier must not be used after this call.
  delete_brushes();
  make_brushes();
}

void Brush_Uninitialize() {
  delete_brushes();
  // The snapshot is no longer kept up to date, so Color goes back to asking the system; sys_colors
  // keeps its last value.
  state().ready = false;
}
