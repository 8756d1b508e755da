#include "app/exchange/merge/file_merge.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/books/book_copy.h"
#include "app/exchange/merge/companion_copy.h"
#include "app/exchange/merge/compare_dialogs.h"
#include "app/exchange/merge/likely_services.h"
#include "app/exchange/merge/match_list.h"
#include "app/exchange/merge/match_score.h"
#include "app/exchange/merge/merge_aux.h"
#include "app/exchange/merge/merge_context.h"
#include "app/exchange/merge/merge_dialogs.h"
#include "app/exchange/merge/merge_pass.h"
#include "app/exchange/merge/record_merge.h"
#include "app/names/master_source.h"
#include "app/names/prefs.h"
#include "app/names/style_set.h"
#include "app/online/oms_sources.h"
#include "app/records/copy_records.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/store/family_file.h"
#include "app/store/map_cache.h"
#include "app/store/progress.h"
#include "app/store/transaction.h"
#include "platform/win/messages.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/locale.h"
#include "wrapper/wait_box.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr ErrorCode kErrDiskFullRun = 530;
constexpr WPARAM kCmdFamilyPage = 201;
constexpr std::uint32_t kFileVersion = 36;

// The dialogs the merge asks, when the caller's table names none of its own.
int sources_default(MergeContext* context, int) {
  return SrcMerge_Run(context, kSrcButtonMerge | kSrcButtonStop | kSrcButtonDontMerge);
}
int compare_default(MergeContext* context, std::uint32_t newcomer, std::uint32_t individual,
                    std::uint32_t* flags) {
  return MergeDlg_CompareIndividuals(context->owner, context->fileState, context->file, newcomer,
                                     individual, kCompareButtonMerge, flags, context->appendBase);
}

FileMergeUi& ui_table() {
  static FileMergeUi ui;
  return ui;
}

// The individuals-to-include dialog on the second file, with its first style set and the open
// file's search context (its Find buttons search the file the dialog shows).
int include_default(MergeContext* context, FamilyFile* second) {
  FrameDoc doc{};
  doc.owner = context->owner;
  doc.file = second;
  SearchContext* search = context->fileState != nullptr
                              ? static_cast<SearchContext*>(context->fileState->search_context)
                              : nullptr;
  return IndIncDlg_RunForSettings(context->owner, &doc, Style_GetSet(second, 0), 0, search,
                                  kGroupCommon, 0, 1);
}

FileMergeUi with_defaults() {
  FileMergeUi ui = ui_table();
  {
    if (ui.decide == nullptr) ui.decide = AppendDlg_Run;
    if (ui.sources == nullptr) ui.sources = sources_default;
    if (ui.likely == nullptr) ui.likely = Likely_ReviewPairs;
    if (ui.compare == nullptr) ui.compare = compare_default;
    if (ui.unmatched == nullptr) ui.unmatched = Unmatched_Show;
    if (ui.complete == nullptr) ui.complete = MergeComplete_Show;
    if (ui.pick == nullptr) ui.pick = Unmatched_PickIndividual;
    if (ui.include == nullptr) ui.include = include_default;
  }
  return ui;
}

const char* doc_path(FrameDoc* doc) { return doc != nullptr ? doc->file_path.data() : ""; }

// Puts the companion copy of the run back once: a copy that is gone was put back already (the
// restore renames it over the family file).
void restore_copy(MergeContext* context, int kind, int ask) {
  if (context->fileState == nullptr || !FamCopy_Exists(doc_path(context->fileState), kind)) return;
  FamCopy_Restore(context->fileState, &context->file, ask, kind);
}

// A phase whose cancel puts the companion copy back before the cancel goes on.
template <typename Work>
void cancel_restores(MergeContext* context, int make_copy, int kind, Work&& work) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code == 0) return;
  if (code == kErrCancelled && make_copy) {
    ErrorClear();
    restore_copy(context, kind, 0);
  }
  ErrorLongJmp(code);
}

