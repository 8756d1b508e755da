/*
 * Carries a view's printer settings between its stored style items, the Windows DEVMODE and
 * DEVNAMES blocks and the page geometry kept in the view. Loading builds the two blocks from the
 * items; a context is then made from them, falling back to the default printer, and measured to
 * give paper, margins, body and overlaps. Storing comes last, because it saves margins the
 * measuring may have raised and joins pages by the unprintable edges found there. The blocks
 * belong to the caller, and functions that take a pointer to one may free and replace it. Failures
 * leave by ErrorLongJmp, so a caller holding blocks needs an ErrorFrame around these calls to free
 * them.
 */
#include "app/views/print/print_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/font_table.h"
#include "app/views/print/label_stock.h"
#include "app/views/print/print_job.h"
#include "app/views/print/view_page_geometry.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_window.h"
#include "platform/win/common_dialog.h"
#include "platform/win/common_dialog_print.h"
#include "platform/win/dc.h"
#include "platform/win/global_memory.h"
#include "platform/win/printer.h"
#include "platform/win/printer_spool.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"

namespace {

// View lengths count 2400 units to the inch, so the default overlap of 600 is a quarter of an
// inch.
constexpr std::int32_t kInch = 2400;
constexpr std::int32_t kDefaultOverlap = 600;
// A paper of the size the DEVMODE gives in dmPaperWidth and dmPaperLength.
constexpr short kDmPaperUser = 256;
// Bits of dmFields: each one marks a DEVMODE member as holding a value the driver should take.
constexpr DWORD kDmSource = 0x200, kDmQuality = 0x400, kDmColor = 0x800, kDmDuplex = 0x1000,
                kDmTrueType = 0x4000;

// Null for a view without an owner; the item readers then give 0 or an empty text, and the writers
// do nothing.
FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

std::uint32_t item(const ViewState* v, std::uint32_t n) { return Print_GetItem(v, n); }
float item_float(const ViewState* v, std::uint32_t n) {
  FamilyFile* file = file_of(v);
  return file != nullptr ? Style_GetFloat(file, v->styleSet, 0, 0, Print_Key(n)) : 0.0f;
}
void set_item(const ViewState* v, std::uint32_t n, std::uint32_t value) {
  Print_SetItem(v, n, value);
}
// The float's bits are stored unchanged through a 32-bit word; a plain cast would turn 0.75 inch
// into 0.
void set_item_float(const ViewState* v, std::uint32_t n, float value) {
  FamilyFile* file = file_of(v);
  if (file == nullptr) return;
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  Style_StoreValue(file, v->styleSet, 0, 0, Print_Key(n), bits, 0);
}
// The buffer must hold kPrintNameMax + 1 bytes. It is emptied first, so a view without a file
// reads as having no name.
void read_text(const ViewState* v, std::uint32_t n, char* out) {
  out[0] = '\0';
  FamilyFile* file = file_of(v);
  if (file != nullptr)
    Style_GetString(file, v->styleSet, 0, 0, Print_Key(n), out, kPrintNameMax + 1);
}

// The DEVMODE of a block (copied, bounded by the block).
bool read_mode(HGLOBAL block, DEVMODE* out) {
  *out = DEVMODE{};
  // The output was zeroed above, so callers that ignore the result work with an empty mode with no
  // fields marked.
  if (block == nullptr) return false;
  const void* bytes = GlobalLock(block);
  if (bytes == nullptr) return false;
  // A block shorter than the structure leaves the remaining members zero.
  std::memcpy(out, bytes, std::min(GlobalSize(block), sizeof(DEVMODE)));
  GlobalUnlock(block);
  // The name may fill its whole field without a terminator, so the last byte is forced to zero
  // before it is used as a string.
  out->dmDeviceName[CCHDEVICENAME - 1] = '\0';
  return true;
}
bool write_mode(HGLOBAL* block, const DEVMODE& mode) {
  // A block that is missing or too small is replaced. The new one is allocated before the old is
  // freed, so on failure the caller still holds its old block.
  if (*block == nullptr || GlobalSize(*block) < sizeof(DEVMODE)) {
    HGLOBAL fresh = GlobalAlloc(GHND, sizeof(DEVMODE));
    if (fresh == nullptr) return false;
    Print_FreeBlock(block);
    *block = fresh;
  }
  std::memcpy(GlobalLock(*block), &mode, sizeof mode);
  GlobalUnlock(*block);
  return true;
}

// A name too long for the field leaves it empty instead of cut short, since a shortened name would
// no longer be the printer's own.
void set_device_name(DEVMODE* mode, const char* name) {
  std::memset(mode->dmDeviceName, 0, sizeof mode->dmDeviceName);
  if (name != nullptr && std::strlen(name) <= kPrintDeviceNameMax) {
    std::memcpy(mode->dmDeviceName, name, std::strlen(name));
  }
}

bool in_book(const ViewState* v) { return v->bookLayout != 0; }

// A printer error: inside a book it unwinds without a message (the book reports once).
[[noreturn]] void raise(const ViewState* v, ErrorCode code) {
  if (in_book(v)) {
    ErrorSet(code);
    ErrorLongJmp(code);
  }
  Error(code, 0);
  ErrorLongJmp(code);
}

// The margins in the order the inches are kept: top, left, bottom, right.
std::int32_t* margin_at(ViewState* v, int i) {
  // The same index serves marginInches, the stored items from kPrintItemMarginTop on and the edge
  // array of Print_ComputeGeometry; changing the order here means changing it in all of them.
  switch (i) {
    case 0:
      return &v->margins.top;
    case 1:
      return &v->margins.left;
    case 2:
      return &v->margins.bottom;
    default:
      return &v->margins.right;
  }
}

}  // namespace

