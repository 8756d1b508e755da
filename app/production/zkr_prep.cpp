/*
 * Turns one submitted file, whether a backup volume set, GEDCOM, DOS or family file, into a
 * checked family file at a fixed level and records what happened in the submission record.
 * ZkrPrep_Load drives the steps in order: convert, check and repair, read the submitter's texts,
 * clear them, finish, write the record. The steps share a ZkrPrepRun, which holds the open file,
 * the converted path and the flags found on the way, and whichever step replaces the file must
 * leave the run pointing at the new one. Failures are raised inside an ErrorFrame or Zkr_Run, and
 * become a class and flags in the record's status.
 */
#include "app/production/zkr_prep.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/gedcom/ged_file.h"
#include "app/exchange/gedcom/ged_import.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_guards.h"
#include "app/production/zkr_multivolume.h"
#include "app/production/zkr_run_log.h"
#include "app/production/zkr_stage_log.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_utilities.h"
#include "app/records/copy_records.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/store/check_context.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "app/store/repair_open.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "platform/win/files.h"
#include "platform/win/message_queue.h"
#include "wrapper/files.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kLabelFamilyExt = 337;  // GVX
constexpr int kLabelBackupCopyExt = 338;  // FBK
constexpr int kLabelBackupExt = 339;  // FBC
constexpr int kLabelOms = 340;
constexpr int kLabelListExt = 343;
constexpr int kLabelCheckLogExt = 347;
constexpr int kSubmitterSet = 15;
constexpr int kCopyLabel = 237;
constexpr int kMaxVolumes = 99;  // the volume extensions hold two digits
// Name of the custom fact that marks a file as older. ZkrPrep_Finish defines it and
// ZkrPrep_WriteLevel31 carries it into the level copy.
constexpr const char* kOlderFact = "PRE50GVXFILE";

// The twelve submitter texts of property set 15 and the record's fields they fill.
struct SubmitterKey {
  StyleKey key;
  // A pointer to the record's member, so that one loop over the table can fill all the fields.
  // They must all be arrays of kSubTextSize characters.
  char (SubmissionRecord::*field)[kSubTextSize];
};
constexpr std::size_t kSubmitterKeys = 12;
// Reading, clearing and copying the submitter's texts all walk this table, so a key added here
// takes part in all three. kSubmitterKeys must then be raised with it.
const SubmitterKey kSubmitter[kSubmitterKeys] = {
    {kStyleKeyUserLast, &SubmissionRecord::last_name},
    {kStyleKeyUserFirst, &SubmissionRecord::first_name},
    {kStyleKeyUserMiddle, &SubmissionRecord::middle_name},
    {kStyleKeyUserAddress1, &SubmissionRecord::address1},
    {kStyleKeyUserAddress2, &SubmissionRecord::address2},
    {kStyleKeyUserCity, &SubmissionRecord::city},
    {kStyleKeyUserState, &SubmissionRecord::state},
    {kStyleKeyUserZip, &SubmissionRecord::zip},
    {kStyleKeyUserCountry, &SubmissionRecord::country},
    {kStyleKeyUserPhone, &SubmissionRecord::phone},
    {kStyleKeyUserDate, &SubmissionRecord::submitted},
    {kStyleKeyUserEmail, &SubmissionRecord::email},
};
constexpr std::size_t kSubmitterTextSize = 257;  // 256 characters and the NUL

[[noreturn]] void prep_raise(ZkrError error_class) { Zkr_Error(error_class, __FILE__, __LINE__); }

// The text is set first because the raise does not return.
[[noreturn]] void prep_raise_with(ZkrError error_class, const std::string& reference) {
  Zkr_SetErrorText(error_class, reference.c_str());
  prep_raise(error_class);
}

// Turns a returned class into a raise, so that a failed step leaves the surrounding frame's body
// at once.
void prep_raise_if(ZkrError error_class) {
  if (error_class != kZkrNone) prep_raise(error_class);
}

