// What a merge must not double: whether two attachments hold the same thing (so that a merged
// scrapbook keeps one copy), the joining of two notes into one, and the source merge that points
// every citation of a merged-away master source at the source it was merged into.
#pragma once

#include <cstdint>

#include "app/exchange/merge/match_list.h"

struct FamilyFile;
struct MergeContext;

// The longest note a merge makes by joining two.
constexpr std::uint32_t kMergeNotesLimit = 30000;
// "The notes of %s would be longer than ..." (the display name).
constexpr unsigned kMsgNotesTooLong = 16179;
// A thumbnail this large or larger is not trusted alone: the objects' data are compared.
constexpr std::uint64_t kMergeThumbnailTrusted = 0x10000;

// 0xF0000001 when the two attachments hold the same thing, kMatchVeto otherwise. Two pictures
// are the same when their descriptive fields agree and their objects are one stored object, or
// two whose element lists agree and whose thumbnails (below 64 KB) or, without a usable
// thumbnail, whose data agree byte for byte.
MatchScore MergeAux_SameAttachment(FamilyFile* file, std::uint32_t first, std::uint32_t second);

// Joins the merged-away record's note into the kept record's: 1 when they were the same or
// either has no stored note (nothing changes), 0 when they differed and the kept note now holds
// its own text followed directly by the other's. The joined note holds at most 30,000
// characters: the merged-away text is cut to fit, after message 16179 with the display name.
int MergeAux_MergeNotes(FamilyFile* file, std::uint32_t merged_away, std::uint32_t kept,
                        const char* display_name);

// The source merge decided in the context's lists: every pair of srcSame, and every pair of
// srcDiffer whose flag word is exactly 1 (the user chose to merge it), is merged: the citations
// of every individual and marriage that name the merged-away source name the kept one, the
// images of a same-source pair move to the kept source when it has none, and the merged-away
// sources are removed.
void MergeAux_RemapSources(MergeContext* context);
