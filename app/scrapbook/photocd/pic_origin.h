// A source's picture: the user first says where it comes from ("Get Image From...": a file,
// another scrapbook, a scanner or camera, a Photo CD), then the matching dialog brings it in. The
// picture's attachment is marked as a source's (ATTCH_SOURCE_OWNER). Above the picture insertion
// and the Photo CD picker, which both may be asked.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;

constexpr int kOriginFile = 1;
constexpr int kOriginScrapbook = 2;
constexpr int kOriginScanner = 3;
constexpr int kOriginPhotoCd = 4;
// The radio buttons of GVXDlgAttachOrigin: origin = id - 400.
constexpr int kOriginFirstButton = 401;
constexpr int kOriginLastButton = 404;

// Runs GVXDlgAttachOrigin; true on OK with the origin (1 when no button is chosen).
bool Picture_AskOrigin(HWND owner, int* origin);
// Asks the origin and brings the picture in from there; a picture of another scrapbook is shared
// through a copy of its attachment without an owner. The attachment, or 0.
std::uint32_t Picture_InsertWithOrigin(HWND owner, HWND window, FamilyFile* file);
