// The text format dialog ("GVXDlgSetText"): the font, size, style, underline, colour and
// alignment of the texts a view or window draws. Every chart and report view opens it with its
// text-font command (311), the notes page for the printed note, and the book layout when a tree
// does not fit its page. The user picks one or more items; the dialog shows what they share and
// writes what the user changed back into the settings set, as the selection moves and on OK,
// inside one undoable step (26) that Cancel takes back whole.
//
// Keys: item n (a view item from 1, or a built-in text 2031-2047) keeps its font under
// n | 0x2800 (a font record whose height is the size in points), its colour under n | 0x3000
// and its alignment (0, 1 or 2) under n | 0xB800.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/style_set.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FamilyFile;

constexpr std::uint32_t kTextItemFont = 5;    // item of n | 0x2800
constexpr std::uint32_t kTextItemColor = 6;   // item of n | 0x3000
constexpr std::uint32_t kTextItemAlign = 23;  // item of n | 0xB800
constexpr int kUndoOpTextFormat = 26;

// The controls a configuration locks.
constexpr unsigned kTextLockColor = 1;
constexpr unsigned kTextLockAlign = 2;
constexpr unsigned kTextLockSize = 4;
constexpr unsigned kTextLockUnderline = 8;

// Template control ids.
constexpr int kTextFmtFace = 1001;
constexpr int kTextFmtSize = 1002;
constexpr int kTextFmtStyle = 1003;
constexpr int kTextFmtColor = 1004;
constexpr int kTextFmtAlign = 1005;
constexpr int kTextFmtUnderline = 1009;
constexpr int kTextFmtSample = 1010;
constexpr int kTextFmtItems = 1011;
constexpr int kTextFmtSizeLabel = 1012;
constexpr int kTextFmtColorLabel = 1013;
constexpr int kTextFmtAlignLabel = 1014;

// Messages of the "Sample" control: 1025 copies the font record lParam points to (null blanks
// the sample), 1026 stores the colour in lParam.
constexpr UINT kMsgSampleFont = 1025;
constexpr UINT kMsgSampleColor = 1026;

// Which settings a dialog reads and writes: the scope of its values (kind, id), (0, 0) for a
// view's own values. The notes page scopes its note's format by the note's attachment.
struct TextFormatScope {
  std::uint32_t kind = 0;
  std::uint32_t id = 0;
};

struct TextFixedItem {
  unsigned code;  // the FIELDCODE whose label names the row
  std::uint32_t id;
};

// What a style set offers.
struct TextFormatConfig {
  std::vector<TextFixedItem> fixed;
  unsigned locks = 0;
  bool trueTypeOnly = false;
  unsigned title = 0;      // string id, 0 for an empty title
  bool ownItems = false;   // the view's own items come first
  bool warnFirst = false;  // the notes set shows warning 2275 first
};
TextFormatConfig TextFormat_Config(FamilyFile* file, StyleSet settings, int style_set,
                                   int title_variant);

// One row of the items list: its text and its item number.
struct TextFormatRow {
  std::string text;
  std::uint32_t item;
};
std::vector<TextFormatRow> TextFormat_Rows(FamilyFile* file, StyleSet settings,
                                           const TextFormatConfig& config, TextFormatScope scope);

// The sizes offered for a face kind (font type bits of the enumeration).
std::vector<int> TextFormat_SizesFor(DWORD font_type);

// A stored font as the dialog takes it: the face cut to 31 characters. An alignment outside
// 0-2 reads as 0.
LOGFONT TextFormat_ReadFont(FamilyFile* file, StyleSet settings, TextFormatScope scope,
                            std::uint32_t item);
std::uint32_t TextFormat_ReadAlign(FamilyFile* file, StyleSet settings, TextFormatScope scope,
                                   std::uint32_t item);

// Runs the dialog: 1 when the user changed something and pressed OK, otherwise 0. file is the
// address of the caller's family-file pointer; dc the device whose fonts are listed; forced_size
// the view's forced text size (0 none); title_variant only for style set 17. It opens on the
// rows of preselected (list positions; the items dialog passes the items it has selected), or
// else on the rows selected last time in the run, the first row the first time.
int TextFormat_Dialog(HWND parent, StyleSet settings, int style_set, FamilyFile** file, HDC dc,
                      TextFormatScope scope, int forced_size, int title_variant,
                      const std::vector<int>& preselected = {});

// Registers the "Sample" preview class (once; start-up calls it).
void TextFormat_RegisterSample();