// A view without a file reads 0, which Print_LoadSettings treats for the DEVMODE fields like a
// value that was never stored.
std::uint32_t Print_GetItem(const ViewState* v, std::uint32_t n) {
  FamilyFile* file = file_of(v);
  return file != nullptr ? Style_GetValue(file, v->styleSet, 0, 0, Print_Key(n)) : 0;
}

void Print_SetItem(const ViewState* v, std::uint32_t n, std::uint32_t value) {
  FamilyFile* file = file_of(v);
  if (file != nullptr) Style_SetValue(file, v->styleSet, 0, 0, Print_Key(n), value, 0);
}

// The handle is cleared after freeing, so cleaning up twice along an error path does no harm. Null
// is accepted.
void Print_FreeBlock(HGLOBAL* block) {
  if (*block != nullptr) GlobalFree(*block);
  *block = nullptr;
}

float Print_InchesFromUnits(std::int32_t units) { return static_cast<float>(units) / kInch; }
std::int32_t Print_UnitsFromInches(float inches) { return View_UnitsFromInches(inches); }
std::int32_t Print_PageWidthTwips(const ViewState* v) {
  // There are 1440 twips to the inch: a width of 18000 units (7.5 inches) gives 10800. The product
  // is taken in 64 bits because it can outgrow 32.
  return static_cast<std::int32_t>(std::int64_t{v->setupWidth} * 1440 / kInch);
}

// Lays out a DEVNAMES header followed by the three texts, each with its terminator; a null text
// becomes an empty one. The caller owns the block; null means that it could not be made.
HGLOBAL Print_MakeNames(const char* driver, const char* device, const char* port, bool isDefault) {
  const char* texts[3] = {driver != nullptr ? driver : "", device != nullptr ? device : "",
                          port != nullptr ? port : ""};
  std::size_t size = sizeof(DEVNAMES);
  for (const char* t : texts) size += std::strlen(t) + 1;
  // The offsets are 16-bit words, so a larger block could not be described.
  if (size > 0xFFFF) return nullptr;
  HGLOBAL block = GlobalAlloc(GHND, size);
  if (block == nullptr) return nullptr;
  auto* bytes = static_cast<char*>(GlobalLock(block));
  DEVNAMES names{};
  WORD* offsets[3] = {&names.wDriverOffset, &names.wDeviceOffset, &names.wOutputOffset};
  std::size_t at = sizeof(DEVNAMES);
  // Offsets count from the start of the block. With the 8-byte header, a driver name of 8 letters
  // goes to 8 and the device name to 17, after the terminator.
  for (int i = 0; i < 3; ++i) {
    *offsets[i] = static_cast<WORD>(at);
    std::memcpy(bytes + at, texts[i], std::strlen(texts[i]) + 1);
    at += std::strlen(texts[i]) + 1;
  }
  names.wDefault = isDefault ? DN_DEFAULTPRN : 0;
  std::memcpy(bytes, &names, sizeof names);
  GlobalUnlock(block);
  return block;
}

