#include "app/scrapbook/clip_board.h"

#include <algorithm>
#include <cstring>

#include "app/names/prefs.h"
#include "app/records/ind_links.h"
#include "app/scrapbook/attach_data.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/scrap_items.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/otimg.h"
#include "platform/le_bytes.h"
#include "platform/win/cursor.h"
#include "platform/win/global_memory.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/clipboard.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

// TYMED_* of the paste table's rows.
constexpr DWORD kMediumGlobal = 1;
constexpr DWORD kMediumStream = 4;
constexpr DWORD kMediumStorage = 8;
constexpr DWORD kMediumGdi = 16;
constexpr DWORD kMediumMetafile = 32;
constexpr DWORD kFlagPaste = 1;
constexpr DWORD kFlagEnableIcon = 2;
constexpr DWORD kAspectIcon = 4;

// Picture files other programs put on the clipboard or drop, read as pictures of the paste
// table's CF_DIB row. A BMP file comes as CF_DIB already (the clipboard checks and strips its
// header), so a BMP the clipboard refused is not read again here.
constexpr const char* kPictureTypes[] = {"image/png", "image/jpeg", "image/tiff"};
// What a picture's bytes may be at most before the decoder even looks (its own bounds follow).
constexpr std::size_t kMaxPictureBytes = std::size_t{256} << 20;

struct Formats {
  UINT private_format = 0;
  UINT embed_source = 0;
  UINT embedded_object = 0;
  UINT file_name = 0;
  UINT object_descriptor = 0;
};
Formats g_formats;
std::vector<PasteEntry> g_table;

// The clipboard source: the family file and the clipboard attachment the program offers.
struct Source {
  FamilyFile* file = nullptr;
  std::uint32_t attachment = 0;
};
Source g_source;

HWND main_window() { return GlobalWnd(); }

std::string clip_text(unsigned id) { return String_Load(id); }

bool is_picture_type(std::uint16_t type) {
  return type == 3 || type == 4 || type == 6 || type == 7;
}

UINT picture_type_format(const char* type) { return RegisterClipboardFormat(type); }

// The clipboard as a data object: what it offers is asked afresh, so that another program's
// change shows at once.
class ClipboardData : public ClipDataObject {
 public:
  bool Offers(UINT format) const override {
    if (IsClipboardFormatAvailable(format)) return true;
    if (format != CF_DIB) return false;
    for (const char* type : kPictureTypes) {
      if (IsClipboardFormatAvailable(picture_type_format(type))) return true;
    }
    return false;
  }

  bool GetData(UINT format, std::string* bytes, UINT* actual) override {
    if (!OpenClipboard(main_window())) return false;
    bool ok = copy(format, bytes);
    *actual = format;
    if (!ok && format == CF_DIB) {
      for (const char* type : kPictureTypes) {
        const UINT picture = picture_type_format(type);
        if ((ok = copy(picture, bytes))) {
          *actual = picture;
          break;
        }
      }
    }
    CloseClipboard();
    return ok;
  }

 private:
  static bool copy(UINT format, std::string* bytes) {
    const auto g = static_cast<HGLOBAL>(GetClipboardData(format));
    if (g == nullptr) return false;
    const std::size_t size = GlobalSize(g);
    if (size > kMaxPictureBytes) return false;
    const auto* p = static_cast<const char*>(GlobalLock(g));
    if (p == nullptr) return false;
    bytes->assign(p, size);
    GlobalUnlock(g);
    return true;
  }
};

// A picture's bytes decoded within the imaging layer's bounds and stored as the object; 451
// for anything that is no picture or breaks the bounds.
void store_picture(FamilyFile* file, FileId id, const std::string& bytes, bool packed_dib,
                   std::uint32_t* width, std::uint32_t* height, unsigned level) {
  gvx::imaging::Image decoded;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const gvx::imaging::Status status =
      packed_dib ? gvx::imaging::DecodeBmp(data, bytes.size(), decoded, true, false)
                 : gvx::imaging::Decode(data, bytes.size(), decoded);
  if (status == gvx::imaging::Status::kNoMemory) Error(kErrHeapExhausted, 0);
  if (status != gvx::imaging::Status::kOk) Error(kErrPicUndecodable, 0);
  *width = decoded.width;
  *height = decoded.height;
  PicImage image;
  OTImg_FromImage(std::move(decoded), &image);
  struct Unload {
    PicImage* image;
    ~Unload() { Pic_Unload(image); }
  } unload{&image};
  Pic_StoreObject(file, id, &image, nullptr, level);
}

