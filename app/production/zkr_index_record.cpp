/*
 * Turns individuals of a family file into index records and stores them as fixed-size binary
 * records or as text lines. Building reads names, dates, places and family links through the
 * record accessors, and the place matcher logs its attempts on the way. For binary output the
 * order is create, reserve, add, flush: records gather in memory and reach the disk only at the
 * flush. Reading goes through open, read and close, while the text form appends each line to a
 * descriptor that stays open. File work runs inside a wrapper that turns raised classes into
 * return values, and for binary files it also drops the descriptor on failure.
 */
#include "app/production/zkr_index_record.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/archivedb/year_codes.h"
#include "app/maps/period_codes.h"
#include "app/maps/region_codes.h"
#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/production/zkr_strings.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "platform/le_bytes.h"
#include "wrapper/date_format.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kIndexFactTextSize = 1536;

// The path is copied first, because the work may clear or rewrite the path inside the file record
// while the reference is still needed. After a failure the descriptor is dropped, so the caller
// has none left to close.
template <typename Work>
ZkrError index_file_run(IndexFile* file, const char* path, ZkrError default_class, Work&& work) {
  const std::string reference = path != nullptr ? path : "";
  const ZkrError result = Zkr_Run(default_class, reference.c_str(), work);
  if (result != kZkrNone) ZkrVolume_Drop(&file->fd);
  return result;
}

// Swapping with an empty vector gives the memory back, which clear alone would not do. Capacity 0
// is the sign for "nothing reserved" that adding and flushing test.
void index_release(IndexFile* file) {
  std::vector<unsigned char>().swap(file->buffer);
  file->capacity = 0;
  file->count = 0;
}

// The target is emptied before the test, so a refused path leaves an empty one behind, which a
// later flush turns down. The length test must come before strcpy, as it leaves room for the NUL.
void index_set_path(char* target, const char* path, ZkrError default_class) {
  target[0] = '\0';
  if (path == nullptr || path[0] == '\0' || std::strlen(path) >= kZkrVolumePathSize) {
    Zkr_Error(default_class, __FILE__, __LINE__);
  }
  std::strcpy(target, path);
}

// Matches one place field and hands the attempt to the place log; the code found.
int index_match_place(LocApprox* matcher, std::int32_t submission, FamilyFile* file,
                      std::uint32_t individual, unsigned field, const char* text) {
  // Match and log get the same bounded copy, so the log shows the text that was really matched.
  // Attempts without a match, code 0, are logged too.
  char place[kZkrPlaceSize];
  ZkrVolume_BoundPlace(text, place);
  const int code = LocApprox_Match(matcher, place);
  const int logged =
      LocApprox_Prepare(matcher, kZkrTextIndex, submission, file, individual, field, place, code);
  if (logged != kApproxNone) Zkr_Error(static_cast<ZkrError>(logged), __FILE__, __LINE__);
  return code;
}

// The first code other than 0 ends the search, so the individual's own places win over those of
// the marriages. 0 means that no field gave a match.
int index_find_region(LocApprox* matcher, std::int32_t submission, FamilyFile* file,
                      std::uint32_t individual) {
  for (const unsigned field : {IND_LINE_0, IND_LINE_1}) {
    const std::string text = Ind_GetFactText(file, individual, field, 0);
    const int code = index_match_place(matcher, submission, file, individual, field, text.c_str());
    if (code != 0) return code;
  }
  // Then the marriages: the last one first, then the first up to the one before the last.
  const std::uint32_t count = Ind_GetMarriageCount(file, individual);
  for (std::uint32_t k = 0; k < count; ++k) {
    // With four marriages the positions read are 4, 1, 2 and 3; with a single one just position 1.
    // Positions count from 1.
    const std::uint32_t position = k == 0 ? count : k;
    const std::uint32_t marriage = Ind_GetMarriage(file, individual, position);
    if (marriage == 0) continue;
    for (const unsigned field : {MRG_LINE_0, MRG_LINE_1}) {
      const std::string text = Mrg_GetFactText(file, marriage, field, 0);
      const int code =
          index_match_place(matcher, submission, file, individual, field, text.c_str());
      if (code != 0) return code;
    }
  }
  return 0;
}

