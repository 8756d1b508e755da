/*
 * Writes the book list of a volume, one text line per record. BookList_Create opens the file and
 * keeps its descriptor in the ZkrVolumeFile, BookList_Write formats a record and appends it
 * through that descriptor, and BookList_Close ends it, so the calls must come in that order.
 */
#include "app/production/zkr_booklist.h"

#include <cstring>
#include <string>

void BookList_Path(char* path, const char* folder, unsigned long volume) {
  ZkrVolume_Path(path, folder, kZkrTextBookList, volume, false);
}

ZkrError BookList_Create(ZkrVolumeFile* file, const char* path, HWND owner) {
  *file = ZkrVolumeFile{};
  return ZkrVolume_Run(file, path, kZkrBooksInfoWrite, [&] {
    if (!ZkrVolume_SetPath(file, path) || file->path[0] == '\0') {
      Zkr_Error(kZkrBooksInfoWrite, __FILE__, __LINE__);
    }
    ZkrVolume_AskReplace(owner, file->path, kZkrTextBookListReplace, false, kZkrBooksInfoWrite);
    file->fd = ZkrVolume_OpenWrite(file->path, kZkrBooksInfoWrite);
  });
}

void BookList_FormatLine(ContentsRecord* record, char* line) {
  ZkrVolumeLine text(kContentsLineMax);
  text.Number(record->volume);
  ContentsText_AddColumns(record, &text);
  text.Number(static_cast<long>(record->books));
  // line needs kContentsLineMax + 1 bytes, the size BookList_Write gives its buffer.
  std::strcpy(line, text.Finish());
}

ZkrError BookList_Write(ZkrVolumeFile* file, ContentsRecord* record) {
  const std::string path = file->path;
  return ZkrVolume_Run(file, path.c_str(), kZkrBooksInfoWrite, [&] {
    if (file->fd < 0) Zkr_Error(kZkrBooksInfoWrite, __FILE__, __LINE__);
    char line[kContentsLineMax + 1];
    BookList_FormatLine(record, line);
    ZkrVolume_Append(&file->fd, line, std::strlen(line), kZkrBooksInfoWrite, kZkrBooksInfoCorrupt);
  });
}

ZkrError BookList_Close(ZkrVolumeFile* file) {
  // The path is copied because the work below clears file->path while ZkrVolume_Run still holds
  // the pointer it was given.
  const std::string path = file->path;
  return ZkrVolume_Run(file, path.c_str(), kZkrBooksInfoWrite, [&] {
    file->path[0] = '\0';
    ZkrVolume_Close(&file->fd, kZkrBooksInfoWrite);
  });
}
