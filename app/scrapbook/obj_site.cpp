#include "app/scrapbook/obj_site.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/obj_storage.h"
#include "app/scrapbook/pic_image.h"
#include "app/store/family_file.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/imaging/wmf_play.h"
#include "platform/le_bytes.h"
#include "platform/media/media_player.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr std::int32_t kInchHimetric = 2540;
constexpr unsigned kThumbSide = 96;
// Bounds on what is read of an object's own streams.
constexpr std::uint64_t kMaxClassRecord = 4096;
constexpr std::uint64_t kMaxPresentation = 64u << 20;
constexpr std::uint64_t kMaxNative = 512u << 20;
constexpr UINT kPollMs = 50;
// While a video plays its frames are looked for more often than the sound's end.
constexpr UINT kVideoPollMs = 15;

ObjSite* g_sites = nullptr;
std::uint16_t g_count = 0;
int g_cache_size = 64;
std::uintptr_t g_timer = 0;
UINT g_timer_ms = 0;
// The frame being drawn, kept so that its pixels are not allocated anew for every frame.
MediaFrame g_frame;

bool damaged(const ObjSite* site) { return site == nullptr || site->magic != kObjSiteMagic; }

void check(const ObjSite* site) {
  if (damaged(site) && ErrorGet() == 0) ErrorLongJmp(kErrObjSiteDamaged);
}

void unlink(ObjSite* site) {
  for (ObjSite** p = &g_sites; *p != nullptr; p = &(*p)->next) {
    if (*p == site) {
      *p = site->next;
      site->next = nullptr;
      --g_count;
      return;
    }
  }
}

void move_to_end(ObjSite* site) {
  if (site->next == nullptr) return;
  unlink(site);
  ObjSite** p = &g_sites;
  while (*p != nullptr) p = &(*p)->next;
  *p = site;
  ++g_count;
}

void close_storage(ObjSite* site) {
  if (site->storage != nullptr) ObjStg_Close(site->file, site->id, site->storage);
  site->storage = nullptr;
}

void free_site(ObjSite* site) {
  if (site->player != nullptr) Media_Close(site->player);
  if (!site->played_path.empty()) std::remove(site->played_path.c_str());
  site->magic = 0;
  delete site;
}

ObjSite* alloc_site(FamilyFile* file, FileId id, std::uint32_t attachment) {
  auto* site = new ObjSite;
  site->file = file;
  site->id = id;
  site->attachment = attachment;
  Le_Put16(site->record.data(), kOsId, kObjRecordId);
  Le_Put16(site->record.data(), kOsSize, kObjSiteBytes);
  Le_Put32(site->record.data(), kOsAspect, 1);
  site->next = g_sites;
  g_sites = site;
  ++g_count;
  site->storage = ObjStg_Open(file, id);
  return site;
}

void set_type_name(ObjSite* site, const std::string& name) {
  for (std::size_t i = 0; i < 32; ++i) {
    const char16_t c = i < name.size() && i < 31 ? static_cast<unsigned char>(name[i]) : 0;
    Le_Put16(site->record.data(), kOsTypeName + 2 * i, c);
  }
  site->media_clip = name == "Media Clip";
  site->clip = name == "Clip";
}

std::int32_t record_i32(const ObjSite* site, std::size_t at) {
  return static_cast<std::int32_t>(Le_Get32(site->record.data(), at));
}

