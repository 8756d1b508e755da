// The coder's earlier match search, a chain walk entry by entry: the oracle of the repeat chosen
// at every position. Same calling form as implode, with its own memory.
#pragma once

#include "platform/compress/implode.h"

unsigned int reference_implode(CompressReadFn read_buf, CompressWriteFn write_buf, void* param,
                               unsigned int* type, unsigned int* dsize);