bool prep_same_path(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The slash is kept, and a path without one gives an empty text, so a name can be appended
// directly: /in/A.GVX gives /in/.
std::string prep_folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name without its extension.
std::string prep_stem(const std::string& path) {
  const std::string name = Zkr_PathName(path);
  // Just the last extension goes: A.B.GVX gives A.B.
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool prep_has_extension(const std::string& path, int label) {
  return strcasecmp(Zkr_PathExtension(path).c_str(), Label(label)) == 0;
}

bool prep_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The caller's pointer is cleared before the close, so if DB_Close raises, the cleanup does not
// close the same file again.
void prep_close(FamilyFile** file) {
  FamilyFile* open = *file;
  *file = nullptr;
  DB_Close(open);
}

void prep_add_status(SubmissionRecord* record, std::int32_t error_class) {
  // Flags are added and never taken back here, so the status gathers the failures of all steps.
  record->status |= ZkrData_StatusFromError(error_class);
}

template <typename... Args>
void prep_format(char* out, unsigned format_id, Args... args) {
  char format[kZkrStringSize];
  Zkr_LoadString(format_id, format, sizeof format);
  // The format comes from the string pack, so the arguments of each call must fit that string's
  // placeholders in number, type and order. Longer results are cut to kSubTextSize.
  std::snprintf(out, kSubTextSize, format, args...);
}

// orig_format and orig_creator of an open family file (flags, version, header words).
void prep_family_texts(ZkrPrepRun* run, unsigned format_id, const std::string& source,
                       const char* prefix) {
  const std::uint32_t flags = DB_GetFormatFlags(run->file);
  char text[kSubTextSize];
  // The upper and lower 16 bits are shown as two numbers, so flags of 0x00050001 give 5 and 1.
  prep_format(text, format_id, static_cast<unsigned>(flags >> 16),
              static_cast<unsigned>(flags & 0xFFFF), DB_GetOpenedVersion(run->file),
              Zkr_PathExtension(source).c_str());
  std::snprintf(run->record->orig_format, kSubTextSize, "%s%s", prefix, text);
  prep_format(run->record->orig_creator, kZkrTextCreatorFile,
              static_cast<unsigned>(DB_GetHeaderWord4(run->file)),
              static_cast<unsigned>(DB_GetHeaderWord6(run->file)));
}

// Opens the family file at path into the run; a file below version 30 marks the run older.
void prep_open(ZkrPrepRun* run, const std::string& path) {
  int version = 0;
  run->file = DB_OpenPath(path.c_str(), &version);
  if (run->file == nullptr) prep_raise_with(kZkrLoading, path);
  // The mark is only set here, never cleared, so reopening the file later at a newer version does
  // not lose what the submitted file was.
  if (version < kZkrPrepOlderVersion) run->older = true;
}

// Steps 1 and 2 of a conversion: the converted path and the checks of both paths.
void prep_check_paths(ZkrPrepRun* run, const char* source) {
  // A path already in the run is kept; otherwise it is the source's with the family file
  // extension.
  if (run->converted[0] == '\0') {
    const std::string converted = Zkr_PathWithExtension(source, Label(kLabelFamilyExt));
    if (converted.size() >= sizeof run->converted) prep_raise_with(kZkrFileWrite, converted);
    std::snprintf(run->converted, sizeof run->converted, "%s", converted.c_str());
  }
  if (File_IsInRemovableMedia(source) != 0 || !prep_exists(source)) {
    prep_raise_with(kZkrFileRead, source);
  }
  // An existing target is refused unless it is the source itself. Converting /in/A.GVX in place
  // passes, while /in/A.FBC is refused when /in/A.GVX is already there, so no other file is
  // overwritten.
  if (File_IsInRemovableMedia(run->converted) != 0 ||
      (!prep_same_path(run->converted, source) && prep_exists(run->converted)) ||
      !prep_has_extension(run->converted, kLabelFamilyExt)) {
    prep_raise_with(kZkrFileWrite, run->converted);
  }
}

// What every conversion does with its failure: the class (default 24) and its flag; the file
// and the import's tables let go.
ZkrError prep_conversion_failed(ZkrPrepRun* run, ErrorCode code, const char* source) {
  // The class is taken from the code before the error state is cleared for the cleanup.
  const ZkrError failed = Zkr_ErrorCode(code, kZkrLoading);
  ErrorClear();
  if (run->dos_tables) {
    DosImport_FreeTables();
    run->dos_tables = false;
  }
  if (run->file != nullptr) {
    // Closing a damaged file can raise as well. The frame of its own keeps that from replacing the
    // failure being reported.
    ErrorFrame frame;
    frame.Run([&] { prep_close(&run->file); });
    run->file = nullptr;
    ErrorClear();
  }
  prep_add_status(run->record, failed);
  Zkr_SetErrorText(failed, source);
  return failed;
}

// The individual's name for the list of those left out.
std::string prep_individual_name(FamilyFile* file, std::uint32_t n) {
  std::string name;
  // A name that cannot be formatted must not end the repair, so a raise is swallowed here and the
  // individual is listed as unidentified.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const char* text = Ind_FormatName(file, n, 0, 0, 0, 0);
    if (text != nullptr) name = text;
  });
  if (code != 0) ErrorClear();
  return name.empty() ? "Unidentified" : name;
}

