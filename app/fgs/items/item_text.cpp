/*
 * Builds the one-line descriptions of included items for the selection lists, and the sample texts
 * built from the same pieces. ItemFmt_ItemText is the main path: it reads an item's field code and
 * format keys from a style set, then hands them to the name, date or label builder for that kind
 * of field. Style set, preferences and string resources are only read here; the only thing changed
 * is the list box entry that ItemFmt_ReplaceListEntry swaps. Item keys count from 1 while list
 * positions count from 0, and ItemFmt_RefreshListEntry converts between them.
 */
#include "app/fgs/items/item_text.h"

#include <cstring>
#include <vector>

#include "app/familypage/facts_list.h"
#include "app/names/prefs_locale.h"
#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/format_record.h"
#include "app/store/field_table.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// The format values are not in ascending order, so a row is found by linear search and its index
// says nothing about its format: format 15 sits in row 2. Row 0 doubles as the fallback of
// ItemFmt_NameRow.
constexpr ItemNameFormatRow kNameRows[kItemNameFormatRows] = {
    {1, 2211, 3037, false},  {2, 2212, 3038, false},  {15, 2213, 3039, false},
    {3, 2214, 3040, false},  {4, 2215, 3041, false},  {5, 2216, 3042, false},
    {7, 2217, 3043, false},  {34, 2218, 3044, true},  {35, 2219, 3045, true},
    {48, 2220, 3046, true},  {36, 2221, 3047, true},  {37, 2222, 3048, true},
    {38, 2223, 3049, true},  {8, 2224, 3050, false},  {9, 2225, 3051, false},
    {22, 2226, 3052, false}, {10, 2227, 3053, false}, {11, 2228, 3054, false},
    {12, 2229, 3055, false}, {14, 2230, 3056, false}, {41, 2231, 3057, true},
    {42, 2232, 3058, true},  {55, 2233, 3059, true},  {43, 2234, 3060, true},
    {44, 2235, 3061, true},  {45, 2236, 3062, true},
};

// The longest title, marker and formatted sample the lists show.
constexpr std::size_t kTitleChars = 11;
constexpr std::size_t kMarkerChars = 7;
constexpr std::size_t kSampleChars = 75;

// Date texts.
constexpr unsigned kStrPlacePlaceholder = 2192;
constexpr unsigned kStrPlaceComment = 2193;
constexpr unsigned kStrSourceFull = 2195;
constexpr unsigned kStrSourceShort = 2196;
constexpr unsigned kStrSourceList = 2197;
constexpr unsigned kStrSampleLabel = 2198;
constexpr unsigned kStrSampleShortLabel = 2199;
constexpr unsigned kStrDateRange = 2201;
constexpr unsigned kStrDay = 2289;
constexpr unsigned kStrMonth = 2290;
constexpr unsigned kStrYear = 2291;
constexpr unsigned kStrDateWord = 2292;

std::string load(unsigned id) { return String_Load(id); }
std::string load(unsigned id, std::size_t limit) {
  return std::string(String_Load(id)).substr(0, limit);
}

// Reads one key of item n by OR-ing n into the base key, so the base must have its sub-index bits
// clear. Base 0 gives the item's field code.
std::uint32_t value(FamilyFile* file, StyleSet set, StyleKey base, int n) {
  return Style_GetValue(file, set, 0, 0, base | static_cast<StyleKey>(n));
}

std::string strip_marks(std::string text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  // Room for every mark to go: the text only shrinks.
  buffer.resize(buffer.size() * 2, '\0');
  Text_StripAmpersands(buffer.data(), buffer.size());
  return buffer.data();
}

// Removes blanks only, not tabs or line breaks. Text made of nothing but blanks becomes empty.
std::string trim_blanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool is_parent_or_spouse(unsigned code) {
  return code == IND_FATHER || code == IND_MOTHER || code == IND_SPOUSE;
}

// The limit applies after title and marker are filled in, so a long title shortens the end of the
// sample, not the title.
std::string sample(unsigned id, const std::string& title, const std::string& marker) {
  return osprintf_string(String_Load(id), title, marker).substr(0, kSampleChars);
}

}  // namespace

bool ItemFmt_IsTreeSet(int set_number) {
  switch (set_number) {
    case 1:
    case 2:
    case 16:
    case 42:
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
    case 54:
      return true;
    default:
      return false;
  }
}

