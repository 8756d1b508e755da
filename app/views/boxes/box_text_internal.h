// What the box-text drawing shares with the layout: the scrapbook's picture calls and the fitting
// of a picture into its box. Private to box_text*.cpp.
#pragma once

#include <cstdint>

#include "app/views/boxes/box_text.h"

const BoxPictureHooks& BoxText_PictureHooks();
// The size a picture of the natural size takes in the box: fitted keeping its aspect ratio
// (Rect_FitKeepAspect, left and top aligned), and not enlarged with no_enlarge.
SIZE BoxText_FitKeepAspect(SIZE natural, std::int32_t box_width, std::int32_t box_height,
                           bool no_enlarge);
