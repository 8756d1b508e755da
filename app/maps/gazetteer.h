// The gazetteer: the countries and their subdivisions that places are resolved to, read once from
// gazetteer.dat of the data folder (built from ISO 3166 by tools/gazetteer_table.py, which
// documents the file's layout). An entry has a 24-bit id that stays the same in every build (ids
// are kept in results), a kind (its level: 2 a country, 3 a subdivision, 4 or more a subdivision
// inside another; 1 stands for the whole world, id 0) and its parent. Index n of the 16-bit
// index table is entry n of the table in id order; index 0 is no place.
//
// Every query takes an id or index from outside (a stored hit, a caller's count): one that the
// table does not hold answers 0, never a read outside the table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"
#include "wrapper/error.h"

// The gazetteer file is missing, short or damaged: it is refused as a whole, and every lookup
// answers "no place".
constexpr ErrorCode kErrGazetteerDamaged = 429;

constexpr const char kGazetteerFile[] = "gazetteer.dat";

constexpr int kGazetteerWorld = 1;
constexpr int kGazetteerCountry = 2;
constexpr int kGazetteerSubdivision = 3;

struct GazetteerRecord {
  std::uint32_t id = 0;
  std::uint32_t parent = 0;
  int kind = 0;
  const char* names = "";          // UTF-8; alternative names separated by '|'
  const char* code = "";           // ISO 3166 code: "DE", "DE-BY"
  const char* abbreviations = "";  // '|'-separated: "DE|DEU", "IL"
};

struct Gazetteer;

// The global gazetteer, loaded from the data folder on first use. `module` is the caller's module;
// the table is one file that all modules share. Never null: when the file is refused the table is
// empty and Gazetteer_LoadError answers why.
Gazetteer* Gazetteer_Get(HINSTANCE module);
// Releases the global gazetteer (the main window closes); the next Gazetteer_Get loads it again.
void Gazetteer_Free();
// 0, or the error that refused the global gazetteer's file.
ErrorCode Gazetteer_LoadError();

// A gazetteer of its own from a file or from the file's bytes; *error (may be null) gets 0 or
// kErrGazetteerDamaged, in which case the table is empty. Released with Gazetteer_Close.
Gazetteer* Gazetteer_Open(const std::string& path, ErrorCode* error);
Gazetteer* Gazetteer_FromBytes(std::string bytes, ErrorCode* error);
void Gazetteer_Close(Gazetteer* gazetteer);

// The number of entries; indexes run from 1 to the count.
std::uint32_t Gazetteer_Count(const Gazetteer* gazetteer);
// The id of index-table entry `index`; 0 outside the table.
std::uint32_t Gazetteer_EntryOffset(const Gazetteer* gazetteer, std::uint32_t index);
// The record of index-table entry `index`; null outside the table.
const GazetteerRecord* Gazetteer_EntryRecord(const Gazetteer* gazetteer, std::uint32_t index);
// The index of an id; 0 when the table has no such entry.
std::uint32_t Gazetteer_IndexOf(const Gazetteer* gazetteer, std::uint32_t id);
// The kind of an entry: kGazetteerWorld for id 0, 0 for an id the table lacks.
int Gazetteer_KindOf(const Gazetteer* gazetteer, std::uint32_t id);
// The parent's id; 0 for a country and for an id the table lacks.
std::uint32_t Gazetteer_Parent(const Gazetteer* gazetteer, std::uint32_t id);
// The nearest entry that contains both (the id itself when they are equal); 0 when either is 0
// or unknown, or when they share no entry (two countries).
std::uint32_t Gazetteer_SameRegion(const Gazetteer* gazetteer, std::uint32_t a, std::uint32_t b);
// Whether `id` is `container` or lies inside it.
bool Gazetteer_Within(const Gazetteer* gazetteer, std::uint32_t id, std::uint32_t container);

// The indexes of the entries one of whose names or abbreviations folds (PlaceFold) to `key`, in
// rising order; null when none does.
const std::vector<std::uint16_t>* Gazetteer_FindFolded(const Gazetteer* gazetteer,
                                                       std::u16string_view key);
