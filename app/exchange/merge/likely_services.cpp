/*
 * Builds the table of callbacks through which the likely-pairs dialog works on a running merge. A
 * request arrives as a code with packed arguments, and the handler for its kind unpacks them and
 * calls the merge function behind it; a code the handler does not know answers 0. Texts are
 * forwarded to the data-entry services' own table, while pair-list requests go straight to the
 * merge's lists. Merge_Start lends the three pair-list handlers to the data-entry services, so
 * both routes reach the same code.
 */
#include "app/exchange/merge/likely_services.h"

#include <cstddef>

#include "app/exchange/merge/compare_dialogs.h"
#include "app/exchange/merge/file_merge.h"
#include "app/exchange/merge/match_list.h"
#include "app/exchange/merge/merge_context.h"
#include "app/exchange/merge/merge_pass.h"
#include "app/familypage/mfc_services.h"
#include "gvxmfc/merge/likely_pairs.h"

namespace {

// The dialog reads the pairs as four words and writes back what it read: the two layouts must
// stay one.
static_assert(sizeof(MatchEntry) == sizeof(LikelyPair) &&
              offsetof(MatchEntry, first) == offsetof(LikelyPair, in_file) &&
              offsetof(MatchEntry, second) == offsetof(LikelyPair, to_merge) &&
              offsetof(MatchEntry, flags) == offsetof(LikelyPair, flags));
// Flags cross between the two sides without translation, so their values must match as well as the
// layout.
static_assert(kMatchMerged == kLikelyDone && kMatchFixedFieldDiffers == kLikelyConflicts &&
              kMatchUserChoseMerge == kLikelyChoseMerge && kMatchRejected == kLikelyStatusChanged);
static_assert(kCompareMerged == kLikelyMergedStop && kCompareMergedNext == kLikelyMergedNext &&
              kCompareSkipped == kLikelyNotMerged);

// The texts come from the data-entry services, which answer the same requests.
std::intptr_t read_service(std::int32_t code, const MfcArgs* a) {
  switch (code) {
    case mfcreq::Ind_GetFactText::code:
    case mfcreq::String_Load::code:
    case mfcreq::Ind_FormatName::code:
      return MfcSvc_Table().MfcSvc_Read(code, a);
    default:
      return 0;
  }
}

// The arguments are unpacked here by hand, hence the null test before a->v is read.
std::intptr_t merge_call_service(std::int32_t code, const MfcArgs* a) {
  if (code != mfcreq::MergeDlg_CompareIndividuals::code || a == nullptr) return 0;
  return MergeDlg_CompareService(a->v, a->count);
}

std::intptr_t write_service(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  if (code != MatchList_Get::code) return 0;
  // The leading :: picks the merge's function; the plain name also denotes the request type
  // brought in from mfcreq.
  return MatchList_Get::Answer(a, [](MatchList* list, std::uint32_t n, void* entry) {
    // Starts zeroed, so a null list hands back an empty entry with the answer 0. The caller's
    // buffer is written even when the entry is not live.
    MatchEntry copy{};
    const int live = list != nullptr ? ::MatchList_Get(list, n, &copy) : 0;
    if (entry != nullptr) *static_cast<MatchEntry*>(entry) = copy;
    return live;
  });
}

// An answer of 1 says only that the call was made, not that a pair changed; 0 means a required
// pointer was null or the code is unknown.
std::intptr_t edit_service(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case MatchList_Set::code:
      return MatchList_Set::Answer(a, [](MatchList* list, std::uint32_t n, const void* entry) {
        if (list == nullptr || entry == nullptr) return 0;
        ::MatchList_Set(list, n, static_cast<const MatchEntry*>(entry));
        return 1;
      });
    case Merge_ServiceDropIndividual::code:
      return Merge_ServiceDropIndividual::Answer(
          a, [](void* context, std::uint32_t individual, void* scoring) {
            // Only the context is tested; scoring is passed on as it came, null included.
            if (context == nullptr) return 0;
            ::Merge_ServiceDropIndividual(static_cast<MergeContext*>(context), individual,
                                          static_cast<MatchContext*>(scoring));
            return 1;
          });
    case Merge_ServiceDropPair::code:
      return Merge_ServiceDropPair::Answer(
          a, [](void* context, std::uint32_t merged_away, std::uint32_t kept) {
            if (context == nullptr) return 0;
            ::Merge_ServiceDropPair(static_cast<MergeContext*>(context), merged_away, kept);
            return 1;
          });
    default:
      return 0;
  }
}

// A null list counts as 0, so the caller cannot tell it from an empty one.
std::intptr_t navigate_service(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case MatchList_Count::code:
      return MatchList_Count::Answer(
          a, [](MatchList* list) { return list != nullptr ? ::MatchList_Count(list) : 0u; });
    case MatchList_CountLive::code:
      return MatchList_CountLive::Answer(
          a, [](MatchList* list) { return list != nullptr ? ::MatchList_CountLive(list) : 0u; });
    default:
      return 0;
  }
}

}  // namespace

// The pointers are stored as given, so what they point to must outlive the table's use.
MergeServices Likely_Services(FamilyFile* file, FrameDoc* file_state, MergeContext* context,
                              MatchContext* scoring, MatchList* likely, std::uint32_t append_base) {
  MergeServices services{};
  services.file = file;
  services.merge_context = context;
  services.merge_buffer = scoring;
  services.match_list = likely;
  // Carries the base number itself, not a 0 or 1 flag.
  services.two_files = static_cast<std::int32_t>(append_base);
  services.merge_state = file_state;
  services.MfcSvc_Read = read_service;
  services.MfcSvc_MergeCall = merge_call_service;
  services.MfcSvc_Write = write_service;
  services.MfcSvc_Edit = edit_service;
  services.MfcSvc_Navigate = navigate_service;
  return services;
}

int MfcSvc_MergeLikelyMatches(HWND owner, FamilyFile* file, FrameDoc* file_state,
                              MergeContext* context, MatchContext* scoring, MatchList* likely,
                              std::uint32_t append_base) {
  // The table lives on this stack frame and serves only for the duration of the dialog call. With
  // the mask below, an answer of 0x00050001 counts as 1, and 2 becomes 0.
  MergeServices services = Likely_Services(file, file_state, context, scoring, likely, append_base);
  // The library answers in the low 16 bits only.
  return (MergeLikelyMatchesDialog(owner, &services) & 0xFFFF) == 1 ? 1 : 0;
}

void Merge_Start() {
  // The order matters: the handlers share one signature, so a swap would still compile, but each
  // would then answer 0 to codes it does not know.
  MfcSvc_SetMatchListCalls({write_service, edit_service, navigate_service});
}

// Has the signature of FileMergeUi's likely entry. The context is read unchecked and must not be
// null.
int Likely_ReviewPairs(MergeContext* context, MatchContext* scoring) {
  return MfcSvc_MergeLikelyMatches(context->owner, context->file, context->fileState, context,
                                   scoring, MergeContext_List(context, kMergeLikely),
                                   context->appendBase);
}
