#include "platform/win/dc_internal.h"

void printer_release(HDC) {}
