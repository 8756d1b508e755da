/*
 * Turns the contents record of a tree into output files of a volume: a text list, a binary file of
 * fixed-size records and two further text lists. The text list stays open from ContentsText_Create
 * to ContentsText_Close. The binary file is built in memory: ContentsFile_Add encodes records into
 * a buffer and ContentsFile_Flush writes them in one go; reading goes through
 * ContentsFile_OpenRead, ContentsFile_Read and ContentsFile_Close. The placement and tree file
 * lists open and close their file for each line, so between calls they need just the path.
 */
#include "app/production/zkr_contents.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/maps/region_codes.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_text.h"
#include "platform/le_bytes.h"

namespace {

constexpr int kContentsRegionNameSize = 256;

// Any failure brings the file to one state: descriptor dropped, path empty, count 0 and buffer
// released. Records waiting in the buffer are lost with it, so after an error the file has to be
// created or opened again.
template <typename Work>
ZkrError contents_file_run(ContentsFile* file, const char* path, ZkrError default_class,
                           Work&& work) {
  const std::string reference = path != nullptr ? path : "";
  const ZkrError result = Zkr_Run(default_class, reference.c_str(), work);
  if (result != kZkrNone) {
    ZkrVolume_Drop(&file->fd);
    file->path[0] = '\0';
    file->count = 0;
    std::vector<unsigned char>().swap(file->buffer);
  }
  return result;
}

// The target is emptied first, so a refused path leaves no name behind. The length test leaves
// room for the NUL, and the copy depends on Zkr_Error not returning.
void contents_set_path(char* target, const char* path, ZkrError default_class) {
  target[0] = '\0';
  if (path == nullptr || path[0] == '\0' || std::strlen(path) >= kZkrVolumePathSize) {
    Zkr_Error(default_class, __FILE__, __LINE__);
  }
  std::strcpy(target, path);
}

// The field is zeroed first so that no old bytes stay behind the text; copying at most one byte
// less than the field keeps a NUL at its end.
void contents_put_text(unsigned char* bytes, int at, const char* text) {
  std::memset(bytes + at, 0, kContentsTextSize);
  std::memcpy(bytes + at, text, strnlen(text, kContentsTextSize - 1));
}

void contents_get_text(const unsigned char* bytes, int at, char* text) {
  std::memcpy(text, bytes + at, kContentsTextSize - 1);
  text[kContentsTextSize - 1] = '\0';
}

bool contents_year_set(std::uint16_t year) { return year != 0 && year != kContentsNoYear; }

// The names of regions joined by ", ".
void contents_add_region(std::string* list, int code) {
  char name[kContentsRegionNameSize];
  Region_GetName(code, name, sizeof name);
  if (!list->empty()) *list += ", ";
  *list += name;
}

void contents_add_number(char* out, std::size_t size, char prefix, int width, long value) {
  // The numeric fields are printed with a format built from the prefix letter and the width.
  char format[16];
  // The doubled percent signs leave a second format: width 4 gives %c%04ld and width 0 gives
  // %c%ld. With prefix T and width 4 the value 12 prints as T0012; a longer value is printed in
  // full.
  if (width > 0) {
    std::snprintf(format, sizeof format, "%%c%%0%dld", width);
  } else {
    std::snprintf(format, sizeof format, "%%c%%ld");
  }
  // Skipping two characters steps over %c, so a field without a prefix uses the number part alone.
  if (prefix == '\0') {
    std::snprintf(out, size, format + 2, value);
  } else {
    std::snprintf(out, size, format, prefix, value);
  }
}

}  // namespace