// Announces the attachment's formats, rendered only when asked.
void announce(std::uint16_t type) {
  SetClipboardData(g_formats.private_format, nullptr);
  if (is_picture_type(type)) SetClipboardData(CF_DIB, nullptr);
}

bool private_there() { return IsClipboardFormatAvailable(g_formats.private_format) != 0; }

bool main_owns_clipboard() {
  return main_window() != nullptr && GetClipboardOwner() == main_window();
}

}  // namespace

void Ole_InitClipboardFormats() {
  std::string name = clip_text(kStrPrivateFormat);
  // Without the string library the format still needs a name of its own.
  if (name.empty()) name = "Genvora Picture or Object";
  g_formats.private_format = RegisterClipboardFormat(name.c_str());
  g_formats.embed_source = RegisterClipboardFormat("Embed Source");
  g_formats.embedded_object = RegisterClipboardFormat("Embedded Object");
  g_formats.file_name = RegisterClipboardFormat("FileName");
  g_formats.object_descriptor = RegisterClipboardFormat("Object Descriptor");
  const struct {
    UINT format;
    DWORD medium;
    unsigned name;
    unsigned result;
    DWORD flags;
  } rows[kPasteEntryCount] = {
      {g_formats.private_format, kMediumGlobal | kMediumStream, kStrPasteNames, kStrPasteNames + 1,
       kFlagPaste},
      {g_formats.embedded_object, kMediumStorage, kStrPasteNames + 2, kStrPasteNames + 3,
       kFlagPaste | kFlagEnableIcon},
      {CF_METAFILEPICT, kMediumMetafile, kStrPasteNames + 4, kStrPasteNames + 5, kFlagPaste},
      {CF_DIB, kMediumGlobal | kMediumStream, kStrPasteNames + 6, kStrPasteNames + 7, kFlagPaste},
      {CF_BITMAP, kMediumGdi, kStrPasteNames + 8, kStrPasteNames + 7, kFlagPaste},
  };
  g_table.clear();
  for (const auto& row : rows) {
    PasteEntry entry;
    entry.format = row.format;
    entry.medium = row.medium;
    entry.display_name = clip_text(row.name);
    entry.result_text = clip_text(row.result);
    entry.flags = row.flags;
    g_table.push_back(std::move(entry));
  }
}

void Ole_FreePasteEntries() { g_table.clear(); }

const std::vector<PasteEntry>& Ole_PasteTable() {
  if (g_table.empty()) Ole_InitClipboardFormats();
  return g_table;
}

UINT Ole_PrivateFormat() {
  if (g_formats.private_format == 0) Ole_InitClipboardFormats();
  return g_formats.private_format;
}

std::unique_ptr<ClipDataObject> Ole_GetClipboard() { return std::make_unique<ClipboardData>(); }

FamilyFile* Ole_ClipboardSourceFile() { return g_source.file; }
std::uint32_t Ole_ClipboardSourceAttachment() { return g_source.attachment; }

int Ole_PutObjectOnClipboard(FamilyFile* file, std::uint32_t attachment) {
  if (file == nullptr || attachment == 0 || Attch_GetObj(file, attachment, ATTCH_OBJ) == 0)
    return 0;
  // The hidden copy is a record of the file: a read-only file cannot hold one.
  if (DB_IsReadOnly(file)) return 0;
  Ole_PrivateFormat();
  Undo_Begin(file, 0);
  const std::uint32_t clip = Attch_Duplicate(file, attachment, 0);
  if (clip == 0) return 0;
  bool opened = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Undo_Begin(file, 0);
    Attch_SetFlag(file, clip, ATTCH_CLIPBOARD_OWNER, 1);
    Attch_PushClipSlot(file, clip);
    Undo_Begin(file, 0);
    Clipboard_Open(main_window());
    opened = true;
    Clipboard_Empty();
    g_source = Source{file, clip};
    announce(Attch_GetType(file, clip, ATTCH_TYPE));
    opened = false;
    Clipboard_Close();
  });
  if (code == 0) return 1;
  if (opened && code != kErrClipboardOpen) CloseClipboard();
  if (ErrorLevel(code) >= 6) ErrorLongJmp(code);
  ErrorClear();
  return 0;
}

