// The CD registry and the lists of known CDs. Section KithseekCD of the program's INI file holds
// one key per CD that has been viewed, the CD number and the edition in at least four digits each
// ("00120003": CD 12, edition 3; "100000003": CD 10000, edition 3), whose value is the position
// last viewed: the tab and two position numbers, each followed by one separator character. The
// VU.INI file of a CD of a multi-CD set names the folders of the set's other CDs in its section
// VUPaths, one key per CD number.
//
// Two known-CD lists read these keys with their own rules, as their callers rely on them: the
// viewer's `knownCds` (111 and 112 come as a pair; VU.INI adds what it does not hold) and the
// registered list of the Kithseek report (111 and 112 each bring 110 first; no number twice).
// One key parser serves both.
#pragma once

#include <cstdint>
#include <string>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/store/huge_buf.h"

constexpr unsigned kKsStringPositionFormat = 5008;
// The viewer reads at most this much of the registry's key names, the registered list this much.
constexpr int kKsKnownCdKeyBuffer = 8192;
constexpr int kKsRegisteredKeyBuffer = 32000;

// A registry key: the edition is its last four digits, the CD number all the digits before them
// (a key of four digits or fewer is a CD number alone, edition 0). False for a name that does not
// begin with a digit or whose CD number is above 65535.
bool KsCd_ParseRegistryKey(const char* name, std::uint32_t* cd, std::uint32_t* edition);
// A VUPaths key: a whole decimal CD number; false when there is none or it is above 65535.
bool KsCd_ParseSetKey(const char* name, std::uint32_t* cd);

// Fills `knownCds` afresh (the caller frees an earlier list).
void ArchCD_LoadKnownCds(KsViewRecord* record);
void ArchCD_FreeKnownCds(KsViewRecord* record);
int ArchCD_IsKnownCd(const KsViewRecord* record, std::uint32_t cd);

// 1 and the file's full name (kKsPathSize bytes; may be null) when `cdPath` holds "VU.INI" (in
// any case), else 0 and an empty name.
int ArchCD_FindVuIni(const KsViewRecord* record, char* name);
// 1 and the CD's database folder (kKsPathSize bytes) when VUPaths of the file names the CD with a
// folder the viewer may open, else 0 and an empty folder. A relative folder is resolved against
// `cdPath` and must stay on its drive; "." and ".." are resolved; network paths (two leading
// backslashes) are refused.
int ArchCD_VuPath(const KsViewRecord* record, const char* ini_file, std::uint32_t cd, char* folder);

// Writes the CD's registry value; 1.
int KsCd_SavePosition(std::uint32_t cd, std::int16_t tab, std::int32_t first, std::int32_t second,
                      std::uint32_t edition);
// Applies the registry's position for the CD: 1 when there is one that names a tab of the CD and
// it was applied, else 0 with the record unchanged (no value, a value without a separator or with
// a number out of range, a tab the CD does not have).
int ArchCD_LoadPosition(KsViewRecord* record, std::uint32_t cd, std::uint32_t edition);
// The volume index's entry that the two volume lists' selections `listSel1` and `listSel2`
// designate: the `listSel1`-th child (the last when there are fewer) of the volume index's group
// record for the record index, then that child's `listSel2`-th child; -1 when it has fewer, when
// a selection is negative or the CD has no volume or record index. Reads through the retrying
// wrappers.
std::int32_t ArchCD_VolumeListItem(KsViewRecord* record);
// The first, second and third number of a registry value (0 when it has no such number).
std::int32_t KsCd_ValueField1(const char* value);
std::int32_t KsCd_ValueField2(const char* value);
std::int32_t KsCd_ValueField3(const char* value);

// The registered data-CD list: a buffer of 16-bit CD numbers, each at most once, in the order
// read. Memory only.
void KsCd_Load(HugeBuf* list, const char* second_ini);
bool KsCd_Contains(const HugeBuf* list, std::uint16_t cd);
std::uint32_t KsCd_Count(const HugeBuf* list);
// REQUIRES: i < KsCd_Count(list).
std::uint16_t* KsCd_At(const HugeBuf* list, std::uint32_t i);

// The native path of a file of the CD's database folder, found in any case; empty when the folder
// holds no such file.
std::string KsCd_FindFile(const char* cd_path, const char* name);
