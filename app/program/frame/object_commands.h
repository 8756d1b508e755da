// The frame's embedded-object commands: Picture/Object > Insert Object (273) puts an object made
// from a file into the current individual's scrapbook, drops from other programs go there too,
// and the object layer's part of the shell's table (refreshing changed objects on 2041, agreeing
// to close a file, the Edit and Picture/Object popups without a view).
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FrameState;
struct ShellHooks;

constexpr int kCmdInsertObject = 273;
constexpr int kCmdInsertPicture = 270;
constexpr int kCmdInsertPhotoCd = 271;

// The new attachment, 0 when cancelled, refused or without an individual or a writable file.
std::uint32_t Frame_InsertObject(HWND frame, FrameState& state, const char* chosen = nullptr);
// Picture/Object > Insert Picture/Object: the picture open dialog, the chosen picture put at the
// end of the current individual's scrapbook. The new attachment, 0 when cancelled or refused.
std::uint32_t Frame_InsertPicture(HWND frame, FrameState& state);
// The Photo CD picture (271): the picker, the photo put there the same way.
std::uint32_t Frame_InsertPhotoCd(HWND frame, FrameState& state);
void Frame_FillObjectHooks(ShellHooks& hooks);
// Pictures, objects and files dropped on the main window from other programs go into the
// current individual's scrapbook (there is no scrapbook view to drop on yet).
void Frame_RegisterDrops(HWND frame);
void Frame_RevokeDrops(HWND frame);
