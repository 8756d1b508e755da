#include "app/production/zkr_rebuild.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/exchange/dosimport/dos_import.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_submitter.h"
#include "app/production/zkr_utilities.h"
#include "app/records/copy_records.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "app/store/repair_open.h"

namespace {

constexpr int kWaitText = 237;  // the copy's progress text
constexpr int kSubmitterSet = 15;
constexpr unsigned kLabelFormPlain = 3;
constexpr std::size_t kSubmitterTextSize = 257;  // 256 characters and the NUL
constexpr std::size_t kBuiltInFactRows = 337;    // a fact list's rows before user-defined facts

// The twelve submitter texts of property set 15.
constexpr StyleKey kSubmitterKeys[] = {
    kStyleKeyUserFirst,    kStyleKeyUserMiddle, kStyleKeyUserLast,  kStyleKeyUserAddress1,
    kStyleKeyUserAddress2, kStyleKeyUserCity,   kStyleKeyUserState, kStyleKeyUserZip,
    kStyleKeyUserCountry,  kStyleKeyUserPhone,  kStyleKeyUserDate,  kStyleKeyUserEmail};

constexpr char kNoteSeparator[] = "\r\n\r\n";
constexpr char kPersonHeading[] = "Facts about this person:\r\n\r\n";
constexpr char kMarriageHeading[] = "Facts about this marriage:\r\n\r\n";

[[noreturn]] void rebuild_raise(ZkrError error_class) {
  Zkr_Error(error_class, __FILE__, __LINE__);
}

std::string narrow(const char16_t* wide) {
  std::u16string text(wide);
  std::string out(text.size(), '\0');
  Text_WideToNarrow(text.c_str(), out.data());
  return out;
}

// The record's facts with their use counts.
std::vector<FactUse> list_facts(FamilyFile* file, std::uint32_t individual,
                                std::uint32_t marriage) {
  // Room for every built-in fact and one row per user-defined fact of either list.
  std::vector<FactUse> list(kBuiltInFactRows + Fact_CustomIndCount(file) +
                            Fact_CustomMrgCount(file));
  const std::uint32_t n = individual != 0
                              ? Fact_ListIndTypes(file, individual, list.data(), list.size())
                              : Fact_ListMrgTypes(file, marriage, list.data(), list.size());
  list.resize(n);
  return list;
}

bool is_name_birth_death(std::uint32_t kind) {
  return kind == IND_NAME || kind == IND_DATE_0 || kind == IND_DATE_1;
}

// Names, births and deaths each used once, or one marriage used once: the older levels show
// them all.
bool nothing_to_move(FamilyFile* file, std::uint32_t individual, const std::vector<FactUse>& list) {
  if (individual != 0) {
    if (list.size() > 3) return false;
    for (const FactUse& f : list) {
      if (!is_name_birth_death(f.code) || f.count > 1) return false;
    }
    return true;
  }
  return list.size() == 1 && Fact_CustomPairType(file, list[0].code) == MRG_DATE_0 &&
         list[0].count == 1;
}

std::string value_text(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                       unsigned code, std::uint32_t index) {
  const auto at = static_cast<std::uint16_t>(index);
  return individual != 0 ? Ind_GetFactText(file, individual, code, at)
                         : Mrg_GetFactText(file, marriage, code, at);
}

// One value's block: its label, date and place.
std::string value_block(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                        std::uint32_t kind, std::uint32_t index) {
  std::string block = index > 0 ? "Alt. " : "";
  block += Fact_LabelText(file, individual, marriage, kind, kLabelFormPlain, 0, 0, 0, index);
  block += '\t';
  // The name is a line without a date.
  if (Field_GetValueType(file, kind) == kValueDate) {
    block += value_text(file, individual, marriage, kind, index);
  }
  block += "\r\n";
  const FIELDCODE line = Field_FactPart(file, static_cast<FIELDCODE>(kind), kValueTextLine);
  block += value_text(file, individual, marriage, line, index);
  block += "\r\n\r\n";
  return block;
}

// "Label: text" and what follows it, only for a text that is not empty.
void labelled(std::string* out, const char* label, const std::string& text, const char* after) {
  if (text.empty()) return;
  *out += label;
  *out += text;
  *out += after;
}

// The text of a wide buffer read by the citation layer.
std::string field(const std::vector<char16_t>& buffer) { return narrow(buffer.data()); }

void store_note(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                const std::string& note) {
  std::u16string wide(note.size(), u'\0');
  Text_NarrowToWide(note.c_str(), wide.data());
  if (individual != 0) {
    Notes_SetIndText(file, individual, wide.c_str());
  } else {
    Notes_SetMrgText(file, marriage, wide.c_str());
  }
}

// Marks every individual that is not deleted.
void mark_live(FamilyFile* file) {
  Cache_ResetKind9(file, 0);
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t n = 1; n < limit; ++n) {
    if (Ind_GetFlag(file, n, IND_DELETED) == 0) Ind_SetFlag(file, n, IND_TEMP_1, 1);
  }
}

