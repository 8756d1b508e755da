// A work buffer freed with its scope. Errors unwind as exceptions, so a buffer that must not
// outlive a failing read or write is held in one of these instead of being freed in a frame.
#pragma once

#include "app/store/huge_buf.h"

struct KsBuffer {
  HugeBuf b;
  KsBuffer() { HugeBuf_Init(&b); }
  ~KsBuffer() { HugeBuf_Free(&b); }
  KsBuffer(const KsBuffer&) = delete;
  KsBuffer& operator=(const KsBuffer&) = delete;
};
