#include "app/names/style_defaults.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <utility>

#include "app/names/prefs_locale.h"
#include "app/names/style_access.h"
#include "app/names/style_copy.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/format_record.h"
#include "app/store/chain.h"
#include "app/store/module_hooks.h"
#include "app/store/style_keys.h"
#include "platform/le_bytes.h"
#include "platform/win/gdi_types.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kFontCharSet = 1;
constexpr int kWeightNormal = 400;
constexpr int kWeightBold = 700;

// The sets made under set 0, in the order they are made (set 54 has its own block).
constexpr int kSetOrder[] = {1,  2,  7,  3,  5,  8,  4,  6,  9,  12, 47, 13, 17, 18, 19, 20, 21, 22,
                             23, 24, 25, 26, 10, 11, 48, 14, 15, 27, 28, 29, 30, 31, 35, 37, 36, 40,
                             32, 33, 34, 39, 38, 52, 41, 42, 43, 44, 45, 46, 49, 16, 50, 51, 53};
static_assert(sizeof kSetOrder / sizeof kSetOrder[0] == 53);

// The writes of one set, with the file and the set at hand.
class Writer {
 public:
  Writer(FamilyFile* file, StyleSet set) : file_(file), set_(set) {}

  void Put(StyleKey key, std::uint32_t value) const {
    Style_SetValue(file_, set_, 0, 0, key, value, Style_IsBlobKey(key) ? 1 : 0);
  }
  void Put(std::initializer_list<StyleKey> keys, std::uint32_t value) const {
    for (StyleKey key : keys) Put(key, value);
  }
  void Float(StyleKey key, float value) const {
    Style_StoreValue(file_, set_, 0, 0, key, std::bit_cast<std::uint32_t>(value), 0);
  }
  void Float(std::initializer_list<StyleKey> keys, float value) const {
    for (StyleKey key : keys) Float(key, value);
  }
  void Font(StyleKey key, int points, bool sans, bool bold, bool italic) const {
    LOGFONT font{};
    font.lfHeight = points;
    font.lfWeight = bold ? kWeightBold : kWeightNormal;
    font.lfItalic = italic ? 1 : 0;
    font.lfCharSet = kFontCharSet;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s",
                  sans ? "Arial" : "Times New Roman");
    Style_SetFont(file_, set_, 0, 0, key, &font);
  }
  void Serif(StyleKey key, int points, bool bold = false, bool italic = false) const {
    Font(key, points, false, bold, italic);
  }
  void Sans(StyleKey key, int points, bool bold = false) const {
    Font(key, points, true, bold, false);
  }
  // The title font and its companion value.
  void Title(StyleKey key = 0x2fff) const {
    Serif(key, 14, true, true);
    Put(0xbffd, 2);
  }
  void Text(StyleKey key, const char* text) const { Style_SetString(file_, set_, 0, 0, key, text); }
  std::uint32_t Get(StyleKey key) const { return Style_GetValue(file_, set_, 0, 0, key); }
  // Writes only a value that differs, so that a run over an up-to-date file changes nothing.
  void Ensure(StyleKey key, std::uint32_t value) const {
    if (Get(key) != value) Put(key, value);
  }
  FamilyFile* file() const { return file_; }
  StyleSet set() const { return set_; }

 private:
  FamilyFile* file_;
  StyleSet set_;
};

// The set-0 values every other set inherits.
void BaseDefaults(const Writer& w) {
  w.Put({0x0,     0x800,   0x2000, 0x69000, 0x3000, 0x3800,  0x4000,  0xb000, 0x10800,
         0x11000, 0xf000,  0xe800, 0x7800,  0x8000, 0x8800,  0x9000,  0xa000, 0xa800,
         0xb800,  0x1c800, 0xc000, 0xc800,  0xe000, 0x16800, 0x17000, 0x17800},
        0);
  w.Put({0x1000, 0x4800, 0x6800, 0x23000, 0x24000, 0x1d000, 0x1d800, 0xd000, 0xd800, 0x13000,
         0x18000, 0x14800, 0x16000, 0x1a800, 0x1b000, 0x1b800},
        1);
  w.Put(0x1800, 644);
  w.Put(0x5000, 0xffffff);
  w.Put(0x11800, 0x9fc8ff);
  w.Put(0x7000, 4);
  w.Put({0x12000, 0x15800}, 100);
  w.Put(0x13800, static_cast<std::uint32_t>(-4));
  w.Put({0x14000, 0x15000}, 2);
  w.Float({0x18800, 0x19800, 0x19000, 0x1a000}, 0.0f);
}

