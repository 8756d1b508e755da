// The read-only byte array over block-compressed family files (block_cache.h describes the pair
// of files and the cache). The family-file open puts the root storage on it:
//
//   ILockBytes* bytes = nullptr;
//   CreateMyILockBytes(path, &bytes);  // null: the layer cannot be opened (error 541)
//   StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
//                              &root);
//   ...
//   root->Release();
//   LockBytes_Release(bytes);
//
// The layer never changes the files: WriteAt and SetSize fail with STG_E_ACCESSDENIED, so a file
// in this form is a read-only family file. A segment that cannot be read or decompressed fails
// the read with STG_E_READFAULT. Every call, and the creation, sends a trace line through
// OutputDebugStringA ("In CLockLayer::ReadAt\r\n" and the like); the cache's timing summary goes
// to LOG.LOG in the program's temporary folder when the last reference is released.
#pragma once

#include <string>

#include "platform/storage/storage.h"

namespace gvx::storage {
class FileSystem;
}

// Creates the layer on the data file at path and its index (the path with the extension IDX),
// with its cache file in the program's temporary folder. Stores the object (one reference, the
// caller's) or null when the files cannot be opened or are not a block-compressed pair; returns
// S_OK either way (STG_E_INVALIDPOINTER for a null out). May raise 431 when the temporary
// folder cannot be made, and 406 when memory is short.
HRESULT CreateMyILockBytes(const char* path, ILockBytes** out);

// The same on another file system, with the cache file and the timing summary (LOG.LOG) in
// temp_folder; returns why no object could be made.
HRESULT CLockLayer_Create(gvx::storage::FileSystem* fs, const char* path, const char* temp_folder,
                          ILockBytes** out);

// Releases the caller's reference; returns 0. A null object is passed over.
int LockBytes_Release(ILockBytes* bytes);

// The index file of a data file: the extension replaced by "IDX", or by "idx" when only that
// file exists.
std::string LockLayer_IndexPath(gvx::storage::FileSystem* fs, const char* path);
