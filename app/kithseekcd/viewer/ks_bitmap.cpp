/*
 * Turns BMP data into checked copies, keeps one loaded pack at a time, and runs the window class
 * that paints such pictures. KsBmp_ParseFile and KsBmp_ParsePacked both end in parse_info and
 * differ in how the start of the pixels is found. KsBmp_Load sets the shared library handle that
 * load_picture looks at: while it is set, a control's window text is a resource name, otherwise a
 * file path. The control loads its picture again at each paint, so the pack has to stay loaded
 * while the control is visible.
 */
#include "app/kithseekcd/viewer/ks_bitmap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/drives.h"
#include "platform/win/files.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/palette.h"
#include "platform/win/resources.h"
#include "platform/win/whole_file.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/files.h"
#include "wrapper/instance.h"

namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// At the largest size, 32768 by 32768 at 32 bits, the pixels come to 4 GiB, which no longer fits
// 32 bits; the sizes below are therefore computed in 64.
constexpr std::int64_t kMaxSide = 32768;
// A CD's pack is a few pictures and one dialog; anything larger is not one.
constexpr std::size_t kMaxPackBytes = std::size_t{32} << 20;
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

std::uint32_t u16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t u32(const unsigned char* p) {
  // The top byte is widened before its shift, because 0x80 or more moved up by 24 does not fit a
  // signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The information header at data (size bytes available to its end), its table and its pixels
// at bits_at (from data): checked, then copied into out.
bool parse_info(const unsigned char* data, std::size_t size, std::size_t bits_at, bool packed,
                KsBmpImage* out) {
  if (size < kInfoHeader) return false;
  const std::uint32_t header = u32(data);
  // Longer headers are accepted; the colour table is then looked for after the whole header, not
  // after its first 40 bytes.
  if (header < kInfoHeader || header > size) return false;
  const auto width = static_cast<std::int32_t>(u32(data + 4));
  const auto height = static_cast<std::int32_t>(u32(data + 8));
  const std::uint32_t planes = u16(data + 12);
  const std::uint32_t bit_count = u16(data + 14);
  const std::uint32_t compression = u32(data + 16);
  const std::uint32_t used = u32(data + 32);
  // Widened before the sign is turned, since -2147483648 has no positive counterpart in 32 bits. A
  // negative height means the rows run from the top down.
  const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  if (width <= 0 || width > kMaxSide || rows == 0 || rows > kMaxSide || planes != 1) return false;
  switch (bit_count) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  std::uint64_t entries = 0;
  if (compression == kBiBitfields) {
    if (bit_count != 16 && bit_count != 32) return false;
    entries = 3;  // the three colour masks
  } else if (compression != kBiRgb) {
    return false;
  } else if (bit_count <= 8) {
    // At 4 bits a pixel the table has at most 16 entries: a count of 0 means all 16, and 17 is
    // refused.
    const std::uint64_t most = std::uint64_t{1} << bit_count;
    entries = used == 0 ? most : used;
    if (entries > most) return false;
  } else {
    // Pixels of this depth do not index the table, but in a packed picture it still lies before
    // them, so its entries have to be counted.
    if (used > 256) return false;
    entries = used;
  }
  const std::uint64_t table_at = header;
  const std::uint64_t table_end = table_at + entries * 4;
  if (table_end > size) return false;
  // A packed picture carries no pixel offset; its pixels begin where the table ends.
  if (packed) bits_at = static_cast<std::size_t>(table_end);
  if (bits_at < table_end || bits_at > size) return false;
  // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 is 4, and the
  // row takes 16 bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bit_count + 31) / 32) * 4;
  const std::uint64_t pixel_bytes = stride * static_cast<std::uint64_t>(rows);
  // The subtraction cannot wrap, because bits_at was held to size above.
  if (pixel_bytes > size - bits_at) return false;

  // A header of 124 bytes, say, is cut to its first 40 and the table moves up right behind it, so
  // the size field has to be rewritten to match.
  out->info.assign(kInfoHeader + entries * 4, 0);
  std::memcpy(out->info.data(), data, kInfoHeader);
  out->info[0] = static_cast<unsigned char>(kInfoHeader);  // the copy holds 40 bytes of header
  out->info[1] = out->info[2] = out->info[3] = 0;
  if (entries != 0) std::memcpy(out->info.data() + kInfoHeader, data + table_at, entries * 4);
  // The count written is the count the checks allowed, so readers of the copy agree with it.
  if (compression == kBiRgb) {
    const auto n = static_cast<std::uint32_t>(bit_count <= 8 ? entries : used);
    for (int k = 0; k < 4; ++k) out->info[32 + k] = static_cast<unsigned char>(n >> (8 * k));
  }
  out->bits.assign(data + bits_at, data + bits_at + pixel_bytes);
  out->width = width;
  // This is the row count without its sign; the copied header keeps the sign and with it the row
  // order.
  out->height = static_cast<int>(rows);
  return true;
}

// ---- The pack ----

HINSTANCE library = nullptr;
// Names the file KsBmp_Unload has to delete; it is filled only after the loader has accepted the
// copy.
std::string library_copy;

// A fresh file of the private temporary folder for the copy, open for writing; -1 on failure.
int make_copy_file(std::string* path) {
  char folder[kMaxPath] = {};
  File_TempDirPath(folder, 1);
  std::string name = std::string(folder) + "ksbmpXXXXXX.pak";
  // The 4 is the length of ".pak", which mkstemps leaves in place while it fills in the X's and
  // creates the file.
  const int fd = ::mkstemps(name.data(), 4);
  if (fd >= 0) *path = name;
  return fd;
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so the loop goes on from what is done. A result of
    // 0 counts as failure, or the loop might not end.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// ---- The control ----

struct BmpRecord {
  std::uint16_t size;
  std::uint16_t tag;
  HWND window;
  KsBmpImage image;
  bool loaded;
  // Made from the first picture that has a colour table and kept across repaints; release_picture
  // leaves it alone and WM_DESTROY deletes it.
  HPALETTE palette;
};

// Gives null before WM_CREATE has stored a record and after WM_DESTROY has cleared the slot, so
// callers have to test the result.
BmpRecord* record_of(HWND window) {
  auto* record = reinterpret_cast<BmpRecord*>(GetWindowLongPtr(window, 0));
  return record != nullptr && record->tag == kKsBmpTag ? record : nullptr;
}

void release_picture(BmpRecord* record) {
  record->image = KsBmpImage{};
  record->loaded = false;
}

// The picture the name gives: from the loaded pack when there is one (a missing bitmap is 425
// with Retry), else from the file of that name (a missing file is no picture).
void load_picture(BmpRecord* record, const char* name) {
  if (HINSTANCE pack = library) {
    const unsigned char* bytes = nullptr;
    DWORD size = 0;
    for (;;) {
      HRSRC found = FindResource(pack, name, RT_BITMAP);
      HGLOBAL held = found != nullptr ? LoadResource(pack, found) : nullptr;
      bytes = held != nullptr ? static_cast<const unsigned char*>(LockResource(held)) : nullptr;
      if (bytes != nullptr) {
        size = SizeofResource(pack, found);
        break;
      }
      // If this returns, the lookup is tried again; an error jump instead ends in the frame that
      // paint set up.
      Error(kErrBitmapLoad, 1);
    }
    record->loaded = KsBmp_ParsePacked(bytes, size, &record->image);
    return;
  }
  std::string bytes;
  // On a failed read the record stays as release_picture left it, with loaded false.
  if (read_whole_file(native_path(name), kMaxFileBytes, &bytes) != 0) return;
  record->loaded = KsBmp_ParseFile(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size(), &record->image);
}

// The palette of a picture with a colour table (8 bits a pixel or fewer); none for the others,
// whose table, when they carry one, only suggests colours.
HPALETTE make_palette(const KsBmpImage& image) {
  const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.info.data());
  if (header->biBitCount > 8) return nullptr;
  // The count comes from the length of the checked copy: 1064 bytes less the 40 of header, divided
  // by 4, gives 256 entries.
  const std::size_t count = (image.info.size() - kInfoHeader) / 4;
  if (count == 0) return nullptr;
  // LOGPALETTE declares a single entry, so the room is counted from the offset of its array; the
  // version and the count fill the first four bytes.
  std::vector<unsigned char> buffer(offsetof(LOGPALETTE, palPalEntry) + 4 * count);
  const WORD version = 0x300;
  const auto n = static_cast<WORD>(count);
  std::memcpy(buffer.data(), &version, 2);
  std::memcpy(buffer.data() + 2, &n, 2);
  const unsigned char* table = image.info.data() + kInfoHeader;
  for (std::size_t i = 0; i < count; ++i) {
    // The table holds blue, green, red; the palette red, green, blue.
    const unsigned char entry[4] = {table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    std::memcpy(buffer.data() + offsetof(LOGPALETTE, palPalEntry) + 4 * i, entry, 4);
  }
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(buffer.data()));
}

const BITMAPINFO* info_of(const BmpRecord* record) {
  return reinterpret_cast<const BITMAPINFO*>(record->image.info.data());
}

void paint(HWND window, BmpRecord* record) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  HPALETTE old = nullptr;
  ErrorFrame frame;
  // An error raised in the body comes back to this function, so the old palette is still put back
  // and EndPaint still called.
  frame.Run([&] {
    char name[kKsBmpNameSize + 1] = {};
    // The name is read afresh at each paint, so a changed window text shows at the next one.
    GetWindowText(window, name, sizeof name);
    release_picture(record);
    load_picture(record, name);
    if (!record->loaded) return;
    if (record->palette == nullptr) record->palette = make_palette(record->image);
    if (record->palette != nullptr) {
      old = SelectPalette(dc, record->palette, FALSE);
      RealizePalette(dc);
    }
    RECT client{};
    GetClientRect(window, &client);
    const int w = record->image.width;
    const int h = record->image.height;
    // A picture larger than the control gets a negative origin: 140 pixels in a width of 100 start
    // at -20, cutting both sides equally.
    DIB_SetBitsToDevice(dc, (client.right - w) / 2, (client.bottom - h) / 2, w, h, 0, 0, 0, h,
                        record->image.bits.data(), info_of(record), DIB_RGB_COLORS);
  });
  // A picture that cannot be drawn leaves the control empty; the error is not passed on.
  if (ErrorGet() != 0) ErrorClear();
  if (old != nullptr) SelectPalette(dc, old, TRUE);
  EndPaint(window, &ps);
}