// The values most report and list sets share.
void Bundle(const Writer& w, int body_points, float margin) {
  w.Float({0x19000, 0x1a000}, margin);
  w.Serif(0x2800, body_points);
  w.Title();
  w.Put(0x9800, 1);
  w.Put(0x11800, kStyleNoColour);
  w.Put(0x12800, 1);
}

// Report columns: field codes at items 1..n of item 0, widths at 0x4d801.., 0.25 at 0x4e001...
void Columns(const Writer& w, std::initializer_list<std::pair<std::uint32_t, float>> columns) {
  std::uint32_t i = 1;
  for (const auto& [code, width] : columns) {
    w.Put(StyleKey_Make(0, i), code);
    w.Float(0x4d800 + i, width);
    w.Float(0x4e000 + i, 0.25f);
    ++i;
  }
}

// Box-tree pictures: none, and their size.
void PictureOptions(const Writer& w) {
  w.Put({0x7b800, 0x7c000, 0x7c800, 0x7d000}, 0);
  w.Put(0x7d800, 50);
}

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// The user-defined individual fact whose label is outside string id; 0 when the file has none.
std::uint32_t FactOfString(FamilyFile* file, unsigned id) {
  const char* text = String_Load(id);
  if (text == nullptr || *text == 0) return 0;
  const FIELDCODE code = Fact_FindCustomInd(file, text, kValueDate);
  return code == kNoSuchFact ? 0 : code;
}

void Pedigree(const Writer& w) {
  w.Float(0x19000, 0.75f);
  w.Serif(0x2800, 8);
  w.Sans(0x2801, 8, true);
  w.Sans(0x2802, 4, true);
  // The name heads the box as in the ancestor tree's set: without it the list would have no
  // first item, and the tree would fall back to a list of its own that reads the later items'
  // fonts and formats at the wrong positions (a birth line in the custom field's small font).
  w.Put(StyleKey_Make(0, 1), IND_NAME);
  w.Put(StyleKey_Make(0, 2), RPT_CUSTOMFLD);
  const char* caption = String_Load(kStringPedigreeCustom);
  w.Text(0x3a002, caption != nullptr ? caption : "");
  for (std::uint32_t line = 3; line <= 5; ++line) w.Sans(0x2800 + line, 8);
  w.Put(StyleKey_Make(0, 3), IND_DATE_0);
  w.Put(StyleKey_Make(0, 4), MRG_DATE_0);
  w.Put(StyleKey_Make(0, 5), IND_DATE_1);
  for (std::uint32_t line = 3; line <= 5; ++line) w.Put(0x1800 + line, 770);
  w.Sans(0x2fff, 12, true);
  w.Sans(0x2ffe, 8);
  w.Put(0xe000, 0);
  w.Text(0xa800, "Notes:");
  w.Sans(0x2ffc, 8);
  w.Serif(0x2ff0, 10);
  w.Serif(0x2fef, 10);
  w.Put(0x7000, 4);
  w.Put(0x11800, kStyleNoColour);
  w.Put(0x12000, 100);
  w.Put(0x7d800, 50);
}

