// The print, print set-up and page set-up dialogs over a given list of printers: the blocks that
// carry the choice, page ranges and copies, the set-up dialog inside the print dialog, a hook in
// the manner of the program's, margins and paper in both units, the errors, and a page printed to
// PDF through the context the dialog returns.
#include "platform/win/common_dialog_print.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dialog_support.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/dc.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/global_memory.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/paint.h"
#include "platform/win/printer.h"
#include "platform/win/shapes.h"

namespace {

using dialog_test::tap;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Script steps run while a dialog is up, so this finds the dialog a step is meant for without a
// handle being passed in. With the set-up dialog open over the print dialog it gives the inner
// one.
HWND active() { return GetActiveWindow(); }

// Holds copies of the strings, so the values stay good after the block they came from is unlocked
// or freed.
struct Names {
  std::string driver;
  std::string device;
  std::string output;
  WORD is_default;
};

Names read_names(HGLOBAL block) {
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  DEVNAMES dn;
  std::memcpy(&dn, bytes, sizeof dn);
  // The offsets in DEVNAMES count characters from the start of the block, which are bytes in this
  // ANSI form. Building the std::string members copies the text, and that has to happen before the
  // unlock below.
  Names n{bytes + dn.wDriverOffset, bytes + dn.wDeviceOffset, bytes + dn.wOutputOffset,
          dn.wDefault};
  GlobalUnlock(block);
  return n;
}

// Copies the fixed part of the block only; any private driver data that follows a DEVMODE is left
// behind. The block must hold at least sizeof(DEVMODE) bytes.
DEVMODE read_mode(HGLOBAL block) {
  DEVMODE dm;
  std::memcpy(&dm, GlobalLock(block), sizeof dm);
  GlobalUnlock(block);
  return dm;
}

// Makes the smallest block that names a printer. GHND zeroes the memory, so dmFields is 0 and no
// paper, orientation or copies are claimed. The caller owns the handle; the tests put it in
// pd_.hDevMode, where TearDown frees it.
HGLOBAL mode_block(const char* printer) {
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DEVMODE));
  auto* dm = static_cast<DEVMODE*>(GlobalLock(block));
  // dmDeviceName has room for 32 characters with the closing zero, so the name passed in must be
  // shorter than that.
  std::strcpy(dm->dmDeviceName, printer);
  dm->dmSize = sizeof(DEVMODE);
  GlobalUnlock(block);
  return block;
}

TEST(PrinterList, LpstatsAnswersGiveTheQueuesAndTheDefaultWithThePdfPrinterLast) {
  // Of the six lines only two names survive: the carriage return is cut from Laser_2, and the
  // second Office, the empty line, the name with a control character and the one of forty
  // characters are dropped. The PDF printer is then added at the end.
  PrinterList list = printer_list_from_lpstat(
      "Office\nLaser_2\r\nOffice\n\nbad\x01name\n" + std::string(40, 'x') + "\n",
      "system default destination: Laser_2\n");
  EXPECT_THAT(list.names, ElementsAre("Office", "Laser_2", "PDF file"));
  EXPECT_EQ(list.default_name, "Laser_2");
  // With no queues and no line that names a default, the PDF printer is both the whole list and
  // the default.
  list = printer_list_from_lpstat("", "lpstat: No destinations added.\n");
  EXPECT_THAT(list.names, ElementsAre("PDF file"));
  EXPECT_EQ(list.default_name, "PDF file");
  // A default that is not among the queues is not believed.
  list = printer_list_from_lpstat("Office\n", "system default destination: Gone\n");
  EXPECT_EQ(list.default_name, "PDF file");
}

