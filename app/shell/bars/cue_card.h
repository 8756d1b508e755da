// Cue cards: the modal notes a view shows when it opens ("Did you know that you can ..."), one
// per card number, each fitted to its text. A check box on the card turns that card off; all of
// them go with bubble help.
#pragma once

#include "platform/win/types.h"

constexpr int kCueCardGroup = 100;
constexpr int kCueCardText = 101;
constexpr int kCueCardDontShow = 102;
constexpr int kCueCardHelp = 7500;
constexpr int kCueCardGroup2 = 110;
constexpr int kCueCardText2 = 111;
constexpr int kCueCardTextsPerCard = 16;

// The caption string and the first of the 16 balloon texts of a card.
struct CueCardTexts {
  int caption;
  int text_base;
};
CueCardTexts CueCard_Texts(int card);
// The help item whose flag decides whether the card shows (cards 32 and 33 share item 11).
int CueCard_HelpItem(int card);

// Shows the card modally over parent unless bubble help is off or the user turned it off; an
// open card is closed first.
void CueCard_Show(HWND parent, int card);
// Closes an open card as if OK was pressed.
void CueCard_Close();
// The card shown now (null when none).
HWND CueCard_Window();
