/*
 * Carries out the operations on one attachment and, where needed, on the whole ring of attachments
 * that share its stored object. Each attachment names its object by a FILEID and links to the next
 * sharer, so changes to a size, type or FILEID go round the ring to keep the sharers alike.
 * Replacing a picture first settles whether the attachment leaves its ring, then stores the new
 * object and repoints whichever members remain. Inserting an object prepares the attachment before
 * the object is made for it. The packed-DIB functions at the end stand apart and touch no family
 * file.
 */
#include "app/scrapbook/attach_ops.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/scrapbook/attach_data.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/obj_storage.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/dib.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/paint.h"
#include "platform/win/palette.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"

namespace {

// Calls fn once for each member, starting with the attachment itself, so a ring of one still gets
// its call. The attachment must not be 0. A link of 0 ends the walk as well as the return to the
// start.
template <typename Fn>
void for_ring(FamilyFile* file, std::uint32_t attachment, Fn fn) {
  std::uint32_t a = attachment;
  // A ring is bounded by the blocks there are; a broken one raises 523 in the store.
  do {
    // The successor is read before fn runs, so the walk does not depend on what fn does to the
    // current member.
    const std::uint32_t next = Attch_GetRingNext(file, a, ATTCH_OBJ_OTHER);
    fn(a);
    a = next;
  } while (a != attachment && a != 0);
}

std::uint32_t ring_size(FamilyFile* file, std::uint32_t attachment) {
  std::uint32_t n = 0;
  for_ring(file, attachment, [&](std::uint32_t) { ++n; });
  return n;
}

}  // namespace

// On false, *verb is left unset, so callers must test the result before using it.
bool Attch_VerbOfCommand(unsigned command, int* verb) {
  switch (command) {
    case 141:
      *verb = kAttchVerbContrast;
      return true;
    case 142:
      *verb = kAttchVerbEdit;
      return true;
    case 143:
      *verb = kAttchVerbShow;
      return true;
    case 144:
      *verb = kAttchVerbReplace;
      return true;
    case 145:
      *verb = kAttchVerbNotYet2;
      return true;
    default:
      // The object's own verbs count from 0: command 160 gives verb 0, 163 gives 3 and 199 gives
      // 39.
      if (command >= 160 && command <= 199) {
        *verb = static_cast<int>(command) - 160;
        return true;
      }
      return false;
  }
}

// The two unimplemented verbs are answered first, even without a file or attachment. Embedded
// objects then go to their site and always yield 0; pictures go to the registered dialogs, and
// only edit, replace and contrast can return anything but 0.
int Attch_DoVerb(FamilyFile* file, std::uint32_t attachment, void* viewer, HWND window,
                 const RECT* rect, int verb, int b, int c) {
  if (verb == kAttchVerbNotYet || verb == kAttchVerbNotYet2) {
    MsgBox_NotImplemented(window);
    return 0;
  }
  if (file == nullptr || attachment == 0) return 0;
  const std::uint16_t type = Attch_GetType(file, attachment, ATTCH_TYPE);
  if (type == kAttchTypeObject) {
    // An object's verbs may change it: none runs on a read-only file.
    if (DB_IsReadOnly(file)) return 0;
    const FileId id = Attch_GetObj(file, attachment, ATTCH_OBJ);
    if (id == 0) return 0;
    ObjSite* site = ObjSite_Acquire(file, id, attachment);
    if (site != nullptr) {
      Undo_Begin(file, 0);
      ObjSite_DoVerb(site, verb, nullptr, 1, 0, window, rect, 0);
      // Pairs with ObjSite_Acquire above; every successful acquire needs this release.
      ObjSite_ReleaseUse(file, id, site);
    }
    return 0;
  }
  if (!Attch_IsPicture(file, attachment)) return 0;
  const AttchPictureDialogs& dialogs = Attch_PictureDialogs();
  // On a read-only file the switch is skipped, so any verb ends at the viewer. On a writable file
  // only 0 and show get there: verb 5 returns 0 here but opens the viewer on a read-only file.
  if (!DB_IsReadOnly(file)) {
    switch (verb) {
      case kAttchVerbEdit:
        return dialogs.edit != nullptr ? dialogs.edit(file, attachment, window, 1) : 0;
      case kAttchVerbReplace:
        return dialogs.edit != nullptr ? dialogs.edit(file, attachment, window, 0) : 0;
      case kAttchVerbContrast:
        return dialogs.contrast != nullptr ? dialogs.contrast(file, attachment, window) : 0;
      case 0:
      case kAttchVerbShow:
        break;
      default:
        return 0;
    }
  }
  if (dialogs.view != nullptr) dialogs.view(window, file, viewer, attachment, b, c);
  return 0;
}

