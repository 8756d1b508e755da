// What the text format dialog offers each style set: the built-in texts it lists after the
// view's own items, the controls it locks, whether only TrueType faces are listed, and its
// title.
#include <cstring>
#include <initializer_list>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/records/field_text.h"
#include "app/store/field_table.h"
#include "app/views/boxes/view_items.h"
#include "app/views/textfmt/text_format.h"
#include "platform/win/font.h"

namespace {

// base() compares this key's value with 0, 1 and 2, and the same value means different lists for
// different sets: for sets 1 and 54 type 2 picks kTreeContinued, for sets 42 and 46 type 1 does.
constexpr StyleKey kKeyTreeType = 0xF000;
constexpr StyleKey kKeyDescendantChartList = 0x1E000;

bool in(int set, std::initializer_list<int> sets) {
  for (int s : sets) {
    if (s == set) return true;
  }
  return false;
}

using Fixed = std::vector<TextFixedItem>;

// The second member of each pair is the number under which the text's settings are stored, so
// changing an id cuts the row off from formats already saved. The largest, 2047 (0x7FF), fills the
// low bits of the key: its font lies under 0x7FF | 0x2800 = 0x2FFF. Row order is list order.
const Fixed kTitleFootnote = {{RPT_TITLE, 2047}, {RPT_FOOTNOTE, 2046}};
const Fixed kNotesPages = {
    {NOTES_ALL, 2044}, {RPT_TITLE, 2047}, {RPT_FOOTNOTE, 2046}, {RPT_PAGENUM, 2045}};
// The same id can carry another label in another list: 2044 is RPT_LABEL here and NOTES_ALL in
// kNotesPages. What tells the two apart is the style set the values are read from, not the id.
const Fixed kTreeContinued = {
    {RPT_TITLE, 2047}, {RPT_FOOTNOTE, 2046}, {RPT_LABEL, 2044}, {PGTREE_CONT, 2043}};
const Fixed kTreeCaptions = {{RPT_TITLE, 2047},
                             {RPT_FOOTNOTE, 2046},
                             {RPT_LABEL, 2044},
                             {PICTURE_CAPTION, 2032},
                             {OTHER_CAPTIONS, 2031}};

// The fixed part of a row by style set.
TextFormatConfig base(FamilyFile* file, StyleSet settings, int set, int title_variant) {
  // Reads at scope (0, 0), the view's own values. The dialog's scope never reaches this function,
  // so a scoped note cannot change which texts are offered.
  const auto value = [&](StyleKey key) { return Style_GetValue(file, settings, 0, 0, key); };
  // A set that no branch below names keeps these defaults: no built-in texts, nothing locked and
  // an empty title.
  TextFormatConfig c;
  if (in(set, {1, 54})) {
    const std::uint32_t type = value(kKeyTreeType);
    c.fixed = type == 2 ? kTreeContinued : kTreeCaptions;
    // Only type 0 locks the size. Types other than 0 and 2 get the same caption list as type 0 but
    // leave the size free.
    if (type == 0) c.locks = kTextLockSize;
    c.title = 2152;
  } else if (set == 2) {
    c.fixed = value(kKeyDescendantChartList) == 1 ? kTreeContinued : kTreeCaptions;
    c.title = 2153;
  } else if (set == 3) {
    c.fixed = {{CAL_NAMES, 2043}, {CAL_DAY_NUMBERS, 2042}, {CAL_DAY_NAMES, 2041},
               {RPT_TITLE, 2047}, {RPT_SUBTITLE, 2044},    {RPT_FOOTNOTE, 2046}};
    c.locks = kTextLockAlign;
    c.title = 2156;
  } else if (set == 4) {
    c.fixed = {{RPT_TITLE, 2047}, {RPT_PAGENUM, 2045}};
    c.locks = kTextLockAlign;
    // Added to the alignment lock rather than replacing it, so both hold: 2 | 4 = 6. The null test
    // comes first because the dialog's configuration may be asked for without a file, and then the
    // size stays free.
    if (file != nullptr && Prefs_GetLdsFormats(file) != 0) c.locks |= kTextLockSize;
    c.title = 2155;
  } else if (in(set, {5, 18})) {
    c.fixed = kNotesPages;
    c.locks = kTextLockAlign;
    c.title = 2157;
  } else if (set == 7) {
    c.fixed = {{NOTES_ALL, 2044}};
    c.locks = kTextLockColor | kTextLockAlign;
    c.title = 2154;
    c.warnFirst = true;
  } else if (set == 8 || (set >= 19 && set <= 26) || set == 49 || set == 52) {
    // Set 18 has the same texts and lock but is taken by an earlier branch for its own title, so
    // the range here starts at 19.
    c.fixed = kNotesPages;
    c.locks = kTextLockAlign;
    c.title = set == 52 ? 2187 : 2158;
  } else if (set == 9) {
    c.fixed = kNotesPages;
    c.locks = kTextLockAlign;
    c.title = 2159;
  } else if (set == 12) {
    // No built-in texts: the list for this set consists of the view's own items alone, which
    // TextFormat_Config switches on.
    c.title = 2160;
  } else if (set == 13) {
    c.fixed = {{RPT_TITLE, 2047}, {RPT_PAGENUM, 2045}};
    c.title = 2161;
  } else if (set == 16) {
    c.fixed = kTitleFootnote;
    c.trueTypeOnly = true;
    c.title = 2183;
  } else if (set == 17) {
    c.fixed = {{NOTES_ALL, 2044}, {RPT_TITLE, 2047}, {RPT_PAGENUM, 2045}};
    c.locks = kTextLockAlign;
    c.title = title_variant != 0 ? 2845 : 2839;
  } else if (in(set, {32, 33, 34})) {
    c.fixed = {{RPT_BODY_TEXT, 2043}, {GNRPT_CHILDREN, 2042}, {RPT_TITLE, 2047},
               {RPT_SUBTITLE, 2044},  {RPT_PAGENUM, 2045},    {RPT_ENDNOTE, 2041}};
    c.locks = kTextLockColor | kTextLockAlign | kTextLockUnderline;
    c.trueTypeOnly = true;
    c.title = 2204;
  } else if (set == 35) {
    c.fixed = {{RPT_HEADER, 2040}, {RPT_FOOTER, 2039}};
    c.trueTypeOnly = true;
    c.title = 2168;
  } else if (set == 36) {
    c.fixed = {
        {RPT_TITLE, 2047}, {BOOK_LETTER, 2042}, {BOOK_FIRSTNAME, 2046}, {BOOK_SURNAME, 2041}};
    c.locks = kTextLockColor | kTextLockAlign | kTextLockUnderline;
    c.trueTypeOnly = true;
    c.title = 2170;
  } else if (set == 37) {
    c.fixed = {{BOOK_CHAPTER, 2043}, {BOOK_NORMAL, 2042}, {RPT_TITLE, 2047}};
    c.locks = kTextLockColor | kTextLockAlign | kTextLockUnderline;
    c.trueTypeOnly = true;
    c.title = 2169;
  } else if (in(set, {38, 39})) {
    c.fixed = {{NOTES_ALL, 2043}, {RPT_TITLE, 2047}, {RPT_PAGENUM, 2045}};
    c.locks = kTextLockColor | kTextLockAlign | kTextLockUnderline;
    c.trueTypeOnly = true;
    c.title = 2158;
  } else if (set == 40) {
    c.fixed = {{PICTURE_CAPTION, 2044}};
    c.locks = kTextLockColor;
    c.trueTypeOnly = true;
    c.title = 2184;
  } else if (set == 41) {
    c.fixed = kNotesPages;
    // c.fixed is a copy of kNotesPages, so appending leaves the shared list as it was. The result
    // is eight rows, the four common ones first.
    c.fixed.insert(c.fixed.end(), {{KSZ_SECTIONHEADING, 2043},
                                   {KSZ_EXPLANATIONS, 2042},
                                   {KSZ_LARGETEXT, 2036},
                                   {KSZ_COLUMNHEADING, 2041}});
    c.locks = kTextLockAlign;
    c.title = 2171;
  } else if (in(set, {42, 46})) {
    // The second list is kTreeContinued without its PGTREE_CONT row. It is spelled as Fixed
    // because both arms of the conditional need one type.
    c.fixed = value(kKeyTreeType) == 1
                  ? kTreeContinued
                  : Fixed{{RPT_TITLE, 2047}, {RPT_FOOTNOTE, 2046}, {RPT_LABEL, 2044}};
    c.trueTypeOnly = true;
    c.title = set == 46 ? 2181 : 2152;
  } else if (in(set, {43, 44, 45})) {
    c.fixed = kTitleFootnote;
    c.locks = kTextLockAlign;
    c.trueTypeOnly = true;
    c.title = set == 43 ? 2173 : set == 44 ? 2174 : 2181;
  } else if (set == 47) {
    // Timeline labels and picture captions share the built-in item 2044 (stored files keep
    // both under its keys): one row, named for the timeline's own item.
    c.fixed = {
        {RPT_TITLE, 2047}, {RPT_FOOTNOTE, 2046}, {TIMELINE_EVENT, 2043}, {TIMELINE_LABEL, 2044}};
    c.locks = kTextLockAlign;
    c.title = 2177;
  } else if (set == 50) {
    c.fixed = {{RPT_TITLE, 2047},    {MAP_HEADING, 2043}, {MAP_FACT, 2044},   {MAP_SEEALSO, 2042},
               {RPT_FOOTNOTE, 2046}, {RPT_PAGENUM, 2045}, {MAP_NATION, 2041}, {MAP_STATE, 2036},
               {MAP_COUNTY, 2035},   {MAP_CITY, 2034},    {MAP_TOWN, 2033}};
    c.locks = kTextLockAlign;
    c.trueTypeOnly = true;
    c.title = 2185;
  }
  return c;
}

}  // namespace

