/*
 * Answers what a stored book item type code means from one constant table indexed by the code
 * itself, so that a question costs a bounds check in Row and one field read. Codes above 44 have
 * no row, and each accessor then gives its own fallback instead of failing. BookItem_TypeFromView
 * goes the other way, from a view kind and style set back to a code, by scanning the same table
 * from the top. Nothing here keeps state, so calls may come in any order.
 */
#include "app/books/book_types.h"

#include <iterator>

#include "app/shell/view_kind_ids.h"

namespace {

// The fixed facts of one item type. style_set is the number of the style set whose place the
// item's settings take while it is shown, so a row with 0 cannot be shown that way: BookView_Begin
// refuses it.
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
    {"BookItemNone-Invalid!", kViewKindTextEditor, 40, true, true, true, 2},
    {"TitlePage", kViewKindTextEditor, 40, false, true, true, 10},
    {"TextItem", kViewKindTextEditor, 40, false, true, true, 9},
    {"BlankPage", kViewKindTextEditor, 40, false, true, true, 1},
    {"StdAncTree", kViewKindAncestorTree, 1, true, true, true, 3},
    {"StdDesTree", kViewKindDescendantTree, 2, true, false, true, 4},
    {"KinReport", kViewKindKinshipReport, 5, true, true, true, 13},
    {"KinRelReport", kViewKindKinshipRelationshipsOnly, 18, true, true, true, 13},
    {"MedInfoReport", kViewKindMedicalReport, 20, true, true, true, 12},
    {"AddressReport", kViewKindAddressReport, 21, true, true, true, 12},
    {"BirthdayReport", kViewKindBirthdaysReport, 22, true, true, true, 12},
    {"MarriageReport", kViewKindMarriageReport, 23, true, true, true, 12},
    {"ParentReport", kViewKindParentageReport, 24, true, true, true, 12},
    {"DocEventReport", kViewKindDocumentedEventsReport, 38, true, true, true, 12},
    {"BibliographyReport", kViewKindBibliographyReport, 39, true, true, true, 12},
    {"Labels", kViewKindLabelsAndCards, 12, true, true, true, 12},
    {"OutDecTree", kViewKindOutlineDescendantTree, 9, true, true, true, 5},
    {"FamGrpSheet", kViewKindFamilyGroupSheet, 4, true, true, true, 14},
    {"NewText", kViewKindNone, 0, false, true, true, 9},
    {"GeneralReport", kViewKindNone, 0, true, true, true, 8},
    {"UnusedItem-Invalid!", kViewKindTextEditor, 40, true, true, true, 9},
    {"Calendar", kViewKindCalendar, 3, true, false, true, 11},
    {"CustomReport", kViewKindCustomListReport, 8, true, true, true, 12},
    {"AhnentafelGeneReport", kViewKindAhnentafelReport, 34, true, true, true, 8},
    {"RegisterGeneReport", kViewKindRegisterReport, 32, true, true, true, 8},
    {"NGSGeneReport", kViewKindNgsReport, 33, true, true, true, 8},
    {"BookTableContents", kViewKindBookContents, 37, false, false, true, 7},
    {"BookIndex", kViewKindBookIndex, 36, false, false, true, 7},
    {"BookListSeperator-Invalid!", kViewKindNone, 0, true, true, true, 2},
    {"NumTypes-Invalid!", kViewKindNone, 0, true, true, true, 2},
    {"DataErrorsReport", kViewKindDataErrorsReport, 19, true, true, true, 12},
    {"FanAncTree", kViewKindFanAncestorChart, 43, true, true, true, 15},
    {"FanDesTree", kViewKindFanDescendantChart, 44, true, true, true, 16},
    {"FanHourglassTree", kViewKindFanHourglassChart, 45, true, true, true, 17},
    {"LDSOrdReport", kViewKindIndividualOrdinancesReport, 25, true, true, true, 12},
    {"LDSMrgSealReport", kViewKindMarriageSealingsReport, 26, true, true, true, 12},
    {"Timeline", kViewKindTimeline, 47, true, true, true, 18},
    {"StdHourglassTree", kViewKindHourglassTree, 46, true, true, true, 19},
    {"AltFactsReport", kViewKindAlternateFactsReport, 49, true, true, true, 12},
    {"VertAncTree", kViewKindVerticalAncestorTree, 42, true, true, true, 20},
    {"BookPlaceHolder", kViewKindNone, 48, true, false, false, 21},
    {"Map", kViewKindMap, 50, true, true, true, 22},
    {"StandardPedChart", kViewKindStandardPedigree, 54, true, true, true, 3},
    {"Individual Note", kViewKindTextEditor, 40, false, true, true, 23},
    {"Marriage Note", kViewKindTextEditor, 40, false, true, true, 23},
};
// A row missing from the middle would give every later code its neighbour's facts; the build stops
// unless there are exactly 45 rows. Two rows swapped would still pass, so the order has to be
// checked by hand.
static_assert(std::size(kTypes) == kBookItemLastType + 1);

// The accessors' only bounds check: 44 gives the last row, 45 gives null. The code is unsigned, so
// there is no lower bound to test.
const TypeRow* Row(std::uint16_t type) {
  return type <= kBookItemLastType ? &kTypes[type] : nullptr;
}

}  // namespace

// The text is a literal of the table: it stays valid for the whole run and is not the caller's to
// free.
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

// An unknown code counts as having a view, whereas the header and footer defaults answer false for
// it; hence the || here and the && there.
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

// The fallback is the picture that codes 0, 28 and 29 carry too.
int BookItem_IconIndex(std::uint16_t type) {
  const TypeRow* row = Row(type);
  return row != nullptr ? row->icon : 2;
}

// The lowest code wins where rows share a pair. kViewKindNone with set 0 gives 18, never 19, and
// the text editor with set 40 gives 0 although types 1, 2, 3, 43 and 44 have the same pair, so a
// caller cannot tell such a text page from no match.
std::uint16_t BookItem_TypeFromView(int view_kind, int style_set) {
  for (std::uint16_t type = 0; type <= kBookItemLastType; ++type) {
    if (kTypes[type].view_kind == view_kind && kTypes[type].style_set == style_set) return type;
  }
  // The inverse table's last row (1, 55) answers 0 as no match does.
  return 0;
}
