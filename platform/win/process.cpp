/*
 * Holds one error mode for the whole process and a separate last error for each thread;
 * translating an errno value does not store it, so a caller passes the result to SetLastError
 * itself.
 */
#include "platform/win/process.h"

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>

namespace {

UINT error_mode = 0;
thread_local DWORD last_error = 0;

}  // namespace

UINT SetErrorMode(UINT mode) {
  UINT previous = error_mode;
  error_mode = mode;
  return previous;
}

DWORD GetLastError() { return last_error; }
void SetLastError(DWORD error) { last_error = error; }

// Several errno values share one code, as EACCES and EPERM both give ERROR_ACCESS_DENIED; an
// unlisted value becomes ERROR_GEN_FAILURE.
DWORD win_error_from_errno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return ERROR_NOT_READY;
    case ESPIPE: return ERROR_SEEK;
    case EIO: return ERROR_READ_FAULT;
    case ETXTBSY:
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG:
    case EISDIR: return ERROR_CANNOT_MAKE;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD GetCurrentThreadId() {
  // The hash is cut to a DWORD: stable while a thread runs, though two threads could in principle
  // share a number.
  return static_cast<DWORD>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
