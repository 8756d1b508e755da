// The feature switches: numbers kept as texts in the string library. A non-zero number turns its
// feature off, and its commands leave the menus, the tool bars and the button catalogue; a
// switch the library does not hold reads as 0, so the feature stays on.
#pragma once

constexpr unsigned kSwitchGenealogyReport = 15736;  // command 211
constexpr unsigned kSwitchContribution = 15737;     // commands 111, 119, 349 and 357
constexpr unsigned kSwitchMap = 15738;              // command 420

bool Feature_IsOff(unsigned switch_id);
