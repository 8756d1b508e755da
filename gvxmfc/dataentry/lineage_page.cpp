// The Lineage page: the individual's own lineage fields, written when the page is left, and the
// relationships to the shown parent family's father and mother, written as they change.
#include "gvxmfc/dataentry/lineage_page.h"

#include "gvxmfc/frame/gvxmfc_app.h"
#include "platform/mfc/app.h"
#include "platform/mfc/data_exchange.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"

namespace {

constexpr std::int32_t kIndName = 1;          // IND_NAME
constexpr std::int32_t kIndAka = 2;           // IND_AKA
constexpr std::int32_t kIndFatherLink = 6;    // IND_PARENTAGES_1
constexpr std::int32_t kIndMotherLink = 7;    // IND_PARENTAGES_2
constexpr std::int32_t kIndRefNum = 68;       // IND_REF_NUM
constexpr std::int32_t kIndFatherUse = 69;    // IND_IN_TREES_REPORTS_1
constexpr std::int32_t kIndInCalendar = 70;   // IND_IN_CALENDAR
constexpr std::int32_t kIndMotherUse = 181;   // IND_IN_TREES_REPORTS_2
constexpr std::int32_t kIndTitle = 280;       // IND_TITLE
constexpr std::int32_t kIndNameFormat = 305;  // IND_NAME_FMT
constexpr std::int32_t kMrgHusband = 83;
constexpr std::int32_t kMrgWife = 84;
constexpr int kSexFemale = 2;

constexpr UINT kStrFatherHeading = 1312;  // "&Relationship with %s:"
constexpr UINT kStrMotherHeading = 1313;  // "Relationship with %s:"
// The three texts are consecutive: OnInitDialog adds 1354, 1355 and 1356, and the list index is
// the number stored as the name format.
constexpr UINT kStrNameFormats = 1354;    // three, in list order
// The order is that of the list, not of the ids: 1360 stands fourth. RelationChanged stores the
// list position as the relation and treats position 0 as the natural parent, so the order must not
// change.
constexpr UINT kStrRelations[7] = {1361, 1362, 1363, 1360, 1364, 1365, 1366};
constexpr UINT kStrLeaveNaturalFather = 1386;
constexpr UINT kStrLeaveNaturalMother = 1387;
constexpr UINT kStrOtherNaturalFather = 1388;
constexpr UINT kStrOtherNaturalMother = 1389;
constexpr UINT kStrFather = 1394;
constexpr UINT kStrMother = 1395;

constexpr int kTitleMax = 25;
constexpr int kAkaMax = 48;
constexpr int kRefNumMax = 11;

}  // namespace

BEGIN_MESSAGE_MAP(CLineagePage, CDataPropPage)
ON_BN_CLICKED(kIdLinOtherParents, &CLineagePage::OnOtherParents)
ON_CBN_SELCHANGE(kIdLinFatherRelation, &CLineagePage::OnFatherRelation)
ON_CBN_SELCHANGE(kIdLinMotherRelation, &CLineagePage::OnMotherRelation)
ON_BN_CLICKED(kIdLinExcludeFather, &CLineagePage::OnExcludeFather)
ON_BN_CLICKED(kIdLinExcludeMother, &CLineagePage::OnExcludeMother)
END_MESSAGE_MAP()

CLineagePage::CLineagePage() : CDataPropPage(222) {}

// Only the three texts are exchanged; the lists and check boxes are attached here and then read
// and set directly. A text over its limit makes UpdateData(TRUE) fail, and OnKillActive then stops
// before it writes anything.
void CLineagePage::DoDataExchange(CDataExchange* dx) {
  CDataPropPage::DoDataExchange(dx);
  DDX_Control(dx, kIdLinOtherParents, m_otherParents);
  DDX_Control(dx, kIdLinExcludeMother, m_excludeMother);
  DDX_Control(dx, kIdLinExcludeFather, m_excludeFather);
  DDX_Control(dx, kIdLinExcludeCalendar, m_excludeCalendar);
  DDX_Control(dx, kIdLinNameFormatLabel, m_nameFormatLabel);
  DDX_Control(dx, kIdLinMotherHeading, m_motherHeading);
  DDX_Control(dx, kIdLinFatherHeading, m_fatherHeading);
  DDX_Control(dx, kIdLinMotherRelation, m_motherRelation);
  DDX_Control(dx, kIdLinFatherRelation, m_fatherRelation);
  DDX_Control(dx, kIdLinNameFormat, m_nameFormat);
  DDX_Text(dx, kIdLinTitle, m_title);
  DDV_MaxChars(dx, m_title, kTitleMax);
  DDX_Text(dx, kIdLinAka, m_aka);
  DDV_MaxChars(dx, m_aka, kAkaMax);
  DDX_Text(dx, kIdLinRefNum, m_refNum);
  DDV_MaxChars(dx, m_refNum, kRefNumMax);
}

