// The clipboard: data in several formats at once, owned by the window that emptied it last.
//
// A window opens the clipboard, empties it (becoming its owner), puts data in and closes it. Data
// is handed over as global memory (global_memory.h); from then on the clipboard owns it and frees
// it when the clipboard is emptied. Text put in as CF_TEXT can be read as CF_UNICODETEXT and the
// other way round. Data put in as null is rendered when first asked for (WM_RENDERFORMAT to the
// owner). On the X11 display the clipboard's text, its rich text ("Rich Text Format", as
// text/rtf) and its metafile picture (CF_METAFILEPICT, as image/png) are shared with other
// programs. Emptying the clipboard deletes the metafile a CF_METAFILEPICT block holds. A packed
// DIB is offered as "image/png" and "image/bmp", formats of registered names by their names;
// while another program owns the clipboard its types read as formats of those names (a BMP file
// also as CF_DIB), fetched when first asked for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

using HANDLE = void*;

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_SYLK = 4;
constexpr UINT CF_DIF = 5;
constexpr UINT CF_TIFF = 6;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_LOCALE = 16;
constexpr UINT CF_OWNERDISPLAY = 0x0080;
constexpr UINT CF_PRIVATEFIRST = 0x0200;
constexpr UINT CF_PRIVATELAST = 0x02FF;
constexpr UINT CF_GDIOBJFIRST = 0x0300;
constexpr UINT CF_GDIOBJLAST = 0x03FF;

// FALSE while another window has the clipboard open.
BOOL OpenClipboard(HWND window);
// FALSE (ERROR_CLIPBOARD_NOT_OPEN) when it is not open.
BOOL CloseClipboard();
// Frees all data; the window that opened the clipboard becomes its owner (the old owner gets
// WM_DESTROYCLIPBOARD).
BOOL EmptyClipboard();
// The handle on success (also for null, which asks for rendering later), null on failure.
HANDLE SetClipboardData(UINT format, HANDLE data);
// Null when the format is not there or the clipboard is not open.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
// The format after `format` (0: the first), in the order they were put in, then the ones that can
// be converted to; 0 after the last.
UINT EnumClipboardFormats(UINT format);
// A number from 0xC000 for a format name (the same name always gives the same number).
UINT RegisterClipboardFormat(LPCSTR name);
int GetClipboardFormatName(UINT format, LPSTR buffer, int size);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

// ---- For the display ----
// Another program took the clipboard: our data is dropped (the owner hears WM_DESTROYCLIPBOARD).
void clipboard_taken_by_other_program();
// Our text as UTF-8, for other programs that ask; false when there is none.
bool clipboard_text_for_display(std::string* utf8);
// Our rich text (the "Rich Text Format" data) as it is, for other programs that ask for rich
// text; false when there is none.
bool clipboard_rich_text_for_display(std::string* rtf);
// Our metafile picture rendered as PNG at the display's resolution, for other programs that ask
// for an image; false when there is none or it cannot be drawn.
bool clipboard_picture_for_display(std::string* png);
// The picture of a METAFILEPICT at `dpi` pixels to the inch (at most 4096 pixels a side, larger
// pictures scaled down whole) as PNG bytes; false for a picture without a size or metafile.
bool metafile_picture_png(const METAFILEPICT& picture, int dpi, std::string* png);
// The types other programs are offered beside text: a packed DIB as "image/png" and
// "image/bmp", and each format of a registered name by that name.
std::vector<std::string> clipboard_types_for_display();
// The bytes of one of those types (a format announced without data gives none); false when the
// type is not there or cannot be made.
bool clipboard_data_for_display(const std::string& type, std::string* bytes);
// A packed DIB as a BMP file and as PNG (at most 32,000 pixels a side); false for a DIB whose
// header does not fit its size.
bool dib_bmp(const unsigned char* dib, std::size_t size, std::string* bmp);
bool dib_png(const unsigned char* dib, std::size_t size, std::string* png);
// Asks the owner to render every format it announced without data; the number rendered.
int clipboard_render_all();
// At exit: every delayed format rendered and our clipboard handed to the desktop's clipboard
// manager; false when nothing of ours is there or no manager took it.
bool clipboard_hand_to_manager();
// Empties the clipboard and forgets its owner (tests start clean).
void clipboard_reset();
