// The book text editor library (libgvxbooktext.so): editor instances over the editing core
// (platform/richtext/text_editor.h) that a host drives through the BookEdit_* calls, and the
// editing window with its menu and format bar. The host answers two tables of callbacks: the
// instance table (pictures, page blocks, page geometry, spelling, undo, saving) given to
// BookEdit_New, and the window table (closing, saving, search state, page setup, printing,
// pictures, help, the text format dialog, the clipboard, committing the view) given to
// BookEdit_DoModalWindow. Each callback receives the record the host passed with its table.
//
// Units: the editor counts in its device's dots (the resolutions given to BookEdit_New); the
// page rectangles the host passes are in program units, 1/2400 inch, and BookEdit_*RectTo*
// convert between the two.
//
// The editing window is modal to its parent: the parent is disabled while it is up. The call
// that opens it returns at once with the window as its value, so that a spell check may run in
// the open window; closing it enables the parent again and calls window slot 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

#define BOOKTEXT_API __attribute__((visibility("default")))

struct BookEditor;

// The editor window callback table, in slot order (slot 1 first).
struct BookEditWindowCallbacks {
  int32_t (*on_close)(intptr_t, intptr_t, RECT* placement, intptr_t);           // 1
  int32_t (*save_text)(BookEditor* editor, void* record);                       // 2
  int32_t (*get_search_state)(HWND frame, int32_t* a, int32_t* b, int32_t* c);  // 3
  int32_t (*set_search_state)(HWND frame, int32_t a, int32_t b, int32_t c, int32_t flag,
                              void* record);                                                 // 4
  int32_t (*page_setup)(HWND window, intptr_t, void* record);                                // 5
  int32_t (*no_op)(intptr_t, intptr_t, intptr_t);                                            // 6
  int32_t (*get_screen_dc)(BookEditor* editor, void* record, HDC* dc);                       // 7
  int32_t (*print)(HWND window, intptr_t, void* record);                                     // 8
  int32_t (*insert_picture)(BookEditor* editor, HWND window, void* record, uint8_t* entry);  // 9
  int32_t (*size_picture)(BookEditor* editor, HWND window, void* record, uint8_t* entry);    // 10
  int32_t (*refit_picture)(BookEditor* editor, HWND window, void* record, uint8_t* entry);   // 11
  int32_t (*change_picture)(BookEditor* editor, HWND window, void* record, uint8_t* entry);  // 12
  int32_t (*refit_picture2)(BookEditor* editor, HWND window, void* record, uint8_t* entry);  // 13
  int32_t (*help)(intptr_t, intptr_t, intptr_t);                                             // 14
  int32_t (*format)(HWND window, intptr_t, void* record);                                    // 15
  int32_t (*clipboard)(HWND window);                                                         // 16
  int32_t (*commit_view)(HWND window, intptr_t, void* record);                               // 17
};

// The editor instance callback table, in slot order.
struct BookEditInstanceCallbacks {
  // A picture's entry drawn in its frame rectangle (already placed on the device).
  int32_t (*draw_picture)(BookEditor* editor, void* record, const uint8_t* entry, HDC dc,
                          const RECT* clip, int selected);  // 1
  int32_t (*progress)(intptr_t, intptr_t, intptr_t);        // 2
  int32_t (*draw_page_block)(BookEditor* editor, void* record, HDC dc, const RECT* clip,
                             int32_t page, int top);  // 3
  int32_t (*get_page_rects)(BookEditor* editor, void* record, RECT* page, RECT* content,
                            int32_t* top, int32_t* bottom);                     // 4
  int32_t (*spell_block)(char* text, long size, long* position, long* length);  // 5
  int32_t (*spell_text)(HWND owner, char* text, long size);                     // 6
  // The pattern in the text from *position on: nonzero with *match_start the match and
  // *position just behind it.
  int32_t (*match_text)(const char* text, const char* pattern, int32_t options, int32_t* position,
                        int32_t* match_start);  // 7
  // The found form over the text with its match (null text: the compact form): the user's
  // action (1 find next, 2 replace, 4 replace all, 8 close, 16 start over); the options
  // travel in and out.
  int32_t (*search_box)(HWND window, char* text, uint32_t match_start, char* pattern,
                        char* replacement, const char* location, int32_t* options);  // 8
  void (*undo)(void* record);                                                        // 9
  int32_t (*save_text)(BookEditor* editor, void* record);                            // 10
  // Before a search hands the host a text it replaced in (slot 10): the stored text is kept.
  void (*prepare_text_object)(void* record);  // 11
};

// The library.
BOOKTEXT_API std::size_t BookEdit_PaigeGlobalSize();
BOOKTEXT_API void BookEdit_StartupPaige(void* globals);
BOOKTEXT_API void BookEdit_ShutdownPaige(void* globals);

// Instances.
BOOKTEXT_API BookEditor* BookEdit_New(void* globals, const BookEditInstanceCallbacks* callbacks,
                                      void* record, int32_t dpi_x, int32_t dpi_y);