// The two special codes are answered with texts first, since they stand for no period and have no
// first and last year to print.
void index_year_range(int code, char* out, std::size_t size) {
  if (code == kYearCodeNone) {
    String_LoadBuffer(kStringYearCodeNone, out, static_cast<int>(size));
  } else if (code == kYearCodePrivate) {
    String_LoadBuffer(kStringYearCodePrivate, out, static_cast<int>(size));
  } else {
    int first = 0;
    int last = 0;
    Period_GetRange(code, &first, &last);
    std::snprintf(out, size, "%d-%d", first, last);
  }
}

// An empty date gives an empty text, so the line keeps its column and the later columns do not
// shift.
void index_date_text(PackedDate date, char* out, std::size_t size) {
  out[0] = '\0';
  if (date_low(date) == kDateEmptyLow) return;
  DateToStringFormat(nullptr, date_low(date), date_high(date), out,
                     static_cast<std::uint16_t>(size), kIndexDateFormat);
}

// The format must take an unsigned long. 24 bytes hold the 16 hex digits of a 64-bit value with
// room to spare.
void index_hex(ZkrVolumeLine* line, const char* format, unsigned long value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  line->Field(text);
}

}  // namespace

// Fields go to fixed offsets in little-endian order, independent of the struct's layout in memory.
// Clearing first makes the name tails and gaps zero, so equal records give equal bytes. Names are
// cut to kIndexNameSize - 1 bytes.
void IndexRecord_Encode(const IndexRecord& record, unsigned char* bytes) {
  std::memset(bytes, 0, kIndexRecordBytes);
  Le_Put32(bytes, kIndexAtFirstWord, record.first_word);
  Le_Put32(bytes, kIndexAtIndividual, record.individual);
  std::memcpy(bytes + kIndexAtName1, record.name1, strnlen(record.name1, kIndexNameSize - 1));
  std::memcpy(bytes + kIndexAtName2, record.name2, strnlen(record.name2, kIndexNameSize - 1));
  Le_Put32(bytes, kIndexAtBirth, date_low(record.birth));
  Le_Put32(bytes, kIndexAtBirth + 4, date_high(record.birth));
  Le_Put32(bytes, kIndexAtDeath, date_low(record.death));
  Le_Put32(bytes, kIndexAtDeath + 4, date_high(record.death));
  Le_Put8(bytes, kIndexAtBirthCode, record.birth_code);
  Le_Put8(bytes, kIndexAtDeathCode, record.death_code);
  Le_Put8(bytes, kIndexAtRegion, record.region);
  // Only the low eight flag bits are stored although the field is 16 bits wide: 0x1FF is written
  // as 0xFF.
  Le_Put16(bytes, kIndexAtFlags, record.family_flags & 0xFFu);
  Le_Put16(bytes, kIndexAtReserved, record.reserved);
}

// The record is cleared first and the name copies stop one byte short, so the last byte of each
// name stays NUL.
void IndexRecord_Decode(const unsigned char* bytes, IndexRecord* record) {
  *record = IndexRecord{};
  record->first_word = Le_Get32(bytes, kIndexAtFirstWord);
  record->individual = Le_Get32(bytes, kIndexAtIndividual);
  // The names end inside their fields whatever the file holds.
  std::memcpy(record->name1, bytes + kIndexAtName1, kIndexNameSize - 1);
  std::memcpy(record->name2, bytes + kIndexAtName2, kIndexNameSize - 1);
  record->birth = make_date(Le_Get32(bytes, kIndexAtBirth), Le_Get32(bytes, kIndexAtBirth + 4));
  record->death = make_date(Le_Get32(bytes, kIndexAtDeath), Le_Get32(bytes, kIndexAtDeath + 4));
  record->birth_code = Le_Get8(bytes, kIndexAtBirthCode);
  record->death_code = Le_Get8(bytes, kIndexAtDeathCode);
  record->region = Le_Get8(bytes, kIndexAtRegion);
  record->family_flags = Le_Get16(bytes, kIndexAtFlags);
  record->reserved = Le_Get16(bytes, kIndexAtReserved);
}

