// The find dialogs' values turned into the engine's one criterion (search.h). A dialog keeps
// what the user chose in the criteria block of its SearchContext: the field, the typed value
// (text, category or name) and the indexes of its choice lists. Before every search
// FindDlg_BuildCriterion reads them: dates and numbers get their operators and ranges from the
// typed text, are checked, and the date is written back in a canonical form ("> 1 Jan 1850",
// "1800 .. < 1900"); texts take "=" (the field is empty) and "!=" (not empty) and otherwise
// search for what was typed.
//
// Operators typed in front of a date or number: "<=", "<", ">=", ">"; a range is two values
// joined by ".." (the first may carry ">=" or ">", the second "<=" or "<"; without one they mean
// ">=" and "<="). A date typed as before or after a date ("bef 1850") searches with "<" or ">"
// on the plain date and may not carry an operator of its own. Heights and weights are typed in
// the file's units and compared in stored units.
//
// Refusals show one message and set no criterion: 4279 for an empty value, 4278 for one that
// cannot be read, the dialog kind's not-found message (4280, 4281 for Find Picture/Object) for a
// range whose first value lies after its second. Errors the engine raises while the text tables
// are built (115 no word, 116 more than eight words) are shown by the error road and refuse the
// value too.
#pragma once

#include <cstdint>

#include "app/shell/frame/search_context.h"

struct FamilyFile;

// Sets the criterion from the context's values: 1 when set, 0 when the value was refused (its
// message shown, the focus on the value control).
int FindDlg_BuildCriterion(SearchContext* context);
// Read the date (number) value of the field from text, set the criterion and, for a date,
// rewrite text in the canonical form: 1, or 0 after the refusal's message. text holds
// kFindTextChars + 1 characters.
int FindDlg_ParseDate(SearchContext* context, char* text, unsigned field);
int FindDlg_ParseNumber(SearchContext* context, char* text, unsigned field);