// The table is built on the first call with all entries null and handed out by reference, so
// whoever fills it and Attch_DoVerb work on the same one. Entries stay optional, which is why each
// is tested before its call.
AttchPictureDialogs& Attch_PictureDialogs() {
  static AttchPictureDialogs dialogs;
  return dialogs;
}

void Attch_SetSizeOnRing(FamilyFile* file, std::uint32_t attachment, std::int32_t width,
                         std::int32_t height, int own_step) {
  if (own_step != 0) {
    const int op = Undo_GetOp(file);
    // A paste is still collecting its changes in the current step; beginning another here would
    // split the size from the pasted attachment.
    if (op == kUndoOpPaste || op == kUndoOpPasteSpecial) own_step = 0;
  }
  if (own_step != 0) Undo_Begin(file, 0);
  for_ring(file, attachment, [&](std::uint32_t a) {
    Attch_SetLong(file, a, ATTCH_HEIGHT, static_cast<std::uint32_t>(height));
    Attch_SetLong(file, a, ATTCH_WIDTH, static_cast<std::uint32_t>(width));
  });
  // Closes the group, so that later changes do not join the resize.
  if (own_step != 0) Undo_Begin(file, 0);
}

// A given attachment is reused only while its type is 0, and then its whole ring receives the
// FILEID and types. Callers must go on with the returned number and can compare it with the one
// they passed to learn whether a new attachment was made. Only the FILEID is assigned here; the
// caller stores the object.
std::uint32_t Attch_PrepareObject(FamilyFile* file, std::uint32_t attachment, std::uint16_t type) {
  if (attachment == 0 || Attch_GetType(file, attachment, ATTCH_TYPE) != 0)
    attachment = Attch_New(file, 0);
  const FileId id = type != 0 ? ObjStore_NextFileId(file, kFileIdForStorage) : 0;
  // Types 3, 4 and 7 map to 3, type 6 to 2 and everything else to 9: a pasted picture of type 7
  // gets 3, an embedded object of type 1 gets 9.
  const std::uint16_t obj_type = type == 3 || type == 4 || type == 7 ? 3 : type == 6 ? 2 : 9;
  for_ring(file, attachment, [&](std::uint32_t a) {
    Attch_SetObj(file, a, ATTCH_OBJ, id);
    Attch_SetType(file, a, ATTCH_TYPE, type);
    Attch_SetObjType(file, a, ATTCH_OBJ_TYPE, obj_type);
  });
  return attachment;
}

