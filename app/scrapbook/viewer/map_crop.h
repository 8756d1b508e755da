// The picture editor's map mode ("Map Size and Area", "GVXDlgMapCrop"): on a map's picture the
// user selects the part the Map view shows and moves the scale slider through the map's layers
// and factors; the printed size of the selection is shown as it changes, and "Scale map to fit
// page" picks the largest scale at which it fits the view's page.
//
// Slider positions: layer x 10 + k with k = (2 x factor - 1) x 10, so k runs 1 ... 10 for the
// factors 0.55, 0.60 ... 1.00; position p is layer (p - 1) / 10 at factor ((p - 1) % 10 + 1) / 20
// + 0.5. A position is ten times the map's zoom value (map_image.h).
#pragma once

#include <cstdint>
#include <string>

#include "app/scrapbook/pic_image.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FamilyFile;
struct MapImage;
struct MapArea;

struct MapCrop {
  FamilyFile* file = nullptr;
  SIZE target{0, 0};  // the page area for the map, 1/2400 inch; zero when the view has none
  int zoomStep = 0;
  double zoomFactor = 1.0;
  // In pixels of the picture shown in the dialog; empty for the whole map. Until the dialog
  // opens, the map's own view in pixels of its full size.
  RECT selection{0, 0, 0, 0};
  SIZE picture{0, 0};
  MapImage* map = nullptr;
  bool ownsMap = false;  // the dialog opened the map itself (on newFile)
  bool metric = false;
  std::string newFile;  // a map file chosen anew, opened by the dialog
  HWND dialog = nullptr;
  int sliderMin = 1, sliderMax = 10;
};

// The scale slider's position of a layer and factor, and back.
int MapCrop_Position(int layer, double factor);
void MapCrop_FromPosition(int position, int* layer, double* factor);

// A new record over the map's current view, zoom step and factor (the map may be null: the
// dialog then opens newFile), for a page of target size.
MapCrop* ImgEdit_NewStep(FamilyFile* file, SIZE target, MapImage* map);
// Frees the record (and a map the dialog opened) and clears the pointer.
void ImgEdit_FreeStep(MapCrop** crop);
// The selection in pixels of the map's full size (the whole map when empty), the step and the
// factor chosen; the map image.
MapImage* ImgEdit_GetView(const MapCrop* crop, RECT* view, int* step, double* factor);
// The editor in map mode on the map's picture: kPicEdit* flags. After Cancel a map the dialog
// opened on a newly chosen file is reset and freed.
unsigned Pic_EditMap(HWND owner, PicImage* picture, int contrast, MapCrop* crop);
unsigned ImgEdit_Open(HWND owner, PicImage* picture, int contrast, MapCrop* crop);

// The whole road for the Map format dialog: the picture file loaded, the map opened on it and
// shown at the area given, the map mode run for a page of target size; after OK *area holds
// the choice. False after Cancel or when the file is no picture (the error shown).
bool Pic_ChooseMapArea(HWND owner, FamilyFile* file, const char* path, SIZE target, MapArea* area);