// An index outside the table, including the -1 of a failed ItemFmt_FindNameRow, yields row 0. A
// caller that must tell an unknown format apart has to test for -1 first.
const ItemNameFormatRow& ItemFmt_NameRow(int row) {
  return kNameRows[row >= 0 && row < kItemNameFormatRows ? row : 0];
}

int ItemFmt_FindNameRow(std::uint32_t format) {
  for (int row = 0; row < kItemNameFormatRows; ++row)
    if (kNameRows[row].format == format) return row;
  return -1;
}

std::string ItemFmt_Label(FamilyFile* file, unsigned field_code, int form, int short_label) {
  const char* label = Fact_LabelText(file, 0, 0, field_code, form, 0, short_label, 0, 0);
  return label != nullptr ? label : "";
}

// For example, "Note" with "abc" gives "Note: abc", "Note" with empty text stays "Note", and "Note
// %s" gives "Note abc". The text is joined on and never used as a format, so a percent sign in it
// is harmless.
std::string ItemFmt_FillLabel(const std::string& format, const std::string& text) {
  // The label is a translatable text: only its first "%s" takes the argument.
  // A label without one (the family file's own wording) takes the text after a colon.
  const std::size_t at = format.find("%s");
  if (at == std::string::npos) return text.empty() ? format : format + ": " + text;
  return format.substr(0, at) + text + format.substr(at + 2);
}

// Appends to out. With sample 0 a single word stands for the date and the preferences are not
// read. Otherwise the preference word decides: bits 0-2 the order, bits 4-5 the separator, bit 7
// the day form, bits 3 and 6 the month form. For 0x91 that is day first, "/" between the parts,
// the whole day pattern and the month pattern from its start.
void ItemFmt_DatePattern(FamilyFile* file, int sample, std::string& out) {
  if (sample == 0) {
    out += load(kStrDateWord);
    return;
  }
  const std::uint32_t word = Prefs_GetDateFormat(file);
  static constexpr const char* kSeparators[] = {" ", "/", "-", "."};
  const unsigned separator_bits = (word >> 4) & 3u;
  const std::string separator = kSeparators[separator_bits];
  const std::string day_pattern = load(kStrDay, 3);
  // With bit 7 clear the first character is dropped. The empty check matters because substr(1) on
  // an empty string throws.
  const std::string day =
      (word & 0x80u) != 0 ? day_pattern : day_pattern.substr(day_pattern.empty() ? 0 : 1);
  // Start offsets into the month pattern, indexed by bit 3 and then bit 6. With both set the
  // offset is 2, which leaves at most three of the five characters.
  static constexpr std::size_t kMonthStart[2][2] = {{0, 1}, {3, 2}};
  const std::string month_pattern = load(kStrMonth, 5);
  const std::size_t start = kMonthStart[(word >> 3) & 1u][(word >> 6) & 1u];
  // A pattern shorter than the offset gives an empty month instead of an exception from substr.
  const std::string month = start < month_pattern.size() ? month_pattern.substr(start) : "";
  const std::string year = load(kStrYear, 7);
  if ((word & 7u) == 1) {
    out += day + separator + month + separator + year;
  } else {
    // The comma appears only with the blank separator: "month day, year", but "month/day/year".
    out += month + separator + day + (separator_bits == 0 ? "," : "") + separator + year;
  }
}

