#include "app/store/compress_hook.h"

// TODO(codec): call the implode and explode of platform/compress once it is in the build.
unsigned store_implode(CompressRead, CompressWrite, char*, void*, unsigned, unsigned) {
  return kCompressUnavailable;
}

unsigned store_explode(CompressRead, CompressWrite, char*, void*) { return kCompressUnavailable; }
