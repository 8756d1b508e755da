// The picture viewer and editor dialogs: "View Picture" shows one picture, or pages through the
// pictures of a source, and can print and delete them; "Edit Picture" rotates, crops, mirrors,
// flips, clears red eyes and adjusts brightness, contrast and saturation of a picture; the
// "Contrast" dialog of an attachment's picture and the "Red Eye Removal" dialog. Pictures are
// shown by the image viewer control (img_vwr.h).
//
// The editor works on the caller's picture: rotations, crops, mirror, flip and red eye change
// it at once, the sliders only on OK. Callers store the picture only when bit 0 of the result
// is clear; after Cancel they discard it (reload the stored one), so nothing stored changes.
#pragma once

#include <cstdint>

#include "app/scrapbook/pic_image.h"
#include "platform/win/gdi_types.h"

struct FamilyFile;
struct MapCrop;

// Result flags of the editor.
constexpr unsigned kPicEditCancelled = 0x01;
constexpr unsigned kPicEditChanged = 0x02;

// The viewer on a given picture (no browsing, no Print or Delete). The caller keeps the picture.
int Pic_View(HWND owner, PicImage* picture);
// The viewer on an attachment's stored picture; with browse the pictures of the source whose
// image list holds it are paged through (see Pic_ViewSource). context is not used.
int Pic_ViewAttachment(HWND owner, FamilyFile* file, void* context, std::uint32_t attachment,
                       int browse, int given);
// The viewer paging through a source's image list, starting on its first picture; Delete takes
// the shown picture out of the list (*chain follows the list: 0 once it is empty). The caller
// stores *chain in the list's holder, in its own undo step: the viewer commits nothing.
int Pic_ViewSource(HWND owner, FamilyFile* file, std::uint32_t source, std::uint32_t* chain,
                   const char* title);

// The editor on the caller's picture; contrast (-100..100) is the attachment's, applied to what
// is shown only. Result: kPicEdit* flags.
unsigned Pic_Edit(HWND owner, PicImage* picture, int contrast);

// The contrast dialog on an object's stored picture: the new value (the old one after Cancel or
// an error; 0 without an object). The window is repainted when the value changed.
int Pic_AdjustContrast(HWND window, FamilyFile* file, FileId id, int contrast);
// The contrast verb of a picture attachment: the dialog on its stored picture, the new value
// set on every sharer in undo step 46; 1 when it changed.
int Attch_EditContrast(FamilyFile* file, std::uint32_t attachment, HWND window);
// The contrast dialog on a picture: the new value after OK, the old one after Cancel.
int Contrast_Box(HWND owner, PicImage* picture, int contrast);
// The red-eye dialog over the editor's display copy and its elliptic selection: true on OK with
// the colour (0x00BBGGRR), threshold and lightness chosen.
bool RedEye_Box(HWND owner, PicImage* display, const RECT* selection, std::uint32_t* colour,
                int* threshold, int* lightness);

// Start-up: the image viewer control, the contrast preview and the red-eye preview classes.
void PicViewer_RegisterClasses();

// The dialogs' own entries, which the calls above go through: the viewer on a given picture or
// an attachment, the editor, and the contrast preview's class.
int ImgView_Show(HWND owner, FamilyFile* file, std::uint32_t attachment, PicImage* picture,
                 int browse, int picture_given);
// With a map crop record the dialog runs in map mode (map_crop.h).
unsigned ImgEdit_Run(HWND owner, PicImage* picture, int contrast, MapCrop* crop = nullptr);
void PaintImg_RegisterClass();
