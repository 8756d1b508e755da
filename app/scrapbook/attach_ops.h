// Operations on single attachments that the views, the pictures and the embedded objects share:
// opening an attachment by a verb, the sizes of a ring, giving an attachment an object, taking
// an attachment out of the ring of those sharing its object, replacing its picture, inserting
// an embedded object from a file, a size-bounded copy of a picture, and a packed-DIB painter.
//
// Verbs of Attch_DoVerb: 0 or more an object's own verb; -1 show; -2 edit; -101 replace; -103
// contrast; -100 and -102 "Not implemented yet!". A read-only family file runs no verb that
// changes data.
#pragma once

#include <cstdint>

#include "app/scrapbook/pic_image.h"
#include "platform/win/gdi_types.h"

struct FamilyFile;

constexpr int kAttchVerbShow = -1;
constexpr int kAttchVerbEdit = -2;
constexpr int kAttchVerbNotYet = -100;
constexpr int kAttchVerbReplace = -101;
constexpr int kAttchVerbNotYet2 = -102;
constexpr int kAttchVerbContrast = -103;

constexpr std::uint16_t kAttchTypeObject = 1;

// The verb of a command: 141 -103, 142 -2, 143 -1, 144 -101, 145 -102, 160-199 the object's
// verb (command - 160); other commands none (false).
bool Attch_VerbOfCommand(unsigned command, int* verb);

// The picture verbs answered by the dialogs above this layer (the picture viewer, the editor
// with the new-picture choice, the contrast dialog), filled at the program's start; an empty
// entry does nothing.
struct AttchPictureDialogs {
  int (*view)(HWND owner, FamilyFile* file, void* context, std::uint32_t attachment, int b,
              int c) = nullptr;
  int (*edit)(FamilyFile* file, std::uint32_t attachment, HWND window, int edit) = nullptr;
  int (*contrast)(FamilyFile* file, std::uint32_t attachment, HWND window) = nullptr;
  // The viewer on a picture the caller keeps (an embedded object that is only a picture).
  int (*viewPicture)(HWND owner, PicImage* picture) = nullptr;
};
AttchPictureDialogs& Attch_PictureDialogs();

// 1 when a picture was changed, else 0. Pictures: 0 and -1 show the picture in the viewer, -2
// edits it, -101 replaces it, -103 its contrast; on a read-only file every verb shows it.
int Attch_DoVerb(FamilyFile* file, std::uint32_t attachment, void* viewer, HWND window,
                 const RECT* rect, int verb, int b, int c);
// Sets the size on every member of the ring; with own_step inside its own undo step (not after a
// paste that just made the attachment).
void Attch_SetSizeOnRing(FamilyFile* file, std::uint32_t attachment, std::int32_t width,
                         std::int32_t height, int own_step);
// The attachment that now carries a new object of the type (a new one without owner when none
// is given or the given one already has a type).
std::uint32_t Attch_PrepareObject(FamilyFile* file, std::uint32_t attachment, std::uint16_t type);
// Takes the attachment out of its ring. With ask, message 224: any answer but No lets the change
// apply to every sharer (nothing happens). With copy the attachment keeps the object and the
// others get a copy; without, the attachment is left without object.
void Attch_Unshare(FamilyFile* file, std::uint32_t attachment, HWND window, int ask, int undo_step,
                   int copy);
// Stores the picture as the attachment's new object (after unsharing it) and gives the old
// FILEID up.
void Attch_ReplacePicture(FamilyFile* file, std::uint32_t attachment, std::uint16_t type,
                          HWND window, const PicImage* picture);
std::uint32_t Attch_NewWithCaption(FamilyFile* file, const char* text);
bool Attch_IsPicture(FamilyFile* file, std::uint32_t attachment);
// The size a picture of width x height is made to fit within the bounds: unchanged when it fits,
// else the side whose ratio is smaller becomes its bound and the other is scaled by that ratio
// (truncated).
void Attch_FitSize(std::uint32_t width, std::uint32_t height, std::uint32_t max_width,
                   std::uint32_t max_height, std::uint32_t* out_width, std::uint32_t* out_height);
// Writes the picture, made to fit within the bounds, to the path; 1 when written.
int Attch_StoreFittedPicture(FamilyFile* file, std::uint32_t attachment, HWND window,
                             const char* path, std::uint32_t max_width, std::uint32_t max_height);

// The Insert Object dialog: an object made from a file the user chooses. The attachment of the
// new object, 0 when cancelled or refused. The file name, when given, stands for the choice.
std::uint32_t Obj_InsertObjectDialog(FamilyFile* file, std::uint32_t attachment, HWND owner,
                                     const char* chosen = nullptr);

// Packed DIBs: the colour count and the table's entry size of a header, and painting one at
// (x, y) with its own palette; the scan lines painted.
std::uint32_t DIB_ColorCount(const BITMAPINFOHEADER* header);
std::uint32_t DIB_ColorTableSize(const BITMAPINFOHEADER* header);
int DIB_PaintPacked(HDC dc, HGLOBAL dib, int x, int y);
