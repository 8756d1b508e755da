/*
 * Takes one submitted file from its received copy to a family file, a data file and a submitter
 * stream, all named by the submission's number. AutoLoad_LoadSubmission drives the steps and ends
 * in AutoLoad_FinishSubmission, which either confirms the files or clears them out of the
 * production folders. A failing step raises an error class, Zkr_Run turns it back into a return
 * value, and the severity of the class decides what follows. The received copy must be in its
 * folder before the load starts. AutoLoadState supplies the disk stack, the mailing and the stage
 * log.
 */
#include "app/production/zkr_subload.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/production/zkr_files.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_guards.h"
#include "app/production/zkr_prep.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_submitter.h"
#include "app/production/zkr_text.h"
#include "app/production/zkr_utilities.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"

namespace {

constexpr const char* sl_kCaption = "Zorvane Automatic Data Entry";
// AutoLoad_Prepare looks for an open window of this class and refuses to go on while there is one.
constexpr const char* sl_kMainWindowClass = "GVXClassWnd";

// Cuts the text to size - 1 characters and ends it with a NUL; a null text counts as empty.
void sl_copy_text(char* target, std::size_t size, const char* text) {
  std::snprintf(target, size, "%s", text != nullptr ? text : "");
}

// Raises the class when its severity reaches the bar.
void sl_raise_from(ZkrError error_class, int severity) {
  // Does not come back when it raises: the enclosing Zkr_Run gets the class. The callers here pass
  // 1 as the bar, so a class of severity 0 lets the load go on.
  if (Zkr_ErrorSeverity(error_class) >= severity) Zkr_Error(error_class, __FILE__, __LINE__);
}

// On equal severity the first class stays, so a trouble met while cleaning up does not hide the
// equally severe one that started it.
ZkrError sl_worse(ZkrError a, ZkrError b) {
  return Zkr_ErrorSeverity(b) > Zkr_ErrorSeverity(a) ? b : a;
}

// The files of the folder whose names are the number text and an extension, in name order.
std::vector<std::string> sl_number_files(const std::string& folder, long number) {
  char digits[kZkrShortTextSize];
  // The dot belongs to the stem, so that number 123 matches "123.GED" but not "1234.GED". A name
  // with nothing after the dot is not taken.
  const std::string stem = std::string(Zkr_ErrorNumberText(number, digits)) + ".";
  std::vector<std::string> files;
  std::error_code error;
  // The names are collected before any caller moves a file, so the folder does not change while it
  // is being listed. A folder that cannot be opened gives an empty list.
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    if (!item.is_regular_file(error)) continue;
    const std::string name = item.path().filename().string();
    if (name.size() > stem.size() && strncasecmp(name.c_str(), stem.c_str(), stem.size()) == 0) {
      files.push_back(item.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}


// Copies the file into the folder under its name and deletes it; 0 or a class.
ZkrError sl_move_into(const std::string& folder, const std::string& path) {
  // The folder text must end with its separator, since the name is simply appended.
  const std::string target = folder + Zkr_PathName(path);
  ZkrError result = Zkr_CopyFile(target.c_str(), path.c_str());
  // The source is deleted after a copy that succeeded; a failed copy leaves it where it was.
  if (result == kZkrNone) result = Zkr_DeleteFile(path.c_str());
  return result;
}

// Empty when the record has no usable number (0 or -2) or the path would be too long. Callers test
// for that before they touch the file.
std::string sl_data_path(const SubmissionRecord* record) {
  char path[kZkrPathSize];
  if (ZkrData_DefaultPath(record, path) != kZkrNone) return "";
  return path;
}

}  // namespace

// The folder must bring its closing separator. "GVX" and ".GVX" give the same path, because the
// dot is added when it is not there.
std::string AutoLoad_NumberPath(const std::string& folder, long number, const char* extension) {
  char digits[kZkrShortTextSize];
  std::string path = folder + Zkr_ErrorNumberText(number, digits);
  if (extension != nullptr && extension[0] != '\0') {
    if (extension[0] != '.') path += '.';
    path += extension;
  }
  return path;
}

std::string AutoLoad_Extension(const char* path) {
  return Zkr_PathExtension(path != nullptr ? path : "");
}

// The stack's own name wins. When there is none, or it is empty, the volume label is split into
// its fixed columns.
std::string AutoLoad_DiskName(AutoLoadState* state) {
  char name[kStackNameSize];
  if (DiskStack_GetName(&state->stack, name) == kZkrNone && name[0] != '\0') return name;
  // The loader's disk is named by its volume label: "NAME    EXT" as "NAME.EXT".
  char label[kStackLabelSize];
  if (DiskStack_GetLabel(&state->stack, label) != kZkrNone) return "";
  const std::string text = label;
  auto trimmed = [](std::string part) {
    while (!part.empty() && part.back() == ' ') part.pop_back();
    return part;
  };
  // The first eight columns are the name and the rest is the extension, each padded with blanks:
  // "DISK07  A01" splits into "DISK07  " and "A01" and becomes "DISK07.A01". A label of eight
  // characters or fewer gets no dot.
  std::string out = trimmed(text.substr(0, 8));
  if (text.size() > 8) {
    const std::string extension = trimmed(text.substr(8));
    if (!extension.empty()) out += "." + extension;
  }
  return out;
}

ZkrError AutoLoad_Prepare(AutoLoadState* state, const char* family_path) {
  return Zkr_Run(kZkrLoading, family_path, [&] {
    Zkr_SetErrorText(kZkrLoading, family_path);
    WaitCursorScope wait;
    // The operator is told first, then the class is raised, so nothing below this point has run
    // when the load is refused.
    if (FindWindow(sl_kMainWindowClass, nullptr) != nullptr) {
      MessageBox(nullptr, Zkr_String(kZkrTextMainWindowOpen), sl_kCaption, MB_OK | MB_ICONSTOP);
      Zkr_Error(kZkrKilled, __FILE__, __LINE__);
    }
    // The preparation opens and clears the process's stage log for its own lines; the stage's
    // log (its file and its counters) is kept across it, so that the stage goes on writing to it.
    ZkrStageLog* log = state->stage_log != nullptr ? state->stage_log : ZkrStageLog_Global();
    const ZkrStageLog saved = *log;
    ZkrStageLog_Clear(log);
    // The log's path is taken from the saved copy because the log itself was cleared just before;
    // an empty path is handed on as null.
    ZkrPrep_Load(family_path, nullptr, saved.path[0] != '\0' ? saved.path : nullptr, nullptr,
                 nullptr, nullptr);
    ZkrStageLog_Open(log, "ZKRLOAD");
    *log = saved;
  });
}

// Only gaps are filled: a value the record already holds wins over the one in the information
// file. The line is read into a record of its own, since reading resets the record it is given.
ZkrError AutoLoad_MergeSubmitterInfo(SubmissionRecord* record, const char* path) {
  return Zkr_Run(kZkrDatRead, path, [&] {
    SubmissionRecord info;
    ZkrData_Init(&info, record->sequence);
    sl_raise_from(ZkrData_ReadSubmitterLine(&info, path), 1);
    struct Field {
      char* mine;
      const char* theirs;
    };
    // Each field must be at least kSubTextSize bytes long, as the copy below uses that one size
    // for all of them.
    const Field fields[] = {{record->submitted, info.submitted},   {record->last_name, info.last_name},
                            {record->first_name, info.first_name}, {record->middle_name, info.middle_name},
                            {record->address1, info.address1},     {record->address2, info.address2},
                            {record->city, info.city},             {record->state, info.state},
                            {record->zip, info.zip},               {record->country, info.country},
                            {record->phone, info.phone},           {record->email, info.email}};
    for (const Field& f : fields) {
      if (f.mine[0] == '\0' && f.theirs[0] != '\0') sl_copy_text(f.mine, kSubTextSize, f.theirs);
    }
  });
}

ZkrError AutoLoad_FinishSubmission(AutoLoadState* state, SubmissionRecord* record,
                                   const char* source_path, ZkrError error_class) {
  const long number = record->sequence;
  // Without a number there are no files to find, and a class of severity 4 or more leaves
  // everything where it is; the class goes back unchanged.
  if (number == -2 || Zkr_ErrorSeverity(error_class) >= 4) return error_class;
  const std::string extension = AutoLoad_Extension(source_path);
  const std::string received = AutoLoad_NumberPath(ZkrFolder_Group3(number), number, extension.c_str());
  const std::string family = AutoLoad_NumberPath(ZkrFolder_Group2(number), number, "GVX");
  const std::string data = sl_data_path(record);
  // A class below severity 1 is believed only when the received file, the family file and the data
  // file are all there. A missing one replaces the class, and the submission is then moved out
  // like any other failure.
  if (Zkr_ErrorSeverity(error_class) < 1) {
    if (!Zkr_Exists(received.c_str())) {
      Zkr_SetErrorText(kZkrOrigMissing, received.c_str());
      error_class = kZkrOrigMissing;
    } else if (!Zkr_Exists(family.c_str())) {
      Zkr_SetErrorText(kZkrOutMissing, family.c_str());
      error_class = kZkrOutMissing;
    } else if (data.empty()) {
      return kZkrDatWrite;
    } else if (!Zkr_Exists(data.c_str())) {
      Zkr_SetErrorText(kZkrDatMissing, data.c_str());
      error_class = kZkrDatMissing;
    } else {
      // Reached only with all three files present, so last_number is the last submission that was
      // fully loaded.
      state->last_number = static_cast<std::int32_t>(number);
      return error_class;
    }
  }
  // The submission leaves the production folders.
  Zkr_DeleteFile(family.c_str());
  const std::string target = error_class == kZkrFileTooNew ? ZkrFolder_Sub5() : ZkrFolder_Sub4();
  const std::string kept = AutoLoad_NumberPath(target, number, extension.c_str());
  // The received copy is preferred; the file on the disk stands in when there is no received copy.
  const char* original = Zkr_Exists(received.c_str()) ? received.c_str() : source_path;
  ZkrError result = error_class;
  if (original != nullptr && Zkr_Exists(original)) {
    result = sl_worse(result, Zkr_CopyFile(kept.c_str(), original));
  }
  Zkr_DeleteFile(received.c_str());

  SubmissionRecord stored = *record;
  // A read that fails may already have reset or half filled the record, so the caller's copy is
  // put back. This has to happen before the data file is deleted below.
  if (data.empty() || ZkrData_Read(data.c_str(), &stored) != kZkrNone) stored = *record;
  // The bits of the stored file, of the caller's record and of the final class are joined, so no
  // earlier finding is lost.
  stored.status |= record->status | ZkrData_StatusFromError(error_class);
  stored.mailing = state->mailing;
  const std::string disk = AutoLoad_DiskName(state);
  if (!disk.empty()) sl_copy_text(stored.orig_id, sizeof stored.orig_id, disk.c_str());
  char kept_data[kZkrPathSize];
  const std::string data_extension = Zkr_String(kZkrTextDataExtension);
  sl_copy_text(kept_data, sizeof kept_data,
               AutoLoad_NumberPath(target, number, data_extension.c_str()).c_str());
  result = sl_worse(result, ZkrData_Write(kept_data, &stored, false));
  if (!data.empty()) result = sl_worse(result, Zkr_DeleteFile(data.c_str()));

  // Takes what the steps above did not name, such as further volumes of the submission. The last
  // folder is the one the data file's default path lies in.
  for (const std::string& folder :
       {ZkrFolder_Group3(number), ZkrFolder_Group2(number), ZkrFolder_Sub1()}) {
    for (const std::string& left : sl_number_files(folder, number)) {
      result = sl_worse(result, sl_move_into(target, left));
    }
  }
  // Up to severity 2 a data file with the final status also stays at its default path. It is
  // written after the loop above because that loop would have moved it to the target folder.
  if (Zkr_ErrorSeverity(result) <= 2 && !data.empty()) {
    char again[kZkrPathSize];
    sl_copy_text(again, sizeof again, data.c_str());
    result = sl_worse(result, ZkrData_Write(again, &stored, false));
  }
  *record = stored;
  // The class is the worst of the failure itself and of the troubles met while moving; the
  // caller's record now holds what was stored.
  return result;
}

ZkrError AutoLoad_LoadSubmission(AutoLoadState* state, bool extra_ignored, SubmissionRecord* record,
                                 bool multi_floppy, const char* path, bool first_entry) {
  const long number = record->sequence;
  ZkrError finished = kZkrNone;
  const ZkrError failed = Zkr_Run(kZkrUnknown, path, [&] {
    sl_raise_from(ZkrStageLog_Write(state->stage_log, 6, number), 1);
    // The name as the disk holds it, after the disk's own path.
    const char* disk = DiskStack_CurrentPath(&state->stack);
    // Ends up in orig_file. With the disk at "/in/D1", the path "/in/D1/SUB/A.GED" gives
    // "SUB/A.GED"; a path that does not start with the disk's path is kept, less its leading
    // slashes.
    const char* relative = path;
    if (disk != nullptr && std::strncmp(path, disk, std::strlen(disk)) == 0) {
      relative = path + std::strlen(disk);
    }
    while (*relative == '/' || *relative == '\\') ++relative;

    const std::string extension = AutoLoad_Extension(path);
    const std::string received_folder = ZkrFolder_Group3(number);
    const std::string family_folder = ZkrFolder_Group2(number);
    sl_raise_from(Zkr_MakeFolder(family_folder.c_str()), 1);
    const std::string received = AutoLoad_NumberPath(received_folder, number, extension.c_str());
    const std::string copy = AutoLoad_NumberPath(family_folder, number, extension.c_str());
    // The preparation works on this copy in the family-file folder, so the received file stays as
    // it came and can still be kept if the load fails.
    sl_raise_from(Zkr_CopyFile(copy.c_str(), received.c_str()), 1);
    if (multi_floppy) {
      // The first volume was copied above, so counting starts at 2. The first number without a
      // file ends the set.
      for (int volume = 2;; ++volume) {
        char numbered[16];
        Zkr_NumberedExt(("." + extension).c_str(), volume, numbered);
        const std::string part = AutoLoad_NumberPath(received_folder, number, numbered);
        if (!Zkr_Exists(part.c_str())) break;
        sl_raise_from(
            Zkr_CopyFile(AutoLoad_NumberPath(family_folder, number, numbered).c_str(), part.c_str()),
            1);
      }
    }

    const ZkrError prepared = AutoLoad_Prepare(state, copy.c_str());
    // The bits are set before the raise, so that a class too mild to raise still marks the record.
    record->status |= ZkrData_StatusFromError(prepared);
    sl_raise_from(prepared, 1);
    // A submission that came as a GVX file has its copy under the family file's own name, and
    // deleting that would delete the result.
    if (strcasecmp(extension.c_str(), "GVX") != 0) Zkr_DeleteFile(copy.c_str());

    // What the preparation left beside the family file goes to the problem folder.
    const std::string family = AutoLoad_NumberPath(family_folder, number, "GVX");
    for (const std::string& left : sl_number_files(family_folder, number)) {
      // Names are compared without regard to case, as sl_number_files also finds them that way.
      if (strcasecmp(Zkr_PathName(left).c_str(), Zkr_PathName(family).c_str()) == 0) continue;
      sl_raise_from(sl_move_into(ZkrFolder_Sub4(), left), 1);
    }

    // ZkrData_Read resets the record before it fills it. The size, the warnings and the status
    // bits gathered so far are merged back from this copy.
    const SubmissionRecord saved = *record;
    const std::string data = sl_data_path(record);
    const ZkrError read = data.empty() ? kZkrDatWrite : ZkrData_Read(data.c_str(), record);
    // Done before a failed read is raised, so that the record carries the flag in that case too.
    // The new text goes in front, and a list that is too long loses its end instead.
    if (extra_ignored) {
      std::string warnings = Zkr_String(kZkrTextExtraIgnored);
      if (record->warnings[0] != '\0') warnings += std::string("; ") + record->warnings;
      sl_copy_text(record->warnings, sizeof record->warnings, warnings.c_str());
      record->status |= kSubStatusNonSubmission;
    }
    // Any class raises here, whatever its severity.
    if (read != kZkrNone) Zkr_Error(read, __FILE__, __LINE__);

    record->mailing = state->mailing;
    record->primary = first_entry ? 'Y' : 'N';
    record->entered = 0;
    // A size that is already known wins; -1 is the mark ZkrData_Init sets for an unknown one, and
    // then the received file is measured.
    record->orig_size = saved.orig_size != -1
                            ? saved.orig_size
                            : static_cast<std::int32_t>(Zkr_FileSize(received.c_str()));
    record->gvx_file_size = static_cast<std::int32_t>(Zkr_FileSize(family.c_str()));
    record->status |= saved.status;
    sl_copy_text(record->orig_file, sizeof record->orig_file, relative);
    const std::string disk_name = AutoLoad_DiskName(state);
    if (!disk_name.empty()) sl_copy_text(record->orig_id, sizeof record->orig_id, disk_name.c_str());
    if (saved.warnings[0] != '\0') ZkrData_AddWarning(record, saved.warnings);

    // A preparation that made no family file says why in the record's status; a file of a newer
    // program stays as it came, so the family-file folder may hold it under the converted name.
    const bool too_new = (record->status & (kSubStatusTooNew | kSubStatusPafTooNew)) != 0;
    if (!Zkr_Exists(family.c_str()) || too_new) {
      const ZkrError why = (record->status & kSubStatusTooNew) != 0 ? kZkrFileTooNew
                           : too_new                                ? kZkrPafTooNew
                                    : ZkrData_WorstError(record->status);
      const int severity = Zkr_ErrorSeverity(why);
      Zkr_SetErrorText(kZkrOutMissing, family.c_str());
      // Severities 1 to 3 are raised as they are. A severity of 4 or more would make
      // AutoLoad_FinishSubmission return with the files unmoved, and one of 0 would not count as a
      // failure, so both become kZkrOutMissing.
      Zkr_Error(severity >= 1 && severity <= 3 ? why : kZkrOutMissing, __FILE__, __LINE__);
    }

    // The information file lies beside the received file under the same number, with the extension
    // of the name in the string pack.
    const std::string info = AutoLoad_NumberPath(received_folder, number,
                                                 AutoLoad_Extension(Zkr_String(kZkrTextInfoFile)).c_str());
    if (state->folder_source != 0 && Zkr_Exists(info.c_str())) {
      sl_raise_from(AutoLoad_MergeSubmitterInfo(record, info.c_str()), 1);
    }
    char written[kZkrPathSize];
    sl_copy_text(written, sizeof written, data.c_str());
    sl_raise_from(ZkrData_Write(written, record, false), 1);
    // Written after the merge and the data file, so that the stream and the data file come from
    // the same finished record.
    sl_raise_from(SubmitterStream_WriteFile(family.c_str(), record, true), 1);
    // Kept outside the lambda's own result, so that the code below can tell a failed finish from a
    // step that failed before it.
    finished = AutoLoad_FinishSubmission(state, record, path, kZkrNone);
    sl_raise_from(finished, 1);
    sl_raise_from(ZkrStageLog_Write(state->stage_log, 7, number), 1);
  });
  if (failed == kZkrNone) return finished;
  record->status |= ZkrData_StatusFromError(failed);
  // A finish that failed has moved the submission already.
  if (finished != kZkrNone && failed == finished) return finished;
  // A step before the finish failed: the same routine now moves the files out, with the class that
  // was raised.
  const ZkrError result = AutoLoad_FinishSubmission(state, record, path, failed);
  if (Zkr_ErrorSeverity(result) == 1) ZkrStageLog_Error(state->stage_log, result, number);
  return result;
}