// The controls are first opened or greyed by read_only, and the two load calls can then grey more
// of them. The lists have to be filled before that, because loading selects items in them.
BOOL CLineagePage::OnInitDialog() {
  CDataPropPage::OnInitDialog();
  const BOOL editable = m_context->read_only == 0;
  for (int id :
       {kIdLinTitle, kIdLinAka, kIdLinRefNum, kIdLinExcludeCalendar, kIdLinNameFormat,
        kIdLinFatherRelation, kIdLinExcludeFather, kIdLinMotherRelation, kIdLinExcludeMother}) {
    ::EnableWindow(GetDlgItemHandle(id), editable);
  }
  for (CComboBox* list : {&m_fatherRelation, &m_motherRelation}) {
    list->ResetContent();
    for (UINT text : kStrRelations) list->AddString(AfxLoadString(text).c_str());
  }
  m_nameFormat.ResetContent();
  for (UINT i = 0; i < 3; ++i) m_nameFormat.AddString(AfxLoadString(kStrNameFormats + i).c_str());
  LoadFields();
  // Has to be set before LoadRelationships, which looks up both parents through this number.
  // OnOtherParents changes it later.
  m_shownFamily = 1;
  LoadRelationships();
  return TRUE;
}

// A missing name comes back as an empty string, so the result can go straight into a heading or
// message.
std::string CLineagePage::NameOf(std::uint32_t individual) {
  const char* name = mfcreq::Ind_GetFactText::Ask(svc(), m_context->file, individual, kIndName);
  return name != nullptr ? name : "";
}

// The values read here are what OnKillActive compares against to find out which fields changed.
void CLineagePage::LoadFields() {
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  const auto text = [&](std::int32_t field) {
    const char* t = mfcreq::Ind_GetFactText::Ask(svc(), file, me, field);
    return std::string(t != nullptr ? t : "");
  };
  m_title = text(kIndTitle);
  m_aka = text(kIndAka);
  m_refNum = text(kIndRefNum);
  // The flag says whether the individual is in calendars; the box says whether it is left out.
  m_calendarExcluded = mfcreq::Ind_GetFlag::Ask(svc(), file, me, kIndInCalendar) == 0 ? 1 : 0;
  m_excludeCalendar.SetCheck(m_calendarExcluded);
  m_sex = mfcreq::Ind_GetSex::Ask(svc(), file, me);
  // Only the low 16 bits are the count, so a result of 0x00030000 means no marriage.
  m_married = (mfcreq::Ind_GetMarriageCount::Ask(svc(), file, me) & 0xFFFF) != 0;
  m_formatIndex = -1;
  // The name format is shown for a woman only, and is greyed while she has no marriage. This code
  // greys the list but does not enable it, so a read-only file stays closed.
  if (m_sex == kSexFemale) {
    m_nameFormatLabel.ShowWindow(SW_SHOW);
    m_nameFormat.ShowWindow(SW_SHOW);
    if (m_married) {
      m_formatIndex = mfcreq::Ind_GetNumber::Ask(svc(), file, me, kIndNameFormat);
      m_nameFormat.SetCurSel(m_formatIndex);
    } else {
      m_nameFormat.EnableWindow(FALSE);
    }
  } else {
    m_nameFormatLabel.ShowWindow(SW_HIDE);
    m_nameFormat.ShowWindow(SW_HIDE);
  }
  UpdateData(FALSE);
}

// The callers take 0 to mean that the shown family has no such parent, and write nothing in that
// case.
std::uint32_t CLineagePage::ShownParent(bool father) {
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  return father ? mfcreq::Ind_GetFatherIn::Ask(svc(), file, me, 0, m_shownFamily)
                : mfcreq::Ind_GetMotherIn::Ask(svc(), file, me, 0, m_shownFamily);
}

