// The file checker's checks of fact records: an individual's or a marriage's FIELDREF_RECORD
// (fact_values.h), each FIELDREF, each FACTREF and the chains they name. The individual pass
// runs them at base 11000, the marriage check at 21000; the preferences layer runs them over all
// records in the automatic mode (the context's fact_repair flag) when it upgrades an old
// preference header: repairs are made, structure and label findings are not written.
//
// Findings (base + offset):
//   +10        the record's chain (block and chain findings)
//   +20, +21   a group's version byte is not 1, its second byte not 0
//   +22        a blank first FIELDREF; +23 a fact after blanks, or a FACTNUM without a list;
//   +24        a fact listed twice
//   +30-+35    an illegal FACTNUM, a fact without a proper label in the individual (+31) or
//              marriage (+32) list, of the wrong record class (+33), without a definition
//              (+34), without a list (+35)
//   +40        the FACTREF list's chain
//   +1000+h, +2000+h  the line and citation chains of FACTREF h
//   +3000+h, +4000+h, +5000+h  its date, its line or name, its citations
//   +6000+h    an empty FACTREF; +7000+h an improper SUBCODE; +8000+h out of date order
// Repairs: a FIELDREF whose list fails loses it; a failing line or citation chain is cleared from
// its FACTREF; a fact without a proper label gets one ("Unknown" and its number, or the text
// found); values out of order are sorted. Nothing else is changed.
#pragma once

#include <cstdint>

#include "app/records/fact_values.h"

struct CheckContext;
struct FamilyFile;

// 0 when the record's chain is unusable (the caller drops the record in repair mode), else 1.
int FactRef_CheckInd(CheckContext* context, std::uint32_t base, std::uint32_t individual);
int FactRef_CheckMrg(CheckContext* context, std::uint32_t base, std::uint32_t marriage);
// The automatic mode, run by the preferences layer outside a checker run: repairs are made,
// nothing is written, and a record whose chain is unusable loses its fact references.
void FactRef_RepairInd(FamilyFile* file, std::uint32_t base, std::uint32_t individual);
void FactRef_RepairMrg(FamilyFile* file, std::uint32_t base, std::uint32_t marriage);
// record_class 0 (individual) or 9 (marriage).
int FieldRef_CheckRecord(CheckContext* context, std::uint32_t base, std::uint32_t first,
                         int record_class, std::uint32_t individual, std::uint32_t marriage);
// 0 when the FIELDREF's list chain is unusable, else 1.
int FieldRef_Check(CheckContext* context, std::uint32_t base, FACTNUM fact, std::uint32_t list,
                   int record_class, std::uint32_t individual, std::uint32_t marriage);
