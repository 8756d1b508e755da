// The Preferences sheet and its pages. Every value goes through the caller's services; texts the
// services copy out come with their size, and a stored label longer than the page's field is
// shown whole and written back only when the user changed it.
#include "gvxmfc/prefs/preference_sheet.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/services.h"
#include "platform/mfc/app.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/up_down.h"
#include "platform/win/window.h"

namespace {

// Four of these strings (1401, 1402, 1411 and 1412) are not shown to the user: they are loaded as
// the section and key names for the ini requests. Changing such a string in the resources changes
// where the setting is looked up.
constexpr UINT kStrSection = 1401;  // "Preferences"
constexpr UINT kStrInsertMode = 1402;
constexpr UINT kStrRangePrefix = 1403;     // 1403-1405
constexpr UINT kStrRangeConnector = 1406;  // 1406-1409
constexpr UINT kStrCutoffRange = 1410;
constexpr UINT kStrAutoBackup = 1411;
constexpr UINT kStrFileOverwrite = 1412;

// Each value is handed to one page's constructor and travels as the LPARAM of the help message
// sent to the sheet's owner.
constexpr LPARAM kHelpEditing = 20250000;
constexpr LPARAM kHelpDates = 20260000;
constexpr LPARAM kHelpProtect = 20270000;
constexpr LPARAM kHelpSetup = 20280000;
constexpr LPARAM kHelpPicture = 20300000;

constexpr int kIdHelp = 9;
constexpr int kIdDefaults = 1113;
constexpr int kIdCustomizeToolbar = 337;  // the frame's command

// The main program's identifier table (read through the label request).
constexpr std::uint32_t kLabelOptions = 401;
constexpr std::uint32_t kLabelPreferences = 470;
constexpr std::uint32_t kLabelNumStars = 476;
constexpr std::uint32_t kLabelShowStars = 477;
constexpr std::uint32_t kLabelReminder = 478;
// The position in this array is the two-bit separator value in the date word, so the order is part
// of the stored format. 512 is entry 1, which is kept as 0x10.
constexpr std::uint32_t kLabelSeparators[4] = {514, 512, 513, 517};

constexpr std::int32_t kGlbAbout = 164;
constexpr std::int32_t kGlbAbt = 165;
constexpr std::int32_t kIndLine0 = 23;
// The three date-label arrays run in parallel: index i gives the slot a label is stored in, the
// field its built-in name comes from and the edit control that shows it. Slot 19, for instance,
// goes with kGlbAbt and control 1330.
constexpr int kDateLabelSlots[3] = {18, 19, 20};
constexpr std::int32_t kDateLabelFields[3] = {kGlbAbout, kGlbAbt, kIndLine0};
constexpr int kDateLabelEdits[3] = {1329, 1330, 1331};
constexpr std::int32_t kLabelKindFact = 1;
// A label is kept to 49 characters by the store; the buffer is larger so that a longer stored
// text is seen for what it is.
constexpr std::uint32_t kLabelBuffer = 257;

constexpr std::uint32_t kDefaultFamilyPageColor = 0x00C7F6FA;  // RGB(250,246,199)

using namespace mfcreq;

// Building a std::string from a null pointer is undefined, so text from a lookup passes through
// here first and null becomes an empty string.
std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

// A whole number as the main program parses it; false for anything else, a blank text included.
bool parse_number(const MfcServiceTable& svc, const std::string& text, std::uint32_t* value) {
  *value = 0;
  // Only a result of exactly 1 counts as a number. The value is zeroed before the request, and the
  // star count in CPrefHelpSetup::Store leans on that because it ignores the result.
  return Number_ParseUnsigned::Ask(svc, value, text.c_str(), 0) == 1;
}

// The window that owns the sheet a page is in (the page's parent's parent), which answers help
// and the toolbar command.
HWND sheet_owner(HWND page) {
  // For a popup sheet GetParent already gives the owner. The GW_OWNER lookup covers a sheet
  // without the popup style, for which GetParent gives null. The result can still be null, so
  // callers test it before sending.
  HWND sheet = ::GetParent(page);
  HWND owner = sheet != nullptr ? ::GetParent(sheet) : nullptr;
  if (owner == nullptr && sheet != nullptr) owner = GetWindow(sheet, GW_OWNER);
  return owner;
}

// The digits a text begins with (the rest is ignored, as the age field's reader does).
std::string leading_digits(const std::string& text) {
  // "12 years" gives "12", while "x5", " 7" and a blank text give an empty string, because leading
  // spaces are not skipped.
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  return text.substr(0, digits);
}

}  // namespace

// ---- The date-format word ----

namespace prefs_word {
// Bit 3 counts two and bit 6 counts one, so 0x00, 0x40, 0x08 and 0x48 give 0, 1, 2 and 3. That is
// the order in which FillLists adds the month styles, and the two must change together.
int MonthIndex(std::uint32_t word) {
  return 2 * ((word >> 3) & 1) + static_cast<int>((word >> 6) & 1);
}
// Bits 4 and 5 hold the list position directly: 0x20 gives 2.
int SeparatorIndex(std::uint32_t word) { return static_cast<int>((word >> 4) & 3); }
int DayIndex(std::uint32_t word) { return static_cast<int>((word >> 7) & 1); }
// Bits 12 and 13 can hold 3 but the list has three entries, so 0x3000 is shown as entry 2. Only
// the display is capped; the word keeps its bits until the user picks another entry.
int RangePrefixIndex(std::uint32_t word) { return std::min(2, static_cast<int>((word >> 12) & 3)); }
int RangeConnectorIndex(std::uint32_t word) { return static_cast<int>((word >> 14) & 3); }
// Replaces just the bits named by the mask and ignores data outside it. With word 0x1058, mask
// 0x48 and data 0x08, clearing leaves 0x1010 and the result is 0x1018.
std::uint32_t Pick(std::uint32_t word, std::uint32_t bits, std::uint32_t data) {
  return (word & ~bits) | (data & bits);
}
// Month first has no bit of its own: it is what remains when the order bits are cleared and
// kDayFirst is not set.
std::uint32_t WithOrder(std::uint32_t word, bool day_first) {
  return (word & ~kOrderBits) | (day_first ? kDayFirst : 0);
}
}  // namespace prefs_word

// ---- The common page ----

BEGIN_MESSAGE_MAP(CPrefPage, CPropertyPage)
ON_BN_CLICKED(kIdHelp, &CPrefPage::OnHelp)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

