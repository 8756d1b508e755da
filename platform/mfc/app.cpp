// Module states, application objects and the class layer's message boxes.
#include "platform/mfc/app.h"

#include "platform/mfc/wnd.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "platform/win/resources.h"

namespace {

// Keeps one pointer to the module state in force and swaps it by scope. AFX_MAINTAIN_STATE saves
// the old pointer, installs its own and puts the old one back, so scopes must end in the reverse
// order of their opening. Resource, string and application lookups go through AfxGetModuleState,
// so their results depend on which scope is open at the call. An application object enters itself
// in its module's state when constructed, where AfxInitModule and AfxTermModule find it.
AFX_MODULE_STATE& program_state() {
  static AFX_MODULE_STATE state;
  return state;
}

// Null while no scope is open; AfxGetModuleState reads that as the program's state.
AFX_MODULE_STATE*& current_state() {
  static AFX_MODULE_STATE* current = nullptr;
  return current;
}

}  // namespace

HINSTANCE AFX_MODULE_STATE::ResourceHandle() const {
  if (resource_override != nullptr) return resource_override;
  return GetModuleHandle(module_name);
}

AFX_MODULE_STATE* AfxGetModuleState() {
  AFX_MODULE_STATE* state = current_state();
  return state != nullptr ? state : &program_state();
}

AFX_MAINTAIN_STATE::AFX_MAINTAIN_STATE(AFX_MODULE_STATE* state)
    : previous_(current_state()), state_(state != nullptr ? state : &program_state()) {
  current_state() = state_;
  ++state_->depth;
}

// If library A calls library B, B's end restores A and keeps the temporary objects; A's end, whose
// previous_ is null, deletes them.
AFX_MAINTAIN_STATE::~AFX_MAINTAIN_STATE() {
  --state_->depth;
  current_state() = previous_;
  // The end of the outermost library call: nothing may hold a temporary window object now.
  if (previous_ == nullptr && state_ != &program_state()) CWnd::DeleteTempMap();
}

CWinApp::CWinApp(const char* app_name, AFX_MODULE_STATE* module)
    : module_(module != nullptr ? module : &program_state()) {
  module_->app = this;
  if (app_name != nullptr) {
    app_name_ = app_name;
  } else if (module_->module_name != nullptr) {
    app_name_ = module_->module_name;
  }
}

CWinApp::~CWinApp() {
  // A later object of the same module may have taken the slot, which then must stay.
  if (module_->app == this) module_->app = nullptr;
}

const char* CWinApp::AppName() {
  if (app_name_id_ != 0) {
    AFX_MANAGE_STATE(module_);
    std::string loaded = AfxLoadString(app_name_id_);
    if (!loaded.empty()) {
      app_name_ = std::move(loaded);
      // Clearing the id makes a successful load final; after an empty one the present name is
      // returned and the next call tries again.
      app_name_id_ = 0;
    }
  }
  return app_name_.c_str();
}

BOOL AfxInitModule(AFX_MODULE_STATE* state) {
  AFX_MANAGE_STATE(state);
  // A module without an application object counts as started.
  return state->app != nullptr ? state->app->InitInstance() : TRUE;
}

void AfxTermModule(AFX_MODULE_STATE* state) {
  AFX_MANAGE_STATE(state);
  if (state->app != nullptr) state->app->ExitInstance();
}

CWinApp* AfxGetApp() { return AfxGetModuleState()->app; }

const char* AfxGetAppName() {
  CWinApp* app = AfxGetApp();
  return app != nullptr ? app->AppName() : "";
}

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->ResourceHandle(); }

// Unlike AfxGetResourceHandle, this ignores resource_override.
HINSTANCE AfxGetInstanceHandle() { return GetModuleHandle(AfxGetModuleState()->module_name); }

void AfxSetResourceHandle(HINSTANCE module) { AfxGetModuleState()->resource_override = module; }

std::string AfxLoadString(UINT id) {
  char buffer[1024] = {};
  const int n = LoadString(AfxGetResourceHandle(), id, buffer, sizeof buffer);
  return std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

int AfxMessageBox(LPCSTR text, UINT type, UINT) {
  return MessageBox(AfxGetSafeOwner(nullptr), text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT string_id, UINT type, UINT help_id) {
  return AfxMessageBox(AfxLoadString(string_id).c_str(), type, help_id);
}
