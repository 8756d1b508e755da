// GVXDIBCtrl: a static control that shows a DIB of the bitmap pack, named by its window text, at
// its own size centred in the control, with the DIB's own palette (the About, splash and similar
// dialogs hold it).
#pragma once

#include <cstdint>

constexpr std::uint16_t kDibCtrlTag = 0x4342;

// Registers the class (start-up).
void DibCtrl_RegisterClass();
