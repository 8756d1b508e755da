// Printing. A printer context (CreateDC with any driver but "DISPLAY") prints to a PDF file: the
// DOCINFO's output name, or else the output name given to CreateDC; without either, StartDoc
// fails. Its page comes from the DEVMODE (paper size, orientation, dots per inch in
// dmPrintQuality), by default US Letter, portrait, 300 dots per inch. A context of a CUPS queue
// (driver "CUPS") with no output name writes the document to a private file and hands it to
// `lp` when the document ends; EndDoc fails when `lp` is missing or refuses it.
#pragma once

#include "platform/win/gdi_types.h"

// A job number above 0, or SP_ERROR.
int StartDoc(HDC dc, const DOCINFO* doc);
int EndDoc(HDC dc);
int StartPage(HDC dc);
// Asks the abort procedure first; when it answers FALSE the document is abandoned (SP_APPABORT).
int EndPage(HDC dc);
// Abandons the document and removes its file.
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC proc);
// An outline entry of the PDF document that leads to the page being printed (the last started).
int SetBookmark(HDC dc, LPCSTR text);
// The label the PDF document's page being printed (the last started) shows in viewers' page
// fields, such as "iv" for a roman-numbered page.
int SetPageLabel(HDC dc, LPCSTR text);

constexpr int NEWFRAME = 1;
constexpr int ABORTDOC = 2;
constexpr int QUERYESCSUPPORT = 8;
constexpr int SETABORTPROC = 9;
constexpr int STARTDOC = 10;
constexpr int ENDDOC = 11;
constexpr int GETPHYSPAGESIZE = 12;
constexpr int GETPRINTINGOFFSET = 13;
// The old escapes that printing still answers; 0 for one it does not know (QUERYESCSUPPORT says
// which, given the escape number as an int in `in`).
int Escape(HDC dc, int escape, int in_size, LPCSTR in, void* out);