// The defaults of set n (1-53) in its new set.
void SetDefaults(const Writer& w, int n) {
  switch (n) {
    case 1:  // ancestor tree
      w.Float(0x19000, 0.75f);
      w.Serif(0x2800, 8);
      w.Serif(0x2801, 8, true);
      w.Put(StyleKey_Make(0, 1), IND_NAME);
      w.Put(StyleKey_Make(0, 2), IND_DATE_0);
      w.Put(StyleKey_Make(0, 3), MRG_DATE_0);
      w.Put(StyleKey_Make(0, 4), IND_DATE_1);
      w.Put({0x1802, 0x1803, 0x1804}, 770);
      w.Put(0x1001, 1);
      w.Title();
      w.Put(0x12800, 1);
      w.Float(0xf800, 2.5f);
      w.Put(0x5800, 3);
      w.Put(0x6800, 2);
      w.Put({0x77000, 0x77800, 0x78000}, 5);
      w.Put(0x7000, 99);
      PictureOptions(w);
      return;
    case 2:  // descendant tree
      w.Float(0x18800, 1.0f);
      w.Serif(0x2800, 6);
      w.Serif(0x2fff, 12, true, true);
      w.Put(0xb800, 2);
      w.Put(StyleKey_Make(0, 1), IND_NAME);
      w.Put(StyleKey_Make(0, 2), IND_DATE_0);
      w.Put(0x1001, 34);
      w.Put(0x1802, 800);
      w.Put(0x12000, 200);
      w.Put(0x7000, 99);
      return;
    default:
      break;
  }
  const bool journal = n == 41 || n == 52;
  Bundle(w, n == 4 || n >= 32 ? 10 : 9, journal ? 0.5f : 1.0f);
  switch (n) {
    case 3:  // calendar
      w.Serif(0x2ff9, 9);
      w.Serif(0x2ffa, 10);
      w.Serif(0x2ffb, 10, true);
      w.Serif(0x2ffc, 12);
      w.Serif(0x2ffd, 12, true);
      w.Serif(0x2ffe, 14);
      w.Serif(0x2fff, 18, true, true);
      w.Put(0x12800, 2);
      w.Put(0x20000, static_cast<std::uint32_t>(CurrentYear()));
      w.Put(StyleKey_Make(0, 1), CAL_BIRTHDAYS);
      w.Put(StyleKey_Make(0, 2), CAL_ANNIVERSARIES);
      break;
    case 4: {  // family group sheet
      std::uint32_t i = 1;
      for (std::uint32_t section : {FGS_FGS_PAGE, FGS_LINEAGE, FGS_FACTS_IND, FGS_ADDRESS,
                                    FGS_MEDICAL, FGS_NOTES_IND, FGS_FACTS_MRG, FGS_NOTES_MRG}) {
        w.Put(StyleKey_Make(0, i++), section);
      }
      w.Serif(0x2806, 10, false, true);
      w.Serif(0x2808, 10, false, true);
      w.Put({0xa000, 0x3800, 0x2b000}, 1);
      break;
    }
    case 9:  // outline descendant tree
      w.Put(0x35000, 46);
      w.Float(0x35800, 0.3f);
      w.Put(0x36000, 2);
      w.Put(0x37000, 1);
      w.Put(StyleKey_Make(0, 1), IND_NAME);
      w.Put(StyleKey_Make(0, 2), IND_DATE_0);
      w.Put(0x1802, 800);
      w.Put(0x7000, 10);
      // Spouses and generation numbers are shown unless the user turns them off.
      w.Put({0xa000, 0x7800}, 1);
      break;
    case 12: {  // labels and cards
      w.Put(0x39000, 470);
      // The label's first line names its people: the format record below is that item's. Without
      // the name the item list would end before the address lines, and every label be empty.
      w.Put(StyleKey_Make(0, 1), IND_NAME);
      const FmtRecord record = FmtRec_Defaults();
      Style_SetFormatRecord(w.file(), w.set(), 0, 0, 0x45001, &record);
      w.Put(StyleKey_Make(0, 2), 59);
      w.Put(StyleKey_Make(0, 3), Prefs_LocaleFieldId());
      w.Put(StyleKey_Make(0, 4), 64);
      w.Put(0x46000, 1);
      break;
    }
    case 13: {  // scrapbook: the columns of its list (field code, shown)
      w.Put(0x37800, 104);
      w.Put(0x41000, 3);
      w.Put(0x41800, 2);
      constexpr std::uint32_t kColumns = 3;
      unsigned char table[8 * kColumns] = {};
      const std::uint32_t codes[kColumns] = {ATTCH_CAPTION, ATTCH_DATE_ORIGIN, ATTCH_DESCRIPTION};
      for (std::uint32_t i = 0; i < kColumns; ++i) {
        Le_Put32(table, 8 * i, codes[i]);
        table[8 * i + 4] = 1;
      }
      w.Put(kStyleKeyArray8Count, kColumns);
      Style_SetArray8(w.file(), w.set(), 0, 0, kStyleKeyArray8, table, 0, kColumns);
      break;
    }
    case 19:  // data errors
      Columns(w, {{IND_NAME, 2.0f}, {IND_DATE_0, 1.25f}, {IND_DATE_1, 1.25f}});
      break;
    case 20:  // medical information
      Columns(w, {{IND_NAME, 2.0f}, {IND_HEIGHT, 0.75f}, {IND_WEIGHT, 0.75f}, {IND_MEDICAL, 2.5f}});
      break;
    case 21:  // addresses
      Columns(w, {{IND_NAME, 2.0f}, {IND_STREET_1, 2.0f}, {IND_PHONE, 1.25f}, {IND_EMAIL, 1.5f}});
      break;
    case 22:  // birthdays
      Columns(w, {{IND_NAME, 2.5f}, {IND_DATE_0, 1.25f}, {IND_AGEATNEXTBDAY, 1.5f}});
      break;
    case 23:  // marriages
      Columns(w, {{MRG_HUSBAND, 2.0f}, {MRG_WIFE, 2.0f}, {MRG_DATE_0, 1.25f}, {MRG_LINE_0, 2.0f}});
      break;
    case 24:  // parents
      Columns(w, {{IND_NAME, 2.0f}, {IND_PARENT_MULTILINE, 3.0f}, {IND_PRNTREL_MULTILINE, 2.0f}});
      break;
    case 25: {  // LDS ordinances: the user's own ordinance facts, when the file has them
      Columns(w, {{IND_NAME, 2.0f}, {IND_DATE_0, 1.25f}, {IND_DATE_1, 1.25f}});
      std::uint32_t i = 4;
      for (unsigned id : {kStringLdsFact1, kStringLdsFact2, kStringLdsFact3}) {
        const std::uint32_t code = FactOfString(w.file(), id);
        if (code != 0) w.Put(StyleKey_Make(0, i), code);
        ++i;
      }
      break;
    }
    case 26:  // LDS sealings to a spouse
      Columns(w, {{MRG_HUSBAND, 2.0f}, {MRG_WIFE, 2.0f}, {MRG_DATE_0, 1.25f}});
      break;
    case 32:
    case 33:
    case 34:  // register, NGS and Ahnentafel reports
      for (StyleKey key : {0x2ff9u, 0x2ffbu, 0x2ffdu}) w.Serif(key, 10);
      for (StyleKey key : {0x2ffau, 0x2ffcu, 0x2ffeu}) w.Serif(key, 9);
      w.Title();
      w.Put({0x56000, 0x56800, 0x57000, 0x61800, 0x84000}, 1);
      w.Put(0x57800, 0);
      w.Float({0x18800, 0x19800}, 0.5f);
      w.Float({0x19000, 0x1a000}, 1.0f);
      break;
    case 36:
    case 37:  // book index and contents
      w.Put(0x12800, 1);
      w.Float({0x18800, 0x19800}, 0.5f);
      w.Float({0x19000, 0x1a000}, 1.0f);
      break;
    case 40:  // a book's text pages: inside the margins of the book's other text pages
      w.Float({0x18800, 0x19800}, 0.5f);
      w.Float({0x19000, 0x1a000}, 1.0f);
      break;
    case 41:  // Kithseek report
      w.Put(kStyleKeyGroup74, 2);
      w.Put(kStyleKeyGroup6d, 1);
      w.Put(0x6a800, 387);
      w.Put({0x4d000, 0x6b000, 0x6b800}, 1);
      // A new report shows matches of every star level, searches online, and has no search
      // waiting to start.
      w.Put({0x60000, 0x64800}, 1);
      w.Put(0x8c000, 0);
      w.Sans(0x2ffb, 12, true);
      break;
    case 16:  // all-in-one tree: every generation of every tree, step-families and unrelated
      w.Put({0x80800, 0x81000, 0x82800, 0x83000, kStyleKeyTreeType}, 1);
      w.Put({0x81800, 0x82000}, 0);
      w.Put({kStyleKeyAncestors, kStyleKeyDescendants}, 99);
      break;
    case 47:  // timeline: a year an inch, a tick every second year, every kind of event shown
      w.Put(kStyleKeyTimelineScale, 1);
      w.Put(kStyleKeyTickEvery, 2);
      w.Put(kStyleKeyFlow, 0);
      w.Put({kStyleKeyEstimated, kStyleKeyShowEvents, kStyleKeyEventsPlace}, 1);
      w.Put(kStyleKeyEventMask, 0xFFFFFFFFu);
      break;
    case 45:  // fan hourglass: four generations each way, as the ancestor fan shows upwards
      w.Put({kStyleKeyAncestors, kStyleKeyDescendants}, kStyleFanHourglassGenerations);
      break;
    case 42:  // vertical ancestor tree: condensed ancestors, the root and three generations above
    case 46:  // hourglass chart: the same, automatic descendants, three generations below too
      w.Put(kStyleKeyLayout, 1);
      w.Put(kStyleKeyDescArrangement, 0);
      w.Put(kStyleKeyAncestors, 4);
      w.Put(kStyleKeyDescendants, n == 46 ? 4 : 1);
      break;
    case 52:  // research journal
      w.Put(kStyleKeyGroup, 1);
      w.Put(0x6a800, 454);
      // The journal reads its sort word under 0x6a000 (0x6a800 is the report's).
      w.Put(0x6a000, 454);
      w.Put({0x4d000, 0x6b000, 0x6b800}, 1);
      break;
    default:
      break;
  }
}