// Packs four values into 32 bits: the birth code without its top bit in bits 0 to 6, the region in
// 7 to 14, the flags in 16 to 23 and the low byte of first_word in 24 to 31. Birth code 0x85,
// region 3, flags 0x11 and first_word 0x20007 give 0x05 + 0x180 + 0x110000 + 0x07000000 =
// 0x07110185.
std::uint32_t IndexRecord_Key(const IndexRecord& record) {
  return (record.birth_code & 0x7Fu) | static_cast<std::uint32_t>(record.region) << 7 |
         (record.family_flags & 0xFFu) << 16 | (record.first_word & 0xFFu) << 24;
}

// A name counts as known at its first character that is neither a space nor the first character of
// the unknown-name text. If that text were "?", then "? ?" would become "?" with false, while "?
// Ann" would stay with true. An empty field is replaced as well, so the field must hold
// kIndexNameSize bytes.
bool IndexName_Normalize(char* field) {
  char unknown[kIndexNameSize];
  Zkr_LoadString(kZkrTextUnknownName, unknown, sizeof unknown);
  for (const char* p = field; *p != '\0'; ++p) {
    if (*p != ' ' && (unknown[0] == '\0' || *p != unknown[0])) return true;
  }
  std::strcpy(field, unknown);
  return false;
}

// A marriage alone is not enough, as it may have no partner recorded. The unsigned counter runs
// down to 1 and ends at 0, so a count of 0 skips the loop.
bool Ind_HasSpouseLink(FamilyFile* file, std::uint32_t individual) {
  for (std::uint32_t i = Ind_GetMarriageCount(file, individual); i >= 1; --i) {
    const std::uint32_t marriage = Ind_GetMarriage(file, individual, i);
    if (marriage != 0 && Mrg_GetSpouseOf(file, individual, marriage) != 0) return true;
  }
  return false;
}

bool Ind_HasChildren(FamilyFile* file, std::uint32_t individual) {
  for (std::uint32_t i = Ind_GetMarriageCount(file, individual); i >= 1; --i) {
    const std::uint32_t marriage = Ind_GetMarriage(file, individual, i);
    if (marriage != 0 && Mrg_GetChildCount(file, marriage) > 0) return true;
  }
  return false;
}

// Goes one generation down by asking Ind_HasChildren about each child, over all marriages, until
// one says yes.
bool Ind_HasGrandchildren(FamilyFile* file, std::uint32_t individual) {
  for (std::uint32_t i = Ind_GetMarriageCount(file, individual); i >= 1; --i) {
    const std::uint32_t marriage = Ind_GetMarriage(file, individual, i);
    if (marriage == 0) continue;
    for (std::uint32_t c = Mrg_GetChildCount(file, marriage); c >= 1; --c) {
      const std::uint32_t child = Mrg_GetChild(file, marriage, c);
      if (child != 0 && Ind_HasChildren(file, child)) return true;
    }
  }
  return false;
}

// A parents link whose family has neither husband nor wife does not count.
bool Ind_HasParents(FamilyFile* file, std::uint32_t individual) {
  for (std::uint32_t i = Ind_GetParentsCount(file, individual); i >= 1; --i) {
    const std::uint32_t family = Ind_GetParents(file, individual, i);
    if (family != 0 && (Mrg_GetHusband(file, family) != 0 || Mrg_GetWife(file, family) != 0)) {
      return true;
    }
  }
  return false;
}

bool Ind_HasGrandparents(FamilyFile* file, std::uint32_t individual) {
  for (std::uint32_t i = Ind_GetParentsCount(file, individual); i >= 1; --i) {
    const std::uint32_t family = Ind_GetParents(file, individual, i);
    if (family == 0) continue;
    for (const std::uint32_t parent : {Mrg_GetHusband(file, family), Mrg_GetWife(file, family)}) {
      if (parent != 0 && Ind_HasParents(file, parent)) return true;
    }
  }
  return false;
}

// An entry may be 0 although it is counted, so each one is looked at and the count is not taken as
// proof.
bool Ind_HasAttach(FamilyFile* file, std::uint32_t individual) {
  const std::uint32_t count = Ind_GetAttachCount(file, individual);
  for (std::uint32_t p = 1; p <= count; ++p) {
    if (Ind_GetAttach(file, individual, IND_ATTCHS, p) != 0) return true;
  }
  return false;
}