// The checker in repair mode with the check log (appended to, created when missing), and the
// per-individual report of its journal; false when the run did not end.
bool prep_repair_pass(FamilyFile* file, const char* check_log, std::vector<CheckJournalLine>* lines,
                      bool* journal_read) {
  CheckContext context;
  Check_InitState(&context, nullptr, file);
  context.to_list = 0;
  context.repair = 1;
  if (check_log != nullptr && check_log[0] != '\0') {
    FileOpenInfo info{};
    // The first open keeps an existing log, and a new file is created when that fails. If neither
    // works the repair still runs, with the log left off.
    context.log_file = File_Open(check_log, &info, kFileWrite);
    if (context.log_file < 0) context.log_file = File_Open(check_log, &info, kFileCreate | kFileWrite);
    if (context.log_file >= 0) {
      // The file opens at its start, so without this seek the new lines would overwrite the
      // earlier ones.
      _llseek(context.log_file, 0, FILE_END);
      context.to_log = 1;
    }
  }
  int result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    result = Check_Run(&context);
    if (result != 0) {
      // The journal is closed before it is read back, so that the lines are read from a finished
      // file.
      Check_JournalClose(&context);
      *journal_read = !context.journal_path.empty() && ::access(context.journal_path.c_str(), R_OK) == 0;
      if (*journal_read) *lines = Check_JournalRead(context.journal_path);
    }
  });
  // This stands outside the frame so that the log and the checker's state are let go after a raise
  // too.
  if (context.log_file >= 0) _lclose(context.log_file);
  Check_ReleaseState(&context);
  if (code != 0) {
    ErrorClear();
    return false;
  }
  return result != 0;
}

// The submitter's texts of property set 15 into a copy of the file's records, which takes none
// of the property sets by itself.
void prep_copy_submitter(FamilyFile* from, FamilyFile* to) {
  const StyleSet source_set = Style_GetSet(from, kSubmitterSet);
  const StyleSet target_set = Style_GetSet(to, kSubmitterSet);
  for (const SubmitterKey& k : kSubmitter) {
    char text[kSubmitterTextSize];
    Style_GetString(from, source_set, 0, 0, k.key, text, sizeof text);
    // An empty text is not written, so the target keeps what it has under that key.
    if (text[0] != '\0') Style_SetString(to, target_set, 0, 0, k.key, text);
  }
}

// Moves the repaired copy and its list into the folder beside the converted file (made when
// missing) and opens the copy there.
void prep_set_aside(ZkrPrepRun* run, const std::string& copy, const std::string& list,
                    const char* folder_name) {
  const std::string folder = prep_folder(run->converted) + folder_name;
  if (!prep_exists(folder)) prep_raise_if(Zkr_MakeFolder(folder.c_str()));
  const std::string moved_copy = folder + "/" + Zkr_PathName(copy);
  const std::string moved_list = folder + "/" + Zkr_PathName(list);
  // Results of an earlier run under the same names are removed to make room for the new ones.
  Zkr_DeleteFile(moved_copy.c_str());
  Zkr_DeleteFile(moved_list.c_str());
  // The target comes first and the source second, here and in Zkr_CopyFile.
  prep_raise_if(Zkr_MoveFile(moved_copy.c_str(), copy.c_str()));
  if (prep_exists(list)) prep_raise_if(Zkr_MoveFile(moved_list.c_str(), list.c_str()));
  // From here the run holds the copy that was set aside, and nothing is put at the converted path.
  prep_open(run, moved_copy);
}

}  // namespace

void ZkrPrep_Notify(HWND window, std::int32_t error_class, bool only_failures) {
  if (window == nullptr) return;
  // With only_failures set, classes of severity below 1 are not sent, which keeps the window quiet
  // during steps that went well.
  if (only_failures && Zkr_ErrorSeverity(error_class) < 1) return;
  // SendMessage returns after the window has handled the message, so the preparation waits for it.
  // The window gets the low 16 bits of the class.
  SendMessage(window, kZkrPrepMessage, static_cast<WPARAM>(error_class & 0xFFFF), 0);
}

ZkrError ZkrPrep_ReadSubmitterSettings(SubmissionRecord* record, FamilyFile* file) {
  return Zkr_Run(kZkrFileRead, nullptr, [&] {
    if (file == nullptr) prep_raise(kZkrFileRead);
    const StyleSet set = Style_GetSet(file, kSubmitterSet);
    for (const SubmitterKey& k : kSubmitter) {
      char text[kSubmitterTextSize];
      Style_GetString(file, set, 0, 0, k.key, text, sizeof text);
      // The field is overwritten even when the file has no text for the key, and a text longer
      // than the field is cut.
      std::snprintf(record->*k.field, kSubTextSize, "%s", text);
    }
  });
}

