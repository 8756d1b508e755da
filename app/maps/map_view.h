// The Map view (view kind 56, settings set 50 "MAP") in the common view window: the places of the
// file's individuals, each resolved through the gazetteer, as labels on one page: a label for each
// nation and each state the places lie in, and a label for each place listing the people it
// concerns. The labels stand on the format's background map picture, or on a plain page when
// there is none or it cannot be read. The user drags labels to their spot; a spot is kept per
// place in the view's settings and clamped to the page when read. Printing, PDF export and
// `famtool render --view 56` come from the view framework.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/maps/map_image.h"
#include "app/maps/map_places.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct FrameDoc;

constexpr std::uint16_t kMapViewTag = 0x564D;  // "MV"
constexpr int kMapViewStyleSet = 50;
// The scope kind of the entries that keep a label's spot.
constexpr std::uint32_t kMapScopePlace = 0x4D50;

// The label styles a format may hide (kStyleKeyMapLabelsHidden).
constexpr std::uint32_t kMapHideNations = 1u << 0;
constexpr std::uint32_t kMapHideStates = 1u << 1;
constexpr std::uint32_t kMapHidePeople = 1u << 2;

// The built-in items of the labels.
constexpr std::uint32_t kMapItemTown = 2033;
constexpr std::uint32_t kMapItemState = 2036;
constexpr std::uint32_t kMapItemNation = 2041;
constexpr std::uint32_t kMapItemOther = 2044;

enum class MapLabelKind : std::uint8_t { kNation, kState, kPlace };

struct MapLabel {
  MapLabelKind kind = MapLabelKind::kPlace;
  std::uint32_t item = kMapItemTown;  // the style of its first line
  std::uint32_t key = 0;              // where its spot is kept
  std::string text;
  std::vector<std::string> people;  // the lines below the place
  int place = -1;                   // in the place table, for a place label
  RECT rect{0, 0, 0, 0};            // in document units
  bool stored = false;              // its spot came from the settings
};

// What the record keeps behind it (ViewState::kindObject is the record's pointer to it).
struct MapViewData {
  MapPlaceTable places;
  std::vector<MapLabel> labels;
  MapImage picture;
  ErrorCode pictureError = 0;
  std::string pictureShown;  // the file the picture was opened from, and its area's text
  bool area = false;         // a part of the picture and its scale were chosen
  SIZE page{0, 0};
  int selected = -1;
  int dragged = -1;
};

struct MapViewState {
  ViewState head;
  std::uint16_t recordSize;
  std::uint16_t tag;
  FrameDoc* document;
  HWND window;
  MapViewData* data;
};

// Registers kind 56 with the view switch and the format dialog with the settings commands;
// called once at start-up.
bool MapView_Register();
void MapView_Unregister();

// Fills the record (tag "MV") for the document.
void MapView_Init(MapViewState* record, FrameDoc* document, int kind);
// The window on a filled record.
HWND MapView_Create(MapViewState* record, int kind);
LRESULT MapView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The record of a map window; null for any other window.
MapViewState* MapView_Record(HWND window);

// Collects the places, opens the picture and lays the labels out (stored spots clamped).
void MapView_Rebuild(MapViewState* view);
// The label under a document point; -1 for none.
int MapView_LabelAt(const MapViewState* view, std::int32_t x, std::int32_t y);
// Moves a label by an offset and keeps its spot in the settings as one undoable step.
bool MapView_MoveLabel(MapViewState* view, int label, std::int32_t dx, std::int32_t dy);
// A rectangle of the sides moved into the page (its left and top at least 0).
RECT MapView_ClampToPage(const RECT& rect, SIZE page);

// Location Check (command 139): the places of the view's file that name no gazetteer entry or
// more than one, with their people; a double click goes to that person's Family Page.
int LocationCheck_Box(HWND owner, MapViewState* view);
// The rows the check lists, as "place\tpeople" texts, unknown places first (for the dialog and
// its tests).
struct LocationCheckRow {
  std::string place;
  bool ambiguous = false;
  MapPerson person;
  std::string name;
};
std::vector<LocationCheckRow> LocationCheck_Rows(FamilyFile* file, const MapPlaceTable& places);

// The map format dialog (format 50, "GVXDlgMapFormat"): background picture, the events shown and
// the label styles; non-zero after a change, stored as one undoable step. A picture chosen there
// passes through the picture editor's map mode for a page of that size (1/2400 inch).
int MapFormat_Box(FrameDoc* holder, StyleSet props, HWND owner, SIZE page = SIZE{0, 0});
void MapView_RegisterDialogs();
