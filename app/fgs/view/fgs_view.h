// The family group sheet's view (view kind 8): a window of the common view framework that shows
// the sheet of the current family page by page, builds it again whenever the current individual
// changes, and prints, batch-prints, sets up and exports it through the framework's commands.
//
// The same view runs off screen, for one print, export, page set-up or publishing run, in one of
// the sheet's modes: the standard page or an individual's details of the Family Page and the
// facts pages, a marriage's facts, the notes of the notes window (the window hands its own text
// and font over), or mode 6, which builds nothing and only gives a printer. Such a run begins an
// undoable step of its own: a run that fails or is cancelled rolls back only what it changed
// itself, never the user's last edit.
#pragma once

#include <cstdint>

#include "app/fgs/sheet/fgs_sheet.h"
#include "platform/win/types.h"

struct FrameDoc;

// Outside strings of the view.
constexpr unsigned kFgsStrOffscreenPrint = 16021;  // warning before an off-screen print
constexpr unsigned kFgsStrBuilding = 16044;        // the build's progress label
constexpr unsigned kFgsStrBatchNoMarriage = 16045;
constexpr unsigned kFgsStrBatchNoMarriageStandard = 16046;
constexpr unsigned kFgsStrBatchNotesEdited = 16065;
// The tool bar the sheet reports in mode 0.
constexpr int kFgsToolbar = 7;
// The head's kind word that carries the sheet's mode for the print dialog's caption.
constexpr int kFgsVariantWord = 0;
// The kind word set while the view shows the empty form because nobody is current.
constexpr int kFgsBlankWord = 1;
// The undo step of an off-screen run.
constexpr int kFgsOffscreenUndoOp = 0;

// Fills the record for kind 8 with the owner (mode 0). REQUIRES: view is not shown in a window.
void FGSheet_InitState(FgsView* view, FrameDoc* owner);
// The view window (off screen when the record says so); null when its creation failed.
HWND FGSheet_Create(FgsView* view);
LRESULT FGSheet_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The record of a sheet's window; null for any other window.
FgsView* FGSheet_Record(HWND window);

// The sheet of a mode built off screen and printed (106), batch-printed (107) or, with a path,
// exported there (message 2093): 1 after a print, the export's result, 0 after a failure that
// was shown and cleared (errors above level 4 pass on).
int FGSheet_RunOffscreen(FgsView* view, int mode, bool batch, const char* path);
// The page set-up (108) on a view of mode 6, which builds nothing.
void FGSheet_PageSetup(FgsView* view);
// The standard page's individuals chosen in the include dialog, exported as GEDCOM and submitted
// online: the submission's result, 0 when the dialog was cancelled.
int FGSheet_PublishOnline(FgsView* view);

// The notes window's print or export to a path (mode 4 or 5, its own text and font) and print
// set-up, on a record of their own over the document.
int FGSheet_PrintNotes(FrameDoc* doc, int mode, bool batch, const char* text, const LOGFONT* font,
                       const char* path);
void FGSheet_NotesPageSetup(FrameDoc* doc);

// Registers kind 8 with the view switch and the format dialog for set 4; called at start-up.
bool FGSheet_Register();
void FGSheet_Unregister();
