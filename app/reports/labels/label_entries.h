// The entries of the labels and cards view: one label per individual, per couple, or per
// household, where a household gathers the people of the view's group who share an address.
// The view builds the list each time it rebuilds and counts its rows from it; each entry names
// the individual the label is for, the marriage of its couple or household (0 for a label of
// one person) and whether the address printed on it belongs to someone else.
//
// Households ("heads" rule): a person heads alone when none of the parents and grandparents
// (ancestor numbers 2 to 7) is in the group at the same address; a couple is headed by a
// partner when both partners in the group head alone at one address, or, with the partner
// absent, when the person heads alone with a child of the marriage at home. The husband's turn
// makes a couple's label; a wife makes it when her husband does not head.
#pragma once

#include <cstdint>
#include <vector>

struct FamilyFile;
struct ViewState;

// What a label stands for.
constexpr std::uint16_t kLabelHousehold = 1;
constexpr std::uint16_t kLabelIndividual = 2;
constexpr std::uint16_t kLabelCouple = 3;

// The progress label of the build.
constexpr unsigned kStrLabelEntriesProgress = 6157;

struct LabelEntry {
  FamilyFile* file;
  std::uint32_t individual;
  std::uint32_t marriage;  // 0 for a label of one individual
  std::uint16_t kind;      // kLabelHousehold, kLabelIndividual or kLabelCouple
  // 1 when the view shows address items and the address printed comes from another person.
  std::uint8_t borrowedAddress;
  std::uint8_t spare;
};

// Rebuilds entries from the members of group in the order the group gives them, by the view's
// "one label per" setting (key 0x46000: 1 household, 2 individual, 3 couple; any other counts as
// household) and the format record of its name item (which decides whether a person is listed
// under the alternate name). The view's items must be loaded: the address bit is only computed
// when they show an address part. Runs under a progress box (string 6157) that may be
// cancelled; a memory shortage raises 407. Returns the entry count.
std::uint32_t LabelEntries_Build(FamilyFile* file, ViewState* view,
                                 std::vector<LabelEntry>* entries, std::uint32_t group);
