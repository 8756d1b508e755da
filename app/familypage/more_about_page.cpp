// The More About form pages: their tables, the one dialog procedure of the five pages, storing a
// field inside an undo step, a field's own undo, colours, balloons, menus and the text control
// GVXClassMeasure that cuts its text with an ellipsis.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/familypage/facts_grid.h"
#include "app/familypage/facts_list.h"
#include "app/familypage/fast_field.h"
#include "app/familypage/more_about.h"
#include "app/names/name_key.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_links.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/caret.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

// MoreAbout_ControlEntry finds an entry by subtracting the first id, so the ids here must run
// without a gap and in rising order. Id 1087 gives 1087 - 1077 = 10, which is the IND_STREET_1
// edit. Controls with field code 0 still need their entry to keep the later ones in place.
constexpr MoreControlDef kAddressControls[] = {
    {1077, IND_NAME, -1, kRoleLabel, 0, 0},     {1078, IND_STREET_1, -1, kRoleLabel, 0, 0},
    {1079, IND_STREET_2, -1, kRoleLabel, 0, 0}, {1080, IND_CITY, -1, kRoleLabel, 0, 0},
    {1081, IND_STATE, -1, kRoleLabel, 0, 0},    {1082, IND_ZIP, -1, kRoleLabel, 0, 0},
    {1083, IND_COUNTRY, -1, kRoleLabel, 0, 0},  {1084, IND_PHONE, -1, kRoleLabel, 0, 0},
    {1085, IND_EMAIL, -1, kRoleLabel, 0, 0},    {1086, IND_NAME, -1, kRoleStatic, 0, 0},
    {1087, IND_STREET_1, -1, kRoleEdit, 80, 0}, {1088, IND_STREET_2, -1, kRoleEdit, 80, 0},
    {1089, IND_CITY, -1, kRoleEdit, 80, 0},     {1090, IND_STATE, -1, kRoleEdit, 80, 0},
    {1091, IND_ZIP, -1, kRoleEdit, 10, 0},      {1092, IND_COUNTRY, -1, kRoleEdit, 80, 0},
    {1093, IND_PHONE, -1, kRoleEdit, 80, 0},    {1094, IND_EMAIL, -1, kRoleEdit, 80, 0},
    {1095, 0, -1, kRoleStatic, 0, 0},           {1096, 0, -1, kRoleStatic, 0, 0},
};
// page_defs repeats this 20 as a literal, and MoreAbout_ControlEntry uses that count as its upper
// bound. Adding a row means changing both numbers together.
static_assert(sizeof kAddressControls / sizeof kAddressControls[0] == 20);

// Only the IND_DEATH_CAUSE and IND_MEDICAL edits name a mark control, 1126 and 1128. The others
// carry -1 there, which makes init_menu grey command 216 while they are the remembered control.
// The two parts of a height or a weight name each other in the last column.
constexpr MoreControlDef kMedicalControls[] = {
    {1113, IND_HEIGHT, -1, kRoleLabel, 0, 0},        {1114, IND_WEIGHT, -1, kRoleLabel, 0, 0},
    {1115, IND_HEIGHT_DIV, -1, kRoleLabel, 0, 0},    {1116, IND_HEIGHT_MOD, -1, kRoleLabel, 0, 0},
    {1117, IND_WEIGHT_DIV, -1, kRoleLabel, 0, 0},    {1118, IND_WEIGHT_MOD, -1, kRoleLabel, 0, 0},
    {1119, IND_DEATH_CAUSE, -1, kRoleLabel, 0, 0},   {1120, IND_MEDICAL, -1, kRoleLabel, 0, 0},
    {1121, IND_HEIGHT_DIV, -1, kRoleEdit, 4, 1122},  {1122, IND_HEIGHT_MOD, -1, kRoleEdit, 2, 1121},
    {1123, IND_WEIGHT_DIV, -1, kRoleEdit, 4, 1124},  {1124, IND_WEIGHT_MOD, -1, kRoleEdit, 2, 1123},
    {1125, IND_DEATH_CAUSE, 1126, kRoleEdit, 80, 0}, {1126, IND_DEATH_CAUSE, -1, kRoleMark, 0, 0},
    {1127, IND_MEDICAL, 1128, kRoleEdit, 200, 0},    {1128, IND_MEDICAL, -1, kRoleMark, 0, 0},
};
static_assert(sizeof kMedicalControls / sizeof kMedicalControls[0] == 16);

// The ids are again unbroken from 1097, so 1106 - 1097 = 9 finds the IND_PARENTAGES_1 combo.
// Removing one of the statics would shift every entry after it.
constexpr MoreControlDef kLineageControls[] = {
    {1097, IND_TITLE, -1, kRoleLabel, 0, 0},
    {1098, IND_AKA, -1, kRoleLabel, 0, 0},
    {1099, IND_REF_NUM, -1, kRoleLabel, 0, 0},
    {1100, IND_TITLE, -1, kRoleEdit, 25, 0},
    {1101, IND_AKA, -1, kRoleEdit, 48, 0},
    {1102, IND_REF_NUM, -1, kRoleEdit, 11, 0},
    {1103, IND_IN_CALENDAR, -1, kRoleCheck, 0, 0},
    {1104, 0, -1, kRoleStatic, 0, 0},
    {1105, 0, -1, kRoleStatic, 0, 0},
    {1106, IND_PARENTAGES_1, -1, kRoleCombo, 0, 0},
    {1107, IND_IN_TREES_REPORTS_1, -1, kRoleCheck, 0, 0},
    {1108, 0, -1, kRoleStatic, 0, 0},
    {1109, IND_PARENTAGES_2, -1, kRoleCombo, 0, 0},
    {1110, IND_IN_TREES_REPORTS_2, -1, kRoleCheck, 0, 0},
    {1111, IND_NAME_FMT, -1, kRoleLabel, 0, 0},
    {1112, IND_NAME_FMT, -1, kRoleCombo, 0, 0},
};
static_assert(sizeof kLineageControls / sizeof kLineageControls[0] == 16);

// First control of each of the 13 rows. A row takes five ids, so the last one starts at 1001 + 5 *
// 12 = 1061. make_balloons and MoreAbout_AttachFastFill work out the same ids by arithmetic and
// must change together with this list.
constexpr std::int32_t kIndRowFirstIds[13] = {1001, 1006, 1011, 1016, 1021, 1026, 1031,
                                              1036, 1041, 1046, 1051, 1056, 1061};
// The marriage grid has 10 rows with the same step of five, ending at 2001 + 5 * 9 = 2046.
constexpr std::int32_t kMrgRowFirstIds[10] = {2001, 2006, 2011, 2016, 2021,
                                              2026, 2031, 2036, 2041, 2046};

