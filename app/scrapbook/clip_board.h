// Pictures and embedded objects through the clipboard.
//
// Copying puts a hidden copy of the attachment on the family file's clipboard slot (a new
// member of the attachment's ring, so it shares the object) and announces the private format,
// plus a packed DIB for pictures, both rendered only when another program asks (the main window
// hands WM_RENDERFORMAT to Ole_RenderClipboard). Pasting takes the best row of the paste table
// that the clipboard offers: this family file's own object joins its ring again; another file's
// or another program's picture arrives as a new type-7 picture. Pictures from other programs
// come as a packed DIB, a BMP file or a PNG or JPEG file, each decoded within the imaging
// layer's bounds (451 beyond them).
//
// Warnings (string ids): 191 the clipboard data is unavailable, 192 nothing acceptable on the
// clipboard, 193 the clipboard changed during Paste Special, 194 the clipboard cannot be read,
// 227 the clipboard's object will be lost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"

using HANDLE = void*;
struct FamilyFile;

constexpr unsigned kStrClipUnavailable = 191;
constexpr unsigned kStrClipNothing = 192;
constexpr unsigned kStrClipChanged = 193;
constexpr unsigned kStrClipUnreadable = 194;
constexpr unsigned kStrClipObjectLost = 227;
// The private format's name and the paste table's texts. String tables hold 16-bit ids, so the
// texts numbered 700160-700169 elsewhere live at 60160-60169.
constexpr unsigned kStrPrivateFormat = 60160;
constexpr unsigned kStrPasteNames = 60161;  // display name, result text of each row from here
constexpr unsigned kStrPasteObjectOfType = 1706;
constexpr unsigned kStrPasteObject = 1707;

// Undo operations of Paste and Paste Special: the attachment they make takes its size inside
// their step.
constexpr int kUndoOpPaste = 40;
constexpr int kUndoOpPasteSpecial = 39;

// What the clipboard or a drag offers, by clipboard format.
class ClipDataObject {
 public:
  virtual ~ClipDataObject() = default;
  virtual bool Offers(UINT format) const = 0;
  // A copy of the format's data. For CF_DIB *actual says what came: CF_DIB for a packed DIB,
  // else the registered format of a picture file ("image/png", "image/bmp" and the like).
  virtual bool GetData(UINT format, std::string* bytes, UINT* actual) = 0;
};

// One row of the paste table.
struct PasteEntry {
  UINT format = 0;
  DWORD aspect = 1;  // content
  DWORD medium = 0;  // TYMED_* of the row
  std::string display_name;
  std::string result_text;
  DWORD flags = 1;  // paste; 2: icon allowed
};
constexpr int kPasteEntryCount = 5;
constexpr int kPasteRowPrivate = 0;
constexpr int kPasteRowEmbedded = 1;
constexpr int kPasteRowMetafile = 2;
constexpr int kPasteRowDib = 3;
constexpr int kPasteRowBitmap = 4;

// Start-up (through Obj_Initialize) and shutdown.
void Ole_InitClipboardFormats();
void Ole_FreePasteEntries();
const std::vector<PasteEntry>& Ole_PasteTable();
UINT Ole_PrivateFormat();

// The clipboard's data object (OleGetClipboard); never null.
std::unique_ptr<ClipDataObject> Ole_GetClipboard();

int Ole_PutObjectOnClipboard(FamilyFile* file, std::uint32_t attachment);
HANDLE Ole_RenderClipboard(UINT format);
void Obj_ResetGlobals();
std::uint32_t Ole_Paste(FamilyFile* file, std::uint32_t attachment);
std::uint32_t Ole_PasteSpecial(FamilyFile* file, std::uint32_t attachment, HWND owner);
std::uint32_t Ole_PasteEntry(FamilyFile* file, std::uint32_t attachment, ClipDataObject* data,
                             int row);
std::uint32_t Ole_PasteFromData(FamilyFile* file, std::uint32_t attachment, ClipDataObject* data,
                                int row, bool as_icon, HGLOBAL icon);
int Ole_FindPasteEntry(const ClipDataObject* data);
// 1 and the Paste item's text, or 0 when nothing acceptable is on the clipboard.
int Ole_GetPasteName(std::string* text);
bool Ole_IsEmbeddingFormat(UINT format);
bool Ole_OwnsClipboardObject(FamilyFile* file);
void Ole_ReleaseClipboard(FamilyFile* file, bool announce_again);
int Ole_ConfirmClipboardLoss(FamilyFile* file, bool keep, bool ask);
void Obj_FlushClipboard(FamilyFile* file);
// The family file closes: when the clipboard offers its object, the clipboard is emptied.
void Ole_ForgetFile(FamilyFile* file);

// Paste (or Paste Special) as a new item at the end of the individual's scrapbook, the place
// Insert Object uses; the new attachment, 0 when nothing was pasted.
std::uint32_t Clip_PasteIntoScrapbook(FamilyFile* file, std::uint32_t individual, bool special,
                                      HWND window);
// Links a new attachment as the last item of the individual's scrapbook.
void Clip_AddToScrapbook(FamilyFile* file, std::uint32_t individual, std::uint32_t attachment);
// At exit, while the family file is still open: the picture the clipboard offers is rendered
// and handed to the desktop's clipboard manager, so that it outlives the program.
bool Ole_HandOverAtExit();

// The family file and attachment the program offers now (null and 0 when none).
FamilyFile* Ole_ClipboardSourceFile();
std::uint32_t Ole_ClipboardSourceAttachment();
