// Copying records between family files: selections, whole files, the maps that carry links.
#include "app/records/copy_records.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/names/citation_transfer.h"
#include "app/names/style_access.h"
#include "app/records/data_hooks.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/family_file_internal.h"
#include "app/store/map_cache.h"
#include "app/store/module_hooks.h"
#include "app/store/progress.h"
#include "app/store/repair_open.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kLabelSaving = 4202;
constexpr std::uint32_t kMarkChunk = 1024;
constexpr int kStyleSetCopyMap = 48;
// The position in this table matters as well as the code: the code at index i is stored under key
// i + 1 of the copy map's style set. Code 87 is at index 13 and so is read from key 14; inserting
// a code in the middle would shift the keys of those after it.
constexpr unsigned kCopyMapCodes[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 87, 88};
constexpr std::size_t kCopyMapSize = sizeof kCopyMapCodes / sizeof kCopyMapCodes[0];

// One loaded map value, with its upper 16 bits kept apart in high so that a lookup can hand out
// both.
struct CopyMapEntry {
  std::uint32_t value;
  std::uint32_t high;
};
// Shared by the CopyMap functions. DB_Append fills it before copying and empties it afterwards, so
// it describes one source at a time.
CopyMapEntry g_copy_map[kCopyMapSize] = {};

// The selection the copy under way works with, for the attachments' count of an object's other
// copies (they are asked through a hook that passes the flag along).
std::uint32_t& AppendOffset(FamilyFile* source) { return Runtime(source)->append_offset; }

// The target number of source individual n, for the selection flag.
std::uint32_t MapInd(FamilyFile* source, std::uint32_t n, unsigned flag) {
  // The answer 0 means "no counterpart in the target", and callers store or skip it as an empty
  // link. The checks must come before the count, which would otherwise give an unselected
  // individual the number of the selected one before it.
  if (n == 0 || n >= Ind_Limit(source) || !Ind_IsLive(source, n)) return 0;
  if (flag != 0 && !Ind_GetFlag(source, n, flag)) return 0;
  // The copies are numbered in source order without gaps. With 2, 5 and 9 selected and an offset
  // of 100, individual 5 is the second and becomes 102. This needs the mark index built for the
  // same flag and the offset already set.
  return Ind_CountMarkedUpTo(source, n) + AppendOffset(source);
}

// The members of marriage m: husband, wife, then the children in order.
std::vector<std::uint32_t> Members(FamilyFile* source, std::uint32_t m) {
  std::vector<std::uint32_t> members;
  for (unsigned code : {MRG_HUSBAND, MRG_WIFE}) {
    const std::uint32_t id = Mrg_GetLink(source, m, code, 0);
    if (id != 0) members.push_back(id);
  }
  const std::uint32_t children = Mrg_CountChildren(source, m);
  for (std::uint32_t i = 1; i <= children; ++i) {
    const std::uint32_t id = Mrg_GetLink(source, m, MRG_CHILDREN, i);
    if (id != 0) members.push_back(id);
  }
  return members;
}

struct MemberSummary {
  std::uint32_t first;     // the lowest-numbered selected member, 0 when none
  std::uint32_t selected;  // how many members are selected
  // Counts the linked members whether selected or not; empty links are left out.
  std::uint32_t members;
};

// Every member of a family asks the same questions of it while it is copied (is it going, who
// copies it, which of the first member's families it is), and a large family's children each ask
// of every member: while the individuals of one file are copied into another, the source's
// families and the selection stay as they are, so each family's answer is worked out once.
struct MemberMemo {
  FamilyFile* source = nullptr;
  unsigned flag = 0;
  std::unordered_map<std::uint32_t, MemberSummary> families;
};
// Null outside a scope; FirstSelected then works the answer out on each call.
MemberMemo* g_member_memo = nullptr;

// Installs its memo for its lifetime and puts the previous one back at the end, so scopes may
// nest. It can't be copied because the global pointer refers to the memo inside the object.
class MemberMemoScope {
 public:
  MemberMemoScope(FamilyFile* source, unsigned flag) : outer_(g_member_memo) {
    memo_.source = source;
    memo_.flag = flag;
    g_member_memo = &memo_;
  }
  ~MemberMemoScope() { g_member_memo = outer_; }
  MemberMemoScope(const MemberMemoScope&) = delete;
  MemberMemoScope& operator=(const MemberMemoScope&) = delete;