void ContentsRecord_Encode(const ContentsRecord& record, unsigned char* bytes) {
  // Bytes that no field writes become 0 instead of whatever the buffer held.
  std::memset(bytes, 0, kContentsRecordBytes);
  Le_Put16(bytes, kContentsAtVolume, record.volume);
  Le_Put16(bytes, kContentsAtTree, record.tree);
  Le_Put32(bytes, kContentsAtSubmission, static_cast<std::uint32_t>(record.submission));
  contents_put_text(bytes, kContentsAtTitle, record.title);
  contents_put_text(bytes, kContentsAtSubmitter, record.submitter);
  Le_Put32(bytes, kContentsAtDate, date_low(record.date));
  Le_Put32(bytes, kContentsAtDate + 4, date_high(record.date));
  Le_Put32(bytes, kContentsAtIndividuals, record.individuals);
  TopValues_Encode(record.surnames, bytes + kContentsAtSurnames);
  TopValues_Encode(record.regions, bytes + kContentsAtRegions);
  std::memcpy(bytes + kContentsAtRegionList, record.region_list, kContentsRegionListSize);
  for (int i = 0; i < kContentsEarlyYears; ++i) {
    Le_Put16(bytes, kContentsAtEarlyYears + 2 * i, record.early_years[i]);
  }
  Le_Put16(bytes, kContentsAtLateYear, record.late_year);
  Le_Put32(bytes, kContentsAtMoreAbout, record.more_about);
  Le_Put32(bytes, kContentsAtNotes, record.notes);
  Le_Put32(bytes, kContentsAtScrapbook, record.scrapbook);
  Le_Put32(bytes, kContentsAtBooks, record.books);
  Le_Put32(bytes, kContentsAtMasterSources, record.master_sources);
  // The matcher lives in this process only: its word stays 0.
  Le_Put32(bytes, kContentsAtMatcher, 0);
}

ZkrError ContentsRecord_Decode(const unsigned char* bytes, ContentsRecord* record) {
  *record = ContentsRecord{};
  // These two can fail, so they come before the plain fields; on failure the record is reset and
  // the caller does not see one half filled.
  if (TopValues_Decode(bytes + kContentsAtSurnames, &record->surnames) != kZkrNone ||
      TopValues_Decode(bytes + kContentsAtRegions, &record->regions) != kZkrNone) {
    *record = ContentsRecord{};
    return kZkrTreeInfoCorrupt;
  }
  record->volume = Le_Get16(bytes, kContentsAtVolume);
  record->tree = Le_Get16(bytes, kContentsAtTree);
  record->submission = static_cast<std::int32_t>(Le_Get32(bytes, kContentsAtSubmission));
  contents_get_text(bytes, kContentsAtTitle, record->title);
  contents_get_text(bytes, kContentsAtSubmitter, record->submitter);
  record->date = make_date(Le_Get32(bytes, kContentsAtDate), Le_Get32(bytes, kContentsAtDate + 4));
  record->individuals = Le_Get32(bytes, kContentsAtIndividuals);
  std::memcpy(record->region_list, bytes + kContentsAtRegionList, kContentsRegionListSize);
  for (int i = 0; i < kContentsEarlyYears; ++i) {
    record->early_years[i] = Le_Get16(bytes, kContentsAtEarlyYears + 2 * i);
  }
  record->late_year = Le_Get16(bytes, kContentsAtLateYear);
  record->more_about = Le_Get32(bytes, kContentsAtMoreAbout);
  record->notes = Le_Get32(bytes, kContentsAtNotes);
  record->scrapbook = Le_Get32(bytes, kContentsAtScrapbook);
  record->books = Le_Get32(bytes, kContentsAtBooks);
  record->master_sources = Le_Get32(bytes, kContentsAtMasterSources);
  record->matcher = nullptr;  // whatever the word holds, it names nothing in this process
  return kZkrNone;
}

void ContentsText_Path(char* path, const char* folder, unsigned long volume) {
  ZkrVolume_Path(path, folder, kZkrTextContents, volume, false);
}
// The text number is the one ContentsText_Path uses; the last argument alone tells the two names
// apart.
void ContentsFile_Path(char* path, const char* folder, unsigned long volume) {
  ZkrVolume_Path(path, folder, kZkrTextContents, volume, true);
}
void PlacementList_Path(char* path, const char* folder, unsigned long volume) {
  ZkrVolume_Path(path, folder, kZkrTextPlacementList, volume, false);
}
void TreeFileList_Path(char* path, const char* folder, unsigned long volume) {
  ZkrVolume_Path(path, folder, kZkrTextTreeFileList, volume, false);
}