// The incoming individuals marked IND_TEMP_1 for the copy: every live one of the second file
// (a paste), or each live member of its group 2, which the include dialog filled.
std::uint32_t mark_incoming(FamilyFile* second, bool everyone) {
  Ind_ClearAllMarks(second);
  std::uint32_t count = 0;
  if (everyone) {
    for (std::uint32_t n = 1, limit = Ind_Limit(second); n < limit; ++n) {
      if (!Ind_IsLive(second, n)) continue;
      Ind_SetFlag(second, n, IND_TEMP_1, 1);
      ++count;
    }
    return count;
  }
  const std::uint32_t selected = Group_GetCount(second, kGroupCommon);
  for (std::uint32_t j = 0; j < selected; ++j) {
    const std::uint32_t n = Group_GetAt(second, kGroupCommon, j, nullptr);
    if (n == 0 || !Ind_IsLive(second, n) || Ind_GetFlag(second, n, IND_TEMP_1)) continue;
    Ind_SetFlag(second, n, IND_TEMP_1, 1);
    ++count;
  }
  return count;
}

// Copies the second file's individuals, their marriages and every master source into the open
// file, numbered from the append base; answers the number of individuals copied.
std::uint32_t bring_in(MergeContext* context, FamilyFile* given, const void* collection_tree,
                       int paste_mode) {
  FamilyFile* second = given;
  if (second == nullptr) second = DB_OpenPath(context->secondPath, nullptr);
  const bool opened_here = given == nullptr;
  FamilyFile* file = context->file;
  std::uint32_t count = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (!paste_mode) {
      // Whom to bring in: the include dialog's choice, left in the second file's group 2.
      Group_Clear(second, kGroupCommon);
      if (FileMerge_Ui().include(context, second) == 0) Error(kErrCancelled, 0);
      if (Group_GetCount(second, kGroupCommon) == 0 && MasterSource_Count(second) == 0) {
        Error(kErrCancelled, 0);
      }
    }
    ProgressLevel progress(0, collection_tree != nullptr ? 60 : 80, kLabelMergeAppend);
    count = mark_incoming(second, paste_mode != 0);
    if (count == 0 && MasterSource_Count(second) == 0) Error(kErrCancelled, 0);
    std::uint32_t root = paste_mode ? Prefs_GetCurrentInd(second) : 0;
    // Ids start at 1: an empty file's newcomers start there too.
    context->appendBase = std::max<std::uint32_t>(1, Ind_Limit(file));
    DB_CopyRecords(second, file, IND_TEMP_1, kLabelMergeAppend, collection_tree == nullptr, 0, 1, 0,
                   kFileVersion, paste_mode, &root);
    context->pastedRoot = paste_mode ? root : 0;
    // The newcomers are tagged with where they came from while the second file still holds the
    // marks that say which of its individuals each one is. A paste brings in from the clipboard,
    // which names no file worth citing.
    const std::uint32_t sources = MasterSource_Count(file);
    if (collection_tree != nullptr) {
      OmsSubmit_Build(second, file, context->appendBase,
                      *static_cast<const OmsOrigin*>(collection_tree));
    } else if (!paste_mode && count != 0) {
      OmsSources_Add(0, file, context->appendBase, context->incomingName, context->secondPath);
    }
    context->originSources = MasterSource_Count(file) - sources;
    // The second file is left as it was: only the marks of the copy were written to it.
    if (!DB_IsReadOnly(second)) {
      Txn_Undo(second);
      DB_Commit(second);
    }
  });
  if (code != 0) {
    ErrorFrame close;
    (void)close.Run([&] {
      if (!DB_IsReadOnly(second)) {
        Txn_Undo(second);
        DB_Commit(second);
      }
    });
    if (opened_here) DB_Close(second);
    ErrorLongJmp(code);
  }
  if (opened_here) DB_Close(second);
  return count;
}

// Who was in the file before (0) and who came in (1), for the views' and the checker's sake.
void set_import_status(MergeContext* context) {
  ProgressLevel progress(90, 100, kLabelMergeImportStatus);
  FamilyFile* file = context->file;
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t n = 1; n < limit; ++n) {
    WaitBox(n, limit, 0);
    if (!Ind_IsLive(file, n)) continue;
    Ind_SetImportStatus(file, n, IND_IMPORT_STATUS,
                        n < context->appendBase ? kImportStatusWasHere : kImportStatusBroughtIn);
    DB_CommitGuarded(file);
  }
}

