// The Medical page.
#include "gvxmfc/dataentry/medical_page.h"

#include "gvxmfc/dataentry/fact_grid.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// Moves the individual's medical texts and measures between the controls and the main program,
// through the service table of the page's context. Load reads them, keeps a second copy as loaded
// and fills the controls. A measure is stored as soon as its field loses the focus; the two long
// texts wait for OnKillActive, which also goes over the shown measures once more. m_twoPart, set
// in Load, decides which measure fields take part, and m_committing keeps focus messages from
// storing a measure while OnKillActive is at work.
constexpr std::int32_t kIndDeathCause = 53;
constexpr std::int32_t kIndMedical = 55;
constexpr int kDeathCauseMax = 80;
constexpr int kMedicalMax = 200;
// The main program's unit names: two-part height and weight, then one-part.
constexpr UINT kStrTwoPartUnits[] = {12134, 12135, 12136, 12137};
constexpr UINT kStrOnePartHeight = 12634;
constexpr UINT kStrOnePartWeight = 12636;

// The main program shows an unset measure as "0"; the page shows it empty.
std::string shown_measure(const std::string& stored) { return stored == "0" ? "" : stored; }

}  // namespace

BEGIN_MESSAGE_MAP(CMedicalPage, CDataPropPage)
ON_EN_KILLFOCUS(kIdHeightMajor, &CMedicalPage::OnHeightMajorKillFocus)
ON_EN_KILLFOCUS(kIdHeightMinor, &CMedicalPage::OnHeightMinorKillFocus)
ON_EN_KILLFOCUS(kIdWeightMajor, &CMedicalPage::OnWeightMajorKillFocus)
ON_EN_KILLFOCUS(kIdWeightMinor, &CMedicalPage::OnWeightMinorKillFocus)
END_MESSAGE_MAP()

void CMedicalPage::DoDataExchange(CDataExchange* dx) {
  CDataPropPage::DoDataExchange(dx);
  DataEntry_LimitedText(dx, kIdDeathCause, m_deathCause, m_loadedCause, kDeathCauseMax);
  DataEntry_LimitedText(dx, kIdMedical, m_medical, m_loadedMedical, kMedicalMax);
  for (std::size_t i = 0; i < kMeasureFields.size(); ++i) {
    DataEntry_LimitedText(dx, kMeasureFields[i].id, m_measures[i], m_loadedMeasures[i],
                          kMeasureFields[i].limit);
  }
}

// A null answer becomes an empty string, so callers can compare and assign the result without a
// test.
std::string CMedicalPage::Stored(std::int32_t field) const {
  const char* text = mfcreq::Ind_GetFactText::Ask(m_context->services, m_context->file,
                                                  m_context->individual, field);
  return text != nullptr ? text : "";
}

BOOL CMedicalPage::OnInitDialog() {
  CDataPropPage::OnInitDialog();
  m_committing = FALSE;
  const BOOL editable = m_context->read_only == 0 ? TRUE : FALSE;
  for (int id : {kIdDeathCause, kIdMedical, kIdHeightMinor, kIdHeightMajor, kIdWeightMajor,
                 kIdWeightMinor}) {
    ::EnableWindow(GetDlgItemHandle(id), editable);
  }
  // Both indicators are created before Load, because Load binds them, and binding can show or hide
  // only a window that exists.
  m_causeSources.CreateBesideControl(CWnd::FromHandle(GetDlgItemHandle(kIdDeathCause)),
                                     kIdDeathCauseSources);
  m_medicalSources.CreateBesideControl(CWnd::FromHandle(GetDlgItemHandle(kIdMedical)),
                                       kIdMedicalSources);
  Load();
  return TRUE;
}

void CMedicalPage::Load() {
  const MfcServiceTable& svc = m_context->services;
  m_deathCause = m_loadedCause = Stored(kIndDeathCause);
  m_medical = m_loadedMedical = Stored(kIndMedical);
  m_twoPart = mfcreq::Prefs_GetMeasureSystemRaw::Ask(svc, m_context->file) != 0;
  const auto unit = [&](UINT id) {
    const char* text = mfcreq::String_Load::Ask(svc, id);
    return std::string(text != nullptr ? text : "");
  };
  for (std::size_t i = 0; i < kMeasureFields.size(); ++i) {
    const MeasureField& m = kMeasureFields[i];
    // Even indexes are the major parts and odd ones the minor parts, so one-part units show fields
    // 0 and 2 only.
    const bool major = i % 2 == 0;
    const bool shown = m_twoPart || major;
    ::ShowWindow(GetDlgItemHandle(m.id), shown ? SW_SHOW : SW_HIDE);
    ::ShowWindow(GetDlgItemHandle(m.unit_label), shown ? SW_SHOW : SW_HIDE);
    // With two parts, index 3 takes 12137. With one part, index 2 takes 12636; index 1 would pick
    // 12634, but its label is hidden and not written.
    const UINT label = m_twoPart ? kStrTwoPartUnits[i]
                       : i < 2   ? kStrOnePartHeight
                                 : kStrOnePartWeight;
    if (shown) ::SetDlgItemText(m_hWnd, m.unit_label, unit(label).c_str());
    m_loadedMeasures[i] = shown ? shown_measure(Stored(m.field)) : "";
    m_measures[i] = m_loadedMeasures[i];
  }
  m_causeSources.Bind(m_context, kIndDeathCause, 0);
  m_medicalSources.Bind(m_context, kIndMedical, 0);
  // Copies the members to the controls, so it has to follow the assignments above.
  UpdateData(FALSE);
}

