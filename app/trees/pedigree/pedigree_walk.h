// The pedigree walk: a depth-first walk up the parent links of an individual, with a callback for
// every node it reaches, and the small tests built on it (is one individual an ancestor of
// another, do two share an ancestor, is one in the direct line of the other, marking the
// ancestors of one).
//
// Walk nodes. A node is a 32-bit id: below Ind_Limit an individual; at or above it a marriage
// node, Ind_Limit + the id of a family that has neither husband nor wife but more than one child.
// Such a family stands in the walk for the unknown parents its children share: it links them as
// siblings and has no parent links of its own.
//
// Parent-link positions. An individual with P parent families has 2 * P positions; position i
// is the father (i even) or the mother (i odd) of parent family Ind_GetLink(.., i / 2). Index 0
// of Ind_GetLink is the last family, so the families are visited last, first, second, ...,
// next-to-last.
//
// Walk modes: kWalkAllLinks follows every parent link; kWalkIncludedLinks leaves out the links
// whose "in trees and reports" exclusion bit is set; kWalkNaturalLinks (any other non-zero mode)
// also leaves out the links whose relation code is not natural (1).
//
// The walk keeps its own stack of 254 levels instead of recursing: a line of ancestors 254
// generations deep (in real data, a person who is his or her own ancestor) raises 427. Every
// call here reads the family only through the record layer; errors of that layer pass through.
// Everything runs on the user-interface thread. PedWalk_Run may be nested inside its own
// callback; the small tests may not run inside each other's callbacks.
#pragma once

#include <cstdint>

struct FamilyFile;

// A parent chain deeper than 253 generations, or a cycle in the data.
constexpr std::int32_t kErrPedWalkTooDeep = 427;
constexpr int kPedWalkLevels = 254;

constexpr int kWalkAllLinks = 0;
constexpr int kWalkIncludedLinks = 1;
constexpr int kWalkNaturalLinks = 2;

// What a walk's callback answers for a node.
constexpr int kWalkStop = 0;      // end the whole walk now
constexpr int kWalkPrune = 1;     // do not follow this node's parents
constexpr int kWalkContinue = 2;  // follow them (any value other than 0 and 1)

// Called for every node the walk reaches: its depth (0 for the start), the node below it on the
// walk (0 at depth 0) and the path flag (1 when some link between the start and the node has a
// relation code other than natural; computed in every mode).
using PedWalkCallback = int (*)(FamilyFile* file, std::uint32_t node, std::uint16_t depth,
                                std::uint32_t below, int path_flag, void* data);

// Walks up from start (nothing happens for start 0). The callback gets `data` as it is.
void PedWalk_Run(FamilyFile* file, std::uint32_t start, int mode, PedWalkCallback callback,
                 void* data);

// True when id is a marriage node (id >= Ind_Limit).
bool PedWalk_IsMarriageNode(FamilyFile* file, std::uint32_t id);

// True when target is start or an ancestor of start through any parent link (each node is
// expanded once). A line 254 generations deep raises 427; the walk's own set of visited nodes is
// freed on every exit.
bool PedWalk_IsAncestor(FamilyFile* file, std::uint32_t start, std::uint32_t target);
// Other subsystems ask the same question under this name: one function, two names.
inline constexpr auto& PedWalk_Count = PedWalk_IsAncestor;

// Clears every IND_TEMP_1 mark, then marks the individual and all its ancestors (every parent
// link; a marked node is not expanded again).
void PedWalk_MarkAncestors(FamilyFile* file, std::uint32_t individual);

// Clears the marks, marks a and its ancestors, and answers true when b or one of b's ancestors
// is marked. The marks of a's ancestors stay.
bool PedWalk_HaveCommonAncestor(FamilyFile* file, std::uint32_t a, std::uint32_t b);

// True when b is a or an ancestor of a, or a is an ancestor of b (marks are cleared first and
// the nodes visited stay marked).
bool PedWalk_IsDirectLine(FamilyFile* file, std::uint32_t a, std::uint32_t b);

// Whether the walk may use the father (side MRG_HUSBAND) or mother (MRG_WIFE) link of the
// individual's parent family at `position` (0 = the last): false when the link's exclusion bit
// is set, or when the running relative marking takes natural links only and the link's relation
// code is not natural.
bool PedWalk_ParentLinkUsable(FamilyFile* file, std::uint32_t individual, std::uint16_t position,
                              unsigned side);

// True when the marriage's MRG_STATUS is 0 or 2 (the marriage has ended).
bool PedWalk_HasParentsField(FamilyFile* file, std::uint32_t marriage);
// The relationship wording asks the same question under this name: one function, two names.
inline constexpr auto& PedWalk_MarriageEnded = PedWalk_HasParentsField;