ZkrError ZkrPrep_ClearSubmitterSettings(FamilyFile* file) {
  return Zkr_Run(kZkrFileWrite, nullptr, [&] {
    if (file == nullptr) prep_raise(kZkrFileWrite);
    const StyleSet set = Style_GetSet(file, kSubmitterSet);
    // The keys are given empty texts, and the record's copies are not touched.
    // ZkrPrep_ReadSubmitterSettings must therefore run before this if the texts are wanted.
    for (const SubmitterKey& k : kSubmitter) Style_SetString(file, set, 0, 0, k.key, "");
  });
}

ZkrError ZkrPrep_Convert(ZkrPrepRun* run, const char* source) {
  std::int16_t volume = 0;
  // The content decides before the extension: a file with a valid volume header is treated as a
  // backup whatever its name. One that has the backup extension but no such header is refused
  // below.
  if (Mfbc_IsVolume(source, &volume, nullptr)) return ZkrPrep_ConvertVolumes(run, volume, source);
  if (prep_has_extension(source, kLabelBackupExt)) {
    prep_add_status(run->record, kZkrLoading);
    Zkr_SetErrorText(kZkrLoading, source);
    return kZkrLoading;
  }
  return ZkrPrep_ConvertFile(run, source);
}

// Tries the formats in a fixed order, GEDCOM, then DOS, then family file. The first two are
// recognised by their content and the last by its extension, so a GEDCOM text named GVX is still
// taken as GEDCOM.
ZkrError ZkrPrep_ConvertFile(ZkrPrepRun* run, const char* source_path) {
  std::string source = source_path;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    prep_check_paths(run, source.c_str());
    const std::string converted = run->converted;
    if (Ged_ProbeFile(source.c_str())) {
      // prep_check_paths lets the converted path be the source itself. For an import that would
      // mean creating the new file over the one being read, so any file at that path is refused
      // here.
      if (prep_exists(converted)) prep_raise_with(kZkrFileRead, converted);
      run->file = DB_CreateDefault(converted.c_str());
      if (run->file == nullptr) prep_raise_with(kZkrLoading, converted);
      char program[kGedProgramChars + 1] = {};
      std::int32_t problems = 0;
      Ged_Import(nullptr, nullptr, run->file, converted.c_str(), source.c_str(), 0, program,
                 &problems);
      prep_format(run->record->orig_format, kZkrTextFormatGedcom, Zkr_PathExtension(source).c_str());
      std::snprintf(run->record->orig_creator, kSubTextSize, "%s", program);
      if (problems <= 0) {
        // Without problems the import's list is removed. Otherwise it stays, and the record gets a
        // flag and a warning with the number.
        Zkr_DeleteFile(Zkr_PathWithExtension(converted, Label(kLabelListExt)).c_str());
      } else {
        run->record->status |= kSubStatusGedcom;
        char warning[kSubTextSize];
        prep_format(warning, kZkrTextGedcomProblems, static_cast<long>(problems));
        ZkrData_AddWarning(run->record, warning);
      }
      return;
    }
    if (DosImport_Open(source.c_str()) != 0) {
      if (prep_exists(converted)) prep_raise_with(kZkrFileRead, converted);
      DosImport_Run(source.c_str());
      // From here until the tables are freed below, a raise makes prep_conversion_failed free
      // them.
      run->dos_tables = true;
      run->file = DB_CreateDefault(converted.c_str());
      if (run->file == nullptr) prep_raise_with(kZkrLoading, converted);
      DosImport_BuildFile(nullptr, nullptr, run->file, 0, source.c_str());
      // The DOS submitter goes into the same property set that a family file uses, so the later
      // steps read and clear it in the same way.
      DosImport_StoreSubmitter(run->file, kSubmitterSet);
      DosImport_FreeTables();
      run->dos_tables = false;
      const std::uint32_t count0 = DosImport_GetCount(0);
      const std::uint32_t count1 = DosImport_GetCount(1);
      prep_format(run->record->orig_format, kZkrTextFormatDos, static_cast<unsigned>(count0 >> 16),
                  static_cast<unsigned>(count0 & 0xFFFF), Zkr_PathExtension(source).c_str());
      prep_format(run->record->orig_creator, kZkrTextCreatorDos,
                  static_cast<unsigned>(count1 >> 16), static_cast<unsigned>(count1 & 0xFFFF));
      return;
    }
    if (prep_has_extension(source, kLabelFamilyExt) ||
        prep_has_extension(source, kLabelBackupCopyExt)) {
      if (prep_has_extension(source, kLabelBackupCopyExt)) {
        prep_raise_if(Zkr_MoveFile(converted.c_str(), source.c_str()));
        // The file was renamed, so the path follows it, and a failure after this names the file
        // where it now lies.
        source = converted;
      }
      if (!prep_same_path(source.c_str(), converted.c_str())) prep_raise_with(kZkrFileRead, source);
      prep_open(run, converted);
      DB_Commit(run->file);
      // The path as submitted is used here, so a renamed file is still described by the extension
      // it came with.
      prep_family_texts(run, kZkrTextFormatFile, source_path, "");
      return;
    }
    prep_raise_with(kZkrFileBad, source);
  });
  if (code == 0 && run->file != nullptr) return kZkrNone;
  // A body that ended without raising but left no open file counts as a failed load.
  if (code == 0) return prep_conversion_failed(run, kZkrLoading, source.c_str());
  if (Zkr_ErrorCode(code, kZkrLoading) != kZkrFileTooNew) {
    return prep_conversion_failed(run, code, source.c_str());
  }
  // A file of a newer program: described as far as the store's recovery open can read it. That
  // open mends and commits what it opens, so it works on a copy: the submitted file stays as it
  // came, for a newer program to take.
  ErrorClear();
  prep_add_status(run->record, kZkrFileTooNew);
  char copy[kZkrPathSize] = {};
  // Describing the file is a best effort. Whatever goes wrong in here is dropped, and the result
  // stays kZkrFileTooNew.
  ErrorFrame described;
  described.Run([&] {
    if (Zkr_TempName(source.c_str(), copy) != kZkrNone) return;
    // Whatever already stands under the temporary name is removed before the copy is made.
    Zkr_DeleteFile(copy);
    if (Zkr_CopyFile(copy, source.c_str()) != kZkrNone) return;
    int version = 0;
    run->file = DB_OpenRepair(copy, &version, 0);
    if (run->file == nullptr) return;
    prep_family_texts(run, kZkrTextFormatFile, source, "");
    // The submitter's texts are taken now because ZkrPrep_Load stops after this failure and would
    // not reach its own reading of them.
    ZkrPrep_ReadSubmitterSettings(run->record, run->file);
  });
  ErrorClear();
  // The copy must be closed before it is deleted below.
  if (run->file != nullptr) {
    ErrorFrame closing;
    closing.Run([&] { prep_close(&run->file); });
    run->file = nullptr;
    ErrorClear();
  }
  if (copy[0] != '\0') Zkr_DeleteFile(copy);
  Zkr_SetErrorText(kZkrFileTooNew, source.c_str());
  return kZkrFileTooNew;
}