// Replaces the machine's printers with a fixed list and answers message boxes at once, so results
// do not depend on the host and no box waits for a user. Tests fill in pd_, queue their steps with
// Script and then call PrintDlg.
class PrintDialogTest : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    PrinterList list{{"Office", "Laser", "PDF file"}, "Office"};
    printer_list_set_for_tests(&list);
    // The text of each box is kept in order, so a test can check both how many refusals there were
    // and what they said.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 500, 400);
    pd_.lStructSize = sizeof pd_;
    pd_.hwndOwner = owner_;
    // Pages 1 to 10 are the limits an entered range is checked against.
    pd_.nMinPage = 1;
    pd_.nMaxPage = 10;
    pd_.nFromPage = 1;
    pd_.nToPage = 10;
    pd_.nCopies = 1;
  }
  void TearDown() override {
    // The dialog leaves its blocks in pd_ and the caller owns them. A test that frees one itself
    // must put another handle or null in its place, or it would be freed twice. The device context
    // is not freed here; tests that ask for one delete it.
    if (pd_.hDevMode != nullptr) GlobalFree(pd_.hDevMode);
    if (pd_.hDevNames != nullptr) GlobalFree(pd_.hDevNames);
    printer_list_set_for_tests(nullptr);
    // The answerer holds a pointer to this fixture, so it must be gone before the fixture is.
    set_message_box_answerer(nullptr);
    DialogTest::TearDown();
  }

  HWND owner_ = nullptr;
  PRINTDLG pd_{};
  std::vector<std::string> boxes_;
};

TEST_F(PrintDialogTest, TheDefaultPrinterWithoutADialog) {
  // This flag needs both handles to be null on entry. The first call fills them in, which is why
  // the same record is refused when it is passed again further down.
  pd_.Flags = PD_RETURNDEFAULT;
  ASSERT_TRUE(PrintDlg(&pd_));
  const Names n = read_names(pd_.hDevNames);
  EXPECT_EQ(n.driver, "CUPS");
  EXPECT_EQ(n.device, "Office");
  EXPECT_EQ(n.output, "Office");
  EXPECT_EQ(n.is_default, DN_DEFAULTPRN);
  const DEVMODE dm = read_mode(pd_.hDevMode);
  EXPECT_STREQ(dm.dmDeviceName, "Office");
  EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(dm.dmColor, 2);
  // Blocks handed in with PD_RETURNDEFAULT are refused.
  EXPECT_FALSE(PrintDlg(&pd_));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
}

TEST_F(PrintDialogTest, APageRangeAndCopiesAreWrittenBack) {
  pd_.Flags = PD_RETURNDC | PD_NOSELECTION;
  // The step runs inside PrintDlg, once the dialog is active. Return goes last, since it closes
  // the dialog and everything typed must be in place by then.
  Script({[] {
    SetDlgItemText(active(), edt1, "2");
    SetDlgItemText(active(), edt2, "5");
    // The first two ids bound the group and the third is the button to check. Here rad3 stands for
    // a page range, and it comes back as PD_PAGENUMS.
    CheckRadioButton(active(), rad1, rad3, rad3);
    SetDlgItemText(active(), edt3, "3");
    CheckDlgButton(active(), chx2, BST_CHECKED);
    // PD_NOSELECTION is what greys the choice of printing the selection.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(active(), rad2)));
    tap(VK_RETURN);
  }});
  ASSERT_TRUE(PrintDlg(&pd_));
  EXPECT_EQ(pd_.nFromPage, 2);
  EXPECT_EQ(pd_.nToPage, 5);
  EXPECT_EQ(pd_.nCopies, 3);
  EXPECT_TRUE(pd_.Flags & PD_PAGENUMS);
  EXPECT_TRUE(pd_.Flags & PD_COLLATE);
  ASSERT_NE(pd_.hDC, nullptr);
  // A context asked for with PD_RETURNDC belongs to the caller, and TearDown does not delete it.
  DeleteDC(pd_.hDC);
  EXPECT_EQ(read_names(pd_.hDevNames).device, "Office");
}

TEST_F(PrintDialogTest, APageOutsideTheRangeIsRefusedAndTheDialogStays) {
  // The second step works on the same dialog, because the refusal leaves it open with its fields
  // as they were. The first page is still 4, so changing 11 to 9 gives 4 to 9, which lies within 1
  // to 10.
  Script({[] {
            SetDlgItemText(active(), edt1, "4");
            SetDlgItemText(active(), edt2, "11");
            CheckRadioButton(active(), rad1, rad3, rad3);
            tap(VK_RETURN);
          },
          [] {
            SetDlgItemText(active(), edt2, "9");
            tap(VK_RETURN);
          }});
  ASSERT_TRUE(PrintDlg(&pd_));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_THAT(boxes_[0], HasSubstr("from 1 to 10"));
  EXPECT_EQ(pd_.nToPage, 9);
}