// Fills the record even when the individual has no usable name; the caller then gets
// kZkrIndivEmpty along with dates, codes and flags. A raised class takes precedence over that
// answer and may leave the record partly filled.
ZkrError IndexRecord_Build(IndexRecord* record, LocApprox* matcher, std::int32_t submission,
                           FamilyFile* file, std::uint32_t individual, bool is_private) {
  *record = IndexRecord{};
  record->first_word = static_cast<std::uint32_t>(submission);
  record->individual = individual;
  bool named = false;
  const ZkrError result = Zkr_Run(kZkrIndivInfoWrite, nullptr, [&] {
    StoredName name{};
    Ind_GetName(file, individual, IND_NAME, name.bytes);
    // With an empty stored name both name fields stay empty strings; the unknown-name text is put
    // in only for a name that exists but formats to blanks or unknown marks.
    if (!Name_IsEmpty(&name)) {
      Name_Format(&name, nullptr, record->name1, kIndexNameSize, kIndexNameFormat1, 0);
      Name_Format(&name, nullptr, record->name2, kIndexNameSize, kIndexNameFormat2, 0);
      // Both calls are made before the results are joined. Written straight into the ||
      // expression, a known first name would skip the second call and leave the second field
      // without its replacement text.
      const bool first = IndexName_Normalize(record->name1);
      const bool second = IndexName_Normalize(record->name2);
      named = first || second;
    }
    record->birth = Ind_GetFactDate(file, individual, IND_DATE_0);
    record->death = Ind_GetFactDate(file, individual, IND_DATE_1);
    // For a private individual the three codes are fixed, and the place search does not run, so no
    // place text reaches the matcher or its log.
    if (is_private) {
      record->birth_code = kIndexPrivateCode;
      record->death_code = kIndexPrivateCode;
      record->region = kIndexPrivateCode;
    } else {
      record->birth_code = static_cast<std::uint8_t>(
          Date_KsYearRange(date_low(record->birth), date_high(record->birth)));
      record->death_code = static_cast<std::uint8_t>(
          Date_KsYearRange(date_low(record->death), date_high(record->death)));
      record->region =
          static_cast<std::uint8_t>(index_find_region(matcher, submission, file, individual));
    }
    std::uint16_t flags = 0;
    if (Ind_HasSpouseLink(file, individual)) flags |= kIndexFlagSpouse;
    // The deeper search is made only when there are children, because without a child there can be
    // no grandchild. The parents below are handled the same way.
    if (Ind_HasChildren(file, individual)) {
      flags |= kIndexFlagChildren;
      if (Ind_HasGrandchildren(file, individual)) flags |= kIndexFlagGrandchildren;
    }
    if (Ind_HasParents(file, individual)) {
      flags |= kIndexFlagParents;
      if (Ind_HasGrandparents(file, individual)) flags |= kIndexFlagGrandparents;
    }
    if (!is_private) {
      if (Ind_HasManyAttach(file, individual) != 0) flags |= kIndexFlagManyAttach;
      if (Ind_IsNotBlank(file, individual) != 0) flags |= kIndexFlagNotBlank;
      if (Ind_HasAttach(file, individual)) flags |= kIndexFlagAttach;
    }
    record->family_flags = flags;
  });
  if (result != kZkrNone) return result;
  return named ? kZkrNone : kZkrIndivEmpty;
}

