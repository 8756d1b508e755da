// Record views: an individual's 128-byte record or a marriage's 64-byte block copied out of the
// page pool once, for code that reads several fields of one record in a row (the calendar words
// tens of thousands of events, each with a date, flags, a marriage, two people and their names).
// Each read gives exactly what the file-based call named beside it gives, through the same code;
// what lies outside the record (a sub-record, an overflow chain, a user-defined fact) is fetched
// from the file as that call fetches it. A view is a copy taken when it is read: it does not see
// later writes, so read it again after an edit.
//
// A view of id 0 is "no record": nothing is read from the file, and its reads give the empty
// name, the empty date and 0 (where the file-based calls would refuse id 0 as damage).
#pragma once

#include <cstdint>
#include <cstring>

#include "app/names/stored_name.h"
#include "app/records/ind_record.h"
#include "app/store/block.h"
#include "wrapper/date_packed.h"

struct FamilyFile;

// The bytes are left as they are until the view is read (a caller that keeps views for the
// records it may need does not pay for clearing them).
struct IndRecordView {
  FamilyFile* file = nullptr;
  std::uint32_t id = 0;
  unsigned char bytes[kIndRecordSize];
};

// Raises 523 for an id past the file's records, as Ind_RecordAddress does.
void IndView_Read(FamilyFile* file, std::uint32_t id, IndRecordView* view);
// Ind_GetFactDate.
PackedDate IndView_FactDate(const IndRecordView& view, unsigned code);
// Ind_GetFlag.
int IndView_Flag(const IndRecordView& view, unsigned code);
// Ind_GetNumber.
std::uint32_t IndView_Number(const IndRecordView& view, unsigned code);
// The stored name of IND_NAME or IND_AKA into *name, as Ind_GetName reads it.
void IndView_Name(const IndRecordView& view, unsigned code, StoredName* name);
// Ind_GetPreferredMarriage, which also stores position 1 when the preferred position is out of
// range; the view is read again after such a write.
std::uint32_t IndView_PreferredMarriage(IndRecordView* view);
// The marriage IndView_PreferredMarriage answers, without storing anything: position 1 where the
// preferred position is out of range.
std::uint32_t IndView_PreferredMarriageOf(const IndRecordView& view);

struct MrgRecordView {
  FamilyFile* file = nullptr;
  std::uint32_t id = 0;
  unsigned char bytes[kBlockSize];
};

// Raises 523 for a block that is not a marriage, as every marriage call does.
void MrgView_Read(FamilyFile* file, std::uint32_t mrg, MrgRecordView* view);
// Mrg_GetHusband, Mrg_GetWife.
std::uint32_t MrgView_Husband(const MrgRecordView& view);
std::uint32_t MrgView_Wife(const MrgRecordView& view);
// Mrg_GetFactDate.
PackedDate MrgView_FactDate(const MrgRecordView& view, unsigned code);
// Mrg_GetKind(MRG_KIND), Mrg_HasEnded.
int MrgView_Kind(const MrgRecordView& view);
bool MrgView_HasEnded(const MrgRecordView& view);

// Fills either view from the record's bytes (null for id 0: all zero).
template <typename View>
void RecordView_Fill(View* view, FamilyFile* file, std::uint32_t id, const unsigned char* record) {
  view->file = file;
  view->id = id;
  if (record == nullptr) {
    std::memset(view->bytes, 0, sizeof view->bytes);
  } else {
    std::memcpy(view->bytes, record, sizeof view->bytes);
  }
}
