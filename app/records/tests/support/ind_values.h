// What the tests of the individual field accessors share: stored names built from plain text,
// and stand-ins for the neighbours the accessors reach through IndRecordHooks (the indexes, the
// measurement system, the format records, the fact values), each recording or answering simply.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/records/ind_record.h"

// A stored name whose text is `text` (8-bit characters in 16-bit cells), parts left 0.
std::array<unsigned char, kStoredNameSize> StoredNameOf(const char* text);

// Index calls as "+name 0", "-birth 1" (insert or remove, index, kind).
std::vector<std::string>& IndexCalls();
void InstallIndexRecorder();

void UseImperialUnits();
void UseMetricUnits();

// Format records kept whole in their chain (type IND_NAMEEXT); the default record (flag word 4,
// block 1 kind 4) is not stored.
void InstallFormatRecords();

// Fact values: each call recorded as "set date <code>/<n>", "get line <code>/<n>" ...; a date
// reads back as (the low half written last, high half 7), a line as 99.
std::vector<std::string>& FactValueCalls();
void InstallFactValueRecorder();
