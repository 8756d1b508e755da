// The file a numbered file error concerns, named in its message box.
#pragma once

#include "wrapper/error.h"

// The file a file error concerns (codes 512 to 539: a full disk, a file that cannot be written):
// while one is set, the error's box names it on a line of its own, since "the disk is full" says
// little without saying which disk. Scoped; while an outer scope has set a place, that one stands
// (a copy names the file asked for, not the temporary file it writes first).
class ErrorPlace {
 public:
  explicit ErrorPlace(const char* path);
  ~ErrorPlace();
  ErrorPlace(const ErrorPlace&) = delete;
  ErrorPlace& operator=(const ErrorPlace&) = delete;

 private:
  const char* previous_;
};
// The text an error's box shows: the code's text, with the place when one is set and concerns it.
const char* Error_BoxText(ErrorCode code);