// The facts pages' control tables belong to their grid (facts_grid.cpp).
MorePageDef page_defs[kMorePageKinds] = {
    {0, FactsGrid_IndControls(), kIndFactControls, 1001, 0, "GVXDlgVWMAFacts_Ind", 13, 0, 1001,
     1065, kIndRowFirstIds},
    {1, nullptr, 0, 0, 0, "", 0, 0, 0, 0, nullptr},
    {2, kAddressControls, 20, 1087, 0, "GVXDlgVWMAAddress", 0, 0, 0, 0, nullptr},
    {3, kMedicalControls, 16, 1121, 0, "GVXDlgVWMAMedical", 0, 0, 0, 0, nullptr},
    {4, kLineageControls, 16, 1100, 0, "GVXDlgVWMALineage", 0, 0, 0, 0, nullptr},
    {5, FactsGrid_MrgControls(), kMrgFactControls, 2002, 0, "GVXDlgVWMAFacts_Mrg", 10, 0, 2001,
     2050, kMrgRowFirstIds},
    {6, nullptr, 0, 0, 0, "", 0, 0, 0, 0, nullptr},
};

// Balloon pairs, in the order they are tried: the individual grid's name, date and comment cells,
// its entry row and the date-calculator button, the address, lineage and medical pages, the
// marriage's status and reference number, then the marriage grid's cells and entry row.
struct Balloon {
  int id;
  // MoreAbout_BalloonHit returns this value and uses 0 for no hit, so an entry must not have the
  // text 0.
  unsigned text;
};
// The name, date and comment texts also select the column in make_balloons, so these three values
// must stay different from each other.
constexpr unsigned kBalloonName = 1406;
constexpr unsigned kBalloonDate = 120;
constexpr unsigned kBalloonComment = 1407;
constexpr unsigned kBalloonEntryCombo = 1427;
constexpr Balloon kFieldBalloons[] = {
    {1087, 1408}, {1088, 1408}, {1089, 1408}, {1090, 1408}, {1091, 1408}, {1092, 1408},
    {1093, 1409}, {1095, 1400}, {1096, 1400}, {1100, 1414}, {1101, 1415}, {1102, 1416},
    {1103, 1417}, {1112, 1426}, {1106, 1418}, {1109, 1418}, {1107, 1419}, {1110, 1419},
    {1121, 1410}, {1122, 1410}, {1123, 1411}, {1124, 1411}, {1125, 1412}, {1127, 1413},
    {2053, 1423}, {2051, 1425},
};
// 39 grid cells, 4 entry row and button entries, 26 fixed fields, 30 marriage cells and 3 marriage
// entry cells make 102.
constexpr std::size_t kBalloonCount = 3 * 13 + 4 + std::size(kFieldBalloons) + 3 * 10 + 3;

// Runs at compile time, where a write past the end of the array stops the build. Too few writes
// would not: they would leave pairs of zeros at the end, so the count above must match the number
// of pairs written here.
constexpr std::array<Balloon, kBalloonCount> make_balloons() {
  std::array<Balloon, kBalloonCount> out{};
  std::size_t k = 0;
  for (const unsigned text : {kBalloonName, kBalloonDate, kBalloonComment}) {
    const int column = text == kBalloonName ? 0 : (text == kBalloonDate ? 1 : 2);
    for (int line = 0; line < 13; ++line) out[k++] = {1001 + 5 * line + column, text};
  }
  out[k++] = {1072, kBalloonEntryCombo};
  out[k++] = {1073, kBalloonDate};
  out[k++] = {1074, kBalloonComment};
  out[k++] = {kDateCalcButton, 124};
  for (const Balloon& b : kFieldBalloons) out[k++] = b;
  for (const unsigned text : {kBalloonName, kBalloonDate, kBalloonComment}) {
    // The same scheme over ten lines. The last comment cell is 2001 + 5 * 9 + 2 = 2048.
    const int column = text == kBalloonName ? 0 : (text == kBalloonDate ? 1 : 2);
    for (int line = 0; line < 10; ++line) out[k++] = {2001 + 5 * line + column, text};
  }
  out[k++] = {2061, kBalloonEntryCombo};
  out[k++] = {2062, kBalloonDate};
  out[k++] = {2063, kBalloonComment};
  return out;
}
constexpr auto kBalloons = make_balloons();
static_assert(kBalloons.size() == 102);

constexpr unsigned kStringEllipsis = 4261;
// Longest text that measure_paint reads from the window. Anything beyond 500 characters is dropped
// before the fitting starts, without an ellipsis for that cut.
constexpr int kMeasureTextLimit = 500;

// A range test, so the medical page counts as a field page only because its kind lies between the
// address and lineage kinds. A new kind placed between them would be treated as a field page too.
bool is_field_page(int kind) { return kind >= kPageAddress && kind <= kPageLineage; }
bool is_facts_page(int kind) { return kind == kPageIndFacts || kind == kPageMrgFacts; }
// The state holds a pointer to the file pointer, so each call reads the current file. Callers must
// allow for null, both when there is no holder and when the holder is empty.
FamilyFile* file_of(const MoreAboutState* s) { return s->pFile != nullptr ? *s->pFile : nullptr; }

// The record belongs to the container, the page's parent, and not to the page itself. It can be
// null, which MoreAbout_PageDlgProc checks before using it.
MoreAboutState* state_of(HWND page) { return MoreAbout_Record(GetParent(page)); }

// A dialog procedure's own return value mostly says just whether the message was handled. The real
// answer travels in DWLP_MSGRESULT, so that an answer of 0 is still delivered as an answer.
INT_PTR answer(HWND page, LRESULT value) {
  SetWindowLongPtr(page, DWLP_MSGRESULT, value);
  return TRUE;
}

// MoreAbout_BeginPageStep asks this to decide whether an edit needs a fresh step: after an undo or
// redo, or in maintenance mode, it does.
bool file_in_undo_mode(FamilyFile* file) {
  const std::uint32_t mode = DB_GetMode(file);
  return mode == kModeUndone || mode == kModeRedone || mode == kModeMaintenance;
}

int role_of(const MoreAboutState* s, int id) {
  const MoreControlDef* def = MoreAbout_ControlEntry(s, id);
  return def != nullptr ? def->role : -1;
}

