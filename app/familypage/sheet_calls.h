// The family group sheet, which prints the notes window's note (in its notes modes) and runs the
// notes window's print set-up: the sheet sits above the Family Page, so the page reaches it
// through this one table, which the program fills at start-up (FamPage_SetSheetCalls). Until it
// is filled the notes window's Print, Batch Print and Print Setup do nothing.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FrameDoc;

struct FamPageSheetCalls {
  // Prints (or, batch, batch-prints) a note, or with a path exports it there: mode 4 an
  // individual's, 5 a marriage's, with the notes window's own text and font. 0 when nothing was
  // printed or written.
  int (*PrintNotes)(FrameDoc* doc, int mode, bool batch, const char* text, const LOGFONT* font,
                    const char* path) = nullptr;
  void (*PageSetup)(FrameDoc* doc) = nullptr;
};

void FamPage_SetSheetCalls(const FamPageSheetCalls& calls);
const FamPageSheetCalls& FamPage_SheetCalls();
