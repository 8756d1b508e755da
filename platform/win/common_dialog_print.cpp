// The print, print set-up and page set-up dialogs (see common_dialog_print.h).
#include "platform/win/common_dialog_print.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog_internal.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/dc.h"
#include "platform/win/dialog_internal.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"

namespace {

constexpr DWORD kDmColor = 0x00000800;  // DEVMODE's colour field is set
constexpr short kColour = 2;            // dmColor: print in colour
constexpr int kRct1 = 0x0438;           // the page set-up dialog's picture of the paper

struct Paper {
  short code;
  const char* name;
  short width;  // tenths of a millimetre, portrait
  short length;
};
// The order matters: entry 0 (Letter) is the default and the fallback for unknown codes, and an
// entry's index doubles as its row in the paper combo (fill_papers, chosen_paper).
constexpr Paper kPapers[] = {
    {DMPAPER_LETTER, "Letter", 2159, 2794},
    {DMPAPER_LEGAL, "Legal", 2159, 3556},
    {7, "Executive", 1842, 2667},
    {DMPAPER_A4, "A4", 2100, 2970},
    {11, "A5", 1480, 2100},
};

// The reference points into kPapers itself, not to a copy, so it stays valid and fill_papers can
// turn it into an index. A code outside the table gives Letter.
const Paper& paper_of(short code) {
  for (const Paper& p : kPapers) {
    if (p.code == code) return p;
  }
  return kPapers[0];
}

// The printer and its settings, as the dialogs change them.
struct Choice {
  // The full name. dm.dmDeviceName holds at most sizeof - 1 characters of it, so this is the
  // string to compare with the list.
  std::string printer;
  DEVMODE dm{};
};

// Clears the whole field first, so no tail of a longer earlier name survives; a name that does not
// fit is cut and still ends in a zero.
void set_device(DEVMODE* dm, const std::string& printer) {
  std::memset(dm->dmDeviceName, 0, sizeof dm->dmDeviceName);
  std::memcpy(dm->dmDeviceName, printer.data(),
              std::min(printer.size(), sizeof dm->dmDeviceName - 1));
}

// Keeps code, width and length in step, replacing any sizes that were there. Sizes stay portrait
// whatever dmOrientation says; paper_size does the swap. The field bits are added to those already
// set.
void set_paper(DEVMODE* dm, const Paper& p) {
  dm->dmPaperSize = p.code;
  dm->dmPaperWidth = p.width;
  dm->dmPaperLength = p.length;
  dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
}

// The complete settings a choice starts from: portrait Letter, one copy, 300 by 300, colour.
// load_choice then lays the caller's fields over them, so a field the caller leaves unset still
// has a usable value.
DEVMODE default_devmode(const std::string& printer) {
  DEVMODE dm{};
  set_device(&dm, printer);
  dm.dmSpecVersion = 0x0401;
  dm.dmSize = sizeof(DEVMODE);
  dm.dmFields = DM_ORIENTATION | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION | kDmColor;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  // Has to follow the assignment to dmFields above, which would wipe the paper bits set_paper
  // adds.
  set_paper(&dm, kPapers[0]);
  dm.dmCopies = 1;
  dm.dmPrintQuality = 300;
  dm.dmYResolution = 300;
  dm.dmColor = kColour;
  return dm;
}

// An exact comparison: case and length both count.
bool known(const PrinterList& list, const std::string& name) {
  return std::find(list.names.begin(), list.names.end(), name) != list.names.end();
}

// The device text of a DEVNAMES block, bounded by the block; empty when it is malformed.
std::string devnames_device(HGLOBAL block) {
  // The size bounds each read below, since the offsets come from the caller's block.
  const std::size_t size = GlobalSize(block);
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  if (bytes == nullptr) return {};
  std::string device;
  if (size >= sizeof(DEVNAMES)) {
    DEVNAMES dn;
    // Copied out instead of read through a cast pointer, so the block's alignment does not matter.
    std::memcpy(&dn, bytes, sizeof dn);
    // The text must start after the header and inside the block. With an 8-byte header and a
    // 20-byte block, offsets 8 to 19 pass.
    if (dn.wDeviceOffset >= sizeof(DEVNAMES) && dn.wDeviceOffset < size) {
      // strnlen stops at the end of the block when the text has no terminator: from offset 13 of
      // 20 it looks at 7 bytes at most.
      device.assign(bytes + dn.wDeviceOffset,
                    strnlen(bytes + dn.wDeviceOffset, size - dn.wDeviceOffset));
    }
  }
  GlobalUnlock(block);
  return device;
}

// The caller's blocks read into a choice: 0, or the PDERR_ that stops the dialog.
DWORD load_choice(HGLOBAL devmode, HGLOBAL devnames, const PrinterList& list, Choice* out) {
  // Either block may name the printer. If both do they must agree; if neither does, the list's
  // default is taken.
  std::string from_names;
  std::string from_mode;
  if (devnames != nullptr) {
    from_names = devnames_device(devnames);
    // A DEVNAMES block that yields no device is an error, whereas a DEVMODE with an empty device
    // name is accepted and simply names no printer.
    if (from_names.empty()) return PDERR_PARSEFAILURE;
  }
  DEVMODE dm{};
  bool have_mode = false;
  if (devmode != nullptr) {
    const void* bytes = GlobalLock(devmode);
    if (bytes == nullptr) return PDERR_PARSEFAILURE;
    // A block shorter than DEVMODE fills only the front; the rest stays zero from the initialiser,
    // and a longer block is cut to the structure.
    std::memcpy(&dm, bytes, std::min(GlobalSize(devmode), sizeof dm));
    GlobalUnlock(devmode);
    // The name may fill its array without a terminator, and the next line reads it as a C string.
    dm.dmDeviceName[CCHDEVICENAME - 1] = '\0';
    from_mode = dm.dmDeviceName;
    have_mode = true;
  }
  // Compared only when both blocks name a printer.
  if (!from_names.empty() && !from_mode.empty() && from_names != from_mode) {
    return PDERR_DNDMMISMATCH;
  }
  const std::string name = !from_names.empty() ? from_names : from_mode;
  if (!name.empty() && !known(list, name)) return PDERR_PRINTERNOTFOUND;
  out->printer = name.empty() ? list.default_name : name;
  // The defaults are built for the resolved printer first; the overlay then takes over only fields
  // flagged in the caller's dmFields, so a sparse or short DEVMODE does not blank the others.
  out->dm = default_devmode(out->printer);
  if (have_mode) printer_overlay_devmode(&out->dm, dm);
  return 0;
}

// Goes both into the DEVNAMES block and to CreateDC or CreateIC, so the caller can open the same
// device from the names it gets back.
const char* driver_of(const std::string& printer) {
  return printer == kPdfPrinter ? "PDF" : "CUPS";
}
// The port text of DEVNAMES: for printers other than the PDF one it repeats the printer's own
// name.
std::string output_of(const std::string& printer) {
  return printer == kPdfPrinter ? "FILE:" : printer;
}

// Frees the caller's blocks and makes new ones for the choice; false when memory is short.
bool store_choice(const Choice& c, const PrinterList& list, HGLOBAL* devmode, HGLOBAL* devnames) {
  const std::string driver = driver_of(c.printer);
  const std::string output = output_of(c.printer);
  // The header and three strings, each with its terminator. For driver "CUPS" and a six-letter
  // printer, whose output text is the same six letters: 8 + 5 + 7 + 7 = 27 bytes.
  const std::size_t names_size =
      sizeof(DEVNAMES) + driver.size() + 1 + c.printer.size() + 1 + output.size() + 1;
  // Both new blocks are secured before an old one is freed, so a failure here leaves the caller's
  // handles as they were.
  HGLOBAL mode = GlobalAlloc(GHND, sizeof(DEVMODE));
  HGLOBAL names = GlobalAlloc(GHND, names_size);
  if (mode == nullptr || names == nullptr) {
    if (mode != nullptr) GlobalFree(mode);
    if (names != nullptr) GlobalFree(names);
    return false;
  }
  DEVMODE dm = c.dm;
  // Brings the name inside the DEVMODE into line with the chosen printer, so that the two returned
  // blocks agree when load_choice compares them on a later call.
  set_device(&dm, c.printer);
  std::memcpy(GlobalLock(mode), &dm, sizeof dm);
  GlobalUnlock(mode);
  auto* bytes = static_cast<char*>(GlobalLock(names));
  DEVNAMES dn{};
  // Offsets count bytes from the start of the block. With "CUPS" and a six-letter printer: driver
  // at 8, device at 8 + 4 + 1 = 13, output at 13 + 6 + 1 = 20.
  dn.wDriverOffset = sizeof(DEVNAMES);
  dn.wDeviceOffset = static_cast<WORD>(dn.wDriverOffset + driver.size() + 1);
  dn.wOutputOffset = static_cast<WORD>(dn.wDeviceOffset + c.printer.size() + 1);
  dn.wDefault = c.printer == list.default_name ? DN_DEFAULTPRN : 0;
  std::memcpy(bytes, &dn, sizeof dn);
  std::memcpy(bytes + dn.wDriverOffset, driver.c_str(), driver.size() + 1);
  std::memcpy(bytes + dn.wDeviceOffset, c.printer.c_str(), c.printer.size() + 1);
  std::memcpy(bytes + dn.wOutputOffset, output.c_str(), output.size() + 1);
  GlobalUnlock(names);
  // From here on nothing can fail, so the old blocks can go. The caller's old handles are dead
  // afterwards and it must use the ones stored here.
  if (*devmode != nullptr) GlobalFree(*devmode);
  if (*devnames != nullptr) GlobalFree(*devnames);
  *devmode = mode;
  *devnames = names;
  return true;
}

// The output file of a printer context comes from the document (DOCINFO), not from here.
HDC make_context(const Choice& c, bool information) {
  const std::string driver = driver_of(c.printer);
  // The output argument is null in both calls; the settings go along as the DEVMODE.
  return information ? CreateIC(driver.c_str(), c.printer.c_str(), nullptr, &c.dm)
                     : CreateDC(driver.c_str(), c.printer.c_str(), nullptr, &c.dm);
}

void fill_papers(HWND dialog, short current) {
  HWND combo = GetDlgItem(dialog, cmb2);
  // A caller's own template may lack the combo.
  if (combo == nullptr) return;
  // The page set-up dialog fills the combo again after its printer button, so the old rows have to
  // go first.
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (const Paper& p : kPapers) {
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name));
  }
  const Paper& now = paper_of(current);
  // The entry's distance from the start of the table is its row: A4 is the fourth entry, so row 3.
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(&now - kPapers), 0);
}

