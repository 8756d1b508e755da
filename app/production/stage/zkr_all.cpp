/*
 * Takes one submitted genealogy file through loading, entry, munging and packing in a single run,
 * and reports the outcome in OUT.INI and the run log. ZkrAll_Process drives it: the parameters
 * settle the input and output folder, then each step leaves files in TEMP/ under the output folder
 * for the next step to pick up by name. The steps run inside an error frame, so a raised error
 * skips the remaining steps but still reaches the code that records the outcome and empties TEMP/.
 * OUT.INI gathers the submitter's details, the contents summary and the error section as the run
 * proceeds.
 */
#include "app/production/stage/zkr_all.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/maps/region_codes.h"
#include "app/online/oms_submit_packed.h"
#include "app/production/stage/zkr_munge.h"
#include "app/production/zkr_contents.h"
#include "app/production/zkr_prep.h"
#include "app/production/zkr_stage_log.h"
#include "app/production/zkr_submitter.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_submission.h"
#include "app/production/zkr_utilities.h"
#include "app/shell/cmdline_split.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/files.h"
#include "wrapper/error.h"

namespace {

constexpr const char* kSubInfo = "SubInfo";
constexpr const char* kContInfo = "ContInfo";
constexpr const char* kErrorSection = "ERROR";
constexpr int kLineMax = 1023;
// The buffer for the dialog is one byte longer than this.
constexpr DWORD kOpenPathMax = 260;

// The files a run leaves in its work folder, deleted by name.
constexpr const char* kRunFiles[] = {
    "30.gvx",       "40.gvx",       "50.gvx",       "APRXLOCS.TXT", "BOGN0000.TXT",
    "BOGNTRIG.TXT", "CONT0000.ZKR", "INDX0000.ZKR", "LOAD.FBC",     "LOAD.DAT",
    "POSTMNG.GVX",  "PREMNG.GVX",   "POSTMNG.TMP",  "STNDCHNG.TXT"};

// The first argument of that name wins, whatever its case. An absent argument and one given
// without a value both come back empty, so callers treat them alike.
std::string argument(const char* key) {
  for (int i = 0; i < CmdLine_Count(); ++i) {
    const CmdLineArg* arg = CmdLine_GetArg(i);
    if (arg->name != nullptr && strcasecmp(arg->name, key) == 0) {
      return arg->value != nullptr ? arg->value : "";
    }
  }
  return "";
}

// A folder or an empty path does not count, so either one given as INFILE leads to the file
// dialog.
bool is_file(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Deleting a file that may be missing: its absence is no failure.
void remove_file(const std::string& path) {
  if (Zkr_Exists(path.c_str())) DeleteFile(path.c_str());
}

void write_text(ZkrIniFile* ini, const char* section, const char* key, const char* text) {
  ZkrIniFile_WriteString(ini, section, key, text);
}

// Texts joined by ", ".
void append_entry(std::string* list, const char* entry) {
  // "Quill" and then "Bell" give "Quill, Bell"; the first entry gets no separator in front.
  if (!list->empty()) *list += ", ";
  *list += entry;
}

}  // namespace

// Returns the class of the error that ended the run. It also returns kZkrNone when no input file
// was chosen, and then OUT.INI gets no outcome.
ZkrError ZkrAll_Process() {
  ZkrIniFile* ini = ZkrIniFile_Global();
  ZkrRunLog* log = ZkrRunLog_Global();
  std::string input, outdir;
  if (!ZkrAll_GetParameters(ini, log, &input, &outdir)) return kZkrNone;
  const std::string temp = outdir + "TEMP/";
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    ZkrRunLog_Print(log, "Processing file: %s", input.c_str());
    // The submitted file is marked read-only before any work, since the steps are meant to change
    // only the copy in the work folder.
    SetFileAttributes(input.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    // Leftovers of a run that broke off must go first, because the steps find their files by fixed
    // names and could take up old ones.
    ZkrAll_CleanTemp(temp.c_str());
    CreateDirectory(temp.c_str(), nullptr);

    // The copy keeps the submitted extension: BRONTE.GED becomes LOAD.GED, and a name without an
    // extension becomes plain LOAD.
    const std::string extension = Zkr_PathExtension(input);
    const std::string load = temp + "LOAD" + (extension.empty() ? "" : "." + extension);
    ZkrAll_Check(ZkrAll_CopyFile(input.c_str(), load.c_str(), false));
    // The copy may have taken over the read-only mark set on the input, which would hinder
    // changing or deleting it.
    SetFileAttributes(load.c_str(), FILE_ATTRIBUTE_NORMAL);

    SubmissionRecord record{};
    // The load step opens the process's stage log under its own name and clears it at its end:
    // the run's own log record is kept aside and put back.
    ZkrStageLog* stage_log = ZkrStageLog_Global();
    const ZkrStageLog kept = *stage_log;
    // The result is carried down to the munge step, which receives it as 1 or 0.
    const bool older = ZkrPrep_Load(load.c_str(), (temp + "LOAD.DAT").c_str(), nullptr, nullptr,
                                    &record, ini->path.c_str());
    *stage_log = kept;
    // The load step describes the tree; the sizes and the name of what was sent are its caller's
    // to give, as the LOAD stage's submission load gives them.
    const std::string loaded = temp + "LOAD.GVX";
    // The size has to be taken here, because LOAD.GVX is moved to IN.GVX further down.
    if (Zkr_Exists(loaded.c_str())) {
      record.gvx_file_size = static_cast<std::int32_t>(Zkr_FileSize(loaded.c_str()));
    }
    // A size of -1 means that the load step gave none; the size of the file as sent is used
    // instead.
    if (record.orig_size == -1) {
      record.orig_size = static_cast<std::int32_t>(Zkr_FileSize(input.c_str()));
    }
    if (record.orig_file[0] == '\0') {
      std::snprintf(record.orig_file, sizeof record.orig_file, "%s",
                    Zkr_PathName(input).c_str());
    }
    // Written before the tree is munged, so that a submission rejected by a later step still has
    // its sender's details recorded.
    ZkrAll_WriteSubInfo(record, ini);
    ZkrRunLog_Print(log, "%s", "Finished Load Stage");

    const std::string in = temp + "IN.GVX";
    // Zkr_MoveFile takes the target first, unlike ZkrAll_CopyFile. The test for IN.GVX that
    // follows decides whether loading succeeded: it catches a load that left no tree as well as a
    // move that failed.
    Zkr_MoveFile(in.c_str(), loaded.c_str());
    if (!Zkr_Exists(in.c_str())) {
      Zkr_SetErrorText(kZkrLoading, in.c_str());
      Zkr_Error(kZkrLoading, __FILE__, __LINE__);
    }
    record.entered = 1;
    // The submitter record goes into the tree while it is still called IN.GVX; both the pre-merge
    // and the post-merge tree are made from it and so carry the record.
    ZkrAll_Check(SubmitterStream_WriteFile(in.c_str(), &record, false));
    ZkrRunLog_Print(log, "%s", "Finished In Stage");

    const std::string premerge = temp + "PREMNG.GVX";
    const std::string postmerge = temp + "POSTMNG.GVX";
    ZkrAll_Check(Zkr_MoveFile(premerge.c_str(), in.c_str()));
    // The munge step works on POSTMNG.GVX, while PREMNG.GVX stays as the tree before the merge for
    // ZkrAll_ExtractKpx.
    ZkrAll_Check(ZkrAll_CopyFile(premerge.c_str(), postmerge.c_str(), false));
    const std::string tree30 = temp + "30.GVX", tree40 = temp + "40.GVX", tree50 = temp + "50.GVX";
    // The three older levels: 30 the oldest, 50 the newest.
    ZkrAll_Check(ZkrMunge_ProcessFile(postmerge.c_str(), temp.c_str(), tree30.c_str(),
                                      tree40.c_str(), tree50.c_str(), older ? 1 : 0));
    ZkrRunLog_Print(log, "%s", "Finished Munge Stage");

    // Both reports are copied out of TEMP/ before it is emptied. The final argument makes an empty
    // report where the munge step wrote none.
    ZkrAll_CopyFile((temp + "BOGN0000.TXT").c_str(), (outdir + "BOGONS.TXT").c_str(), true);
    ZkrAll_CopyFile((temp + "BOGNTRIG.TXT").c_str(), (outdir + "BADWORDS.TXT").c_str(), true);
    // TEMP/30.GVX becomes 30.OMS in the output folder, and likewise for 40 and 50; the packed
    // files lie outside TEMP/ and so outlast the cleanup.
    for (const char* level : {"30", "40", "50"}) {
      const std::string packed = outdir + level + ".OMS";
      const std::string tree = temp + level + ".GVX";
      ZkrAll_Check(OmsSubmit_PackFile(packed.c_str(), tree.c_str(), 0));
    }
    // Reads a file that the munge step left in TEMP/, so it must come before the cleanup.
    ZkrAll_WriteContInfo((temp + "CONT0000.ZKR").c_str(), ini);
    ZkrRunLog_Print(log, "%s", "Finished Compressing OMS files");
    ZkrAll_ExtractKpx(premerge.c_str(), tree50.c_str(), temp.c_str());
    ZkrRunLog_Print(log, "%s", "Finished KPX Extraction");
  });
  ZkrError ended = kZkrNone;
  if (code != 0) {
    // The error ends here: it is reduced to its class for OUT.INI and the return value, then
    // cleared, and is not raised to the caller.
    ended = Zkr_ErrorCode(code, kZkrNone);
    ErrorClear();
  }
  // Written after success as well, so a reader of OUT.INI finds ID=0 rather than having to infer
  // success from a missing section.
  ZkrAll_WriteError(ended, ini);
  ZkrAll_CleanTemp(temp.c_str());
  ZkrRunLog_Print(log, "%s", code != 0 ? "Error, submission rejected" : "No Error");
  ZkrRunLog_Print(log, "Finished processing %s", input.c_str());
  return ended;
}