// The focus change is posted, so it happens after the current message is finished and not in the
// middle of a fill or of WM_SETFOCUS. The TRUE says that wparam is a window handle. An id without
// a control is ignored.
void post_focus(HWND page, int id) {
  if (HWND control = GetDlgItem(page, id)) {
    PostMessage(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  }
}

// WM_SETFOCUS: the remembered control takes the focus back when it is a field, a box or a combo.
void restore_focus(MoreAboutState* s, HWND page) {
  // Each page kind has its own slot, so going back to a page finds the control last used on that
  // page.
  const int id = s->focusId[static_cast<std::size_t>(s->pageKind)];
  const int role = role_of(s, id);
  if (role == kRoleEdit || role == kRoleCheck || role == kRoleCombo) post_focus(page, id);
}

// Prepares the state for a newly created page. The flags are reset before the fill and pageReady
// is raised only after it, so a field stored in between cannot prompt the user. The undo step is
// begun last, once the page shows the stored values.
void init_page(HWND page, MoreAboutState* s) {
  s->hwndPage = page;
  s->dlgItems = DlgItems_Allocate(page);
  // The checks after a typed name recognise titles by the program's titles list.
  NameKey_Free(s->titleKeys);
  // The earlier keys are freed just above because a page created again on the same state would
  // otherwise lose them when this pointer is overwritten.
  s->titleKeys = NameKey_NewBuiltIn(kNameKeyVersion, 0);
  Font_Object(reinterpret_cast<HFONT>(SendMessage(page, WM_GETFONT, 0, 0)), &s->pageLogFont);
  SetWindowLong(page, GWL_EXSTYLE, GetWindowLong(page, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
  // The frame's view creator tells the owner's search that the container is its window.
  if (s->pageKind == kPageMedical) MoreAbout_ShowUnits(s);
  s->pageReady = 0;
  s->refilling = 0;
  s->addingFact = 0;
  s->entryPending = 0;
  s->topRow = 0;
  s->reloadRows = 1;
  MoreAbout_FillPage(s);
  MoreAbout_AttachFastFill(file_of(s), page, s->pageKind);
  // A reference, so the default chosen for a page without a remembered control (0) is stored in
  // the slot as well as used for the focus.
  int& focus = s->focusId[static_cast<std::size_t>(s->pageKind)];
  if (focus == 0) focus = MoreAbout_PageDef(s->pageKind).defaultFocus;
  if (Task_IsActive()) post_focus(page, focus);
  s->pageReady = 1;
  MoreAbout_BeginPageStep(s, 0, false);
  if (s->hwndContainer != nullptr) MoreAbout_LayoutPage(s->hwndContainer);
}

// Shows the stored data again, for example after an undo. A facts page is filled twice: the second
// fill is needed because the fact types and rows have been reloaded in between.
void rebuild(MoreAboutState* s, HWND page) {
  if (!Paint_Allowed()) return;
  MoreAbout_FillPage(s);
  MoreAbout_AttachFastFill(file_of(s), page, s->pageKind);
  if (s->pageKind == kPageMedical) {
    MoreAbout_ShowUnits(s);
    // Labels are drawn transparently with a hollow brush, so without erasing the page the new unit
    // texts would be drawn over the old ones.
    InvalidateRect(page, nullptr, TRUE);
  }
  // While a prompt is up the rows are left as they are, since the prompt may have come from
  // storing one of them.
  if (is_facts_page(s->pageKind) && !s->promptUp) {
    MoreAbout_LoadFactTypes(s, 0, s->pageKind == kPageIndFacts, s->pageKind == kPageMrgFacts);
    MoreAbout_RebuildRows(s);
    MoreAbout_FillPage(s);
    post_focus(page, s->focusId[static_cast<std::size_t>(s->pageKind)]);
  }
}

// The parents are looked up only when the individual really differs from the one shown, but the
// page is refilled on each call. A position chosen among several parents therefore survives a
// repeated message for the same person.
void individual_changed(MoreAboutState* s, HWND page) {
  FamilyFile* file = file_of(s);
  const std::uint32_t ind = *s->pCurInd;
  if (file != nullptr && ind != s->indShown) {
    s->mrgIsParents = 0;
    s->indShown = ind;
    s->parentPos = 0;
    if (Ind_CountParents(file, ind) != 0) {
      // Positions count from 1 and 0 means not found. If the current marriage is the second set of
      // parents, parentPos becomes 2 and mrgIsParents 1. If it is none of them, parentPos falls
      // back to 1 and mrgIsParents stays 0.
      std::uint32_t pos = *s->pCurMrg != 0 ? Ind_FindParents(file, *s->pCurMrg, ind) : 0;
      if (pos != 0) s->mrgIsParents = 1;
      s->parentPos = static_cast<std::uint16_t>(pos != 0 ? pos : 1);
    }
  }
  if (s->pageKind == kPageAddress) {
    for (int id : {kAddrOwnerLabel, kAddrOwnerLine}) SetDlgItemText(page, id, "");
    // The lines are emptied before the fill, so text of the previous person cannot remain in them.
    for (int id = kAddrFirst; id <= kAddrLastLine; ++id) SetDlgItemText(page, id, "");
  }
  if (is_facts_page(s->pageKind)) {
    MoreAbout_ClearEntryRow(s);
    s->entryPending = 0;
  }
  s->reloadRows = 1;
  s->pageReady = 0;
  MoreAbout_FillPage(s);
  s->pageReady = 1;
  // Also forgets the field's own undo. Otherwise an undo could put the previous person's text into
  // a field of the new one.
  MoreAbout_BeginPageStep(s, 0, false);
  if (Task_IsActive()) post_focus(page, s->focusId[static_cast<std::size_t>(s->pageKind)]);
}

// 2024: may the frame act. Other kinds than 2 and 3 store the remembered field first.
LRESULT may_act(MoreAboutState* s, HWND page, WPARAM type) {
  // Kind 2 marks the page ready and agrees; kind 3 marks it not ready and declines. Neither stores
  // anything, and after kind 3 MoreAbout_CommitField no longer prompts.
  if (type == 2) {
    s->pageReady = 1;
    return 1;
  }
  if (type == 3) {
    s->pageReady = 0;
    return 0;
  }
  const int id = s->focusId[static_cast<std::size_t>(s->pageKind)];
  if (role_of(s, id) == kRoleCheck) return 1;
  HWND control = GetDlgItem(page, id);
  if (control == nullptr) return 1;
  // Only kind 1 lets the commit prompt the user. A refused value gives 0, which tells the frame
  // not to act, and so does a commit already under way.
  return MoreAbout_CommitField(s, control, id, type == 1 ? 1 : 0);
}

void edit_command(MoreAboutState* s, HWND page, int command) {
  const int id = s->focusId[static_cast<std::size_t>(s->pageKind)];
  HWND control = GetDlgItem(page, id);
  // Command 651 sends WM_NEXTDLGCTL to the remembered control; for an edit the dialog manager then
  // also selects the whole text.
  if (command == 651) {
    if (control != nullptr)
      SendMessage(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    return;
  }
  // The remembered control may have lost the focus to another window. The clipboard commands then
  // do nothing, so they cannot change a field the user is not in.
  if (control == nullptr || GetFocus() != control) return;
  const UINT message = command == 121   ? WM_CUT
                       : command == 122 ? WM_COPY
                       : command == 123 ? WM_PASTE
                                        : WM_CLEAR;
  SendMessage(control, message, 0, 0);
}

void on_command(MoreAboutState* s, HWND page, WPARAM wparam, LPARAM lparam) {
  // While an error is pending, commands and control notifications are both dropped, so nothing is
  // stored until it has been cleared.
  if (ErrorGet() != 0) return;
  const int id = LOWORD(wparam);
  const int code = HIWORD(wparam);
  HWND control = reinterpret_cast<HWND>(lparam);
  // Tested before the general branch, which would otherwise pass the button to
  // MoreAbout_FactsNotify. The posted 2184 carries the remembered field's id and comes back to
  // MoreAbout_PageDlgProc, which opens the calculator.
  if (id == kDateCalcButton && code == BN_CLICKED && control != nullptr) {
    PostMessage(page, 2184, static_cast<WPARAM>(s->focusId[static_cast<std::size_t>(s->pageKind)]),
                0);
    return;
  }
  // A control handle means a notification from a control on the page. Menu and accelerator
  // commands come without one and go on to the switch.
  if (control != nullptr) {
    if (is_field_page(s->pageKind)) MoreAbout_FieldNotify(s, page, id, control, code);
    if (is_facts_page(s->pageKind)) MoreAbout_FactsNotify(s, id, control, code);
    return;
  }
  HWND frame = s->owner != nullptr ? s->owner->owner : nullptr;
  const bool marriage = s->pageKind == kPageMrgFacts;
  const bool facts = is_facts_page(s->pageKind);
  switch (id) {
    case 1:
      // Enter is acted on only in the entry row's combo; elsewhere on the page it does nothing
      // here.
      if (facts && s->focusId[static_cast<std::size_t>(s->pageKind)] == FactsGrid_EntryCombo(s)) {
        MoreAbout_EnterCommand(s);
      }
      break;
    case 652:
      if (facts) MoreAbout_DeleteFactCommand(s);
      break;
    case 216:
      if (facts || s->pageKind == kPageMedical) MoreAbout_SourceCommand(s);
      break;
    case 257:
      if (s->pageKind == kPageLineage) MoreAbout_OtherParents(s);
      break;
    case 106:
      // The page's general command is turned into the frame's own number, which differs for the
      // marriage page: 602 instead of 601 here, and 607 instead of 606 for the next command.
      PostMessage(frame, WM_COMMAND, marriage ? 602 : 601, 0);
      break;
    case 107:
      PostMessage(frame, WM_COMMAND, marriage ? 607 : 606, 0);
      break;
    case 108:
      Aq_record_event("Menu->File(Vwfacts)", "Print Setup");
      PostMessage(frame, WM_COMMAND, 603, 0);
      break;
    case 120:
      if (is_field_page(s->pageKind)) MoreAbout_UndoField(s);
      if (facts) MoreAbout_UndoFacts(s);
      break;
    case 121:
    case 122:
    case 123:
    case 650:
    case 651:
      edit_command(s, page, id);
      break;
    default:
      break;
  }
}

// Sets the items each time a menu opens. Within a menu the order matters: the broad greying comes
// first and single items are enabled after it, so a later call has the last word.
void init_menu(MoreAboutState* s, HWND page, HMENU popup) {
  FamilyFile* file = file_of(s);
  const int number = Menu_GetPopupNumber(popup);
  // No open file is treated like a read-only one, so the cases below need no separate test for
  // editing commands.
  const bool read_only = file == nullptr || DB_IsReadOnly(file);
  const int count = GetMenuItemCount(popup);
  auto grey_all = [&] {
    // Goes by position, so it reaches the items whatever their command ids are.
    for (int k = 0; k < count; ++k)
      EnableMenuItem(popup, static_cast<UINT>(k), MF_BYPOSITION | MF_GRAYED);
  };
  switch (number) {
    case 0:  // File
      EnableMenuItem(popup, 105, MF_BYCOMMAND | MF_GRAYED);
      EnableMenuItem(popup, 112, MF_BYCOMMAND | MF_GRAYED);
      break;
    case 1: {  // Edit
      if (read_only) {
        grey_all();
        for (int id : {125, 133, 654})
          EnableMenuItem(popup, static_cast<UINT>(id), MF_BYCOMMAND | MF_ENABLED);
      }
      const int id = s->focusId[static_cast<std::size_t>(s->pageKind)];
      // Cut, Copy, Paste and Delete named and enabled for the field (none when it is no text
      // field or the file is read-only) by the object layer.
      const bool field = role_of(s, id) == kRoleEdit && !read_only;
      if (const auto name_items = Shell_Hooks().commands.Objects_EditFieldMenu) {
        name_items(popup, field ? GetDlgItem(page, id) : nullptr);
      }
      if (!field) {
        for (int item : {121, 123, 650})
          EnableMenuItem(popup, static_cast<UINT>(item), MF_BYCOMMAND | MF_GRAYED);
      }
      // Skipped for a read-only file, so the undo item keeps the grey state it got above.
      if (!read_only) MoreAbout_UpdateUndoItem(s, popup);
      if (is_facts_page(s->pageKind)) {
        // Delete fact needs a row, and never takes the individual's primary name.
        const FactRow* row =
            s->curFactType != 0
                ? FactsGrid_Row(s, MoreAbout_FindRow(s, s->curFactType, s->curValue))
                : nullptr;
        // Fact type 0 counts as a name here. Only value 0 is the primary name, so a second name
        // with valueIndex 1 can still be deleted.
        const bool primary = row != nullptr && s->pageKind == kPageIndFacts &&
                             (row->factType == IND_NAME || row->factType == 0) &&
                             row->valueIndex == 0;
        if (s->factRowCount == 0 || row == nullptr || primary || read_only) {
          EnableMenuItem(popup, 652, MF_BYCOMMAND | MF_GRAYED);
        }
      }
      if (!s->menuUp) {
        for (int item : {124, 127, 128, 129, 130, 131}) {
          EnableMenuItem(popup, static_cast<UINT>(item), MF_BYCOMMAND | MF_GRAYED);
        }
      }
      break;
    }
    case 2:  // View
      for (int item : {212, 217})
        EnableMenuItem(popup, static_cast<UINT>(item), MF_BYCOMMAND | MF_GRAYED);
      {
        const MoreControlDef* def =
            MoreAbout_ControlEntry(s, s->focusId[static_cast<std::size_t>(s->pageKind)]);
        // The entry row's combo has a source only once it names a fact.
        const bool empty_entry = def != nullptr && is_facts_page(s->pageKind) &&
                                 def->id == FactsGrid_EntryCombo(s) &&
                                 GetWindowTextLength(GetDlgItem(page, def->id)) == 0;
        // A negative markId means the control has no source mark. On the medical page the cause
        // edit 1125 has mark 1126 and keeps the item, while the height edit 1121 has -1 and loses
        // it.
        if (def == nullptr || def->markId < 0 || empty_entry) {
          EnableMenuItem(popup, 216, MF_BYCOMMAND | MF_GRAYED);
        }
      }
      break;
    case 3: {  // People
      grey_all();
      // Command 257 switches between sets of parents, so it needs at least two. on_command obeys
      // it only on the lineage page, and the test here keeps the menu in line with that.
      const bool more_parents = file != nullptr && Ind_CountParents(file, *s->pCurInd) > 1;
      if (s->pageKind == kPageLineage && more_parents) {
        EnableMenuItem(popup, 257, MF_BYCOMMAND | MF_ENABLED);
      }
      for (int item : {265, 266, 267})
        EnableMenuItem(popup, static_cast<UINT>(item), MF_BYCOMMAND | MF_ENABLED);
      break;
    }
    default:
      break;
  }
}

// WM_CTLCOLOR*: fields and lists in the window colours, buttons and texts transparent.
INT_PTR ctl_color(MoreAboutState* s, UINT message, HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  // Comes before the general test because a missing reference number needs its own text colour;
  // the edit case further down would give it the normal one. Once refNumMissing is cleared, the
  // field falls through to that case.
  if (s->pageKind == kPageLineage &&
      (id == kLinFatherRel || id == kLinMotherRel || id == kLinNameFmt ||
       (id == kLinRefNum && s->refNumMissing))) {
    SetBkColor(dc, Color(32521));
    SetTextColor(dc, Color(id == kLinRefNum ? 29995 : 32522));
    return reinterpret_cast<INT_PTR>(Brush(32521));
  }
  bool as_edit = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  // Windows sends WM_CTLCOLORSTATIC for disabled and read-only edits as well as for labels. The
  // role tells them apart, so such a field keeps the window colours and a label stays transparent.
  if (message == WM_CTLCOLORSTATIC) {
    const int role = role_of(s, id);
    if (s->pageKind == kPageMrgFacts) {
      as_edit =
          (id >= 2001 && id <= 2064 && (role == kRoleEdit || role == kRoleCombo)) || id == 2059;
    } else {
      as_edit = (id >= 1001 && id <= 1128 && role == kRoleEdit) || id == 1070;
    }
  }
  if (as_edit) {
    SetBkColor(dc, Color(32521));
    SetTextColor(dc, Color(32522));
    return reinterpret_cast<INT_PTR>(Brush(32521));
  }
  if (message == WM_CTLCOLORBTN || message == WM_CTLCOLORSTATIC) {
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<INT_PTR>(GetStockObject(HOLLOW_BRUSH));
  }
  // FALSE leaves the colours to the dialog manager's default.
  return FALSE;
}

// ---- GVXClassMeasure ----

LRESULT measure_paint(HWND window) {
  // BeginPaint and EndPaint stand outside the error frame, so an error raised while drawing, such
  // as in loading the ellipsis string, still ends the paint.
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  ErrorFrame frame;
  frame.Run([&] {
    RECT client{};
    GetClientRect(window, &client);
    SetBkMode(dc, TRANSPARENT);
    // The font is taken from the parent, since this class does not handle WM_SETFONT and
    // DefWindowProc does not keep one for it.
    HFONT font = reinterpret_cast<HFONT>(SendMessage(GetParent(window), WM_GETFONT, 0, 0));
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    char text[kMeasureTextLimit + 1] = {};
    GetWindowText(window, text, sizeof text);
    RECT line{0, 0, client.right, 0};
    DrawText(dc, "M", 1, &line, DT_CALCRECT | DT_SINGLELINE);
    const int line_height = std::max(1, static_cast<int>(line.bottom - line.top));
    // Only whole lines count: a window 50 high with lines of 16 shows 3. The lower limits of 1
    // avoid a division by zero and leave one line even in a very low window.
    const int lines = std::max(1, static_cast<int>(client.bottom / line_height));
    const std::string shown = Measure_FitText(dc, text, client.right, lines);
    DrawText(dc, shown.c_str(), -1, &client, DT_WORDBREAK | DT_NOPREFIX);
    if (old != nullptr) SelectObject(dc, old);
  });
  EndPaint(window, &ps);
  return 0;
}

LRESULT Measure_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) return measure_paint(window);
  if (message == WM_SETTEXT) {
    // The default procedure must store the new text before the repaint, because measure_paint
    // reads it back with GetWindowText. It does not redraw the window's own text, hence the
    // invalidation.
    const LRESULT r = DefWindowProc(window, message, wparam, lparam);
    InvalidateRect(window, nullptr, TRUE);
    return r;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

// A refused value: the field's own undo puts back what the field held before the edit. A field
// whose edit was not recorded shows its stored value again; the file's last step, which holds
// other edits, is never undone for it.
void refused(MoreAboutState* s, HWND control, int id) {
  FamilyFile* file = file_of(s);
  if (!is_field_page(s->pageKind)) {
    // The facts pages show the stored values again.
    s->reloadRows = 1;
    MoreAbout_FillPage(s);
    return;
  }
  // These are the conditions under which MoreAbout_UndoField takes the field's own route. If
  // either failed, the call would toggle the file's last step instead.
  if (s->fieldUndoCtl == id && file != nullptr && Undo_GetOp(file) == 0) {
    MoreAbout_UndoField(s);
    return;
  }
  const MoreControlDef* def = MoreAbout_ControlEntry(s, id);
  if (def == nullptr || def->role != kRoleEdit || def->fieldCode == 0 || file == nullptr) return;
  // Raised around SetWindowText so that the change it reports is not taken for typing by
  // MoreAbout_NoteFieldEdit.
  s->refilling = 1;
  SetWindowText(control,
                Ind_GetFactText(file, *s->pCurInd, static_cast<unsigned>(def->fieldCode), 0));
  SendMessage(control, EM_SETMODIFY, 0, 0);
  s->refilling = 0;
}

}  // namespace

// Drops words from the end until the text with its ellipsis fits into the lines. "Anna Maria Lee"
// is cut at blank 10, then at blank 4, and at last only the ellipsis remains. Text that fits is
// returned unchanged.
std::string Measure_FitText(HDC dc, const std::string& text, int width, int lines) {
  auto needed = [&](const std::string& t) {
    RECT r{0, 0, width, 0};
    DrawText(dc, t.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    RECT one{0, 0, width, 0};
    DrawText(dc, "M", 1, &one, DT_CALCRECT | DT_SINGLELINE);
    const int h = std::max(1, static_cast<int>(one.bottom - one.top));
    // Rounds up, so a part of a line counts as a whole one: a height of 33 with lines of 16 gives
    // (33 + 15) / 16 = 3.
    return static_cast<int>((r.bottom - r.top + h - 1) / h);
  };
  const std::string ellipsis = String_Load(kStringEllipsis);
  std::string shown = text;
  std::size_t cut = text.size();
  while (needed(shown) > lines) {
    // Searches from before the previous cut, or the same blank would be found again and the loop
    // would not advance. The test for 0 keeps cut - 1 from wrapping around.
    const std::size_t blank = cut == 0 ? std::string::npos : text.rfind(' ', cut - 1);
    cut = blank == std::string::npos ? 0 : blank;
    shown = text.substr(0, cut) + ellipsis;
    // With no word left to drop the ellipsis is returned even if it does not fit; without this
    // exit the loop would not end.
    if (cut == 0) break;
  }
  return shown;
}

void Measure_RegisterClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASS wc{};
  wc.lpfnWndProc = Measure_WndProc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "GVXClassMeasure";
  if (RegisterClass(&wc) == 0) Error(kErrCreateWindow, 0);
  registered = true;
}

// A kind outside the table, such as -1, gets entry 1, which has no controls and an empty template
// name. Lookups then find nothing and do not read past the array. The result is a reference into
// the shared table, so a change through it affects later callers.
MorePageDef& MoreAbout_PageDef(int kind) {
  return page_defs[static_cast<std::size_t>(kind < 0 || kind >= kMorePageKinds ? 1 : kind)];
}

// The window class is registered first, because a dialog template that names an unknown class
// cannot be created. The container must already lead to its record: the dialog procedure finds the
// state through the parent and would skip WM_INITDIALOG without it.
int MoreAbout_CreatePage(MoreAboutState* state) {
  Measure_RegisterClass();
  const MorePageDef& def = MoreAbout_PageDef(state->pageKind);
  HWND page = GvxDlg_Create(def.templateName, state->hwndContainer, nullptr, MoreAbout_PageDlgProc,
                            reinterpret_cast<LPARAM>(state));
  ShowWindow(page, SW_SHOW);
  return 1;
}

const MoreControlDef* MoreAbout_ControlEntry(const MoreAboutState* state, int id) {
  const MorePageDef& def = MoreAbout_PageDef(state->pageKind);
  if (def.controls == nullptr || def.controlCount == 0) return nullptr;
  // Works only while a table's ids are consecutive, and this holds for the facts grids' tables
  // too. An id on either side of the table gives null.
  const int index = id - def.controls[0].id;
  if (index < 0 || index >= def.controlCount) return nullptr;
  return &def.controls[index];
}

// With keepEdit the noted field edit survives the new step, as MoreAbout_NoteFieldEdit needs;
// without it the field's own undo is forgotten.
void MoreAbout_BeginStep(MoreAboutState* state, int op, bool keepEdit) {
  FamilyFile* file = file_of(state);
  if (file == nullptr) return;
  Undo_Begin(file, op);
  state->lastUndoOp = static_cast<std::uint16_t>(op);
  if (!keepEdit) state->fieldUndoCtl = 0;
}

// With afterUndoOnly a step is begun only if the file is in one of the undo modes, and the field's
// own undo is kept. Otherwise a step is begun in any mode and that undo is dropped.
void MoreAbout_BeginPageStep(MoreAboutState* state, int op, bool afterUndoOnly) {
  FamilyFile* file = file_of(state);
  if (file == nullptr) return;
  if (!afterUndoOnly) state->fieldUndoCtl = 0;
  if (afterUndoOnly && !file_in_undo_mode(file)) return;
  // The flag blocks a commit that beginning the step might set off. The old value is put back, not
  // 0, because MoreAbout_CommitField calls this with its own flag already raised.
  const int was = state->saving;
  state->saving = 1;
  Undo_Begin(file, op);
  state->saving = was;
  state->lastUndoOp = static_cast<std::uint16_t>(op);
}

// Stores one field through the handler of its page. A result of 0 means refused or busy; 1 means
// stored or nothing to store. The caller can therefore use 0 as a reason to stay in the field.
int MoreAbout_CommitField(MoreAboutState* state, HWND control, int id, int mayPrompt) {
  // Guards against re-entry: a prompt or a focus change during storing can bring a second commit
  // of the same field.
  if (state->saving) return 0;
  const MoreControlDef* def = MoreAbout_ControlEntry(state, id);
  const bool edit = def != nullptr && def->role == kRoleEdit;
  if (edit) {
    // An edit the user has not changed counts as stored, so leaving a field without typing makes
    // no undo step.
    if (SendMessage(control, EM_GETMODIFY, 0, 0) == 0) return 1;
    HideCaret(control);
  }
  state->saving = 1;
  if (is_field_page(state->pageKind)) MoreAbout_BeginPageStep(state, 0, true);
  int prompt = state->pageReady ? mayPrompt : 0;
  HWND active = GetActiveWindow();
  // Prompting is dropped when this thread has no active window, or when that window belongs to
  // another thread than the container. The value is then stored or refused without a question.
  if (active == nullptr || GetWindowThreadProcessId(active, nullptr) !=
                               GetWindowThreadProcessId(state->hwndContainer, nullptr)) {
    prompt = 0;
  }
  int result = 1;
  ErrorFrame frame;
  // Catches an error raised inside the handler, so that the saving flag and the caret are put
  // right on that path as well.
  const ErrorCode code = frame.Run([&] {
    switch (state->pageKind) {
      case kPageAddress:
        result = MoreAbout_CommitAddressField(state, control, id, prompt);
        break;
      case kPageMedical:
        result = MoreAbout_CommitMedicalField(state, control, id, prompt);
        break;
      case kPageLineage:
        result = MoreAbout_CommitLineageField(state, control, id, prompt);
        break;
      case kPageIndFacts:
        result = MoreAbout_CommitFactsField(state, control, id, prompt);
        break;
      case kPageMrgFacts:
        result = MoreAbout_CommitMarriageField(state, control, id, prompt);
        break;
      default:
        break;
    }
  });
  ShowCaret(control);
  state->saving = 0;
  // Other errors are passed on only after saving is 0 again. If the flag stayed up, each later
  // commit would return 0 at once.
  if (code != 0 && code != kErrValueRefused) ErrorLongJmp(code);
  if (code == kErrValueRefused || result == 0) {
    // The data layer told the user already: the field goes back to what it held, silently.
    ErrorClear();
    // The error is cleared first, since on_command ignores everything while one is pending. The
    // saving flag is already down too.
    refused(state, control, id);
    return 0;
  }
  // Only a result of exactly 1 marks the text as stored. After another nonzero result the edit
  // stays modified, and the next commit tries again.
  if (edit && result == 1) SendMessage(control, EM_SETMODIFY, 0, 0);
  return result;
}

// Loads the page's controls from the file through the routine of its kind, and does nothing before
// the page exists or without a file. On field pages refilling is raised meanwhile, so that setting
// a text is not noted as the user's edit.
void MoreAbout_FillPage(MoreAboutState* state) {
  HWND page = state->hwndPage;
  if (page == nullptr || file_of(state) == nullptr) return;
  HideCaret(nullptr);
  const bool field_page = is_field_page(state->pageKind);
  if (field_page) state->refilling = 1;
  switch (state->pageKind) {
    case kPageAddress:
      MoreAbout_FillAddress(state);
      break;
    case kPageMedical:
      MoreAbout_FillMedical(state);
      break;
    case kPageLineage:
      MoreAbout_FillLineage(state);
      break;
    case kPageIndFacts:
      MoreAbout_FillFactRows(state);
      break;
    case kPageMrgFacts:
      MoreAbout_FillFactRowsMarriage(state);
      break;
    default:
      break;
  }
  if (field_page) state->refilling = 0;
  ShowCaret(nullptr);
}

void MoreAbout_AttachFastFill(FamilyFile* file, HWND page, int kind) {
  auto bind = [&](int id, unsigned code) {
    if (HWND field = GetDlgItem(page, id)) FastField_Attach(file, field, code);
  };
  switch (kind) {
    case kPageAddress:
      // Pairs five controls with five field codes by counting both upwards, so the two sequences
      // must stay in the same order. The country is bound separately, and phone and e-mail are not
      // bound at all.
      for (int k = 0; k < 5; ++k) bind(kAddrFirst + k, IND_STREET_1 + static_cast<unsigned>(k));
      bind(kAddrLastLine, IND_COUNTRY);
      break;
    case kPageMedical:
      bind(kMedCause, IND_DEATH_CAUSE);
      break;
    case kPageLineage:
      bind(kLinAka, IND_AKA);
      break;
    case kPageIndFacts:
    case kPageMrgFacts: {
      const bool marriage = kind == kPageMrgFacts;
      const unsigned places = marriage ? 27 : 25;
      bind(marriage ? 2063 : 1074, places);
      const int first = marriage ? 2001 : 1001;
      for (int line = 0; line < (marriage ? 10 : 13); ++line) bind(first + 5 * line + 2, places);
      break;
    }
    default:
      break;
  }
}

// Records a change the user makes, so that undo can first act on the field alone. Texts set by a
// fill or during storing are passed over.
void MoreAbout_NoteFieldEdit(MoreAboutState* state, int id) {
  if (state->refilling || state->saving) return;
  FamilyFile* file = file_of(state);
  // If the open step already holds an operation, a new one is begun. Undo_GetOp then has to be 0
  // for MoreAbout_UndoField to take the field route and not toggle that earlier operation.
  // keepEdit is set because the edit is being noted right here.
  if (file != nullptr && Undo_GetOp(file) != 0) MoreAbout_BeginStep(state, 0, true);
  state->fieldUndoMode = 1;
  state->fieldUndoCtl = id;
  state->undoFocusId = 0;
  // focusText must still hold the text from before the edit at this point; it is what the undo
  // will put back.
  std::memcpy(state->fieldUndoText, state->focusText, sizeof state->fieldUndoText);
}

// A check box is undone by flipping it, not by restoring text, so the saved text is emptied.
void MoreAbout_NoteFlagEdit(MoreAboutState* state, int id) {
  std::memset(state->focusText, 0, sizeof state->focusText);
  MoreAbout_NoteFieldEdit(state, id);
}

// Undo has two levels. With a noted edit and no operation in the file's step, only the control
// changes; otherwise the file's step is toggled and the views are rebuilt. Calling it again
// reverses the effect in both cases.
void MoreAbout_UndoField(MoreAboutState* state) {
  FamilyFile* file = file_of(state);
  HWND page = state->hwndPage;
  if (file == nullptr || page == nullptr) return;
  const int focus = state->focusId[static_cast<std::size_t>(state->pageKind)];
  if (state->fieldUndoCtl == 0 || Undo_GetOp(file) != 0) {
    Undo_Toggle(file);
    state->refilling = 1;
    // Sent, not posted, so the rebuild is finished before the noted edit is forgotten below.
    if (state->hwndContainer != nullptr) SendMessage(state->hwndContainer, kMsgViewRebuild, 0, 0);
    post_focus(page, focus);
    state->fieldUndoCtl = 0;
    state->refilling = 0;
    return;
  }
  // The field's own undo: the file is not touched.
  state->refilling = 1;
  int target = state->fieldUndoCtl;
  // The first undo may move the focus to the changed field and remember where it came from. When
  // the focus is already on that field, the next one goes back to the remembered control.
  if (focus == target && state->undoFocusId != 0) target = state->undoFocusId;
  HWND control = GetDlgItem(page, state->fieldUndoCtl);
  if (role_of(state, state->fieldUndoCtl) == kRoleCheck) {
    MoreAbout_FlipLineageFlag(state, state->fieldUndoCtl);
  } else if (control != nullptr) {
    char now[sizeof state->fieldUndoText] = {};
    GetWindowText(control, now, sizeof now);
    SetWindowText(control, state->fieldUndoText);
    // The two texts are exchanged. After "Paris" was changed to "Rome", undo shows "Paris" and
    // keeps "Rome", and the next call brings "Rome" back.
    std::memcpy(state->fieldUndoText, now, sizeof now);
    // SetWindowText clears the modified flag. It must be set again, or MoreAbout_CommitField would
    // take the restored text as unchanged and not store it.
    SendMessage(control, EM_SETMODIFY, 1, 0);
  }
  if (state->pageKind == kPageAddress) MoreAbout_FillAddressOwner(state);
  state->fieldUndoMode = state->fieldUndoMode ? 0 : 1;
  if (target != focus) {
    state->undoFocusId = focus;
    post_focus(page, target);
  }
  state->refilling = 0;
}

void MoreAbout_UpdateUndoItem(MoreAboutState* state, HMENU menu) {
  FamilyFile* file = file_of(state);
  if (file == nullptr) return;
  // The same test as in MoreAbout_UndoField, so the item describes what the command will really
  // do. Change both together.
  if (state->fieldUndoCtl != 0 && Undo_GetOp(file) == 0) {
    // An edit just made sets the mode to 1, and the item offers to undo it; the field's undo
    // inverts the mode, and the item offers to redo.
    const int op =
        role_of(state, state->fieldUndoCtl) == kRoleEdit ? kUndoOpFieldEdit : kUndoOpFieldOther;
    if (state->menuUp) {
      Undo_SetMenuTextShort(file, menu, state->fieldUndoMode, op, 120);
    } else {
      Undo_SetMenuText(file, menu, state->fieldUndoMode, op, 120);
    }
    return;
  }
  if (state->menuUp) {
    Undo_UpdateMenuShort(file, menu, 120);
  } else {
    Undo_UpdateMenu(file, menu, 120);
  }
}

// Returns the text of the first matching control and copies its screen rectangle to rect; on 0
// rect is left untouched. One table serves all pages, because GetDlgItem finds only the controls
// this page has.
unsigned MoreAbout_BalloonHit(MoreAboutState* state, POINT screen, RECT* rect) {
  HWND page = state->hwndPage;
  if (page == nullptr || !IsWindowEnabled(page)) return 0;
  for (const Balloon& b : kBalloons) {
    HWND control = GetDlgItem(page, b.id);
    if (control == nullptr || !IsWindowVisible(control) || !IsWindowEnabled(control)) continue;
    RECT r{};
    GetWindowRect(control, &r);
    if (PtInRect(&r, screen)) {
      *rect = r;
      return b.text;
    }
  }
  return 0;
}

INT_PTR MoreAbout_PageDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  MoreAboutState* s = state_of(page);
  // Messages can arrive while the parent has no record for the page; they are left to the default
  // handling.
  if (s == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      init_page(page, s);
      // FALSE keeps the dialog manager from setting its own first focus, since init_page has
      // already posted the one it wants.
      return FALSE;
    case WM_SETFOCUS:
      restore_focus(s, page);
      return TRUE;
    case WM_COMMAND:
      on_command(s, page, wparam, lparam);
      return TRUE;
    case WM_INITMENUPOPUP:
      init_menu(s, page, reinterpret_cast<HMENU>(wparam));
      return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      return ctl_color(s, message, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_RBUTTONDOWN:
      Aq_record_feature("Rt Mouse Click");
      if (is_facts_page(s->pageKind)) {
        // The casts keep the sign: a coordinate of -5 would otherwise be read as 65531.
        POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        ClientToScreen(page, &at);
        MoreAbout_ContextMenu(s, at);
      }
      return TRUE;
    case WM_KEYDOWN:
      if (!is_facts_page(s->pageKind)) return FALSE;
      return answer(page, MoreAbout_KeyDown(s, static_cast<int>(wparam)));
    case WM_VSCROLL:
      if (is_facts_page(s->pageKind)) {
        MoreAbout_VScroll(s, reinterpret_cast<HWND>(lparam), LOWORD(wparam),
                          static_cast<short>(HIWORD(wparam)));
      }
      return TRUE;
    case 2033:
      if (is_facts_page(s->pageKind)) MoreAbout_GoToFact(s, static_cast<unsigned>(wparam));
      return answer(page, 0);
    case 2184:
      if (is_facts_page(s->pageKind)) MoreAbout_OpenDateCalc(s, static_cast<int>(wparam));
      return answer(page, 0);
    case 2185:
      if (is_facts_page(s->pageKind)) MoreAbout_SaveAndCalc(page, s, static_cast<int>(wparam));
      return answer(page, 0);
    case kMsgViewMayAct:
      return answer(page, may_act(s, page, wparam));
    case kMsgViewRebuild:
      rebuild(s, page);
      return answer(page, 0);
    case kMsgViewSuspend:
      if (is_facts_page(s->pageKind)) MoreAbout_Release(s);
      return answer(page, 0);
    case kMsgViewIndChanged:
      individual_changed(s, page);
      return answer(page, 0);
    case kMsgViewResized:
      return answer(page, 1);
    case kMsgViewTakesCommand: {
      const int command = static_cast<int>(wparam);
      if (lparam == 0) {
        // With lparam 0 the frame only asks whether the page takes the command. These are the undo
        // and edit commands that on_command handles, so the two lists must agree.
        return answer(page, (command >= 120 && command <= 123) || command == 650 || command == 651);
      }
      if (command == 229) MoreAbout_BeginStep(s, 0, false);
      return answer(page, 0);
    }
    case 2076: {
      auto* request = reinterpret_cast<int*>(lparam);
      if (request == nullptr) return answer(page, 0);
      // The request: balloon id, point (x, y), then the control's rectangle.
      RECT r{};
      // The request is an array of seven ints. The point is read from places 1 and 2; on a hit the
      // text id goes to place 0 and the rectangle to places 3 to 6. Without a hit the array is
      // left as it was.
      const unsigned id = MoreAbout_BalloonHit(s, POINT{request[1], request[2]}, &r);
      if (id == 0) return answer(page, 0);
      request[0] = static_cast<int>(id);
      request[3] = r.left;
      request[4] = r.top;
      request[5] = r.right;
      request[6] = r.bottom;
      return answer(page, 1);
    }
    case kMsgViewResume:
      MoreAbout_AttachFastFill(nullptr, page, s->pageKind);
      return answer(page, 0);
    case kMsgFieldContextMenu:
      return answer(page, s->pageKind == kPageIndFacts || s->pageKind == kPageMrgFacts);
    case kMsgViewExportFile: {
      // The frame writes the page's sheet; what it answers is whether the file was written.
      const LRESULT written =
          s->owner != nullptr ? SendMessage(s->owner->owner, kMsgViewExportFile, 0, lparam) : 0;
      // Any nonzero answer from the frame becomes 1. A page whose state has no owner answers 0, as
      // nothing was written.
      return answer(page, written != 0 ? 1 : 0);
    }
    default:
      return FALSE;
  }
}