void set_extent(ObjSite* site, std::int32_t cx, std::int32_t cy) {
  if (cx < 1 || cy < 1) cx = cy = kInchHimetric;
  Le_Put32(site->record.data(), kOsExtentCx, static_cast<std::uint32_t>(cx));
  Le_Put32(site->record.data(), kOsExtentCy, static_cast<std::uint32_t>(cy));
  HDC screen = GetDC(nullptr);
  const int px = std::max(1, GetDeviceCaps(screen, LOGPIXELSX));
  const int py = std::max(1, GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  Le_Put32(site->record.data(), kOsPixelCx, static_cast<std::uint32_t>(cx * px / kInchHimetric));
  Le_Put32(site->record.data(), kOsPixelCy, static_cast<std::uint32_t>(cy * py / kInchHimetric));
}

// The object's own site record, when it has one: read from an existing stream only, so that
// loading writes nothing into the object; an older record is converted in memory and written
// back only where the file may be written.
void read_site_record(ObjSite* site) {
  ObjBytes bytes;
  if (!ObjFormat_ReadStream(site->storage, u"\3OBJSITE.DB", &bytes, kMaxClassRecord) ||
      bytes.size() < kObjSiteOldBytes)
    return;
  ObjSiteData record{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), kObjSiteBytes), record.begin());
  const std::uint16_t size = Le_Get16(record.data(), kOsSize);
  if (Le_Get16(record.data(), kOsId) != kObjRecordId ||
      (size != kObjSiteBytes && size != kObjSiteOldBytes))
    return;
  const bool upgraded = ObjSiteData_Upgrade(&record);
  site->record = record;
  if (upgraded && !DB_IsReadOnly(site->file)) {
    ObjFormat_WriteStream(site->storage, u"\3OBJSITE.DB", ObjBytes(record.begin(), record.end()));
  }
}

void write_site_record(ObjSite* site) {
  if (DB_IsReadOnly(site->file)) return;
  IStream* stream = ObjStg_OpenStream(site->file, site->id, site->storage, kObjSiteStream);
  ObjStream_Seek(stream, 0, STREAM_SEEK_SET, nullptr);
  ObjStream_Write(stream, site->record.data(), kObjSiteBytes, nullptr);
  ObjStg_CloseStream(site->file, site->id, site->storage, kObjSiteStream, stream);
}

// Loads the object: its class record decides who serves it. False when there is none.
bool load(ObjSite* site) {
  if (site->busy) return false;
  if (site->loaded) return true;
  site->busy = true;
  ObjBytes bytes;
  ObjCompObj comp;
  const bool ok = ObjFormat_ReadStream(site->storage, kObjCompObjStream, &bytes, kMaxClassRecord) &&
                  ObjFormat_ReadCompObj(bytes, &comp);
  read_site_record(site);
  if (ok) {
    site->kind = ObjFormat_ClassOf(comp);
    site->static_picture = ObjFormat_IsStaticClass(comp.clsid);
    set_type_name(site, site->kind == ObjClassKind::kForeign ? comp.user_type
                                                             : ObjFormat_TypeName(site->kind));
    site->loaded = true;
    site->play_verb = ObjSite_FindPlayVerb(site);
  }
  site->busy = false;
  if (ok) ++site->refs;
  return ok;
}

std::string label_of(const ObjSite* site) {
  std::string name;
  for (std::size_t i = 0; i < 32; ++i) {
    const std::uint16_t c = Le_Get16(site->record.data(), kOsTypeName + 2 * i);
    if (c == 0) break;
    name.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  }
  return name;
}

// Our classes' presentation: a framed card with a mark of the kind and its type name.
void paint_presentation(HDC dc, const RECT& r, const ObjSite* site) {
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &r, white);
  DeleteObject(white);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HBRUSH mark = CreateSolidBrush(site->media_clip ? RGB(0, 96, 160) : RGB(128, 96, 0));
  HGDIOBJ old = SelectObject(dc, mark);
  if (site->media_clip) {
    // A play triangle.
    const POINT p[3] = {{r.left + w / 4, r.top + h / 5},
                        {r.left + w / 4, r.top + 3 * h / 5},
                        {r.left + 3 * w / 4, r.top + 2 * h / 5}};
    Polygon(dc, p, 3);
  } else {
    Rectangle(dc, r.left + w / 4, r.top + h / 6, r.left + 3 * w / 4, r.top + 3 * h / 5);
  }
  SelectObject(dc, old);
  DeleteObject(mark);
  const std::string name = label_of(site);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, r.left + 4, r.top + 2 * h / 3, name.c_str(), static_cast<int>(name.size()));
}

