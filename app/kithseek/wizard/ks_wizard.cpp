// The wizard's record, its run and outcome, and the callbacks that only read or store a setting.
// The callbacks that create, link and rename the persons are in ks_wizard_person.cpp.
#include "app/kithseek/wizard/ks_wizard.h"

#include "app/kithseek/model/ks_model.h"
#include "app/names/name_key.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_display.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

constexpr int kUserSex = 2;

FamilyFile* file_of(void* file) {
  return file != nullptr ? *static_cast<FamilyFile**>(file) : nullptr;
}

void set_report_value(void* context, StyleKey key, int value) {
  FamilyFile* file = file_of(context);
  if (file == nullptr) return;
  const StyleSet set = Style_GetSet(file, kKsSetReport);
  if (set == 0) return;
  Undo_Begin(file, 0);
  Style_SetValue(file, set, 0, 0, key, static_cast<std::uint32_t>(value), 0);
}

}  // namespace

void KsWizard_FillRecord(StartTreeWizardRec* record, HWND main_window, FamilyFile** file,
                         FrameDoc* doc) {
  *record = StartTreeWizardRec{};
  record->step = 1;
  record->ownerWindow = main_window;
  record->fileContext = file;
  record->frameContext = doc;
  // The titles the name checks split typed names with (a missing list leaves the checks to
  // make their own context when they run).
  record->nameKeys = NameKey_NewBuiltIn(kNameKeyVersion, 0);
  record->sex = kUserSex;
  record->GetPersonText = KsWizard_FieldText;
  record->CountPeople = KsWizard_IndCount;
  record->SetPersonName = KsWizard_SetPerson;
  record->SetPersonFact = KsWizard_SetField;
  record->SetSearchOnline = KsWizard_SetSearchOption;
  record->SetSearchRequest = KsWizard_SetSearchRequest;
  record->ShowSearchMethods = [](void* context) {
    FamilyFile* f = file_of(context);
    return f != nullptr ? DB_GetStringsMatch(f) : 0;
  };
  record->ReadOption = KsWizard_IniBool;
}

void KsWizard_FreeRecord(StartTreeWizardRec* record) {
  NameKey_Free(static_cast<NameKeyContext*>(record->nameKeys));
  record->nameKeys = nullptr;
}

int KsWizard_Run(HWND main_window, FamilyFile* file, FrameDoc* doc) {
  StartTreeWizardRec record;
  KsWizard_FillRecord(&record, main_window, &file, doc);
  std::int32_t result = 1;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { result = KSWizardTreeDialog(main_window, &record); });
  if (code != 0) {
    KsWizard_FreeRecord(&record);
    ErrorLongJmp(code);
  }
  // The main window went while the wizard was up (the session ended): its file and frame
  // state went with it.
  if (!IsWindow(main_window)) {
    KsWizard_FreeRecord(&record);
    return 0;
  }
  const bool finished = result == 0;
  // A person slot may name an individual removed meanwhile: only a live one becomes current.
  if (record.people[0] != 0 && doc != nullptr && Ind_IsLive(file, record.people[0])) {
    doc->current_ind = record.people[0];
    doc->changed = true;
  }
  KsWizard_FreeRecord(&record);
  if (!finished) return 0;
  const StyleSet set = Style_GetSet(file, kKsSetReport);
  if (set != 0 && Style_GetValue(file, set, 0, 0, kStyleKeyKsSearchRequest) != 0) return 1;
  if (doc != nullptr) {
    Tbar_EnableAll(doc->tool_bar, 1);
    Tbar_EnableAll(doc->vtool_bar, 1);
  }
  KSWizNoSearchDialog(main_window);
  return 0;
}

const char* KsWizard_FieldText(void* context, std::uint32_t individual, int field) {
  FamilyFile* file = file_of(context);
  if (file == nullptr || individual == 0 || !Ind_IsLive(file, individual)) return "";
  const char* text = Ind_GetFactText(file, individual, static_cast<unsigned>(field), 0);
  return text != nullptr ? text : "";
}

std::uint32_t KsWizard_IndCount(void* context) {
  FamilyFile* file = file_of(context);
  return file != nullptr ? Ind_InUseCount(file) : 0;
}

void KsWizard_SetSearchOption(void* file, int online) {
  set_report_value(file, kStyleKeyKsSearchOnline, online);
}

void KsWizard_SetSearchRequest(void* file, int value) {
  set_report_value(file, kStyleKeyKsSearchRequest, value);
}

int KsWizard_IniBool(const char* key, int fallback) {
  return Ini_GetBool("Options", key, fallback);
}