// Adds the columns in their fixed order. BookList_FormatLine uses them too, between its volume and
// book columns, so a change here alters both lists. A missing value still adds an empty field,
// which keeps the later columns in place.
void ContentsText_AddColumns(ContentsRecord* record, ZkrVolumeLine* line) {
  line->Number(record->tree);
  line->Field(record->title);
  line->Number(record->submission);
  char text[64] = "";
  // The empty date has no month, day or year to show.
  if (date_low(record->date) != kDateEmptyLow) {
    const std::uint32_t low = date_low(record->date);
    const std::uint32_t high = date_high(record->date);
    std::snprintf(text, sizeof text, "%d/%d/%d", DateGetMonth(low, high), DateGetDay(low, high),
                  DateGetYear(low, high));
  }
  line->Field(text);
  line->Number(static_cast<long>(record->individuals));
  line->Number(static_cast<long>(record->more_about));
  line->Number(static_cast<long>(record->notes));
  line->Number(static_cast<long>(record->scrapbook));
  text[0] = '\0';
  // The range needs both ends: 1750 and 1990 give 1750-1990, and with either one unset the column
  // stays empty.
  if (contents_year_set(record->early_years[0]) && contents_year_set(record->late_year)) {
    std::snprintf(text, sizeof text, "%d-%d", record->early_years[0], record->late_year);
  }
  line->Field(text);
  for (const std::uint16_t year : record->early_years) {
    // Cleared on each turn, or an unset year would repeat the year before it.
    text[0] = '\0';
    if (contents_year_set(year)) std::snprintf(text, sizeof text, "%ld", static_cast<long>(year));
    line->Field(text);
  }
  std::string list;
  char surname[kTopValuesKeySize];
  // Ranks are asked for from 0 up until one is refused; that is how the end of the list is found,
  // so an empty list adds an empty column.
  for (int rank = 0; TopValues_GetText(&record->surnames, rank, surname) == kZkrNone; ++rank) {
    if (!list.empty()) list += ", ";
    list += surname;
  }
  line->Field(list.c_str());
  list.clear();
  std::uint8_t code = 0;
  for (int rank = 0; TopValues_GetByte(&record->regions, rank, &code) == kZkrNone; ++rank) {
    contents_add_region(&list, code);
  }
  line->Field(list.c_str());
  list.clear();
  for (const std::uint8_t listed : record->region_list) {
    if (listed == 0) break;
    contents_add_region(&list, listed);
  }
  line->Field(list.c_str());
  line->Field("");
}

void ContentsText_FormatLine(ContentsRecord* record, char* line) {
  ZkrVolumeLine text(kContentsLineMax);
  ContentsText_AddColumns(record, &text);
  std::strcpy(line, text.Finish());
}

ZkrError ContentsText_Create(ZkrVolumeFile* file, const char* path, HWND owner) {
  *file = ZkrVolumeFile{};
  return ZkrVolume_Run(file, path, kZkrTreeInfoWrite, [&] {
    contents_set_path(file->path, path, kZkrTreeInfoWrite);
    ZkrVolume_AskReplace(owner, file->path, kZkrTextContentsReplace, false, kZkrTreeInfoWrite);
    file->fd = ZkrVolume_OpenWrite(file->path, kZkrTreeInfoWrite);
  });
}

ZkrError ContentsText_Write(ZkrVolumeFile* file, ContentsRecord* record) {
  const std::string path = file->path;
  return ZkrVolume_Run(file, path.c_str(), kZkrTreeInfoWrite, [&] {
    if (file->fd < 0) Zkr_Error(kZkrTreeInfoWrite, __FILE__, __LINE__);
    char line[kContentsLineMax + 1];
    ContentsText_FormatLine(record, line);
    ZkrVolume_Append(&file->fd, line, std::strlen(line), kZkrTreeInfoWrite, kZkrTreeInfoCorrupt);
  });
}

ZkrError ContentsText_Close(ZkrVolumeFile* file) {
  // A copy, because the work clears file->path while ZkrVolume_Run still holds the pointer it was
  // given.
  const std::string path = file->path;
  return ZkrVolume_Run(file, path.c_str(), kZkrTreeInfoWrite, [&] {
    file->path[0] = '\0';
    ZkrVolume_Close(&file->fd, kZkrTreeInfoWrite);
  });
}

// No descriptor is kept here; ContentsFile_Flush opens the file when there are records to write.
ZkrError ContentsFile_Create(ContentsFile* file, const char* path, HWND owner) {
  *file = ContentsFile{};
  return contents_file_run(file, path, kZkrTreeInfoWrite, [&] {
    contents_set_path(file->path, path, kZkrTreeInfoWrite);
    ZkrVolume_AskReplace(owner, file->path, kZkrTextContentsReplace, true, kZkrTreeInfoWrite);
    ZkrVolume_Touch(file->path, kZkrTreeInfoWrite);
  });
}

ZkrError ContentsFile_FreeBuffer(ContentsFile* file) {
  std::vector<unsigned char>().swap(file->buffer);
  return kZkrNone;
}