// Returns false only when the file dialog yields no file; by then the run log has been opened, but
// no output folder made and no OUT.INI path set.
bool ZkrAll_GetParameters(ZkrIniFile* ini, ZkrRunLog* log, std::string* input,
                          std::string* outdir) {
  *input = argument("INFILE");
  *outdir = argument("OUTDIR");
  ZkrRunLog_Open(log, argument("LOG").c_str());
  if (!is_file(*input)) {
    char path[kOpenPathMax + 1] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof(ofn);
    // The filter is a list of pairs ended by an empty string; the literal's own terminator
    // supplies the second closing null.
    ofn.lpstrFilter = "All files (*.*)\0*.*\0";
    // The dialog reads this buffer as its initial file name as well as writing the choice to it,
    // so it must start out zeroed.
    ofn.lpstrFile = path;
    ofn.nMaxFile = kOpenPathMax;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileName(&ofn)) return false;
    *input = path;
  }
  // Without OUTDIR the results go beside the input: "/in/BRONTE.GED" gives "/in/", and a bare
  // "BRONTE.GED" gives "./".
  if (outdir->empty()) {
    const std::size_t slash = input->find_last_of('/');
    *outdir = slash == std::string::npos ? std::string("./") : input->substr(0, slash + 1);
  }
  // Later paths are made by plain joining, as in outdir + "TEMP/", so the closing slash is
  // required. The string cannot be empty here, which back() relies on.
  if (outdir->back() != '/') *outdir += '/';
  // CreateDirectory makes only the last folder of the path; its parents must exist.
  if (!is_folder(*outdir)) CreateDirectory(outdir->c_str(), nullptr);
  ZkrIniFile_SetPath(ini, (*outdir + "OUT.INI").c_str());
  return true;
}