void Attch_Unshare(FamilyFile* file, std::uint32_t attachment, HWND window, int ask, int undo_step,
                   int copy) {
  const std::uint32_t members = ring_size(file, attachment);
  // An attachment that is alone keeps its object, even when called without copy.
  if (members <= 1) return;
  // The only sharer is the clipboard's copy, which the clipboard no longer offers.
  if (members == 2) {
    const std::uint32_t other = Attch_GetRingNext(file, attachment, ATTCH_OBJ_OTHER);
    if (other == Attch_ClipSlot(file)) return;
  }
  if (window != nullptr) SetForegroundWindow(window);
  if (ask != 0) {
    const int answer = MsgBox_StringId(window, kMsgObjChangeAllSharers, MB_YESNO | MB_ICONQUESTION);
    if (answer != IDNO) {
      if (window != nullptr) InvalidateRect(window, nullptr, TRUE);
      return;
    }
  }
  if (window != nullptr) InvalidateRect(window, nullptr, TRUE);
  if (undo_step != 0) Undo_Begin(file, 0);
  const FileId old_id = Attch_GetObj(file, attachment, ATTCH_OBJ);
  const std::uint16_t type = Attch_GetType(file, attachment, ATTCH_TYPE);
  FileId copy_id = 0;
  // With no object there is nothing to copy, so copy is cleared and the branch below leaves the
  // FILEID at 0.
  if (copy != 0 && old_id != 0) {
    copy_id = ObjStore_NextFileId(file, kFileIdForStorage);
    // One more FILEID for each stream the copy will create.
    for (int i = 0, n = type == kAttchTypeObject ? 2 : 3; i < n; ++i)
      ObjStore_NextFileId(file, kFileIdForExtra);
    IStorage* from = ObjStg_Open(file, old_id);
    IStorage* to = ObjStg_Open(file, copy_id);
    ObjStg_CopyTo(from, to);
    ObjStg_Close(file, copy_id, to);
    ObjStg_Close(file, old_id, from);
  } else {
    copy = 0;
  }
  // Off the ring: the predecessor links to the successor, the attachment to itself.
  const std::uint32_t next = Attch_GetRingNext(file, attachment, ATTCH_OBJ_OTHER);
  // Links run one way only, so the predecessor is found by walking round from the successor.
  // Taking A out of A-B-C: next is B, the walk stops at C, C is linked to B and A to itself. In a
  // ring of two, B is its own predecessor and ends up linked to itself.
  std::uint32_t before = next;
  while (Attch_GetRingNext(file, before, ATTCH_OBJ_OTHER) != attachment)
    before = Attch_GetRingNext(file, before, ATTCH_OBJ_OTHER);
  Attch_SetRingNext(file, before, ATTCH_OBJ_OTHER, next);
  Attch_SetRingNext(file, attachment, ATTCH_OBJ_OTHER, attachment);
  if (copy == 0) {
    // Only this attachment lets go of the object; the other members still name it, so it is not
    // deleted.
    Attch_SetObj(file, attachment, ATTCH_OBJ, 0);
  } else {
    // The attachment is already off the ring, so a walk from next reaches just the others.
    for_ring(file, next, [&](std::uint32_t a) { Attch_SetObj(file, a, ATTCH_OBJ, copy_id); });
    if (AttchType_HasData(type)) {
      // The copied record names the copy's FILEID.
      AttchData record{};
      Attch_ReadData(file, next, &record);
      Attch_WriteData(file, next, &record);
    }
    Obj_NotifyObjectChanged(file, copy_id, 0, 1, false);
  }
  if (undo_step != 0) Undo_Begin(file, 0);
}

// The old record is carried over with only its type changed, so the new picture is stored at the
// compression the old one had. It is read before the unsharing, which may clear the attachment's
// FILEID, and written once the new FILEID is set.
void Attch_ReplacePicture(FamilyFile* file, std::uint32_t attachment, std::uint16_t type,
                          HWND window, const PicImage* picture) {
  AttchData record{};
  Attch_ReadData(file, attachment, &record);
  Le_Put16(record.data(), kAdType, type);
  Attch_Unshare(file, attachment, window, 1, 0, 0);
  const FileId id = ObjStore_NextFileId(file, kFileIdForStorage);
  Pic_StoreObject(file, id, picture, nullptr, Le_Get16(record.data(), kAdCompression));
  std::uint32_t width = 0, height = 0;
  Pic_GetSize(picture, &width, &height);
  // Must be read after the unsharing. If the attachment left its ring this is 0, and the object
  // the others still use is kept. If the ring stayed whole, every member is moved to the new
  // FILEID below and the old object can be deleted.
  const FileId old_id = Attch_GetObj(file, attachment, ATTCH_OBJ);
  for_ring(file, attachment, [&](std::uint32_t a) {
    Attch_SetLong(file, a, ATTCH_HEIGHT, height);
    Attch_SetLong(file, a, ATTCH_WIDTH, width);
    Attch_SetObj(file, a, ATTCH_OBJ, id);
    Attch_SetType(file, a, ATTCH_TYPE, type);
  });
  Attch_WriteData(file, attachment, &record);
  if (old_id != 0) ObjStore_Delete(file, old_id);
  Obj_NotifyObjectChanged(file, id, 0, 1, false);
}