// Files of version 29 and older kept one colour of each kind for all boxes of a tree: it goes
// to each per-box key.
void SpreadBoxColours(const Writer& w) {
  const struct {
    StyleKey from;
    StyleKey to[5];
  } spreads[] = {
      {0x10000, {0x77000, 0x77800, 0x78000, 0x95800, 0x97800}},
      {0x5000, {0x6f000, 0x70800, 0x72000, 0x96000, 0x98000}},
      {0xb000, {0x6f800, 0x71000, 0x72800, 0x96800, 0x98800}},
      {0x10800, {0x70000, 0x71800, 0x73000, 0x97000, 0x99000}},
  };
  for (const auto& spread : spreads) {
    const std::uint32_t value = w.Get(spread.from);
    for (StyleKey key : spread.to) w.Put(key, value);
  }
}

bool IsBoxTree(int n) { return n == 1 || n == 2 || n == 43 || n == 44 || n == 54; }

// A set of the table made afresh under set 0 with its defaults.
StyleSet MakeSet(FamilyFile* file, int n) {
  const StyleSet set = Style_NewSet(file, Style_GetRootSet(file));
  Style_PutSet(file, n, set);
  if (n == kStylePedigreeSet) {
    Pedigree(Writer(file, set));
  } else {
    SetDefaults(Writer(file, set), n);
  }
  return set;
}

