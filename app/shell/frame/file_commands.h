// The frame's File-menu commands. This build closes the frame (Exit and the close request)
// itself; the commands that open, create, merge, restore, back up and copy family files reach
// Frame_FileCommandNotYet, which does nothing until they are built.
#pragma once

#include "platform/win/types.h"

// The family-file commands of the File menu (100-104, 110, 117, 118, 151-154, 670).
bool Frame_IsFileCommand(int id);
void Frame_FileCommand(HWND frame, int id);
// The stand-in for the family-file commands that are not built yet: it does nothing.
void Frame_FileCommandNotYet(HWND frame, int id);
// The close-file request (WM_CLOSE and message 2224): keeps the window placement, closes the
// family file and, unless keep_window, destroys the frame.
void Frame_CloseFile(HWND frame, bool keep_window);
