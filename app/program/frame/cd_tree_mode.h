// CD tree mode of the main frame: a tree of the shared collection, which the archive-CD viewer
// unpacked from a data CD into a file of the private temporary folder, shown read-only in place
// of the user's family file (message 2081) until the frame leaves the mode. While it lasts the
// user's document waits in the saved slot of the frame's record, and the collection's pictures
// are behind the frame and its see-through buttons.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FrameState;

// The bitmap pack's picture behind a tree from a data CD.
inline constexpr const char* kCdTreePicture = "GVXBmpOMSClouds";

// Message 2081: the tree the archive-CD viewer unpacked (the document's cd_tree_file) shown
// read-only in place of the family file, at the individual when one is given. A tree shown for
// the first time gets its own titles: its custom report is named after the tree (string 1612
// with the tree's number) and its kinship report follows every parental link.
void Frame_OpenCdTree(HWND frame, std::uint32_t individual);
// Leaves CD tree mode: the tree's file closed and deleted (or, with kept, its path handed back
// and the file left for the caller), the user's document back, the collection's pictures freed,
// the viewer's CD closed when the viewer is not shown, the bars repainted.
void Frame_LeaveCdTree(HWND frame);
void Frame_LeaveCdTreeKeeping(HWND frame, std::string* kept);
// Kithseek > Archive CD from CD tree mode: the mode left as above, except that the viewer's CD
// stays open for the viewer made next, whose buttons the tool bar takes with 219 pressed.
void Frame_LeaveCdTreeForViewer(HWND frame);

// Frees the collection's pictures (the frame's destruction does, should it end in CD tree mode).
void Frame_FreeCdTreePictures(FrameState& state);

// The palette the frame realizes: the CD tree's while a tree with a loaded picture is shown,
// else the program palette; null with neither.
HPALETTE Frame_ShownPalette(const FrameState& state);
// Tiles rect of dc with the CD tree's picture: the 256-colour picture through its palette when
// that exists, else the 16-colour bitmap. False, painting nothing, outside CD tree mode or
// without a loaded picture.
bool Frame_TileCdTreeBackground(const FrameState& state, HDC dc, const RECT& rect);