ZkrError ZkrPrep_ConvertVolumes(ZkrPrepRun* run, int first_volume, const char* source) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    prep_check_paths(run, source);
    // The set runs from the given volume to the one that knows the set's total.
    int last = first_volume;
    // For a set of three named from A.FBC the loop sees A.FBC, A.F02 and A.F03, finds the total in
    // the third and leaves last at 3. If no volume has a total, the loop ends with an error at the
    // first missing file or past kMaxVolumes.
    for (int n = first_volume;; ++n) {
      char path[kZkrPathSize];
      if (n > kMaxVolumes || !Mfbc_VolumePath(source, n, path)) prep_raise_with(kZkrMfbcFile, source);
      std::int16_t number = 0;
      bool has_total = false;
      if (!Mfbc_IsVolume(path, &number, &has_total)) prep_raise_with(kZkrMfbcFile, path);
      // The number in the header must agree with the one in the name, so volumes saved under each
      // other's names are reported as out of order.
      if (number != n) prep_raise_with(kZkrMfbcFileOrder, path);
      if (has_total) {
        last = n;
        break;
      }
    }
    MfbcVolumeInfo info;
    prep_raise_if(Mfbc_ReadVolumeInfo(source, &info));
    const std::string oms = Label(kLabelOms);
    // The test uses the family file's name kept in the backup header, not the name of the
    // submitted file.
    run->oms = Zkr_PathName(info.file_name).compare(0, oms.size(), oms) == 0;
    prep_raise_if(Mfbc_Expand(run->converted, source, last));
    // The further volumes go once the expansion has succeeded. Volume 1 stays until ZkrPrep_Finish
    // deletes the source, so a failure in between still leaves it.
    for (int n = 2; n <= last; ++n) {
      char path[kZkrPathSize];
      if (Mfbc_VolumePath(source, n, path)) Zkr_DeleteFile(path);
    }
    prep_open(run, run->converted);
    prep_family_texts(run, kZkrTextFormatSet, source, run->oms ? "OMS " : "");
    // This happens before ZkrPrep_Load reads the settings, so for a set without the prefix the
    // file's own texts are already blank by then.
    if (!run->oms) prep_raise_if(ZkrPrep_ClearSubmitterSettings(run->file));
  });
  if (code == 0) return kZkrNone;
  return prep_conversion_failed(run, code, source);
}