void FreeSlot(FamilyFile* file, int n) {
  StyleSet set = Style_GetSet(file, n);
  if (set == 0) return;
  Style_FreeSet(file, &set);
  Style_PutSet(file, n, 0);
}

// Whether a version block (introduced at i, upgrading files up to u) runs.
struct Blocks {
  bool rebuild;
  bool limit;
  int v;
  bool Applies(int i, int u) const { return rebuild ? (!limit || v > i - 1) : v <= u; }
};

}  // namespace

void StyleDefaults_InitModule() {
  StoreModuleHooks& hooks = Store_Hooks();
  hooks.Style_InitDefaults = [](FamilyFile* file, int version, int force, int limit) {
    Style_InitDefaults(file, version, force, limit);
  };
  hooks.Style_ResetAll = [](FamilyFile* file, int empty_root) { Style_ResetAll(file, empty_root); };
}

int Style_InitDefaults(FamilyFile* file, int version, int force, int limit) {
  StyleSet root = Style_GetRootSet(file);
  if (root != 0) Style_FlushCache(file);
  const bool fresh_root = root != 0 && Chain_GetLength(file, root) == kStyleNewSize &&
                          Style_GetValue(file, root, 0, 0, kStyleKeyBackground) == 0;
  // A root that cannot be read is no root: everything is made again.
  const bool missing = root == 0 || Style_LoadSet(file, root, 1, nullptr) == nullptr;
  Blocks blocks{missing || force != 0 || fresh_root, limit != 0, version};
  if (blocks.rebuild) {
    // The old sets go with what they own: they are made again below.
    for (int n = 1; n < kStyleSetCount; ++n) FreeSlot(file, n);
    if (missing) {
      if (root != 0) FreeSlot(file, 0);
      root = Style_NewSet(file, 0);
      Style_PutSet(file, 0, root);
    }
  }
  const Writer w(file, root);
  if (blocks.rebuild || version <= 35) BaseDefaults(w);
  if (blocks.Applies(22, 22)) {
    w.Put({0x38800, 0x3d000, 0x44800, 0x37800, 0x38000, 0x46800, 0x47000, kStyleKeyGroup}, 1);
    w.Float(0x3e000, 1.0f);
    w.Put({0x3a800, 0x3b000, 0x3b800, 0x3c000, 0x47800, 0x43000, 0x39800}, 0);
  }
  if (blocks.Applies(25, 25)) {
    w.Put({0x4b000, 0x4b800, kStyleKeyDirectLine}, 1);
    w.Put({0x4c800, 0x4c000, kStyleKeyIndA, kStyleKeyIndB, 0x54000}, 0);
  }
  w.Ensure(0x61000, 2);
  if (blocks.Applies(29, 29)) {
    for (StyleKey first : {0x6f000u, 0x70800u, 0x72000u}) {
      w.Put(first, 0xffffff);
      w.Put({first + 0x800, first + 0x1000}, 0);
    }
    w.Put(0x73800, 1);
    w.Put(0x74000, 0);
  }
  const bool marker30 = w.Get(kStyleKeyMarker30) == kStyleMarker30;
  if (blocks.Applies(30, 30) && !marker30) {
    w.Put(kStyleKeyMarker30, kStyleMarker30);
    w.Put(0x2000, 0);
    w.Serif(0x2ff9, 10, false, true);
    w.Serif(0x2ffe, 9);
    w.Sans(0x2ffa, 12, true);
    w.Put(0x7a000, 1);
    w.Put(0x7a800, 0);
    w.Put(0x7f800, 0xff0000);
    PictureOptions(w);
  }
  const bool marker32 = w.Get(kStyleKeyMarker32) == kStyleMarker32;
  if (blocks.rebuild ? blocks.Applies(32, 0) : !marker32) {
    w.Put(kStyleKeyMarker32, kStyleMarker32);
    if (!blocks.rebuild && Data_Hooks().Book_CheckBoxPositions != nullptr) {
      Data_Hooks().Book_CheckBoxPositions(file, 1, 0);
    }
    w.Put(0x95800, 1);
    w.Put(0x96000, 0xffffff);
    w.Put(0x98000, kStyleNoColour);
    w.Float(0x9a800, 1.0f);
    w.Put({0x96800, 0x97000, 0x97800, 0x98800, 0x99000, kStyleKeyStoredPositions,
           kStyleKeyPlacedItems},
          0);
  }
  if (blocks.Applies(33, 33)) {
    w.Put(0x9d800, 0);
    w.Put(0x9e000, 2);
  }
  w.Ensure(kStyleKeyStamp, kStyleStamp);
  blocks.rebuild = blocks.rebuild || force != 0;

  for (int n : kSetOrder) {
    const bool recreate = ((n == 10 || n == 11 || n == 45 || n == 48) && version <= 29) ||
                          (n == 15 && version <= 25) || (n == 41 && version <= 31);
    if (n == 52 && (version == 30 || version == 31) && Style_GetSet(file, 41) != 0 &&
        Style_GetSet(file, 52) == 0) {
      Style_PutSet(file, 52, Style_CopySet(file, Style_GetSet(file, 41), file));
    }
    if (recreate && !blocks.rebuild) FreeSlot(file, n);
    if (Style_GetSet(file, n) == 0) MakeSet(file, n);
    if (IsBoxTree(n) && !blocks.rebuild && version <= 29) {
      SpreadBoxColours(Writer(file, Style_GetSet(file, n)));
    }
  }
  // Set 54 came with version 35; a file that lost it gets it again as well.
  if (Style_GetSet(file, kStylePedigreeSet) == 0) {
    const StyleSet set = MakeSet(file, kStylePedigreeSet);
    if (!blocks.rebuild && version <= 29) SpreadBoxColours(Writer(file, set));
  }
  return 1;
}