void ZkrAll_WriteSubInfo(const SubmissionRecord& record, ZkrIniFile* ini) {
  write_text(ini, kSubInfo, "ZkrAllVer", Zkr_String(kZkrTextAllVersion));
  // Mailing 0 is written as UNSOLICITED, -1 writes no Mailing key at all, and other numbers are
  // padded to ten digits: 1201 becomes 0000001201.
  if (record.mailing == 0) {
    write_text(ini, kSubInfo, "Mailing", "UNSOLICITED");
  } else if (record.mailing != -1) {
    char mailing[24];
    std::snprintf(mailing, sizeof(mailing), "%010ld", static_cast<long>(record.mailing));
    write_text(ini, kSubInfo, "Mailing", mailing);
  }
  // The cast keeps a character above 127 from reaching toupper as a negative value, which is
  // undefined.
  const bool master = std::toupper(static_cast<unsigned char>(record.primary)) == 'Y';
  write_text(ini, kSubInfo, "Master", master ? "TRUE" : "FALSE");
  write_text(ini, kSubInfo, "ProcessDate", record.received);
  write_text(ini, kSubInfo, "SubmitDate", record.submitted);
  write_text(ini, kSubInfo, "NameLast", record.last_name);
  write_text(ini, kSubInfo, "NameFirst", record.first_name);
  write_text(ini, kSubInfo, "NameMiddle", record.middle_name);
  write_text(ini, kSubInfo, "Address1", record.address1);
  write_text(ini, kSubInfo, "Address2", record.address2);
  write_text(ini, kSubInfo, "City", record.city);
  write_text(ini, kSubInfo, "State", record.state);
  write_text(ini, kSubInfo, "Zip", record.zip);
  write_text(ini, kSubInfo, "Country", record.country);
  write_text(ini, kSubInfo, "Phone", record.phone);
  write_text(ini, kSubInfo, "Email", record.email);
  ZkrIniFile_WriteInt(ini, kSubInfo, "FileSize", record.gvx_file_size);
  ZkrIniFile_WriteInt(ini, kSubInfo, "NumInds", record.gvx_individuals);
  write_text(ini, kSubInfo, "OrigId", record.orig_id);
  write_text(ini, kSubInfo, "OrigFile", record.orig_file);
  write_text(ini, kSubInfo, "OrigFormat", record.orig_format);
  write_text(ini, kSubInfo, "OrigCreator", record.orig_creator);
  ZkrIniFile_WriteInt(ini, kSubInfo, "OrigSize", record.orig_size);
  write_text(ini, kSubInfo, "Warnings", record.warnings);
  char letters[kSubStatusLettersSize];
  write_text(ini, kSubInfo, "Status", ZkrData_StatusLetters(record.status, letters));
}

