// The library's application object and module state: every export runs in this state, so the
// class layer finds the library's own templates, strings and bitmaps whoever calls it.
#pragma once

#include "platform/mfc/app.h"

AFX_MODULE_STATE* Gvxmfc_ModuleState();

class CGvxmfcApp : public CWinApp {
 public:
  CGvxmfcApp();
  // The library needs nothing started: it used to start the socket layer here and refused to
  // load (taking the program with it) when that failed, though nothing in it uses sockets.
  BOOL InitInstance() override;
};

// The library's string ids the frame uses.
constexpr UINT kStrProductName = 134;  // the caption of the library's message boxes
constexpr UINT kStrTreeFormat = 133;
constexpr UINT kStrHomePage = 1202;
constexpr UINT kStrAddTreeOrReport = 1203;
constexpr UINT kStrPreferences = 1400;

// The caption string of the tree styles sheet for a tree type (0-8; others as type 0).
UINT TreeStyle_CaptionId(int tree_type);
