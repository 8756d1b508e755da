// The library's one application object, made and started as the library loads.
#include "gvxmfc/frame/gvxmfc_app.h"

namespace {

AFX_MODULE_STATE& module_state() {
  static AFX_MODULE_STATE state{"gvxmfc"};
  return state;
}

CGvxmfcApp the_app;

// Loading the library starts its application; unloading ends it.
struct LibraryLifetime {
  LibraryLifetime() { AfxInitModule(&module_state()); }
  ~LibraryLifetime() { AfxTermModule(&module_state()); }
} library_lifetime;

}  // namespace

AFX_MODULE_STATE* Gvxmfc_ModuleState() { return &module_state(); }

CGvxmfcApp::CGvxmfcApp() : CWinApp(nullptr, &module_state()) {}

BOOL CGvxmfcApp::InitInstance() {
  SetAppNameId(kStrProductName);
  return TRUE;
}

UINT TreeStyle_CaptionId(int tree_type) {
  switch (tree_type) {
    case 1:
      return 123;
    case 2:
      return 124;
    case 3:
      return 128;
    case 4:
      return 125;
    case 5:
      return 126;
    case 6:
      return 127;
    case 7:
      return 132;
    default:  // 0 and 8, the ancestor trees
      return 122;
  }
}