void CMedicalPage::FocusFirstField() { ::SetFocus(GetDlgItemHandle(kIdHeightMajor)); }

bool CMedicalPage::StoreMeasure(std::size_t i) {
  const MeasureField& m = kMeasureFields[i];
  // Asked afresh, not taken from m_loadedMeasures: there a stored "0" has already become empty,
  // and the test below must tell the two apart.
  const std::string stored = Stored(m.field);
  const std::string text = DataEntry_Trimmed(m_measures[i]);
  m_measures[i] = text;
  // Nothing typed over an unset measure is no change.
  if (text == stored || (stored == "0" && text.empty()) || m_context->read_only != 0) return true;
  if (mfcreq::Ind_SetFieldFromText::Ask(m_context->services, m_context->file, m_context->individual,
                                        m.field, text.c_str(), m_hWnd, 1) != 0) {
    m_loadedMeasures[i] = shown_measure(Stored(m.field));
    return true;
  }
  // stored was read before the attempt, so both copies return to the text from before the refused
  // one.
  m_measures[i] = m_loadedMeasures[i] = shown_measure(stored);
  UpdateData(FALSE);
  ::SetFocus(GetDlgItemHandle(m.id));
  return false;
}

void CMedicalPage::BlankEmptyPair(std::size_t i) {
  if (!m_twoPart) return;
  const std::size_t pair = static_cast<std::size_t>(kMeasureFields[i].pair);
  // A "0" counts as unset only when its partner is unset too: "0" beside "" blanks both, while "5"
  // beside "0" keeps its zero.
  const auto unset = [](const std::string& t) { return t.empty() || t == "0"; };
  if (unset(m_measures[i]) && unset(m_measures[pair])) {
    m_measures[i].clear();
    m_measures[pair].clear();
    m_loadedMeasures[i].clear();
    m_loadedMeasures[pair].clear();
  }
}

void CMedicalPage::MeasureLeft(std::size_t i) {
  // Storing may move the focus while the page is being left; the kill-focus message that follows
  // must not store the same measure a second time.
  if (m_committing) return;
  // Only this field's text is taken: the others may still hold what the user is typing.
  char typed[16] = {};
  ::GetDlgItemText(m_hWnd, kMeasureFields[i].id, typed, sizeof typed);
  m_measures[i] = typed;
  // After a refusal StoreMeasure has already restored the field and the focus, so nothing more may
  // be written here.
  if (!StoreMeasure(i)) return;
  BlankEmptyPair(i);
  ::SetDlgItemText(m_hWnd, kMeasureFields[i].id, m_measures[i].c_str());
  const auto pair = static_cast<std::size_t>(kMeasureFields[i].pair);
  // BlankEmptyPair may just have turned the partner's "0" into nothing, which its control must
  // then show.
  if (m_twoPart && m_measures[pair].empty()) {
    ::SetDlgItemText(m_hWnd, kMeasureFields[pair].id, "");
  }
}

BOOL CMedicalPage::OnKillActive() {
  if (!UpdateData(TRUE)) return FALSE;
  m_committing = TRUE;
  if (m_context->read_only == 0) {
    const MfcServiceTable& svc = m_context->services;
    // Their results are not checked: the main program tells the user about a refused text.
    if (m_deathCause != Stored(kIndDeathCause)) {
      mfcreq::Ind_SetFieldFromText::Ask(svc, m_context->file, m_context->individual, kIndDeathCause,
                                        m_deathCause.c_str(), m_hWnd, 1);
    }
    if (m_medical != Stored(kIndMedical)) {
      mfcreq::Ind_SetFieldFromText::Ask(svc, m_context->file, m_context->individual, kIndMedical,
                                        m_medical.c_str(), m_hWnd, 1);
    }
    m_loadedCause = m_deathCause;
    m_loadedMedical = m_medical;
    for (std::size_t i = 0; i < kMeasureFields.size(); ++i) {
      // A hidden minor part is held as empty whatever is stored. Passing it to StoreMeasure would
      // write that empty text over a stored value such as "7".
      if (!m_twoPart && i % 2 == 1) continue;
      if (!StoreMeasure(i)) {
        // The flag has to be cleared on this way out too: the page stays open, and with the flag
        // set MeasureLeft would ignore later edits.
        m_committing = FALSE;
        return FALSE;
      }
    }
  }
  m_committing = FALSE;
  return CPropertyPage::OnKillActive();
}

BOOL CMedicalPage::PreTranslateMessage(MSG* msg) {
  // The key is only watched, not swallowed: the base class gets the message afterwards whether or
  // not an indicator was clicked.
  if (m_hWnd != nullptr && msg->message == WM_CHAR && msg->wParam == 19) {  // Ctrl+S
    if (msg->hwnd == GetDlgItemHandle(kIdDeathCause)) m_causeSources.OnClicked();
    if (msg->hwnd == GetDlgItemHandle(kIdMedical)) m_medicalSources.OnClicked();
  }
  return CDataPropPage::PreTranslateMessage(msg);
}
