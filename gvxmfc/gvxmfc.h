// libgvxmfc.so: the dialog library. The main program fills one of the records below, calls the
// export and reads the record back; family data and settings are reached only through the
// service callbacks the caller puts into the record.
//
// The records keep the field order of their stored definition. Where that definition has a
// 32-bit slot for an address (a handle, a callback, a caller's pointer), the slot here is
// pointer-sized and the fields after it move; nothing here is written to a file.
#pragma once

#include <cstdint>
#include <type_traits>

#include "gvxmfc/services.h"
#include "gvxmfc/toolbar/toolbar_record.h"
#include "platform/win/types.h"

// The service callbacks (MfcServiceTable) and every request they answer: services.h.

// The record of DataEntryDialog. The library copies it in, works on its copy and copies all of
// it back on OK and on the Family Page button.
struct DataEntryContext {
  char text[256];                  // the main program's own, carried through
  FamilyFile* file;                // the first data argument of the services
  std::uint32_t individual;        // rewritten when the dialog switches individuals
  std::uint32_t marriage;          // 0 for none
  std::uint32_t parents_family;    // 0 for none
  NameKeyContext* name_keys;       // handed back with names and facts written
  std::int32_t read_only;          // nonzero: nothing may be edited
  std::int32_t relatives_changed;  // set by the pages when parents or spouses change
  // The calling view's window: all the library ever wanted of the caller's record, which it
  // hands to the source-citation dialog.
  HWND view_window;
  MfcServiceTable services;
};

// The record of PreferenceDialog: the family file, then the services.
struct DialogServices {
  FamilyFile* file;
  MfcServiceTable services;
};

// The record of MergeLikelyMatchesDialog: six caller words, then five services.
struct MergeServices {
  FamilyFile* file;
  void* merge_context;
  void* merge_buffer;
  MatchList* match_list;
  std::int32_t two_files;
  void* merge_state;  // its second word is the main window
  MfcService MfcSvc_Read;
  MfcService MfcSvc_MergeCall;
  MfcService MfcSvc_Write;
  MfcService MfcSvc_Edit;
  MfcService MfcSvc_Navigate;
};

// ---- Tree dialogs ----

constexpr std::uint32_t kColorNone = 0xFF010203;   // "None": nothing is filled
constexpr std::uint32_t kColorUnset = 0xFFFFFFFF;  // no colour chosen

#pragma pack(push, 2)
struct BoxItemStyle {
  std::int32_t outline_color;
  std::int32_t fill_color;
  std::int32_t shadow_color;
  std::uint16_t box_style;
};
#pragma pack(pop)

struct TreeStyleRec {
  BoxItemStyle boxes[5];  // females, males, unknown sex, pictures, captions
  std::int32_t color_by_generation;
  std::uint16_t reserved;
  std::uint16_t border_style;
  std::int32_t border_color;
  std::int32_t background_color;
  std::uint16_t line_style;
  std::int32_t line_color;
  std::int32_t highlight;
  std::int32_t highlight_first;
  std::int32_t highlight_second;
  std::int32_t highlight_color;
  std::int32_t dashed_non_natural;
  std::int32_t dashed_unavailable;
  void* view_context;
  int (*pick_first)(HWND owner, std::uint32_t current, std::uint32_t* picked);
  int (*pick_second)(HWND owner, std::uint32_t current, std::uint32_t* picked);
  void (*name_of)(std::uint32_t individual, char* buffer, int size);
  int (*pair_check)(HWND owner, void* view_context, std::uint32_t first, std::uint32_t second,
                    int tell_user);
  int (*pair_in_tree)(HWND owner, std::uint32_t first, std::uint32_t second, int tell_user);
};

struct TFormat {
  std::int32_t layout_type;
  std::int32_t center_on_page;
  std::int32_t same_size_boxes;
  std::int32_t overlap_page_breaks;
  std::int32_t layout_locked;
  std::int32_t general_style_set;
  std::int32_t ancestor_layout;
  std::int32_t descendant_layout;
  std::int32_t ancestor_only;
  std::int32_t layout_style_set;
  std::int32_t sheet_style_set;
};

struct FanTFormat {
  std::int32_t type;
  std::int32_t shape;
  std::int32_t same_width_boxes;
  std::int32_t flip_text;
  std::int32_t type_locked;
  std::int32_t ancestor_density;
  std::int32_t descendant_density;
};

struct HrgOptionsRec {
  std::int32_t label_rows;
  std::int32_t include_duplicates;
  std::int32_t include_empty_branches;
  std::int32_t empty_branches_allowed;
  std::int32_t primary_siblings;
  std::int32_t other_siblings;
};

struct GenerationsRec {
  std::int32_t show_all;
  std::int32_t companion;
  std::int16_t ancestors;
  std::int16_t descendants;
};

// ToolbarCustomizeRec, the Customize Toolbar record: gvxmfc/toolbar/toolbar_record.h.

// ---- Wizards ----

