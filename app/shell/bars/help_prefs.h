// Which help aids the user keeps: 27 help items, each with a cue card, bubble help or both, and
// the user's choice for each kept in GVX.INI as two masks ([Preferences] CueCards and BubbleHelp,
// a set bit meaning that item's aid is off). The dialog library's preferences page shows them as
// two three-state boxes and sets them all at once.
#pragma once

#include <cstdint>

constexpr int kHelpItemCount = 27;

struct HelpItem {
  int mask_bit;
  int cue_list;     // 0: the item has no cue card
  int bubble_list;  // 0: the item has no bubble help
  int group;        // balloon text ids of the item's bubbles: group to group + 99
  int card;         // the cue card's number
  bool cue_on;
  bool bubble_on;
};

// Reads the two masks (items whose bit is set are off) and records which way each aid starts.
void HelpPrefs_Load();
// Over all items: 1 every flag on, 0 every flag off, 2 mixed.
int HelpPrefs_BubbleState();
int HelpPrefs_CueCardState();
// on 0 or 1 sets every item's flag and writes the mask, answering 1; any other value changes
// nothing and answers 0.
int HelpPrefs_SetAllBubble(int on);
int HelpPrefs_SetAllCueCards(int on);
// The bubble flag of the first item of the id's group (the id rounded down to a hundred); false
// when no item has that group.
bool HelpPrefs_BubbleOn(int balloon_id);
// The cue-card flag of the first item with that card number; false when none has it.
bool HelpPrefs_Get(int card);
// Sets the cue-card flag of every item with that card number and writes the mask.
void HelpPrefs_Set(int card, bool on);
// The masks as they would be written.
std::uint32_t HelpPrefs_CueCardMask();
std::uint32_t HelpPrefs_BubbleMask();
const HelpItem& HelpPrefs_Item(int index);
