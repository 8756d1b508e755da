// Not built yet: the search answers that nothing was searched.
#include "app/kithseek/search/ks_search.h"

int KsSearch_Run(HWND, FrameDoc*, int) { return 0; }

std::uint32_t KsSearch_EstimateSeconds(FrameDoc*, int) { return 0; }
