// The two-list item picker: all available items on the left, the chosen ones on the right, and
// ">", ">>", "<", "<<" to move items between them (template GVXDlgPicker2). The base class
// supplies the dialog, its lists and the sorting; each picker derives from it and says through
// its virtual operations what the items are (32-bit values), what they are called, which were
// chosen beforehand, and what becomes of the final choice.
//
// Sort modes of each list: kListSortByValue (unsigned ascending), kListSortByText (the display
// texts in the locale's order, case ignored), kListSortAsGiven1 and kListSortAsGiven3 (the
// order the derived class supplies). Items moved into the chosen list are appended at its end.
//
// OK hands the chosen buffer to TakeChosen and ends with 1; Cancel ends with 0 and leaves the
// chosen buffer as the dialog changed it.
#pragma once

#include <cstdint>

#include "app/store/huge_buf.h"
#include "platform/win/dialog.h"
#include "platform/win/types.h"

constexpr std::int32_t kListSortByValue = 0;
constexpr std::int32_t kListSortAsGiven1 = 1;
constexpr std::int32_t kListSortByText = 2;
constexpr std::int32_t kListSortAsGiven3 = 3;

// The template's identifier-table index (GVXDlgPicker2).
constexpr std::int32_t kLabelPickerTemplate = 312;
constexpr std::uint16_t kListDialogMagic = 0x5449;

// Controls of the template.
constexpr int kPickerAvailableLabel = 1001;
constexpr int kPickerAvailable = 1002;
constexpr int kPickerChosenLabel = 1003;
constexpr int kPickerChosen = 1004;
constexpr int kPickerAdd = 104;
constexpr int kPickerAddAll = 105;
constexpr int kPickerRemove = 107;
constexpr int kPickerRemoveAll = 108;
constexpr int kPickerHelp = 7500;
constexpr int kPickerHelpContext = 7501;
// Text ids of the caption (-1) and of the labels and help context.
constexpr int kPickerCaption = -1;

class ListDialog {
 public:
  // Both buffers empty, sort modes kListSortByText, the template GVXDlgPicker2.
  ListDialog();
  // Frees both buffers.
  virtual ~ListDialog();
  ListDialog(const ListDialog&) = delete;
  ListDialog& operator=(const ListDialog&) = delete;

  // Slot 0: runs the dialog; 1 for OK, 0 for Cancel.
  virtual int RunModal(HWND parent);
  // Slot 1: empties both buffers.
  virtual void FreeBuffers();
  // Slot 2: the text for kPickerCaption, kPickerAvailableLabel, kPickerChosenLabel or
  // kPickerHelpContext; null for none.
  virtual const char* Text(int id);
  // Slots 3 and 4: the available items (an item value; -1 for none).
  virtual std::int32_t AvailableCount();
  virtual std::uint32_t AvailableAt(std::int32_t n);
  // Slot 5: the display text of an item value (null for none).
  virtual const char* ItemText(std::uint32_t value);
  // Slots 6 and 7: the items chosen beforehand.
  virtual std::int32_t ChosenCount();
  virtual std::uint32_t ChosenAt(std::int32_t n);
  // Slot 8: takes over the final chosen buffer (it may swap it out).
  virtual void TakeChosen(HugeBuf* chosen);

  std::int32_t availableSort = kListSortByText;
  std::int32_t reserved = 0;  // not used by the base class
  std::int32_t chosenSort = kListSortByText;
  std::int32_t templateLabel = kLabelPickerTemplate;
  HugeBuf available;
  HugeBuf chosen;
  std::uint16_t magic = 0;
  HWND dialog = nullptr;
};

// The dialog's procedure; WM_INITDIALOG's lParam is the ListDialog.
INT_PTR ListDialog_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The dialog's picker, or null.
ListDialog* ListDialog_Of(HWND dialog);

// Growable buffers of 32-bit entries, also for derived pickers' own buffers.
void ListDialog_InitBuffer(HugeBuf* buffer);
// REQUIRES: n < the buffer's entry count.
std::uint32_t* ListDialog_At(const HugeBuf* buffer, std::uint32_t n);
void DlgList_Destroy(HugeBuf* buffer);
// Orders of two entries: by value, and by the object's display texts.
int ListDialog_CompareValues(std::uint32_t a, std::uint32_t b);
int ListDialog_CompareTexts(ListDialog* object, std::uint32_t a, std::uint32_t b);