// Runs the same steps for father and mother. Each side is first reset and then filled only if it
// can be edited, so nothing of the previously shown family remains; the heading is set in every
// case.
void CLineagePage::LoadRelationships() {
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  const std::uint32_t families = mfcreq::Ind_GetParentsCount::Ask(svc(), file, me) & 0xFFFF;
  const bool editable = families != 0 && m_context->read_only == 0;
  struct Side {
    bool father;
    CComboBox& list;
    CButton& exclude;
    std::int32_t use_field;
    // The references let the loop write straight into the page's members, which RelationChanged
    // and ExclusionClicked later compare with the controls.
    int& index;
    int& excluded;
    CStatic& heading;
    UINT heading_form;
    UINT default_name;
  };
  Side sides[] = {{true, m_fatherRelation, m_excludeFather, kIndFatherUse, m_fatherIndex,
                   m_fatherExcluded, m_fatherHeading, kStrFatherHeading, kStrFather},
                  {false, m_motherRelation, m_excludeMother, kIndMotherUse, m_motherIndex,
                   m_motherExcluded, m_motherHeading, kStrMotherHeading, kStrMother}};
  for (Side& side : sides) {
    const std::uint32_t parent = families != 0 ? ShownParent(side.father) : 0;
    // Without a parent the heading uses the plain word for father or mother in place of a name.
    const std::string name = parent != 0 ? NameOf(parent) : AfxLoadString(side.default_name);
    side.index = -1;
    side.excluded = 0;
    // Setting a selection or a check from code sends no change or click notification, so loading
    // does not start the handlers that write.
    side.list.SetCurSel(-1);
    side.exclude.SetCheck(0);
    const BOOL usable = editable && parent != 0;
    side.list.EnableWindow(usable);
    side.exclude.EnableWindow(usable);
    if (usable) {
      side.excluded =
          mfcreq::Ind_GetParentUseFlag::Ask(svc(), file, me, side.use_field, m_shownFamily) == 1
              ? 1
              : 0;
      side.exclude.SetCheck(side.excluded);
      const std::int32_t code = mfcreq::Ind_RelationToParent::Ask(svc(), file, me, parent);
      const char* text = mfcreq::FldValue_ParentageText::Ask(svc(), code, 0);
      // The item whose text begins with the relation's text.
      side.index = side.list.FindString(-1, text != nullptr ? text : "");
      side.list.SetCurSel(side.index);
    }
    std::string heading = DataEntry_Format(AfxLoadString(side.heading_form), {name});
    // The cut is made at the end, so a name that is too long costs the heading its closing colon
    // first.
    if (heading.size() > kLineageHeadingMax) heading.resize(kLineageHeadingMax);
    side.heading.SetWindowText(heading.c_str());
  }
  // With no family or a single one there is no other to switch to.
  m_otherParents.EnableWindow(families > 1);
}

