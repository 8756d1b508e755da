// The GEDCOM import's driver: the run context, the three passes with the dialogs between the
// first and the second, the undo step that keeps the family file whole on failure, the log and
// the closing messages.
#include <cstring>
#include <memory>

#include "app/exchange/gedcom/ged_import_internal.h"
#include "app/exchange/gedcom/ged_mapping.h"
#include "app/exchange/gedcom/ged_options.h"
#include "app/names/prefs.h"
#include "app/names/prefs_upgrade.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/textviewer/text_viewer.h"
#include "platform/win/files.h"
#include "platform/win/paint.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kRollBackLevel = 6;
constexpr int kStyleSetCopyFound = 28;
constexpr unsigned kLabelReadingFile = 267;
constexpr unsigned kLabelReadingText = 5031;
constexpr unsigned kMsgShowLog = 1589;
constexpr unsigned kMsgDone = 1590;
constexpr unsigned kMsgProblemsLogged = 1591;
constexpr unsigned kMsgNothingToImport = 1593;
constexpr const char* kIniOptions = "Options";

// The handles and lists a run holds; every road out of the run releases them.
void CloseInputs(GedContext* context) {
  if (context->handle != HFILE_ERROR) _lclose(context->handle);
  context->handle = HFILE_ERROR;
  GedLog_Close(context);
}

void FreeLists(GedContext* context) {
  GedTag_FreeTexts(context);
  GedXref_Free(context);
  GedImp_FreeSchema(context);
  GedImp(context).repoTexts.clear();
}

// The family file's marriages in date order and each marriage's children in birth order. Every
// slot up to the limit is visited: individuals are numbered from 1 to the limit less one.
void SortFamilies(FamilyFile* file) {
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t ind = 1; ind < limit; ++ind) {
    if (!Ind_IsLive(file, ind)) continue;
    Ind_SortMarriagesByDate(file, ind);
    for (std::uint32_t i = 1, n = Ind_GetMarriageCount(file, ind); i <= n; ++i) {
      if (const std::uint32_t mrg = Ind_GetMarriage(file, ind, i))
        Mrg_SortChildrenByBirth(file, mrg);
    }
  }
}

void ReadOptions(GedContext* context) {
  GedImport& g = GedImp(context);
  FamilyFile* file = context->file;
  const StyleSet set = context->styleSet;
  g.noUnderscore = Style_GetValue(file, set, 0, 0, kGedKeyNoUnderscore) != 0;
  g.placeSpacing = Style_GetValue(file, set, 0, 0, kGedKeyPlaceSpacing) != 0;
  g.keepEnd = Style_GetValue(file, set, 0, 0, kGedKeyKeepFirst) == 0;
}

}  // namespace