// The result holds the spouse's name in name1 and the individual's own in name2. With skip_build
// the record must already have been built for this individual; only name1 is then replaced, which
// spares the second place search for a further marriage.
ZkrError IndexRecord_BuildForSpouse(IndexRecord* record, LocApprox* matcher,
                                    std::int32_t submission, FamilyFile* file,
                                    std::uint32_t individual, std::uint32_t marriage,
                                    bool is_private, bool skip_build) {
  ZkrError result = kZkrNone;
  if (!skip_build) {
    result = IndexRecord_Build(record, matcher, submission, file, individual, is_private);
    // A class below severity 1 does not end the work; it is kept and returned at the end unless
    // the spouse step fails with its own.
    if (Zkr_ErrorSeverity(result) >= 1) return result;
  }
  const ZkrError spouse = Zkr_Run(kZkrIndivInfoWrite, nullptr, [&] {
    // Wiped before the partner is looked up, so a missing or nameless partner leaves name1 empty
    // and not filled with the individual's own name.
    std::memset(record->name1, 0, sizeof record->name1);
    const std::uint32_t partner = Mrg_GetSpouseOf(file, individual, marriage);
    if (partner == 0) return;
    StoredName name{};
    Ind_GetName(file, partner, IND_NAME, name.bytes);
    if (!Name_IsEmpty(&name)) {
      Name_Format(&name, nullptr, record->name1, kIndexNameSize, kIndexNameFormat1, 0);
    }
  });
  return spouse != kZkrNone ? spouse : result;
}

// Looks for any content and answers false at the first find: names, dates, fact texts, citations,
// family links and attachments in turn. True therefore needs the full pass over all of them.
bool Ind_IsEmptyForIndex(FamilyFile* file, std::uint32_t individual) {
  for (const unsigned code : {IND_NAME, IND_AKA}) {
    StoredName name{};
    Ind_GetName(file, individual, code, name.bytes);
    char text[kIndexNameSize];
    Name_Format(&name, nullptr, text, kIndexNameSize, 1, 0);
    if (text[0] != '\0') return false;
  }
  // The loops over dates, lines and sources step through the codes by adding one, so each of these
  // groups must stay numbered without gaps.
  for (unsigned code = IND_DATE_0; code <= IND_DATE_14; ++code) {
    if (date_low(Ind_GetFactDate(file, individual, code)) != kDateEmptyLow) return false;
  }
  for (unsigned code = IND_LINE_0; code <= IND_LINE_14; ++code) {
    if (Ind_GetFactText(file, individual, code, 0)[0] != '\0') return false;
  }
  for (const unsigned code : {IND_DEATH_CAUSE, IND_MEDICAL, IND_STREET_1, IND_STREET_2, IND_CITY,
                              IND_STATE, IND_ZIP, IND_COUNTRY, IND_PHONE, IND_REF_NUM}) {
    if (Ind_GetFactText(file, individual, code, 0)[0] != '\0') return false;
  }
  // A source field counts when it holds a citation.
  for (unsigned code = IND_SOURCE_0; code <= IND_SOURCE_14; ++code) {
    if (Ind_FieldCitationCount(file, individual, code, 0) > 0) return false;
  }
  for (const unsigned code : {IND_DEATH_CAUSE_SOURCE, IND_MEDICAL_SOURCE, IND_NAME_SOURCE}) {
    if (Ind_FieldCitationCount(file, individual, code, 0) > 0) return false;
  }
  if (Ind_GetMarriageCount(file, individual) > 0) return false;
  if (Ind_GetParentsCount(file, individual) > 0) return false;
  return Ind_HasManyAttach(file, individual) == 0 && Ind_IsNotBlank(file, individual) == 0 &&
         !Ind_HasAttach(file, individual);
}

// The index file and its text form get their names from the same call and text; only the last flag
// keeps them apart.
void IndexFile_Path(char* path, const char* folder, unsigned long volume) {
  ZkrVolume_Path(path, folder, kZkrTextIndex, volume, true);
}
void IndexText_Path(char* path, const char* folder, unsigned long volume) {
  ZkrVolume_Path(path, folder, kZkrTextIndex, volume, false);
}

// Leaves no descriptor open: the file is touched here and opened again by the flush. On failure
// the path is emptied, which makes a later flush refuse the record.
ZkrError IndexFile_Create(IndexFile* file, const char* path, HWND owner) {
  *file = IndexFile{};
  const ZkrError result = index_file_run(file, path, kZkrIndivInfoWrite, [&] {
    index_set_path(file->path, path, kZkrIndivInfoWrite);
    // The replace question comes before the touch, so a raise from it leaves the file at that path
    // alone.
    ZkrVolume_AskReplace(owner, file->path, kZkrTextIndexReplace, true, kZkrIndivInfoWrite);
    ZkrVolume_Touch(file->path, kZkrIndivInfoWrite);
  });
  if (result != kZkrNone) file->path[0] = '\0';
  return result;
}