// A foreign object's stored presentation, when it is a picture this system draws.
bool paint_foreign(const ObjSite* site, HDC dc, const RECT& device) {
  ObjBytes bytes;
  ObjPresentation pres;
  if (!ObjFormat_ReadStream(site->storage, kObjPresStream, &bytes, kMaxPresentation) ||
      !ObjFormat_ReadPresentation(bytes, &pres))
    return false;
  if (pres.format == kCfDib && pres.data.size() >= 40) {
    const auto* info = reinterpret_cast<const BITMAPINFO*>(pres.data.data());
    const std::size_t head = Le_Get32(pres.data.data(), 0);
    const std::int32_t width = static_cast<std::int32_t>(Le_Get32(pres.data.data(), 4));
    const std::int32_t height = static_cast<std::int32_t>(Le_Get32(pres.data.data(), 8));
    const unsigned bits = Le_Get16(pres.data.data(), 14);
    std::size_t colours = Le_Get32(pres.data.data(), 32);
    if (colours == 0 && bits <= 8) colours = std::size_t{1} << bits;
    const std::size_t offset = head + 4 * colours;
    if (head < 40 || width <= 0 || height == 0 || offset >= pres.data.size()) return false;
    return StretchDIBits(dc, device.left, device.top, device.right - device.left,
                         device.bottom - device.top, 0, 0, width, std::abs(height),
                         pres.data.data() + offset, info, DIB_RGB_COLORS, SRCCOPY) > 0;
  }
  if (pres.format == kCfMetafilePict)
    return Wmf_Play(dc, device, pres.data.data(), pres.data.size());
  return false;
}

void post_or_send(UINT message, void* block, bool send) {
  HWND main = GlobalWnd();
  if (main == nullptr) {
    Far_Free(&block);
    return;
  }
  if (send) {
    SendMessage(main, message, 0, reinterpret_cast<LPARAM>(block));
  } else if (!PostMessage(main, message, 0, reinterpret_cast<LPARAM>(block))) {
    Far_Free(&block);
  }
}

void shown(ObjSite* site, bool on) {
  if (on) {
    site->open = true;
    site->save_prepared = false;
    ++site->uses;
    Obj_NotifyObjectChanged(site->file, site->id, 0, 0, false);
    Obj_NotifyObjectShown(site->file, site->id, 1, false);
  } else {
    site->open = false;
    if (site->uses > 0) --site->uses;
    Obj_NotifyObjectChanged(site->file, site->id, 0, 1, false);
    Obj_NotifyObjectShown(site->file, site->id, 0, false);
  }
}

// The object's data written whole to a private temporary file named like the original.
bool write_temporary(ObjSite* site, const ObjBytes& data, const std::string& name) {
  char folder[1024];
  File_TempDirPath(folder, 1);
  std::string base = name.substr(name.find_last_of("/\\") + 1);
  // Only plain characters reach the file name; the folder is the program's own.
  for (char& c : base)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) c = '_';
  if (base.empty() || base[0] == '.') base = "object" + base;
  const std::string path = std::string(folder) + FileId_DisplayName(site->id) + "-" + base;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) return false;
  if (!site->played_path.empty() && site->played_path != path)
    std::remove(site->played_path.c_str());
  site->played_path = path;
  return true;
}

bool read_native(ObjSite* site, ObjBytes* native) {
  ObjBytes bytes;
  return ObjFormat_ReadStream(site->storage, kObjNativeStream, &bytes, kMaxNative) &&
         ObjFormat_ReadNative(bytes, native);
}

void poll_timer(HWND, UINT, std::uintptr_t, DWORD) { MediaClip_PollAll(); }