// Works in memory, outside the wrapper, so it catches bad_alloc itself. A resize that runs out of
// memory leaves the buffer unchanged: the earlier records stay, and its size remains a multiple of
// kContentsRecordBytes, which ContentsFile_Flush divides by.
ZkrError ContentsFile_Add(ContentsFile* file, const ContentsRecord& record) {
  try {
    const std::size_t at = file->buffer.size();
    file->buffer.resize(at + kContentsRecordBytes);
    ContentsRecord_Encode(record, file->buffer.data() + at);
  } catch (const std::bad_alloc&) {
    Zkr_SetErrorText(kZkrOutOfMemory, file->path);
    return kZkrOutOfMemory;
  }
  return kZkrNone;
}

ZkrError ContentsFile_Flush(ContentsFile* file, std::uint32_t* written) {
  if (written != nullptr) *written = 0;
  // Nothing buffered counts as success, with 0 written and the file not opened.
  if (file->buffer.empty()) return kZkrNone;
  const std::string path = file->path;
  const auto records = static_cast<std::uint32_t>(file->buffer.size() / kContentsRecordBytes);
  const ZkrError result = contents_file_run(file, path.c_str(), kZkrTreeInfoWrite, [&] {
    // After a failure or a close the path is empty, so records added since then are refused here.
    if (file->path[0] == '\0') Zkr_Error(kZkrTreeInfoWrite, __FILE__, __LINE__);
    file->fd = ZkrVolume_OpenWrite(file->path, kZkrTreeInfoWrite);
    ZkrVolume_Append(&file->fd, file->buffer.data(), file->buffer.size(), kZkrTreeInfoWrite,
                     kZkrTreeInfoCorrupt);
    ContentsFile_FreeBuffer(file);
    ZkrVolume_Close(&file->fd, kZkrTreeInfoWrite);
  });
  // On failure *written stays 0, and contents_file_run has dropped the buffer, so calling again
  // cannot write the same records.
  if (result == kZkrNone && written != nullptr) *written = records;
  return result;
}

ZkrError ContentsFile_Discard(ContentsFile* file) {
  ContentsFile_FreeBuffer(file);
  // Dropped before the reset below, which would otherwise lose the descriptor.
  ZkrVolume_Drop(&file->fd);
  *file = ContentsFile{};
  return kZkrNone;
}

ZkrError ContentsFile_OpenRead(ContentsFile* file, const char* path, std::uint32_t* count) {
  *file = ContentsFile{};
  if (count != nullptr) *count = 0;
  return contents_file_run(file, path, kZkrTreeInfoRead, [&] {
    contents_set_path(file->path, path, kZkrTreeInfoRead);
    file->fd = ZkrVolume_OpenRecords(file->path, kContentsRecordBytes, kZkrTreeInfoRead,
                                     kZkrTreeInfoBad, &file->count);
    if (count != nullptr) *count = file->count;
  });
}

// Reads one record into a local buffer and decodes it. A failure goes through contents_file_run,
// so one bad record drops the descriptor, and the file has to be opened again before the next
// read.
ZkrError ContentsFile_Read(ContentsFile* file, std::uint32_t index, ContentsRecord* record) {
  const std::string path = file->path;
  return contents_file_run(file, path.c_str(), kZkrTreeInfoRead, [&] {
    unsigned char bytes[kContentsRecordBytes];
    ZkrVolume_ReadRecord(file->fd, file->count, index, sizeof bytes, bytes, kZkrTreeInfoRead);
    const ZkrError decoded = ContentsRecord_Decode(bytes, record);
    // The work returns nothing, so the decoder's code has to be raised as an error to reach the
    // caller.
    if (decoded != kZkrNone) Zkr_Error(decoded, __FILE__, __LINE__);
  });
}

ZkrError ContentsFile_Close(ContentsFile* file) {
  const std::string path = file->path;
  return contents_file_run(file, path.c_str(), kZkrTreeInfoRead, [&] {
    file->path[0] = '\0';
    file->count = 0;
    ZkrVolume_Close(&file->fd, kZkrTreeInfoRead);
  });
}

// Submission 1234, volume 112 and tree 7 give "00001234", the date, "V12" and "T0007". The volume
// keeps its last two digits and is not padded, so 105 gives V5.
void PlacementList_FormatLine(const ContentsRecord& record, const std::tm* day, char* line,
                              std::size_t size) {
  char fields[4][kZkrShortTextSize];
  contents_add_number(fields[0], sizeof fields[0], '\0', 8, record.submission);
  Zkr_DateText(day, fields[1]);
  contents_add_number(fields[2], sizeof fields[2], 'V', 0, record.volume % 100);
  contents_add_number(fields[3], sizeof fields[3], 'T', 4, record.tree);
  std::snprintf(line, size, "\"%s\",\"%s\",\"%s\",\"%s\"\r\n", fields[0], fields[1], fields[2],
                fields[3]);
}

