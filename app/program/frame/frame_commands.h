// The frame command table: the commands the frame runs itself whatever view is shown, after the
// command road's Help and Internet groups (the view commands, which switch to a view number, are
// decided by Frame_ViewForCommand in command_road.h). Commands that reach a subsystem above the
// shell go through the shell's hook table and do nothing while their subsystem is not in the
// program.
//
// The maintenance commands (700 to 717) are reached only through the accelerator table's
// Ctrl+Alt+Shift keys, Ctrl+F12, Ctrl+Alt+C and Ctrl+Alt+B. The random-edit self-test (706)
// runs only when [RandomEdit] Seed names a seed, and never writes over the open file; the CD
// backup writer (717) is started with an argument vector, its path and "/ENUM", never through a
// shell.
#pragma once

#include "platform/win/types.h"

struct FrameState;

// Runs one of the frame's own commands; false for an id the table does not hold.
bool Frame_RunOwnCommand(HWND frame, FrameState& state, int id, HWND control, int code);

// Export View (658 PDF, 659 text, 660 rich text, 661 comma-separated, 662 HTML).
void Frame_ExportView(HWND frame, FrameState& state, int id);
// The family group sheet of the frame's couple in a mode (1 standard page, 2 an individual's
// details, 3 a marriage's facts) printed, batch-printed or, with a path, exported off screen;
// the run's result.
int Frame_GroupSheet(FrameState& state, int mode, bool batch, const char* path);
// The maintenance commands 700 to 717.
void Frame_Maintenance(HWND frame, FrameState& state, int id);

// Test seam: the CD backup writer started by 717 (empty: gvxr found on the search path).
void frame_set_cd_writer_program(const char* path);