// Repairs the open file, copies the individuals that passed into a new file and checks that copy.
// Returns 1 when the copy has replaced the converted file and 0 when the repair or the second
// check failed. It raises when individuals had to be left out, so the caller needs a frame of its
// own.
int ZkrPrep_RepairFile(ZkrPrepRun* run, const char* check_log) {
  const std::string folder = prep_folder(run->converted) + "OMNIFIXED";
  const std::string name = prep_stem(run->converted);
  const std::string copy_path = folder + "/" + name + "." + Label(kLabelFamilyExt);
  const std::string list_path = folder + "/" + name + ".LOG";
  std::FILE* list = nullptr;
  FamilyFile* copy = nullptr;
  long removed = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    std::vector<CheckJournalLine> lines;
    bool journal_read = false;
    if (!prep_repair_pass(run->file, check_log, &lines, &journal_read)) {
      prep_raise(kZkrOmnifixFailed);
    }
    // The journal decides who is copied, so a repair without one cannot go on.
    if (!journal_read) prep_raise(kZkrOmnifixFailed);
    if (!prep_exists(folder) && Zkr_MakeFolder(folder.c_str()) != kZkrNone) {
      prep_raise(kZkrOmnifixFailed);
    }
    list = std::fopen(list_path.c_str(), "w");
    if (list == nullptr) prep_raise(kZkrOmnifixFailed);
    Zkr_DeleteFile(copy_path.c_str());
    copy = DB_CreateDefault(copy_path.c_str());
    if (copy == nullptr) prep_raise(kZkrOmnifixFailed);
    Cache_ResetKind9(run->file, 0);
    for (const CheckJournalLine& line : lines) {
      if (line.letter != 'I' || line.number <= 0) continue;
      const std::uint32_t n = static_cast<std::uint32_t>(line.number);
      // The first code decides, and a line without codes counts as 0, which means the individual
      // is kept.
      const long result = line.codes.empty() ? 0 : line.codes.front();
      if (result == 0) {
        // An individual passes into the copy by this mark alone, so one without a journal line
        // stays out. Deleted entries are not marked.
        if (Ind_GetFlag(run->file, n, IND_DELETED) == 0) Ind_SetFlag(run->file, n, IND_TEMP_1, 1);
      } else if (result < static_cast<long>(kCheckMarkDeleted)) {
        std::fprintf(list, "%ld%s%s\n", static_cast<long>(n), "|",
                     prep_individual_name(run->file, n).c_str());
        ++removed;
      } else if (result > static_cast<long>(kCheckMarkDeleted)) {
        std::fprintf(list, "%ld%s%s\n", static_cast<long>(n), "|", "Unidentified");
        ++removed;
      }
    }
    DB_CopyRecordsDefault(run->file, copy, IND_TEMP_1, kCopyLabel, 1, 1, 0, 1);
    prep_copy_submitter(run->file, copy);
    std::fclose(list);
    // Both handles are cleared as soon as they are given up, so the failure path below does not
    // close them a second time.
    list = nullptr;
    FamilyFile* made = copy;
    copy = nullptr;
    DB_Close(made);
  });
  if (code != 0) {
    ErrorClear();
    if (list != nullptr) std::fclose(list);
    if (copy != nullptr) {
      ErrorFrame closing;
      closing.Run([&] { DB_Close(copy); });
      ErrorClear();
    }
    // The converted file is still in place and open in the run, so the later steps can go on with
    // it.
    return 0;
  }

  // The repaired copy is checked on its own.
  int version = 0;
  FamilyFile* repaired = DB_OpenPath(copy_path.c_str(), &version);
  if (repaired == nullptr) prep_raise_with(kZkrOmnifixFailed, copy_path);
  int passed = 0;
  {
    ErrorFrame check;
    // A raise during this check counts as not passed, like a result of 0.
    const ErrorCode failed = check.Run([&] { passed = Check_OpenLog(repaired, nullptr); });
    if (failed != 0) {
      ErrorClear();
      passed = 0;
    }
  }
  DB_Close(repaired);
  // The run must let go of the converted file before it is deleted. On the two failing ways below
  // nothing takes its place, and ZkrPrep_Finish then stops because the file is missing.
  prep_close(&run->file);
  Zkr_DeleteFile(run->converted);
  if (passed == 0) {
    prep_set_aside(run, copy_path, list_path, "OMNIFAILED");
    return 0;
  }
  if (removed > 0) {
    prep_set_aside(run, copy_path, list_path, "IND_Rem");
    prep_raise_with(kZkrOmnifixIndremoved, run->converted);
  }
  // Nobody was left out: the repaired copy takes the converted file's place, and the steps after
  // the check work on that file, which the finish reopens. The copy in OMNIFIXED/ stays as the
  // record of the repair.
  prep_raise_if(Zkr_CopyFile(run->converted, copy_path.c_str()));
  // With nobody removed the list has no entries, so it is not kept.
  Zkr_DeleteFile(list_path.c_str());
  prep_open(run, run->converted);
  return 1;
}