// Commits the source by closing it, and opens it again.
void reopen(FamilyFile** file, const char* path) {
  FamilyFile* open = *file;
  *file = nullptr;
  DB_Close(open);
  *file = DB_OpenPath(path, nullptr);
  if (*file == nullptr) rebuild_raise(kZkrCdProcessing);
}

void close_level(FamilyFile* target, int version) {
  if (version >= 30) {
    DB_CloseAsVersion(target, version);
  } else {
    DB_CloseAsOldVersion(target, version);
  }
}

// A family file of an older level that is open, with the version it is written at.
struct LevelTarget {
  FamilyFile* file = nullptr;
  int version = 0;
  void Open(const char* path, const char* source_path, int v) {
    version = v;
    file = ZkrMunge_CreateLevelFile(path, source_path, v);
  }
  void Close() {
    FamilyFile* done = file;
    file = nullptr;
    close_level(done, version);
  }
};

// Level 29 or 28 from the open file at work_path: the slot map, the marks, the preferences and
// every record appended. The level file's default name is the submission's (path).
void write_old_level(FamilyFile** file, const char* work_path, const char* path, bool older_file,
                     const ZkrFactKinds& kinds, const char* level_path, int version,
                     LevelTarget* target) {
  target->Open(level_path, path, version);
  ZkrMunge_SetFactSlots(file, work_path, older_file, kinds);
  mark_live(*file);
  Prefs_CopyToFile(*file, target->file, 1);
  DB_Append(*file, target->file, kWaitText, version);
  target->Close();
}

// The copy of the tree the older levels are made from: the new file's name with "EXP" in place
// of its "TMP".
std::string scratch_name(const char* made) {
  std::string name = made;
  const std::size_t slash = name.find_last_of("/\\");
  name.replace(slash == std::string::npos ? 0 : slash + 1, 3, "EXP");
  return name;
}

// The new file takes the path's place in one rename, so that the old file is there until the
// new one is.
void replace_file(const char* path, const char* made) {
  if (!Zkr_FindFile(made, nullptr)) rebuild_raise(kZkrFileRename);
  if (std::rename(made, path) != 0) rebuild_raise(Zkr_DosErrorClass(kZkrFileRename));
}

void raise_if_severe(ZkrError result) {
  if (Zkr_ErrorSeverity(result) >= 1) rebuild_raise(result);
}

}  // namespace

FamilyFile* ZkrMunge_CreateLevelFile(const char* path, const char* source_path, int version) {
  std::string target;
  if (path != nullptr && path[0] != '\0') {
    target = path;
  } else {
    std::string name = source_path;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    target = ZkrFolder_50Files() + name + ".GVX";
  }
  Zkr_SetErrorText(kZkrCd50processing, target.c_str());
  // A level file is written once: an existing one is never overwritten.
  if (Zkr_FindFile(target.c_str(), nullptr)) rebuild_raise(kZkrCd50processing);
  FamilyFile* made = nullptr;
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { made = DB_Create(target.c_str(), version > 29 ? 1 : 0, version, 0); });
  if (code != 0 || made == nullptr) {
    ErrorClear();
    Zkr_SetErrorText(kZkrCd50processing, target.c_str());
    rebuild_raise(kZkrCd50processing);
  }
  return made;
}

