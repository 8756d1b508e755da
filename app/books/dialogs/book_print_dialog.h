// Print Book: the request a book prints with, the dialog that completes it (All, the item
// selected in the Books window, or a page range in the book's own numbers, roman front matter
// included), and the printing that follows. With a file path the whole book is written into that
// file at once, with no dialog (the PDF export of a book).
#pragma once

#include <cstdint>

#include "app/books/book_pages.h"
#include "platform/win/types.h"

struct FamilyFile;

constexpr int kIdcBookPrintAll = 1001;
constexpr int kIdcBookPrintSelected = 1002;
constexpr int kIdcBookPrintRangePages = 1003;
constexpr int kIdcBookPrintFrom = 1004;
constexpr int kIdcBookPrintTo = 1005;
constexpr int kIdcBookPrintCopies = 1006;
constexpr int kIdcBookPrintColor = 1007;
constexpr int kIdcBookPrintToFile = 1008;
constexpr int kIdcBookPrintMirror = 1009;
constexpr unsigned kMsgBookBadPageRange = 4755;
constexpr std::uint16_t kBookNoItem = 0xFFFF;

// A page number as the user typed it: *roman the value of the leading roman numerals (either
// case; reading stops at the first other character), *arabic the decimal value when every
// character is a digit (else 0). Both 0 for a text that gives no number.
void BookPage_ReadNumber(const char* text, std::int32_t* arabic, std::int32_t* roman);
// Whether the request's from and to pages (arabic and roman) name a range of the book.
bool BookPrint_RangeValid(const BookPrintRequest& request);
// Reads the dialog's page fields into the request; false when To holds text but no number, or
// the range is not valid.
bool BookPrint_ReadRange(const char* from, const char* to, BookPrintRequest* request);

// Builds the request (repaginating the book), runs the dialog unless a path is given, prints.
// True when something was printed or written.
bool BookDlg_Print(HWND frame, HWND parent, FamilyFile* file, std::uint32_t book,
                   std::uint16_t selected, const char* path);
