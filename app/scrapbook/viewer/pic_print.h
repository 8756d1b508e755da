// One picture printed on one page at a chosen size: the picture view (kind 60), which lives
// only off screen while it prints, and the "Print Picture" dialog (GVXDlgPrintPicture), where
// the user picks the printed size as 10-100 % of the largest size that fits the page, shown in
// inches or centimetres. The picture is printed from the page's top-left corner, fitted into the
// chosen rectangle keeping its aspect, with the viewer's caption below it (1/8 inch apart). A
// caption too tall for the page leaves no room for the picture: only the caption prints.
#pragma once

#include <cstdint>
#include <string>

#include "app/scrapbook/pic_image.h"
#include "app/views/boxes/box_format.h"
#include "app/views/window/view_state.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;

constexpr std::uint16_t kPicViewTag = 0x5049;
constexpr std::uint16_t kPrintPictureTag = 0x4449;
// The dialog's controls.
constexpr int kPrintPicturePercent = 1001;
constexpr int kPrintPictureSpin = 1002;
constexpr int kPrintPictureHeight = 1003;
constexpr int kPrintPictureWidth = 1004;
constexpr int kPrintPictureMin = 10;
constexpr int kPrintPictureMax = 100;
// Room between the picture's area and the caption: 1/8 inch.
constexpr std::int32_t kPrintPictureGap = 300;

struct PicViewView {
  ViewState head;
  std::uint16_t tag;
  HWND window;
  std::uint16_t size;
  FrameDoc* owner;
  const PicImage* picture;
  BoxFormat box;
  char caption[512];
  std::uint16_t caption_length;
  RECT printed;  // 1/2400 inch from the page's top-left corner
};

struct PrintPictureRequest {
  std::uint16_t size;
  std::uint16_t tag;
  HWND dialog;
  std::uint32_t metric;
  const PicImage* picture;
  RECT* printed;
  std::uint16_t max_percent;
  std::int32_t dpi_x, dpi_y;
  std::int32_t page_width, page_height;  // screen pixels
  std::int32_t fitted_height, fitted_width;
};

// The fitted size at 100 % of a picture of pw x ph pixels on a page of wp x hp pixels.
void PrintPicture_Fit(std::int32_t wp, std::int32_t hp, std::int32_t pw, std::int32_t ph,
                      std::int32_t* fitted_width, std::int32_t* fitted_height);
// The two size texts (height, width) for a percentage.
std::string PrintPicture_SizeText(double inches, bool metric, bool height);

void PicView_InitState(PicViewView* record, FrameDoc* owner);
HWND PicView_Create(PicViewView* record, const PicImage* picture);
void PicView_SetCaption(PicViewView* record, const char* caption);
// 1 after OK, 0 after Cancel.
int PrintPicture_Box(HWND owner, PicViewView* record, const PicImage* picture);
// 1 when printing ran or was cancelled, 0 after an error of level 4 or below (the file's step
// rolled back). context: the view shown behind the viewer, rebuilt afterwards (or none).
int PicView_PrintPicture(HWND owner, ViewState* context, PicViewView* record,
                         const PicImage* picture);

// The chosen size of a picture at `percent` of its fit on the record's page: the printed
// rectangle the dialog's OK leaves.
void PicView_SetPercent(PicViewView* record, const PicImage* picture, int percent);
// The attachment's picture at the largest size that fits the page, with its caption, written as
// PDF (famtool render); 1 when the file was written.
int PicView_ExportAttachment(FrameDoc* doc, std::uint32_t attachment, const char* path);
// The first picture of an individual's scrapbook (position 10 on); 0 when it has none.
std::uint32_t PicView_FirstScrapbookPicture(FamilyFile* file, std::uint32_t individual);

// The picture viewer's Print: the shown picture with its caption (the viewer's status text, or
// else the attachment's caption), on the main window's document when there is one.
bool PicPrint_Picture(HWND owner, const PicImage* picture, FamilyFile* file,
                      std::uint32_t attachment, const std::string& status);
