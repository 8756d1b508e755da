// Drawing a fan: every box as a filled annular sector with its text lines along the radius in
// rotated fonts, the lines that join parents, children and spouses (those on the relationship
// chain in the highlight pen), culled by the paint rectangle in polar terms.
//
// What a box says and how it looks comes from a FanBoxPainter (the view's chart boxes, or a
// test's double); the shape places it. A line of text longer than its sector is cut, and lines
// that would pass the sector's edge are left out: nothing is drawn outside its sector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/charts/fans/fan_shape.h"
#include "platform/win/gdi_types.h"

class HrgFanShape;
struct G32Device;

// One composed line of a box: text (kind 1) or a separator (kind 2).
struct FanTextLine {
  int kind = 1;
  std::string text;
  LOGFONT font{};  // the line's font; its height in logical units
  COLORREF color = 0;
  int height = 0;  // the line's height, logical units
};

// A box as composed for drawing.
struct FanBoxLook {
  COLORREF outline = 0;
  COLORREF fill = RGB(255, 255, 255);
  COLORREF shadow = 0;
  int style = 1;
  // A dotted outline one unit wide (the parents are not the natural ones), and no fill at all.
  bool dotted = false;
  bool hollow = false;
  int width = 0;      // the composed box's width
  int textWidth = 0;  // its text's width
  std::vector<FanTextLine> lines;
};

class FanBoxPainter : public FanBoxMeasure {
 public:
  virtual void Compose(const FanLayout& layout, int node, FanBoxLook* look) = 0;
};

struct FanDrawSettings {
  COLORREF lineColor = 0;
  COLORREF highlightColor = 0;
  int lineWidth = 1;
  bool color = true;      // colour drawing; otherwise black lines and white fills
  bool flipText = false;  // the view's flip-text option
  int currentNode = 0;    // inverted when showCurrent is set
  bool showCurrent = false;
  RECT paint{0, 0, 0, 0};  // logical, around the fan's centre
  POINT centre{0, 0};      // where the fan's centre is drawn: the drawing offset
};

// The escapement of a text line at angle a in tenths of a degree: a, or a + pi when flipped,
// within one turn; 1800 becomes 1801.
int Fan_Escapement(double angle, bool flipped);

// Draws the shape's fan. Without include_root, ring 1 starts at its second sector (and, when it
// has no other, ring 2 is drawn with parent_sector of ring 1 as its parent).
void Fan_Draw(ChartShape* shape, G32Device* dc, FanBoxPainter* painter,
              const FanDrawSettings& settings, bool include_root, int parent_sector = 0);
// The starting person of an hourglass half: with draw_root, its box as a disc of the centre
// radius with its text level and centred. The ancestor half then joins the disc to the parents'
// arc; the descendant half joins every spouse of ring 1 to the disc (to `radius` without the
// disc) by a double line.
void Fan_DrawCentre(ChartShape* shape, G32Device* dc, FanBoxPainter* painter,
                    const FanDrawSettings& settings, bool draw_root, double radius);
// The hourglass fan: both halves without their roots, and the centre.
void Fan_DrawHourglass(HrgFanShape* shape, G32Device* dc, FanBoxPainter* painter,
                       const FanDrawSettings& settings);
