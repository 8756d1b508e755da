// The application object and module state of the class layer.
//
// Each program or shared library built on the class layer has one module state: which module its
// resources are in and which application object it has. A library's entry points switch to the
// library's state for the time of the call (AFX_MANAGE_STATE), so that dialogs, strings and
// bitmaps are found in the library's own resources whoever calls it; the program's state is the
// one in force otherwise.
#pragma once

#include <string>

#include "platform/win/types.h"

class CWinApp;

struct AFX_MODULE_STATE {
  // The module whose resources are the state's (as GetModuleHandle names it); null for the
  // program.
  const char* module_name = nullptr;
  CWinApp* app = nullptr;
  // Set to look resources up elsewhere than in the module; null: the module itself.
  HINSTANCE resource_override = nullptr;
  // How many AFX_MAINTAIN_STATE scopes of this state are open.
  int depth = 0;

  HINSTANCE ResourceHandle() const;
};

// The state in force on this thread (the program's when no library call is running).
AFX_MODULE_STATE* AfxGetModuleState();

// Puts `state` in force for its lifetime. When the outermost scope of a library call ends, the
// temporary window objects made during the call are deleted.
class AFX_MAINTAIN_STATE {
 public:
  explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* state);
  ~AFX_MAINTAIN_STATE();
  AFX_MAINTAIN_STATE(const AFX_MAINTAIN_STATE&) = delete;
  AFX_MAINTAIN_STATE& operator=(const AFX_MAINTAIN_STATE&) = delete;

 private:
  AFX_MODULE_STATE* previous_;
  AFX_MODULE_STATE* state_;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE afx_manage_state_scope(p)

class CWinApp {
 public:
  // The application object of the module whose state is given (null: the program's). The name
  // is the one message boxes of the class layer carry; null keeps the default, the module's
  // name, until InitInstance sets another.
  explicit CWinApp(const char* app_name = nullptr, AFX_MODULE_STATE* module = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Runs when the module is loaded; FALSE means the module could not start.
  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }

  // The name message boxes carry. With a name string set, the string of the module's resources
  // (read when first asked for, in the module's state: a library's resources may register after
  // its application object is made).
  const char* AppName();
  void SetAppName(const char* name) { app_name_ = name != nullptr ? name : ""; }
  void SetAppNameId(UINT string_id) { app_name_id_ = string_id; }
  AFX_MODULE_STATE* ModuleState() const { return module_; }

 private:
  std::string app_name_;
  UINT app_name_id_ = 0;
  AFX_MODULE_STATE* module_;
};

// Loads a library module's application: runs InitInstance in the module's state. FALSE when it
// refused to start. AfxTermModule runs ExitInstance.
BOOL AfxInitModule(AFX_MODULE_STATE* state);
void AfxTermModule(AFX_MODULE_STATE* state);

CWinApp* AfxGetApp();
const char* AfxGetAppName();
// The module resources are looked up in, and the module of the state in force.
HINSTANCE AfxGetResourceHandle();
HINSTANCE AfxGetInstanceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// A string of the state's resources; empty when there is none.
std::string AfxLoadString(UINT id);

// A message box over the thread's active window, captioned with the application's name.
int AfxMessageBox(LPCSTR text, UINT type = 0, UINT help_id = 0);
int AfxMessageBox(UINT string_id, UINT type = 0, UINT help_id = 0);
