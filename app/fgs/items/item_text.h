// The description line of an included item: the one line by which every list of a chart's,
// report's or labels view's items names an item and sums up its chosen format (the label and
// date pattern of a date item, the sample of its name format, its picture choice). It never holds
// data of an individual. Also the two list operations the format dialogs use to show a fresh
// description after the user changed a format.
//
// Included items live in the view's style set: key n (item number 0, sub-index n) holds the
// field code of item n, counted from 1, and its options further keys with the same sub-index
// (item number x 2048 + n). Absent keys read as 0; nothing here fails.
#pragma once

#include <cstdint>
#include <string>

#include "app/names/style_set.h"
#include "platform/win/types.h"

struct FamilyFile;

// The style sets whose items are described differently (the view kind decides the set).
constexpr int kItemSetList = 8;
constexpr int kItemSetLabels = 12;
constexpr int kItemSetScrapbook = 13;
constexpr int kItemSetMap = 50;
// The sets of the tree and chart views: their names may carry the title.
bool ItemFmt_IsTreeSet(int set_number);

// The per-item keys read here (key = base | n).
constexpr StyleKey kItemKeyNameFormat = 0x1000;
constexpr StyleKey kItemKeyDateFlags = 0x1800;
constexpr StyleKey kItemKeyUseAka = 0x2000;
constexpr StyleKey kItemKeyRefNumber = 0x1f000;
constexpr StyleKey kItemKeyStdNumber = 0x1f800;
constexpr StyleKey kItemKeyCustomText = 0x3a000;
constexpr StyleKey kItemKeyPictureChoice = 0x3b000;
constexpr StyleKey kItemKeyPictureCategory = 0x3c800;
constexpr StyleKey kItemKeyLabelsName = 0x45000;
constexpr StyleKey kItemKeyTitle = 0x4c800;
constexpr StyleKey kItemKeyAkaPosition = 0x69000;
constexpr int kItemCustomTextChars = 80;
constexpr int kItemCategoryChars = 511;

// The date item flag word.
enum ItemDateFlag : std::uint32_t {
  kItemDateOnly = 0x01,
  kItemDateAndPlace = 0x02,
  kItemDatePlaceNextLine = 0x04,
  kItemPlaceOnly = 0x10,
  kItemDateRange = 0x20,
  kItemDateSource = 0x40,
  kItemDateLabel = 0x80,
  kItemDateShortLabel = 0x100,
  kItemDatePlaceWord = 0x200,
};
constexpr std::uint32_t kItemDateChoices =
    kItemDateOnly | kItemDateAndPlace | kItemDatePlaceNextLine | kItemPlaceOnly | kItemDateRange;

// The 26 rows of name formats the item dialogs offer; rows 13-25 are rows 0-12 with the surname
// in capitals. Each has its name format number, the string of its sample and of its sample with
// the aka between middle and last name, and whether the sample carries the marker text.
struct ItemNameFormatRow {
  std::uint16_t format;
  std::uint16_t sample;
  std::uint16_t aka_between;
  bool marker;
};
constexpr int kItemNameFormatRows = 26;
constexpr int kItemNameFormatCapsOffset = 13;
const ItemNameFormatRow& ItemFmt_NameRow(int row);
// The first row holding the format, -1 for none.
int ItemFmt_FindNameRow(std::uint32_t format);

// Strings of the descriptions.
constexpr unsigned kStrItemTitleSample = 2208;
constexpr unsigned kStrItemMarker = 2209;
constexpr unsigned kStrItemNumberMarker = 2202;
constexpr unsigned kStrItemAka = 2317;
constexpr unsigned kStrItemAkaBetween = 3063;
constexpr unsigned kStrItemPicture = 2294;

// The description of item n of the set; absent keys read as 0.
std::string ItemFmt_ItemText(FamilyFile* file, StyleSet set, int set_number, int n);
// The description of a date item from its flag word; sample 1 gives the text of the date format
// dialog's sample box, with placeholders where a list shows labels.
std::string ItemFmt_DateText(FamilyFile* file, unsigned field_code, std::uint32_t flags,
                             int sample);
// Appends the date pattern to out: in a list the word for the date, in a sample the file's
// date display format as a pattern ("Mmmm dd, yyyy").
void ItemFmt_DatePattern(FamilyFile* file, int sample, std::string& out);
std::string ItemFmt_NameText(FamilyFile* file, unsigned field_code, std::uint32_t format,
                             int number_flag, int use_aka, int aka_position, int title_flag,
                             int set_number);
// The name description of the list and scrapbook sets: no title, marker or number.
std::string ItemFmt_NameTextPlain(FamilyFile* file, unsigned field_code, std::uint32_t format);

// Label form k of a field code: no colon, not abbreviated unless short_label, no value number.
std::string ItemFmt_Label(FamilyFile* file, unsigned field_code, int form, int short_label = 0);
// A label format with one "%s" filled with text (the custom text and picture items' form 4).
std::string ItemFmt_FillLabel(const std::string& format, const std::string& text);

// Replaces entry position of the list box by text, keeping whether it was selected.
void ItemFmt_ReplaceListEntry(HWND dialog, int list_id, int position, const std::string& text);
// The description of item position + 1 into list entry position.
void ItemFmt_RefreshListEntry(HWND dialog, int list_id, FamilyFile* file, StyleSet set,
                              int set_number, int position);
