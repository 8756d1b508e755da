/*
 * Answers size and input queries with fixed numbers, apart from the screen extents and the work
 * area, which are read from the display on each call. Metrics that build on others call
 * GetSystemMetrics again, so a changed caption or frame size carries through to them. The
 * double-click time is the one value kept here that callers can change, and it is shared by the
 * whole process.
 */
#include "platform/win/system_metrics.h"

#include "platform/win/display.h"

namespace {

UINT double_click_time = 500;

}  // namespace

// The classic look's sizes at 96 dots per inch; only the screen comes from the display.
int GetSystemMetrics(int index) {
  const int screen_w = display().screen_width();
  const int screen_h = display().screen_height();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN:
      return screen_w;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
      return screen_h;
    case SM_CYFULLSCREEN:
      // The caption comes off the height only: a screen 600 pixels high gives 600 - 19 = 581.
      return screen_h - GetSystemMetrics(SM_CYCAPTION);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYCAPTION:
    case SM_CYMENU:
      return 19;
    case SM_CYSMCAPTION:
      return 15;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
      return 18;
    case SM_CXMIN:
    case SM_CXMINTRACK:
      return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
      return 27;
    case SM_CXMINIMIZED:
      return 160;
    case SM_CYMINIMIZED:
      return 24;
    case SM_CXMAXTRACK:
      // The track limit allows the frame plus 2 more pixels on both sides: 800 + 2 * (4 + 2) =
      // 812, against 808 for the maximized width.
      return screen_w + 2 * (GetSystemMetrics(SM_CXFRAME) + 2);
    case SM_CYMAXTRACK:
      return screen_h + 2 * (GetSystemMetrics(SM_CYFRAME) + 2);
    case SM_CXMAXIMIZED:
      return screen_w + 2 * GetSystemMetrics(SM_CXFRAME);
    case SM_CYMAXIMIZED:
      return screen_h + 2 * GetSystemMetrics(SM_CYFRAME);
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
      return 75;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
      return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
      return 1;
    case SM_CMOUSEBUTTONS:
      return 3;
    // An unlisted index gives 0 rather than an error.
    default:
      return 0;
  }
}

BOOL SystemParametersInfo(UINT action, UINT, void* value, UINT) {
  // Tested before the action is looked at, so a null pointer fails whatever the action.
  if (value == nullptr) return FALSE;
  switch (action) {
    case SPI_GETWORKAREA:
      *static_cast<RECT*>(value) = display().work_area();
      return TRUE;
    case SPI_GETKEYBOARDSPEED:
      *static_cast<UINT*>(value) = 31;
      return TRUE;  // fastest repeat
    case SPI_GETKEYBOARDDELAY:
      *static_cast<UINT*>(value) = 1;
      return TRUE;  // 500 ms
    default:
      return FALSE;
  }
}

UINT GetDoubleClickTime() { return double_click_time; }

BOOL SetDoubleClickTime(UINT milliseconds) {
  // Zero restores the default of 500 ms instead of being stored.
  double_click_time = milliseconds == 0 ? 500 : milliseconds;
  return TRUE;
}