// Completes the table row with ownItems, which is decided by exclusion: sets 3, 8, 9, 18 to 26,
// 35, 49 and 50 list built-in texts only, and any other number, even one base() does not know,
// lists the view's items too. Each excluded set has built-in texts in base(), so its list is not
// empty; keep that true when adding a set here.
TextFormatConfig TextFormat_Config(FamilyFile* file, StyleSet settings, int style_set,
                                   int title_variant) {
  TextFormatConfig c = base(file, settings, style_set, title_variant);
  c.ownItems = !(in(style_set, {3, 8, 9, 35, 49, 50}) || (style_set >= 18 && style_set <= 26));
  return c;
}

// Builds the list in display order, own items before built-in texts. An own item's number is its
// position key n, a built-in text's is its fixed id, so callers must use the row's item, not its
// place in the list, to form a settings key. Without a file the own items are skipped and the
// built-in rows get empty texts.
std::vector<TextFormatRow> TextFormat_Rows(FamilyFile* file, StyleSet settings,
                                           const TextFormatConfig& config, TextFormatScope scope) {
  std::vector<TextFormatRow> rows;
  if (config.ownItems && file != nullptr) {
    // The view's items are the field codes under keys 1, 2, 3, ... up to the first empty one.
    for (std::uint32_t n = 1; n <= kStyleLastPositional; ++n) {
      const std::uint32_t code = Style_GetValue(file, settings, scope.kind, scope.id, n);
      // A zero ends the list, so with codes under 1, 2 and 4 only items 1 and 2 become rows.
      if (code == 0) break;
      if (code == RPT_CUSTOMFLD) {
        // A custom item has no field label: the user's own text names it.
        char label[sizeof ViewItem{}.Label] = {};
        // The label is kept under the same n as the item's code. The buffer starts zeroed, so if
        // nothing is written to it the row has an empty text.
        Style_GetString(file, settings, scope.kind, scope.id, StyleKey_Make(kViewItemCustomLabel, n),
                        label, sizeof label);
        rows.push_back({label, n});
        continue;
      }
      rows.push_back({Fact_LabelText(file, 0, 0, code, 1, 0, 0, 0, 0), n});
    }
  }
  for (const TextFixedItem& f : config.fixed) {
    const char* label = file != nullptr ? Fact_LabelText(file, 0, 0, f.code, 1, 0, 0, 0, 0) : "";
    rows.push_back({label, f.id});
  }
  return rows;
}

