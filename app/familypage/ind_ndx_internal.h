// What the Index of Individuals' dialog (ind_ndx.cpp) and its row list (ind_ndx_list.cpp) share.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;
struct IndNdxRequest;

// The family file of the request's document (null without one).
FamilyFile* IndNdx_File(const IndNdxRequest* req);
// visibleRows from the list's height, with topRow and cursorRow kept inside the rows.
void IndNdx_ComputeVisible(IndNdxRequest* req);
void IndNdx_UpdateScroll(IndNdxRequest* req);
void IndNdx_UpdateStatus(IndNdxRequest* req);
// Next and Previous by the selected row and the matches of the last Find.
void IndNdx_UpdateFindButtons(IndNdxRequest* req);
// A key pressed (down) or released in the list or the name box; true when the dialog took it.
bool IndNdx_OnKey(IndNdxRequest* req, UINT key, bool down);
// Sets the name box's text without a search by name.
void IndNdx_SetNameBox(IndNdxRequest* req, const char* text);
