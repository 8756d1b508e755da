// What the wizards' pages share: the texts their callers answer (copied bounded), the two page
// fonts, the page picture, the owner's help, and the wizard sheet's default button.
#pragma once

#include <cstddef>
#include <string>

#include "platform/mfc/property_sheet.h"

// The longest texts the pages take from a caller's callback or from a box.
constexpr std::size_t kWizNameChars = 48;
constexpr std::size_t kWizDateChars = 49;
constexpr std::size_t kWizPlaceChars = 256;
constexpr std::size_t kWizLineChars = 128;

// A caller's text as the page shows it: at most `limit` characters, empty for a null text.
std::string Wizard_Text(const char* text, std::size_t limit);
// A control's text, at most `limit` characters.
std::string Wizard_ItemText(HWND page, int id, std::size_t limit);

// The heading and body fonts of a page ("Times New Roman", 16 and 10 points), made from the
// page's screen context and kept for the page's life.
class WizardFonts {
 public:
  WizardFonts() = default;
  ~WizardFonts();
  WizardFonts(const WizardFonts&) = delete;
  WizardFonts& operator=(const WizardFonts&) = delete;
  // The heading gets the heading font; every other static, radio button and check box (and,
  // with `push_buttons`, push button) gets the body font; edit boxes keep the dialog's font.
  void Apply(HWND page, int heading_id, bool bold_body, bool push_buttons);
  HFONT heading() const { return heading_; }
  HFONT body() const { return body_; }

 private:
  HFONT heading_ = nullptr;
  HFONT body_ = nullptr;
};

// A page's picture: its bitmap loaded into the picture control, deleted with the page.
class WizardPicture {
 public:
  WizardPicture() = default;
  ~WizardPicture();
  WizardPicture(const WizardPicture&) = delete;
  WizardPicture& operator=(const WizardPicture&) = delete;
  void Show(HWND page, int control_id, UINT bitmap_id);
  // Draws the picture where its control lies: the page's background behind the texts that
  // are drawn transparently over it.
  void PaintBehind(HWND page, HDC dc) const;

 private:
  HBITMAP bitmap_ = nullptr;
  int control_id_ = 0;
};

// Asks the sheet's owner for help with the registered "HelpHookMessage" (wParam 0, lParam the
// context): posted or sent.
void Wizard_AskHelp(HWND sheet, LPARAM context, bool post);

// The sheet's Back (12323), Finish (12325), Cancel and Help buttons.
HWND Wizard_Button(const CPropertyPage& page, int id);
void Wizard_SetButtons(const CPropertyPage& page, DWORD flags);
void Wizard_CaptionButton(const CPropertyPage& page, int id, UINT string_id);
void Wizard_ShowButton(const CPropertyPage& page, int id, bool show);
void Wizard_EnableButton(const CPropertyPage& page, int id, bool enable);

// A message box of the wizards: the text and caption are library strings.
int Wizard_Message(HWND owner, UINT text_id, UINT caption_id, UINT type);

// The window after (or before) `from` among the page's children in z-order that can take the
// focus (a visible, enabled tab stop), wrapping round; null when there is none.
HWND Wizard_NextFocus(HWND page, HWND from, bool forward);

// The library's strings the wizards use.
constexpr UINT kStrWizEveryone = 138;
constexpr UINT kStrWizCaption = 188;
constexpr UINT kStrWizProduct = 134;
constexpr UINT kStrWizStartCaption = 1112;
constexpr UINT kStrWizQuitTree = 1113;
constexpr UINT kStrWizEmpty = 1114;
constexpr UINT kStrWizAncestorsFirst = 1118;
constexpr UINT kStrWizThreeNames = 1119;
constexpr UINT kStrWizBlankName = 1186;
constexpr UINT kStrWizCancel = 1192;
constexpr UINT kStrWizHelp = 1193;
constexpr UINT kStrWizFinish = 1194;
constexpr UINT kStrWizNext = 1196;
constexpr UINT kStrWizGoHome = 1197;
constexpr UINT kStrWizAddFinish = 1198;
constexpr UINT kStrWizCurrentIndividual = 1199;
constexpr UINT kStrWizNothingSelected = 1201;
constexpr UINT kStrWizTwoFiles = 1393;