 private:
  MemberMemo memo_;
  MemberMemo* outer_;
};

// Reads the family's links once for all three answers. Members 8, 3 and 12 with 8 and 12 selected
// give first 8, selected 2 and members 3.
MemberSummary SummarizeMembers(FamilyFile* source, std::uint32_t m, unsigned flag) {
  const std::vector<std::uint32_t> all = Members(source, m);
  MemberSummary summary{0, 0, static_cast<std::uint32_t>(all.size())};
  for (std::uint32_t id : all) {
    if (!CopyRec_IsSelected(source, id, flag)) continue;
    ++summary.selected;
    if (summary.first == 0 || id < summary.first) summary.first = id;
  }
  return summary;
}

// The lowest-numbered selected member of m and how many are selected.
std::uint32_t FirstSelected(FamilyFile* source, std::uint32_t m, unsigned flag,
                            std::uint32_t* selected, std::uint32_t* members) {
  MemberSummary summary;
  MemberMemo* memo = g_member_memo;
  // A remembered answer holds for one source and one flag; a question about another file or
  // selection is worked out afresh.
  if (memo != nullptr && memo->source == source && memo->flag == flag) {
    const auto found = memo->families.find(m);
    summary = found != memo->families.end()
                  ? found->second
                  : memo->families.emplace(m, SummarizeMembers(source, m, flag)).first->second;
  } else {
    summary = SummarizeMembers(source, m, flag);
  }
  *selected = summary.selected;
  *members = summary.members;
  return summary.first;
}

// Deleted source individuals keep their numbers in a whole-file copy as deleted records.
void MakeDeleted(FamilyFile* target, std::uint32_t t) {
  // The target individual was already created as a live one along with the rest, so the count in
  // use is taken back here, stopping at 0.
  unsigned char* g = DB_Image(target);
  const std::uint32_t in_use = Le_Get32(g, kGdIndInUse.offset);
  Le_Put32(g, kGdIndInUse.offset, in_use > 0 ? in_use - 1 : 0);
  FamilyFileRuntime* rt = Runtime(target);
  unsigned char* record = Ind_RecordAddress(target, t, 1);
  // The record goes to the front of the chain of deleted records: it points to the old head and
  // then becomes the head. Deleting 4 and then 7 leaves 7 first, followed by 4. The link must be
  // written before the head is replaced.
  Le_Put32(record, kIndNextFree.offset, rt->deleted_head);
  Le_Put16(record, kIndFlags.offset, Le_Get16(record, kIndFlags.offset) | kIndFlagDeleted);
  rt->deleted_head = t;
}

// The attachment lists of an individual or a marriage, reached alike.
struct AttachList {
  // The function pointers let CopyAttachList serve both kinds of owner; code and owner_id are the
  // matching field selectors and must belong to the same kind as the functions.
  std::uint32_t (*count)(FamilyFile*, std::uint32_t);
  std::uint32_t (*get)(FamilyFile*, std::uint32_t, unsigned, std::uint32_t);
  void (*set)(FamilyFile*, std::uint32_t, unsigned, std::uint32_t, std::uint32_t);
  void (*own)(FamilyFile*, std::uint32_t, unsigned, std::uint32_t);
  unsigned code;
  unsigned owner_id;
};
constexpr AttachList kIndList = {Ind_GetAttachCount, Ind_GetAttach, Ind_SetAttach,
                                 Attch_SetIndOwner,  IND_ATTCHS,    ATTCH_IND_OWNER};
constexpr AttachList kMrgList = {Mrg_GetAttachCount, Mrg_GetAttach, Mrg_SetAttach,
                                 Attch_SetMrgOwner,  MRG_ATTCHS,    ATTCH_MRG_OWNER};