std::uint32_t Attch_NewWithCaption(FamilyFile* file, const char* text) {
  const std::uint32_t attachment = Attch_New(file, 0);
  // One element per byte plus a zero terminator: "abc" gives four elements and a count of 3. A
  // null text is treated as empty.
  std::vector<char16_t> wide(std::strlen(text != nullptr ? text : "") + 1, 0);
  WStr_FromNarrowN(text != nullptr ? text : "", wide.data(), wide.size() - 1);
  Attch_SetText(file, attachment, ATTCH_CAPTION, wide.data());
  return attachment;
}

// The type alone is not enough: an attachment unshared without a copy keeps its type but has
// FILEID 0, and is no picture until an object is set.
bool Attch_IsPicture(FamilyFile* file, std::uint32_t attachment) {
  return attachment != 0 && AttchType_HasData(Attch_GetType(file, attachment, ATTCH_TYPE)) &&
         Attch_GetObj(file, attachment, ATTCH_OBJ) != 0;
}

void Attch_FitSize(std::uint32_t width, std::uint32_t height, std::uint32_t max_width,
                   std::uint32_t max_height, std::uint32_t* out_width, std::uint32_t* out_height) {
  *out_width = width;
  *out_height = height;
  // A zero side is returned as it is, which also keeps it out of the divisions below. Pictures are
  // never enlarged.
  if (width == 0 || height == 0 || (width <= max_width && height <= max_height)) return;
  const double rh = static_cast<double>(max_height) / height;
  const double rw = static_cast<double>(max_width) / width;
  // For 2048 x 1024 within 512 x 512, rh is 0.5 and rw 0.25, so the width becomes 512 and the
  // height 1024 * 0.25 = 256. Taking the larger ratio would push the other side over its bound.
  if (rh > rw) {
    *out_width = max_width;
    *out_height = static_cast<std::uint32_t>(height * rw);
  } else {
    *out_width = static_cast<std::uint32_t>(width * rh);
    *out_height = max_height;
  }
}

int Attch_StoreFittedPicture(FamilyFile* file, std::uint32_t attachment, HWND window,
                             const char* path, std::uint32_t max_width, std::uint32_t max_height) {
  if (file == nullptr || !Attch_IsPicture(file, attachment)) return 0;
  // Declared outside the frame so that both can be unloaded whether the work finishes or raises an
  // error.
  PicImage picture, copy;
  int written = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const FileId id = Attch_GetObj(file, attachment, ATTCH_OBJ);
    Pic_Create(&picture, file, id);
    if (window != nullptr) InvalidateRect(window, nullptr, TRUE);
    std::uint32_t width = 0, height = 0;
    Pic_GetSize(&picture, &width, &height);
    const PicImage* out = &picture;
    std::uint32_t w = width, h = height;
    Attch_FitSize(width, height, max_width, max_height, &w, &h);
    if (w != width || h != height) {
      // Truncation can bring a thin picture's side to 0: 5000 x 1 within 100 x 100 gives a height
      // of 0.02, so 0. The copy is made at least one pixel each way.
      if (OTImg_Copy(&picture, &copy, static_cast<int>(std::max(1u, w)),
                     static_cast<int>(std::max(1u, h))) != ImgResult::kOk)
        ErrorLongJmp(kErrPicUndecodable);
      out = &copy;
    }
    Pic_StoreObjectEx(file, id, out, path);
    written = 1;
  });
  // Unloading comes before the error check, because raising the error again leaves the function.
  // Errors up to level 4 end here as a result of 0; higher ones go on to the caller.
  Pic_Unload(&copy);
  Pic_Unload(&picture);
  if (code != 0) {
    if (ErrorLevel(code) > 4) ErrorLongJmp(code);
    ErrorClear();
    return 0;
  }
  return written;
}

