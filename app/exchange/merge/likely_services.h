// The file merge's side of the dialog library's Likely Matches dialog: the five services of
// MergeServices over the merge's lists (requests 3, 38 and 39 for texts, 153 to 158 on the pair
// lists, 159 for the side-by-side comparison) and the bridge that fills the record and opens the
// dialog. The file merge's likely step is the dialog over list 0.
#pragma once

#include <cstdint>

#include "gvxmfc/gvxmfc.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;
struct MatchContext;
struct MatchList;
struct MergeContext;

// The record as the bridge hands it to the dialog: the caller's words (file, merge context,
// scoring context, the likely list, the append base as the two-files flag, the file state) and
// the five services.
MergeServices Likely_Services(FamilyFile* file, FrameDoc* file_state, MergeContext* context,
                              MatchContext* scoring, MatchList* likely, std::uint32_t append_base);

// Opens the dialog over `likely`: 1 when the user ended with OK (the checked pairs carry
// kMatchUserChoseMerge), 0 with Cancel or when the dialog could not be made. Pairs decided through
// Details were merged and recorded at once, whichever way the dialog ended.
int MfcSvc_MergeLikelyMatches(HWND owner, FamilyFile* file, FrameDoc* file_state,
                              MergeContext* context, MatchContext* scoring, MatchList* likely,
                              std::uint32_t append_base);

// The file merge's likely step: the dialog over the context's list 0, owned by its window.
int Likely_ReviewPairs(MergeContext* context, MatchContext* scoring);