// The inverse of fill_papers: row i stands for kPapers[i], so the combo must keep the order in
// which the rows were added. With no selection or no combo, the fallback code decides.
const Paper& chosen_paper(HWND dialog, short fallback) {
  const LRESULT i = SendDlgItemMessage(dialog, cmb2, CB_GETCURSEL, 0, 0);
  if (i < 0 || i >= static_cast<LRESULT>(std::size(kPapers))) return paper_of(fallback);
  return kPapers[i];
}

// ---- The print set-up dialog ----

class SetupDialog : public CommonDialog {
 public:
  SetupDialog(LPCCHOOKPROC hook, LPARAM record, HWND help_owner, Choice* choice,
              const PrinterList& list)
      : CommonDialog(hook, record), choice_(choice), list_(list) {
    help_owner_ = help_owner;
  }

 protected:
  bool on_init() override {
    SetDlgItemText(dialog_, stc1, ("Default printer (" + list_.default_name + ")").c_str());
    for (const std::string& name : list_.names) {
      SendDlgItemMessage(dialog_, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // −1 starts the search at the first row.
    SendDlgItemMessage(dialog_, cmb1, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(choice_->printer.c_str()));
    const bool is_default = choice_->printer == list_.default_name;
    CheckRadioButton(dialog_, rad3, rad4, is_default ? rad3 : rad4);
    // The list of printers can be used only while "another printer" (rad4) is checked; on_command
    // keeps this up as the radio buttons change.
    EnableWindow(GetDlgItem(dialog_, cmb1), is_default ? FALSE : TRUE);
    CheckRadioButton(dialog_, rad1, rad2,
                     choice_->dm.dmOrientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
    fill_papers(dialog_, choice_->dm.dmPaperSize);
    // The cast holds because run_setup, which makes these dialogs, passes its PRINTDLG as the
    // hook's record.
    const auto* pd = reinterpret_cast<const PRINTDLG*>(hook_param_);
    if (!(pd->Flags & PD_SHOWHELP)) ShowWindow(GetDlgItem(dialog_, psh15), SW_HIDE);
    return true;
  }

  bool on_command(int id, WORD code, HWND) override {
    switch (id) {
      case rad3:
      case rad4:
        if (code == BN_CLICKED) EnableWindow(GetDlgItem(dialog_, cmb1), id == rad4);
        return true;
      case IDOK: {
        // Starts from the default, which stands if rad3 is checked, nothing is selected or the
        // text read is not a known printer.
        std::string printer = list_.default_name;
        if (IsDlgButtonChecked(dialog_, rad4) == BST_CHECKED) {
          // Read by text: a hook may have taken entries out of the list.
          const LRESULT i = SendDlgItemMessage(dialog_, cmb1, CB_GETCURSEL, 0, 0);
          char name[CCHDEVICENAME + 1] = "";
          // CB_GETLBTEXT takes no buffer size, so the length is checked first: up to 32 characters
          // and the terminator fit in the 33 bytes.
          if (i >= 0 && SendDlgItemMessage(dialog_, cmb1, CB_GETLBTEXTLEN, static_cast<WPARAM>(i),
                                           0) < static_cast<LRESULT>(sizeof name)) {
            SendDlgItemMessage(dialog_, cmb1, CB_GETLBTEXT, static_cast<WPARAM>(i),
                               reinterpret_cast<LPARAM>(name));
          }
          // An unfilled buffer is an empty string, which is looked up like any other name.
          if (known(list_, name)) printer = name;
        }
        choice_->printer = printer;
        set_device(&choice_->dm, printer);
        choice_->dm.dmOrientation = IsDlgButtonChecked(dialog_, rad2) == BST_CHECKED
                                        ? DMORIENT_LANDSCAPE
                                        : DMORIENT_PORTRAIT;
        choice_->dm.dmFields |= DM_ORIENTATION;
        // The selected table entry replaces code, width and length together; the current code
        // serves when the combo gives no row.
        set_paper(&choice_->dm, chosen_paper(dialog_, choice_->dm.dmPaperSize));
        end(IDOK);
        return true;
      }
      default:
        // Cancel and Help go back to the base class, which ends the dialog or tells help_owner_.
        return false;
    }
  }

 private:
  Choice* choice_;
  const PrinterList& list_;
};

// Runs the set-up dialog over `choice` (changed only on OK); answers IDOK, IDCANCEL or −1.
INT_PTR run_setup(PRINTDLG* pd, HWND owner, Choice* choice, const PrinterList& list, DWORD* error) {
  // Shared by PrintDlg with PD_PRINTSETUP, the print dialog's psh1 and the page set-up dialog's
  // psh3. −1 with *error set means the template failed; −1 with *error 0 means run failed and has
  // set the error itself.
  DialogTemplate t;
  HINSTANCE module = nullptr;
  *error = common_dialog_template(
      (pd->Flags & PD_ENABLESETUPTEMPLATE) != 0, (pd->Flags & PD_ENABLESETUPTEMPLATEHANDLE) != 0,
      pd->hInstance, pd->lpSetupTemplateName, pd->hSetupTemplate, PRNSETUPDLGORD, &t, &module);
  if (*error != 0) return -1;
  // The dialog edits a copy, so leaving it by Cancel drops the changes without any undoing.
  Choice working = *choice;
  // Help goes to the record's hwndOwner, while the window the dialog is modal over is `owner`,
  // which may itself be a dialog.
  SetupDialog dialog((pd->Flags & PD_ENABLESETUPHOOK) ? pd->lpfnSetupHook : nullptr,
                     reinterpret_cast<LPARAM>(pd), pd->hwndOwner, &working, list);
  const INT_PTR result = dialog.run(owner, module, t);
  if (result == IDOK) *choice = working;
  return result;
}

// ---- The print dialog ----

class PrintDialog : public CommonDialog {
 public:
  // Works directly on the caller's record and on PrintDlg's choice; the choice reaches the caller
  // through finish, after OK.
  PrintDialog(PRINTDLG* pd, Choice* choice, const PrinterList& list)
      : CommonDialog((pd->Flags & PD_ENABLEPRINTHOOK) ? pd->lpfnPrintHook : nullptr,
                     reinterpret_cast<LPARAM>(pd)),
        pd_(pd),
        choice_(choice),
        list_(list) {
    help_owner_ = pd->hwndOwner;
  }

 protected:
  bool on_init() override {
    show_printer();
    const DWORD f = pd_->Flags;
    // Page numbers win when the caller sets both PD_PAGENUMS and PD_SELECTION.
    CheckRadioButton(dialog_, rad1, rad3,
                     (f & PD_PAGENUMS)    ? rad3
                     : (f & PD_SELECTION) ? rad2
                                          : rad1);
    if (f & PD_NOSELECTION) EnableWindow(GetDlgItem(dialog_, rad2), FALSE);
    if (f & PD_NOPAGENUMS) {
      for (int id : {rad3, edt1, edt2}) EnableWindow(GetDlgItem(dialog_, id), FALSE);
    } else {
      // 0xFFFF in nFromPage or nToPage means the caller gives no page; the field then shows the
      // end of the allowed range. With pages 1 to 20 and both unset, the fields read 1 and 20.
      SetDlgItemInt(dialog_, edt1, pd_->nFromPage != 0xFFFF ? pd_->nFromPage : pd_->nMinPage,
                    FALSE);
      SetDlgItemInt(dialog_, edt2, pd_->nToPage != 0xFFFF ? pd_->nToPage : pd_->nMaxPage, FALSE);
    }
    // PD_USEDEVMODECOPIES decides which field carries the count, here and again in read_back. A
    // count below 1 is shown as 1.
    const int copies = (f & PD_USEDEVMODECOPIES) ? choice_->dm.dmCopies : pd_->nCopies;
    SetDlgItemInt(dialog_, edt3, static_cast<UINT>(std::max(1, copies)), FALSE);
    CheckDlgButton(dialog_, chx1, (f & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
    if (f & PD_HIDEPRINTTOFILE) ShowWindow(GetDlgItem(dialog_, chx1), SW_HIDE);
    if (f & PD_DISABLEPRINTTOFILE) EnableWindow(GetDlgItem(dialog_, chx1), FALSE);
    CheckDlgButton(dialog_, chx2, (f & PD_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
    if (!(f & PD_SHOWHELP)) ShowWindow(GetDlgItem(dialog_, psh15), SW_HIDE);
    return true;
  }

  bool on_command(int id, WORD code, HWND) override {
    switch (id) {
      case psh1: {
        DWORD error = 0;
        // The set-up dialog has already written the new printer into choice_; the line of text
        // showing it has to be renewed by hand.
        if (run_setup(pd_, dialog_, choice_, list_, &error) == IDOK) show_printer();
        return true;
      }
      case edt1:
      case edt2:
        // Typing a page number asks for those pages.
        if (code == EN_CHANGE && GetFocus() == GetDlgItem(dialog_, id)) {
          // The focus test leaves out changes the program makes itself: on_init fills these fields
          // too, and that must not move the choice to rad3.
          CheckRadioButton(dialog_, rad1, rad3, rad3);
        }
        return true;
      case IDOK:
        // A refused field leaves the dialog open, with the focus on the field to mend.
        if (read_back()) end(IDOK);
        return true;
      default:
        return false;
    }
  }

 private:
  void show_printer() {
    std::string text = choice_->printer;
    if (choice_->printer == list_.default_name) text += " (default printer)";
    SetDlgItemText(dialog_, stc1, text.c_str());
  }

  bool read_back() {
    BOOL ok = FALSE;
    // The four bits that mirror controls are dropped and rebuilt below; the caller's other flags
    // pass through. With neither PD_PAGENUMS nor PD_SELECTION set, the whole document is meant.
    DWORD flags = pd_->Flags & ~(PD_SELECTION | PD_PAGENUMS | PD_COLLATE | PD_PRINTTOFILE);
    if (IsDlgButtonChecked(dialog_, rad3) == BST_CHECKED) {
      const UINT from = GetDlgItemInt(dialog_, edt1, &ok, FALSE);
      const std::string range = "Enter a page number from " + std::to_string(pd_->nMinPage) +
                                " to " + std::to_string(pd_->nMaxPage) + ".";
      // The value is read as unsigned, so a field with a minus sign, like an empty one, leaves ok
      // FALSE.
      if (!ok || from < pd_->nMinPage || from > pd_->nMaxPage) return refuse(edt1, range);
      const UINT to = GetDlgItemInt(dialog_, edt2, &ok, FALSE);
      // The last page is measured against the first: with pages 1 to 20 allowed and 5 as the
      // first, 5 to 20 pass and 4 is refused.
      if (!ok || to < from || to > pd_->nMaxPage) return refuse(edt2, range);
      pd_->nFromPage = static_cast<WORD>(from);
      pd_->nToPage = static_cast<WORD>(to);
      flags |= PD_PAGENUMS;
    } else if (IsDlgButtonChecked(dialog_, rad2) == BST_CHECKED) {
      flags |= PD_SELECTION;
    }
    const UINT copies = GetDlgItemInt(dialog_, edt3, &ok, FALSE);
    // The upper limit also keeps the count inside the short of dmCopies and the WORD of nCopies.
    if (!ok || copies < 1 || copies > 9999)
      return refuse(edt3, "Enter a number of copies from 1 to 9999.");
    if (pd_->Flags & PD_USEDEVMODECOPIES) {
      choice_->dm.dmCopies = static_cast<short>(copies);
      // The count goes to one place. Three copies give dmCopies 3 and nCopies 1, so a caller that
      // repeats the job nCopies times does not multiply them.
      pd_->nCopies = 1;
    } else {
      pd_->nCopies = static_cast<WORD>(copies);
    }
    if (IsDlgButtonChecked(dialog_, chx1) == BST_CHECKED) flags |= PD_PRINTTOFILE;
    if (IsDlgButtonChecked(dialog_, chx2) == BST_CHECKED) flags |= PD_COLLATE;
    // Stored last, so a refusal above leaves the caller's flags unchanged.
    pd_->Flags = flags;
    return true;
  }

  PRINTDLG* pd_;
  Choice* choice_;
  const PrinterList& list_;
};

// The choice goes back to the caller: the blocks, and the context it asked for.
BOOL finish(PRINTDLG* pd, const Choice& c, const PrinterList& list) {
  // The blocks are replaced before the context is made, so they are already new if the context
  // then fails.
  if (!store_choice(c, list, &pd->hDevMode, &pd->hDevNames)) {
    common_dialog_set_error(CDERR_MEMALLOCFAILURE);
    return FALSE;
  }
  pd->hDC = nullptr;
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    // PD_RETURNDC wins when both bits are set: an information context is made only without it.
    pd->hDC = make_context(c, !(pd->Flags & PD_RETURNDC));
    if (pd->hDC == nullptr) {
      common_dialog_set_error(PDERR_CREATEICFAILURE);
      return FALSE;
    }
  }
  return TRUE;
}

// ---- The page set-up dialog ----

class PageSetupDialog : public CommonDialog {
 public:
  PageSetupDialog(PAGESETUPDLG* psd, Choice* choice, const PrinterList& list, bool inches)
      : CommonDialog((psd->Flags & PSD_ENABLEPAGESETUPHOOK) ? psd->lpfnPageSetupHook : nullptr,
                     reinterpret_cast<LPARAM>(psd)),
        psd_(psd),
        choice_(choice),
        list_(list),
        inches_(inches) {
    help_owner_ = psd->hwndOwner;
  }

 protected:
  bool on_init() override {
    fill_papers(dialog_, choice_->dm.dmPaperSize);
    CheckRadioButton(dialog_, rad1, rad2,
                     choice_->dm.dmOrientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
    // The caller's margins count only with PSD_MARGINS, and must be in the unit PageSetupDlg
    // settled on.
    const RECT m = (psd_->Flags & PSD_MARGINS) ? psd_->rtMargin : default_margins();
    show_margin(edt4, m.left);
    show_margin(edt5, m.top);
    show_margin(edt6, m.right);
    show_margin(edt7, m.bottom);
    const DWORD f = psd_->Flags;
    if (f & PSD_DISABLEMARGINS) {
      for (int id : {edt4, edt5, edt6, edt7}) EnableWindow(GetDlgItem(dialog_, id), FALSE);
    }
    if (f & PSD_DISABLEORIENTATION) {
      for (int id : {rad1, rad2}) EnableWindow(GetDlgItem(dialog_, id), FALSE);
    }
    if (f & PSD_DISABLEPAPER) EnableWindow(GetDlgItem(dialog_, cmb2), FALSE);
    if (f & PSD_DISABLEPRINTER) EnableWindow(GetDlgItem(dialog_, psh3), FALSE);
    if (!(f & PSD_SHOWHELP)) ShowWindow(GetDlgItem(dialog_, psh15), SW_HIDE);
    SetDlgItemText(dialog_, grp4, inches_ ? "Margins (inches)" : "Margins (millimetres)");
    // Comes after the paper and orientation controls are set, since show_paper begins by reading
    // them back into the choice.
    show_paper();
    return true;
  }

  bool on_command(int id, WORD code, HWND) override {
    switch (id) {
      case rad1:
      case rad2:
        if (code == BN_CLICKED) show_paper();
        return true;
      case cmb2:
        if (code == CBN_SELCHANGE) show_paper();
        return true;
      case psh3: {
        // The printer: the set-up dialog over a print record of our own.
        PRINTDLG pd{};
        pd.lStructSize = sizeof pd;
        pd.hwndOwner = psd_->hwndOwner;
        DWORD error = 0;
        // Hands the paper and orientation now on screen to the set-up dialog, which starts from
        // choice_.
        sync_paper();
        if (run_setup(&pd, dialog_, choice_, list_, &error) == IDOK) {
          // Both controls must take the new values before show_paper runs; its sync_paper would
          // otherwise write the old ones over what the set-up dialog returned.
          fill_papers(dialog_, choice_->dm.dmPaperSize);
          CheckRadioButton(dialog_, rad1, rad2,
                           choice_->dm.dmOrientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
          show_paper();
        }
        return true;
      }
      case IDOK:
        if (read_back()) end(IDOK);
        return true;
      default:
        return false;
    }
  }

 private:
  // Margins and paper sizes travel in thousandths of an inch or hundredths of a millimetre.
  LONG from_tenth_mm(int v) const { return inches_ ? (v * 1000 + 127) / 254 : v * 10; }
  RECT default_margins() const {
    // One inch, or 25 millimetres, on each side.
    const LONG m = inches_ ? 1000 : 2500;
    return RECT{m, m, m, m};
  }

  void show_margin(int id, LONG v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", inches_ ? v / 1000.0 : v / 100.0);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    // The zeros stripped above may leave a bare point: 1500 in inches goes "1.50", "1.5"; 1000
    // goes "1.00", "1.", "1".
    if (s.back() == '.') s.pop_back();
    SetDlgItemText(dialog_, id, s.c_str());
  }

  // A margin field in the dialog's units; false when it is not a number.
  bool read_margin(int id, LONG* v) {
    std::string text = item_text(id);
    // Accepts a decimal comma: "1,5" is read as 1.5, giving 1500 in inches or 150 in millimetres.
    std::replace(text.begin(), text.end(), ',', '.');
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    while (end != nullptr && *end == ' ') ++end;
    // Anything but spaces after the number refuses the field, so "2 cm" fails. The limit of 1000
    // keeps the scaled value at or below 1,000,000, well inside a LONG.
    if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(d) || d < 0 || d > 1000) {
      return false;
    }
    *v = static_cast<LONG>(std::lround(inches_ ? d * 1000 : d * 100));
    return true;
  }

  // Controls to choice. Each use of choice_'s paper or orientation after a change on screen
  // depends on this having run.
  void sync_paper() {
    set_paper(&choice_->dm, chosen_paper(dialog_, choice_->dm.dmPaperSize));
    choice_->dm.dmOrientation =
        IsDlgButtonChecked(dialog_, rad2) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    choice_->dm.dmFields |= DM_ORIENTATION;
  }

  POINT paper_size() const {
    const Paper& p = paper_of(choice_->dm.dmPaperSize);
    // In inches the result is rounded to the nearest thousandth, 254 tenths of a millimetre to the
    // inch: A4's 2100 gives 2100127 / 254 = 8268. In millimetres it is 21000 hundredths.
    const LONG w = from_tenth_mm(p.width);
    const LONG h = from_tenth_mm(p.length);
    // The table is portrait, so landscape swaps the sides here and the margin checks and the
    // picture follow.
    return choice_->dm.dmOrientation == DMORIENT_LANDSCAPE ? POINT{h, w} : POINT{w, h};
  }

  // The picture of the paper keeps its proportions inside its frame.
  void show_paper() {
    sync_paper();
    HWND picture = GetDlgItem(dialog_, kRct1);
    HWND frame = GetDlgItem(dialog_, grp2);
    // A caller's template without the picture or its frame still gets its choice synced above.
    if (picture == nullptr || frame == nullptr) return;
    RECT f{};
    GetWindowRect(frame, &f);
    // GetWindowRect answers in screen coordinates and SetWindowPos wants the parent's; the RECT is
    // converted as its two corner points.
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&f), 2);
    InflateRect(&f, -12, -16);
    const POINT size = paper_size();
    // The tighter side sets the scale. Letter in inches is 8500 by 11000: in a space of 170 by 110
    // the scales are 0.02 and 0.01, so the picture is about 85 by 110.
    const double scale = std::min((f.right - f.left) / static_cast<double>(size.x),
                                  (f.bottom - f.top) / static_cast<double>(size.y));
    const int w = static_cast<int>(size.x * scale);
    const int h = static_cast<int>(size.y * scale);
    SetWindowPos(picture, nullptr, (f.left + f.right - w) / 2, (f.top + f.bottom - h) / 2 + 4, w, h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The whole dialog is redrawn with its background, which clears what a larger or differently
    // turned picture left behind.
    InvalidateRect(dialog_, nullptr, TRUE);
  }

  bool read_back() {
    // The size checks below need the paper and orientation as they stand on screen.
    sync_paper();
    RECT m{};
    const int ids[] = {edt4, edt5, edt6, edt7};
    LONG* fields[] = {&m.left, &m.top, &m.right, &m.bottom};
    // Without PSD_MINMARGINS the minimum is zero, which read_margin already guarantees.
    const RECT min = (psd_->Flags & PSD_MINMARGINS) ? psd_->rtMinMargin : RECT{0, 0, 0, 0};
    const LONG mins[] = {min.left, min.top, min.right, min.bottom};
    for (int i = 0; i < 4; ++i) {
      if (!read_margin(ids[i], fields[i])) return refuse(ids[i], "The margin is not a number.");
      if (*fields[i] < mins[i]) {
        // PSD_NOWARNING drops the message but not the correction.
        if (!(psd_->Flags & PSD_NOWARNING)) {
          refuse(ids[i], "The margin is smaller than the printer allows; it has been made larger.");
        }
        *fields[i] = mins[i];
        show_margin(ids[i], mins[i]);
        // The dialog stays open showing the raised margin, and OK has to be pressed again to
        // accept it. A further margin that is too small is met on that next try.
        return false;
      }
    }
    const POINT size = paper_size();
    // Something must be left to print on: on Letter, 8500 wide, margins of 4000 and 4500 add up to
    // 8500 and are refused.
    if (m.left + m.right >= size.x) return refuse(edt4, "The margins leave no room on the paper.");
    if (m.top + m.bottom >= size.y) return refuse(edt5, "The margins leave no room on the paper.");
    // Reached when all checks pass, so a refused or cancelled dialog leaves the caller's margins
    // and paper size alone.
    psd_->rtMargin = m;
    psd_->ptPaperSize = size;
    return true;
  }

  PAGESETUPDLG* psd_;
  Choice* choice_;
  const PrinterList& list_;
  bool inches_;
};

}  // namespace

BOOL PrintDlg(LPPRINTDLG pd) {
  // Clears the last error, so that after FALSE an error of 0 tells a cancel from a failure.
  common_dialog_set_error(0);
  if (pd == nullptr || pd->lStructSize != sizeof(PRINTDLG)) {
    common_dialog_set_error(CDERR_STRUCTSIZE);
    return FALSE;
  }
  // Both hooks are checked whichever dialog is asked for, since the print dialog can open the
  // set-up dialog with the same record.
  if (((pd->Flags & PD_ENABLEPRINTHOOK) && pd->lpfnPrintHook == nullptr) ||
      ((pd->Flags & PD_ENABLESETUPHOOK) && pd->lpfnSetupHook == nullptr)) {
    common_dialog_set_error(CDERR_NOHOOK);
    return FALSE;
  }
  const PrinterList list = printer_list();
  if (pd->Flags & PD_RETURNDEFAULT) {
    // The defaults go into new blocks, so the caller must pass none of its own.
    if (pd->hDevMode != nullptr || pd->hDevNames != nullptr) {
      common_dialog_set_error(PDERR_RETDEFFAILURE);
      return FALSE;
    }
    Choice c{list.default_name, default_devmode(list.default_name)};
    return finish(pd, c, list);
  }
  Choice choice;
  if (const DWORD error = load_choice(pd->hDevMode, pd->hDevNames, list, &choice)) {
    common_dialog_set_error(error);
    return FALSE;
  }
  INT_PTR result = 0;
  DWORD error = 0;
  if (pd->Flags & PD_PRINTSETUP) {
    result = run_setup(pd, pd->hwndOwner, &choice, list, &error);
  } else {
    DialogTemplate t;
    HINSTANCE module = nullptr;
    error = common_dialog_template(
        (pd->Flags & PD_ENABLEPRINTTEMPLATE) != 0, (pd->Flags & PD_ENABLEPRINTTEMPLATEHANDLE) != 0,
        pd->hInstance, pd->lpPrintTemplateName, pd->hPrintTemplate, PRINTDLGORD, &t, &module);
    if (error == 0) {
      PrintDialog dialog(pd, &choice, list);
      result = dialog.run(pd->hwndOwner, module, t);
    }
  }
  // Holds template errors. When run could not make the dialog, `error` is 0, the result is −1 and
  // the code run set must stay as it is.
  if (error != 0) {
    common_dialog_set_error(error);
    return FALSE;
  }
  // Cancel and a failed run both stop here, before the caller's blocks are touched.
  if (result != IDOK) return FALSE;
  return finish(pd, choice, list);
}

BOOL PageSetupDlg(LPPAGESETUPDLG psd) {
  common_dialog_set_error(0);
  if (psd == nullptr || psd->lStructSize != sizeof(PAGESETUPDLG)) {
    common_dialog_set_error(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if ((psd->Flags & PSD_ENABLEPAGESETUPHOOK) && psd->lpfnPageSetupHook == nullptr) {
    common_dialog_set_error(CDERR_NOHOOK);
    return FALSE;
  }
  bool inches = true;
  // Millimetres win if both unit bits are set.
  if (psd->Flags & PSD_INHUNDREDTHSOFMILLIMETERS) {
    inches = false;
  } else if (!(psd->Flags & PSD_INTHOUSANDTHSOFINCHES)) {
    // Neither asked: the user's measurement system ("0" metric, "1" US).
    char measure[4] = "1";
    GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, sizeof measure);
    // If the call writes nothing, the preset "1" stands and the dialog uses inches.
    inches = measure[0] != '0';
  }
  // Exactly one unit bit is left, so the hook and the caller can tell which unit the margins and
  // the paper size are in.
  psd->Flags = (psd->Flags & ~(PSD_INHUNDREDTHSOFMILLIMETERS | PSD_INTHOUSANDTHSOFINCHES)) |
               (inches ? PSD_INTHOUSANDTHSOFINCHES : PSD_INHUNDREDTHSOFMILLIMETERS);
  const PrinterList list = printer_list();
  Choice choice;
  if (psd->Flags & PSD_RETURNDEFAULT) {
    if (psd->hDevMode != nullptr || psd->hDevNames != nullptr) {
      common_dialog_set_error(PDERR_RETDEFFAILURE);
      return FALSE;
    }
    // The default printer's settings, with no dialog and nothing of the caller's laid over them.
    choice = Choice{list.default_name, default_devmode(list.default_name)};
  } else if (const DWORD error = load_choice(psd->hDevMode, psd->hDevNames, list, &choice)) {
    common_dialog_set_error(error);
    return FALSE;
  }
  PageSetupDialog dialog(psd, &choice, list, inches);
  if (!(psd->Flags & PSD_RETURNDEFAULT)) {
    DialogTemplate t;
    HINSTANCE module = nullptr;
    const DWORD error = common_dialog_template(
        (psd->Flags & PSD_ENABLEPAGESETUPTEMPLATE) != 0,
        (psd->Flags & PSD_ENABLEPAGESETUPTEMPLATEHANDLE) != 0, psd->hInstance,
        psd->lpPageSetupTemplateName, psd->hPageSetupTemplate, PAGESETUPDLGORD, &t, &module);
    if (error != 0) {
      common_dialog_set_error(error);
      return FALSE;
    }
    // On OK the dialog has already stored the margins and paper size in the record; the blocks
    // follow below.
    if (dialog.run(psd->hwndOwner, module, t) != IDOK) return FALSE;
  } else {
    const Paper& p = paper_of(choice.dm.dmPaperSize);
    // The same rounding as from_tenth_mm: Letter gives 8500 by 11000, or 21590 by 27940. No sides
    // are swapped, as the defaults are portrait.
    psd->ptPaperSize = inches ? POINT{(p.width * 1000 + 127) / 254, (p.length * 1000 + 127) / 254}
                              : POINT{p.width * 10, p.length * 10};
  }
  if (!store_choice(choice, list, &psd->hDevMode, &psd->hDevNames)) {
    common_dialog_set_error(CDERR_MEMALLOCFAILURE);
    return FALSE;
  }
  return TRUE;
}

DEVMODE printer_default_devmode(const std::string& printer) { return default_devmode(printer); }

// The codes come in table order, Letter first.
std::vector<short> printer_paper_codes() {
  std::vector<short> codes;
  for (const Paper& p : kPapers) codes.push_back(p.code);
  return codes;
}

// Expects *out to hold complete settings already. The device name is not copied, so it stays that
// of the printer *out was made for.
void printer_overlay_devmode(DEVMODE* out, const DEVMODE& dm) {
  // The caller's fields where it says they are set.
  if (dm.dmFields & DM_ORIENTATION) out->dmOrientation = dm.dmOrientation;
  // Comes before the width and length, because set_paper writes the table's sizes: A4 with its own
  // width of 2000 ends as 2000 by 2970. A code not in the table becomes Letter.
  if (dm.dmFields & DM_PAPERSIZE) set_paper(out, paper_of(dm.dmPaperSize));
  if ((dm.dmFields & DM_PAPERWIDTH) && dm.dmPaperWidth > 0) out->dmPaperWidth = dm.dmPaperWidth;
  if ((dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperLength > 0) {
    out->dmPaperLength = dm.dmPaperLength;
  }
  // A count of zero or less is passed over even when its bit is set.
  if ((dm.dmFields & DM_COPIES) && dm.dmCopies > 0) out->dmCopies = dm.dmCopies;
  // Positive values are resolutions in dots per inch; the negative ones a DEVMODE may hold, such
  // as draft, are passed over and the earlier value stays.
  if ((dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality > 0) {
    out->dmPrintQuality = dm.dmPrintQuality;
  }
  if (dm.dmFields & kDmColor) out->dmColor = dm.dmColor;
}