void accept_identical_sources(MergeContext* context) {
  MatchList* same = MergeContext_List(context, kMergeSrcSame);
  ProgressLevel progress(0, 100, kLabelExactPass);
  for (std::uint32_t i = 0, n = MatchList_Count(same); i < n; ++i) {
    WaitBox(i, n, 1);
    MatchEntry e;
    if (MatchList_Get(same, i, &e) == 0) continue;
    e.flags = kSourcePairMerge;
    MatchList_Set(same, i, &e);
  }
}

bool was_before(const MergeContext* context, std::uint32_t source) {
  if (context->sourcesBefore == nullptr) return false;
  for (const std::uint32_t* s = context->sourcesBefore; *s != 0; ++s) {
    if (*s == source) return true;
  }
  return false;
}

void add_source_pair(MergeContext* context, MergeListIndex which, std::uint32_t a,
                     std::uint32_t b) {
  MatchEntry e;
  // A source the file had before stays; of two newcomers the later one in sort order stays.
  e.first = was_before(context, a) ? a : b;
  e.second = e.first == a ? b : a;
  e.score = kMatchSourcePair;
  e.flags = kSourcePairUndecided;
  MatchList_Add(MergeContext_List(context, which), &e);
}

struct SourceTexts {
  std::vector<std::u16string> text;
  SourceTexts() : text(kMasterSourceTexts) {
    for (int i = 0; i < kMasterSourceTexts; ++i) text[i].assign(kMasterSourceTextUnits[i], u'\0');
  }
  void Read(FamilyFile* file, std::uint32_t source) {
    char16_t* out[kMasterSourceTexts];
    for (int i = 0; i < kMasterSourceTexts; ++i) {
      std::fill(text[i].begin(), text[i].end(), u'\0');
      out[i] = text[i].data();
    }
    MasterSource_GetFields(file, source, out, nullptr);
  }
  bool SameBesidesTitle(const SourceTexts& other) const {
    for (int i = kSourceAuthor; i < kMasterSourceTexts; ++i) {
      if (std::u16string(text[i].c_str()) != std::u16string(other.text[i].c_str())) return false;
    }
    return true;
  }
};

void find_source_pairs(MergeContext* context) {
  ProgressLevel progress(0, 10, kLabelMergeSources);
  FamilyFile* file = context->file;
  const std::uint32_t n = MasterSource_Count(file);
  if (n < 2) return;
  auto title_of = [&](std::uint32_t position) {
    char title[kSourceKeyTitleUnits * 2 + 2] = {};
    MasterSource_GetTitle(file, MasterSource_At(file, position), title, sizeof title);
    return std::string(title);
  };
  auto same_title = [](const std::string& a, const std::string& b) {
    return Locale_StringCompare(Locale_Id(), 0, a.c_str(), -1, b.c_str(), -1) == 0;
  };
  SourceTexts first, second;
  std::uint32_t s = 0;
  std::string title_a = title_of(0);
  while (s + 1 < n) {
    WaitBox(s, n, 0);
    const std::string title_b = title_of(s + 1);
    if (!same_title(title_a, title_b)) {
      ++s;
      title_a = title_b;
      continue;
    }
    const std::uint32_t a = MasterSource_At(file, s);
    const std::uint32_t b = MasterSource_At(file, s + 1);
    std::uint32_t i = 2;
    while (s + i < n && same_title(title_a, title_of(s + i))) {
      add_source_pair(context, kMergeSrcRunMore, a, MasterSource_At(file, s + i));
      ++i;
    }
    if (i == 2) {
      first.Read(file, a);
      second.Read(file, b);
      add_source_pair(context, first.SameBesidesTitle(second) ? kMergeSrcSame : kMergeSrcDiffer, a,
                      b);
    } else {
      add_source_pair(context, kMergeSrcRunFirst, a, b);
    }
    s += i;
    if (s < n) title_a = title_of(s);
  }
}