// Every entry but the preferred ones (2-9) gets a new attachment of the owner's copy; a
// preferred entry that repeated a scrapbook entry repeats that entry's copy.
void CopyAttachList(FamilyFile* source, std::uint32_t owner, FamilyFile* target, std::uint32_t copy,
                    const AttachList& list, unsigned flag, int reduce_dates) {
  const std::uint32_t count = list.count(source, owner);
  // Sized so that a list position is its own index. Positions past the end of a short list stay 0.
  std::vector<std::uint32_t> preferred(kAttachLastPreferred + 1, 0);
  for (std::uint32_t k = kAttachFirstPreferred; k <= std::min(count, kAttachLastPreferred); ++k) {
    preferred[k] = list.get(source, owner, list.code, k);
  }
  for (std::uint32_t k = 1; k <= count; ++k) {
    // Preferred positions get no attachment of their own here; they are filled further down when
    // their scrapbook entry is copied.
    if (k >= kAttachFirstPreferred && k <= kAttachLastPreferred) continue;
    const std::uint32_t a = list.get(source, owner, list.code, k);
    std::uint32_t b = 0;
    if (a != 0) {
      b = Attch_New(target, copy);
      CopyRec_CopyAttachment(source, a, target, b, flag, reduce_dates);
      list.own(target, b, list.owner_id, copy);
    }
    // An empty entry is written too, as 0, so the entries after it keep their positions.
    list.set(target, copy, list.code, k, b);
    // Unset preferred positions are also 0, so an empty scrapbook entry must not reach the
    // comparison below.
    if (k < kAttachFirstScrapbook || a == 0) continue;
    for (std::uint32_t s = kAttachFirstPreferred; s <= kAttachLastPreferred; ++s) {
      // If position 3 and a scrapbook entry both hold attachment 40, and its copy is 71, then 71
      // is stored at both places and the two still share one attachment.
      if (preferred[s] == a) list.set(target, copy, list.code, s, b);
    }
  }
}

// The target marriage for source marriage m, made now when n is its first member (with its
// attachments), else the one made earlier; 0 when m does not go along.
std::uint32_t MarriageCopy(FamilyFile* source, std::uint32_t m, std::uint32_t n, FamilyFile* target,
                           unsigned flag, const MasterSourceMap* map, int version,
                           int reduce_dates) {
  if (m == 0) return 0;
  // The copying loops take individuals in rising order and the first member is the lowest-numbered
  // selected one, so the marriage is made on the first visit and is there to be found when the
  // other members come.
  if (CopyRec_IsFirstMember(source, m, n, flag)) {
    // A marriage belongs to no one member: its block's owner stays 0, as the file checker
    // requires of every marriage.
    const std::uint32_t copy = Mrg_Create(target, 0);
    CopyRec_CopyMarriage(source, m, target, copy, flag, map, version);
    CopyAttachList(source, m, target, copy, kMrgList, flag, reduce_dates);
    return copy;
  }
  // Separates a marriage that stays behind from one that an earlier member has already brought
  // over.
  if (!CopyRec_MarriageSelected(source, m, flag)) return 0;
  return CopyRec_FindCopiedMarriage(source, m, target, flag);
}

// Step 5 for one individual: the record, its attachments, marriages and parent families.
void CopyIndividual(FamilyFile* source, std::uint32_t n, FamilyFile* target, unsigned flag,
                    const MasterSourceMap* map, int version, int reduce_dates) {
  // The caller must have made the target individual already. Links are added in source order and
  // families that stay behind are skipped; CopyRec_FindCopiedMarriage counts on exactly that to
  // find a marriage by its position.
  const std::uint32_t t = MapInd(source, n, flag);
  Ind_CopyToFile(source, n, target, t, map, version);
  CopyAttachList(source, n, target, t, kIndList, flag, reduce_dates);
  const std::uint32_t marriages = Ind_CountMarriages(source, n);
  const std::uint32_t preferred = Ind_GetNumber(source, n, IND_PREF_MRG);
  for (std::uint32_t i = 1; i <= marriages; ++i) {
    const std::uint32_t m = Ind_GetLink(source, n, IND_MARRIAGES, i);
    const std::uint32_t copy = MarriageCopy(source, m, n, target, flag, map, version, reduce_dates);
    if (copy == 0) continue;
    // Position 0 adds the marriage at the end of the list, so the count taken right after it is
    // the new marriage's position. If marriage 3 is preferred and marriage 1 stays behind, the
    // copy's preferred number becomes 2.
    Ind_SetLink(target, t, IND_MARRIAGES, 0, copy);
    if (i == preferred) Ind_SetNumber(target, t, IND_PREF_MRG, Ind_CountMarriages(target, t));
  }
  const std::uint32_t copied = Ind_CountMarriages(target, t);
  const std::uint32_t now = Ind_GetNumber(target, t, IND_PREF_MRG);
  // Covers a preferred marriage that did not go along. A number beyond the copied marriages, or 0
  // although some were copied, is replaced by the last one: 3 with two copied becomes 2. With none
  // copied, a leftover number becomes 0.
  if (now > copied || (now == 0 && copied > 0)) Ind_SetNumber(target, t, IND_PREF_MRG, copied);
  const std::uint32_t parents = Ind_CountParents(source, n);
  // Counts the parent families that really went along, so the copy's list has no gaps.
  std::uint32_t j = 0;
  for (std::uint32_t p = 1; p <= parents; ++p) {
    const std::uint32_t m = Ind_GetLink(source, n, IND_PARENTS_MARRIAGES, p);
    // The parentages are read at source position p but stored at target position j, to stay with
    // their family: if the first family stays behind, the second one's values go to position 1.
    const unsigned father = Ind_GetParentage(source, n, IND_PARENTAGES_1, p);
    const unsigned mother = Ind_GetParentage(source, n, IND_PARENTAGES_2, p);
    // A child can be the first selected member, for instance when neither parent is selected, so
    // the marriage may also be made here.
    const std::uint32_t copy = MarriageCopy(source, m, n, target, flag, map, version, reduce_dates);
    if (copy == 0) continue;
    ++j;
    Ind_SetLink(target, t, IND_PARENTS_MARRIAGES, j, copy);
    Ind_SetParentage(target, t, IND_PARENTAGES_1, j, father);
    Ind_SetParentage(target, t, IND_PARENTAGES_2, j, mother);
  }
  // Commits after each individual, once its record, attachments and links are complete.
  DB_CommitGuarded(target);
}

