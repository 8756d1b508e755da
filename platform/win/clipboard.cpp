#include "platform/win/clipboard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/le_bytes.h"
#include "platform/win/display.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_queue.h"
#include "platform/win/metafile.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"
#include "platform/win/window_internal.h"

namespace {

struct Entry {
  UINT format;
  HANDLE data;  // null until rendered
  // Another program's offer, fetched from the display when first asked for.
  bool foreign = false;
};

// What another program's offer may bring at most; the picture decoders bound it further.
constexpr std::size_t kMaxForeignBytes = std::size_t{256} << 20;
constexpr std::size_t kBmpFileHeader = 14;

// Formats are registered by name from 0xC000 on (atoms); the names other programs know them by
// are their MIME types.
constexpr UINT kFirstRegistered = 0xC000;
bool is_text_type(const std::string& type) {
  return type == "UTF8_STRING" || type == "STRING" || type == "TEXT" || type == "TARGETS" ||
         type == "COMPOUND_TEXT" || type == "MULTIPLE" || type == "TIMESTAMP" ||
         type.rfind("text/plain", 0) == 0 || type == "SAVE_TARGETS";
}

struct Clipboard {
  std::vector<Entry> entries;  // in the order they were put in
  HWND owner = nullptr;
  HWND opener = nullptr;
  bool open = false;
  bool changed = false;  // emptied while open: the display hears of it at close
  // Nothing of ours is on the clipboard: what another program holds is its content. Another
  // program's clipboard can change hands without a word to us, so its text is read afresh at
  // each opening.
  bool foreign = true;
  bool rendering = false;  // the owner renders a format for a reader
};
Clipboard board;

bool is_text(UINT format) {
  return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT;
}

bool is_gdi_object(UINT format) {
  return format == CF_BITMAP || format == CF_PALETTE || format == CF_ENHMETAFILE ||
         (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST);
}

Entry* find(UINT format) {
  for (Entry& e : board.entries) {
    if (e.format == format) return &e;
  }
  return nullptr;
}

void free_data(const Entry& e) {
  if (e.data == nullptr || e.format == CF_OWNERDISPLAY) return;
  if (e.format == CF_METAFILEPICT) {
    // The block owns its metafile: both go together.
    const auto g = static_cast<HGLOBAL>(e.data);
    if (GlobalSize(g) >= sizeof(METAFILEPICT)) {
      if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(g))) {
        if (picture->hMF != nullptr) DeleteMetaFile(picture->hMF);
        GlobalUnlock(g);
      }
    }
    GlobalFree(g);
    return;
  }
  if (is_gdi_object(e.format)) {
    clipboard_free_gdi_object(e.data);
  } else {
    GlobalFree(static_cast<HGLOBAL>(e.data));
  }
}

void drop_all() {
  for (const Entry& e : board.entries) free_data(e);
  board.entries.clear();
}

HGLOBAL global_from_bytes(const void* bytes, std::size_t size) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size);
  if (g == nullptr) return nullptr;
  void* p = GlobalLock(g);
  std::memcpy(p, bytes, size);
  GlobalUnlock(g);
  return g;
}

// Text of a global block up to its terminator, bounded by the block's size.
std::string narrow_text(HANDLE data) {
  const auto g = static_cast<HGLOBAL>(data);
  const std::size_t size = GlobalSize(g);
  const char* p = static_cast<const char*>(GlobalLock(g));
  if (p == nullptr) return std::string();
  const std::size_t n = strnlen(p, size);
  std::string text(p, n);
  GlobalUnlock(g);
  return text;
}

std::u16string wide_text(HANDLE data) {
  const auto g = static_cast<HGLOBAL>(data);
  const std::size_t units = GlobalSize(g) / 2;
  const auto* p = static_cast<const unsigned char*>(GlobalLock(g));
  if (p == nullptr) return std::u16string();
  std::u16string text;
  for (std::size_t i = 0; i < units; ++i) {
    const auto c = static_cast<char16_t>(Le_Get16(p, 2 * i));
    if (c == 0) break;
    text.push_back(c);
  }
  GlobalUnlock(g);
  return text;
}

HGLOBAL global_narrow(const std::string& text) {
  return global_from_bytes(text.c_str(), text.size() + 1);
}