void find_individual_pairs(MergeContext* context, MatchContext* scoring) {
  ProgressLevel progress(10, 90, 0);
  FamilyFile* file = context->file;
  const std::uint32_t bound = context->appendBase != 0 ? context->appendBase : Ind_Limit(file);
  const std::uint32_t entries = NameIndex_GetCount(file, 0);
  std::uint32_t ids[kMatchCandidateCapacity];
  MatchScore scores[kMatchCandidateCapacity];
  std::uint32_t flags[kMatchCandidateCapacity];
  // Every individual is read once, in the order of the records, before the walk in name order.
  Match_ReadIndividuals(scoring);
  for (std::uint32_t j = 0; j < entries; ++j) {
    WaitBox(j, entries, 1);
    int kind = 0;
    const std::uint32_t a = NameIndex_GetAt(file, j, 0, &kind);
    if (kind != 0 || a == 0 || a >= bound) continue;
    const std::uint32_t found =
        Match_FindCandidates(context, a, j, ids, scores, flags, kMatchCandidateCapacity, scoring);
    for (std::uint32_t k = 0; k < found && ids[k] != 0; ++k) {
      const MatchEntry e{a, ids[k], scores[k], flags[k]};
      MatchList_Add(
          MergeContext_List(context, MatchScore_IsExact(scores[k]) ? kMergeExact : kMergeLikely),
          &e);
    }
  }
}

// Moves the live entries of `which` with a marked member to list 2; with mark, marks both
// members of every entry it keeps or moves.
void sweep(MergeContext* context, MergeListIndex which, std::vector<bool>& marks, bool mark) {
  MatchList* list = MergeContext_List(context, which);
  MatchList* conflicts = MergeContext_List(context, kMergeConflicts);
  auto marked = [&](std::uint32_t id) { return id < marks.size() && marks[id]; };
  for (std::uint32_t i = 0, n = MatchList_Count(list); i < n; ++i) {
    MatchEntry e;
    if (MatchList_Get(list, i, &e) == 0) continue;
    if (marked(e.first) || marked(e.second)) {
      MatchList_ClearAt(list, i);
      MatchList_Add(conflicts, &e);
    }
    if (mark) {
      if (e.first < marks.size()) marks[e.first] = true;
      if (e.second < marks.size()) marks[e.second] = true;
    }
  }
}

void set_first_current(MergeContext* context) {
  FrameDoc* doc = context->fileState;
  FamilyFile* file = context->file;
  if (doc == nullptr || file == nullptr || NameIndex_GetCount(file, 0) == 0) return;
  std::uint32_t first = 0;
  for (std::uint32_t j = 0, n = NameIndex_GetCount(file, 0); j < n && first == 0; ++j) {
    int kind = 0;
    const std::uint32_t id = NameIndex_GetAt(file, j, 0, &kind);
    if (kind == 0 && id != 0 && Ind_IsLive(file, id)) first = id;
  }
  if (first == 0) return;
  doc->current_ind = first;
  doc->current_mrg = Ind_GetPreferredMarriage(file, first);
  doc->changed = true;
}

// The views show the merged file: the Family Page is rebuilt over the current records.
void tell_views(MergeContext* context) {
  FrameDoc* doc = context->fileState;
  if (doc == nullptr) return;
  doc->changed = true;
  if (doc->owner != nullptr) Window_SendMessage(doc->owner, WM_COMMAND, kCmdFamilyPage, 0);
}

}  // namespace

void FileMerge_SetUi(const FileMergeUi* ui) { ui_table() = ui != nullptr ? *ui : FileMergeUi{}; }
FileMergeUi FileMerge_Ui() { return with_defaults(); }