std::int32_t Ged_ImportRun(FamilyFile* holder, HWND owner, FamilyFile* file, const char* file_path,
                           const char* ged_path, const char* text, int temp_file, char* program,
                           std::uint32_t* record, const char* temp_path) {
  Undo_Begin(file, 0);
  GedContext context;
  auto import = std::make_unique<GedImport>();
  context.import = import.get();
  GedImport& g = *import;
  FamilyFile* temp = nullptr;
  const bool in_memory = text != nullptr;
  std::int32_t result = 0;
  FamilyFile* paused = nullptr;  // the file whose index upkeep waits for the end of the run

  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // 2. The context.
    context.file = file;
    context.styleSet = Style_GetSet(file, in_memory ? kStyleSetCopyFound : kGedImportSet);
    context.path = ged_path;
    context.exporting = 0;
    g.text = text;
    context.importAll = in_memory ? 0 : 1;
    g.tempFile = temp_file;
    // Commits while reading keep a large import's changed pages out of memory, but a commit
    // cannot be rolled back: only a file no one had before the import (a new or temporary
    // file, no holder) is committed half-way.
    g.commitWhileReading = holder == nullptr || holder != file;
    if (in_memory) {
      g.inputLength = std::int64_t(std::strlen(text));
    } else {
      for (;;) {
        FileOpenInfo info{};
        context.handle = File_Open(ged_path, &info, kFileShareExclusive);
        if (context.handle >= 0) break;
        context.handle = HFILE_ERROR;
        Error(kErrGedOpen, 1);
      }
      const LONG size = _llseek(context.handle, 0, FILE_END);
      g.inputLength = size > 0 ? size : 0;
      // 3. The log beside the family file.
      GedLog_Open(&context, file_path != nullptr ? file_path : ged_path);
    }
    GedTag_LoadTexts(&context);

    // 4. Pass 1.
    WaitBox_Begin();
    WaitBox_SetRange(0, 100);
    WaitBox_SetLabel(int(in_memory ? kLabelReadingText : kLabelReadingFile));
    GedLog_Write(&context, 1, 0, 0);
    GedLog_Write(&context, 1, 0, kGedLogImporting, ged_path != nullptr ? ged_path : "");
    GedImp_SettleCharSet(&context);
    GedImp_Prescan(&context);
    WaitBox_End();

    // 5. Anything to import?
    if (GedTag_NextFound(&context, 1) == 0) {
      CloseInputs(&context);
      FreeLists(&context);
      // With a window the user hears of it in a box; a run without one (famtool) ends with
      // the numbered error, which its caller reports once.
      if (owner == nullptr) Error(kErrGedNothingToImport, 0);
      MsgBox_StringId(owner, kMsgNothingToImport, MB_ICONINFORMATION,
                      ged_path != nullptr ? ged_path : "");
      result = 0;
      return;
    }
    while (GedTag_NextFound(&context, 0) != 0) {
    }
    // A file without individuals is refused before any dialog asks about it.
    if (GedXref_CountKind(&context, kXrefIndividual) == 0) Error(kErrGedNoIndividuals, 0);

    if (in_memory) {
      // 6. The mapping of the copied data.
      if (owner != nullptr && !Ged_MappingBox(owner, kMapCopyFound, file, &context, 0)) {
        CloseInputs(&context);
        FreeLists(&context);
        if (holder != nullptr) Txn_RollBack(holder);
        result = -1;
        return;
      }
    } else if (owner != nullptr) {
      // 7. The options (an append's temporary family file is made by its caller,
      // Frame_AppendImport).
      if (!GedImpOpt_Box(&context.file, owner, &context)) Error(kErrCancelled, 0);
      UpdateWindow(owner);
    }

    // 8. The options and the mapping of the run.
    GedImp_FreeSchema(&context);
    WaitBox_Begin();
    ReadOptions(&context);
    GedMap_Load(&context);

    // 9. One record for every individual, family and source id, in the order of the ids.
    // A file import leaves the name and birth-date indexes alone until its records are whole
    // and then builds them in one sorted pass: one insertion (and one move at every name and
    // birth date set) per individual is many times slower for a file of any size. A text held
    // in memory is small beside the file it goes into, whose indexes are kept as it is read.
    if (!in_memory) {
      Index_PauseUpkeep(file);
      paused = file;
    }
    WaitBox_Begin();
    WaitBox_SetRange(0, 4);
    WaitBox_SetLabel(int(in_memory ? kLabelReadingText : kLabelReadingFile));
    GedXref_CreateRecords(&context);
    WaitBox_End();

    // 10-12. The header and the records.
    GedTag_ClearCounts();
    g.problemCount = 0;
    WaitBox_Begin();
    WaitBox_SetRange(4, 5);
    GedLog_Write(&context, 1, 0, kGedLogHeader);
    GedImp_Pass(&context, 2);
    WaitBox_End();
    WaitBox_Begin();
    WaitBox_SetRange(5, 99);
    GedLog_Write(&context, 1, 0, 0);
    GedLog_Write(&context, 1, 0, kGedLogRecords);
    GedImp_Pass(&context, 3);
    WaitBox_End();

    // 13. Ids pointed to but never defined.
    GedLog_Write(&context, 1, 0, 0);
    GedLog_Write(&context, 1, 0, kGedLogFinishing);
    GedXref_ReportUndefined(&context);
    GedLog_Write(&context, 1, 0, 0);

    if (paused != nullptr) {
      paused = nullptr;
      Index_ResumeUpkeep(file);
    }

    // 14. The input and the log are done with.
    LONG log_size = 0;
    if (!in_memory) {
      if (context.logHandle >= 0) log_size = _llseek(context.logHandle, 0, FILE_END);
      CloseInputs(&context);
    }

    // 15. The file opens on the first individual of the id order.
    FamilyFile* filled = context.file;
    Prefs_UpgradePass1(filled);
    const std::uint32_t first = GedXref_FirstIndividual(&context);
    Prefs_SetCurrentInd(filled, first);
    Prefs_SetCurrentMrg(filled, first != 0 ? Ind_GetPreferredMarriage(filled, first) : 0);
    const std::uint32_t last_marriage = g.lastMarriage;
    const std::uint32_t last_individual = g.lastIndividual;

    // 16-17.
    FreeLists(&context);
    if (Ini_GetBool(kIniOptions, "GEDCOMSortOnImport", 1)) SortFamilies(filled);

    // 18. A new step commits what the import wrote.
    Undo_Begin(filled, 0);
    WaitBox_End();

    // 19-20.
    if (program != nullptr) std::memcpy(program, g.sourceProgram, sizeof g.sourceProgram);
    if (temp != nullptr) {
      DB_Commit(temp);
      DB_Close(temp);
      temp = nullptr;
    }
    if (record != nullptr) *record = last_marriage != 0 ? last_marriage : last_individual;

    // 21. The closing message: a run with problems asks whether to show their log, and shows
    // it; a log the viewer cannot show is named instead.
    result = g.problemCount;
    if (!in_memory && owner != nullptr) {
      if (g.problemCount > 0 && log_size > 0) {
        if (MsgBox_StringId(owner, kMsgShowLog, MB_YESNO | MB_ICONQUESTION, ged_path, file_path,
                            g.problemCount) == IDYES &&
            TextFile_Load(owner, context.logPath, context.logPath, 0, 0) != kTextViewerOk) {
          MsgBox_StringId(owner, kMsgProblemsLogged, MB_ICONEXCLAMATION, context.logPath);
        }
      } else {
        MsgBox_StringId(owner, kMsgDone, MB_ICONINFORMATION, ged_path, file_path);
      }
    }
  });
  if (code == 0) return result;

  // Every road out of a failed run: the inputs closed, the lists freed, the family file back at
  // the state it had before the import.
  if (paused != nullptr) {
    // The indexes are whole again before the file is rolled back or closed.
    ErrorFrame resume;
    (void)resume.Run([&] { Index_ResumeUpkeep(paused); });
  }
  CloseInputs(&context);
  FreeLists(&context);
  if (holder != nullptr) Undo_RollBack(holder, kRollBackLevel);
  if (temp != nullptr) DB_Close(temp);
  (void)temp_path;
  ErrorLongJmp(code);
}

void Ged_Import(FamilyFile* holder, HWND owner, FamilyFile* file, const char* file_path,
                const char* ged_path, int temp_file, char* program, std::int32_t* problems) {
  // An append goes through a temporary family file and the file merge, which the program's
  // Append command runs around the import: here the header's fact labels reach the file's facts.
  (void)temp_file;
  const std::int32_t count =
      Ged_ImportRun(holder, owner, file, file_path, ged_path, nullptr, 0, program, nullptr, "");
  if (problems != nullptr) *problems = count;
}

std::int32_t Ged_ImportFile(FamilyFile* holder, HWND owner, FamilyFile* file, std::uint32_t* record,
                            const char* file_path, const char* text, int temp_file, char* program,
                            std::int32_t* problems) {
  const std::int32_t count =
      Ged_ImportRun(holder, owner, file, file_path, nullptr, text, temp_file, program, record, "");
  if (problems != nullptr) *problems = count;
  return count;
}