// Copies the names out, so the block may be freed afterwards. False means that at least one name
// could not be read; the readable ones are filled in all the same.
bool Print_ReadNames(HGLOBAL block, PrintNames* out) {
  *out = PrintNames{};
  if (block == nullptr) return false;
  const std::size_t size = GlobalSize(block);
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  // GlobalLock may have succeeded on a block too small for the header, so that lock is released
  // before leaving.
  if (bytes == nullptr || size < sizeof(DEVNAMES)) {
    if (bytes != nullptr) GlobalUnlock(block);
    return false;
  }
  DEVNAMES names;
  std::memcpy(&names, bytes, sizeof names);
  const WORD offsets[3] = {names.wDriverOffset, names.wDeviceOffset, names.wOutputOffset};
  char* targets[3] = {out->driver, out->device, out->port};
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    // An offset pointing into the header or past the block leaves its name empty, and reading goes
    // on with the next.
    if (offsets[i] < sizeof(DEVNAMES) || offsets[i] >= size) {
      ok = false;
      continue;
    }
    // The scan stops at the end of the block even without a terminator, and a longer name is cut
    // to kPrintNameMax characters.
    const std::size_t n = std::min(strnlen(bytes + offsets[i], size - offsets[i]), kPrintNameMax);
    std::memcpy(targets[i], bytes + offsets[i], n);
    targets[i][n] = '\0';
  }
  out->isDefault = (names.wDefault & DN_DEFAULTPRN) != 0;
  GlobalUnlock(block);
  return ok;
}

// Fills the view from its stored items and builds whichever blocks the caller asks for; a null
// pointer skips that block. When memory runs out it jumps, and the blocks made so far stay with
// the caller.
void Print_LoadSettings(ViewState* v, HGLOBAL* devMode, HGLOBAL* devNames) {
  // Has to come before the DEVMODE is built: Printer_GetDevMode finds the label stock, and with it
  // the paper, by this word.
  if (v->kind == kViewKindLabelsAndCards) v->labelsPrintWord = item(v, kPrintItemLabelStock);
  v->printWord = static_cast<std::int32_t>(item(v, kPrintItemBrightness));

  char device[kPrintNameMax + 1];
  read_text(v, kPrintItemDevice, device);
  // A name longer than the device field came from elsewhere: the default printer serves.
  const bool usable_device = device[0] != '\0' && std::strlen(device) <= kPrintDeviceNameMax;
  if (!usable_device) device[0] = '\0';
  // The names come before the mode because the paper lookup for labels asks the printer named in
  // them.
  if (devNames != nullptr) {
    Print_FreeBlock(devNames);
    char driver[kPrintNameMax + 1];
    char port[kPrintNameMax + 1];
    read_text(v, kPrintItemDriver, driver);
    read_text(v, kPrintItemPort, port);
    // Without a usable device name the block is flagged as default, which makes Printer_CreateDC
    // ask for the current default printer.
    const bool use_default = item(v, kPrintItemUseDefault) != 0 || !usable_device;
    *devNames = Print_MakeNames(driver, device, port, use_default);
    if (*devNames == nullptr) ErrorLongJmp(kErrHeapExhausted);
  }
  if (devMode != nullptr) {
    DEVMODE mode{};
    set_device_name(&mode, device);
    mode.dmSize = sizeof(DEVMODE);
    mode.dmSpecVersion = 0x400;
    // All supported fields start out marked; the reads below clear the mark of those stored as 0.
    mode.dmFields = kPrintDevModeFields;
    // A value never stored (0) leaves the field to the driver.
    const auto take = [&](std::uint32_t n, short* field, DWORD bit) {
      *field = static_cast<short>(item(v, n));
      if (*field == 0) mode.dmFields &= ~bit;
    };
    take(kPrintItemOrientation, &mode.dmOrientation, DM_ORIENTATION);
    take(kPrintItemSource, &mode.dmDefaultSource, kDmSource);
    take(kPrintItemQuality, &mode.dmPrintQuality, kDmQuality);
    take(kPrintItemColor, &mode.dmColor, kDmColor);
    take(kPrintItemDuplex, &mode.dmDuplex, kDmDuplex);
    take(kPrintItemTrueType, &mode.dmTTOption, kDmTrueType);
    take(kPrintItemScale, &mode.dmScale, DM_SCALE);
    // Labels take their paper from the chosen stock, not from the stored paper item. Without names
    // there is no printer to ask, and the stored item serves.
    if (v->kind == kViewKindLabelsAndCards && devNames != nullptr) {
      Printer_GetDevMode(v, &mode, *devNames);
    } else {
      take(kPrintItemPaper, &mode.dmPaperSize, DM_PAPERSIZE);
    }
    if (!write_mode(devMode, mode)) ErrorLongJmp(kErrHeapExhausted);
  }
  if (v->kind != kViewKindLabelsAndCards) {
    // The stored wish to join pages counts only where the view's print options allow it.
    v->joinPages = v->printOptions[2] != 0 && item(v, kPrintItemJoinPages) != 0 ? 1 : 0;
    v->multiPage = item(v, kPrintItemMultiPage) != 0 ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
      // Inches are what is stored, and the units follow from them: 0.5 inch gives 1200.
      // Print_ComputeGeometry later raises a margin that lies inside the printer's unprintable
      // edge.
      v->marginInches[i] = item_float(v, kPrintItemMarginTop + static_cast<std::uint32_t>(i));
      *margin_at(v, i) = Print_UnitsFromInches(v->marginInches[i]);
    }
  }
}