HGLOBAL global_wide(const std::u16string& text) {
  std::vector<unsigned char> bytes((text.size() + 1) * 2, 0);
  for (std::size_t i = 0; i < text.size(); ++i) Le_Put16(bytes.data(), 2 * i, text[i]);
  return global_from_bytes(bytes.data(), bytes.size());
}

// The formats another program's types stand for: each type by its own name, and a BMP file as
// a packed DIB too.
std::vector<UINT> foreign_formats(const std::vector<std::string>& types) {
  std::vector<UINT> formats;
  for (const std::string& type : types) {
    if (is_text_type(type)) continue;
    formats.push_back(atom_register(type.c_str()));
    if (type == "image/bmp") formats.push_back(CF_DIB);
  }
  return formats;
}

// Reads another program's clipboard text and the list of its other types into our own entries
// (once per opening); the data of those types is fetched when asked for.
void fetch_foreign() {
  if (!board.foreign || !board.entries.empty()) return;
  std::string utf8;
  if (display().foreign_clipboard_text(&utf8)) {
    if (HGLOBAL g = global_wide(display_to_utf16(utf8))) {
      board.entries.push_back(Entry{CF_UNICODETEXT, g});
    }
  }
  for (UINT format : foreign_formats(display().foreign_clipboard_types())) {
    if (find(format) == nullptr) board.entries.push_back(Entry{format, nullptr, true});
  }
}

// A packed DIB from a BMP file: the file header goes, once it and the DIB header agree on their
// sizes; a file that lies about them gives nothing.
HGLOBAL dib_from_bmp(const std::string& bmp) {
  if (bmp.size() < kBmpFileHeader + 40 || bmp[0] != 'B' || bmp[1] != 'M') return nullptr;
  const auto* p = reinterpret_cast<const unsigned char*>(bmp.data());
  const std::uint32_t header = Le_Get32(p, kBmpFileHeader);
  const std::uint32_t bits = Le_Get32(p, 10);
  if (header < 12 || header > bmp.size() - kBmpFileHeader || bits < kBmpFileHeader + header ||
      bits > bmp.size()) {
    return nullptr;
  }
  return global_from_bytes(p + kBmpFileHeader, bmp.size() - kBmpFileHeader);
}

HANDLE fetch_foreign_data(Entry* e) {
  const UINT format = e->format;
  const std::string* name = format == CF_DIB ? nullptr : atom_name(format);
  std::string bytes;
  if (!display().foreign_clipboard_data(name != nullptr ? *name : std::string("image/bmp"),
                                        kMaxForeignBytes, &bytes)) {
    return nullptr;
  }
  HGLOBAL g =
      format == CF_DIB ? dib_from_bmp(bytes) : global_from_bytes(bytes.data(), bytes.size());
  e = find(format);
  if (e != nullptr && g != nullptr) {
    e->data = g;
    e->foreign = false;
  }
  return g;
}

// Asks the owner to render a format that was put in as null.
HANDLE render(UINT format) {
  Entry* e = find(format);
  if (e == nullptr) return nullptr;
  if (e->foreign && e->data == nullptr) return fetch_foreign_data(e);
  if (e->data != nullptr || board.owner == nullptr || !window_get(board.owner)) return e->data;
  board.rendering = true;
  struct Reset {
    ~Reset() { board.rendering = false; }
  } reset;
  SendMessage(board.owner, WM_RENDERFORMAT, format, 0);
  e = find(format);
  return e ? e->data : nullptr;
}

// A text format made from another one that is there.
HANDLE synthesize(UINT format) {
  if (format == CF_UNICODETEXT) {
    HANDLE narrow = find(CF_TEXT) ? render(CF_TEXT) : render(CF_OEMTEXT);
    if (narrow == nullptr) return nullptr;
    HGLOBAL g = global_wide(ansi_to_utf16(narrow_text(narrow)));
    if (g) board.entries.push_back(Entry{CF_UNICODETEXT, g});
    return g;
  }
  HANDLE source = nullptr;
  std::string text;
  if (find(CF_TEXT) || find(CF_OEMTEXT)) {
    source = find(CF_TEXT) ? render(CF_TEXT) : render(CF_OEMTEXT);
    if (source) text = narrow_text(source);
  } else if (find(CF_UNICODETEXT)) {
    source = render(CF_UNICODETEXT);
    if (source) text = utf16_to_ansi(wide_text(source));
  }
  if (source == nullptr) return nullptr;
  HGLOBAL g = global_narrow(text);
  if (g) board.entries.push_back(Entry{format, g});
  return g;
}