// Returns 1 only when realizing changed some palette entries, and then asks for a repaint. Before
// the first paint there is no palette and the answer is 0.
LRESULT realize(HWND window, BmpRecord* record, BOOL background) {
  if (record->palette == nullptr) return 0;
  HDC dc = GetDC(window);
  HPALETTE old = SelectPalette(dc, record->palette, background);
  const UINT mapped = RealizePalette(dc);
  SelectPalette(dc, old, TRUE);
  ReleaseDC(window, dc);
  if (mapped == 0 || mapped == GDI_ERROR) return 0;
  InvalidateRect(window, nullptr, FALSE);
  return 1;
}

LRESULT bmp_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      auto* record = new (std::nothrow) BmpRecord{};
      // Answering WM_CREATE with -1 makes the window's creation fail, so no control is left
      // without a record.
      if (record == nullptr) return -1;
      record->size = kKsBmpRecordSize;
      record->tag = kKsBmpTag;
      record->window = window;
      SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(record));
      return 0;
    }
    case WM_DESTROY:
      if (BmpRecord* record = record_of(window)) {
        if (record->palette != nullptr) DeleteObject(record->palette);
        // The slot is cleared before the record goes, so a later message to the window finds null,
        // not a dead pointer.
        SetWindowLongPtr(window, 0, 0);
        delete record;
      }
      return 0;
    case WM_PAINT:
      if (BmpRecord* record = record_of(window)) {
        paint(window, record);
        return 0;
      }
      break;
    case WM_QUERYNEWPALETTE:
      if (BmpRecord* record = record_of(window)) return realize(window, record, FALSE);
      return 0;
    case WM_PALETTECHANGED:
      // A change this window made itself carries its own handle in wparam; answering it could set
      // off realizing and repainting again and again.
      if (BmpRecord* record = record_of(window);
          record != nullptr && reinterpret_cast<HWND>(wparam) != window) {
        realize(window, record, TRUE);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

}  // namespace