void Merge_SeparateConflicts(MergeContext* context) {
  FamilyFile* file = context->file;
  std::vector<bool> marks(Ind_Limit(file) + 1, false);
  {
    ProgressLevel progress(90, 94, 0);
    sweep(context, kMergeLikely, marks, true);
    sweep(context, kMergeExact, marks, true);
  }
  std::fill(marks.begin(), marks.end(), false);
  MatchList* conflicts = MergeContext_List(context, kMergeConflicts);
  for (std::uint32_t i = 0, n = MatchList_Count(conflicts); i < n; ++i) {
    MatchEntry e;
    if (MatchList_Get(conflicts, i, &e) == 0) continue;
    if (e.first < marks.size()) marks[e.first] = true;
    if (e.second < marks.size()) marks[e.second] = true;
  }
  ProgressLevel progress(94, 100, 0);
  sweep(context, kMergeLikely, marks, false);
  sweep(context, kMergeExact, marks, false);
}

void Merge_FindMatches(MergeContext* context, MatchContext* scoring, int make_copy,
                       int paste_mode) {
  cancel_restores(context, make_copy, paste_mode ? kFamCopyPaste : kFamCopyMerge, [&] {
    MergeContext_InitLists(context);
    find_source_pairs(context);
    find_individual_pairs(context, scoring);
    Merge_SeparateConflicts(context);
  });
}