int ZkrMunge_CollectFactKinds(FamilyFile* file, ZkrFactKinds* kinds) {
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t n = 1; n < limit; ++n) {
    std::uint32_t sum = 0;
    for (const FactUse& f : list_facts(file, n, 0)) {
      if (f.count > 1) return kinds->count;
      sum += f.count;
      if (DosImport_FactAllowed(kinds->kinds, &kinds->count, f.code) != 0) return kinds->count;
    }
    if (sum > kZkrFactKindsMax) return kinds->count;
  }
  return kinds->count;
}

void ZkrMunge_SetFactSlots(FamilyFile** file, const char* path, bool older_file,
                           const ZkrFactKinds& kinds) {
  reopen(file, path);
  const StyleSet set = Style_GetSet(*file, kZkrFactSlotSet);
  for (std::uint32_t key = 1; key <= kZkrFactSlotKeys; ++key) {
    Style_SetValue(*file, set, 0, 0, key, 0, 0);
  }
  const auto put = [&](std::uint32_t key, std::uint32_t kind) {
    Style_SetValue(*file, set, 0, 0, key, kind, 0);
  };
  if (older_file) {
    for (std::uint16_t i = 0; i < kinds.count && i < kZkrFactKindsMax; ++i) {
      // Only the individual slots' kinds have a key; any other kind has no slot to show it in.
      const std::uint32_t kind = kinds.kinds[i];
      if (kind >= IND_DATE_2 && kind <= IND_DATE_14) put(kind - 9, kind);
    }
    // The older levels copy facts 2-14 only through this map, and an older file's facts are not
    // moved into notes: a slot kind that someone uses past the point where the collection
    // stopped gets its slot as well, or its values would be left out of both older levels.
    const std::uint32_t limit = Ind_Limit(*file);
    for (std::uint32_t n = 1; n < limit; ++n) {
      if (Ind_GetFlag(*file, n, IND_DELETED) != 0) continue;
      for (const FactUse& f : list_facts(*file, n, 0)) {
        if (f.code >= IND_DATE_2 && f.code <= IND_DATE_14) put(f.code - 9, f.code);
      }
    }
    put(14, MRG_DATE_1);
    put(15, MRG_DATE_2);
  } else {
    put(1, IND_DATE_2);
    put(15, MRG_DATE_2);
  }
}

int ZkrMunge_CitationsText(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                           std::uint32_t kind, std::uint32_t value_index, std::string* note) {
  const FIELDCODE code = Field_FactPart(file, static_cast<FIELDCODE>(kind), kValueCitationList);
  const std::uint32_t count = individual != 0
                                  ? Citation_CountInd(file, individual, code, value_index, 0)
                                  : Citation_CountMrg(file, marriage, code, value_index, 0);
  if (count == 0) return 1;
  std::vector<char16_t> text(kCitationTextUnits), page(kCitationPageUnits),
      footnote(kCitationFootnoteUnits), flag(kCitationFlagUnits);
  std::vector<std::vector<char16_t>> fields;
  char16_t* texts[kMasterSourceTexts];
  for (int i = 0; i < kMasterSourceTexts; ++i) {
    fields.emplace_back(kMasterSourceTextUnits[i]);
    texts[i] = fields.back().data();
  }
  std::string blocks;
  for (std::uint32_t n = 1; n <= count; ++n) {
    std::uint32_t source = 0;
    for (auto* buffer : {&text, &page, &footnote, &flag}) (*buffer)[0] = u'\0';
    for (auto& f : fields) f[0] = u'\0';
    if (individual != 0) {
      Citation_GetNthInd(file, individual, code, n, &source, text.data(), page.data(),
                         footnote.data(), flag.data(), value_index, nullptr, 0);
    } else {
      Citation_GetNthMrg(file, marriage, code, n, &source, text.data(), page.data(),
                         footnote.data(), flag.data(), value_index, nullptr, 0);
    }
    if (source != 0) MasterSource_GetFields(file, source, texts, nullptr);
    const std::string title = field(fields[kSourceTitle]);
    if (!title.empty()) {
      labelled(&blocks, "Source: ", title, "\t");
      labelled(&blocks, "Author: ", field(fields[kSourceAuthor]), "\t");
      labelled(&blocks, "Pub. Facts: ", field(fields[kSourcePubFacts]), "\t");
      blocks += "\r\n";
      labelled(&blocks, "Medium: ", field(fields[kSourceMedium]), "\t");
      labelled(&blocks, "Call Number: ", field(fields[kSourceCallNum]), "\t");
      labelled(&blocks, "Location: ", field(fields[kSourceLocation]), "");
      blocks += "\r\n";
      labelled(&blocks, "Comments: ", field(fields[kSourceComments]), "\r\n");
      labelled(&blocks, "Quality: ", field(fields[kSourceQuality]), "\t");
    }
    labelled(&blocks, "Pages(s): ", field(page), "\r\n");
    labelled(&blocks, "", field(text), "\r\n");
    blocks += "\r\n";
  }
  if (note->size() + blocks.size() > kZkrNoteMax) return 0;
  *note += blocks;
  return 1;
}

