// What every page of the pane sets does alike: its three hooks installed and emptied, its build
// inside an error frame that tears a partial page down, fonts made from the look and deleted,
// texts cut at the viewer's fields, the title drawn.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/shell/frame/frame_state.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/error.h"

// The viewer's message: the labels of the current entry changed.
constexpr UINT kKsMsgEntryLabels = 2060;

inline void Page_InstallHooks(KsViewRecord* record, KsPaneHook leave, KsPaneHook handler,
                              KsPagePainter painter) {
  record->pageLeave = leave;
  record->pageHandler = handler;
  record->pagePainter = painter;
}

inline void Page_ClearHooks(KsViewRecord* record) {
  record->pageLeave = nullptr;
  record->pageHandler = nullptr;
  record->pagePainter = nullptr;
}

template <typename Object>
void Page_DeleteObject(Object* object) {
  if (*object != nullptr) DeleteObject(*object);
  *object = nullptr;
}
inline void Page_DeleteFont(HFONT* font) { Page_DeleteObject(font); }

// Copies a text into one of the viewer's 256-character fields, cut there.
template <std::size_t N>
void Page_SetText(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text != nullptr ? text : "");
}

// A font of the look's specification, null for an absent one.
inline HFONT Page_Font(HDC dc, const unsigned char* spec) {
  return spec != nullptr ? KsFontSpec_Create(dc, spec) : nullptr;
}

// Runs work with the viewer window's device context, released whichever road work leaves by.
template <typename Work>
void Page_WithDc(KsViewRecord* record, Work&& work) {
  HDC dc = DC_Get(record->hwnd);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { work(dc); });
  DC_Release(&dc, record->hwnd);
  if (code != 0) ErrorLongJmp(code);
}

// Makes the page's fonts (each field from its specification) and then its title rectangle in
// the title font.
inline void Page_MakeFonts(
    KsViewRecord* record,
    std::initializer_list<std::pair<HFONT*, const unsigned char*>> fonts) {
  Page_WithDc(record, [&](HDC dc) {
    for (const auto& [field, spec] : fonts) *field = Page_Font(dc, spec);
  });
  RECT title{};
  KsLayout_TitleRect(record, &title, record->titleFont);
}

// Builds a page: an error inside tears the partial page down with its leave routine, then is
// passed on (pass_on) or answered as 0. 1 when built.
template <typename Work>
int Page_Build(KsViewRecord* record, KsPaneHook leave, bool pass_on, Work&& work) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code == 0) return 1;
  leave(record, 0, 0, 0);
  if (pass_on) ErrorLongJmp(code);
  ErrorClear();
  return 0;
}

inline std::intptr_t Page_DefaultProc(KsViewRecord* record, UINT message, WPARAM wparam,
                                      LPARAM lparam) {
  return DefWindowProc(record->hwnd, message, wparam, lparam);
}

inline void Page_DrawTitle(KsViewRecord* record, HDC dc) {
  const RECT& r = record->titleRect;
  KsText_DrawWrapped(record, dc, record->titleText, record->titleFont, r.left, r.top, r.right,
                     r.bottom);
}

// The pane's child of the id, and its list rows (-1 for no row or no list).
inline HWND Page_Child(const KsViewRecord* record, int id) { return GetDlgItem(record->hwnd, id); }
inline int Page_SelectedRow(const KsViewRecord* record, int id) {
  HWND list = Page_Child(record, id);
  return list != nullptr ? static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)) : -1;
}
inline std::int32_t Page_RowData(const KsViewRecord* record, int id, int row) {
  HWND list = Page_Child(record, id);
  if (list == nullptr || row < 0) return -1;
  const LRESULT data = SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  return data == LB_ERR ? -1 : static_cast<std::int32_t>(data);
}
inline std::int32_t Page_SelectedData(const KsViewRecord* record, int id) {
  return Page_RowData(record, id, Page_SelectedRow(record, id));
}