// Summarizes the first record of the contents file, the one at index 0. Failure to open, read or
// close it is passed to ZkrAll_Check before anything is written to the section.
void ZkrAll_WriteContInfo(const char* contents_path, ZkrIniFile* ini) {
  ContentsFile file{};
  ContentsRecord record;
  std::uint32_t count = 0;
  ZkrAll_Check(ContentsFile_OpenRead(&file, contents_path, &count));
  ZkrAll_Check(ContentsFile_Read(&file, 0, &record));
  ZkrAll_Check(ContentsFile_Close(&file));

  write_text(ini, kContInfo, "Name", record.title);
  ZkrIniFile_WriteDate(ini, kContInfo, "SubmissionDate", record.date);
  ZkrIniFile_WriteInt(ini, kContInfo, "NumInds", static_cast<long>(record.individuals));
  ZkrIniFile_WriteInt(ini, kContInfo, "NumMoreAbt", static_cast<long>(record.more_about));
  ZkrIniFile_WriteInt(ini, kContInfo, "NumNotes", static_cast<long>(record.notes));
  ZkrIniFile_WriteInt(ini, kContInfo, "NumScrapbook", static_cast<long>(record.scrapbook));

  std::string surnames;
  char text[kTopValuesTextMax + 1];
  // The length of the list is not asked for: the first rank that returns anything but kZkrNone
  // ends it. The regions below are read the same way.
  for (int rank = 0; TopValues_GetText(&record.surnames, rank, text) == kZkrNone; ++rank) {
    append_entry(&surnames, text);
  }
  write_text(ini, kContInfo, "CommonSurnames", surnames.c_str());

  char name[256];
  std::string us_places;
  std::uint8_t code = 0;
  for (int rank = 0; TopValues_GetByte(&record.regions, rank, &code) == kZkrNone; ++rank) {
    append_entry(&us_places, Region_GetName(code, name, sizeof(name)));
  }
  write_text(ini, kContInfo, "CommonLocsUS", us_places.c_str());

  std::string other_places;
  // The list ends at its first zero code, or at its full size when no zero is present.
  for (int i = 0; i < kContentsRegionListSize && record.region_list[i] != 0; ++i) {
    append_entry(&other_places, Region_GetName(record.region_list[i], name, sizeof(name)));
  }
  write_text(ini, kContInfo, "CommonLocsNonUs", other_places.c_str());

  ZkrIniFile_WriteRange(ini, kContInfo, "DateRange", record.early_years[0], record.late_year);
  // Each DateEarly key is written even without a year, with an empty value, so the set of keys
  // stays the same from run to run. A 16-bit year has at most five digits and fits the buffer.
  for (int i = 0; i < kContentsEarlyYears; ++i) {
    char key[24];
    std::snprintf(key, sizeof(key), "DateEarly%d", i);
    const std::uint16_t year = record.early_years[i];
    char value[8] = "";
    if (year != kContentsNoYear && year != 0) std::snprintf(value, sizeof(value), "%u", year);
    write_text(ini, kContInfo, key, value);
  }
  // The two rankings hold memory of their own, released only after the last read from them.
  TopValues_Free(&record.surnames);
  TopValues_Free(&record.regions);
}