BOOL CPrefPage::OnApply() {
  // A property page gets its window when it is first shown. A page the user never opened has no
  // controls to read, and storing from it would replace good settings with blanks and cleared
  // boxes.
  if (m_hWnd != nullptr && m_services != nullptr) Store();
  return CPropertyPage::OnApply();
}

// The mixed state of a three-state box counts as not checked here, so the Help & Setup page reads
// those boxes itself.
bool CPrefPage::Checked(int id) const { return IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }

void CPrefPage::Check(int id, bool on) const {
  CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// The extra byte holds the terminator, so an empty control still gives a valid one-byte buffer.
// The reported length may exceed the real one; returning the buffer as a C string ends the text at
// its terminator.
std::string CPrefPage::Text(int id) const {
  HWND control = ::GetDlgItem(m_hWnd, id);
  std::vector<char> buffer(static_cast<std::size_t>(::GetWindowTextLength(control)) + 1);
  ::GetWindowText(control, buffer.data(), static_cast<int>(buffer.size()));
  return buffer.data();
}

void CPrefPage::SetText(int id, const std::string& text) const {
  SetDlgItemText(m_hWnd, id, text.c_str());
}

void CPrefPage::OnHelp() {
  // The page's parent is the sheet; the sheet's owner answers help.
  HWND owner = sheet_owner(m_hWnd);
  // The message number comes from registering the name, so the receiver has to register exactly
  // the same text. SendMessage waits until the owner has dealt with the request.
  if (owner != nullptr) ::SendMessage(owner, RegisterWindowMessage("HelpHookMessage"), 0, help_);
}

// Answers F1. The request is posted, unlike the Help button's, so this handler returns before the
// owner acts. TRUE marks the key as handled even when no owner was found.
BOOL CPrefPage::OnHelpInfo(void*) {
  HWND owner = sheet_owner(m_hWnd);
  if (owner != nullptr) ::PostMessage(owner, RegisterWindowMessage("HelpHookMessage"), 0, help_);
  return TRUE;
}

// ---- Editing ----

namespace {
// The check boxes of the Editing page after the two error checks: id, reader, writer.
struct FastfieldBox {
  // Plain function pointers let one table hold requests of different types, so loading and storing
  // can be loops over the rows.
  int id;
  std::int32_t (*get)(const MfcServiceTable&, FamilyFile*);
  std::int32_t (*set)(const MfcServiceTable&, FamilyFile*, std::int32_t);
};
// The lambdas capture nothing and therefore convert to the function pointers of FastfieldBox. Get
// and Set must be types with a static Ask that fits those signatures.
template <typename Get, typename Set>
constexpr FastfieldBox box(int id) {
  return {
      id, [](const MfcServiceTable& s, FamilyFile* f) { return Get::Ask(s, f); },
      [](const MfcServiceTable& s, FamilyFile* f, std::int32_t v) { return Set::Ask(s, f, v); }};
}
// The first two rows are special: Store writes them before the spelling options and the remaining
// rows after. A new box belongs after the second row. Control ids are unique only within a page;
// 1107 is a different box on other pages.
const FastfieldBox kEditBoxes[] = {
    box<Prefs_GetCheckNameErrors, Prefs_SetCheckNameErrors>(1107),
    box<Prefs_GetCheckUnlikelyDates, Prefs_SetCheckUnlikelyDates>(1108),
    box<Prefs_GetFastfieldNames, Prefs_SetFastfieldNames>(1319),
    box<Prefs_GetFastfieldIndFacts, Prefs_SetFastfieldIndFacts>(1320),
    box<Prefs_GetFastfieldMrgFacts, Prefs_SetFastfieldMrgFacts>(1323),
    box<Prefs_GetFastfieldSources, Prefs_SetFastfieldSources>(1324),
    box<Prefs_GetFastfieldCauseOfDeath, Prefs_SetFastfieldCauseOfDeath>(1325),
    box<Prefs_GetFastfieldCategory, Prefs_SetFastfieldCategory>(1326),
    box<Prefs_GetFastfieldAddress, Prefs_SetFastfieldAddress>(1327),
};
// The order matches the three values of Spell_LoadOptions and Spell_SaveOptions, so box 1316
// belongs to the first of them.
constexpr int kSpellBoxes[3] = {1316, 1317, 1318};
}  // namespace

CPrefEdit::CPrefEdit() : CPrefPage(226, kHelpEditing) {}

BOOL CPrefEdit::OnInitDialog() {
  CPrefPage::OnInitDialog();
  const std::string section = AfxLoadString(kStrSection);
  const std::string key = AfxLoadString(kStrInsertMode);
  const bool insert = Ini_GetBool::Ask(Svc(), section.c_str(), key.c_str(), 1) != 0;
  // CheckRadioButton sets one button and clears the others in the range, so exactly one of the two
  // is on and Store needs to look only at 1314.
  CheckRadioButton(m_hWnd, 1314, 1315, insert ? 1314 : 1315);
  for (const FastfieldBox& b : kEditBoxes) Check(b.id, b.get(Svc(), File()) != 0);
  // Starting from zero means a value the request does not fill in is shown as off.
  std::int32_t spell[3] = {0, 0, 0};
  Spell_LoadOptions::Ask(Svc(), &spell[0], &spell[1], &spell[2]);
  for (int i = 0; i < 3; ++i) Check(kSpellBoxes[i], spell[i] != 0);
  return TRUE;
}

void CPrefEdit::Store() {
  const std::string section = AfxLoadString(kStrSection);
  const std::string key = AfxLoadString(kStrInsertMode);
  Ini_PutBool::Ask(Svc(), section.c_str(), key.c_str(), Checked(1314) ? 1 : 0);
  // The bound 2 marks the error checks at the head of kEditBoxes; the later loop starts at the
  // same index, so the two numbers must stay equal or a row is skipped or written twice.
  for (int i = 0; i < 2; ++i) kEditBoxes[i].set(Svc(), File(), Checked(kEditBoxes[i].id) ? 1 : 0);
  Spell_SaveOptions::Ask(Svc(), Checked(1316) ? 1 : 0, Checked(1317) ? 1 : 0,
                         Checked(1318) ? 1 : 0);
  for (std::size_t i = 2; i < std::size(kEditBoxes); ++i) {
    kEditBoxes[i].set(Svc(), File(), Checked(kEditBoxes[i].id) ? 1 : 0);
  }
}

// ---- Dates & Measures ----

namespace {
constexpr int kIdMdy = 1322;
constexpr int kIdDmy = 1323;
constexpr int kIdMonth = 1268;
constexpr int kIdSeparator = 1274;
constexpr int kIdDay = 1275;
constexpr int kIdRangePrefix = 1276;
constexpr int kIdRangeConnector = 1324;
constexpr int kIdEnglish = 1325;
constexpr int kIdMetric = 1326;
constexpr int kIdCutoff = 1328;
constexpr int kIdSample = 1336;
// The edit control allows four characters, so 4096 to 9999 can be typed and have to be refused by
// value.
constexpr std::uint32_t kMaxCutoff = 4095;

// CB_ADDSTRING returns the new item's position, or a negative number on failure, in which case
// there is no item to attach data to. The data is the item's bit pattern for the date word.
void add_item(HWND list, const std::string& text, std::uint32_t data) {
  const LRESULT at = SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (at >= 0) SendMessage(list, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
}
}  // namespace

BEGIN_MESSAGE_MAP(CPrefDateMeasure, CPrefPage)
ON_BN_CLICKED(kIdMdy, &CPrefDateMeasure::OnOrder)
ON_BN_CLICKED(kIdDmy, &CPrefDateMeasure::OnOrder)
ON_CBN_SELCHANGE(kIdMonth, &CPrefDateMeasure::OnMonth)
ON_CBN_SELCHANGE(kIdSeparator, &CPrefDateMeasure::OnSeparator)
ON_CBN_SELCHANGE(kIdDay, &CPrefDateMeasure::OnDay)
ON_CBN_SELCHANGE(kIdRangePrefix, &CPrefDateMeasure::OnRangePrefix)
ON_CBN_SELCHANGE(kIdRangeConnector, &CPrefDateMeasure::OnRangeConnector)
ON_BN_CLICKED(kIdDefaults, &CPrefDateMeasure::OnDefaults)
END_MESSAGE_MAP()

CPrefDateMeasure::CPrefDateMeasure() : CPrefPage(227, kHelpDates) {}

// Each item carries its bits for the date word, and its position must equal what the matching
// index function in prefs_word returns. ShowWord selects by position while PickFrom reads the
// data, so a list in another order would show one style and store another.
void CPrefDateMeasure::FillLists() {
  HWND month = ::GetDlgItem(m_hWnd, kIdMonth);
  add_item(month, text_or_empty(DateMonthString::Ask(Svc(), 3, 1)), 0x00);
  add_item(month, text_or_empty(DateMonthString::Ask(Svc(), 3, 0)), 0x40);
  add_item(month, "3", 0x08);
  add_item(month, "03", 0x48);
  HWND separator = ::GetDlgItem(m_hWnd, kIdSeparator);
  // The shift puts the position into bits 4 and 5, giving 0x00, 0x10, 0x20 and 0x30.
  for (std::uint32_t i = 0; i < 4; ++i) {
    add_item(separator, text_or_empty(Label::Ask(Svc(), kLabelSeparators[i])), i << 4);
  }
  HWND day = ::GetDlgItem(m_hWnd, kIdDay);
  add_item(day, "5", 0x00);
  add_item(day, "05", 0x80);
  HWND prefix = ::GetDlgItem(m_hWnd, kIdRangePrefix);
  for (std::uint32_t i = 0; i < 3; ++i)
    add_item(prefix, AfxLoadString(kStrRangePrefix + i), i << 12);
  HWND connector = ::GetDlgItem(m_hWnd, kIdRangeConnector);
  // The connector uses the two bits above the prefix: 0x0000, 0x4000, 0x8000 and 0xC000.
  for (std::uint32_t i = 0; i < 4; ++i) {
    add_item(connector, AfxLoadString(kStrRangeConnector + i), i << 14);
  }
}

// The built-in name serves three purposes: it is shown when nothing is stored, put back by the
// Defaults button, and passed along when a changed label is written.
std::string CPrefDateMeasure::DefaultLabel(int i) const {
  return text_or_empty(Fact_NameForm::Ask(Svc(), File(), kDateLabelFields[i], 1));
}

// Brings all controls in line with m_word. CB_SETCURSEL raises no CBN_SELCHANGE, so the selection
// handlers do not run and m_word is not changed from here.
void CPrefDateMeasure::ShowWord() {
  using namespace prefs_word;
  CheckRadioButton(m_hWnd, kIdMdy, kIdDmy, (m_word & kDayFirst) != 0 ? kIdDmy : kIdMdy);
  SendDlgItemMessage(m_hWnd, kIdMonth, CB_SETCURSEL, MonthIndex(m_word), 0);
  SendDlgItemMessage(m_hWnd, kIdSeparator, CB_SETCURSEL, SeparatorIndex(m_word), 0);
  SendDlgItemMessage(m_hWnd, kIdDay, CB_SETCURSEL, DayIndex(m_word), 0);
  SendDlgItemMessage(m_hWnd, kIdRangePrefix, CB_SETCURSEL, RangePrefixIndex(m_word), 0);
  SendDlgItemMessage(m_hWnd, kIdRangeConnector, CB_SETCURSEL, RangeConnectorIndex(m_word), 0);
  ShowSample();
}

// Formats 5 March 2000 with m_word, not with the stored setting, so the preview follows choices
// that are not saved yet. Day and month are single digits, which makes the leading-zero styles
// visible.
void CPrefDateMeasure::ShowSample() {
  const std::uint64_t date = DateSet::Ask(Svc(), 2000, 3, 5, 2);
  char buffer[257] = {};
  DateToStringFormat::Ask(Svc(), nullptr, date, buffer, sizeof buffer, m_word);
  SetText(kIdSample, buffer);
}

BOOL CPrefDateMeasure::OnInitDialog() {
  CPrefPage::OnInitDialog();
  // The word has to be read, and the lists filled, before ShowWord runs at the end: selecting a
  // position in an empty list fails.
  m_word = Prefs_GetDateFormat::Ask(Svc(), File());
  FillLists();
  const bool english = Prefs_GetMeasureDefault::Ask(Svc(), File()) != 0;
  CheckRadioButton(m_hWnd, kIdEnglish, kIdMetric, english ? kIdEnglish : kIdMetric);
  // The limit applies to typing only; text set by the program is not shortened by it.
  SendDlgItemMessage(m_hWnd, kIdCutoff, EM_LIMITTEXT, 4, 0);
  SetText(kIdCutoff, std::to_string(Prefs_GetDoubleDateYear::Ask(Svc(), File())));
  for (int i = 0; i < 3; ++i) {
    char buffer[kLabelBuffer] = {};
    const MfcCopy copied = Prefs_GetLabelText::Ask(Svc(), File(), kDateLabelSlots[i],
                                                   kLabelKindFact, buffer, sizeof buffer);
    // There are three outcomes: nothing stored, text cut to the buffer, or the whole text. The
    // middle one is remembered because writing the cut text back would lose the rest of the stored
    // label.
    label_cut_[i] = copied == kMfcCopyCut;
    // When nothing is stored, the built-in name is kept as the text that was read. An untouched
    // field then compares equal in Store and the default is not saved as if the user had chosen
    // it.
    label_read_[i] = copied == kMfcCopyNone ? DefaultLabel(i) : std::string(buffer);
    SetText(kDateLabelEdits[i], label_read_[i]);
    // A text that did not fit is shown as far as it came and never written back.
    if (label_cut_[i]) SendDlgItemMessage(m_hWnd, kDateLabelEdits[i], EM_SETREADONLY, TRUE, 0);
  }
  ShowWord();
  return TRUE;
}

// Moves the selected item's bits into m_word. With no selection CB_GETCURSEL gives a negative
// number and the word stays as it is. The two range lists pass false for the sample, which shows a
// single date and so has no range to redraw.
void CPrefDateMeasure::PickFrom(int list, std::uint32_t bits, bool sample) {
  const LRESULT at = SendDlgItemMessage(m_hWnd, list, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  const auto data =
      static_cast<std::uint32_t>(SendDlgItemMessage(m_hWnd, list, CB_GETITEMDATA, at, 0));
  m_word = prefs_word::Pick(m_word, bits, data);
  if (sample) ShowSample();
}

// Both radio buttons share this handler, so it reads the resulting state instead of relying on
// which one was clicked.
void CPrefDateMeasure::OnOrder() {
  m_word = prefs_word::WithOrder(m_word, Checked(kIdDmy));
  ShowSample();
}
void CPrefDateMeasure::OnMonth() { PickFrom(kIdMonth, prefs_word::kMonthBits, true); }
void CPrefDateMeasure::OnSeparator() { PickFrom(kIdSeparator, prefs_word::kSeparatorBits, true); }
void CPrefDateMeasure::OnDay() { PickFrom(kIdDay, prefs_word::kDayBits, true); }
void CPrefDateMeasure::OnRangePrefix() {
  PickFrom(kIdRangePrefix, prefs_word::kRangePrefixBits, false);
}
void CPrefDateMeasure::OnRangeConnector() {
  PickFrom(kIdRangeConnector, prefs_word::kRangeConnectorBits, false);
}

// Changes only the page and m_word; nothing is stored until Store runs. The mask clears every bit
// of the word outside kKeptByDefaults.
void CPrefDateMeasure::OnDefaults() {
  m_word &= prefs_word::kKeptByDefaults;
  CheckRadioButton(m_hWnd, kIdEnglish, kIdMetric, kIdEnglish);
  SetText(kIdCutoff, "1752");
  for (int i = 0; i < 3; ++i) {
    // The cut text is about to be replaced by a complete one, so the lock is lifted and Store may
    // write the field again. label_read_ keeps the old text on purpose: Store then sees that the
    // default differs and writes it.
    label_cut_[i] = false;
    SendDlgItemMessage(m_hWnd, kDateLabelEdits[i], EM_SETREADONLY, FALSE, 0);
    SetText(kDateLabelEdits[i], DefaultLabel(i));
  }
  ShowWord();
}

// Accepts 0 to 4095; "4096" or a blank field brings up the message and moves the focus back to the
// field. The parsed number is left in year for the caller.
bool CPrefDateMeasure::CutoffValid(std::uint32_t* year) {
  if (parse_number(Svc(), Text(kIdCutoff), year) && *year <= kMaxCutoff) return true;
  MessageBox(AfxLoadString(kStrCutoffRange).c_str(), AfxLoadString(kStrProductName).c_str(),
             MB_OK | MB_ICONEXCLAMATION);
  ::SetFocus(::GetDlgItem(m_hWnd, kIdCutoff));
  return false;
}

// Runs when the user leaves the page or presses OK. FALSE keeps the page in front, so a wrong year
// has to be corrected first.
BOOL CPrefDateMeasure::OnKillActive() {
  std::uint32_t year = 0;
  if (!CutoffValid(&year)) return FALSE;
  return CPrefPage::OnKillActive();
}

void CPrefDateMeasure::Store() {
  // The order is taken from the radio buttons once more, so what is stored agrees with what the
  // page shows.
  m_word = prefs_word::WithOrder(m_word, Checked(kIdDmy));
  Prefs_SetDateFormat::Ask(Svc(), File(), m_word);
  // The setting is 1 for English and 0 for metric, the same sense in which OnInitDialog reads it.
  Prefs_SetMeasureSystem::Ask(Svc(), File(), Checked(kIdMetric) ? 0 : 1);
  std::uint32_t year = 0;
  // The range is checked again, this time without a message: a year that does not pass leaves the
  // stored one in place.
  if (parse_number(Svc(), Text(kIdCutoff), &year) && year <= kMaxCutoff) {
    Prefs_SetDoubleDateYear::Ask(Svc(), File(), static_cast<std::int32_t>(year));
  }
  for (int i = 0; i < 3; ++i) {
    // A label left as it was read stays as it is stored, whatever its length.
    const std::string text = Text(kDateLabelEdits[i]);
    if (label_cut_[i] || text == label_read_[i]) continue;
    const std::string builtin = DefaultLabel(i);
    Prefs_SetLabelText::Ask(Svc(), File(), kDateLabelSlots[i], kLabelKindFact, text.c_str(),
                            builtin.c_str());
  }
}

// ---- File Protection & Backup ----

CPrefFileProtect::CPrefFileProtect() : CPrefPage(228, kHelpProtect) {}

BOOL CPrefFileProtect::OnInitDialog() {
  CPrefPage::OnInitDialog();
  const std::string section = AfxLoadString(kStrSection);
  Check(1107, Ini_GetBool::Ask(Svc(), section.c_str(), AfxLoadString(kStrAutoBackup).c_str(), 1));
  // The box has the opposite sense of the stored flag: a stored 0 shows it checked, and Store
  // writes 0 when it is checked. Both places must keep the inversion.
  Check(1108,
        !Ini_GetBool::Ask(Svc(), section.c_str(), AfxLoadString(kStrFileOverwrite).c_str(), 0));
  return TRUE;
}

void CPrefFileProtect::Store() {
  const std::string section = AfxLoadString(kStrSection);
  Ini_PutBool::Ask(Svc(), section.c_str(), AfxLoadString(kStrAutoBackup).c_str(),
                   Checked(1107) ? 1 : 0);
  Ini_PutBool::Ask(Svc(), section.c_str(), AfxLoadString(kStrFileOverwrite).c_str(),
                   Checked(1108) ? 0 : 1);
}

// ---- Help & Setup ----

namespace {
constexpr int kIdBubble = 1107;
constexpr int kIdCueCards = 1108;
constexpr int kIdByName = 1370;
constexpr int kIdByDate = 1371;
constexpr int kIdReminder = 1372;
constexpr int kIdShowStars = 1373;
constexpr int kIdStars = 1374;
constexpr int kIdSoundex = 1375;
constexpr int kIdFactsCard = 1376;
constexpr int kIdFamilyPage = 1377;
constexpr int kIdStarSpin = 1340;
constexpr int kIdToolbar = 1321;

// 2 is the mixed state, 0 is off and any other value counts as on. The state lambda in Store maps
// the buttons back to 0, 1 and 2.
UINT three_state(int state) {
  return state == 2 ? BST_INDETERMINATE : (state != 0 ? BST_CHECKED : BST_UNCHECKED);
}
}  // namespace

BEGIN_MESSAGE_MAP(CPrefHelpSetup, CPrefPage)
ON_BN_CLICKED(kIdBubble, &CPrefHelpSetup::OnBubble)
ON_BN_CLICKED(kIdCueCards, &CPrefHelpSetup::OnCueCards)
ON_BN_CLICKED(kIdToolbar, &CPrefHelpSetup::OnCustomize)
END_MESSAGE_MAP()

CPrefHelpSetup::CPrefHelpSetup() : CPrefPage(232, kHelpSetup) {}

BOOL CPrefHelpSetup::OnInitDialog() {
  CPrefPage::OnInitDialog();
  CheckDlgButton(m_hWnd, kIdBubble, three_state(HelpPrefs_BubbleState::Ask(Svc())));
  CheckDlgButton(m_hWnd, kIdCueCards, three_state(HelpPrefs_CueCardState::Ask(Svc())));
  const bool by_date = Prefs_GetFactsPageSort::Ask(Svc()) != 0;
  CheckRadioButton(m_hWnd, kIdByName, kIdByDate, by_date ? kIdByDate : kIdByName);
  const bool card = Prefs_GetClickToFamilyPage::Ask(Svc()) != 0;
  CheckRadioButton(m_hWnd, kIdFactsCard, kIdFamilyPage, card ? kIdFactsCard : kIdFamilyPage);
  const char* section = Label::Ask(Svc(), kLabelPreferences);
  // The section name is copied into a string of its own and then used for several ini requests,
  // with other label lookups in between.
  const std::string sec = text_or_empty(section);
  Check(kIdReminder,
        Ini_GetBool::Ask(Svc(), sec.c_str(),
                         text_or_empty(Label::Ask(Svc(), kLabelReminder)).c_str(), 1) != 0);
  Check(kIdSoundex, Prefs_GetSoundexCdSearch::Ask(Svc(), File()) != 0);
  Check(kIdShowStars,
        Ini_GetBool::Ask(Svc(), sec.c_str(),
                         text_or_empty(Label::Ask(Svc(), kLabelShowStars)).c_str(), 1) != 0);
  const std::int32_t stars = Ini_GetInt::Ask(
      Svc(), sec.c_str(), text_or_empty(Label::Ask(Svc(), kLabelNumStars)).c_str(), 4);
  SendDlgItemMessage(m_hWnd, kIdStars, EM_LIMITTEXT, 1, 0);
  // The range binds the arrows only. A digit such as 9 can still be typed, and Store brings it
  // into 1 to 5.
  SendDlgItemMessage(m_hWnd, kIdStarSpin, UDM_SETRANGE32, 1, 5);
  SetText(kIdStars, std::to_string(stars));
  // The Family Page colour is kept as stored: the colour list joins with its page.
  color_ = Ini_GetColor::Ask(Svc(), "FamPagColor", kDefaultFamilyPageColor);
  return TRUE;
}

// An automatic three-state button has already moved on when its click is reported. One that went
// from checked to mixed is turned off here, so for the user the clicks simply alternate between on
// and off.
void CPrefHelpSetup::OnThreeState(int id) {
  // The mixed state can be shown but not chosen: a click on it gives "off".
  if (IsDlgButtonChecked(m_hWnd, id) == BST_INDETERMINATE) {
    CheckDlgButton(m_hWnd, id, BST_UNCHECKED);
  }
}

// A zero LPARAM and a zero high word make this look like a menu command to the owner. The call
// returns when the owner has finished, with the sheet still open.
void CPrefHelpSetup::OnCustomize() {
  HWND owner = sheet_owner(m_hWnd);
  if (owner != nullptr) ::SendMessage(owner, WM_COMMAND, kIdCustomizeToolbar, 0);
}

void CPrefHelpSetup::Store() {
  // Needed because Checked cannot tell mixed from off; treating mixed as off would switch the help
  // off in every view.
  const auto state = [this](int id) {
    const UINT s = IsDlgButtonChecked(m_hWnd, id);
    return s == BST_INDETERMINATE ? 2 : (s == BST_CHECKED ? 1 : 0);
  };
  // The mixed state leaves every view as it is.
  if (state(kIdBubble) != 2) HelpPrefs_SetAllBubble::Ask(Svc(), state(kIdBubble));
  if (state(kIdCueCards) != 2) HelpPrefs_SetAllCueCards::Ask(Svc(), state(kIdCueCards));
  Prefs_SetFactsPageSort::Ask(Svc(), Checked(kIdByDate) ? 1 : 0);
  Prefs_SetClickToFamilyPage::Ask(Svc(), Checked(kIdFactsCard) ? 1 : 0);
  const std::string sec = text_or_empty(Label::Ask(Svc(), kLabelPreferences));
  Ini_PutBool::Ask(Svc(), sec.c_str(), text_or_empty(Label::Ask(Svc(), kLabelReminder)).c_str(),
                   Checked(kIdReminder) ? 1 : 0);
  Prefs_SetSoundexCdSearch::Ask(Svc(), File(), Checked(kIdSoundex) ? 1 : 0);
  Ini_PutBool::Ask(Svc(), sec.c_str(), text_or_empty(Label::Ask(Svc(), kLabelShowStars)).c_str(),
                   Checked(kIdShowStars) ? 1 : 0);
  std::uint32_t stars = 0;
  // The result is ignored because a text that is no number is meant to leave the count at 0, which
  // the next step raises to 1.
  parse_number(Svc(), leading_digits(Text(kIdStars)), &stars);
  // "7" is stored as 5 and "0" as 1, without a message; this page does not hold the user back for
  // a wrong count.
  stars = std::clamp<std::uint32_t>(stars, 1, 5);
  Ini_PutInt::Ask(Svc(), sec.c_str(), text_or_empty(Label::Ask(Svc(), kLabelNumStars)).c_str(),
                  static_cast<std::int32_t>(stars));
  (void)kLabelOptions;
}

// ---- Picture Quality ----

namespace {
// Compression level n is button kLevelButtons[n]; resolution r (1-6) is kResolutionFirst + r - 1.
constexpr int kLevelButtons[10] = {1354, 1353, 1352, 1351, 1350, 1349, 1348, 1347, 1346, 1345};
// The six resolution ids must stay consecutive, since number and id are converted by arithmetic:
// resolution 4 is 1355 + 4 - 1 = 1358.
constexpr int kResolutionFirst = 1355;
constexpr int kResolutionLast = 1360;
constexpr int kIdNoPdfCompression = 1107;
constexpr const char* kPdfSection = "PDF";
constexpr const char* kPdfKey = "JPEGCompression";
}  // namespace

CPrefPicture::CPrefPicture() : CPrefPage(230, kHelpPicture) {}

BOOL CPrefPicture::OnInitDialog() {
  CPrefPage::OnInitDialog();
  level_ = Prefs_GetPictureCompression::Ask(Svc(), File());
  // The test protects the array index. A stored level outside 0 to 9 checks no button, and Store
  // takes that as the sign to keep level_.
  if (level_ >= 0 && level_ <= 9) Check(kLevelButtons[level_], true);
  resolution_ = Prefs_GetPhotoCdResolution::Ask(Svc(), File());
  if (resolution_ >= 1 && resolution_ <= 6) Check(kResolutionFirst + resolution_ - 1, true);
  // The box says "no compression" while the stored flag says "compress", so 0 shows it checked and
  // Store writes 0 for a checked box.
  Check(kIdNoPdfCompression, Ini_GetBool::Ask(Svc(), kPdfSection, kPdfKey, 1) == 0);
  return TRUE;
}

void CPrefPicture::Store() {
  // A group with no button chosen (a stored value out of range, left alone) keeps its value.
  std::int32_t level = level_;
  for (int n = 0; n < 10; ++n) {
    if (Checked(kLevelButtons[n])) {
      level = n;
      break;
    }
  }
  // Starts from the value that was read, so the loop changes it only if a button is on. Button
  // 1357 gives 1357 - 1355 + 1 = 3.
  std::int32_t resolution = resolution_;
  for (int id = kResolutionFirst; id <= kResolutionLast; ++id) {
    if (Checked(id)) {
      resolution = id - kResolutionFirst + 1;
      break;
    }
  }
  Prefs_SetPictureCompression::Ask(Svc(), File(), level);
  Prefs_SetPhotoCdResolution::Ask(Svc(), File(), resolution);
  Ini_PutBool::Ask(Svc(), kPdfSection, kPdfKey, Checked(kIdNoPdfCompression) ? 0 : 1);
}

// ---- Labels, Titles & LDS ----

namespace {
constexpr LPARAM kHelpLabels = 20290000;
constexpr LPARAM kHelpRefNum = 20310000;
constexpr UINT kStrAgeRange = 1419;
// The default title of slots 0-5 (the two children's titles are empty strings).
constexpr UINT kStrTitleDefaults[6] = {1413, 1414, 1417, 1415, 1416, 1418};
// The index is also the slot number that titles are stored under, so reordering this array would
// attach the stored titles to the wrong fields.
constexpr int kTitleEdits[6] = {1337, 1338, 1339, 1341, 1342, 1343};
constexpr int kLdsSlots[4] = {14, 15, 16, 17};
constexpr std::int32_t kLdsFields[4] = {83, 84, 163, 162};  // husband, wife, marriage, married
constexpr int kLdsEdits[4] = {1330, 1331, 1332, 1333};
constexpr std::int32_t kLabelKindTitle = 2;
constexpr int kIdLds = 1107;
constexpr int kIdAge = 1328;
constexpr int kIdAgeSpin = 1340;
constexpr int kIdTitleDefaults = 1369;
constexpr int kFormLabel = 1;
constexpr int kFormLds = 6;

// Reads a stored label; a text that did not fit the buffer is shown as far as it came and locked.
std::string read_label(const MfcServiceTable& svc, FamilyFile* file, int slot, std::int32_t kind,
                       bool* cut, bool* stored) {
  // The buffer starts zeroed, so an absent label comes back as an empty string. Callers must check
  // stored to tell that from a label that is really empty, and use cut to lock the field
  // themselves.
  char buffer[kLabelBuffer] = {};
  const MfcCopy copied =
      mfcreq::Prefs_GetLabelText::Ask(svc, file, slot, kind, buffer, sizeof buffer);
  *cut = copied == kMfcCopyCut;
  *stored = copied != kMfcCopyNone;
  return buffer;
}
}  // namespace

BEGIN_MESSAGE_MAP(CPrefLabels, CPrefPage)
ON_BN_CLICKED(kIdLds, &CPrefLabels::OnLds)
ON_BN_CLICKED(kIdDefaults, &CPrefLabels::OnLabelDefaults)
ON_BN_CLICKED(kIdTitleDefaults, &CPrefLabels::OnTitleDefaults)
END_MESSAGE_MAP()

CPrefLabels::CPrefLabels() : CPrefPage(229, kHelpLabels) {}

// The resource ids do not follow slot order, hence the table: slot 2 is string 1417 and slot 3 is
// string 1415.
std::string CPrefLabels::TitleDefault(int i) const { return AfxLoadString(kStrTitleDefaults[i]); }

// With lds set, the LDS form is preferred, and the ordinary form steps in when the LDS one is null
// or empty.
std::string CPrefLabels::LabelDefault(int i, bool lds) const {
  if (lds) {
    const std::string form =
        text_or_empty(Fact_NameForm::Ask(Svc(), File(), kLdsFields[i], kFormLds));
    if (!form.empty()) return form;
  }
  return text_or_empty(Fact_NameForm::Ask(Svc(), File(), kLdsFields[i], kFormLabel));
}

// Works in two ways. Without reset it shows the stored labels and records them as the texts to
// compare with. With reset it shows the defaults for the current lds_ and leaves label_read_
// alone, so Store notices the change and writes it.
void CPrefLabels::ShowLabels(bool reset) {
  for (int i = 0; i < 4; ++i) {
    bool stored = false;
    std::string text;
    if (!reset)
      text = read_label(Svc(), File(), kLdsSlots[i], kLabelKindFact, &label_cut_[i], &stored);
    if (reset) label_cut_[i] = false;
    if (reset || !stored) text = LabelDefault(i, lds_ != 0);
    SetText(kLdsEdits[i], text);
    if (!reset) label_read_[i] = text;
    // Set in both directions, because a reset must unlock a field that an earlier pass made
    // read-only.
    SendDlgItemMessage(m_hWnd, kLdsEdits[i], EM_SETREADONLY, label_cut_[i] ? TRUE : FALSE, 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, kLdsEdits[i]), lds_ == 0 ? TRUE : FALSE);
  }
  // Needed for OnLabelDefaults, which clears lds_ without touching the box; Store reads the box,
  // not lds_.
  Check(kIdLds, lds_ != 0);
}

BOOL CPrefLabels::OnInitDialog() {
  CPrefPage::OnInitDialog();
  lds_ = Prefs_GetLdsFormats::Ask(Svc(), File()) != 0 ? 1 : 0;
  for (int i = 0; i < 6; ++i) {
    bool stored = false;
    std::string text = read_label(Svc(), File(), i, kLabelKindTitle, &title_cut_[i], &stored);
    if (!stored) text = TitleDefault(i);
    // Recorded after the default has been filled in, so an untouched default title compares equal
    // and is not written.
    title_read_[i] = text;
    SetText(kTitleEdits[i], text);
    if (title_cut_[i]) SendDlgItemMessage(m_hWnd, kTitleEdits[i], EM_SETREADONLY, TRUE, 0);
  }
  SendDlgItemMessage(m_hWnd, kIdAge, EM_LIMITTEXT, 2, 0);
  SendDlgItemMessage(m_hWnd, kIdAgeSpin, UDM_SETRANGE32, 1, 99);
  SetText(kIdAge, std::to_string(Prefs_GetChildAgeLimit::Ask(Svc(), File())));
  // Must come after lds_ is set, since ShowLabels uses it to choose the default form and to enable
  // or disable the fields.
  ShowLabels(false);
  return TRUE;
}

// Switching the box either way replaces all four labels with defaults of the matching form,
// dropping anything typed there.
void CPrefLabels::OnLds() {
  lds_ = Checked(kIdLds) ? 1 : 0;
  ShowLabels(true);
}

void CPrefLabels::OnLabelDefaults() {
  lds_ = 0;
  ShowLabels(true);
}

// Handles the six titles and the age only; the four LDS labels have their own button. title_read_
// stays unchanged, so Store writes the titles that differ from what was read.
void CPrefLabels::OnTitleDefaults() {
  for (int i = 0; i < 6; ++i) {
    title_cut_[i] = false;
    SendDlgItemMessage(m_hWnd, kTitleEdits[i], EM_SETREADONLY, FALSE, 0);
    SetText(kTitleEdits[i], TitleDefault(i));
  }
  SetText(kIdAge, "13");
}

// Only the leading digits count: "12 years" passes as 12, while "0", "100" and a blank field are
// refused with a message and the focus returns to the field.
bool CPrefLabels::AgeValid(std::uint32_t* age) {
  if (parse_number(Svc(), leading_digits(Text(kIdAge)), age) && *age >= 1 && *age <= 99) {
    return true;
  }
  MessageBox(AfxLoadString(kStrAgeRange).c_str(), AfxLoadString(kStrProductName).c_str(),
             MB_OK | MB_ICONEXCLAMATION);
  ::SetFocus(::GetDlgItem(m_hWnd, kIdAge));
  return false;
}

// FALSE stops both a change of page and OK until the age is valid.
BOOL CPrefLabels::OnKillActive() {
  std::uint32_t age = 0;
  if (!AgeValid(&age)) return FALSE;
  return CPrefPage::OnKillActive();
}

void CPrefLabels::Store() {
  // Texts left as they were read stay as they are stored, whatever their length.
  for (int i = 0; i < 6; ++i) {
    const std::string text = Text(kTitleEdits[i]);
    if (title_cut_[i] || text == title_read_[i]) continue;
    const std::string builtin = TitleDefault(i);
    Prefs_SetLabelText::Ask(Svc(), File(), i, kLabelKindTitle, text.c_str(), builtin.c_str());
  }
  std::uint32_t age = 0;
  // Checked again without a message; an age that fails leaves the stored limit untouched.
  if (parse_number(Svc(), leading_digits(Text(kIdAge)), &age) && age >= 1 && age <= 99) {
    Prefs_SetChildAgeLimit::Ask(Svc(), File(), static_cast<std::int32_t>(age));
  }
  for (int i = 0; i < 4; ++i) {
    // Disabled fields are read too. With the LDS box on, the LDS wording they show is stored as
    // label text wherever it differs from what was read.
    const std::string label = Text(kLdsEdits[i]);
    if (label_cut_[i] || label == label_read_[i]) continue;
    // Passes false, so the built-in text sent along is the ordinary form even while the LDS form
    // is in use.
    const std::string builtin = LabelDefault(i, false);
    Prefs_SetLabelText::Ask(Svc(), File(), kLdsSlots[i], kLabelKindFact, label.c_str(),
                            builtin.c_str());
  }
  Prefs_SetLdsFormats::Ask(Svc(), File(), Checked(kIdLds) ? 1 : 0);
}

// ---- Reference Numbers ----

namespace {
constexpr int kIdIndAuto = 1107;
constexpr int kIdMrgAuto = 1108;
// Per group: numbers only, prefix, suffix, prefix edit, suffix edit, "plus numbers".
constexpr int kIndGroup[6] = {1356, 1357, 1358, 1359, 1360, 1366};
constexpr int kMrgGroup[6] = {1361, 1362, 1363, 1364, 1365, 1367};
// The order is the affix number used by the services: prefix and suffix of the first group, then
// prefix and suffix of the second. These are entries 3 and 4 of the group arrays.
constexpr int kAffixEdits[4] = {1359, 1360, 1364, 1365};
constexpr int kAffixMax = 4;
}  // namespace

BEGIN_MESSAGE_MAP(CPrefRefNum, CPrefPage)
ON_CONTROL_RANGE(0, 1107, 1108, &CPrefRefNum::OnChange)
ON_CONTROL_RANGE(0, 1356, 1358, &CPrefRefNum::OnChange)
ON_CONTROL_RANGE(0, 1361, 1363, &CPrefRefNum::OnChange)
END_MESSAGE_MAP()

CPrefRefNum::CPrefRefNum() : CPrefPage(231, kHelpRefNum) {}

// The choices in a group follow its automatic box, and an affix field also needs its own radio
// button on. With box 1107 on and suffix chosen, 1356, 1357, 1358, 1366 and 1360 are enabled and
// 1359 is not.
void CPrefRefNum::EnableGroups() {
  const auto enable = [this](int id, bool on) {
    ::EnableWindow(::GetDlgItem(m_hWnd, id), on ? TRUE : FALSE);
  };
  for (const auto& [box, group] :
       {std::pair{kIdIndAuto, kIndGroup}, std::pair{kIdMrgAuto, kMrgGroup}}) {
    const bool on = Checked(box);
    for (int k : {0, 1, 2, 5}) enable(group[k], on);
    enable(group[3], on && Checked(group[1]));
    enable(group[4], on && Checked(group[2]));
  }
}

BOOL CPrefRefNum::OnInitDialog() {
  CPrefPage::OnInitDialog();
  Check(kIdIndAuto, Prefs_GetIndRefNumAuto::Ask(Svc(), File()) != 0);
  Check(kIdMrgAuto, Prefs_GetMrgRefNumAuto::Ask(Svc(), File()) != 0);
  const bool choice[4] = {Prefs_GetIndRefNumPrefix::Ask(Svc(), File()) != 0,
                          Prefs_GetIndRefNumSuffix::Ask(Svc(), File()) != 0,
                          Prefs_GetMrgRefNumPrefix::Ask(Svc(), File()) != 0,
                          Prefs_GetMrgRefNumSuffix::Ask(Svc(), File()) != 0};
  // The stored flags are separate but the buttons exclude each other. If both are set, prefix
  // wins, and Store then writes the suffix flag as 0; if neither is set, "numbers only" is shown.
  CheckRadioButton(m_hWnd, kIndGroup[0], kIndGroup[2],
                   choice[0] ? kIndGroup[1] : (choice[1] ? kIndGroup[2] : kIndGroup[0]));
  CheckRadioButton(m_hWnd, kMrgGroup[0], kMrgGroup[2],
                   choice[2] ? kMrgGroup[1] : (choice[3] ? kMrgGroup[2] : kMrgGroup[0]));
  for (int n = 0; n < 4; ++n) {
    char buffer[kLabelBuffer] = {};
    const MfcCopy copied = Prefs_GetRefNumAffix::Ask(Svc(), File(), n, buffer, sizeof buffer);
    affix_cut_[n] = copied == kMfcCopyCut;
    // An affix has no built-in default, so nothing stored is simply an empty field.
    affix_read_[n] = copied == kMfcCopyNone ? std::string() : std::string(buffer);
    SetText(kAffixEdits[n], affix_read_[n]);
    // A longer stored affix is shown whole and can only be replaced by a shorter one.
    if (affix_read_[n].size() <= kAffixMax) {
      SendDlgItemMessage(m_hWnd, kAffixEdits[n], EM_LIMITTEXT, kAffixMax, 0);
    }
    if (affix_cut_[n]) SendDlgItemMessage(m_hWnd, kAffixEdits[n], EM_SETREADONLY, TRUE, 0);
  }
  // Has to come last, because it reads the boxes and radio buttons set above.
  EnableGroups();
  return TRUE;
}

void CPrefRefNum::Store() {
  Prefs_SetIndRefNumAuto::Ask(Svc(), File(), Checked(kIdIndAuto) ? 1 : 0);
  Prefs_SetMrgRefNumAuto::Ask(Svc(), File(), Checked(kIdMrgAuto) ? 1 : 0);
  // Prefix and suffix come from one radio group, so at most one of the two is written as 1;
  // "numbers only" is stored as both being 0.
  Prefs_SetIndRefNumPrefix::Ask(Svc(), File(), Checked(kIndGroup[1]) ? 1 : 0);
  Prefs_SetIndRefNumSuffix::Ask(Svc(), File(), Checked(kIndGroup[2]) ? 1 : 0);
  Prefs_SetMrgRefNumPrefix::Ask(Svc(), File(), Checked(kMrgGroup[1]) ? 1 : 0);
  Prefs_SetMrgRefNumSuffix::Ask(Svc(), File(), Checked(kMrgGroup[2]) ? 1 : 0);
  for (int n = 0; n < 4; ++n) {
    const std::string text = Text(kAffixEdits[n]);
    // An unchanged affix is not written, so one longer than the field's limit survives a visit to
    // this page.
    if (affix_cut_[n] || text == affix_read_[n]) continue;
    Prefs_SetRefNumAffix::Ask(Svc(), File(), n, text.c_str());
  }
}

// ---- The sheet ----

CPreference::CPreference(UINT caption_id, CWnd* parent, DialogServices* services)
    : CPropertySheet(caption_id, parent), m_services(services) {
  // Leaves out the Apply button. The flag is read when the sheet is created, so it has to be set
  // before then.
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  // The casts give all entries the same pointer type, which the braced list needs for its element
  // type to be deduced.
  for (CPrefPage* page : {static_cast<CPrefPage*>(&editing_), static_cast<CPrefPage*>(&dates_),
                          static_cast<CPrefPage*>(&protect_), static_cast<CPrefPage*>(&labels_),
                          static_cast<CPrefPage*>(&picture_), static_cast<CPrefPage*>(&refnum_),
                          static_cast<CPrefPage*>(&setup_)}) {
    // The pages use the services as soon as their dialogs start up, so these must be in place
    // before the sheet is shown. A new page must join this loop as well as the AddPage calls.
    page->m_services = services;
  }
  // The order of these calls is the order of the tabs. AddPage keeps a pointer and takes no
  // ownership; the pages are members of the sheet and so last as long as it does.
  AddPage(&editing_);
  AddPage(&dates_);
  AddPage(&protect_);
  AddPage(&setup_);
  AddPage(&labels_);
  AddPage(&picture_);
  AddPage(&refnum_);
}
