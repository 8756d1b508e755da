// Embedded objects (attachments of type 1): the program's container. Every loaded object has a
// site (ObjSite) in one list, up to [Options] ObjSiteCacheSize (default 64) idle ones kept
// loaded. This system has no object servers: it serves two classes itself, media clips (sound
// and video, played through platform/media) and packages (a file, opened by the desktop);
// an object of any other class is kept byte for byte, draws its stored thumbnail or its
// presentation, and its verbs answer that the server cannot be found.
//
// Notifications to the main window (records freed by it): 2040 object changed {file, FILEID
// (6 bytes), value A, value B}, 2053 object shown or hidden {file, FILEID, 0, shown}, 2051
// remove the attachment's ring from its owners {file, attachment}; 2041 (no record) asks for
// the changed sites' refresh.
//
// Numbered errors: 618 a damaged site; 134 an object that cannot be shown or stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scrapbook/attach_data.h"
#include "app/scrapbook/obj_formats.h"
#include "app/store/object_store.h"
#include "platform/win/gdi_types.h"

struct FamilyFile;
struct DrawCtx;
struct MediaPlayer;

constexpr std::uint16_t kObjSiteMagic = 0x534F;
constexpr std::int32_t kErrObjNoInterface = 134;
constexpr std::int32_t kErrObjSiteDamaged = 618;

// Texts of the string pack.
constexpr unsigned kMsgObjCannotCreate = 195;
constexpr unsigned kMsgObjCannotShow = 196;
constexpr unsigned kMsgObjClassUnknown = 197;
constexpr unsigned kMsgObjClipCannotPlay = 198;
constexpr unsigned kMsgObjChangeAllSharers = 224;
constexpr unsigned kMsgObjClipboardHolds = 227;
constexpr unsigned kMsgObjOpenInServer = 228;
constexpr unsigned kMsgObjNone = 229;
constexpr unsigned kMsgObjServerNotFound = 32263;
constexpr unsigned kMsgObjOutOfMemory = 32264;

// Kinds of ObjSite_CreateNew.
constexpr int kObjCreateNew = 2;
constexpr int kObjCreateFromFile = 4;

// Verbs.
constexpr int kObjVerbShow = -1;
constexpr int kObjVerbOpen = -2;

struct ObjVerb {
  int number;
  std::string name;
};

struct ObjSite {
  std::uint16_t magic = kObjSiteMagic;
  FamilyFile* file = nullptr;
  FileId id = 0;
  std::uint32_t attachment = 0;
  std::uint32_t refs = 0;
  std::uint16_t uses = 1;
  bool open = false, busy = false, changed = false, is_new = false;
  std::int32_t play_verb = -1;
  bool media_clip = false, clip = false, thumb_stored = false, storage_released = false;
  bool save_prepared = false, saving = false;
  ObjSiteData record{};
  // The object is there: its class record was read.
  bool loaded = false;
  ObjClassKind kind = ObjClassKind::kForeign;
  bool static_picture = false;  // of a static class: its verbs show the picture
  IStorage* storage = nullptr;
  MediaPlayer* player = nullptr;
  std::string played_path;
  // Where a playing video clip's frames are drawn: the window and the object's box in its
  // client area (null when the clip shows no picture anywhere).
  HWND video_window = nullptr;
  RECT video_box{};
  ObjSite* next = nullptr;
};

void ObjSite_InitTables();
// Closes every site and stops any clip that plays.
void ObjSite_FreeAll();

ObjSite* ObjSite_Acquire(FamilyFile* file, FileId id, std::uint32_t attachment);
void ObjSite_ReleaseUse(FamilyFile* file, FileId id, ObjSite* site);
// Kind 4 makes the object from the file: a media clip for a sound or video file, a package
// for any other; kind 2 (a new object of a class) has no server here and shows 197.
ObjSite* ObjSite_CreateNew(FamilyFile* file, FileId id, int kind, const char* class_name,
                           const char* file_name, bool as_icon, HGLOBAL icon,
                           std::uint32_t attachment);
int ObjSite_DoVerb(ObjSite* site, int verb, void* message, int retry, int spare, HWND window,
                   const RECT* rect, int full_screen);
void ObjSite_Draw(ObjSite* site, DrawCtx* ctx, const RECT* rect, bool thumbnail);
int ObjSite_FindPlayVerb(ObjSite* site);
std::vector<ObjVerb> ObjSite_Verbs(const ObjSite* site);
void ObjSite_Close(ObjSite* site, int option);
void ObjSite_Refresh(ObjSite* site);
void ObjSite_MakeThumbnail(ObjSite* site);
// An object that is only a picture: drawn into a bitmap fitted to a square of half the
// screen's width and shown in the picture viewer (Attch_PictureDialogs().viewPicture).
void ObjSite_ShowStatic(ObjSite* site);

// The loaded site of the object, or null (no use is taken).
ObjSite* ObjSite_Find(FamilyFile* file, FileId id);
std::uint16_t ObjSite_Count();
void ObjSite_SetCacheSize(int size);

// Media clips: the clip that plays ends (or is stopped) and its site is hidden again; the box
// its video was drawn in is painted anew.
void MediaClip_Stop(ObjSite* site);
// Takes up what playing clips reported and draws each video's newest frame into its box,
// fitted keeping its shape; a clip whose window is gone stops. The program's timer calls it.
void MediaClip_PollAll();

// Family-file events.
int Obj_CloseOpenObjects(FamilyFile* file, bool ask);
int Obj_PrepareFileClose(FamilyFile* file, bool keep_clipboard, bool ask);
void Obj_CloseFile(FamilyFile* file);
void Obj_NotifyRecordChange(FamilyFile* file, FileId id);
void Obj_ForwardSite(FamilyFile* file, std::uint32_t attachment);
void Obj_UpdateDirtySites();

// Notifications: sent to the main window with send, posted otherwise.
void Obj_NotifyObjectChanged(FamilyFile* file, FileId id, std::uint32_t a, std::uint32_t b,
                             bool send);
void Obj_NotifyObjectShown(FamilyFile* file, FileId id, std::uint32_t shown, bool send);
void Obj_NotifyRemoveAttachment(FamilyFile* file, std::uint32_t attachment, bool send);

// Records of the notifications.
struct ObjChangedBlock {
  FamilyFile* file;
  unsigned char id[6];
  std::uint32_t a, b;
};
struct ObjRemoveBlock {
  FamilyFile* file;
  std::uint32_t attachment;
};