ZkrError ZkrPrep_CheckFile(ZkrPrepRun* run) {
  return Zkr_Run(kZkrFileBad, run->converted, [&] {
    char check_log[kZkrPathSize] = {};
    // The check log lies at the record's default path with its own extension. When no such path
    // can be made, the check runs without a log.
    if (ZkrData_DefaultPath(run->record, check_log) == kZkrNone) {
      const std::string log = Zkr_PathWithExtension(check_log, Label(kLabelCheckLogExt));
      std::snprintf(check_log, sizeof check_log, "%s", log.c_str());
    } else {
      check_log[0] = '\0';
    }
    const char* log = check_log[0] != '\0' ? check_log : nullptr;
    if (Check_OpenLog(run->file, log) != 0) {
      // A check that passed but left a log still counts as failed. The repair is tried only when
      // the check itself answers 0.
      if (log != nullptr && prep_exists(log)) prep_raise_with(kZkrOmnicheckFailed, run->converted);
    } else if (ZkrPrep_RepairFile(run, log) == 0) {
      prep_raise_with(kZkrOmnicheckFailed, run->converted);
    }
    // Counted after a possible repair, so it describes the file the run now holds. A failed check
    // leaves the record's number as it was.
    run->record->gvx_individuals = static_cast<std::int32_t>(Ind_InUseCount(run->file));
  });
}

void ZkrPrep_WriteLevel31(FamilyFile* file, const char* path) {
  Cache_ResetKind9(file, 0);
  const std::uint32_t limit = Ind_Limit(file);
  // Individual numbers start at 1 and the limit is excluded: a limit of 5 visits 1 to 4.
  for (std::uint32_t n = 1; n < limit; ++n) {
    if (Ind_GetFlag(file, n, IND_DELETED) == 0) Ind_SetFlag(file, n, IND_TEMP_1, 1);
  }
  Zkr_DeleteFile(path);
  FamilyFile* copy = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    copy = DB_Create(path, 1, kZkrPrepLevel, 1);
    if (copy == nullptr) prep_raise_with(kZkrFileWrite, path);
    std::uint32_t current = 0;
    DB_CopyRecords(file, copy, IND_TEMP_1, kCopyLabel, 0, 1, 0, 0, kZkrPrepLevel, 0, &current);
    // The copy of the records takes no property sets and no unused fact: what the preparation
    // left for the later stages goes along by hand.
    prep_copy_submitter(file, copy);
    // The fact is carried over only when the source has it, so ZkrPrep_Finish must define it
    // before calling this.
    if (Fact_FindCustomInd(file, kOlderFact, kValueDate) != kNoSuchFact) {
      Fact_FindOrDefineInd(copy, kOlderFact, 0, 1);
    }
    FamilyFile* made = copy;
    copy = nullptr;
    DB_CloseAsVersion(made, kZkrPrepLevel);
  });
  if (code == 0) return;
  ErrorClear();
  if (copy != nullptr) {
    ErrorFrame closing;
    closing.Run([&] { DB_Close(copy); });
    ErrorClear();
  }
  ::unlink(path);
  // The code was saved before the error state was cleared, so the caller sees the original
  // failure. By now the unfinished copy is closed and removed.
  ErrorLongJmp(code);
}

bool ZkrPrep_Finish(ZkrPrepRun* run, const char* source, const char* ini_path) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The file is reopened by its path so that the work goes on with what stands at the converted
    // path. After a failed repair the run may hold a copy that was set aside, and the next line
    // then stops the finish.
    prep_close(&run->file);
    if (!prep_exists(run->converted)) prep_raise_with(kZkrFileWrite, run->converted);
    int version = 0;
    run->file = DB_OpenPath(run->converted, &version);
    if (run->file == nullptr) prep_raise_with(kZkrFileWrite, run->converted);
    if (run->older) Fact_FindOrDefineInd(run->file, kOlderFact, 0, 1);
    if (ini_path != nullptr && ini_path[0] != '\0') {
      ZkrIniFile ini{ini_path};
      ZkrIniFile_WriteString(&ini, "GVXFILEFORMAT", "PRE50", run->older ? "TRUE" : "FALSE");
    }
    // The suffix is added to the whole name, as in A.GVX.60. The new file thus lies in the same
    // folder, where a rename can put it in place.
    const std::string level31 = std::string(run->converted) + ".60";
    ZkrPrep_WriteLevel31(run->file, level31.c_str());
    prep_close(&run->file);
    // The level-31 copy takes the converted file's place in one rename, so that a failure
    // leaves one of the two whole.
    if (std::rename(level31.c_str(), run->converted) != 0) {
      prep_raise_with(Zkr_DosErrorClass(kZkrFileRename), run->converted);
    }
    Zkr_DeleteFile(Zkr_PathWithExtension(run->converted, Label(kLabelBackupCopyExt)).c_str());
    // The source is deleted last, after the finished file is in place, so an earlier failure keeps
    // it. When both paths are the same it is the finished file and must stay.
    if (!prep_same_path(source, run->converted)) Zkr_DeleteFile(source);
  });
  if (code == 0) return run->older;
  const ZkrError failed = Zkr_ErrorCode(code, kZkrFileWrite);
  ErrorClear();
  prep_add_status(run->record, failed);
  Zkr_SetErrorText(failed, run->converted);
  // The return value tells whether the file was older, so a failure is raised to the caller
  // instead of being returned.
  prep_raise(failed);
}

