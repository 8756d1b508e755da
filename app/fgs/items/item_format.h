// The item format dialogs: which small dialog edits the format of an included item (by the
// item's field code and the view's style set), the request through which the field selection
// dialog hands the item over, and the dialogs themselves. Every dialog reads its keys when it
// opens and writes them only on OK; Cancel leaves the style set as it was.
#pragma once

#include <cstdint>
#include <string>

#include "app/names/style_set.h"
#include "app/records/format_record.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

struct FamilyFile;

constexpr std::uint16_t kItemFormatTag = 0x2046;
// The included-items list of the field selection dialog.
constexpr int kFieldSelIncludedList = 1001;

// One item handed to a format dialog. The caller fills set, setNumber, file, list, owner,
// listId, rawIndex, position, selection and fieldCode, and for the labels name dialog
// nameFormat, wordWrap and source.
struct ItemFormatRequest {
  std::uint16_t tag = 0;  // kItemFormatTag, written by the dialog when it opens
  HWND dialog = nullptr;  // the format dialog, written when it opens
  StyleSet set = 0;       // the view's property set
  std::uint16_t setNumber = 0;
  FamilyFile** file = nullptr;
  HWND list = nullptr;   // the included-items list; null when there is none to refresh
  HWND owner = nullptr;  // the field selection dialog
  std::uint16_t listId = kFieldSelIncludedList;
  std::uint32_t multi = 0;     // several items at once: never passed
  std::uint32_t rawIndex = 0;  // 0: the item's sub-index is position + 1; else position
  std::uint32_t position = 0;
  const int* selection = nullptr;  // not read by the format dialogs
  std::uint16_t selectionCount = 0;
  std::uint32_t work = 0;  // the date dialog's flag word; the name dialogs' kept date word
  std::uint32_t labelChoosable = 0;
  std::uint32_t hasSource = 0;
  std::uint32_t ownerWord = 0;
  FmtRecord* nameFormat = nullptr;  // labels name dialog
  std::uint32_t altCaption = 0;
  std::uint32_t wordWrap = 0;        // labels name dialog
  std::uint32_t source = 0;          // labels name dialog
  std::uint32_t missingPicture = 0;  // picture dialogs: the object chosen for missing pictures
  std::uint32_t fieldCode = 0;
};

// The item's key sub-index.
int ItemFmt_SubIndex(const ItemFormatRequest* request);
FamilyFile* ItemFmt_File(const ItemFormatRequest* request);

// The dialog procedure for the item, null when it has no format dialog.
WNDPROC ItemFmt_DialogProc(FamilyFile* file, unsigned field_code, int set_number);
// The identifier-table index of the item's dialog template, 0 for none.
int ItemFmt_DialogTemplate(FamilyFile* file, unsigned field_code, int set_number);
// Runs the item's format dialog (none: 0); 1 after OK.
int ItemFmt_RunDialog(HWND parent, ItemFormatRequest* request);
// The dialog's caption from the request.
void ItemFmtDlg_SetCaption(HWND dialog);
// The request a format dialog (or a dialog it opened) works on.
ItemFormatRequest* ItemFmt_Request(HWND dialog);

// The dialog procedures, for the choice table and for tests.
LRESULT ItemFmt_NameProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ItemFmt_AkaProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ItemFmt_DateProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ItemFmt_RepColProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ItemFmt_TextProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ItemFmt_StdNumProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ItemFmt_CustomProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ItemFmt_DetailProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ItemFmt_LabelsNameProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ItemFmt_PictureProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ItemFmt_MissingPictureProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ItemFmt_StandardPageProc(HWND, UINT, WPARAM, LPARAM);

// The labels name dialog's salutation entries from the file's first five salutations: the couple
// form ("Dear and Dear") and the list ("[Dear/Best regards]"), in which a salutation equal to
// another of 0, 1, 3 and 4 is left out and salutation 2 takes no part.
std::string ItemFmt_CoupleSalutation(const std::string (&salutations)[5]);
std::string ItemFmt_SalutationList(const std::string (&salutations)[5]);