ZkrError PlacementList_Create(ZkrVolumeFile* file, const char* path, HWND owner) {
  *file = ZkrVolumeFile{};
  return ZkrVolume_Run(file, path, kZkrTreeDbWrite, [&] {
    contents_set_path(file->path, path, kZkrTreeDbWrite);
    ZkrVolume_AskReplace(owner, file->path, kZkrTextPlacementReplace, true, kZkrTreeDbWrite);
    ZkrVolume_Touch(file->path, kZkrTreeDbWrite);
  });
}

// Opens, appends and closes for each tree, so no descriptor is held between calls. The date is the
// local day of writing, not the record's own date.
ZkrError PlacementList_Write(ZkrVolumeFile* file, const ContentsRecord& record) {
  const std::string path = file->path;
  return ZkrVolume_Run(file, path.c_str(), kZkrTreeDbWrite, [&] {
    if (file->path[0] == '\0') Zkr_Error(kZkrTreeDbWrite, __FILE__, __LINE__);
    file->fd = ZkrVolume_OpenWrite(file->path, kZkrTreeDbWrite);
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    // Four fields of at most kZkrShortTextSize - 1 characters, 8 quotes, 3 commas, CR LF and the
    // NUL need 10 bytes more than 4 * kZkrShortTextSize; 16 are allowed.
    char line[4 * kZkrShortTextSize + 16];
    PlacementList_FormatLine(record, &day, line, sizeof line);
    ZkrVolume_Append(&file->fd, line, std::strlen(line), kZkrTreeDbWrite, kZkrTreeDbCorrupt);
    ZkrVolume_Close(&file->fd, kZkrTreeDbWrite);
  });
}

// Nothing stays open between writes, so emptying the state is enough.
ZkrError PlacementList_Close(ZkrVolumeFile* file) {
  *file = ZkrVolumeFile{};
  return kZkrNone;
}

ZkrError TreeFileList_Create(ZkrVolumeFile* file, const char* path, HWND owner) {
  *file = ZkrVolumeFile{};
  return ZkrVolume_Run(file, path, kZkrTreeDbWrite, [&] {
    contents_set_path(file->path, path, kZkrTreeDbWrite);
    ZkrVolume_AskReplace(owner, file->path, kZkrTextContentsReplace, true, kZkrTreeDbWrite);
    ZkrVolume_Touch(file->path, kZkrTreeDbWrite);
  });
}

ZkrError TreeFileList_Write(ZkrVolumeFile* file, const ContentsRecord& record) {
  const std::string path = file->path;
  return ZkrVolume_Run(file, path.c_str(), kZkrTreeDbWrite, [&] {
    if (file->path[0] == '\0') Zkr_Error(kZkrTreeDbWrite, __FILE__, __LINE__);
    char name[kZkrVolumePathSize];
    const int length = std::snprintf(name, sizeof name, Zkr_String(kZkrTextTreeFile),
                                     static_cast<unsigned long>(record.volume),
                                     static_cast<unsigned long>(record.tree));
    // The 6 is the length of .OMS with CR LF. The test leaves room for the NUL even when the name
    // has no dot and the ending goes behind it; a negative length is a failed format.
    if (length < 0 || length + 6 >= static_cast<int>(sizeof name)) {
      Zkr_Error(kZkrTreeDbWrite, __FILE__, __LINE__);
    }
    // The packed tree's extension, in place of the family file's own.
    char* dot = std::strrchr(name, '.');
    // The last dot counts: T.GVX becomes T.OMS, while a name without a dot just gets the ending
    // added.
    if (dot == nullptr) dot = name + length;
    std::strcpy(dot, ".OMS\r\n");
    file->fd = ZkrVolume_OpenWrite(file->path, kZkrTreeDbWrite);
    ZkrVolume_Append(&file->fd, name, std::strlen(name), kZkrTreeDbWrite, kZkrTreeDbCorrupt);
    ZkrVolume_Close(&file->fd, kZkrTreeDbWrite);
  });
}

ZkrError TreeFileList_Close(ZkrVolumeFile* file) {
  *file = ZkrVolumeFile{};
  return kZkrNone;
}