// What every copy frees however it ends.
class CopyState {
 public:
  CopyState(FamilyFile* source, bool free_index) : source_(source), free_index_(free_index) {}
  ~CopyState() {
    // The caches are ended only if this copy began them.
    if (caches_) MapCache_End();
    if (free_index_) Ind_FreeMarkIndex(source_);
    CopyRec_EndObjects(source_);
    if (map_ != nullptr) MasterSource_FreeMap(map_);
  }
  CopyState(const CopyState&) = delete;
  CopyState& operator=(const CopyState&) = delete;

  void EnableCaches() {
    // The flag is set after the call, so the destructor does not end a cache whose start failed.
    MapCache_Begin();
    caches_ = true;
  }
  void CopySources(FamilyFile* target, int version) {
    // The map belongs to this object and is freed by its destructor; map() merely lends it and
    // returns null until this has run.
    map_ = MasterSource_CopyAll(source_, target, version);
  }
  const MasterSourceMap* map() const { return map_; }
  // On failure the index goes whatever the caller asked.
  void FreeIndexAlways() { free_index_ = true; }

 private:
  FamilyFile* source_;
  bool free_index_;
  bool caches_ = false;
  MasterSourceMap* map_ = nullptr;
};

// The individuals to make in the target and the offset of their numbers.
void MakeTargetIndividuals(FamilyFile* source, FamilyFile* target, std::uint32_t count) {
  // Creates the whole block of numbers at once, so a link can be mapped before its individual has
  // been copied.
  const std::uint32_t first = count > 0 ? Ind_CreateMany(target, count) : Ind_Limit(target);
  // The offset is kept with the source, where MapInd reads it. If the first new number is 51, the
  // offset is 50 and the first selected individual becomes 51. With nothing to create, the limit
  // stands in for the first number.
  AppendOffset(source) = first - 1;
}

std::uint32_t CountObjectSharersHook(FamilyFile* source, std::uint32_t a, unsigned flag) {
  return CopyRec_CountObjectSharers(source, a, flag);
}

// Marks the live individuals in IND_TEMP_1, overwriting earlier marks, and copies them as a
// selection. Deleted numbers are therefore closed up: live individuals 1, 2 and 4 come out as
// three consecutive numbers, unlike a copy with flag 0, which keeps the gaps as deleted records.
void RebuildInto(FamilyFile* source, FamilyFile* target) {
  const std::uint32_t limit = Ind_Limit(source);
  for (std::uint32_t n = 1; n < limit; ++n) {
    Ind_SetFlag(source, n, IND_TEMP_1, Ind_IsLive(source, n) ? 1 : 0);
  }
  DB_CopyRecordsDefault(source, target, IND_TEMP_1, kLabelSaving, 1, 1, 0, 1);
}

}  // namespace

// Registers the functions that the store calls through hooks; this has to run before the store
// needs either of them.
void CopyRec_InitModule() {
  Store_Hooks().CopyRec_CountObjectSharers = CountObjectSharersHook;
  Store_Hooks().CopyRec_CopyAllRecords = RebuildInto;
}