// The counterpart of Print_LoadSettings. Run it after the geometry is computed: the joining below
// reads the unprintable edges, and the margins are saved as the geometry left them.
void Print_StoreSettings(ViewState* v, HGLOBAL devMode, HGLOBAL devNames) {
  DEVMODE mode;
  const bool have_mode = read_mode(devMode, &mode);
  if (have_mode) {
    const struct {
      DWORD bit;
      std::uint32_t n;
      short value;
    } fields[] = {{DM_ORIENTATION, kPrintItemOrientation, mode.dmOrientation},
                  {DM_PAPERSIZE, kPrintItemPaper, mode.dmPaperSize},
                  {kDmSource, kPrintItemSource, mode.dmDefaultSource},
                  {kDmQuality, kPrintItemQuality, mode.dmPrintQuality},
                  {kDmColor, kPrintItemColor, mode.dmColor},
                  {kDmDuplex, kPrintItemDuplex, mode.dmDuplex},
                  {kDmTrueType, kPrintItemTrueType, mode.dmTTOption},
                  {DM_SCALE, kPrintItemScale, mode.dmScale}};
    for (const auto& f : fields) {
      // A field the mode does not mark keeps its stored value.
      if ((mode.dmFields & f.bit) != 0) {
        // The sign is extended, so a negative quality such as -4 is stored as 0xFFFFFFFC and comes
        // back as -4 when loading cuts it to a short.
        set_item(v, f.n, static_cast<std::uint32_t>(static_cast<std::int32_t>(f.value)));
      }
    }
    // A later item of a book prints into the book's shared context: from its first page on, the
    // context takes this item's paper and orientation.
    if (HDC shared = Print_BookContext(v); shared != nullptr) ResetDC(shared, &mode);
  }
  PrintNames names;
  // Names are stored only when all three could be read, so a damaged block does not overwrite a
  // good printer.
  if (Print_ReadNames(devNames, &names)) {
    FamilyFile* file = file_of(v);
    set_item(v, kPrintItemUseDefault, names.isDefault ? 1 : 0);
    if (file != nullptr) {
      Style_SetString(file, v->styleSet, 0, 0, Print_Key(kPrintItemDriver), names.driver);
      Style_SetString(file, v->styleSet, 0, 0, Print_Key(kPrintItemDevice), names.device);
      Style_SetString(file, v->styleSet, 0, 0, Print_Key(kPrintItemPort), names.port);
    }
  }
  if (v->kind == kViewKindLabelsAndCards) {
    set_item(v, kPrintItemLabelStock, v->labelsPrintWord);
  } else {
    // Joining is worked out afresh here. Sheets join across in landscape and down in portrait, and
    // only when the printer leaves no unprintable strip on the two edges that meet.
    v->joinAcross = v->joinDown = 0;
    const short orientation = have_mode ? mode.dmOrientation : DMORIENT_PORTRAIT;
    bool joined = false;
    if (v->joinPages != 0 && v->pageModeAcross == 0 && v->unprintable.left == 0 &&
        v->unprintable.right == 0 && orientation == DMORIENT_LANDSCAPE) {
      // Joined sheets meet edge to edge, so the overlap the geometry gave this direction is
      // dropped.
      v->overlapX = 0;
      v->joinAcross = 1;
      joined = true;
    }
    if (v->joinPages != 0 && v->pageMode == 0 && v->unprintable.top == 0 &&
        v->unprintable.bottom == 0 && orientation == DMORIENT_PORTRAIT) {
      v->overlapY = 0;
      v->joinDown = 1;
      joined = true;
    }
    // When neither direction qualified, the switch goes off in the view and, through the next
    // line, in the stored settings.
    if (!joined) v->joinPages = 0;
    set_item(v, kPrintItemJoinPages, v->joinPages);
    set_item(v, kPrintItemMultiPage, v->multiPage);
    for (int i = 0; i < 4; ++i) {
      set_item_float(v, kPrintItemMarginTop + static_cast<std::uint32_t>(i), v->marginInches[i]);
    }
  }
  set_item(v, kPrintItemBrightness, static_cast<std::uint32_t>(v->printWord));
}

