#include "app/scrapbook/viewer/pic_print.h"

#include "app/scrapbook/attach_draw.h"
#include "platform/win/common_dialog_print.h"
#include "platform/win/dc.h"
#include "platform/win/global_memory.h"
#include "platform/win/printer.h"

bool PicPrint_ToDC(HDC printer, const PicImage* picture, const char* document) {
  if (printer == nullptr || Pic_IsEmpty(picture)) return false;
  DOCINFO doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = document;
  if (StartDoc(printer, &doc) <= 0) return false;
  bool printed = false;
  if (StartPage(printer) > 0) {
    const RECT page{0, 0, GetDeviceCaps(printer, HORZRES), GetDeviceCaps(printer, VERTRES)};
    RECT fitted{};
    Rect_FitKeepAspect(&page, picture->width, picture->height, &fitted, 0);
    printed = OTImg_PaintBitmap(printer, &fitted, picture, 1, 0, picture->height, nullptr) ==
              ImgResult::kOk;
    EndPage(printer);
  }
  EndDoc(printer);
  return printed;
}

bool PicPrint_Picture(HWND owner, const PicImage* picture) {
  if (Pic_IsEmpty(picture)) return false;
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
  if (!PrintDlg(&pd) || pd.hDC == nullptr) return false;
  const bool printed = PicPrint_ToDC(pd.hDC, picture, "Picture");
  DeleteDC(pd.hDC);
  if (pd.hDevMode != nullptr) GlobalFree(pd.hDevMode);
  if (pd.hDevNames != nullptr) GlobalFree(pd.hDevNames);
  return printed;
}