std::vector<int> TextFormat_SizesFor(DWORD font_type) {
  // font_type is a set of bits, so the TrueType bit is tested alone and other bits do not matter.
  // Faces without it get the shorter list.
  if ((font_type & TRUETYPE_FONTTYPE) != 0) {
    return {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
  }
  return {8, 10, 12, 14, 16, 18, 24, 28, 36};
}

// The record is filled with defaults before the stored font is read into it, so without a file the
// result is Arial, 10 points, weight 400.
LOGFONT TextFormat_ReadFont(FamilyFile* file, StyleSet settings, TextFormatScope scope,
                            std::uint32_t item) {
  LOGFONT lf{};
  lf.lfHeight = 10;
  lf.lfWeight = 400;
  std::strcpy(lf.lfFaceName, "Arial");
  if (file != nullptr) {
    Style_GetFont(file, settings, scope.kind, scope.id, StyleKey_Make(kTextItemFont, item), &lf);
  }
  // A face name that was stored without its end is cut at 31 characters.
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  // Callers take the height as a size in points, so the sign that a Windows font height may carry
  // is dropped: -12 becomes 12.
  if (lf.lfHeight < 0) lf.lfHeight = -lf.lfHeight;
  return lf;
}

std::uint32_t TextFormat_ReadAlign(FamilyFile* file, StyleSet settings, TextFormatScope scope,
                                   std::uint32_t item) {
  if (file == nullptr) return 0;
  const std::uint32_t a =
      Style_GetValue(file, settings, scope.kind, scope.id, StyleKey_Make(kTextItemAlign, item));
  // The value is unsigned, so one comparison covers the whole range: 2 stays 2, 3 becomes 0.
  return a <= 2 ? a : 0;
}
