// File services of the production line: failures as production error classes.
#pragma once

#include "app/production/zkr_error.h"

// The class for the last system error (errno) of a file operation: no such file or folder
// FILE_NOT_FOUND, out of memory or disk space OUT_OF_SPACE, a read-only file system
// DISK_WRITE_PROTECTED, no medium or device DRIVE_EMPTY, a folder that can take no more
// subfolders DIR_CREATE; any other the default.
ZkrError Zkr_DosErrorClass(ZkrError default_class);
