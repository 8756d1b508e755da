// The reminder shown when the hundredth, two-hundredth ... individual has been entered: it
// invites the user to contribute the family file, with a switch that stops it coming back
// ([Options] OMSSubmitHint). 1 when the user answered Yes, 0 for No; the mode is not used.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

int OmsSubmit_HintDialog(HWND window, int mode, std::uint32_t individuals);
// The dialog's controls.
constexpr int kHintYes = 2111;
constexpr int kHintNo = 2112;
constexpr int kHintText = 2113;
constexpr int kHintDontShow = 2118;
