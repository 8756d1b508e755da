#include "app/records/data_start.h"

#include <iterator>

#include "app/names/citation.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_defaults.h"
#include "app/records/copy_records.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_display.h"
#include "app/records/fact_map.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/records/record_check.h"
#include "app/store/check_context.h"
#include "app/store/module_hooks.h"
#include "app/store/store_start.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kSources = "source tools";
constexpr const char* kBooks = "books";
constexpr const char* kTrees = "box trees";
constexpr const char* kFastFill = "fast-fill lists";
constexpr const char* kExchange = "file exchange";
constexpr const char* kReports = "reports";
constexpr const char* kPlaces = "places";
constexpr const char* kFamilyPage = "Family Page";
constexpr const char* kKithseek = "Kithseek";
constexpr const char* kFind = "find tools";
constexpr const char* kFileCopy = "whole-file copies";
constexpr const char* kOlderFormats = "older formats";
constexpr const char* kFaultInjection = "fault injection";

// The field names and the relation offsets, once the string library is there. gvx's start-up
// loads them at its own steps, the names before the locale and the offsets after help: it has
// loaded the names by now, and nothing is read twice.
void LoadTexts() {
  if (String_Library() == nullptr || Fact_NamesLoaded()) return;
  Fact_LoadNames();
  Fact_InitBuffers();
}

}  // namespace

void Data_Start() {
  Store_Start();
  // The keyword tables load with the locale: their callbacks go to the wrapper first.
  FldValue_RegisterCallbacks();
  // Fact maps, label caches and the fact values (the individual record's fact hooks).
  Fact_InitModule();
  Ind_InitModule();
  // After Ind_InitModule: the groups' commit-time writer takes over the release of deleted ids.
  Group_InitModule();
  Mrg_InitModule();
  NameIndex_InitModule();
  CopyRec_InitModule();
  RecordCheck_InitModule();
  FieldText_InitModule();
  Citation_InitModule();
  Prefs_InitModule();
  Style_InitModule();
  StyleDefaults_InitModule();
  FactText_InitBuffer();
  LoadTexts();
  Store_ReportSeams();
  Check_ReportSeams();
  Data_ReportSeams();
}

int Data_ReportSeams() {
  const DataHooks& hooks = Data_Hooks();
#define GVX_SEAM(entry, waiting) \
  SeamEntry { #entry, hooks.entry != nullptr, waiting }
  const SeamEntry entries[] = {
      GVX_SEAM(GedFact_TagId, kExchange),
      GVX_SEAM(GedFact_Name, kExchange),
      GVX_SEAM(GedFact_DisplayName, kExchange),
      GVX_SEAM(GedTag_InTree, kExchange),
      GVX_SEAM(GedTag_InClass1, kExchange),
      GVX_SEAM(GedTag_InClass9, kExchange),
      GVX_SEAM(GedTag_InClass14, kExchange),
      GVX_SEAM(SrcImages_Check, kSources),
      GVX_SEAM(Citation_Text, kSources),
      GVX_SEAM(Citation_SetFromText, kSources),
      GVX_SEAM(Citation_ReplaceMrg, kSources),
      GVX_SEAM(Name_Sentence, kReports),
      GVX_SEAM(Place_Normalize, kPlaces),
      GVX_SEAM(DateEst_MayBeLiving, kFamilyPage),
      GVX_SEAM(KsFile_ClearMatchFlags, kKithseek),
      GVX_SEAM(FindDlg_SetCurrent, kFind),
      GVX_SEAM(FindDlg_OnRecordDeleted, kFind),
      GVX_SEAM(PedWalk_Reaches, kFind),
      GVX_SEAM(Search_MatchRecord, kSources),
      GVX_SEAM(Prefs_ResetFieldFlags, kFileCopy),
      GVX_SEAM(CopyFileData, kFileCopy),
      GVX_SEAM(Fact_MovedFact, kOlderFormats),
      GVX_SEAM(HitCount_Hit, kFaultInjection),
      GVX_SEAM(SrcImages_Count, kSources),
      GVX_SEAM(SrcImages_Free, kSources),
      GVX_SEAM(SrcImages_Put, kSources),
      GVX_SEAM(SrcImages_Copy, kSources),
      GVX_SEAM(Citation_FormatFootnote, kSources),
      GVX_SEAM(SrcTree_Open, kSources),
      GVX_SEAM(Book_CheckIntegrity, kBooks),
      GVX_SEAM(Book_FindItemSet, kBooks),
      GVX_SEAM(Book_SetItemSet, kBooks),
      GVX_SEAM(Book_CheckBoxPositions, kBooks),
      GVX_SEAM(BoxPos_Sort, kTrees),
      GVX_SEAM(FastField_CopyLists, kFastFill),
  };
#undef GVX_SEAM
  return Seams_Report("DataHooks", entries, std::size(entries),
                      sizeof(DataHooks) / sizeof(void (*)()));
}
