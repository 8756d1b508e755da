// Book item types: the 16-bit BOOKITEMTYPE codes 0-44 stored as the word of every outline entry,
// and what each type means to the rest of the program (the view kind that renders it, the style
// set whose layout its settings copy, whether it has a view of its own, its header and footer
// defaults and its picture in the Books window's item strip). Codes 0, 20, 28 and 29 are never
// stored items; 28 also marks the separator rows of the available-item list.
#pragma once

#include <cstdint>

constexpr std::uint16_t kBookItemNone = 0;
constexpr std::uint16_t kBookItemTitlePage = 1;
constexpr std::uint16_t kBookItemText = 2;
constexpr std::uint16_t kBookItemBlankPage = 3;
constexpr std::uint16_t kBookItemStdAncTree = 4;
constexpr std::uint16_t kBookItemStdDesTree = 5;
constexpr std::uint16_t kBookItemKinReport = 6;
constexpr std::uint16_t kBookItemOutDecTree = 16;
constexpr std::uint16_t kBookItemFamGrpSheet = 17;
constexpr std::uint16_t kBookItemNewText = 18;
constexpr std::uint16_t kBookItemGeneralReport = 19;
constexpr std::uint16_t kBookItemCalendar = 21;
constexpr std::uint16_t kBookItemCustomReport = 22;
constexpr std::uint16_t kBookItemAhnentafelReport = 23;
constexpr std::uint16_t kBookItemRegisterReport = 24;
constexpr std::uint16_t kBookItemNgsReport = 25;
constexpr std::uint16_t kBookItemContents = 26;
constexpr std::uint16_t kBookItemIndex = 27;
constexpr std::uint16_t kBookItemSeparator = 28;
constexpr std::uint16_t kBookItemFanAncTree = 31;
constexpr std::uint16_t kBookItemFanDesTree = 32;
constexpr std::uint16_t kBookItemFanHourglassTree = 33;
constexpr std::uint16_t kBookItemTimeline = 36;
constexpr std::uint16_t kBookItemStdHourglassTree = 37;
constexpr std::uint16_t kBookItemVertAncTree = 39;
constexpr std::uint16_t kBookItemPlaceHolder = 40;
constexpr std::uint16_t kBookItemMap = 41;
constexpr std::uint16_t kBookItemStandardPedChart = 42;
constexpr std::uint16_t kBookItemIndNote = 43;
constexpr std::uint16_t kBookItemMrgNote = 44;
constexpr std::uint16_t kBookItemLastType = 44;

// The system's own name of a code ("TitlePage"); null above 44.
const char* BookItem_TypeName(std::uint16_t type);
// The view kind that renders the item; 1 above 44.
int BookItem_ViewKind(std::uint16_t type);
// The style set whose layout the item's settings copy; 0 above 44.
int BookItem_StyleSet(std::uint16_t type);
// False exactly for the text-like types 1, 2, 3, 18, 26, 27, 43 and 44; true above 44.
bool BookItem_HasView(std::uint16_t type);
bool BookItem_HeaderDefault(std::uint16_t type);
bool BookItem_FooterDefault(std::uint16_t type);
// The item's picture in the Books window's strip; 2 above 44.
int BookItem_IconIndex(std::uint16_t type);
// The first type whose view kind and style set both match; 0 when none does.
std::uint16_t BookItem_TypeFromView(int view_kind, int style_set);