int ZkrMunge_FactsToNotes(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage) {
  const std::vector<FactUse> list = list_facts(file, individual, marriage);
  if (list.empty() || nothing_to_move(file, individual, list)) return 1;
  std::vector<char> stored(kNoteBufferUnits, '\0');
  if (individual != 0) {
    Notes_GetIndText(file, individual, stored.data());
  } else {
    Notes_GetMrgText(file, marriage, stored.data());
  }
  std::string note = stored.data();
  if (!note.empty()) note += kNoteSeparator;
  note += individual != 0 ? kPersonHeading : kMarriageHeading;
  if (note.size() > kZkrNoteMax) return 0;
  const bool marriage_first =
      individual == 0 && Fact_CustomPairType(file, list[0].code) == MRG_DATE_0;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::uint32_t kind = list[k].code;
    for (std::uint32_t index = 0; index < list[k].count; ++index) {
      // What the older levels show stays where it is: the first name, birth and death, and the
      // first value of the marriage.
      if (index == 0 && (is_name_birth_death(kind) || (k == 0 && marriage_first))) continue;
      if (kZkrNoteMax + 1 - note.size() < kZkrNoteValueRoom) break;
      note += value_block(file, individual, marriage, kind, index);
      if (note.size() > kZkrNoteMax) return 0;
      ZkrMunge_CitationsText(file, individual, marriage, kind, index, &note);
    }
  }
  // The one slot the older levels show points to the note.
  char pointer[kFactEntryTextSize];
  char empty[kFactEntryTextSize] = "";
  std::snprintf(pointer, sizeof pointer, "%s", kZkrSeeNotePage);
  if (individual != 0) {
    Ind_SetFieldFromText(file, individual, IND_LINE_2, 0, pointer, nullptr, 0);
    Ind_SetFieldFromText(file, individual, IND_DATE_2, 0, empty, nullptr, 0);
  } else {
    Mrg_SetFieldFromText(file, marriage, MRG_LINE_2, 0, pointer, nullptr, 0);
    Mrg_SetFieldFromText(file, marriage, MRG_DATE_2, 0, empty, nullptr, 0);
  }
  store_note(file, individual, marriage, note);
  return 1;
}

void ZkrMunge_FactsToNotesAll(FamilyFile* file, const char* path) {
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t n = 1; n < limit; ++n) {
    if (!Ind_IsLive(file, n)) continue;
    if (ZkrMunge_FactsToNotes(file, n, 0) == 0) {
      Zkr_SetErrorText(kZkrNoteOverflow, path);
      rebuild_raise(kZkrNoteOverflow);
    }
  }
  const std::uint32_t blocks = Block_GetCount(file);
  for (std::uint32_t m = 1; m < blocks; ++m) {
    if (!Rec_IsMarriage(file, m)) continue;
    if (ZkrMunge_FactsToNotes(file, 0, m) == 0) {
      Zkr_SetErrorText(kZkrNoteOverflow, path);
      rebuild_raise(kZkrNoteOverflow);
    }
  }
}

void ZkrMunge_CopySubmitterSettings(FamilyFile* source, FamilyFile* target) {
  const StyleSet from = Style_GetSet(source, kSubmitterSet);
  const StyleSet to = Style_GetSet(target, kSubmitterSet);
  for (const StyleKey key : kSubmitterKeys) {
    char text[kSubmitterTextSize] = "";
    Style_GetString(source, from, 0, 0, key, text, sizeof text);
    Style_SetString(target, to, 0, 0, key, text);
  }
}