// Puts the text together in a fixed order: label, then date, place or range, then source note. The
// flags are adjusted in the local copy first, and all later tests depend on that.
std::string ItemFmt_DateText(FamilyFile* file, unsigned field_code, std::uint32_t flags,
                             int sample) {
  std::string out;
  // Lists always name the field.
  if (sample == 0 && (flags & kItemDateShortLabel) == 0) flags |= kItemDateLabel;
  // This must follow the step above, which may just have set the label flag. Without a label the
  // source note at the end is left out too.
  if ((flags & kItemDateRange) != 0 && field_code == IND_DATE_0)
    flags &= ~(kItemDateLabel | kItemDateShortLabel);
  const bool short_label = (flags & kItemDateShortLabel) != 0;
  const bool any_label = (flags & (kItemDateLabel | kItemDateShortLabel)) != 0;
  const bool place_only = (flags & kItemPlaceOnly) != 0;
  const bool place_word = (flags & kItemDatePlaceWord) != 0;
  if (any_label) {
    const std::string label = sample != 0
                                  ? load(short_label ? kStrSampleShortLabel : kStrSampleLabel)
                                  : ItemFmt_Label(file, field_code, 4, short_label ? 1 : 0);
    // The colon is dropped when only the place is shown with its place word, since that word
    // follows the label directly.
    out += osprintf_string("%s1%s2 ", label, place_only && place_word ? "" : ":");
  }
  // If several of these flags are set, date only wins over the place forms, and those win over the
  // range. With none set the text is just the label.
  if ((flags & kItemDateOnly) != 0) {
    ItemFmt_DatePattern(file, sample, out);
  } else if ((flags & (kItemDateAndPlace | kItemDatePlaceNextLine | kItemPlaceOnly)) != 0) {
    if (!place_only) {
      ItemFmt_DatePattern(file, sample, out);
      // A list entry has to stay on one line, so the line break is shown there as a marker; a
      // sample gets a real one.
      if ((flags & kItemDatePlaceNextLine) != 0)
        out += sample == 0 ? load(kStrItemMarker) : std::string("\n");
      else
        out += " ";
    }
    if (place_word) {
      const char* word = Fact_Name(file, IND_LINE_0);
      out += std::string(word != nullptr ? word : "") + " " + load(kStrPlacePlaceholder);
    } else {
      out += load(kStrPlaceComment);
    }
  } else if ((flags & kItemDateRange) != 0) {
    out += load(kStrDateRange);
  }
  const bool shows_date =
      (flags & (kItemDateOnly | kItemDateAndPlace | kItemDatePlaceNextLine | kItemPlaceOnly)) != 0;
  // The source note needs both a label and a date or place form; a plain range never gets it.
  if ((flags & kItemDateSource) != 0 && shows_date && any_label) {
    if (sample != 0)
      out += load(short_label ? kStrSourceShort : kStrSourceFull);
    else
      out += load(kStrSourceList);
  }
  return out;
}

// An unknown format adds no sample, leaving just the number marker and label, if present. Fields
// other than the name, AKA, parent and spouse codes get the number marker at most.
std::string ItemFmt_NameText(FamilyFile* file, unsigned field_code, std::uint32_t format,
                             int number_flag, int use_aka, int aka_position, int title_flag,
                             int set_number) {
  std::string out;
  if (number_flag != 0) out = load(kStrItemNumberMarker);
  const int row = ItemFmt_FindNameRow(format);
  if (field_code == IND_AKA) {
    // Assigned, not appended: an AKA item drops the number marker, and it returns before title and
    // AKA position are looked at.
    out = load(kStrItemAka);
    if (row >= 0) {
      const ItemNameFormatRow& r = kNameRows[row];
      out += sample(r.sample, "", r.marker ? load(kStrItemMarker, kMarkerChars) : "");
    }
    return strip_marks(out);
  }
  if (is_parent_or_spouse(field_code)) out += ItemFmt_Label(file, field_code, 4) + ": ";
  if ((field_code == IND_NAME || is_parent_or_spouse(field_code)) && row >= 0) {
    const ItemNameFormatRow& r = kNameRows[row];
    // The title needs a tree set as well as the flag, so the flag has no effect in other sets.
    const std::string title = title_flag != 0 && ItemFmt_IsTreeSet(set_number)
                                  ? load(kStrItemTitleSample, kTitleChars)
                                  : "";
    const std::string marker = r.marker ? load(kStrItemMarker, kMarkerChars) : "";
    if (use_aka != 0 && aka_position == 1) {
      std::string text = sample(r.aka_between, title, marker);
      // Outer blanks are trimmed only when this text starts the entry; after a number marker or
      // label it stays as loaded.
      if (out.empty()) text = trim_blanks(text);
      out += text;
    } else {
      out += sample(r.sample, title, marker);
    }
  }
  return strip_marks(out);
}

// The short form for the list and scrapbook sets: label and name sample, with title and marker
// left empty and no number or AKA position.
std::string ItemFmt_NameTextPlain(FamilyFile* file, unsigned field_code, std::uint32_t format) {
  std::string out;
  if (is_parent_or_spouse(field_code)) out = ItemFmt_Label(file, field_code, 4) + ": ";
  if (field_code == IND_AKA) out = load(kStrItemAka);
  const int row = ItemFmt_FindNameRow(format);
  if (row >= 0) out += sample(kNameRows[row].sample, "", "");
  return strip_marks(out);
}

