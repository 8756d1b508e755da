// Presents an ILockBytes byte array as a File, so that the pager can sit on it.
#pragma once

#include <memory>

#include "platform/storage/file_system.h"
#include "platform/storage/storage.h"

namespace gvx::storage {

// Holds a reference to `bytes` for its lifetime.
std::unique_ptr<File> NewLockBytesFile(ILockBytes* bytes);

}  // namespace gvx::storage