struct StartTreeWizardRec {
  std::uint16_t step;
  HWND ownerWindow;
  void* fileContext;
  void* frameContext;
  void* nameKeys;
  std::uint32_t reserved;
  std::uint32_t people[7];
  std::uint32_t sex;
  const char* (*GetPersonText)(void* file, std::uint32_t individual, int field);
  std::uint32_t (*CountPeople)(void* file);
  int (*SetPersonName)(HWND owner, void* file, void* frame, const char* name, std::uint32_t* people,
                       int person, int sex, void* name_keys);
  int (*SetPersonFact)(HWND owner, void* file, char* text, std::uint32_t individual, int field,
                       void* name_keys);
  void (*SetSearchOnline)(void* file, int online);
  void (*SetSearchRequest)(void* file, int value);
  int (*ShowSearchMethods)(void* file);
  int (*ReadOption)(const char* key, int fallback);
};

struct HomePageWizardRec {
  std::uint32_t step;
  std::uint32_t mode;
  HWND ownerWindow;
  void* viewRecord;
  std::uint32_t individual;
  void* fileContext;
  void* settings;
  std::uint32_t includeAll;
  std::uint32_t skipUpdate;
  std::uint16_t savedIndex;
  std::uint16_t viewKind;
  std::uint32_t fromView;
  std::uint32_t savedChosen;
  std::uint32_t uploadForm;
  int (*CheckIncluded)(HWND page, void* file, void* settings);
  int (*PickIncluded)(HWND page, void* view_record);
  void (*SetIncludeAll)(void* file, void* settings, std::uint32_t include_all);
  int (*GetPictures)(void* file, void* settings);
  void (*SetPictures)(void* file, void* settings, int flag);
  int (*GetHidePrivate)(void* file, void* settings);
  void (*SetHidePrivate)(void* file, void* settings, int flag);
  int (*BuildHomePage)(HWND owner, void* file, void* settings);
  void (*reserved1)();
  int (*UploadHomePage)(HWND owner);
  int (*ShowHomePage)(HWND owner);
  const char* (*GetIndName)(void* file, std::uint32_t individual);
  std::uint16_t (*CountSavedItems)(void* file);
  const char* (*GetSavedItemName)(void* file, int index);
  std::uint16_t (*GetSavedItemKind)(void* file, int index);
  int (*IsPublishableKind)(int view_kind);
  int (*NextViewKind)(void* file, int first, std::uint16_t* view_kind);
  const char* (*GetViewTitle)(void* file, std::uint32_t individual, int view_kind);
  int (*PostCurrentView)(HWND owner, void* file, void* view_record, int view_kind, int upload_form);
  int (*PostListedView)(HWND owner, void* file, int saved_index, int view_kind, int saved,
                        int upload_form);
  int (*KindToSettingsSet)(int view_kind);
  void (*reserved2)();
  int (*IsTreeSettingsSet)(int set);
};

// ---- The exports ----

extern "C" {
// 0 OK, 1 Cancel, 2 the Family Page button; -1 when the dialog cannot be made.
std::int32_t DataEntryDialog(HWND parent, DataEntryContext* context);
// 1 OK, 2 Cancel; -1 when the sheet cannot be made.
std::int32_t PreferenceDialog(HWND parent, DialogServices* services);
// Tree type 0-8 picks the caption. 1 on OK, else 0.
std::int32_t TreeStylesDialog(HWND parent, std::int32_t tree_type, TreeStyleRec* record);
std::int32_t HrgTreeFormatDialog(HWND parent, TFormat* format);
std::int32_t FanHrgTreeFormatDialog(HWND parent, FanTFormat* format);
std::int32_t HrgTreeOptionDialog(HWND parent, std::int32_t mode, HrgOptionsRec* options);
std::int32_t AncVertTreeGenerationsDialog(HWND parent, std::int16_t* ancestors);
std::int32_t HrgTreeGenerationsDialog(HWND parent, std::int16_t* counts);
std::int32_t AllTreeGenerationsDialog(HWND parent, GenerationsRec* record);
// Edits the record in place; the caller applies it only on 1.
std::int32_t CustomTlbrDialog(HWND parent, ToolbarCustomizeRec* record);
// The wizards copy the record back whatever the end: 0 on Finish, else 1.
std::int32_t KSWizardTreeDialog(HWND parent, StartTreeWizardRec* record);
std::int32_t KSWizNoSearchDialog(HWND parent);
std::int32_t PbHPCreateWiz_Dialog(HWND parent, HomePageWizardRec* record);
std::int32_t PbHPUpdateWiz_Dialog(HWND parent, HomePageWizardRec* record);
std::int32_t PbHPRptWiz_Dialog(HWND parent, HomePageWizardRec* record);
// 1 OK, 0 Cancel, in the low 16 bits: callers read only those.
std::int32_t MergeLikelyMatchesDialog(HWND parent, MergeServices* services);
// Renders the clipboard again through a hidden rich-edit control, so that it also holds rich
// text; always 1.
std::int32_t RtfClipboardKludge(HWND parent, std::uint32_t unused);
// The component-object entry points: the library has no class objects.
std::int32_t DllGetClassObject(const void* class_id, const void* interface_id, void** object);
std::int32_t DllCanUnloadNow();
std::int32_t DllRegisterServer();
}

constexpr std::int32_t kGvxS_OK = 0;
constexpr std::int32_t kGvxS_FALSE = 1;
constexpr std::int32_t kGvxCLASS_E_CLASSNOTAVAILABLE = static_cast<std::int32_t>(0x80040111);
