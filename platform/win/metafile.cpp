#include "platform/win/dc_internal.h"

void metafile_release(HDC) {}