// Records added but not yet flushed are lost, since the old block is released first. The count is
// widened before the multiplication so that a large n does not wrap at 32 bits. With n = 0 nothing
// can be added and a flush does nothing.
ZkrError IndexFile_Reserve(IndexFile* file, std::uint32_t n) {
  index_release(file);
  try {
    file->buffer.resize(static_cast<std::size_t>(n) * kIndexRecordBytes);
  } catch (const std::bad_alloc&) {
    Zkr_SetErrorText(kZkrOutOfMemory, file->path);
    return kZkrOutOfMemory;
  }
  file->capacity = n;
  return kZkrNone;
}

// The block never grows: once the reserved number is reached, the record is refused and the ones
// before it stay ready for the flush.
ZkrError IndexFile_Add(IndexFile* file, const IndexRecord& record) {
  if (file->capacity == 0 || file->count >= file->capacity) {
    Zkr_SetErrorText(kZkrIndivInfoWrite, file->path);
    return kZkrIndivInfoWrite;
  }
  IndexRecord_Encode(
      record, file->buffer.data() + static_cast<std::size_t>(file->count) * kIndexRecordBytes);
  ++file->count;
  return kZkrNone;
}

// Without a reserved block this is a success that opens no file. A block without records still
// opens and closes the file. The number written is reported only after the close has succeeded
// too.
ZkrError IndexFile_Flush(IndexFile* file, std::uint32_t* written) {
  if (written != nullptr) *written = 0;
  if (file->capacity == 0) return kZkrNone;
  const std::uint32_t records = file->count;
  const std::string path = file->path;
  const ZkrError result = index_file_run(file, path.c_str(), kZkrIndivInfoWrite, [&] {
    if (file->path[0] == '\0') Zkr_Error(kZkrIndivInfoWrite, __FILE__, __LINE__);
    file->fd = ZkrVolume_OpenWrite(file->path, kZkrIndivInfoWrite);
    if (records > 0) {
      ZkrVolume_Append(&file->fd, file->buffer.data(),
                       static_cast<std::size_t>(records) * kIndexRecordBytes, kZkrIndivInfoWrite,
                       kZkrIndivInfoCorrupt);
    }
    ZkrVolume_Close(&file->fd, kZkrIndivInfoWrite);
  });
  // The block goes after a failure as well, so the same records cannot be flushed again, and a new
  // reserve is needed before the next add.
  index_release(file);
  if (result == kZkrNone && written != nullptr) *written = records;
  return result;
}

// The descriptor must be dropped before the reset, which would otherwise forget it while it is
// still open.
ZkrError IndexFile_Discard(IndexFile* file) {
  ZkrVolume_Drop(&file->fd);
  *file = IndexFile{};
  return kZkrNone;
}

// The reset forgets any descriptor the record held, so an open file has to be closed first. The
// record size goes along because the number of records is worked out at opening; each read is
// checked against it.
ZkrError IndexFile_OpenRead(IndexFile* file, const char* path, std::uint32_t* count) {
  *file = IndexFile{};
  if (count != nullptr) *count = 0;
  return index_file_run(file, path, kZkrIndivInfoRead, [&] {
    index_set_path(file->path, path, kZkrIndivInfoRead);
    file->fd = ZkrVolume_OpenRecords(file->path, kIndexRecordBytes, kZkrIndivInfoRead,
                                     kZkrIndivInfoBad, &file->count);
    if (count != nullptr) *count = file->count;
  });
}

// The bytes are decoded only after the read has succeeded, so a failure leaves the caller's record
// as it was. It also drops the descriptor, which ends reading from this file until it is opened
// again.
ZkrError IndexFile_Read(IndexFile* file, std::uint32_t index, IndexRecord* record) {
  const std::string path = file->path;
  return index_file_run(file, path.c_str(), kZkrIndivInfoRead, [&] {
    unsigned char bytes[kIndexRecordBytes];
    ZkrVolume_ReadRecord(file->fd, file->count, index, sizeof bytes, bytes, kZkrIndivInfoRead);
    IndexRecord_Decode(bytes, record);
  });
}