// Lets the driver complete the stored mode, which may hold just a few fields. It raises
// kErrPrinterOpen both when the printer cannot be opened and when the driver refuses, which
// Printer_CreateDC relies on to change printers.
void Printer_MergeDevModeFromNames(ViewState* v, HGLOBAL* devMode, HGLOBAL* devNames) {
  PrintNames names;
  Print_ReadNames(*devNames, &names);
  HANDLE printer = nullptr;
  if (!OpenPrinter(names.device, &printer, nullptr)) raise(v, kErrPrinterOpen);
  DEVMODE stored;
  read_mode(*devMode, &stored);
  DEVMODE merged{};
  DEVMODE in = stored;
  // The driver's settings with the stored fields laid over them.
  const LONG result = DocumentProperties(v->hwnd, printer, names.device, &merged, &in,
                                         DM_IN_BUFFER | DM_OUT_BUFFER);
  ClosePrinter(printer);
  if (result < 0) raise(v, kErrPrinterOpen);
  // Fields marked in the stored mode stay marked even if the driver left them out, so
  // Print_StoreSettings goes on saving them.
  merged.dmFields |= stored.dmFields;
  if (!write_mode(devMode, merged)) ErrorLongJmp(kErrHeapExhausted);
}

// Replaces the caller's blocks with those of the default printer and hands over their ownership.
// Either pointer may be null.
void Printer_Choose(ViewState* v, HGLOBAL* devMode, HGLOBAL* devNames) {
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = v->hwnd;
  // With this flag PrintDlg shows no dialog and just returns the default printer's blocks; it
  // requires both handles to be null on entry, as the zeroed structure leaves them.
  pd.Flags = PD_RETURNDEFAULT;
  if (v->bookPrint.bookToFile != 0) pd.Flags |= PD_PRINTTOFILE;
  if (!PrintDlg(&pd)) raise(v, kErrPrinterDefault);
  if (devMode != nullptr) {
    Print_FreeBlock(devMode);
    *devMode = pd.hDevMode;
  } else if (pd.hDevMode != nullptr) {
    // A block the caller did not ask for is freed here, since PrintDlg allocates both.
    GlobalFree(pd.hDevMode);
  }
  if (devNames != nullptr) {
    Print_FreeBlock(devNames);
    *devNames = pd.hDevNames;
  } else if (pd.hDevNames != nullptr) {
    GlobalFree(pd.hDevNames);
  }
}

namespace {

// Null when the names are incomplete, the device is empty or the driver makes no context. An
// information context (wantDC false) can be measured but not drawn on.
HDC make_context(HGLOBAL devMode, HGLOBAL devNames, bool wantDC) {
  PrintNames names;
  if (!Print_ReadNames(devNames, &names) || names.device[0] == '\0') return nullptr;
  DEVMODE mode;
  read_mode(devMode, &mode);
  // A context of the file printer writes where the job says, never to a file named by the port.
  const char* port = std::strcmp(names.port, "FILE:") == 0 ? nullptr : names.port;
  return wantDC ? CreateDC(names.driver, names.device, port, &mode)
                : CreateIC(names.driver, names.device, port, &mode);
}

}  // namespace

// Makes a context in three stages: settle which printer is meant, let its driver complete the
// mode, then create. The blocks are updated on the way, so afterwards they describe the printer
// really used, and storing them makes that choice last.
HDC Printer_CreateDC(ViewState* v, HGLOBAL* devMode, HGLOBAL* devNames, bool wantDC) {
  PrintNames stored;
  Print_ReadNames(*devNames, &stored);
  // The default printer is looked up on each call, because the user may have changed it since the
  // settings were stored. If it is still the stored one, the stored blocks remain.
  if (stored.isDefault || stored.device[0] == '\0') {
    HGLOBAL mode = nullptr;
    HGLOBAL names = nullptr;
    Printer_Choose(v, &mode, &names);
    PrintNames chosen;
    Print_ReadNames(names, &chosen);
    if (stored.device[0] == '\0') {
      // No printer was ever stored: the default printer with the stored fields laid over it.
      DEVMODE was;
      read_mode(*devMode, &was);
      Print_FreeBlock(devNames);
      *devNames = names;
      GlobalFree(mode);
      if (*devMode == nullptr) write_mode(devMode, was);
    } else if (std::strcmp(chosen.device, stored.device) != 0 ||
               std::strcmp(chosen.driver, stored.driver) != 0 ||
               std::strcmp(chosen.port, stored.port) != 0) {
      // A new default printer: its settings, in the stored orientation.
      DEVMODE was;
      read_mode(*devMode, &was);
      DEVMODE now;
      read_mode(mode, &now);
      // Paper, source and the other fields belong to the old printer and are dropped; the
      // orientation is kept only if it had been set.
      if ((was.dmFields & DM_ORIENTATION) != 0) {
        now.dmOrientation = was.dmOrientation;
        now.dmFields |= DM_ORIENTATION;
      }
      write_mode(&mode, now);
      Print_FreeBlock(devMode);
      Print_FreeBlock(devNames);
      *devMode = mode;
      *devNames = names;
    } else {
      GlobalFree(mode);
      GlobalFree(names);
    }
  }
  // The branches above may have replaced the names, so they are read again; the device name inside
  // the mode must agree with them.
  Print_ReadNames(*devNames, &stored);
  DEVMODE mode;
  read_mode(*devMode, &mode);
  set_device_name(&mode, stored.device);
  write_mode(devMode, mode);
  {
    // The merge reports failure by jumping. Its own frame catches that here, so a printer that
    // cannot be opened can be exchanged for the default one.
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { Printer_MergeDevModeFromNames(v, devMode, devNames); });
    if (code == kErrPrinterOpen && !stored.isDefault) {
      // The stored printer is gone: from now on the view follows the default printer.
      ErrorClear();
      PrintNames names;
      Print_ReadNames(*devNames, &names);
      HGLOBAL flagged = Print_MakeNames(names.driver, names.device, names.port, true);
      if (flagged != nullptr) {
        Print_FreeBlock(devNames);
        *devNames = flagged;
      }
      // With the default flag set, the repeated call takes the default-printer branch at the top;
      // an open failure under that flag is passed on instead of tried again.
      return Printer_CreateDC(v, devMode, devNames, wantDC);
    }
    if (code != 0) ErrorLongJmp(code);
  }
  HDC hdc = make_context(*devMode, *devNames, wantDC);
  if (hdc != nullptr) return hdc;
  // The driver refused these settings, so they are discarded and the default printer is tried once
  // with its own.
  Print_FreeBlock(devMode);
  Print_FreeBlock(devNames);
  Printer_Choose(v, devMode, devNames);
  hdc = make_context(*devMode, *devNames, wantDC);
  if (hdc == nullptr) raise(v, kErrPrinterContext);
  return hdc;
}