// n is the item's key sub-index, not its list position. The set number is tested first, because
// list and scrapbook sets bypass the choice by value type.
std::string ItemFmt_ItemText(FamilyFile* file, StyleSet set, int set_number, int n) {
  const unsigned code = value(file, set, 0, n);
  std::string out;
  if (set_number == kItemSetList || set_number == kItemSetScrapbook) {
    if (code == IND_NAME || code == IND_AKA || is_parent_or_spouse(code))
      return ItemFmt_NameTextPlain(file, code, value(file, set, kItemKeyNameFormat, n));
    return strip_marks(ItemFmt_Label(file, code, 5));
  }
  switch (Field_GetValueType(file, code)) {
    case kValueDate:
      out = ItemFmt_DateText(file, code, value(file, set, kItemKeyDateFlags, n), 0);
      break;
    case kValuePersonalName:
      if (set_number == kItemSetLabels) {
        FmtRecord record = FmtRec_Defaults();
        Style_GetFormatRecord(file, set, 0, 0, kItemKeyLabelsName | StyleKey(n), &record);
        out = ItemFmt_Label(file, code, 2);
        // A labels item shows no name sample, only its label, plus the between text when bit 0 is
        // set and the number is 1.
        if (FmtRec_GetBit0(&record) != 0 && FmtRec_GetNumber(&record) == 1)
          out += load(kStrItemAkaBetween);
      } else {
        // Either number key being nonzero gives the same marker; the text does not show which one
        // it was.
        const int number = value(file, set, kItemKeyStdNumber, n) != 0 ||
                           value(file, set, kItemKeyRefNumber, n) != 0;
        const int title =
            ItemFmt_IsTreeSet(set_number) ? int(value(file, set, kItemKeyTitle, n)) : 0;
        out = ItemFmt_NameText(file, code, value(file, set, kItemKeyNameFormat, n), number,
                               int(value(file, set, kItemKeyUseAka, n)),
                               int(value(file, set, kItemKeyAkaPosition, n)), title, set_number);
      }
      break;
    case kValueNone:
      if (code == RPT_CUSTOMFLD) {
        // Zero-filled, so if nothing is stored into it the text is empty and the label appears
        // without an argument.
        char text[kItemCustomTextChars] = {};
        Style_GetString(file, set, 0, 0, kItemKeyCustomText | StyleKey(n), text, sizeof text);
        out = ItemFmt_FillLabel(ItemFmt_Label(file, code, 4), text);
      } else if (code == IND_PHOTO_OBJ || code == MRG_PHOTO_OBJ) {
        // Only the low 16 bits count. Choices 0 to 2 are shown as 1 to 3, choice 3 shows the
        // stored category, and higher values leave the text empty.
        const auto choice = static_cast<std::uint16_t>(value(file, set, kItemKeyPictureChoice, n));
        std::string text;
        if (choice <= 2) {
          text = osprintf_string("%s%u", load(kStrItemPicture), unsigned(choice) + 1);
        } else if (choice == 3) {
          std::vector<char> category(kItemCategoryChars + 1, '\0');
          Style_GetString(file, set, 0, 0, kItemKeyPictureCategory | StyleKey(n), category.data(),
                          category.size());
          text = category.data();
        }
        out = ItemFmt_FillLabel(ItemFmt_Label(file, code, 4), text);
      } else {
        out = ItemFmt_Label(file, code, 4);
      }
      break;
    default:
      out = ItemFmt_Label(file, code, 4);
      break;
  }
  // The custom text and picture category pass through here too, not just the labels.
  return strip_marks(out);
}

void ItemFmt_ReplaceListEntry(HWND dialog, int list_id, int position, const std::string& text) {
  HWND list = GetDlgItem(dialog, list_id);
  if (list == nullptr) return;
  // The selection must be read before the delete, which discards it along with the entry.
  const LRESULT selected = SendMessage(list, LB_GETSEL, WPARAM(position), 0);
  SendMessage(list, LB_DELETESTRING, WPARAM(position), 0);
  SendMessage(list, LB_INSERTSTRING, WPARAM(position), reinterpret_cast<LPARAM>(text.c_str()));
  // Testing for more than 0 makes LB_ERR, which is negative, count as not selected.
  SendMessage(list, LB_SETSEL, selected > 0 ? TRUE : FALSE, LPARAM(position));
}

// Position 0 shows item 1. The text is read back from the style set, so changed keys must be
// stored before this call.
void ItemFmt_RefreshListEntry(HWND dialog, int list_id, FamilyFile* file, StyleSet set,
                              int set_number, int position) {
  ItemFmt_ReplaceListEntry(dialog, list_id, position,
                           ItemFmt_ItemText(file, set, set_number, position + 1));
}
