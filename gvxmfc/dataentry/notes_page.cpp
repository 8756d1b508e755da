// The Notes page.
#include "gvxmfc/dataentry/notes_page.h"

#include <vector>

#include "gvxmfc/frame/gvxmfc_app.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {
// Reads the individual's notes into a fixed buffer when the page is made and keeps them in
// m_loaded. Leaving the page compares the edit's text with that copy and writes only a difference;
// a read-only context or notes that were cut stop the write altogether.
constexpr std::int32_t kIndName = 1;
constexpr UINT kStrNotesHeading = 1204;  // "Notes about %s:"
}  // namespace

BOOL CNotesPage::OnInitDialog() {
  CDataPropPage::OnInitDialog();
  const MfcServiceTable& svc = m_context->services;
  const char* name =
      mfcreq::Ind_GetFactText::Ask(svc, m_context->file, m_context->individual, kIndName);
  ::SetDlgItemText(
      m_hWnd, kIdNotesHeading,
      DataEntry_Format(AfxLoadString(kStrNotesHeading), {name != nullptr ? name : ""}).c_str());
  std::vector<char> buffer(kIndNotesBuffer, '\0');
  m_cut = mfcreq::Notes_GetIndText::Ask(svc, m_context->file, m_context->individual, buffer.data(),
                                        kIndNotesBuffer) == kMfcCopyCut;
  // Ends the text even if the service filled the buffer to its last byte.
  buffer.back() = '\0';
  m_loaded = buffer.data();
  HWND notes = GetDlgItemHandle(kIdNotesText);
  ::SendMessage(notes, EM_LIMITTEXT, kIndNotesBuffer - 1, 0);
  ::SetWindowText(notes, m_loaded.c_str());
  if (m_context->read_only != 0) ::EnableWindow(notes, FALSE);
  if (m_cut) ::SendMessage(notes, EM_SETREADONLY, TRUE, 0);
  return FALSE;
}

// Both ends of the selection lie past the 64000 characters the edit accepts, so the caret lands
// after the last one with nothing selected.
void CNotesPage::FocusFirstField() {
  HWND notes = GetDlgItemHandle(kIdNotesText);
  ::SetFocus(notes);
  ::SendMessage(notes, EM_SETSEL, kIndNotesBuffer, kIndNotesBuffer);
}

BOOL CNotesPage::OnKillActive() {
  if (m_context->read_only == 0 && !m_cut) {
    HWND notes = GetDlgItemHandle(kIdNotesText);
    const int length = ::GetWindowTextLength(notes);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    ::GetWindowText(notes, text.data(), length + 1);
    text.resize(std::char_traits<char>::length(text.c_str()));
    if (text != m_loaded) {
      mfcreq::Notes_SetIndText::Ask(m_context->services, m_context->file, m_context->individual,
                                    text.c_str(), 1);
      // The stored text becomes the new reference, so leaving again unchanged writes nothing.
      m_loaded = text;
    }
  }
  return CPropertyPage::OnKillActive();
}