void Style_InitStandardPedigree(FamilyFile* file, int n) {
  if (n != kStylePedigreeSet) return;
  const StyleSet set = Style_GetSet(file, n);
  if (set == 0) {
    MakeSet(file, n);
  } else {
    Pedigree(Writer(file, set));
  }
}

namespace {
char* Copy(const char* text, char* buffer, std::size_t size) {
  if (size == 0) return buffer;
  std::snprintf(buffer, size, "%s", text);
  return buffer;
}
}  // namespace

char* Style_BorderName(int style, char* buffer, std::size_t size) {
  static const char* const kNames[] = {"None",  "Solid", "Notched", "Double", "Notched with Shadow",
                                       "Shadow"};
  return Copy(style >= 1 && style <= 5 ? kNames[style] : kNames[0], buffer, size);
}

char* Style_PageBorderName(int style, char* buffer, std::size_t size) {
  static const char* const kNames[] = {"None",   "Single",       "Single Fancy",
                                       "Double", "Double Fancy", "Double Box"};
  return Copy(style >= 1 && style <= 5 ? kNames[style] : kNames[0], buffer, size);
}

char* Style_LineName(int style, char* buffer, std::size_t size) {
  const char* name = style == 1   ? "Dashed"
                     : style == 2 ? "Dotted"
                     : style == 6 ? "Inside Frame"
                                  : "Solid";
  return Copy(name, buffer, size);
}