void start_poll_timer(UINT ms) {
  if (g_timer != 0 && g_timer_ms <= ms) return;
  if (g_timer != 0) KillTimer(nullptr, g_timer);
  g_timer = SetTimer(nullptr, 0, ms, poll_timer);
  g_timer_ms = ms;
}

// The frame stretched to fit (in window's client coordinates) through the window's context and
// those of its visible children beneath it, which their parent's context does not reach: the
// picture stands over the whole box.
void draw_frame(HWND window, const RECT& fit, const BITMAPINFO& info) {
  if (HDC dc = GetDC(window)) {
    StretchDIBits(dc, fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top, 0, 0,
                  g_frame.width, g_frame.height, g_frame.pixels.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
    ReleaseDC(window, dc);
  }
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT own{};
    GetClientRect(child, &own);
    MapWindowPoints(child, window, reinterpret_cast<POINT*>(&own), 2);
    RECT common{};
    if (!IntersectRect(&common, &own, &fit)) continue;
    const RECT moved = {fit.left - own.left, fit.top - own.top, fit.right - own.left,
                        fit.bottom - own.top};
    draw_frame(child, moved, info);
  }
}

// The box a video was drawn in, with the windows within it, painted anew by their owners.
void repaint_video_box(const ObjSite* site) {
  if (site->video_window != nullptr && IsWindow(site->video_window))
    RedrawWindow(site->video_window, &site->video_box, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The newest frame of the site's video, when one arrived, stretched into the object's box
// keeping its shape; a clip whose window is gone stops.
void show_frame(ObjSite* site) {
  if (site->video_window == nullptr) return;
  if (!IsWindow(site->video_window)) {
    site->video_window = nullptr;
    MediaClip_Stop(site);
    return;
  }
  if (!Media_TakeFrame(site->player, &g_frame)) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = g_frame.width;
  info.bmiHeader.biHeight = -g_frame.height;  // rows top down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  RECT fit{};
  Rect_FitKeepAspect(&site->video_box, g_frame.width, g_frame.height, &fit, 0);
  draw_frame(site->video_window, fit, info);
}

// Plays the clip; a video is drawn into the box of the window.
int play_clip(ObjSite* site, HWND window, const RECT& box) {
  ObjBytes native;
  std::string error = "the clip's data cannot be read";
  if (site->player == nullptr) {
    if (read_native(site, &native) && write_temporary(site, native, "clip")) {
      const std::string audio = Ini_GetString("Options", "MediaAudioSink", "");
      const std::string video = Ini_GetString("Options", "MediaVideoSink", "");
      site->player = Media_Open(site->played_path.c_str(), audio.c_str(), video.c_str(), &error);
    }
  } else {
    Media_Stop(site->player);
  }
  if (site->player == nullptr || !Media_Play(site->player)) {
    if (site->player != nullptr) error = Media_Error(site->player);
    MsgBox_StringId(window, kMsgObjClipCannotPlay, MB_OK | MB_ICONEXCLAMATION, error.c_str());
    return 0;
  }
  if (!site->open) shown(site, true);
  const bool video = Media_HasVideo(site->player);
  // Played again elsewhere: the box it showed in before shows the object again.
  repaint_video_box(site);
  site->video_window = video ? window : nullptr;
  site->video_box = box;
  start_poll_timer(video ? kVideoPollMs : kPollMs);
  return 1;
}

int open_package(ObjSite* site, HWND window) {
  ObjBytes native;
  ObjPackage package;
  if (!read_native(site, &native) || !ObjFormat_ReadPackage(native, &package) ||
      !write_temporary(site, package.data,
                       package.label.empty() ? package.source_path : package.label)) {
    MsgBox_StringId(window, kMsgObjCannotShow, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  return Online_ShellExecute(site->played_path.c_str()) == 0 ? 1 : 0;
}

void server_not_found(HWND window) {
  MsgBox_StringId(window, kMsgObjServerNotFound, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

void ObjSite_InitTables() {
  g_cache_size = std::max(0, Ini_GetInt("Options", "ObjSiteCacheSize", 64));
}

void ObjSite_FreeAll() {
  while (g_sites != nullptr) ObjSite_Close(g_sites, 1);
  if (g_timer != 0) KillTimer(nullptr, g_timer);
  g_timer = 0;
  g_timer_ms = 0;
}

ObjSite* ObjSite_Find(FamilyFile* file, FileId id) {
  std::uint16_t steps = g_count;
  for (ObjSite* s = g_sites; s != nullptr && steps-- > 0; s = s->next)
    if (s->file == file && s->id == id) return s;
  return nullptr;
}

std::uint16_t ObjSite_Count() { return g_count; }
void ObjSite_SetCacheSize(int size) { g_cache_size = std::max(0, size); }

ObjSite* ObjSite_Acquire(FamilyFile* file, FileId id, std::uint32_t attachment) {
  if (ObjSite* s = ObjSite_Find(file, id)) {
    check(s);
    if (!s->open) s->attachment = attachment;
    ++s->uses;
    return s;
  }
  ObjSite* site = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    site = alloc_site(file, id, attachment);
    site->thumb_stored = true;
    if (!load(site)) {
      ObjSite_Close(site, 1);
      site = nullptr;
    }
  });
  if (code != 0) {
    if (site != nullptr) ObjSite_Close(site, 1);
    if (ErrorLevel(code) <= 4) {
      ErrorClear();
      return nullptr;
    }
    ErrorLongJmp(code);
  }
  return site;
}

void ObjSite_ReleaseUse(FamilyFile* file, FileId id, ObjSite* site) {
  if (site == nullptr || ObjSite_Find(file, id) != site) return;
  check(site);
  if (site->uses > 0) --site->uses;
  if (site->uses > 0) return;
  if (g_count > g_cache_size) {
    int idle = 0;
    ObjSite* last = nullptr;
    for (ObjSite* s = g_sites; s != nullptr; s = s->next) {
      if (s->uses == 0 && !s->open && s->thumb_stored) {
        ++idle;
        last = s;
      }
    }
    if (idle > g_cache_size && last != nullptr) {
      const bool same = last == site;
      ObjSite_Close(last, 1);
      if (same) return;
    }
  }
  move_to_end(site);
}

ObjSite* ObjSite_CreateNew(FamilyFile* file, FileId id, int kind, const char* /*class_name*/,
                           const char* file_name, bool as_icon, HGLOBAL /*icon*/,
                           std::uint32_t attachment) {
  HWND main = GlobalWnd();
  if (kind != kObjCreateFromFile) {
    // No server on this system makes new objects of a class.
    MsgBox_StringId(main, kMsgObjClassUnknown, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  // The file is read whole first: what cannot be read changes nothing.
  std::ifstream in(file_name != nullptr ? file_name : "", std::ios::binary);
  ObjBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) data.clear();
  if (file_name == nullptr || !in.is_open() || data.size() > kMaxNative) {
    MsgBox_StringId(main, kMsgObjCannotCreate, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  const std::string path = file_name;
  const ObjClassKind cls =
      ObjFormat_IsClipName(path) ? ObjClassKind::kMediaClip : ObjClassKind::kPackage;
  ObjSite* site = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    site = alloc_site(file, id, attachment);
    site->busy = true;
    ++site->refs;
    const std::string label = path.substr(path.find_last_of('/') + 1);
    const ObjBytes native =
        cls == ObjClassKind::kMediaClip ? data : ObjFormat_Package(label, path, data);
    if (!ObjFormat_WriteStream(site->storage, kObjOleStream, ObjFormat_OleStream()) ||
        !ObjFormat_WriteStream(site->storage, kObjCompObjStream, ObjFormat_CompObj(cls)) ||
        !ObjFormat_WriteStream(site->storage, kObjNativeStream, ObjFormat_Native(native)))
      ErrorLongJmp(kErrObjStreamWrite);
    site->kind = cls;
    site->loaded = true;
    set_type_name(site, ObjFormat_TypeName(cls));
    Le_Put32(site->record.data(), kOsAspect, as_icon ? 4 : 1);
    site->play_verb = ObjSite_FindPlayVerb(site);
    site->busy = false;
    ObjSite_Refresh(site);
  });
  if (code != 0) {
    if (site != nullptr) ObjSite_Close(site, 1);
    if (ErrorLevel(code) > 4) ErrorLongJmp(code);
    ErrorClear();
    MsgBox_StringId(main, kMsgObjCannotCreate, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  return site;
}

std::vector<ObjVerb> ObjSite_Verbs(const ObjSite* site) {
  if (site == nullptr || !site->loaded) return {};
  switch (site->kind) {
    case ObjClassKind::kMediaClip:
      return {{0, "&Play"}, {1, "&Edit"}};
    case ObjClassKind::kPackage:
      return {{0, "&Activate Contents"}, {1, "&Edit Package"}};
    default:
      return {{0, "&Edit"}};
  }
}

int ObjSite_FindPlayVerb(ObjSite* site) {
  for (const ObjVerb& v : ObjSite_Verbs(site))
    if (v.number >= 0 && v.name.find("Play") != std::string::npos) return v.number;
  return -1;
}

int ObjSite_DoVerb(ObjSite* site, int verb, void*, int retry, int, HWND window, const RECT* rect,
                   int) {
  check(site);
  if (site->busy) return 0;
  // The position: the caller's rectangle in its window, else a square at the main window's
  // corner.
  const RECT box = window != nullptr && rect != nullptr ? *rect : RECT{0, 0, 100, 100};
  if (window == nullptr) window = GlobalWnd();
  if (!site->loaded) {
    MsgBox_StringId(window, kMsgObjNone, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  switch (site->kind) {
    case ObjClassKind::kMediaClip:
      if (verb == site->play_verb || verb == kObjVerbShow || verb == kObjVerbOpen)
        return play_clip(site, window, box);
      break;
    case ObjClassKind::kPackage:
      if (verb == 0 || verb == kObjVerbShow || verb == kObjVerbOpen)
        return open_package(site, window);
      break;
    default:
      // No server runs a static picture: every verb shows it.
      if (site->static_picture) {
        ObjSite_ShowStatic(site);
        return 1;
      }
      break;
  }
  // Every other verb would need the object's own server.
  if (retry != 0) server_not_found(window);
  return 0;
}

void ObjSite_Draw(ObjSite* site, DrawCtx* ctx, const RECT* rect, bool thumbnail) {
  check(site);
  if (site->busy || ctx == nullptr || rect == nullptr) return;
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  G32_LPtoDP(ctx->dc, corners, 2);
  const RECT device = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  const bool printer = !ctx->is_display && !ctx->is_metafile;
  const bool clip_on_paper =
      printer && site->media_clip && !Ini_GetBool("Options", "PrintMPlayerOLE", 0);
  if (!thumbnail && !clip_on_paper && site->loaded) {
    if (site->kind != ObjClassKind::kForeign) {
      paint_presentation(ctx->dc->dc, device, site);
      return;
    }
    if (paint_foreign(site, ctx->dc->dc, device)) return;
  }
  if (site->thumb_stored) {
    Pic_PaintStored(ctx, site->file, site->id, rect, 1, 0, ctx->brightness);
    return;
  }
  Pic_PaintCorrupt(ctx->dc->dc, &device);
}

void ObjSite_MakeThumbnail(ObjSite* site) {
  if (site->kind == ObjClassKind::kForeign || DB_IsReadOnly(site->file)) return;
  const std::int32_t cx = std::max(1, record_i32(site, kOsExtentCx));
  const std::int32_t cy = std::max(1, record_i32(site, kOsExtentCy));
  const unsigned w = cx >= cy ? kThumbSide : std::max(1u, kThumbSide * unsigned(cx) / unsigned(cy));
  const unsigned h = cy >= cx ? kThumbSide : std::max(1u, kThumbSide * unsigned(cy) / unsigned(cx));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, static_cast<int>(w), static_cast<int>(h));
  HGDIOBJ old = SelectObject(dc, bitmap);
  paint_presentation(dc, RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)}, site);
  SelectObject(dc, old);
  site->busy = true;
  struct Cleanup {
    HDC screen, dc;
    HBITMAP bitmap;
    ObjSite* site;
    ~Cleanup() {
      site->busy = false;
      DeleteObject(bitmap);
      DeleteDC(dc);
      ReleaseDC(nullptr, screen);
    }
  } cleanup{screen, dc, bitmap, site};
  Pic_StoreThumbFromDDB(dc, bitmap, site->file, site->id, nullptr);
  site->thumb_stored = true;
}

void ObjSite_ShowStatic(ObjSite* site) {
  check(site);
  const auto view = Attch_PictureDialogs().viewPicture;
  if (view == nullptr) return;
  HDC screen = GetDC(nullptr);
  const int side = std::max(1, GetDeviceCaps(screen, HORZRES) / 2);
  const RECT square{0, 0, side, side};
  RECT fitted{};
  Rect_FitKeepAspect(&square, std::max(1, record_i32(site, kOsExtentCx)),
                     std::max(1, record_i32(site, kOsExtentCy)), &fitted, kFitLeft | kFitTop);
  const int w = std::max<LONG>(1, fitted.right - fitted.left);
  const int h = std::max<LONG>(1, fitted.bottom - fitted.top);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all{0, 0, w, h};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &all, white);
  DeleteObject(white);
  if (!paint_foreign(site, dc, all)) Pic_PaintCorrupt(dc, &all);
  SelectObject(dc, old);
  PicImage picture;
  const bool made = OTImg_DDBToImg(dc, bitmap, &picture, 0, 0, nullptr) == ImgResult::kOk;
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  if (!made) return;
  view(GlobalWnd(), &picture);
  Pic_Unload(&picture);
}

void ObjSite_Refresh(ObjSite* site) {
  check(site);
  if (site->saving) {
    site->changed = true;
    return;
  }
  if (!site->busy) set_extent(site, kInchHimetric, kInchHimetric);
  if (site->kind != ObjClassKind::kForeign) {
    // Without an undo step of its own: the caller's step holds the change.
    if (site->attachment != 0 && !DB_IsReadOnly(site->file))
      Attch_SetSizeOnRing(site->file, site->attachment, record_i32(site, kOsExtentCx),
                          record_i32(site, kOsExtentCy), 0);
    ObjSite_MakeThumbnail(site);
    write_site_record(site);
  }
  Obj_NotifyObjectChanged(site->file, site->id, 1, 1, true);
}

void ObjSite_Close(ObjSite* site, int) {
  if (damaged(site)) {
    if (ErrorGet() == 0) ErrorLongJmp(kErrObjSiteDamaged);
    return;
  }
  // No server holds a site on this system: closing unloads and frees it at once.
  if (site->player != nullptr) MediaClip_Stop(site);
  unlink(site);
  close_storage(site);
  free_site(site);
}

void MediaClip_Stop(ObjSite* site) {
  if (site == nullptr || site->player == nullptr) return;
  Media_Close(site->player);
  site->player = nullptr;
  // The box shows the object's own picture again.
  repaint_video_box(site);
  site->video_window = nullptr;
  if (site->open) shown(site, false);
}

void MediaClip_PollAll() {
  bool playing = false;
  for (ObjSite* s = g_sites; s != nullptr;) {
    ObjSite* next = s->next;
    if (s->player != nullptr) {
      const MediaState state = Media_Poll(s->player, 0);
      show_frame(s);
      if (s->player == nullptr) {
        s = next;
        continue;
      }
      if (state == MediaState::kEnded || state == MediaState::kFailed) {
        // The player goes with the clip's end, so that its sinks give their device or file
        // back at once; the next play opens it anew.
        MediaClip_Stop(s);
      } else if (state == MediaState::kPlaying) {
        playing = true;
      }
    }
    s = next;
  }
  if (!playing && g_timer != 0) {
    KillTimer(nullptr, g_timer);
    g_timer = 0;
    g_timer_ms = 0;
  }
}

int Obj_CloseOpenObjects(FamilyFile* file, bool ask) {
  bool any_open = false;
  for (ObjSite* s = g_sites; s != nullptr; s = s->next)
    if (s->file == file && s->open) any_open = true;
  if (any_open && ask &&
      MsgBox_StringId(GlobalWnd(), kMsgObjOpenInServer, MB_OKCANCEL | MB_ICONEXCLAMATION) ==
          IDCANCEL)
    return 0;
  for (ObjSite* s = g_sites; s != nullptr;) {
    ObjSite* next = s->next;
    if (s->file == file) {
      const bool was_new = s->is_new;
      const std::uint32_t attachment = s->attachment;
      ObjSite_Close(s, 1);
      if (was_new) Obj_NotifyRemoveAttachment(file, attachment, true);
    }
    s = next;
  }
  return 1;
}

int Obj_PrepareFileClose(FamilyFile* file, bool keep_clipboard, bool ask) {
  if (file == nullptr || ErrorGet() != 0) return 1;
  if (Ole_ConfirmClipboardLoss(file, keep_clipboard, ask) == 0) return 0;
  return Obj_CloseOpenObjects(file, ask);
}

void Obj_CloseFile(FamilyFile* file) {
  Ole_ForgetFile(file);
  Obj_CloseOpenObjects(file, false);
  Pic_InvalidateFile(file);
  ObjStg_CloseFile(file);
}

void Obj_NotifyRecordChange(FamilyFile* file, FileId id) {
  Pic_InvalidateObject(file, id);
  if (ObjSite* s = ObjSite_Find(file, id)) ObjSite_Close(s, 1);
  ObjStg_Forget(file, id);
}

void Obj_ForwardSite(FamilyFile* file, std::uint32_t attachment) {
  for (ObjSite* s = g_sites; s != nullptr; s = s->next) {
    if (s->file == file && s->attachment == attachment) {
      s->is_new = false;
      ObjSite_Close(s, 1);
      return;
    }
  }
}

void Obj_UpdateDirtySites() {
  for (ObjSite* s = g_sites; s != nullptr;) {
    ObjSite* next = s->next;
    if (s->changed) {
      s->changed = false;
      ObjSite_Refresh(s);
    }
    s = next;
  }
}

void Obj_NotifyObjectChanged(FamilyFile* file, FileId id, std::uint32_t a, std::uint32_t b,
                             bool send) {
  auto* block = static_cast<ObjChangedBlock*>(Far_Alloc(sizeof(ObjChangedBlock), 406));
  block->file = file;
  FileId_Store(block->id, id);
  block->a = a;
  block->b = b;
  post_or_send(2040, block, send);
}

void Obj_NotifyObjectShown(FamilyFile* file, FileId id, std::uint32_t on, bool send) {
  auto* block = static_cast<ObjChangedBlock*>(Far_Alloc(sizeof(ObjChangedBlock), 406));
  block->file = file;
  FileId_Store(block->id, id);
  block->a = 0;
  block->b = on;
  post_or_send(2053, block, send);
}

void Obj_NotifyRemoveAttachment(FamilyFile* file, std::uint32_t attachment, bool send) {
  auto* block = static_cast<ObjRemoveBlock*>(Far_Alloc(sizeof(ObjRemoveBlock), 406));
  block->file = file;
  block->attachment = attachment;
  post_or_send(2051, block, send);
}
