// The family file's Kithseek match list: the to-do records that explain matches of the report
// (items {id: the to-do record, match index: its key, value: the individual, value}) and the
// (volume, record) pairs the user has seen. It is kept in the stream "W0000001.OML" of the
// family file, absent while the list is empty:
//   0   u32  item count I
//   4   u32  pair count P
//   8   I x 16 bytes  items: u32 id, u32 match index, u32 value, u32 value
//       P x 8 bytes   pairs: u16 volume, u16 zero, u32 record
// A stream whose counts do not fit its size is read as far as its whole records go (the checker
// reports it); nothing is read outside a record.
#pragma once

#include <cstdint>
#include <vector>

struct FamilyFile;
struct CheckContext;

inline constexpr char16_t kKsListStreamName[] = u"W0000001.OML";

constexpr std::uint32_t kKsListHeaderSize = 8;
constexpr std::uint32_t kKsListItemSize = 16;
constexpr std::uint32_t kKsListPairSize = 8;

struct KsListItem {
  std::uint32_t id = 0;
  std::uint32_t match = 0;
  std::uint32_t value = 0;
  std::uint32_t value2 = 0;
};

struct KsListPair {
  std::uint16_t volume = 0;
  std::uint32_t record = 0;
};

struct KsList {
  std::vector<KsListItem> items;
  std::vector<KsListPair> pairs;
};

void KsList_Init(KsList* list);
void KsList_Clear(KsList* list);
void KsList_Destroy(KsList* list);
// Reads the file's list, drops the items whose individuals no longer exist and writes the list
// back when it dropped any (answer 1); else 0.
int KsList_Load(KsList* list, FamilyFile* file);
// Writes the list as the file's stream; an empty list removes it.
void KsList_Save(const KsList* list, FamilyFile* file);
void KsList_AddItem(KsList* list, const KsListItem& item);
// The pair's position when present, else the new count after adding it.
std::uint32_t KsList_AddPair(KsList* list, std::uint16_t volume, std::uint32_t record);
// The id of the item keyed by the match index and its value into *out; 0 when none, out
// unchanged.
std::uint32_t KsList_FindByKey(const KsList* list, std::uint32_t match, std::uint32_t* out);

// The file's own list (DB_GetKsList), made on first use.
KsList* KsList_OfFile(FamilyFile* file);
// At open: the file's list loaded, items of deleted individuals dropped and written back.
void KsList_Refresh(FamilyFile* file);
// Empties the file's list and removes its stream (Reset Match List).
void KsList_ResetFile(FamilyFile* file);
// At close: frees the file's list.
void KsList_ClearFileBuffer(FamilyFile* file);
// Makes the individual the subject of the file's Kithseek report: the report's settings (set 41)
// name it under 0x90000, which the report's next build shows alone and clears; the file's list
// is freed. Nothing for no individual.
void KsList_SetReport(FamilyFile* file, std::uint32_t individual);
constexpr std::uint32_t kKsReportSubjectKey = 0x90000;

// The checker's look at the stored list: 50701 when its counts do not fit its size.
void KsList_Check(CheckContext* check);