// Sets only the paper fields of the mode. Returns 0 when the stock's paper was set and 1 when the
// printer offers none of the candidates and Letter stands in. The view's labelsPrintWord must
// already be loaded.
int Printer_GetDevMode(ViewState* v, DEVMODE* mode, HGLOBAL devNames) {
  // The paper of the chosen stock: letter sheets and A4 sheets by the printer's list, continuous
  // forms and other sizes as the stock's own size.
  const LabelStock& stock = LabelStock_Entry(LabelStock_Find(v->labelsPrintWord));
  const int paper = LabelStock_Paper(stock);
  mode->dmFields |= DM_PAPERSIZE;
  if (paper == 0) {
    mode->dmPaperSize = kDmPaperUser;
    // Thousandths of an inch to tenths of a millimetre.
    mode->dmPaperWidth = static_cast<short>(std::int64_t{stock.pageWidth} * 254 / 1000);
    // A height of 11000 thousandths (11 inches) gives 11000 * 254 / 1000 = 2794, that is 279.4 mm.
    mode->dmPaperLength = static_cast<short>(std::int64_t{stock.pageHeight} * 254 / 1000);
    mode->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    return 0;
  }
  // A standard paper: a size left from another paper must not override it.
  mode->dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
  // Listed in order of preference: the first one the printer offers is taken.
  const std::vector<short> candidates = paper == DMPAPER_A4
                                            ? std::vector<short>{DMPAPER_A4, 10}
                                            : std::vector<short>{DMPAPER_LETTER, 2, 18};
  PrintNames names;
  Print_ReadNames(devNames, &names);
  // Called without a buffer, DeviceCapabilities returns just the number of papers; the second call
  // fills an array of that size. A failure gives a negative count and leads to the Letter
  // fallback.
  const int count = DeviceCapabilities(names.device, names.port, DC_PAPERS, nullptr, nullptr);
  if (count > 0) {
    std::vector<WORD> papers(static_cast<std::size_t>(count));
    DeviceCapabilities(names.device, names.port, DC_PAPERS, reinterpret_cast<LPSTR>(papers.data()),
                       nullptr);
    for (short c : candidates) {
      if (std::find(papers.begin(), papers.end(), static_cast<WORD>(c)) != papers.end()) {
        mode->dmPaperSize = c;
        return 0;
      }
    }
  }
  mode->dmPaperSize = DMPAPER_LETTER;
  return 1;
}

