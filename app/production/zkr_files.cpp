#include "app/production/zkr_files.h"

#include <cerrno>

ZkrError Zkr_DosErrorClass(ZkrError default_class) {
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
      return kZkrFileNotFound;
    case ENOMEM:
    case ENOSPC:
    case EDQUOT:
      return kZkrOutOfSpace;
    case EROFS:
      return kZkrDiskWriteProtected;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
      return kZkrDriveEmpty;
    case EMLINK:
      return kZkrDirCreate;
    default:
      return default_class;
  }
}