std::uint32_t Obj_InsertObjectDialog(FamilyFile* file, std::uint32_t attachment, HWND owner,
                                     const char* chosen) {
  if (file == nullptr || DB_IsReadOnly(file)) return 0;
  char path[1024] = "";
  if (chosen != nullptr) {
    // The buffer starts zeroed and its last byte is never written, so a name cut at 1023
    // characters is still terminated.
    std::strncpy(path, chosen, sizeof path - 1);
  } else {
    // Create from File: the only kind this system's classes are made by.
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // Pairs of label and patterns, each ended by a zero; the explicit zero at the end and the
    // literal's own make the double zero that closes the list.
    ofn.lpstrFilter =
        "Sound and video clips\0*.wav;*.mid;*.midi;*.mp3;*.ogg;*.flac;*.avi;*.mpg;*.mpeg;*.mp4;"
        "*.mov;*.mkv;*.webm\0All files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrTitle = "Insert Object";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // Cancelling returns before the undo step and the attachment are begun, so the file is
    // unchanged.
    if (!GetOpenFileName(&ofn)) return 0;
  }
  if (owner != nullptr) InvalidateRect(owner, nullptr, TRUE);
  Undo_Begin(file, 0);
  const std::uint32_t result = Attch_PrepareObject(file, attachment, kAttchTypeObject);
  ObjSite* site = ObjSite_CreateNew(file, Attch_GetObj(file, result, ATTCH_OBJ), kObjCreateFromFile,
                                    nullptr, path, false, nullptr, result);
  if (site == nullptr) {
    // Nothing of the refused object stays.
    if (result != attachment) Attch_Delete(file, result);
    return 0;
  }
  ObjSite_ReleaseUse(file, Attch_GetObj(file, result, ATTCH_OBJ), site);
  return result;
}

std::uint32_t DIB_ColorCount(const BITMAPINFOHEADER* header) {
  if (header->biSize == 12) {
    // A core header: its bit count is the u16 at 10.
    WORD bits;
    std::memcpy(&bits, reinterpret_cast<const BYTE*>(header) + 10, 2);
    return bits <= 8 ? 1u << bits : 0;
  }
  // A count given in the header overrides the one implied by the bit depth and is returned
  // unchecked, so callers must bound it themselves. Depths above 8 without a count yield 0,
  // meaning no table.
  if (header->biClrUsed != 0) return header->biClrUsed;
  switch (header->biBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

std::uint32_t DIB_ColorTableSize(const BITMAPINFOHEADER* header) {
  // Core headers are followed by three-byte RGBTRIPLEs, the later ones by four-byte RGBQUADs.
  return header->biSize == 12 ? 3 : 4;
}

int DIB_PaintPacked(HDC dc, HGLOBAL dib, int x, int y) {
  const std::size_t size = GlobalSize(dib);
  auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  if (header == nullptr) return 0;
  // Unlocks the memory on every return from here on, the refusals included.
  struct Unlock {
    HGLOBAL dib;
    ~Unlock() { GlobalUnlock(dib); }
  } unlock{dib};
  // The block's size is tested first, so biSize is not read from a block too short to hold it.
  // Core headers are refused here, which is why the palette loop can step by 4 bytes.
  if (size < sizeof(BITMAPINFOHEADER) || header->biSize < sizeof(BITMAPINFOHEADER) ||
      header->biSize > size)
    return 0;
  const std::uint32_t colours = DIB_ColorCount(header);
  const std::size_t table = std::size_t{colours} * DIB_ColorTableSize(header);
  // The colour table has to end within the block, and the limit of 256 also bounds the palette
  // built from it.
  if (colours > 256 || header->biSize + table > size) return 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(header);
  HPALETTE palette = nullptr, old = nullptr;
  if (colours > 0) {
    std::vector<BYTE> memory(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(memory.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
      const BYTE* q = bytes + header->biSize + 4 * i;
      // The DIB's entries are stored blue, green, red, while a palette entry starts with red:
      // bytes 10 20 30 become red 30, green 20, blue 10.
      logical->palPalEntry[i] = {q[2], q[1], q[0], 0};
    }
    palette = CreatePalette(logical);
    old = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  // A negative height marks a top-down DIB; the call below needs the plain number of lines.
  const LONG height = std::labs(header->biHeight);
  // The pixels follow the header and table: with a 40-byte header and 256 colours they start at 40
  // + 1024 = 1064.
  const int lines =
      SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(header->biWidth), static_cast<DWORD>(height),
                        0, 0, 0, static_cast<UINT>(height), bytes + header->biSize + table,
                        reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
  if (palette != nullptr) {
    // The old palette goes back first, since a palette must not be deleted while selected into a
    // device context.
    SelectPalette(dc, old, FALSE);
    DeleteObject(palette);
  }
  return lines;
}