int Merge_Files(HWND owner, FrameDoc* file_state, FamilyFile* file, const char* second_path,
                FamilyFile* second_file, const void* collection_tree, int quiet, int make_copy,
                const char* incoming_name, int paste_mode, std::uint32_t paste_target) {
  const FileMergeUi ui = FileMerge_Ui();
  MergeContext context;
  MergeContext_Init(&context, owner, file_state, file);
  context.secondPath = second_path;
  context.incomingName = incoming_name;
  context.quiet = quiet;
  context.pasteTarget = paste_target;
  context.includeExtraInfo = Ini_GetBool("Options", "IncludeExtraMergeInfo", 1);
  const int kind = paste_mode ? kFamCopyPaste : kFamCopyMerge;
  const bool restores = make_copy != 0 || paste_mode != 0;

  if (make_copy) {
    if (DB_GetMode(file) != 1) DB_Commit(file);
    if (file_state != nullptr) {
      Prefs_SetCurrentInd(file, file_state->current_ind);
      Prefs_SetCurrentMrg(file, file_state->current_mrg);
    }
    DB_SetChanged(file);
    FamilyFile** held = file_state != nullptr ? &file_state->file : &context.file;
    if (!FamCopy_Make(owner, held, kFamCopyMerge, doc_path(file_state))) return 0;
    context.file = *held;
  }

  MatchContext scoring;
  std::uint32_t count = 0;
  int result = 0;
  bool empty_before = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    FamilyFile* open = context.file;
    context.indCountBefore = Ind_InUseCount(open);
    context.srcCountBefore = MasterSource_Count(open);
    context.sourcesBefore = MasterSource_All(open);
    empty_before = context.indCountBefore == 0;

    if (second_path != nullptr || second_file != nullptr) {
      cancel_restores(&context, make_copy, kind, [&] {
        count = bring_in(&context, second_file, collection_tree, paste_mode);
        set_import_status(&context);
      });
    }
    open = context.file;

    if (paste_mode && context.pastedRoot != 0 && paste_target != 0) {
      std::uint32_t flags = 0;
      if (ui.compare(&context, context.pastedRoot, paste_target, &flags) == 0) {
        restore_copy(&context, kFamCopyPaste, 0);
        Error(kErrCancelled, 0);
      }
    }

    if ((Ind_InUseCount(open) > 0 && context.indCountBefore > 0) ||
        (MasterSource_Count(open) > 0 && context.srcCountBefore > 0)) {
      Match_InitContext(&scoring, open);
      Merge_FindMatches(&context, &scoring, make_copy, paste_mode);
    }

    const bool single_paste = paste_mode && count == 1;
    int decision = single_paste ? 1 : ui.decide(&context, &scoring, paste_mode);
    if (decision == 0) Error(kErrCancelled, 0);
    if (decision == 2) {
      // Add without merging: the newcomers stay; the unmatched list may still force or delete.
      result = 1;
      if (context.appendBase != 0) {
        if (ui.unmatched(&context) != 0) {
          // The book items are brought up to date with whatever the maps record.
          MapCache_Begin();
          ErrorFrame map_frame;
          const ErrorCode walked = map_frame.Run([&] { Book_RemapAllItems(context.file); });
          MapCache_End();
          if (walked != 0) ErrorLongJmp(walked);
          ui.complete(file_state != nullptr ? file_state->owner : owner, &context, &scoring);
        } else {
          result = 0;
        }
      }
      Error(kErrCancelled, 0);
    }

    DB_CommitGuarded(context.file);
    cancel_restores(&context, make_copy, kind, [&] { accept_identical_sources(&context); });
    int r = ui.sources(&context, kMergeSrcDiffer);
    // The find dialogs' results may name records the merge removes: the search ends first.
    if (r != 0) {
      if (FrameDoc* doc = context.fileState; doc != nullptr && doc->search_context != nullptr) {
        auto* search = static_cast<SearchContext*>(doc->search_context);
        FindDlg_Command(search, nullptr, kFindClose, search->kind, 0);
      }
      MergeAux_RemapSources(&context);
      MapCache_Begin();
      ErrorFrame map_frame;
      const ErrorCode passes = map_frame.Run([&] {
        Merge_ExactPass(&context, &scoring, make_copy, paste_mode);
        if (!single_paste) {
          if (MatchList_CountLive(MergeContext_List(&context, kMergeLikely)) > 0) {
            r = ui.likely(&context, &scoring);
            if (r == 1) r = Merge_LikelyPass(&context, &scoring, make_copy, paste_mode);
          }
          if (r != 0 && context.appendBase != 0) r = ui.unmatched(&context);
        }
        // The open file's book items follow the people and families the passes merged away.
        Book_RemapAllItems(context.file);
      });
      MapCache_End();
      if (passes != 0) ErrorLongJmp(passes);
    }
    if (r == 0) Error(kErrCancelled, 0);
    if (!single_paste) ui.complete(owner, &context, &scoring);
    result = 1;
  });

  MergeContext_Free(&context);
  Match_FreeContext(&scoring);
  if (code == kErrCancelled) {
    ErrorClear();
    if (result != 1 && restores) restore_copy(&context, kind, 0);
    // A file the run put back holds nothing of it: the run did not succeed.
    if (result != 1) result = 0;
    if (context.file != nullptr && empty_before && Ind_InUseCount(context.file) > 0) {
      set_first_current(&context);
      if (collection_tree == nullptr) tell_views(&context);
    }
    // A file put back is the copy as it was made; only what the run kept is committed.
    if (context.file != nullptr && result == 1) DB_Commit(context.file);
    return result;
  }
  if (code != 0) {
    if (paste_mode) {
      ErrorFrame ask;
      (void)ask.Run([&] { restore_copy(&context, kFamCopyPaste, 1); });
    } else if (make_copy) {
      ErrorFrame quietly;
      (void)quietly.Run([&] { restore_copy(&context, kFamCopyMerge, 0); });
    }
    if (code == kErrDiskFullRun) {
      ErrorClear();
      return 0;
    }
    ErrorLongJmp(code);
  }
  if (collection_tree == nullptr && quiet == 0) tell_views(&context);
  DB_Commit(context.file);
  return result;
}

int Merge_ImportedFile(FrameDoc* doc, HWND owner, FamilyFile* file, const char* temp_path,
                       const char* incoming_name) {
  return Merge_Files(owner, doc, file, temp_path, nullptr, nullptr, 1, doc != nullptr ? 1 : 0,
                     incoming_name, 0, 0);
}

bool Merge_FileInto(HWND frame, FrameDoc* doc, FamilyFile* file, const char* path,
                    std::uint32_t attach_to) {
  // The paste of individuals names the individual the clipboard's root is attached to, and has
  // made its own companion copy.
  if (attach_to != 0) {
    return Merge_Files(frame, doc, file, path, nullptr, nullptr, 1, 0, nullptr, 1, attach_to) == 1;
  }
  return Merge_Files(frame, doc, file, path, nullptr, nullptr, 0, 1, nullptr, 0, 0) == 1;
}