// Gathers the raw measures in device pixels, so Print_ComputeGeometry can work from plain numbers
// without a context.
PrintDeviceCaps Print_DeviceCaps(HDC hdc) {
  PrintDeviceCaps caps;
  caps.dpiX = GetDeviceCaps(hdc, LOGPIXELSX);
  caps.dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
  int asked = GETPHYSPAGESIZE;
  POINT p{};
  // An escape is first asked for through QUERYESCSUPPORT, as a driver need not implement it;
  // hasPaperSize is set only after a real answer.
  if (Escape(hdc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), nullptr) != 0 &&
      Escape(hdc, GETPHYSPAGESIZE, 0, nullptr, &p) > 0) {
    caps.hasPaperSize = true;
    caps.paperX = p.x;
    caps.paperY = p.y;
  }
  caps.resX = GetDeviceCaps(hdc, HORZRES);
  caps.resY = GetDeviceCaps(hdc, VERTRES);
  asked = GETPRINTINGOFFSET;
  if (Escape(hdc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), nullptr) != 0 &&
      Escape(hdc, GETPRINTINGOFFSET, 0, nullptr, &p) > 0) {
    caps.hasOffset = true;
    caps.offsetX = p.x;
    caps.offsetY = p.y;
  } else {
    // Drivers without the offset escape give the same corner through GetDeviceCaps.
    caps.hasPaperMetrics = true;
    caps.offsetX = GetDeviceCaps(hdc, PHYSICALOFFSETX);
    caps.offsetY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
  }
  return caps;
}

// Turns pixels into view units and settles margins, body and overlaps. Messages appear only while
// *warn is true; it is cleared after the raised-margins message, and the caller sees that. The
// record of warnings may be null.
void Print_ComputeGeometry(ViewState* v, const PrintDeviceCaps& caps, bool* warn,
                           PrintGeometryWarnings* given) {
  PrintGeometryWarnings local;
  if (given == nullptr) given = &local;
  // A missing resolution counts as 2400 dots per inch: one pixel is then one unit, and the
  // divisions below cannot meet a zero.
  const std::int64_t dpi_x = caps.dpiX < 1 ? kInch : caps.dpiX;
  const std::int64_t dpi_y = caps.dpiY < 1 ? kInch : caps.dpiY;
  std::int64_t paper_x = caps.hasPaperSize ? caps.paperX : 0;
  std::int64_t paper_y = caps.hasPaperSize ? caps.paperY : 0;
  // One inch is as many pixels as the resolution, so this keeps the paper at least an inch each
  // way, which the margin arithmetic below depends on.
  if (paper_x < dpi_x || paper_y < dpi_y) {
    paper_x = std::max(paper_x, dpi_x);
    paper_y = std::max(paper_y, dpi_y);
    if (*warn) {
      MsgBox_Warning(v->hwnd, kWarnPaperRaised);
      given->paperRaised = true;
    }
  }
  std::int64_t body_x = caps.resX < 1 ? paper_x : caps.resX;
  std::int64_t body_y = caps.resY < 1 ? paper_y : caps.resY;
  std::int64_t left = 0, top = 0;
  if (caps.hasOffset || caps.hasPaperMetrics) {
    left = std::max(0, caps.offsetX);
    top = std::max(0, caps.offsetY);
  }
  // The printable area cannot reach past the paper. What is left beyond it becomes the right edge:
  // at 600 dpi, a 5100-pixel paper with offset 150 and 4800 printable leaves 150 pixels, or 600
  // units.
  body_x = std::min(body_x, paper_x - left);
  body_y = std::min(body_y, paper_y - top);
  std::int64_t right = paper_x - body_x - left;
  std::int64_t bottom = paper_y - body_y - top;
  if (right < 0) left = right = 0;
  if (bottom < 0) top = bottom = 0;

  const auto units = [](std::int64_t d, std::int64_t dpi) {
    return static_cast<std::int32_t>(d * kInch / dpi);
  };
  // Unprintable edges round up, so a margin set to one does not fall inside the strip: 10 pixels
  // at 203 dpi are 118.2 units and become 119.
  const auto units_up = [](std::int64_t d, std::int64_t dpi) {
    return static_cast<std::int32_t>((d * kInch + dpi - 1) / dpi);
  };
  v->paperWidth = static_cast<std::uint32_t>(units(paper_x, dpi_x));
  v->paperHeight = static_cast<std::uint32_t>(units(paper_y, dpi_y));
  v->bodyWidth = static_cast<std::uint32_t>(units(body_x, dpi_x));
  v->bodyHeight = static_cast<std::uint32_t>(units(body_y, dpi_y));
  v->unprintable = {units_up(left, dpi_x), units_up(top, dpi_y), units_up(right, dpi_x),
                    units_up(bottom, dpi_y)};

  // In the order of margin_at (top, left, bottom, right), so one index addresses both.
  const std::int32_t edge[4] = {v->unprintable.top, v->unprintable.left, v->unprintable.bottom,
                                v->unprintable.right};
  // Labels have no margins of their own: they take the printer's edges, or zero when the option
  // says so.
  if (v->kind == kViewKindLabelsAndCards) {
    if (Ini_GetBool("Options", "LabelsNoMargins", 0) != 0) v->unprintable = {};
    v->margins = v->unprintable;
  } else {
    bool raised = false;
    for (int i = 0; i < 4; ++i) {
      // A margin smaller than the printer's edge is raised to it, and its inches follow, so that
      // the raised value is what gets stored.
      if (*margin_at(v, i) < edge[i]) {
        *margin_at(v, i) = edge[i];
        v->marginInches[i] = Print_InchesFromUnits(edge[i]);
        raised = true;
      }
    }
    // Clearing the flag keeps the reduced-margins message below from following this one.
    if (raised && *warn) {
      MsgBox_Warning(v->hwnd, kWarnMarginsRaised);
      given->marginsRaised = true;
      *warn = false;
    }
  }
  // At least an inch of body each way: the margins give way.
  bool reduced = false;
  // On a paper of 20400 units, two margins of 9600 leave 1200, so each becomes (20400 - 2400) / 2
  // = 9000 and the body 2400. A margin does not drop below the printer's edge, so wide edges can
  // still leave less than an inch.
  const auto keep_an_inch = [&](std::uint32_t paper, int a, int b) {
    const std::int64_t body = std::int64_t{paper} - *margin_at(v, a) - *margin_at(v, b);
    if (body >= kInch) return body;
    const std::int32_t each = (static_cast<std::int32_t>(paper) - kInch) / 2;
    *margin_at(v, a) = std::max(each, edge[a]);
    *margin_at(v, b) = std::max(each, edge[b]);
    v->marginInches[a] = Print_InchesFromUnits(*margin_at(v, a));
    v->marginInches[b] = Print_InchesFromUnits(*margin_at(v, b));
    reduced = true;
    return std::int64_t{paper} - *margin_at(v, a) - *margin_at(v, b);
  };
  // Indexes 1 and 3 are left and right, 0 and 2 below are top and bottom. The floor of 1 keeps the
  // unsigned size from being zero or wrapping round.
  v->bodyWidth =
      static_cast<std::uint32_t>(std::max<std::int64_t>(1, keep_an_inch(v->paperWidth, 1, 3)));
  v->bodyHeight =
      static_cast<std::uint32_t>(std::max<std::int64_t>(1, keep_an_inch(v->paperHeight, 0, 2)));
  if (reduced && *warn) {
    MsgBox_Warning(v->hwnd, kWarnMarginsReduced);
    given->marginsReduced = true;
  }
  // Pages overlap only in a view spread over several pages whose page mode in that direction is 0;
  // a negative setting counts as none.
  v->overlapX = v->multiPage != 0 && v->pageModeAcross == 0
                    ? static_cast<std::uint32_t>(
                          std::max<long>(0, Ini_GetInt("Options", "ViewOverlapX", kDefaultOverlap)))
                    : 0;
  v->overlapY = v->multiPage != 0 && v->pageMode == 0
                    ? static_cast<std::uint32_t>(
                          std::max<long>(0, Ini_GetInt("Options", "ViewOverlapY", kDefaultOverlap)))
                    : 0;
  v->setupWidth = v->bodyWidth;
  v->setupHeight = v->bodyHeight;
}

