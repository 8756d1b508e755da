// The work of one Kithseek search, beneath the entry point's dialogs: the report opened with
// every section, the volumes of the CD or the server merged into its table, each hit checked,
// scored and stored with its detail entry, then the clan pass, the automatic to-do items and the
// header's times and sizes, and the report written. All of it is one undo step: an error or the
// user's Cancel anywhere rolls the step back, so the family file is as it was before.
//
// Hits are outside input. A hit whose volume is not in the table the search merged, whose record
// id does not fit 32 bits in a volume with record ids, or whose name part is longer than 255
// characters ends the search with the method's error: 216 online (a broken conversation), 465
// on CD (an entry's item that cannot be read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/archivedb/archive_db.h"
#include "app/kithseek/ks_cd_hit.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/model/ks_place.h"
#include "app/kithseek/search/ks_search.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

struct FamilyFile;
struct KsNetClient;

// The search's undo step (string 3320 + 95 names it).
constexpr int kUndoOpKsSearch = 95;
// A hit from the CD that the report cannot hold.
constexpr ErrorCode kErrKsBadCdHit = 465;
// The longest name part a hit may carry.
constexpr std::size_t kKsHitNameMax = 255;
// The most discs of a set the pending-disc bits can name.
constexpr std::uint32_t kKsMaxDiscs = 32;

// One hit as the CD or the server gives it.
using KsSearchHit = KsCdHit;

struct KsSearchRun {
  FamilyFile* file = nullptr;
  int method = 0;                          // kKsMethodCd or kKsMethodOnline
  std::uint32_t group = 1;                 // the chosen individuals' group (1: everybody)
  std::vector<std::uint32_t> individuals;  // the chosen individuals, ascending
  HWND window = nullptr;
  KsVolumeTable volumes{};
  KsFile report{};
  // The match each item of the file's match list names, kept by what does not move (individual,
  // volume number, record) while the search inserts matches and renumbers volumes.
  struct KeptItem {
    std::size_t item;
    std::uint32_t individual, volume_number, record;
  };
  std::vector<KeptItem> kept;
  // The places hits are scored against: the search's place lookup, the individual whose places
  // are resolved in `own`, and the gazetteer index of each region code met (-1 not yet looked up).
  KsPlaceCache* places = nullptr;
  std::uint32_t placed = 0;
  KsPlaceSet own{};
  std::int64_t region_index[256];
  std::uint32_t hits = 0;     // hits stored by this search
  std::uint32_t started = 0;  // the search's start, seconds since 1970
  bool open = false;
};

// Opens the file's report with every section and its details in memory, and the table. Raises
// the report's errors.
void KsSearch_Open(KsSearchRun* run);
void KsSearch_Close(KsSearchRun* run);
// Takes the volumes of the last merge into the report: its matches' volume codes renumbered.
void KsSearch_Merged(KsSearchRun* run);
// Checks, scores and stores one hit of the individual, against the map of the last merge.
// Raises the method's error for a hit the report cannot hold.
void KsSearch_TakeHit(KsSearchRun* run, std::uint32_t individual, const KsSearchHit& hit);
// After the hits: the clan pass, the automatic to-do items of the top-class matches, the
// header's times, the method's duration and size and the pending discs; the report written.
void KsSearch_Finish(KsSearchRun* run, std::uint32_t pending_discs);

// The CD road on an open index: the index's volumes merged, each individual's query run and its
// hits taken. Progress steps one an individual; a stop by the user raises 101. A stop because the
// disc left the drive answers the position reached (the caller asks for the disc again and goes
// on from there), else the count of individuals.
std::uint32_t KsSearch_CdDisc(KsSearchRun* run, AdbIndex* index, std::uint32_t from);

// The online road over a connected client: the server's volume list merged, the individuals
// sent in batches, the hits taken, the detail texts fetched.
void KsSearch_Online(KsSearchRun* run, KsNetClient* client);
// Individuals a search request carries.
constexpr std::uint32_t kKsOnlineBatch = 100;