// Success takes fixed texts, "No Error" and an empty reference; the error's description and
// reference are looked up only for a real error.
void ZkrAll_WriteError(std::int32_t error_class, ZkrIniFile* ini) {
  const ZkrError id = Zkr_ErrorCode(error_class, kZkrNone);
  ZkrIniFile_WriteInt(ini, kErrorSection, "ID", id);
  write_text(ini, kErrorSection, "INTERNAL_ID", Zkr_ErrorName(id));
  char description[kZkrTextSize];
  write_text(ini, kErrorSection, "DESCRIPTION",
             id == kZkrNone ? "No Error" : Zkr_ErrorText(id, description));
  write_text(ini, kErrorSection, "REFERENCE", id == kZkrNone ? "" : Zkr_ErrorReference(id));
}

// Sets the trees from before and after the munge side by side as pre/1.gvx and post/1.gvx in the
// work folder, where ZkrAll_CleanTemp later removes them by those names.
void ZkrAll_ExtractKpx(const char* premerge_path, const char* tree50_path, const char* work) {
  ZkrIndexMap* map = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const std::string folder = work;
    map = ZkrIndexMap_Load((folder + "INDX0000.ZKR").c_str());
    ZkrAll_Check(Zkr_MakeFolder((folder + "pre").c_str()));
    ZkrAll_Check(ZkrAll_CopyFile(premerge_path, (folder + "pre/1.gvx").c_str(), false));
    ZkrAll_Check(Zkr_MakeFolder((folder + "post").c_str()));
    ZkrAll_Check(ZkrAll_CopyFile(tree50_path, (folder + "post/1.gvx").c_str(), false));
  });
  // The map is declared outside the frame so that it is freed on both paths; it may still be null
  // if loading it failed. The error is then raised again for the caller's frame.
  ZkrIndexMap_Free(&map);
  if (code != 0) ErrorLongJmp(code);
}

