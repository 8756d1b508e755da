#include "platform/win/dc_internal.h"

void font_release_real(RealFont*) {}