// Ties the view to a printer context and measures it; the view's earlier printer context is
// released first. Returns the body width in units. The flag is passed by value, so clearing it
// does not reach the caller.
std::int32_t Print_PageGeometry(ViewState* v, HDC hdc, bool warn) {
  View_FreePrinter(v);
  v->printDC = G32_AllocateDC(hdc);
  View_SetMapMode(v->printDC, 10000);
  Print_ComputeGeometry(v, Print_DeviceCaps(hdc), &warn, nullptr);
  return static_cast<std::int32_t>(v->bodyWidth);
}

// Runs the whole sequence for a view: load, context, geometry and, if asked, store. The blocks
// live outside the frame so that they are freed on success and failure alike, before the error is
// passed on.
void Print_SetupGeometry(ViewState* v, bool storeBack) {
  HGLOBAL mode = nullptr;
  HGLOBAL names = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Print_LoadSettings(v, &mode, &names);
    // Measuring needs no more than an information context, so no printing context is requested.
    HDC ic = Printer_CreateDC(v, &mode, &names, false);
    Print_PageGeometry(v, ic, false);
    if (storeBack) {
      Print_StoreSettings(v, mode, names);
      if (file_of(v) != nullptr) Undo_Begin(file_of(v), 0);
    }
  });
  Print_FreeBlock(&mode);
  Print_FreeBlock(&names);
  if (code != 0) ErrorLongJmp(code);
}

// A failure in the geometry jumps past the rebuild, so the view is laid out again only with
// complete measures.
void Print_Setup(ViewState* v, bool storeBack) {
  Print_SetupGeometry(v, storeBack);
  View_Rebuild(v);
}