TEST_F(PrintDialogTest, TheSetupButtonChangesThePrinterPaperAndOrientation) {
  std::string shown;
  // The three steps cross two dialogs: this one opens the set-up dialog from the print dialog, the
  // next runs in the set-up dialog, and the last runs in the print dialog again.
  Script({[] { SendMessage(active(), WM_COMMAND, MAKEWPARAM(psh1, BN_CLICKED), 0); },
          [] {
            // The set-up dialog: a specific printer, landscape, A4.
            HWND d = active();
            UpdateWindow(d);
            const std::string png = dialog_test::png_path("print_setup");
            EXPECT_TRUE(window_save_png(d, png.c_str()));
            CheckRadioButton(d, rad3, rad4, rad4);
            // A start index of -1 searches the list from its top, and the text given has to match
            // only the beginning of an entry.
            SendDlgItemMessage(d, cmb1, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>("PDF file"));
            CheckRadioButton(d, rad1, rad2, rad2);
            SendDlgItemMessage(d, cmb2, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>("A4"));
            tap(VK_RETURN);
          },
          [&] {
            char text[64];
            GetDlgItemText(active(), stc1, text, sizeof text);
            shown = text;
            tap(VK_RETURN);
          }});
  ASSERT_TRUE(PrintDlg(&pd_));
  EXPECT_EQ(shown, "PDF file");
  const Names n = read_names(pd_.hDevNames);
  EXPECT_EQ(n.driver, "PDF");
  EXPECT_EQ(n.output, "FILE:");
  // Office is the default in the fixture's list, so choosing the PDF printer leaves DN_DEFAULTPRN
  // out.
  EXPECT_EQ(n.is_default, 0);
  const DEVMODE dm = read_mode(pd_.hDevMode);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);
  // In tenths of a millimetre, so 210 mm. The width stays that of the upright sheet; landscape is
  // told by dmOrientation alone.
  EXPECT_EQ(dm.dmPaperWidth, 2100);
}

// A set-up hook in the manner of the program's: the PDF printer is taken out of the list at
// any notification of it, and the record reaches the hook at initialisation.
std::vector<std::string> hook_heard;
// Returns FALSE throughout, so the dialog still does its own work for each message the hook looks
// at.
INT_PTR setup_hook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    hook_heard.push_back("init " + std::to_string(reinterpret_cast<PRINTDLG*>(lparam)->lCustData));
  }
  // Only the control id in the low word is compared. The notification code in the high word is
  // ignored, so whichever notification comes first triggers the deletion.
  if (message == WM_COMMAND && LOWORD(wparam) == cmb1) {
    const LRESULT at = SendDlgItemMessage(dialog, cmb1, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>("PDF"));
    // CB_FINDSTRING gives CB_ERR, which is -1, when nothing matches. After the first deletion the
    // search fails, so "deleted" is recorded once however many notifications follow.
    if (at >= 0) {
      SendDlgItemMessage(dialog, cmb1, CB_DELETESTRING, static_cast<WPARAM>(at), 0);
      hook_heard.push_back("deleted");
    }
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) hook_heard.push_back("ok");
  return FALSE;
}

TEST_F(PrintDialogTest, PrintSetupWithAHookThatEditsThePrinterList) {
  // The hook is a plain function pointer and can capture nothing, so it records into a global that
  // has to be emptied before use.
  hook_heard.clear();
  pd_.Flags = PD_PRINTSETUP | PD_ENABLESETUPHOOK | PD_RETURNIC;
  pd_.lpfnSetupHook = setup_hook;
  pd_.lCustData = 5;
  int count = 0;
  Script({[&] {
    HWND d = active();
    CheckRadioButton(d, rad3, rad4, rad4);
    // The notification is sent by hand and SendMessage returns only after the hook has run, so the
    // count read next is already without the PDF printer: 3 - 1 = 2.
    SendMessage(d, WM_COMMAND, MAKEWPARAM(cmb1, CBN_DROPDOWN), 0);
    count = static_cast<int>(SendDlgItemMessage(d, cmb1, CB_GETCOUNT, 0, 0));
    SendDlgItemMessage(d, cmb1, CB_SETCURSEL, 1, 0);  // "Laser": by text, whatever was deleted
    tap(VK_RETURN);
  }});
  ASSERT_TRUE(PrintDlg(&pd_));
  EXPECT_EQ(count, 2);
  EXPECT_THAT(hook_heard, ElementsAre("init 5", "deleted", "ok"));
  EXPECT_EQ(read_names(pd_.hDevNames).device, "Laser");
  ASSERT_NE(pd_.hDC, nullptr);
  // PD_RETURNIC hands back an information context in the same field, and DeleteDC releases it too.
  DeleteDC(pd_.hDC);
}