// Stores a newly picked relation after checking it against the natural parent on record. The
// remembered index is both the test for a real change and the selection restored when the pick is
// not accepted.
void CLineagePage::RelationChanged(bool father) {
  CComboBox& list = father ? m_fatherRelation : m_motherRelation;
  int& remembered = father ? m_fatherIndex : m_motherIndex;
  const int chosen = list.GetCurSel();
  const std::uint32_t parent = ShownParent(father);
  // A pick equal to the shown one writes nothing, and neither does a negative index, which means
  // that no item is selected.
  if (parent == 0 || chosen == remembered || chosen < 0) return;
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  const std::uint32_t family = mfcreq::Ind_GetParents::Ask(svc(), file, me, m_shownFamily);
  const std::uint32_t natural = father ? mfcreq::Ind_GetFather::Ask(svc(), file, me, 1)
                                       : mfcreq::Ind_GetMother::Ask(svc(), file, me, 1);
  // With no natural parent recorded there is nothing to conflict with, so the pick goes straight
  // to the store.
  if (family != 0 && natural != 0) {
    // Tells whether the natural parent is the husband or wife of the shown family. With natural
    // father 12 and husband 12, picking item 2 asks first; with husband 15, picking item 0 is
    // refused, because 12 already holds that place.
    const bool natural_here =
        natural ==
        mfcreq::Mrg_GetLink::Ask(svc(), file, family, father ? kMrgHusband : kMrgWife, 1);
    const std::string caption = AfxLoadString(kStrProductName);
    const std::string mine = NameOf(me);
    if (chosen != 0 && natural_here) {
      const std::string question =
          DataEntry_Format(AfxLoadString(father ? kStrLeaveNaturalFather : kStrLeaveNaturalMother),
                           {NameOf(parent), mine, mine});
      if (::MessageBox(m_hWnd, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) !=
          IDYES) {
        // Everything but Yes puts the old relation back in the list and leaves the stored one
        // untouched.
        list.SetCurSel(remembered);
        return;
      }
    } else if (chosen == 0 && !natural_here) {
      const std::string other = NameOf(natural);
      const std::string refusal =
          DataEntry_Format(AfxLoadString(father ? kStrOtherNaturalFather : kStrOtherNaturalMother),
                           {other, mine, other, mine});
      ::MessageBox(m_hWnd, refusal.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
      list.SetCurSel(remembered);
      return;
    }
  }
  // The list position is stored as the relation. This has to come before the copy, which carries
  // the shown family's relation to the others.
  mfcreq::FactSvc_SetRelation::Ask(svc(), file, me, father ? kIndFatherLink : kIndMotherLink,
                                   m_shownFamily, chosen);
  // The individual's other families with the same parent follow; the flag names the side.
  mfcreq::Ind_CopyParentRelation::Ask(svc(), file, me, m_shownFamily, father ? 1 : 0);
  remembered = chosen;
}

// Stores the box for the shown family alone; unlike a relation, it is not copied to the
// individual's other families. Without a family or without this parent nothing is written.
void CLineagePage::ExclusionClicked(bool father) {
  CButton& box = father ? m_excludeFather : m_excludeMother;
  int& remembered = father ? m_fatherExcluded : m_motherExcluded;
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  if ((mfcreq::Ind_GetParentsCount::Ask(svc(), file, me) & 0xFFFF) == 0) return;
  if (ShownParent(father) == 0) return;
  const int state = box.GetCheck() == BST_CHECKED ? 1 : 0;
  // A state equal to the remembered one is already stored, so the write is skipped.
  if (state == remembered) return;
  mfcreq::Ind_SetParentUseFlag::Ask(svc(), file, me, father ? kIndFatherUse : kIndMotherUse,
                                    m_shownFamily, state);
  remembered = state;
}

// A result other than 1 means no choice was made, and the page goes on showing the same family.
void CLineagePage::OnOtherParents() {
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  const std::uint32_t families = mfcreq::Ind_GetParentsCount::Ask(svc(), file, me) & 0xFFFF;
  MfcParentLink chosen{};
  std::int32_t keep_father = 0;
  std::int32_t keep_mother = 0;
  if (mfcreq::OtherParents_Dialog::Ask(svc(), file, me, families, &chosen, nullptr, &keep_father,
                                       &keep_mother, 0, m_hWnd, 0) != 1) {
    return;
  }
  // The dialog names a marriage, while m_shownFamily is the family's number among this
  // individual's parents, so the one is looked up from the other. It must be set before
  // LoadRelationships reads by it.
  m_shownFamily = static_cast<std::uint16_t>(
      mfcreq::Ind_FindParents::Ask(svc(), file, chosen.marriage, me) & 0xFFFF);
  m_context->parents_family = chosen.marriage;
  LoadRelationships();
  m_context->relatives_changed = 1;
}

// Stores the page's own fields when it is left, one by one and only where they changed. The copies
// are taken first because UpdateData(TRUE) overwrites the members with the typed text.
BOOL CLineagePage::OnKillActive() {
  const std::string title = m_title;
  const std::string aka = m_aka;
  const std::string ref = m_refNum;
  // A failed check returns before the first write, so the page stays open with nothing stored.
  if (!UpdateData(TRUE)) return FALSE;
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  const std::pair<const std::string*, std::pair<const std::string*, std::int32_t>> fields[] = {
      {&title, {&m_title, kIndTitle}}, {&aka, {&m_aka, kIndAka}}, {&ref, {&m_refNum, kIndRefNum}}};
  // An emptied field counts as changed too: a title going from "Dr" to nothing is sent as an empty
  // text.
  for (const auto& [before, now] : fields) {
    if (*before != *now.first) {
      mfcreq::Ind_SetFieldFromText::Ask(svc(), file, me, now.second, now.first->c_str(), m_hWnd, 1);
    }
  }
  const int calendar = m_excludeCalendar.GetCheck() == BST_CHECKED ? 1 : 0;
  if (calendar != m_calendarExcluded) {
    // The box is the reverse of the flag: ticking it (1) stores 0, clearing it (0) stores 1.
    mfcreq::Ind_SetFlag::Ask(svc(), file, me, kIndInCalendar, calendar != 0 ? 0 : 1);
    m_calendarExcluded = calendar;
  }
  // This is the condition under which LoadFields reads a format; in other cases m_formatIndex is
  // -1 and stands for no stored value.
  if (m_sex == kSexFemale && m_married) {
    const int format = m_nameFormat.GetCurSel();
    if (format != m_formatIndex) {
      mfcreq::Ind_SetNumber::Ask(svc(), file, me, kIndNameFormat, format);
      m_formatIndex = format;
    }
  }
  return CPropertyPage::OnKillActive();
}

void CLineagePage::FocusFirstField() {
  // SetFocus with a null handle would take the keyboard focus away from every window, so a missing
  // control leaves the focus where it is.
  if (HWND title = GetDlgItemHandle(kIdLinTitle); title != nullptr) ::SetFocus(title);
}
