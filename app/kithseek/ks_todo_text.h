// Placeholders in texts of the report and of the research journal ("%date", "%method", "%ps"),
// each optionally followed by an alternative for an empty value: the placeholder, "%else", the
// alternative, "%end".
#pragma once

#include "app/store/huge_buf.h"

// Replaces every occurrence of placeholder in the 0-terminated text of buffer by value. After
// each one an "%else" that follows at once is removed, and the alternative up to the next "%end"
// goes with its marker when the value is not empty; for an empty value only "%end" goes. A value
// that holds the placeholder itself is inserted as it stands: the search goes on after it.
void Text_ResolveConditional(HugeBuf* buffer, const char* placeholder, const char* value);
