// File > Export of the current view: "To Plain Text (TXT)..." (659), "To Word-Processor (RTF)..."
// (660) and "To Spreadsheet (CSV)..." (661). The frame asks for the file name and calls one of
// these with the active view window, its kind and the path; each chooses the writer by kind and
// answers 1 once the writer has written the file, 0 when nothing was written: a kind without a
// writer, a target refused (warning 204: another program holds it, or it cannot be written), or
// a writer that failed and said why. Only 1 makes the frame show its completion message.
//
// Writers: the column reports' and the labels' table (kinds 6, 9, 10, 24-32, 35: tab- and
// comma-separated text with the heading, rich text), the notes pages (14, 19: their text), the
// report document views (33, 34, 41-43) and a book's index and contents (44, 45): the laid-out
// text, the report's rich text. HTML waits
// for the rich-text engine's HTML filter.
#pragma once

#include "platform/win/types.h"

int ViewExport_Text(HWND view, int view_kind, const char* path);
int ViewExport_RichText(HWND view, int view_kind, const char* path);
// The same as an HTML page (File > Export > To Web Page).
int ViewExport_Html(HWND view, int view_kind, const char* path);
int ViewExport_Delimited(HWND view, int view_kind, const char* path);
