/*
 * Registers the scrapbook's window classes, then its view kinds and dialogs, and reads the object
 * limit last, so that one start call readies everything. The stop call takes the view kinds away
 * before the window classes.
 */
#include "app/scrapbook/view/scrap_start.h"

#include "app/scrapbook/view/pic_page.h"
#include "app/scrapbook/view/scrap_cell.h"
#include "app/scrapbook/view/scrap_dialogs.h"
#include "app/scrapbook/view/scrap_info.h"
#include "app/scrapbook/view/scrap_view.h"
#include "app/scrapbook/view/slide_show.h"

void ScrapView_Start() {
  AttachCtl_RegisterClass();
  Scrapbook_RegisterClass();
  ScrapInfo_RegisterClass();
  Scrapbook_RegisterKind();
  PicPage_RegisterKind();
  SlideShow_RegisterKind();
  ScrapDialogs_Register();
  Scrap_ReadMaxObjects();
}

void ScrapView_Stop() {
  Scrapbook_UnregisterKind();
  PicPage_UnregisterKind();
  SlideShow_UnregisterKind();
  ScrapInfo_UnregisterClass();
  Scrapbook_UnregisterClasses();
}
