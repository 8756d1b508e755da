#include "app/books/book_types.h"

#include <iterator>

namespace {

struct TypeRow {
  const char* name;
  std::int16_t view_kind;
  std::int16_t style_set;
  bool has_view;
  bool header;
  bool footer;
  std::int16_t icon;
};

// Indexed by BOOKITEMTYPE; the stored codes, never renumbered.
constexpr TypeRow kTypes[] = {
    {"BookItemNone-Invalid!", 46, 40, true, true, true, 2},
    {"TitlePage", 46, 40, false, true, true, 10},
    {"TextItem", 46, 40, false, true, true, 9},
    {"BlankPage", 46, 40, false, true, true, 1},
    {"StdAncTree", 3, 1, true, true, true, 3},
    {"StdDesTree", 4, 2, true, false, true, 4},
    {"KinReport", 6, 5, true, true, true, 13},
    {"KinRelReport", 24, 18, true, true, true, 13},
    {"MedInfoReport", 26, 20, true, true, true, 12},
    {"AddressReport", 27, 21, true, true, true, 12},
    {"BirthdayReport", 28, 22, true, true, true, 12},
    {"MarriageReport", 29, 23, true, true, true, 12},
    {"ParentReport", 30, 24, true, true, true, 12},
    {"DocEventReport", 33, 38, true, true, true, 12},
    {"BibliographyReport", 34, 39, true, true, true, 12},
    {"Labels", 10, 12, true, true, true, 12},
    {"OutDecTree", 5, 9, true, true, true, 5},
    {"FamGrpSheet", 8, 4, true, true, true, 14},
    {"NewText", 1, 0, false, true, true, 9},
    {"GeneralReport", 1, 0, true, true, true, 8},
    {"UnusedItem-Invalid!", 46, 40, true, true, true, 9},
    {"Calendar", 7, 3, true, false, true, 11},
    {"CustomReport", 9, 8, true, true, true, 12},
    {"AhnentafelGeneReport", 43, 34, true, true, true, 8},
    {"RegisterGeneReport", 41, 32, true, true, true, 8},
    {"NGSGeneReport", 42, 33, true, true, true, 8},
    {"BookTableContents", 45, 37, false, false, true, 7},
    {"BookIndex", 44, 36, false, false, true, 7},
    {"BookListSeperator-Invalid!", 1, 0, true, true, true, 2},
    {"NumTypes-Invalid!", 1, 0, true, true, true, 2},
    {"DataErrorsReport", 25, 19, true, true, true, 12},
    {"FanAncTree", 47, 43, true, true, true, 15},
    {"FanDesTree", 48, 44, true, true, true, 16},
    {"FanHourglassTree", 49, 45, true, true, true, 17},
    {"LDSOrdReport", 31, 25, true, true, true, 12},
    {"LDSMrgSealReport", 32, 26, true, true, true, 12},
    {"Timeline", 53, 47, true, true, true, 18},
    {"StdHourglassTree", 51, 46, true, true, true, 19},
    {"AltFactsReport", 35, 49, true, true, true, 12},
    {"VertAncTree", 54, 42, true, true, true, 20},
    {"BookPlaceHolder", 1, 48, true, false, false, 21},
    {"Map", 56, 50, true, true, true, 22},
    {"StandardPedChart", 61, 54, true, true, true, 3},
    {"Individual Note", 46, 40, false, true, true, 23},
    {"Marriage Note", 46, 40, false, true, true, 23},
};
static_assert(std::size(kTypes) == kBookItemLastType + 1);

const TypeRow* Row(std::uint16_t type) {
  return type <= kBookItemLastType ? &kTypes[type] : nullptr;
}

}  // namespace

const char* BookItem_TypeName(std::uint16_t type) {
  const TypeRow* row = Row(type);
  return row != nullptr ? row->name : nullptr;
}

int BookItem_ViewKind(std::uint16_t type) {
  const TypeRow* row = Row(type);
  return row != nullptr ? row->view_kind : 1;
}

int BookItem_StyleSet(std::uint16_t type) {
  const TypeRow* row = Row(type);
  return row != nullptr ? row->style_set : 0;
}

bool BookItem_HasView(std::uint16_t type) {
  const TypeRow* row = Row(type);
  return row == nullptr || row->has_view;
}

bool BookItem_HeaderDefault(std::uint16_t type) {
  const TypeRow* row = Row(type);
  return row != nullptr && row->header;
}

bool BookItem_FooterDefault(std::uint16_t type) {
  const TypeRow* row = Row(type);
  return row != nullptr && row->footer;
}

int BookItem_IconIndex(std::uint16_t type) {
  const TypeRow* row = Row(type);
  return row != nullptr ? row->icon : 2;
}

std::uint16_t BookItem_TypeFromView(int view_kind, int style_set) {
  for (std::uint16_t type = 0; type <= kBookItemLastType; ++type) {
    if (kTypes[type].view_kind == view_kind && kTypes[type].style_set == style_set) return type;
  }
  // The inverse table's last row (1, 55) answers 0 as no match does.
  return 0;
}
