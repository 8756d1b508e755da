// The scrapbook's settings dialogs: the printed page's layout (five built-in layouts and a custom
// grid of pictures across and down), the custom grid itself, which items are printed (all, or by
// category and type), and the slide show's interval. The format and options dialogs are the
// ones the view settings dispatch opens for style set 13; each stores only on OK, in an undo step
// of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "app/names/style_set.h"
#include "app/scrapbook/view/scrap_layout.h"
#include "platform/win/types.h"

struct FamilyFile;
struct ViewDlgRec;

// Stored settings of style set 13.
constexpr std::uint32_t kScrapKeyLayout = 0x40800;
constexpr std::uint32_t kScrapKeyAcross = 0x41000;
constexpr std::uint32_t kScrapKeyDown = 0x41800;
constexpr std::uint32_t kScrapKeySlots = 0x42000;
constexpr std::uint32_t kScrapKeySlotCount = 0x42800;
constexpr std::uint32_t kScrapKeyPrinted = 0x43800;
constexpr std::uint32_t kScrapKeyCategory = 0x44000;
constexpr std::uint32_t kScrapKeyTypeFilter = 0x44800;
constexpr std::uint32_t kScrapKeyInterval = 0x48800;

// Controls.
constexpr int kFmtFirstLayout = 101;  // 101-105 built-in, 106 custom
constexpr int kFmtCustom = 106;
constexpr int kFmtEdit = 201;
constexpr int kCustomAcross = 301;
constexpr int kCustomDown = 302;
constexpr int kOptAll = 103;
constexpr int kOptByCategory = 104;
constexpr int kOptCategory = 105;
constexpr int kOptType = 106;
constexpr int kPlayInterval = 101;

// The format dialog's request: the dispatch's record and the dialog's own values.
struct ScrapFormatRequest {
  ViewDlgRec* common;
  std::uint32_t changed;
  std::uint16_t across;
  std::uint16_t down;
  std::uint16_t button;
  std::uint16_t start_button;
};

int ScrapFormat_Dialog(HWND parent, ViewDlgRec* record, int kind);
int ScrapOptions_Dialog(HWND parent, ViewDlgRec* record, int kind);
// 1 when the interval was stored.
int PlayScrapbook_Box(HWND owner, FamilyFile* file, StyleSet set, int style_set);
// Stores the printed page's slots (little-endian, four 16-bit values each) and a slot count,
// which is the slots' number unless a caller stores another on purpose.
void Scrap_StoreSlots(FamilyFile* file, StyleSet set, const std::vector<ScrapSlot>& slots,
                      std::uint32_t count);
// Registers the two dialogs with the view settings dispatch for style set 13.
void ScrapDialogs_Register();
