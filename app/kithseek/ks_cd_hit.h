// One hit of a name-index CD as its name field's entry gives it, for the CD search and the local
// search server, which read the same entries: the key's two parts are the surname and the given
// names, item 3 the volume's position on the disc, item 5 the record id, item 6 the birth date
// as text and item 13 the region code in hex of the first place the tree gives the person (birth,
// death, then a marriage's) (the columns the index stage writes).
#pragma once

#include <cstdint>
#include <string>

#include "app/archivedb/archive_db.h"

struct KsCdHit {
  std::uint32_t volume = 0;  // position in the disc's (or server's) volume table, from 1; 0 none
  std::uint64_t record = 0;  // record id; a text that is no number reads as 2^32
  std::string given;
  std::string surname;
  std::string born;  // the birth date as the disc writes it, "" none
  std::uint8_t region = 0;  // the person's region (app/maps/region_codes.h); 0 none
};
// The longest birth date text a hit may carry.
constexpr std::size_t kKsHitDateMax = 63;

// The name field of the index (the indirect field, else the first name field); -1 when none.
int KsCd_NameField(AdbIndex* index);
// The hit of the entry; false when the engine cannot read it.
bool KsCd_ReadHit(AdbIndex* index, int field, std::int32_t entry, KsCdHit* hit);
