/*
 * Keeps two flags for each help item, one for its cue card and one for its bubble texts, and
 * stores them as two masks in which a set bit means off. HelpPrefs_Load turns the masks into
 * flags; the setters change flags and write the matching mask at once, while the queries read
 * memory alone. Before loading, every flag is on.
 */
#include "app/shell/bars/help_prefs.h"

#include "platform/usage/usage.h"
#include "wrapper/ini.h"

namespace {

constexpr const char* kSection = "Preferences";
constexpr const char* kCueKey = "CueCards";
constexpr const char* kBubbleKey = "BubbleHelp";

// mask bit, cue list, bubble list, balloon group, card
HelpItem items[kHelpItemCount] = {
    {0, 100, 200, 100, 1, true, true},    {0, 0, 200, 1400, 0, true, true},
    {1, 101, 201, 200, 2, true, true},    {2, 102, 202, 300, 3, true, true},
    {3, 103, 203, 400, 4, true, true},    {4, 104, 204, 500, 5, true, true},
    {5, 105, 205, 600, 6, true, true},    {6, 106, 206, 700, 7, true, true},
    {7, 107, 207, 800, 8, true, true},    {8, 108, 208, 900, 9, true, true},
    {9, 109, 209, 1000, 10, true, true},  {10, 111, 212, 1500, 14, true, true},
    {11, 110, 0, 0, 13, true, true},      {12, 112, 210, 1100, 11, true, true},
    {13, 0, 213, 1200, 0, true, true},    {14, 0, 214, 1300, 0, true, true},
    {15, 113, 0, 1900, 15, true, true},   {16, 114, 0, 0, 16, true, true},
    {17, 115, 0, 0, 17, true, true},      {18, 116, 0, 0, 18, true, true},
    {19, 117, 217, 2000, 19, true, true}, {20, 118, 0, 0, 20, true, true},
    {21, 119, 0, 0, 21, true, true},      {22, 120, 0, 0, 22, true, true},
    {23, 121, 0, 0, 27, true, true},      {24, 101, 201, 200, 28, true, true},
    {25, 102, 202, 300, 29, true, true},
};

// The bit has to stay below 32. The first two rows share bit 0, so one stored bit sets the bubble
// flag of both.
std::uint32_t mask_of(const HelpItem& item) { return 1u << item.mask_bit; }

// The OR of the masks of the items that have the aid and whose flag is off.
template <typename Has, typename Flag>
std::uint32_t off_mask(Has has, Flag flag) {
  // With the items of bits 2 and 5 off, the mask is 4 + 32 = 36. Items without the aid add no bit.
  std::uint32_t mask = 0;
  for (const HelpItem& item : items) {
    if (has(item) && !flag(item)) mask |= mask_of(item);
  }
  return mask;
}

template <typename Flag>
int state_of(Flag flag) {
  int on = 0;
  for (const HelpItem& item : items) on += flag(item) ? 1 : 0;
  // 1 when all items are on, 0 when none is, 2 for a mixture.
  return on == kHelpItemCount ? 1 : on == 0 ? 0 : 2;
}

void write_cue() {
  Ini_PutLong(kSection, kCueKey, static_cast<std::int32_t>(HelpPrefs_CueCardMask()));
}
void write_bubble() {
  Ini_PutLong(kSection, kBubbleKey, static_cast<std::int32_t>(HelpPrefs_BubbleMask()));
}

}  // namespace

std::uint32_t HelpPrefs_CueCardMask() {
  return off_mask([](const HelpItem& i) { return i.cue_list != 0; },
                  [](const HelpItem& i) { return i.cue_on; });
}

std::uint32_t HelpPrefs_BubbleMask() {
  return off_mask([](const HelpItem& i) { return i.bubble_list != 0; },
                  [](const HelpItem& i) { return i.bubble_on; });
}

void HelpPrefs_Load() {
  // A missing entry reads as 0, which turns everything on.
  const auto cue = static_cast<std::uint32_t>(Ini_GetLong(kSection, kCueKey, 0));
  std::uint32_t every_card = 0;
  for (const HelpItem& item : items) {
    if (item.cue_list != 0) every_card |= mask_of(item);
  }
  // Cue cards are logged as off when the stored mask is exactly that of all items with a card;
  // with one of those bits missing they count as on.
  Aq_record_event("Help Tool", cue == every_card ? "Cue Card->Off" : "Cue Card->On");
  for (HelpItem& item : items) item.cue_on = (cue & mask_of(item)) == 0;
  const auto bubble = static_cast<std::uint32_t>(Ini_GetLong(kSection, kBubbleKey, 0));
  Aq_record_event("Help Tool", bubble != 0 ? "Bubble Help->Off" : "Bubble Help->On");
  for (HelpItem& item : items) item.bubble_on = (bubble & mask_of(item)) == 0;
}

int HelpPrefs_BubbleState() {
  return state_of([](const HelpItem& i) { return i.bubble_on; });
}

int HelpPrefs_CueCardState() {
  return state_of([](const HelpItem& i) { return i.cue_on; });
}

int HelpPrefs_SetAllBubble(int on) {
  // Other values change and write nothing, so the mixed state 2 can be handed back without effect.
  if (on != 0 && on != 1) return 0;
  for (HelpItem& item : items) item.bubble_on = on != 0;
  write_bubble();
  return 1;
}

int HelpPrefs_SetAllCueCards(int on) {
  if (on != 0 && on != 1) return 0;
  for (HelpItem& item : items) item.cue_on = on != 0;
  write_cue();
  return 1;
}

bool HelpPrefs_BubbleOn(int balloon_id) {
  // The id is rounded down to its hundred: 1234 gives group 1200. Where a group has two rows, as
  // 200 and 300 do, the first one answers.
  const int group = balloon_id / 100 * 100;
  // Rows without balloon texts have group 0, and ids below 100 would otherwise match them.
  if (group <= 0) return false;  // below the first group: no balloon text
  for (const HelpItem& item : items) {
    if (item.group == group) return item.bubble_on;
  }
  return false;
}

bool HelpPrefs_Get(int card) {
  for (const HelpItem& item : items) {
    if (item.card == card) return item.cue_on;
  }
  // A card without a row counts as off, so CueCard_Show does not open it.
  return false;
}

// Changes each row with this card number and writes the mask even when none matches.
void HelpPrefs_Set(int card, bool on) {
  for (HelpItem& item : items) {
    if (item.card == card) item.cue_on = on;
  }
  write_cue();
}

// The index has to lie from 0 to kHelpItemCount - 1. The reference is to the live item, so later
// changes show through it.
const HelpItem& HelpPrefs_Item(int index) { return items[index]; }
