// The hint shown when the hundredth, two-hundredth ... individual has been entered: it invites the
// user to contribute the family file (mode 1, the Family Page's), with a switch that stops it
// coming back ([Options] OMSSubmitHint). 1 when the user chose to contribute.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

int OmsSubmit_HintDialog(HWND window, int mode, std::uint32_t individuals);
// The dialog's controls.
constexpr int kHintText = 1001;
constexpr int kHintDontShow = 1002;