TEST_F(PrintDialogTest, BlocksNamingAMissingOrTwoPrintersAreRefused) {
  pd_.hDevMode = mode_block("Nowhere");
  EXPECT_FALSE(PrintDlg(&pd_));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_PRINTERNOTFOUND);
  // Freed before the handle is overwritten, since TearDown sees only the last one stored.
  GlobalFree(pd_.hDevMode);
  pd_.hDevMode = mode_block("Laser");
  pd_.Flags = PD_RETURNDEFAULT;
  ASSERT_FALSE(PrintDlg(&pd_));
  pd_.Flags = PD_PRINTSETUP;
  // DEVNAMES of the default, DEVMODE of Laser.
  PRINTDLG def{};
  def.lStructSize = sizeof def;
  def.Flags = PD_RETURNDEFAULT;
  ASSERT_TRUE(PrintDlg(&def));
  // The names block passes to pd_, and TearDown frees it there. The mode block stays with def and
  // is freed on the next line.
  pd_.hDevNames = def.hDevNames;
  GlobalFree(def.hDevMode);
  // The names block says Office and the mode block says Laser, and neither is preferred over the
  // other.
  EXPECT_FALSE(PrintDlg(&pd_));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_DNDMMISMATCH);
  // A shallow copy that shares both handles with pd_, so its blocks must not be freed. They still
  // disagree, and getting the size error instead shows that the size is checked first.
  PRINTDLG small = pd_;
  small.lStructSize = 20;
  EXPECT_FALSE(PrintDlg(&small));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(PrintDialogTest, CancellingLeavesNoErrorAndNoBlocks) {
  Script({[] { tap(VK_ESCAPE); }});
  EXPECT_FALSE(PrintDlg(&pd_));
  // FALSE together with an extended error of 0 is how a caller tells cancelling from failure.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(pd_.hDevMode, nullptr);
}

TEST_F(PrintDialogTest, ThePdfPrintersContextPrintsAPage) {
  // With the PDF printer alone in the list it is also the default, so Return is enough to choose
  // it.
  PrinterList list{{"PDF file"}, "PDF file"};
  printer_list_set_for_tests(&list);
  pd_.Flags = PD_RETURNDC;
  std::string png;
  Script({[&] {
    png = dialog_test::png_path("print_dialog");
    UpdateWindow(active());
    EXPECT_TRUE(window_save_png(active(), png.c_str()));
    tap(VK_RETURN);
  }});
  ASSERT_TRUE(PrintDlg(&pd_));
  // The process id keeps test processes running side by side from writing the same file.
  const std::string out =
      (std::filesystem::temp_directory_path() / ("gvx_print_" + std::to_string(getpid()) + ".pdf"))
          .string();
  DOCINFO doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "test";
  doc.lpszOutput = out.c_str();
  ASSERT_GT(StartDoc(pd_.hDC, &doc), 0);
  StartPage(pd_.hDC);
  Rectangle(pd_.hDC, 100, 100, 400, 400);
  EndPage(pd_.hDC);
  // The document must be ended before the file is read back, so that its output has been finished.
  EndDoc(pd_.hDC);
  DeleteDC(pd_.hDC);
  std::ifstream in(out, std::ios::binary);
  // Starts as five zero bytes. If the file is absent the read changes nothing and the comparison
  // fails.
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  std::filesystem::remove(out);
}

// Takes the printers, owner window and recorded boxes from the print fixture and adds the page
// set-up record, whose blocks it frees itself.
class PageSetupTest : public PrintDialogTest {
 protected:
  void SetUp() override {
    PrintDialogTest::SetUp();
    psd_.lStructSize = sizeof psd_;
    psd_.hwndOwner = owner_;
  }
  void TearDown() override {
    if (psd_.hDevMode != nullptr) GlobalFree(psd_.hDevMode);
    if (psd_.hDevNames != nullptr) GlobalFree(psd_.hDevNames);
    PrintDialogTest::TearDown();
  }
  PAGESETUPDLG psd_{};
};

