// The main window's caption: the family file's title, a detail in brackets, and the program's
// name. Views set it when they show something the caption names; the view switch after a switch.
#pragma once

#include <string>

#include "platform/win/types.h"

// "title (detail) - application" or, with an empty detail, "title - application".
std::string Frame_FormatCaption(const char* title, const char* detail);
// The caption for the frame's current document and view (detail may be empty or null).
std::string Frame_CaptionText(HWND frame, const char* detail);
void Frame_UpdateCaption(HWND frame, const char* detail);