// Flag 0 selects each live individual; number 0, numbers past the end and deleted individuals are
// not selected under any flag.
bool CopyRec_IsSelected(FamilyFile* source, std::uint32_t n, unsigned flag) {
  if (n == 0 || n >= Ind_Limit(source) || !Ind_IsLive(source, n)) return false;
  return flag == 0 || Ind_GetFlag(source, n, flag) != 0;
}

bool CopyRec_MarriageSelected(FamilyFile* source, std::uint32_t m, unsigned flag) {
  std::uint32_t selected = 0, members = 0;
  FirstSelected(source, m, flag, &selected, &members);
  // A marriage of one person goes with that person; otherwise two of its members must go.
  return selected >= 2 || (selected == 1 && members == 1);
}

bool CopyRec_IsFirstMember(FamilyFile* source, std::uint32_t m, std::uint32_t n, unsigned flag) {
  std::uint32_t selected = 0, members = 0;
  const std::uint32_t first = FirstSelected(source, m, flag, &selected, &members);
  // Repeats the rule of CopyRec_MarriageSelected on counts already at hand, which spares a second
  // summary. The two conditions must stay the same, or a marriage could be looked for that was not
  // made.
  return first == n && (selected >= 2 || (selected == 1 && members == 1));
}

// Walks the ring of attachments sharing one object and counts the others that go along; a itself
// is not counted.
std::uint32_t CopyRec_CountObjectSharers(FamilyFile* source, std::uint32_t a, unsigned flag) {
  std::uint32_t sharers = 0;
  const std::uint32_t limit = Block_GetCount(source);
  std::uint32_t steps = 0;
  for (std::uint32_t b = Attch_GetRingNext(source, a, ATTCH_OBJ_OTHER); b != a && b != 0;
       b = Attch_GetRingNext(source, b, ATTCH_OBJ_OTHER)) {
    // A ring can't have more entries than the file has blocks, so exceeding that count means a
    // damaged chain that doesn't lead back to a; it is reported instead of being followed forever.
    if (++steps > limit) DB_BadRecord(source, b, 1);
    const std::uint32_t ind = Attch_GetIndOwner(source, b, ATTCH_IND_OWNER);
    const std::uint32_t mrg = Attch_GetMrgOwner(source, b, ATTCH_MRG_OWNER);
    // An entry counts if its individual or its marriage is going, or if it carries one of the two
    // flags, which count whatever the selection.
    if ((ind != 0 && CopyRec_IsSelected(source, ind, flag)) ||
        (mrg != 0 && CopyRec_MarriageSelected(source, mrg, flag)) ||
        Attch_TestFlag(source, b, ATTCH_IS_PICCAPT) ||
        Attch_TestFlag(source, b, ATTCH_SOURCE_OWNER)) {
      ++sharers;
    }
  }
  return sharers;
}

std::uint32_t CopyRec_FindCopiedMarriage(FamilyFile* source, std::uint32_t m, FamilyFile* target,
                                         unsigned flag) {
  std::uint32_t selected = 0, members = 0;
  // The first selected member d is the one whose visit made the marriage, so its copy already
  // holds the link being sought.
  const std::uint32_t d = FirstSelected(source, m, flag, &selected, &members);
  if (d == 0) return 0;
  // Decides which list of d holds the marriage: its own marriages if d is a spouse, its parent
  // families if d is a child.
  const bool spouse =
      Mrg_GetLink(source, m, MRG_HUSBAND, 0) == d || Mrg_GetLink(source, m, MRG_WIFE, 0) == d;
  const unsigned code = spouse ? IND_MARRIAGES : IND_PARENTS_MARRIAGES;
  const std::uint32_t count = spouse ? Ind_CountMarriages(source, d) : Ind_CountParents(source, d);
  std::uint32_t k = 0;
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t other = Ind_GetLink(source, d, code, i);
    // Counts the families of d that go along, up to and including m. If d's list is 4, 9, 6 and 9
    // stays behind, marriage 6 gives k = 2 and is the second link of the copy. The caller must
    // have made sure that m itself goes along.
    if (other != 0 && CopyRec_MarriageSelected(source, other, flag)) ++k;
    if (other == m) break;
  }
  const std::uint32_t copy_of_d = MapInd(source, d, flag);
  // Returns 0 when no family of d was counted or d has no counterpart.
  return k == 0 || copy_of_d == 0 ? 0 : Ind_GetLink(target, copy_of_d, code, k);
}

