// The pictures of a text item (the editor's picture reference list, the layout of
// app/books/book_store.h: a count, then 32-byte entries) and the editor's picture callbacks:
// the check of a list before it loads, drawing, inserting, sizing, refitting and properties,
// and the page blocks of a text item page.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct BookEditor;
struct FamilyFile;
struct TextViewRecord;

// Checks a list read from an item. False (nothing is loaded, the text still loads) when it
// holds more than 100 entries or fewer bytes than its count says; otherwise each entry whose
// attachment is gone keeps its flags and frame with its object, owner and block set to 0, the
// first such entry shown by warning 4828 over `window`.
bool TextPic_CheckList(HWND window, FamilyFile* file, std::vector<unsigned char>* list);
// Whether an entry names a live attachment of its object; drawing also wants the block inside
// the file.
bool TextPic_IsValid(FamilyFile* file, const std::uint8_t* entry, bool for_drawing);
// The editor's list written as the item's picture list.
void TextPic_WriteList(TextViewRecord* record, FamilyFile* file);

// The editor's callbacks (instance slots 1 and 3, window slots 9 to 13).
int32_t TextPic_Draw(BookEditor* editor, void* record, const std::uint8_t* entry, HDC dc,
                     const RECT* clip, int selected);
int32_t TextPic_DrawPageBlock(BookEditor* editor, void* record, HDC dc, const RECT* clip,
                              int32_t page, int top);
int32_t TextPic_Insert(BookEditor* editor, HWND window, void* record, std::uint8_t* entry);
int32_t TextPic_Size(BookEditor* editor, HWND window, void* record, std::uint8_t* entry);
int32_t TextPic_Refit(BookEditor* editor, HWND window, void* record, std::uint8_t* entry);
int32_t TextPic_Properties(BookEditor* editor, HWND window, void* record, std::uint8_t* entry);

// Sizes an entry to a width in inches, keeping its attachment's aspect.
void TextPic_SizeTo(BookEditor* editor, std::uint8_t* entry, FamilyFile* file, float inches);

// The Size Picture dialog: the width in inches between the limits (raised to 0.1 and lowered to
// 11), shown in centimetres where the file is metric. 1 for OK with the three values as the
// dialog ended (the width in inches, the limits as shown), 0 for Cancel with nothing changed.
// A width that does not read or lies outside the limits is refused with message 2172.
constexpr unsigned kMsgPictureWidthRange = 2172;
int BookDlg_FormatPicture(FamilyFile* file, HWND parent, float* width, float* minimum,
                          float* maximum);

// Fitting a width and height into a box, keeping the aspect (width first, then height).
void TextPic_Fit(std::int32_t max_width, std::int32_t max_height, std::int32_t* width,
                 std::int32_t* height);