// Runs at both ends of a run and accepts a work folder that does not exist. The path must end in a
// slash, since names are joined straight onto it. Files go before their folders, because
// RemoveDirectory removes only empty ones.
void ZkrAll_CleanTemp(const char* work) {
  const std::string folder = work;
  for (const char* sub : {"pre", "post"}) {
    remove_file(folder + sub + "/1.gvx");
    RemoveDirectory((folder + sub).c_str());
  }
  remove_file(folder + "OMNIFIXED/load.gvx");
  RemoveDirectory((folder + "OMNIFIXED").c_str());
  // The run's own files go by name, whatever the case of their names (the steps write "30.GVX"
  // where the list says "30.gvx"); whatever else a step left has its head written to the run log,
  // so that a reviewer can still see what it was, and goes too. (The listing holds neither "."
  // nor "..", so every entry is a real one.)
  WIN32_FIND_DATA found{};
  HANDLE find = FindFirstFile((folder + "*.*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // Folders are passed over here; continue still evaluates the loop condition, so the search
      // moves on to the next entry.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      const std::string path = folder + found.cFileName;
      bool known = false;
      for (const char* name : kRunFiles) known = known || strcasecmp(name, found.cFileName) == 0;
      // A LOAD.GED still lying here is not among kRunFiles, so its first lines are logged. This
      // must precede the deletion.
      if (!known) ZkrAll_LogFileHead(path.c_str(), kZkrAllHeadLines);
      remove_file(path);
    } while (FindNextFile(find, &found));
    // The search is closed before the folder is removed, since an open search can keep Windows
    // from removing it.
    FindClose(find);
  }
  RemoveDirectory(folder.c_str());
}

// The path is logged before the file is opened, so even a file that cannot be read leaves its name
// in the log.
void ZkrAll_LogFileHead(const char* path, int lines) {
  ZkrRunLog* log = ZkrRunLog_Global();
  ZkrRunLog_Print(log, "The following information was pulled from the file: %s", path);
  ZkrTextReader reader;
  if (!ZkrTextReader_Open(&reader, path)) return;
  char line[kLineMax + 1];
  for (int i = 0; i < lines && !ZkrTextReader_AtEnd(&reader); ++i) {
    ZkrTextReader_ReadLine(&reader, line, sizeof(line), '\n');
    // The line is passed as an argument, not as the format, so percent signs in the file are
    // printed as they stand.
    ZkrRunLog_Print(log, "%s", line);
  }
  // Reached with text remaining only when the line limit stopped the loop, so a file shown whole
  // gets no such note.
  if (!ZkrTextReader_AtEnd(&reader)) {
    ZkrRunLog_Print(log, "%s", "... (and more - the rest of the file was deleted) ...");
  }
  ZkrTextReader_Close(&reader);
}

// Takes the source first, the reverse of Zkr_CopyFile. Failures are returned, not raised, so the
// caller decides whether one ends the run by wrapping the call in ZkrAll_Check.
ZkrError ZkrAll_CopyFile(const char* source, const char* target, bool create_empty) {
  // A step that wrote no report leaves an empty one, never the report of an earlier run.
  if (create_empty && !Zkr_Exists(source)) {
    FILE* empty = std::fopen(target, "wb");
    // The close is checked too, because a write error may show only then; either failure is
    // reported with the target's path.
    if (empty != nullptr && std::fclose(empty) == 0) return kZkrNone;
    Zkr_SetErrorText(kZkrFileWrite, target);
    return kZkrFileWrite;
  }
  return Zkr_CopyFile(target, source);
}
