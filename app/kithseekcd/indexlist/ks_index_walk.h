// The index list's own steps and placement rules, shared by its message handlers, its navigation
// and its painting (this folder's files only).
#pragma once

#include <cstdint>

#include "app/kithseekcd/indexlist/ks_index_list.h"

// The list's inner rectangle lies this far inside its client area.
constexpr int kKsNavInset = 2;

// The viewer window whose record the engine wrappers' CD check reads.
inline HWND KsIndex_ViewerOf(const KsIndexList* list) { return list->view->hwnd; }
// The viewer's search field is emptied whenever the user moves in the list: its text no longer
// names the entry shown.
void KsIndex_ClearSearchField(KsIndexList* list);
// The entry after (forward) or before an entry of the list's field; -1 at either end and for -1.
std::int32_t KsIndex_Step(KsIndexList* list, std::int32_t entry, bool forward);
// The first entry at or after a number; the field's last entry when none follows it.
std::int32_t KsIndex_Normalise(KsIndexList* list, std::int32_t number);
// The field's first and last entries and the scroll-bar decision, before the window exists; a
// field that is empty, or whose first entry lies after its last, is shown as an empty list.
void KsIndex_TakeField(KsIndexList* list, int height);
// The top and current entries a new list starts with (the viewer's saved positions), its scroll
// bar and command 106.
void KsIndex_StartPosition(KsIndexList* list);
// The offset rule: the current entry cut at the bottom is brought up until its bottom meets the
// inner bottom.
void KsIndex_ApplyOffsetRule(KsIndexList* list);
// Stores offset as the top entry's offset, moving the top entry down past the entries that the
// offset puts wholly above the inner top.
void KsIndex_ScrollTopUp(KsIndexList* list, const RECT& inner, int offset);
// The focus rectangle of an entry's box: from the inner left, 1 in from every side.
void KsIndex_FocusRect(KsIndexList* list, RECT* box);
