// The part of a map picture the Map view shows and the scale it prints at, as the picture
// editor's map mode ("Map Size and Area") chooses them. The map's set keeps it as one text
// (kStyleKeyMapArea) beside the picture's file name: "left top right bottom step factor", the
// rectangle in pixels of the map's full size.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FamilyFile;
struct MapImage;

struct MapArea {
  RECT view{0, 0, 0, 0};  // empty: the whole map
  int step = 0;
  double factor = 1.0;
};

std::string MapArea_Format(const MapArea& area);
// False (and *area untouched) for a text that is not an area, or one whose rectangle is not
// within the 64 M pixels a map may have.
bool MapArea_Parse(const char* text, MapArea* area);
// The map shows the area: its view and zoom, the rectangle cut to the picture.
void MapArea_Apply(const MapArea& area, MapImage* map);

// Calls the maps make of the picture dialogs above them; Program_Start fills them.
struct MapPictureCalls {
  // The picture open dialog in map mode, starting in the folder of `path`: true after OK with the
  // chosen file (a map from a CD already copied into the user's maps folder) in `path`.
  bool (*ChooseFile)(HWND owner, FamilyFile* file, char* path, std::size_t size) = nullptr;
  // The map mode of the picture editor on the picture file: the area (on entry the one kept,
  // for the same picture) chosen for a page of target size (1/2400 inch; zero for none). True
  // after OK.
  bool (*ChooseArea)(HWND owner, FamilyFile* file, const char* picture, SIZE target,
                     MapArea* area) = nullptr;
};
MapPictureCalls& Map_PictureCalls();