BOOKTEXT_API void BookEdit_Delete(BookEditor* editor);
BOOKTEXT_API void BookEdit_DeleteAll(BookEditor* editor);
// Rich text, `length` counting the terminating zero. Answers 1, or 2 when the text was damaged
// (what could be read is kept and the editor is not marked changed).
BOOKTEXT_API int32_t BookEdit_SetText(BookEditor* editor, const char* text, long length, HDC dc);
BOOKTEXT_API long BookEdit_StartGetText(BookEditor* editor);
BOOKTEXT_API void BookEdit_FinishGetText(BookEditor* editor, char* buffer, long size);
// The picture reference list of `length` bytes; nonzero when it was taken.
BOOKTEXT_API int32_t BookEdit_SetScrapbookData(BookEditor* editor, const uint8_t* list,
                                               std::size_t length);
BOOKTEXT_API long BookEdit_GetScrapbookDataLength(BookEditor* editor);
BOOKTEXT_API void BookEdit_GetScrapbookData(BookEditor* editor, uint8_t* buffer, long size);
// Pages of the program-unit page rectangle; a page drawn on `dc`, whose logical units are the
// editor's dots with the page's top left at `page_rect`'s (editor units).
BOOKTEXT_API int32_t BookEdit_GetNumberOfPages(BookEditor* editor, HDC dc, const RECT* page_rect);
BOOKTEXT_API void BookEdit_PrintPage(BookEditor* editor, HDC dc, const RECT* page_rect,
                                     int32_t page);

// The editing window.
BOOKTEXT_API intptr_t BookEdit_DoModalWindow(BookEditor* editor, HWND parent, const char* title,
                                             const RECT* placement,
                                             const BookEditWindowCallbacks* callbacks, void* record,
                                             int read_only);
// The spelling pass over the editor's text with the host's spelling callbacks. Answers 0 when
// the user stopped, else 1. Modes (1, 0), a book's walk: nothing is asked, and 0 answers that
// the text holds a questioned word.
BOOKTEXT_API int32_t BookEdit_SpellCheck(BookEditor* editor, intptr_t window, int mode_a,
                                         int mode_b);
// One search pass over the editor's text with the host's matcher (instance slot 7) and box
// (slot 8), from the start of the text; a run of the frame's search passes its state:
//   options  (in/out) bit 0 match case, bit 1 whole words;
//   action   (in/out) what the user chose last: 4 (replace all) replaces without asking, else
//            each match is shown in the box, owned by `frame`, with `location` as its place;
//   found    (out) set to 1 when a match was met; changed (out) set to 1 when one was replaced;
//   replacements (in/out) one more for each replacement;
//   replacement, location: the replacement text and the place line (pointer-sized values);
//   pattern: the search text, never empty.
// A match is only taken where it covers plain characters of the text (not a picture or a
// paragraph break), and nothing is replaced in a read-only editor. With `save` set a changed
// text is handed to the host through instance slot 10 before the pass answers. Answers 0 when
// the text is done, 8 when the search is to end (the user closed the box), 16 when it is to
// start over (the user changed the pattern).
BOOKTEXT_API int32_t BookEdit_SearchReplace(BookEditor* editor, HWND frame, int32_t* options,
                                            int32_t* action, int32_t* found, int32_t* changed,
                                            int16_t* replacements, intptr_t replacement,
                                            intptr_t location, char* pattern, int save);
BOOKTEXT_API void BookEdit_GVXRectToPaigeRect(BookEditor* editor, const RECT* from, RECT* to);
BOOKTEXT_API void BookEdit_PaigeRectToGVXRect(BookEditor* editor, const RECT* from, RECT* to);

// Ours: the editing core of an instance, for the host's tests and its picture callbacks, and
// the editing window an instance shows (null when none).
class TextEditor;
BOOKTEXT_API TextEditor* BookEdit_Core(BookEditor* editor);
BOOKTEXT_API HWND BookEdit_Window(BookEditor* editor);
// The record the host created the instance with.
BOOKTEXT_API void* BookEdit_Record(BookEditor* editor);

// The editing window's commands (its menu and format bar send them as WM_COMMAND).
constexpr int kBookEditInsertFile = 40100;
constexpr int kBookEditSaveTextAs = 40101;
constexpr int kBookEditPageSetup = 40102;
constexpr int kBookEditPrint = 40103;
constexpr int kBookEditClose = 40104;
constexpr int kBookEditSave = 40105;
constexpr int kBookEditUndo = 40110;
constexpr int kBookEditCut = 40111;
constexpr int kBookEditCopy = 40112;
constexpr int kBookEditPaste = 40113;
constexpr int kBookEditSelectAll = 40114;
constexpr int kBookEditInsertPicture = 40115;
constexpr int kBookEditSizePicture = 40116;
constexpr int kBookEditPictureProperties = 40117;
constexpr int kBookEditRefitPicture = 40118;
constexpr int kBookEditTextFormat = 40120;
constexpr int kBookEditBold = 40121;
constexpr int kBookEditItalic = 40122;
constexpr int kBookEditUnderline = 40123;
constexpr int kBookEditAlignLeft = 40124;
constexpr int kBookEditAlignCenter = 40125;
constexpr int kBookEditAlignRight = 40126;
constexpr int kBookEditColor = 40127;
constexpr int kBookEditSpelling = 40130;
constexpr int kBookEditHelp = 40140;
// The format bar's controls.
constexpr int kBookEditFormatBar = 40200;
constexpr int kBookEditFontBox = 40201;
constexpr int kBookEditSizeBox = 40202;