ZkrError IndexFile_Close(IndexFile* file) {
  // The path is saved for the error reference before it is cleared. Count and path are gone even
  // when the close fails.
  const std::string path = file->path;
  file->count = 0;
  file->path[0] = '\0';
  return index_file_run(file, path.c_str(), kZkrIndivInfoRead,
                        [&] { ZkrVolume_Close(&file->fd, kZkrIndivInfoRead); });
}

// The order of the calls is the column order of the text form. line must hold kIndexLineMax + 1
// bytes, the size IndexText_Write provides. The buffer field is reused from column to column, so
// each text has to be handed over before the next one is made.
void IndexText_FormatLine(const IndexRecord& record, char* line) {
  ZkrVolumeLine text(kIndexLineMax);
  text.Field(record.name1);
  text.Field(record.name2);
  // first_word is shown as two numbers, its upper and its lower 16 bits: 0x20007 gives 2 and then
  // 0007.
  text.Number(static_cast<long>(record.first_word >> 16));
  char format[16];
  // The doubled percent sign survives the first formatting, so the result is "%04ld", which pads
  // to at least four digits; a value above 9999 is printed in full.
  std::snprintf(format, sizeof format, "%%0%dld", 4);
  char field[kIndexFactTextSize];
  std::snprintf(field, sizeof field, format, static_cast<long>(record.first_word & 0xFFFFu));
  text.Field(field);
  text.Number(static_cast<long>(record.individual));
  index_date_text(record.birth, field, 64);
  text.Field(field);
  index_year_range(record.birth_code, field, sizeof field);
  text.Field(field);
  // The raw code follows its readable range as two hex digits, so 5 appears as 05. Death code and
  // region follow the same pattern.
  index_hex(&text, "%02lX", record.birth_code);
  index_date_text(record.death, field, 64);
  text.Field(field);
  index_year_range(record.death_code, field, sizeof field);
  text.Field(field);
  index_hex(&text, "%02lX", record.death_code);
  Region_GetName(record.region, field, sizeof field);
  text.Field(field);
  index_hex(&text, "%02lX", record.region);
  index_hex(&text, "%lX", record.family_flags);
  index_hex(&text, "%lX", IndexRecord_Key(record));
  text.Number(static_cast<long>(record.reserved));
  std::strcpy(line, text.Finish());
}

// Unlike the binary file, the text file stays open after creation, and each line is appended to it
// directly.
ZkrError IndexText_Create(ZkrVolumeFile* file, const char* path, HWND owner) {
  *file = ZkrVolumeFile{};
  return ZkrVolume_Run(file, path, kZkrIndivInfoWrite, [&] {
    index_set_path(file->path, path, kZkrIndivInfoWrite);
    ZkrVolume_AskReplace(owner, file->path, kZkrTextIndexReplace, false, kZkrIndivInfoWrite);
    file->fd = ZkrVolume_OpenWrite(file->path, kZkrIndivInfoWrite);
  });
}

ZkrError IndexText_Write(ZkrVolumeFile* file, const IndexRecord& record) {
  const std::string path = file->path;
  return ZkrVolume_Run(file, path.c_str(), kZkrIndivInfoWrite, [&] {
    // Writing needs a descriptor from IndexText_Create; without one the call fails before any line
    // is formatted.
    if (file->fd < 0) Zkr_Error(kZkrIndivInfoWrite, __FILE__, __LINE__);
    char line[kIndexLineMax + 1];
    IndexText_FormatLine(record, line);
    // strlen leaves the NUL out, so only the text of the line reaches the file.
    ZkrVolume_Append(&file->fd, line, std::strlen(line), kZkrIndivInfoWrite, kZkrIndivInfoCorrupt);
  });
}

ZkrError IndexText_Close(ZkrVolumeFile* file) {
  // The copy keeps the path for the error reference, as the work clears it before closing.
  const std::string path = file->path;
  return ZkrVolume_Run(file, path.c_str(), kZkrIndivInfoWrite, [&] {
    file->path[0] = '\0';
    ZkrVolume_Close(&file->fd, kZkrIndivInfoWrite);
  });
}
