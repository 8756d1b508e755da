// Pictures brought into the family file from picture files: the picture open dialog (the system's
// open dialog with the program's part below it: a preview, a viewer button, the compression
// choice and the file finder), the preview control both picture dialogs hold, and storing a
// loaded picture as a new attachment or as the new picture of an existing one.
//
// The dialog's state lives in the first window word of a hidden, disabled control (id 203, class
// GVXClassInsPixCtrl) in the program's part, because the system dialog's own window words are
// its own. Settings kept in style set 13 of the family file: the file type chosen last
// (kStyleKeyPicturesShown, 0-based) and "Preview Picture" (kStyleKeyPicPreview).
//
// Numbered errors: 451 a file that is not a picture, lies about its size or is too large (shown,
// the dialog stays and nothing is inserted); 439 a file that cannot be previewed; errors below
// level 5 end an insertion with nothing stored and its undo step rolled back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/names/style_set.h"
#include "app/scrapbook/pic_image.h"
#include "app/store/style_keys.h"
#include "platform/win/types.h"

struct FamilyFile;
struct MapImage;
struct OPENFILENAME;

constexpr std::uint16_t kInsPixTag = 0x5049;

// Controls of the program's part of the picture dialogs.
constexpr int kInsPixPreviewBox = 202;  // "&Preview Picture"
constexpr int kInsPixControl = 203;     // the hidden state holder
constexpr int kInsPixView = 204;        // "&View..."
constexpr int kInsPixCompress = 205;    // "&Compression..."
constexpr int kInsPixPreview = 210;     // the preview control
constexpr int kInsPixFindFile = 999;    // "&Find file..."
constexpr int kInsPixHelp = 7500;
constexpr int kInsPixHelpContext = 7501;

// Undo steps.
constexpr int kUndoOpInsertPicture = 41;
constexpr int kUndoOpReplacePicture = 44;
constexpr int kUndoOpScanPicture = 80;
constexpr int kUndoOpInsertScrapPicture = 89;

constexpr std::int32_t kErrPicNoPreview = 439;

// File-type indexes of the open dialog: 0 BMP ... 7 WMF; 8 and 9 name no single type.
constexpr int kPicTypeAllPictures = 8;
constexpr int kPicTypeAllFiles = 9;

struct InsPixState {
  FamilyFile* file = nullptr;
  std::uint16_t tag = kInsPixTag;
  HWND control = nullptr;
  OPENFILENAME* request = nullptr;
  std::uint16_t compression = 2;
  PicImage picture;
  // Replace mode while the dialog starts, then the editor-open flag: while set, name changes
  // are ignored and the preview paints no memory image.
  std::int32_t replaceOrEditing = 0;
  char lastPreviewed[256] = {};
  std::int32_t initialised = 0;
  std::int32_t fileGone = 0;
  // The picture is the preview, decoded at the control's size: OK decodes the file whole.
  std::int32_t previewOnly = 0;
  StyleSet styleSet = 0;
  std::uint16_t typeIndex = 0;
  std::int32_t foundByFinder = 0;
  std::int32_t preview = 0;
  std::int32_t hideCaptionOption = 0;
  std::int32_t showCaption = 0;
  std::int32_t includeObjects = 0;
  void* map = nullptr;
  std::uint32_t individual = 0;
  std::uint32_t selected = 0;
  HWND owner = nullptr;
};

// The default extension of a file-type index, as the label table has it ("BMP" for 8, 9 and any
// other).
const char* PicOpen_DefaultExtension(int type_index);
// A name the user typed, completed as the dialog completes it: a name with an extension stays;
// otherwise the chosen type's extension is added, and for the types 8 and 9 the extensions of
// indexes 0 to 8 are tried in turn, the first under which a file exists kept (lower case first,
// as files here are usually named). With none, the name ends in the type's default extension.
std::string PicOpen_CompleteName(const std::string& name, int type_index);
// The source file name stored with an attachment's picture, when it is a plain path of this
// system (absolute, with no control characters), read within its 260 characters; else empty.
std::string PicOpen_StoredFileName(FamilyFile* file, std::uint32_t attachment);

// Runs the picture open dialog and inserts the chosen picture (replacing the attachment's
// picture in replace mode). The attachment holding it; the given attachment when nothing was
// inserted; 0 after a cleared error.
std::uint32_t PicDlg_OpenFile(FamilyFile* file, std::uint32_t attachment, HWND owner, int replace);
// The same dialog in map mode (the Map view's background picture): a map picture is chosen (any
// picture the map layer reads, FlashPix maps with their own levels), nothing is inserted and the
// given attachment returned; the chosen file's name ends in the map record. A map on a CD is
// copied into the user's maps folder first (PicOpen_CopyMapFromCd). After Cancel the map record
// keeps its name.
std::uint32_t PicDlg_OpenMapFile(FamilyFile* file, std::uint32_t attachment, HWND owner,
                                 int replace, MapImage* map, const char* initial_folder);
// The map mode for a map file's name alone (the Map format's Browse): starts in the folder of
// `path`; true after OK with the chosen file (a map from a CD already copied into the maps
// folder) in `path`, which is left as it was after Cancel or for a name that does not fit.
bool PicDlg_ChooseMapFile(HWND owner, FamilyFile* file, char* path, std::size_t size);
// The folder maps from a CD are kept in: "genvora/MAPS/" of the user's XDG data folder (the
// program folder is read-only); empty when no data folder is known.
std::string PicOpen_MapsFolder();
// When the map record names a file on a CD drive, copies it into the maps folder under its own
// name (unless a file of that name is there already) and names the copy in the record; while the
// disk lacks the file's size and 500,000 bytes, error 530 asks for room (Retry). False when the
// copy failed (the record unchanged); true otherwise.
bool PicOpen_CopyMapFromCd(HWND owner, MapImage* map);
// Stores a loaded picture. Replace: the attachment's picture gives way to this one (undo step
// 44); otherwise a new attachment without an owner, or the given attachment when it has no type
// yet (undo step 41). Its ATTCHDATA names the file and the compression level. 0 after a cleared
// error (the undo step rolled back).
std::uint32_t Picture_InsertFromFile(FamilyFile* file, std::uint32_t attachment, const char* name,
                                     HWND owner, int replace, const PicImage* picture,
                                     unsigned compression, int undo);
// Loads the named file and stores it as Picture_InsertFromFile does, with no undo step of its
// own; 0 (the error shown) when it is no picture.
std::uint32_t Picture_InsertFileByName(FamilyFile* file, const char* name, HWND owner,
                                       unsigned compression);

// The preview control class (start-up).
void InsPix_RegisterClass();
// The state a dialog's control 203 holds, or null.
InsPixState* InsPix_State(HWND dialog);
// Binds the state to the dialog's control 203.
void InsPix_Bind(HWND dialog, InsPixState* state);