void CopyRec_CopyMarriage(FamilyFile* source, std::uint32_t m, FamilyFile* target,
                          std::uint32_t copy, unsigned flag, const MasterSourceMap* map,
                          int version) {
  // Versions below 30 need the older copying function for the marriage's own data; the links below
  // are set the same way for both.
  if (version >= 30) {
    Mrg_CopyToFile(source, m, target, copy, map, version);
  } else {
    Mrg_CopyToFileOld(source, m, target, copy, map, version);
  }
  for (unsigned code : {MRG_HUSBAND, MRG_WIFE}) {
    // Written after the data so that the links hold target numbers; a spouse who is not selected
    // becomes 0.
    Mrg_SetLink(target, copy, code, 0, MapInd(source, Mrg_GetLink(source, m, code, 0), flag));
  }
  const std::uint32_t children = Mrg_CountChildren(source, m);
  std::uint32_t j = 0;
  for (std::uint32_t i = 1; i <= children; ++i) {
    const std::uint32_t child = MapInd(source, Mrg_GetLink(source, m, MRG_CHILDREN, i), flag);
    // The position advances only for a child that goes along, which closes the gaps: children 1
    // and 3 become 1 and 2.
    if (child != 0) Mrg_SetLink(target, copy, MRG_CHILDREN, ++j, child);
  }
  // Records the pair of old and new number so that later steps can translate references to the
  // marriage.
  if (MapCache_IsEnabled()) MapCache_Put(m, copy, kMapCacheMarriages);
}

std::uint32_t DB_MapIndividual(FamilyFile* source, std::uint32_t n, FamilyFile* target,
                               int use_cache) {
  if (n >= Ind_Limit(source)) return 0;
  if (n == 0) return n;
  // Within one file an individual keeps its number unless the caller asks for the mapping recorded
  // in the cache.
  if (source == target) return use_cache ? MapCache_Get(n) : n;
  // Between files the selection is taken to be IND_TEMP_1, whatever flag the copy was given, so
  // the mark index must have been built for that flag.
  return MapInd(source, n, IND_TEMP_1);
}

void DB_CopyRecords(FamilyFile* source, FamilyFile* target, unsigned flag, int label,
                    int free_index, int file_data, int target_exists, int prefs_styles, int version,
                    int keep_current, std::uint32_t* current) {
  Undo_Begin(source, 0);
  const StoreModuleHooks& store = Store_Hooks();
  if (target_exists && store.KsFile_FreeCache) store.KsFile_FreeCache(target);
  // Declared outside the guarded run so that it is still there when a failure is handled below.
  CopyState state(source, free_index != 0);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    ProgressLevel progress(0, 100, label);
    // MapInd and the count of individuals to create both read this index, so it comes first.
    Ind_BuildMarkIndex(source, flag, kMarkChunk);
    CopyRec_BeginObjects(source);
    // Read before the new individuals exist. In a copy into the same file the limit grows, and the
    // loop must not run on into the copies.
    const std::uint32_t limit = Ind_Limit(source);
    // A whole copy reserves a number for deleted individuals too; a selection reserves just the
    // marked ones.
    MakeTargetIndividuals(source, target,
                          flag != 0 ? Ind_CountMarkedUpTo(source, limit - 1) : limit - 1);
    const DataHooks& seams = Data_Hooks();
    if (seams.Prefs_ResetFieldFlags) seams.Prefs_ResetFieldFlags(target, target_exists);
    // Has to precede the first marriage, as CopyRec_CopyMarriage records its pair only while the
    // caches are on.
    if (file_data || keep_current) state.EnableCaches();
    state.CopySources(target, version);
    // A copy into the source itself changes the families as it goes: nothing is remembered then.
    std::optional<MemberMemoScope> memo;
    if (source != target) memo.emplace(source, flag);
    for (std::uint32_t n = 1; n < limit; ++n) {
      WaitBox(n, limit, 1);
      // In a whole copy a deleted individual still takes up its number, so its counterpart must be
      // marked deleted and not left as an empty live record. In a selection it is passed over
      // below.
      if (flag == 0 && !Ind_IsLive(source, n)) {
        MakeDeleted(target, n + AppendOffset(source));
        continue;
      }
      if (!CopyRec_IsSelected(source, n, flag)) continue;
      CopyIndividual(source, n, target, flag, state.map(), version, 0);
    }
    memo.reset();
    // A copy that keeps the current individual leaves the file data out, even when file_data is
    // set.
    if (file_data && !keep_current && seams.CopyFileData) {
      seams.CopyFileData(source, target, target_exists, prefs_styles, version);
    }
    if (file_data || keep_current) {
      if (!target_exists) {
        // The current individual is the caller's when one was given, else the one stored in the
        // source, and 0 when there is no hook to read it.
        std::uint32_t person = keep_current && current != nullptr ? *current : 0;
        if (!(keep_current && current != nullptr) && store.Style_GetValue) {
          person = store.Style_GetValue(source, kStyleSetCurrent, kStyleKeyViewIndividual);
        }
        // The new file stores the target number, which is 0 if that individual was not copied.
        const std::uint32_t mapped = MapInd(source, person, flag);
        Style_SetValue(target, Style_GetSet(target, kStyleSetCurrent), 0, 0,
                       kStyleKeyViewIndividual, mapped, 0);
      } else if (keep_current && current != nullptr) {
        *current = MapInd(source, *current, flag);
      }
    }
  });
  // The error is raised again for the caller after the cleanup has been told to drop the index.
  if (code != 0) {
    state.FreeIndexAlways();
    ErrorLongJmp(code);
  }
}

