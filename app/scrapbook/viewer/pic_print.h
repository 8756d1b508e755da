// One picture printed on one page, as large as the printable area allows keeping its aspect.
#pragma once

#include "app/scrapbook/pic_image.h"
#include "platform/win/gdi_types.h"

// Asks for the printer (the print dialog) and prints; false when cancelled or nothing printed.
bool PicPrint_Picture(HWND owner, const PicImage* picture);
// The same on a printer context the caller has: true when the page was printed.
bool PicPrint_ToDC(HDC printer, const PicImage* picture, const char* document);
