#include "app/kithseekcd/engine/engine_start.h"

#include <cstdio>
#include <string>

#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_order.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/progress/stepped_progress.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/drives.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/date_format.h"
#include "wrapper/date_packed.h"
#include "wrapper/date_parse.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/files.h"
#include "wrapper/instance.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kEngineNormalisedMost = 49;
constexpr std::uint32_t kEngineTypeAheadGap = 10;  // ms between two looks at the queue
constexpr std::int32_t kEngineSexUnknown = 0;
constexpr std::int32_t kEngineSexMale = 1;
constexpr std::int32_t kEngineSexFemale = 2;
constexpr std::uint32_t kEngineCopyOntoIndividual = 1;
constexpr int kEngineStopAll = -1;

// The Choose Sex dialog's controls.
constexpr int kSexFemale = 101;
constexpr int kSexMale = 102;
constexpr int kSexUnknown = 103;
constexpr int kSexPrompt = 104;

template <typename Fn>
AdbCallbackSlot engine_slot(Fn fn) {
  return reinterpret_cast<AdbCallbackSlot>(fn);
}

KsViewRecord* engine_record_of(HWND window) {
  return window != nullptr && IsWindow(window) ? KsView_FromState(View_GetState(window)) : nullptr;
}

// The program's database folder: string 8014 formatted with the program folder.
std::string engine_database_folder() {
  char program[kKsPathSize] = {};
  File_ModulePath(program, 1);
  return native_path(osprintf_string(String_Load(kKsStringDatabaseFolder), program));
}

LRESULT sex_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* request = reinterpret_cast<SexDlgRequest*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (message == WM_INITDIALOG) {
    request = reinterpret_cast<SexDlgRequest*>(lparam);
    request->dialog = dialog;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    SetDlgItemText(dialog, kSexPrompt,
                   osprintf_string(String_Load(kKsStringSexPrompt), request->name).c_str());
    CheckRadioButton(dialog, kSexFemale, kSexUnknown, kSexMale);
    if (request->bothNames != 0) EnableWindow(GetDlgItem(dialog, kSexUnknown), FALSE);
    return TRUE;
  }
  if (message == WM_COMMAND && request != nullptr) {
    const int id = LOWORD(wparam);
    switch (id) {
      case kSexFemale:
      case kSexMale:
      case kSexUnknown:
        CheckRadioButton(dialog, kSexFemale, kSexUnknown, id);
        return 0;
      case IDOK:
        if (IsDlgButtonChecked(dialog, kSexMale) == BST_CHECKED) {
          *request->answer = kEngineSexMale;
        } else if (IsDlgButtonChecked(dialog, kSexFemale) == BST_CHECKED) {
          *request->answer = kEngineSexFemale;
        } else {
          *request->answer = kEngineSexUnknown;
        }
        EndDialog(dialog, 1);
        return 0;
      case IDCANCEL:
        EndDialog(dialog, 0);
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

AdbCallbacks Kithseek_Callbacks() {
  AdbCallbacks table{};
  table.slot[kAdbSlotCacheStore] = engine_slot(AdbCache_Store);
  table.slot[kAdbSlotCacheFind] = engine_slot(AdbCache_Find);
  table.slot[kAdbSlotCacheRelease] = engine_slot(AdbCache_Release);
  table.slot[kAdbSlotStopPoll] = engine_slot(&Kithseek_StopPoll);
  table.slot[kAdbSlotTypeAheadPoll] = engine_slot(&Kithseek_TypeAheadPoll);
  table.slot[6] = engine_slot(&Ind_GetFactDate);
  table.slot[7] = engine_slot(&Name_Format);
  table.slot[8] = engine_slot(&Kithseek_NormaliseName);
  table.slot[9] = engine_slot(&Kithseek_SexOfNames);
  table.slot[10] = engine_slot(&Ind_GetNameEx);
  table.slot[11] = engine_slot(&Mrg_GetFactDate);
  table.slot[12] = engine_slot(&DateFromString);
  table.slot[14] = engine_slot(&Ind_CountMarriages);
  table.slot[15] = engine_slot(&Ind_GetMarriage);
  table.slot[16] = engine_slot(&Ind_CountDistinctChildren);
  table.slot[17] =
      engine_slot(static_cast<std::uint16_t (*)(std::uint32_t, std::uint32_t)>(&DateGetYear));
  table.slot[18] = engine_slot(&Fact_ValueCount);
  table.slot[19] = engine_slot(
      static_cast<char* (*)(FamilyFile*, std::uint32_t, std::uint32_t, char*, std::uint16_t)>(
          &DateToString));
  return table;
}

void Kithseek_StartEngine() {
  if (Adb_IsOpen()) return;
  DWORD size = 0;
  HGLOBAL handle = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    char temp[kKsPathSize] = {};
    File_TempDirPath(temp, 1);
    const std::string folder = engine_database_folder();
    const void* data =
        Resource_Load(Instance(), MAKEINTRESOURCE(kKsTitlesResource), &size, &handle);
    // The resource holds no terminator of its own.
    const std::string titles(static_cast<const char*>(data), size);
    while (Adb_Open(titles.c_str(), temp, folder.c_str(), 0) != kAdbOk) {
      Error(kKsErrEngineStart, 1);
    }
    Resource_Delete(&size, &handle);
    const AdbCallbacks table = Kithseek_Callbacks();
    while (Adb_SetCallbacks(&table) != kAdbOk) Error(kKsErrEngineStart, 1);
  });
  if (code == 0) return;
  Resource_Delete(&size, &handle);
  // Cancel leaves the engine closed; the viewer or the CD search offers the start again.
  if (code == kKsErrEngineStart) ErrorClear();
}

