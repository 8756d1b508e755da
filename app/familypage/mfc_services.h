// The main program's side of the dialog library: the eight services every record of the library
// carries (MfcServiceTable), and the bridges that fill a record, open the dialog and take its
// results back. Each service answers the request codes of its own slot (gvxmfc/services.h) and
// nothing else: a code sent through another slot does nothing and answers 0.
#pragma once

#include <cstdint>

#include "gvxmfc/services.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;

// The services, by slot.
std::intptr_t MfcSvc_Read(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcSvc_Write(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcSvc_Edit(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcSvc_Query(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcSvc_Navigate(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcSvc_Count(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcSvc_MakeDate(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcSvc_Misc(std::int32_t code, const MfcArgs* args);

// The eight services in slot order.
MfcServiceTable MfcSvc_Table();

// The likely-matches requests on the file merge's pair lists (153 to 158): the merge sits above
// this folder and answers them itself, so the program hands its answers in at start-up; the
// Write, Edit and Navigate services pass those codes on to them (0 while they are missing).
struct MfcMatchListCalls {
  MfcService write = nullptr;     // 155
  MfcService edit = nullptr;      // 156 to 158
  MfcService navigate = nullptr;  // 153, 154
};
void MfcSvc_SetMatchListCalls(const MfcMatchListCalls& calls);

// Opens the data-entry dialog on the individual and marriage inside one undoable step (operation
// 91) with further steps held: 0 OK, 2 Family Page (the individual and marriage shown last are
// written back), 1 Cancel (the step is undone and an empty one begun, so nothing can be redone),
// anything else when the dialog could not run (nothing changes).
int MfcSvc_DataEntryDialog(HWND frame, FamilyFile* file, std::uint32_t* ind, std::uint32_t* mrg,
                           bool read_only, FrameDoc* doc);

// Opens the Preferences sheet over the services after committing what was pending, so that the
// settings it stores fall into a step that offers nothing to undo: 1 OK, 2 Cancel.
int MfcSvc_PreferenceDialog(FamilyFile* file, HWND parent);
