// File > Append of a file that is not a family file: a GEDCOM file, a PAF database or an older
// DOS-format family file is read into a temporary family file of its own, which the file merge
// then takes into the open file. The importers themselves only ever fill the file they are given;
// the merge decides, with the user, what of the imported data joins which individual.
#pragma once

#include "platform/win/types.h"

struct FrameDoc;

enum class AppendSource { kGedcom, kPafMulti, kPafSingle, kDos };

// Appends the file at path (of the given kind) to doc's open family file. The DOS format's tables
// must have been read (DosImport_Run) first. With [Options] ImportUseTempFile off, or when the
// temporary file cannot be made, the file is imported straight into the open file. A failed
// import or a cancelled merge raises its error (101 for the cancel) and leaves the open file as
// it was; the temporary file is removed on every road.
void Frame_AppendImport(HWND owner, FrameDoc* doc, AppendSource kind, const char* path);