void DB_CopyRecordsDefault(FamilyFile* source, FamilyFile* target, unsigned flag, int label,
                           int free_index, int file_data, int target_exists, int prefs_styles) {
  DB_CopyRecords(source, target, flag, label, free_index, file_data, target_exists, prefs_styles,
                 kCurrentVersion, 0, nullptr);
}

// Adds a whole file to the target, with deleted individuals keeping their places. Unlike
// DB_CopyRecords it loads the copy map first, passes 1 for reduce_dates and copies neither file
// data nor the current individual.
void DB_Append(FamilyFile* source, FamilyFile* target, int label, int version) {
  Undo_Begin(source, 0);
  CopyMap_Load(source);
  CopyState state(source, true);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    ProgressLevel progress(0, 100, label);
    Ind_BuildMarkIndex(source, 0, kMarkChunk);
    CopyRec_BeginObjects(source);
    const std::uint32_t limit = Ind_Limit(source);
    MakeTargetIndividuals(source, target, limit - 1);
    // For other versions the sources are not copied and the map passed along is null.
    if (version == 29) state.CopySources(target, version);
    for (std::uint32_t n = 1; n < limit; ++n) {
      WaitBox(n, limit, 1);
      if (!Ind_IsLive(source, n)) {
        MakeDeleted(target, n + AppendOffset(source));
        continue;
      }
      CopyIndividual(source, n, target, 0, state.map(), version, 1);
    }
  });
  // Cleared before an error is raised again, so the source's values are gone after a failed append
  // too.
  CopyMap_Clear();
  if (code != 0) ErrorLongJmp(code);
}

void CopyMap_Load(FamilyFile* source) {
  const StoreModuleHooks& store = Store_Hooks();
  for (std::size_t i = 0; i < kCopyMapSize; ++i) {
    // Without the hook the values are 0, the same as an empty map.
    const std::uint32_t value =
        store.Style_GetValue
            ? store.Style_GetValue(source, kStyleSetCopyMap, static_cast<std::uint32_t>(i + 1))
            : 0;
    // A stored 0x00030005 gives high 3, while value keeps all 32 bits.
    g_copy_map[i] = {value, value >> 16};
  }
}

void CopyMap_Clear() {
  for (CopyMapEntry& entry : g_copy_map) entry = {};
}

bool CopyMap_IsEmpty() {
  for (const CopyMapEntry& entry : g_copy_map) {
    // Testing value is enough, because high is derived from it.
    if (entry.value != 0) return false;
  }
  return true;
}

// The first argument is ignored. Either output pointer may be null. An unknown code gives 0
// everywhere, so the result can't tell it from a known code whose value is 0.
std::uint32_t CopyMap_Lookup(int, unsigned code, std::uint32_t* value, std::uint32_t* high) {
  for (std::size_t i = 0; i < kCopyMapSize; ++i) {
    if (kCopyMapCodes[i] != code) continue;
    if (value != nullptr) *value = g_copy_map[i].value;
    if (high != nullptr) *high = g_copy_map[i].high;
    return g_copy_map[i].value;
  }
  if (value != nullptr) *value = 0;
  if (high != nullptr) *high = 0;
  return 0;
}
