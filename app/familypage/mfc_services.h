// The main program's side of the dialog library: the data-entry bridge and the services it hands
// the library in the context. The requests answered here are those the data-entry frame asks;
// the fact, preference and merge requests join with the services' own work.
#pragma once

#include <cstdint>

#include "gvxmfc/services.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;

// Opens the data-entry dialog on the individual and marriage inside one undoable step (operation
// 91) with further steps held: 0 OK, 2 Family Page (the individual and marriage shown last are
// written back), 1 Cancel (the step is undone and an empty one begun, so nothing can be redone),
// anything else when the dialog could not run (nothing changes).
int MfcSvc_DataEntryDialog(HWND frame, FamilyFile* file, std::uint32_t* ind, std::uint32_t* mrg,
                           bool read_only, FrameDoc* doc);

// The eight services in slot order.
MfcServiceTable MfcSvc_Table();