ZkrError ZkrMunge_Rebuild(FamilyFile** file, const char* path, SubmissionRecord* record,
                          ZkrStageLog* log, bool verify_submitter, bool export_mode,
                          bool older_file, const char* level28, const char* level29,
                          const char* level30) {
  char made[kZkrPathSize] = "";
  bool made_exists = false;
  FamilyFile* fresh = nullptr;
  LevelTarget level;
  std::string scratch;
  bool scratch_exists = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const ZkrError named = Zkr_TempName(path, made);
    if (named != kZkrNone) rebuild_raise(named);
    fresh = DB_CreateDefault(made);
    if (fresh == nullptr) rebuild_raise(kZkrCdProcessing);
    made_exists = true;
    Prefs_CopyToFile(*file, fresh, 1);
    mark_live(*file);
    if (!export_mode) {
      DB_CopyRecordsDefault(*file, fresh, IND_TEMP_1, kWaitText, 1, 1, 0, 0);
    } else {
      ZkrFactKinds kinds;
      ZkrMunge_CollectFactKinds(*file, &kinds);
      level.Open(level30, path, 30);
      reopen(file, path);
      Prefs_CopyToFile(*file, level.file, 1);
      mark_live(*file);
      DB_CopyRecords(*file, level.file, IND_TEMP_1, kWaitText, 1, 0, 0, 0, 30, 0, nullptr);
      level.Close();
      // The older levels' changes (facts moved into notes, the slot map) are made in a copy of
      // the tree, so that a level that fails leaves the working file as it was.
      FamilyFile* working = *file;
      *file = nullptr;
      DB_Close(working);
      scratch = scratch_name(made);
      const ZkrError copied = Zkr_CopyFile(scratch.c_str(), path);
      if (copied != kZkrNone) rebuild_raise(copied);
      scratch_exists = true;
      *file = DB_OpenPath(scratch.c_str(), nullptr);
      if (*file == nullptr) rebuild_raise(kZkrCdProcessing);
      if (!older_file) ZkrMunge_FactsToNotesAll(*file, path);
      write_old_level(file, scratch.c_str(), path, older_file, kinds, level29, 29, &level);
      write_old_level(file, scratch.c_str(), path, older_file, kinds, level28, 28, &level);
    }
    const bool keep_submitter = verify_submitter && !export_mode;
    if (keep_submitter) ZkrMunge_CopySubmitterSettings(*file, fresh);
    FamilyFile* done = fresh;
    fresh = nullptr;
    DB_Close(done);
    done = *file;
    *file = nullptr;
    DB_Close(done);
    if (scratch_exists) {
      scratch_exists = false;
      Zkr_DeleteFile(scratch.c_str());
    }
    if (keep_submitter) {
      SubmissionRecord read;
      SubmissionRecord* into = record != nullptr ? record : &read;
      raise_if_severe(SubmitterStream_ReadFile(path, into));
      raise_if_severe(SubmitterStream_WriteFile(made, into, true));
    }
    replace_file(path, made);
    made_exists = false;
    if (!export_mode) {
      *file = DB_OpenPath(path, nullptr);
      if (*file == nullptr) rebuild_raise(kZkrCdProcessing);
    }
  });
  if (code == 0) return kZkrNone;
  const ZkrError error_class = Zkr_Failed(code, kZkrCdProcessing, nullptr);
  // What is still open is closed (a level target in its level's format) and the new file goes.
  if (fresh != nullptr) {
    ErrorFrame closing;
    closing.Run([&] { DB_Close(fresh); });
  }
  if (level.file != nullptr) {
    ErrorFrame closing;
    closing.Run([&] { level.Close(); });
  }
  // After a failure in the older levels the caller holds the working file again, as it was.
  if (scratch_exists) {
    ErrorFrame reopening;
    reopening.Run([&] {
      FamilyFile* copy = *file;
      *file = nullptr;
      if (copy != nullptr) DB_Close(copy);
      Zkr_DeleteFile(scratch.c_str());
      *file = DB_OpenPath(path, nullptr);
    });
  }
  ErrorClear();
  if (made_exists) Zkr_DeleteFile(made);
  if (record != nullptr && record->sequence > 0) {
    ZkrStageLog_Write(log, kZkrLogMark, record->sequence);
  }
  return error_class;
}
