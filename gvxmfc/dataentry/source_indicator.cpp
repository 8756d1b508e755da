// The source indicator beside a field or in a grid cell.
#include "gvxmfc/dataentry/source_indicator.h"

#include "gvxmfc/dataentry/data_prop_page.h"
#include "gvxmfc/grid/grid_cell.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

// Keeps a picture button in step with the citation count of one bound field. Bind copies the ids
// and calls Refresh, which asks for the count; OnClicked opens the citation dialog, refreshes and
// then tells the owner. A row other than -1 marks a grid cell, which is told by WM_NOTIFY instead
// of the page's refresh message.
CSourceIndicator::CSourceIndicator() { LoadBitmaps(kBmpSourceIndicator); }

void CSourceIndicator::Bind(DataEntryContext* context, std::uint32_t field,
                            std::uint32_t fact_index) {
  m_context = context;
  m_field = field;
  m_factIndex = fact_index;
  m_individual = context != nullptr ? context->individual : 0;
  m_marriage = context != nullptr ? context->marriage : 0;
  Refresh();
}

void CSourceIndicator::Refresh() {
  const std::int32_t count = m_context == nullptr
                                 ? 0
                                 : mfcreq::Citation_CountForField::Ask(
                                       m_context->services, m_context->file, m_individual,
                                       m_marriage, static_cast<std::int32_t>(m_field), m_factIndex);
  const bool shown = count > 0;
  if (m_hWnd != nullptr) ShowWindow(shown ? SW_SHOWNOACTIVATE : SW_HIDE);
  // Outside a grid the window's visibility is the only state.
  if (m_row != -1) m_shown = shown ? TRUE : FALSE;
}

void CSourceIndicator::OnClicked() {
  if (m_context == nullptr || m_hWnd == nullptr) return;
  HWND self = m_hWnd;
  HWND parent = ::GetParent(self);
  const std::int32_t opened =
      mfcreq::Source_Box::Ask(m_context->services, m_context->file, m_individual, m_marriage,
                              static_cast<std::int32_t>(m_field), m_factIndex,
                              m_context->view_window, parent, self, self, m_context->read_only);
  // The dialog runs before this line, and the button's window may be gone by then, hence the test
  // on the saved handle.
  if (opened == 0 || !IsWindow(self)) return;
  Refresh();
  HWND owner = GetWindow(self, GW_OWNER);
  // A child window has no owner, so a button made as one reports to its parent.
  if (owner == nullptr) owner = parent;
  if (owner == nullptr || !IsWindow(owner)) return;
  const int id = GetDlgCtrlID();
  if (m_row == -1) {
    ::SendMessage(owner, kMsgRefreshIndicators, static_cast<WPARAM>(id), 0);
    return;
  }
  GridDispInfo info{};
  info.hdr.hwndFrom = self;
  info.hdr.idFrom = static_cast<std::uintptr_t>(id);
  info.hdr.code = static_cast<UINT>(kIndicatorChanged);
  info.item.row = m_row;
  info.item.col = m_col;
  info.item.mask = 0;
  ::SendMessage(owner, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
}