bool KsBmp_ParseFile(const unsigned char* data, std::size_t size, KsBmpImage* out) {
  *out = KsBmpImage{};
  if (data == nullptr || size < kFileHeader + kInfoHeader) return false;
  if (data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t offset = u32(data + 10);
  // The offset counts from the start of the file and has to clear both headers before 14 is taken
  // off: 54 becomes 40. parse_info then checks it against the end of the table.
  if (offset < kFileHeader + kInfoHeader || offset > size) return false;
  // Offsets inside the information header count from its start.
  return parse_info(data + kFileHeader, size - kFileHeader, offset - kFileHeader, false, out);
}

bool KsBmp_ParsePacked(const unsigned char* data, std::size_t size, KsBmpImage* out) {
  *out = KsBmpImage{};
  if (data == nullptr) return false;
  return parse_info(data, size, 0, true, out);
}

void KsView_RegisterBmpClass() {
  WNDCLASS existing{};
  if (GetClassInfo(Instance(), kKsBmpClassName, &existing)) return;
  WNDCLASS wc{};
  wc.lpfnWndProc = bmp_proc;
  // The extra bytes hold the pointer to the control's BmpRecord, at offset 0.
  wc.cbWndExtra = static_cast<int>(sizeof(LONG_PTR));
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kKsBmpClassName;
  RegisterClass(&wc);
}

void KsView_UnregisterBmpClass() { UnregisterClass(kKsBmpClassName, Instance()); }

HINSTANCE KsBmp_Load(const char* source) {
  // There is one handle and one copy path, so an earlier pack is released before either is
  // overwritten.
  KsBmp_Unload();
  std::string bytes;
  if (read_whole_file(source, kMaxPackBytes, &bytes) != 0) Error(kKsErrBitmapPack, 0);
  std::string path;
  const int fd = make_copy_file(&path);
  if (fd < 0) Error(kKsErrBitmapPack, 0);
  const bool written = write_all(fd, bytes);
  ::close(fd);
  // The copy is deleted here because library_copy does not name it yet, so KsBmp_Unload would not
  // find it.
  if (!written) {
    ::unlink(path.c_str());
    Error(kKsErrBitmapPack, 0);
  }
  library = LoadLibrary(path.c_str());
  if (library == nullptr) {
    ::unlink(path.c_str());
    return nullptr;
  }
  library_copy = path;
  return library;
}

void KsBmp_Unload() {
  // The pack is freed before its file is deleted. With nothing loaded the whole call does nothing,
  // which lets KsBmp_Load start with it.
  if (library != nullptr) FreeLibrary(library);
  library = nullptr;
  if (!library_copy.empty()) ::unlink(library_copy.c_str());
  library_copy.clear();
}

HINSTANCE KsBmp_Library() { return library; }

std::string KsBmp_CopyPath() { return library_copy; }