HANDLE Ole_RenderClipboard(UINT format) {
  if (g_source.file == nullptr || g_source.attachment == 0 || format != CF_DIB) return nullptr;
  HGLOBAL dib = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    dib =
        Pic_ObjectToDIB(g_source.file, Attch_GetObj(g_source.file, g_source.attachment, ATTCH_OBJ));
  });
  if (code != 0) {
    if (ErrorLevel(code) > 4) ErrorLongJmp(code);
    ErrorClear();
    return nullptr;
  }
  if (dib != nullptr) SetClipboardData(CF_DIB, dib);
  return dib;
}

void Obj_ResetGlobals() { g_source = Source{}; }

int Ole_FindPasteEntry(const ClipDataObject* data) {
  if (data == nullptr) return -1;
  const std::vector<PasteEntry>& table = Ole_PasteTable();
  for (int row = 0; row < static_cast<int>(table.size()); ++row) {
    if (data->Offers(table[static_cast<std::size_t>(row)].format)) return row;
  }
  return -1;
}

std::uint32_t Ole_Paste(FamilyFile* file, std::uint32_t attachment) {
  std::unique_ptr<ClipDataObject> data = Ole_GetClipboard();
  const int row = Ole_FindPasteEntry(data.get());
  if (row < 0) {
    MsgBox_StringId(main_window(), kStrClipNothing, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  struct Restore {
    HCURSOR cursor;
    ~Restore() { SetCursor(cursor); }
  } restore{old};
  Undo_Begin(file, kUndoOpPaste);
  return Ole_PasteEntry(file, attachment, data.get(), row);
}

std::uint32_t Ole_PasteEntry(FamilyFile* file, std::uint32_t attachment, ClipDataObject* data,
                             int row) {
  // An object descriptor that asks for the icon aspect counts only with an icon to show; none
  // is ever offered here, so objects paste as content.
  bool as_icon = false;
  std::string descriptor;
  UINT actual = 0;
  if (data->Offers(g_formats.object_descriptor) &&
      data->GetData(g_formats.object_descriptor, &descriptor, &actual) && descriptor.size() >= 16) {
    as_icon =
        Le_Get32(reinterpret_cast<const unsigned char*>(descriptor.data()), 12) == kAspectIcon;
  }
  std::string icon;
  if (as_icon && !data->GetData(CF_METAFILEPICT, &icon, &actual)) as_icon = false;
  return Ole_PasteFromData(file, attachment, data, row, as_icon, nullptr);
}

std::uint32_t Ole_PasteFromData(FamilyFile* file, std::uint32_t attachment, ClipDataObject* data,
                                int row, bool /*as_icon*/, HGLOBAL /*icon*/) {
  const std::vector<PasteEntry>& table = Ole_PasteTable();
  if (file == nullptr || data == nullptr || row < 0 || row >= static_cast<int>(table.size()))
    return 0;
  UINT format = table[static_cast<std::size_t>(row)].format;
  if (format == g_formats.private_format && !Ole_OwnsClipboardObject(file)) {
    // Another family file's or another program's object: its picture, when it offers one.
    format = CF_DIB;
  }
  std::uint32_t result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (format == g_formats.private_format) {
      result = Attch_Duplicate(file, Attch_ClipSlot(file), 0);
      // The copy on the clipboard belongs to nobody; the pasted one is the caller's to link.
      Attch_SetIndOwner(file, result, ATTCH_IND_OWNER, 0);
      if (Attch_GetType(file, result, ATTCH_TYPE) == kAttchTypeObject) {
        Obj_NotifyObjectChanged(file, Attch_GetObj(file, result, ATTCH_OBJ), 1, 1, false);
      }
      return;
    }
    if (format != CF_DIB && format != CF_BITMAP) {
      // Embedded objects and metafile pictures need an object server, which this system has
      // for none of them: the data cannot be had as an object here.
      MsgBox_StringId(main_window(), kStrClipUnavailable, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    std::string bytes;
    UINT actual = 0;
    if (!data->GetData(CF_DIB, &bytes, &actual) || bytes.empty()) {
      MsgBox_StringId(main_window(), kStrClipUnavailable, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    // Decoded before anything is made: a refused picture leaves the file as it was.
    result = Attch_PrepareObject(file, attachment, 7);
    const unsigned level = Prefs_GetPictureCompression(file);
    std::uint32_t width = 0, height = 0;
    store_picture(file, Attch_GetObj(file, result, ATTCH_OBJ), bytes, actual == CF_DIB, &width,
                  &height, level);
    Attch_SetSizeOnRing(file, result, static_cast<std::int32_t>(width),
                        static_cast<std::int32_t>(height), 0);
    AttchData record;
    AttchData_Init(file, result, 7, &record);
    Le_Put16(record.data(), kAdCompression, static_cast<std::uint16_t>(std::min(level, 9u)));
    Attch_WriteData(file, result, &record);
  });
  if (code != 0) {
    if (ErrorLevel(code) > 4) ErrorLongJmp(code);
    if (result != 0 && result != attachment) Attch_Delete(file, result);
    Undo_RollBack(file, 5);
    ErrorClear();
    return 0;
  }
  return result;
}

int Ole_GetPasteName(std::string* text) {
  text->clear();
  std::unique_ptr<ClipDataObject> data = Ole_GetClipboard();
  const int row = Ole_FindPasteEntry(data.get());
  if (row < 0) return 0;
  const UINT format = Ole_PasteTable()[static_cast<std::size_t>(row)].format;
  if (format == g_formats.private_format || format == CF_DIB || format == CF_BITMAP) {
    *text = Ole_PasteTable()[static_cast<std::size_t>(row)].display_name;
    return 1;
  }
  *text = clip_text(kStrPasteObject);
  return 1;
}

bool Ole_IsEmbeddingFormat(UINT format) {
  Ole_PrivateFormat();
  return format != 0 && (format == g_formats.embed_source || format == g_formats.embedded_object ||
                         format == g_formats.file_name);
}

bool Ole_OwnsClipboardObject(FamilyFile* file) {
  return file != nullptr && private_there() && main_owns_clipboard() && g_source.file == file &&
         g_source.attachment != 0 && g_source.attachment == Attch_ClipSlot(file);
}

void Ole_ReleaseClipboard(FamilyFile* file, bool announce_again) {
  if (!private_there() || !main_owns_clipboard() || g_source.file != file) return;
  if (OpenClipboard(main_window())) {
    EmptyClipboard();
    if (announce_again) SetClipboardData(g_formats.private_format, nullptr);
    CloseClipboard();
  }
  g_source = Source{};
}

int Ole_ConfirmClipboardLoss(FamilyFile* file, bool keep, bool ask) {
  if (keep) {
    Ole_ReleaseClipboard(file, true);
    return 1;
  }
  if (Ole_OwnsClipboardObject(file) && ask) {
    return MsgBox_StringId(main_window(), kStrClipObjectLost, MB_OKCANCEL | MB_ICONEXCLAMATION) ==
                   IDOK
               ? 1
               : 0;
  }
  return 1;
}

void Obj_FlushClipboard(FamilyFile* file) {
  if (file == nullptr) return;
  const std::uint32_t clip = Attch_ClipSlot(file);
  if (clip == 0 || !private_there() || !main_owns_clipboard() || g_source.file != nullptr) return;
  if (!OpenClipboard(main_window())) return;
  EmptyClipboard();
  g_source = Source{file, clip};
  const std::uint16_t type = Attch_GetType(file, clip, ATTCH_TYPE);
  SetClipboardData(g_formats.private_format, nullptr);
  if (is_picture_type(type) && type != 5) SetClipboardData(CF_DIB, nullptr);
  CloseClipboard();
}

void Ole_ForgetFile(FamilyFile* file) {
  if (g_source.file != file) return;
  // The object the clipboard offers goes with its file: nothing may be rendered from it.
  if (main_owns_clipboard() && OpenClipboard(main_window())) {
    EmptyClipboard();
    CloseClipboard();
  }
  g_source = Source{};
}

std::uint32_t Clip_PasteIntoScrapbook(FamilyFile* file, std::uint32_t individual, bool special,
                                      HWND window) {
  if (file == nullptr || individual == 0 || DB_IsReadOnly(file)) return 0;
  const std::uint32_t attachment = special ? Ole_PasteSpecial(file, 0, window) : Ole_Paste(file, 0);
  if (attachment != 0) Clip_AddToScrapbook(file, individual, attachment);
  return attachment;
}

void Clip_AddToScrapbook(FamilyFile* file, std::uint32_t individual, std::uint32_t attachment) {
  // The next scrapbook place, after the note and the preferred pictures; a first item becomes
  // the preferred picture where none is chosen, as one inserted in the scrapbook does.
  const std::uint32_t position =
      std::max(Ind_GetAttachCount(file, individual) + 1, kAttachFirstScrapbook);
  Scrap_Append(ScrapOwner{file, true, individual}, attachment, position);
}

bool Ole_HandOverAtExit() {
  if (g_source.file == nullptr || !main_owns_clipboard()) return false;
  return clipboard_hand_to_manager();
}