bool text_there() { return find(CF_TEXT) || find(CF_OEMTEXT) || find(CF_UNICODETEXT); }

bool registered_there() {
  for (const Entry& e : board.entries) {
    if (e.format >= kFirstRegistered) return true;
  }
  return false;
}

// What other programs can be offered: text, a picture or a format of a registered name.
bool offerable() {
  return text_there() || find(CF_METAFILEPICT) != nullptr || find(CF_DIB) != nullptr ||
         registered_there();
}

}  // namespace

BOOL OpenClipboard(HWND window) {
  if (window != nullptr && !window_get(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (board.open) {
    if (board.opener == window) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  board.open = true;
  board.opener = window;
  board.changed = false;
  // The text read at an earlier opening may be long gone from the other program.
  if (board.foreign) drop_all();
  return TRUE;
}

BOOL CloseClipboard() {
  if (!board.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  board.open = false;
  board.opener = nullptr;
  if (board.changed) {
    board.changed = false;
    display().clipboard_changed(offerable());
  }
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!board.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  const HWND old_owner = board.owner;
  if (old_owner && window_get(old_owner) && !board.entries.empty()) {
    SendMessage(old_owner, WM_DESTROYCLIPBOARD, 0, 0);
  }
  drop_all();
  board.owner = board.opener;
  board.foreign = false;
  board.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!board.open && !board.rendering) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (format == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Data put in replaces the format's old data.
  if (Entry* e = find(format)) {
    if (e->data != data) free_data(*e);
    e->data = data;
  } else {
    board.entries.push_back(Entry{format, data});
  }
  board.changed = board.changed || board.open;
  board.foreign = false;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  if (!board.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  fetch_foreign();
  if (find(format)) return render(format);
  if (is_text(format) && text_there()) return synthesize(format);
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  if (board.foreign && !board.open) {
    // Asked afresh: the other program may have changed its content since we last read it.
    std::string utf8;
    if (is_text(format)) return display().foreign_clipboard_text(&utf8) ? TRUE : FALSE;
    const std::vector<UINT> formats = foreign_formats(display().foreign_clipboard_types());
    return std::find(formats.begin(), formats.end(), format) != formats.end() ? TRUE : FALSE;
  }
  if (board.foreign) fetch_foreign();
  if (find(format)) return TRUE;
  return is_text(format) && text_there() ? TRUE : FALSE;
}

int CountClipboardFormats() {
  // Another program's text is offered in the three text formats.
  if (board.foreign && !board.open) return IsClipboardFormatAvailable(CF_TEXT) ? 3 : 0;
  int n = static_cast<int>(board.entries.size());
  if (text_there()) {
    for (UINT f : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}) {
      if (!find(f)) ++n;
    }
  }
  return n;
}

UINT EnumClipboardFormats(UINT format) {
  if (!board.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  fetch_foreign();
  std::vector<UINT> order;
  for (const Entry& e : board.entries) order.push_back(e.format);
  if (text_there()) {
    for (UINT f : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}) {
      if (!find(f)) order.push_back(f);
    }
  }
  SetLastError(ERROR_SUCCESS);
  if (format == 0) return order.empty() ? 0 : order.front();
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    if (order[i] == format) return order[i + 1];
  }
  return 0;
}

UINT RegisterClipboardFormat(LPCSTR name) { return atom_register(name); }

int GetClipboardFormatName(UINT format, LPSTR buffer, int size) {
  const std::string* name = atom_name(format);
  if (name == nullptr || buffer == nullptr || size <= 0) return 0;
  const int n = std::min<int>(static_cast<int>(name->size()), size - 1);
  std::memcpy(buffer, name->data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

HWND GetClipboardOwner() { return window_get(board.owner) ? board.owner : nullptr; }
HWND GetOpenClipboardWindow() { return board.open ? board.opener : nullptr; }

void clipboard_taken_by_other_program() {
  if (board.owner && window_get(board.owner) && !board.entries.empty()) {
    SendMessage(board.owner, WM_DESTROYCLIPBOARD, 0, 0);
  }
  drop_all();
  board.owner = nullptr;
  board.foreign = true;
}

bool clipboard_text_for_display(std::string* utf8) {
  if (find(CF_UNICODETEXT)) {
    if (HANDLE h = render(CF_UNICODETEXT)) {
      *utf8 = utf16_to_display(wide_text(h));
      return true;
    }
  }
  for (UINT f : {CF_TEXT, CF_OEMTEXT}) {
    if (!find(f)) continue;
    if (HANDLE h = render(f)) {
      *utf8 = ansi_to_display(narrow_text(h));
      return true;
    }
  }
  return false;
}

bool clipboard_rich_text_for_display(std::string* rtf) {
  const UINT format = RegisterClipboardFormat("Rich Text Format");
  if (!find(format)) return false;
  HANDLE h = render(format);
  if (h == nullptr) return false;
  *rtf = narrow_text(h);
  return true;
}

bool clipboard_picture_for_display(std::string* png) {
  if (!find(CF_METAFILEPICT)) return false;
  const auto g = static_cast<HGLOBAL>(render(CF_METAFILEPICT));
  if (g == nullptr || GlobalSize(g) < sizeof(METAFILEPICT)) return false;
  const auto* locked = static_cast<const METAFILEPICT*>(GlobalLock(g));
  if (locked == nullptr) return false;
  const METAFILEPICT picture = *locked;
  GlobalUnlock(g);
  return metafile_picture_png(picture, 96, png);
}

std::vector<std::string> clipboard_types_for_display() {
  std::vector<std::string> types;
  if (find(CF_DIB) != nullptr) {
    types.push_back("image/png");
    types.push_back("image/bmp");
  }
  const UINT rich = RegisterClipboardFormat("Rich Text Format");
  for (const Entry& e : board.entries) {
    if (e.format < kFirstRegistered || e.format == rich || e.foreign) continue;
    if (const std::string* name = atom_name(e.format)) {
      if (!name->empty() && std::find(types.begin(), types.end(), *name) == types.end()) {
        types.push_back(*name);
      }
    }
  }
  return types;
}

bool clipboard_data_for_display(const std::string& type, std::string* bytes) {
  if (type == "image/png" || type == "image/bmp") {
    if (find(CF_DIB) == nullptr) return false;
    const auto g = static_cast<HGLOBAL>(render(CF_DIB));
    if (g == nullptr) return false;
    const std::size_t size = GlobalSize(g);
    const auto* dib = static_cast<const unsigned char*>(GlobalLock(g));
    if (dib == nullptr) return false;
    const bool ok = type == "image/png" ? dib_png(dib, size, bytes) : dib_bmp(dib, size, bytes);
    GlobalUnlock(g);
    return ok;
  }
  for (const Entry& e : board.entries) {
    if (e.format < kFirstRegistered || e.foreign) continue;
    const std::string* name = atom_name(e.format);
    if (name == nullptr || *name != type) continue;
    const auto g = static_cast<HGLOBAL>(render(e.format));
    bytes->clear();
    // A format announced without data (a marker) is offered empty.
    if (g == nullptr) return true;
    const auto* p = static_cast<const char*>(GlobalLock(g));
    if (p != nullptr) bytes->assign(p, GlobalSize(g));
    GlobalUnlock(g);
    return true;
  }
  return false;
}

int clipboard_render_all() {
  int rendered = 0;
  if (board.owner == nullptr || !window_get(board.owner)) return 0;
  std::vector<UINT> pending;
  for (const Entry& e : board.entries) {
    if (e.data == nullptr && !e.foreign) pending.push_back(e.format);
  }
  for (UINT format : pending) {
    if (render(format) != nullptr) ++rendered;
  }
  return rendered;
}

bool clipboard_hand_to_manager() {
  if (board.foreign || board.entries.empty()) return false;
  clipboard_render_all();
  return display().clipboard_hand_over();
}

void clipboard_forget_window(HWND window) {
  if (board.opener == window && board.open) CloseClipboard();
  if (board.owner == window) {
    // Formats the owner never rendered cannot be rendered any more.
    auto& list = board.entries;
    for (auto it = list.begin(); it != list.end();) {
      it = it->data == nullptr ? list.erase(it) : it + 1;
    }
    board.owner = nullptr;
  }
}

void clipboard_reset() {
  drop_all();
  board = Clipboard{};
}
