// File-system statuses as the storage layer's results: the one map every reader and writer of
// the storage layer and of the store's block cache uses.
#include "platform/storage/file_system.h"
#include "platform/storage/storage.h"

namespace gvx::storage {

HRESULT ResultFromFs(FsStatus st, HRESULT io_error) {
  switch (st) {
    case FsStatus::kOk:
      return S_OK;
    case FsStatus::kNotFound:
      return STG_E_FILENOTFOUND;
    case FsStatus::kExists:
      return STG_E_FILEALREADYEXISTS;
    case FsStatus::kAccessDenied:
      return STG_E_ACCESSDENIED;
    case FsStatus::kNoSpace:
      return STG_E_MEDIUMFULL;
    case FsStatus::kLocked:
      return STG_E_LOCKVIOLATION;
    case FsStatus::kTooManyFiles:
      return STG_E_TOOMANYOPENFILES;
    case FsStatus::kIoError:
      break;
  }
  return io_error;
}

}  // namespace gvx::storage