TEST_F(PageSetupTest, MarginsAndPaperInThousandthsOfAnInch) {
  psd_.Flags = PSD_INTHOUSANDTHSOFINCHES | PSD_MARGINS;
  // PSD_MARGINS makes the dialog start from these values. In thousandths of an inch 500 shows as
  // "0.5", and the "1.25" typed later comes back as 1250.
  psd_.rtMargin = RECT{500, 750, 500, 750};
  std::string left;
  Script({[&] {
    HWND d = active();
    char text[16];
    GetDlgItemText(d, edt4, text, sizeof text);
    left = text;
    SetDlgItemText(d, edt4, "1.25");
    SendDlgItemMessage(d, cmb2, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>("A4"));
    CheckRadioButton(d, rad1, rad2, rad2);
    const std::string png = dialog_test::png_path("page_setup");
    // CB_SELECTSTRING sends no notification, so the change is announced by hand, as a user's
    // choice would be, before the picture is taken.
    SendMessage(d, WM_COMMAND, MAKEWPARAM(cmb2, CBN_SELCHANGE), 0);
    UpdateWindow(d);
    EXPECT_TRUE(window_save_png(d, png.c_str()));
    tap(VK_RETURN);
  }});
  ASSERT_TRUE(PageSetupDlg(&psd_));
  EXPECT_EQ(left, "0.5");
  EXPECT_EQ(psd_.rtMargin.left, 1250);
  EXPECT_EQ(psd_.rtMargin.top, 750);
  // 297 mm / 25.4 = 11.693 inches and 210 mm / 25.4 = 8.268 inches. The sides are swapped for
  // landscape, unlike the paper width in DEVMODE.
  EXPECT_EQ(psd_.ptPaperSize.x, 11693);  // A4 in landscape
  EXPECT_EQ(psd_.ptPaperSize.y, 8268);
  const DEVMODE dm = read_mode(psd_.hDevMode);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);
}

TEST_F(PageSetupTest, BadMarginsAreRefusedAndMinimumsKept) {
  psd_.Flags = PSD_INHUNDREDTHSOFMILLIMETERS | PSD_MINMARGINS;
  // The unit is a hundredth of a millimetre, so 500 is 5 mm, while the fields are typed in whole
  // millimetres: "2" means 200 and "10" means 1000.
  psd_.rtMinMargin = RECT{500, 500, 500, 500};
  Script({[] {
            SetDlgItemText(active(), edt4, "abc");
            tap(VK_RETURN);
          },
          [] {
            SetDlgItemText(active(), edt4, "2");  // 2 mm: below the 5 mm minimum
            tap(VK_RETURN);
          },
          [] {
            // 300 mm is 30000, wider than the 21590 of the sheet, so nothing would be left between
            // the margins.
            SetDlgItemText(active(), edt6, "300");  // more than the paper
            tap(VK_RETURN);
          },
          [] {
            SetDlgItemText(active(), edt6, "10");
            tap(VK_RETURN);
          }});
  ASSERT_TRUE(PageSetupDlg(&psd_));
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_THAT(boxes_[0], HasSubstr("not a number"));
  EXPECT_THAT(boxes_[1], HasSubstr("smaller than the printer allows"));
  EXPECT_THAT(boxes_[2], HasSubstr("no room"));
  // No step types a left margin after the refused "2", so the dialog itself raised it to the 5 mm
  // minimum. The later complaint about room, not about the minimum, agrees with that.
  EXPECT_EQ(psd_.rtMargin.left, 500);
  EXPECT_EQ(psd_.rtMargin.right, 1000);
  EXPECT_EQ(psd_.ptPaperSize.x, 21590);  // Letter in hundredths of a millimetre
}

TEST_F(PageSetupTest, TheDefaultWithoutADialog) {
  // No Script is queued, since this flag must fill in the record without opening a dialog. Letter
  // is 8.5 by 11 inches, hence 8500 and 11000.
  psd_.Flags = PSD_RETURNDEFAULT | PSD_INTHOUSANDTHSOFINCHES;
  ASSERT_TRUE(PageSetupDlg(&psd_));
  EXPECT_EQ(psd_.ptPaperSize.x, 8500);
  EXPECT_EQ(psd_.ptPaperSize.y, 11000);
  EXPECT_EQ(read_names(psd_.hDevNames).device, "Office");
}

}  // namespace