bool ZkrPrep_Load(const char* source, const char* data_path, const char* log_path,
                  const char* parent, SubmissionRecord* record, const char* ini_path) {
  SubmissionRecord own{};
  ZkrPrepRun run;
  // Without a caller's record a local one takes the flags and texts, so the steps never need to
  // test for null.
  run.record = record != nullptr ? record : &own;
  // A window handle is a 32-bit number; all of it is kept, so that no other window is meant.
  if (parent != nullptr && parent[0] != '\0') {
    // The handle comes as decimal text. A text that does not start with a number gives 0, a null
    // window, and ZkrPrep_Notify then sends nothing.
    run.window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoul(parent, nullptr, 10)));
  }
  ZkrStageLog* log = ZkrStageLog_Global();
  bool older = false;
  ZkrError last = kZkrNone;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    ZkrStageLog_Open(log, "ZKRLOAD");
    if (log_path != nullptr && log_path[0] != '\0') ZkrStageLog_SetPath(log, log_path);
    const bool have_data = data_path != nullptr && data_path[0] != '\0';
    if (!have_data || ZkrData_Read(data_path, run.record) != kZkrNone) {
      // Without a readable record a fresh one is started, with its number taken from the source's
      // file name.
      ZkrData_Init(run.record, ZkrData_NumberFromFileName(source));
    }
    // Each step's failing class becomes a flag of the record and reaches the window.
    auto step = [&](ZkrError result) {
      if (result != kZkrNone) prep_add_status(run.record, result);
      ZkrPrep_Notify(run.window, result, true);
      last = result;
      return result;
    };
    const ZkrError converted = step(ZkrPrep_Convert(&run, source));
    // Only a failed conversion stops the run here, since there is no file to go on with. Failures
    // returned by the check and the settings steps are noted in the status and the run continues.
    if (Zkr_ErrorSeverity(converted) >= 1) prep_raise(converted);
    step(ZkrPrep_CheckFile(&run));
    // Reading must come before clearing, which blanks the texts. Clearing must come before the
    // finish, which copies the texts still present into the final file.
    step(ZkrPrep_ReadSubmitterSettings(run.record, run.file));
    if (!run.oms) step(ZkrPrep_ClearSubmitterSettings(run.file));
    older = ZkrPrep_Finish(&run, source, ini_path);
    run.record->status |= ZkrData_StatusFromError(last);
    char data[kZkrPathSize] = {};
    if (have_data) std::snprintf(data, sizeof data, "%s", data_path);
    last = step(ZkrData_Write(data, run.record, !have_data));
    ZkrStageLog_Clear(log);
    // Sent whatever the class, so the window also learns of a run that ended well.
    ZkrPrep_Notify(run.window, last, false);
  });
  if (code == 0) return older;
  const ZkrError failed = Zkr_ErrorCode(code, kZkrDiskCantVolume);
  ErrorClear();
  // A second frame, because the close may raise and the record must still be written below.
  ErrorFrame cleanup;
  cleanup.Run([&] {
    if (run.file != nullptr) prep_close(&run.file);
  });
  ErrorClear();
  run.file = nullptr;
  prep_add_status(run.record, failed);
  char data[kZkrPathSize] = {};
  if (data_path != nullptr) std::snprintf(data, sizeof data, "%s", data_path);
  // The record is written after a failure too, so that its status flags reach the disk.
  ZkrData_Write(data, run.record, false);
  ZkrPrep_Notify(run.window, failed, false);
  ZkrStageLog_Clear(log);
  ErrorClear();
  // False also stands for a file that is not older, so a caller tells a failure by the record's
  // status.
  return false;
}