void Kithseek_StopEngine() {
  if (Adb_IsOpen()) Adb_Close();
}

int Kithseek_StopPoll(std::intptr_t, std::intptr_t, int* stop) {
  const int going = Progress_Step();
  if (going != 0) return going;
  if (stop != nullptr) *stop = 1;
  return 0;
}

int Kithseek_TypeAheadPoll(std::intptr_t, HWND window, int* stop) {
  int dummy = 0;
  if (stop == nullptr) stop = &dummy;
  KsViewRecord* record = engine_record_of(window);
  if (record == nullptr) {
    *stop = 0;
    return 0;
  }
  if (ArchCD_CheckCd(record)) {
    *stop = 1;
    return 1;
  }
  if (record->flags & kKsFlagLookupInterrupted) {
    *stop = kEngineStopAll;
    return 0;
  }
  HWND field = GetDlgItem(window, kKsSearchField);
  const DWORD now = GetTickCount();
  if (field != nullptr && now - record->lookupStart > kEngineTypeAheadGap) {
    MSG msg{};
    if (PeekMessage(&msg, field, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD)) {
      if (msg.wParam != VK_RETURN) {
        record->flags |= kKsFlagLookupInterrupted;
      } else {
        record->flags &= ~kKsFlagLookupInterrupted;
      }
    }
    record->lookupStart = now;
  }
  *stop = (record->flags & kKsFlagLookupInterrupted) ? 1 : 0;
  return 0;
}

void Kithseek_NormaliseName(char* name) {
  if (name == nullptr) return;
  StoredName parsed{};
  Name_Parse(&parsed, name);
  // The text is rewritten in place: the engine's name buffers hold at least this much.
  char out[kEngineNormalisedMost + 1] = {};
  Name_Format(&parsed, nullptr, out, sizeof out, kNameFormatSurnameFirst, 0);
  std::snprintf(name, sizeof out, "%s", out);
}

int Kithseek_SexOfNames(std::intptr_t, HWND viewer, const char* first, const char* second,
                        int* first_sex, int* second_sex) {
  *first_sex = kEngineSexUnknown;
  *second_sex = kEngineSexUnknown;
  KsViewRecord* record = engine_record_of(viewer);
  const bool has_first = first != nullptr && first[0] != 0;
  const bool has_second = second != nullptr && second[0] != 0;
  if (record != nullptr && record->copyMode == kEngineCopyOntoIndividual && !has_second) {
    FamilyFile* file = record->owner != nullptr ? record->owner->file : nullptr;
    if (file != nullptr && record->advSearchPerson > 0) {
      *first_sex = static_cast<int>(
          Ind_GetSex(file, static_cast<std::uint32_t>(record->advSearchPerson), IND_SEX));
    }
    return 0;
  }
  const auto cancelled = [&] {
    *first_sex = kEngineSexMale;
    *second_sex = kEngineSexFemale;
    if (record != nullptr) record->flags |= kKsFlagCopyCancelled;
    return 0;
  };
  const int both = has_first && has_second;
  std::int32_t answer = kEngineSexMale;
  if (!SexDlg_Ask(viewer, first != nullptr ? first : "", &answer, both)) return cancelled();
  if (record != nullptr) record->flags &= ~kKsFlagCopyCancelled;
  *first_sex = answer;
  if (!has_second) return 0;
  if (answer == kEngineSexMale) {
    *second_sex = kEngineSexFemale;
    return 0;
  }
  if (answer == kEngineSexFemale) {
    *second_sex = kEngineSexMale;
    return 0;
  }
  std::int32_t other = kEngineSexMale;
  if (!SexDlg_Ask(viewer, second, &other, both)) return cancelled();
  *second_sex = other == kEngineSexUnknown ? kEngineSexFemale : other;
  *first_sex = other == kEngineSexFemale ? kEngineSexMale
               : other == kEngineSexMale ? kEngineSexFemale
                                         : kEngineSexMale;
  return 0;
}

int SexDlg_Ask(HWND parent, const char* name, std::int32_t* answer, int both_names) {
  SexDlgRequest request{};
  request.tag = kSexDlgTag;
  request.size = 24;
  request.parent = parent;
  request.answer = answer;
  request.name = name != nullptr ? name : "";
  request.bothNames = both_names;
  const INT_PTR result = GvxDlg_Box("GVXDlgGetSex", parent, sex_dialog_proc, nullptr,
                                    reinterpret_cast<LPARAM>(&request));
  return result == 1 ? 1 : 0;
}

