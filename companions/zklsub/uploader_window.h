// The uploader's windows: the hidden window of class "OTOMSSUB" that owns its message boxes and
// holds the transfer state, and the progress window (template PROGRESS) of an upload.
#pragma once

#include "platform/win/types.h"

struct NetTransfer;

// The hidden window's class and title.
constexpr const char* kUploaderClass = "OTOMSSUB";

// Creates, places and shows the progress window of the transfer (its caption by kind).
void Uploader_ShowProgress(NetTransfer* transfer, int kind);
// Repaints the bar when its percentage or length changed since the last paint.
void Uploader_UpdateProgress(NetTransfer* transfer);
void Uploader_CloseProgress(NetTransfer* transfer);
// The bar's filled width for a frame of `width` pixels.
int Uploader_BarWidth(std::uint64_t sent, std::uint64_t total, int width);
