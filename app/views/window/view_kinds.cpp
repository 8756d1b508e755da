/*
 * Answers questions about view kinds from a constant table, and builds a kind's record and window
 * through routines registered at run time. The rows are spread into an array indexed by kind
 * number, so each lookup is a range check and one index. The registration slots run parallel to
 * that array and start empty; a kind's owner must register it before a record can be filled or a
 * window created. Off-screen building then takes two steps: View_InitByKind clears and fills a
 * caller's buffer, and View_CreateByKind checks that record and hands it to the kind's create
 * routine.
 */
#include "app/views/window/view_kinds.h"

#include <array>
#include <cstring>

#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"

namespace {

using C = ViewCreator;

// Pairs a row with its kind number, so the list below may stand in any order and leave gaps:
// make_table places rows by this number, not by position.
struct KindRow {
  int kind;
  ViewKindInfo info;
};

// The kinds of the program, by number. Kinds 21, 36-39 and 50 are not used (50 carries the
// box-grid test kind, which keeps its settings set to itself and reports no tool bar).
constexpr KindRow kRows[] = {
    {kViewKindFamilyPage, {0, C::kSwitch, -1, -1, kFamilyNone}},
    {kViewKindAncestorTree, {1, C::kBoth, 2, 28, kFamilyAncestor}},
    {kViewKindDescendantTree, {2, C::kBoth, 3, 29, kFamilyDescendant}},
    {kViewKindOutlineDescendantTree, {9, C::kBoth, 4, -1, kFamilyOutline}},
    {kViewKindKinshipReport, {5, C::kBoth, 5, -1, kFamilyColumnReport}},
    {kViewKindCalendar, {3, C::kBoth, 6, -1, kFamilyCalendar}},
    {kViewKindFamilyGroupSheet, {4, C::kBoth, 7, -1, kFamilyGroupSheet}},
    {kViewKindCustomListReport, {8, C::kBoth, 8, -1, kFamilyColumnReport}},
    {kViewKindLabelsAndCards, {12, C::kBoth, 9, -1, kFamilyLabels}},
    {kViewKindScrapbook, {13, C::kSwitch, 10, -1, kFamilyScrapbook}},
    {kViewKindPicturePage, {13, C::kSwitch, -1, -1, kFamilyPicturePage}},
    {kViewKindIndividualFacts, {0, C::kSwitch, -1, -1, kFamilyNone}},
    {kViewKindIndividualNotes, {7, C::kSwitch, -1, -1, kFamilyNone}},
    {kViewKindAddress, {0, C::kSwitch, -1, -1, kFamilyNone}},
    {kViewKindMedical, {0, C::kSwitch, -1, -1, kFamilyNone}},
    {kViewKindLineage, {0, C::kSwitch, -1, -1, kFamilyNone}},
    {kViewKindMarriageFacts, {0, C::kSwitch, -1, -1, kFamilyNone}},
    {kViewKindMarriageNotes, {7, C::kSwitch, -1, -1, kFamilyNone}},
    {kViewKindSlideShow, {13, C::kSwitch, -1, -1, kFamilySlideShow}},
    {kViewKindArchiveCdViewer, {17, C::kSwitch, -1, -1, kFamilyArchiveCd}},
    {kViewKindArchiveRecordView, {17, C::kInsideArchive, -1, -1, kFamilyArchiveRecord}},
    {kViewKindKinshipRelationshipsOnly, {18, C::kBoth, 5, -1, kFamilyColumnReport}},
    {kViewKindDataErrorsReport, {19, C::kBoth, 8, -1, kFamilyColumnReport}},
    {kViewKindMedicalReport, {20, C::kBoth, 8, -1, kFamilyColumnReport}},
    {kViewKindAddressReport, {21, C::kBoth, 8, -1, kFamilyColumnReport}},
    {kViewKindBirthdaysReport, {22, C::kBoth, 8, -1, kFamilyColumnReport}},
    {kViewKindMarriageReport, {23, C::kBoth, 8, -1, kFamilyColumnReport}},
    {kViewKindParentageReport, {24, C::kBoth, 8, -1, kFamilyColumnReport}},
    {kViewKindIndividualOrdinancesReport, {25, C::kBoth, -1, -1, kFamilyColumnReport}},
    {kViewKindMarriageSealingsReport, {26, C::kBoth, -1, -1, kFamilyColumnReport}},
    {kViewKindDocumentedEventsReport, {38, C::kBoth, 8, -1, kFamilyDocumentReport}},
    {kViewKindBibliographyReport, {39, C::kBoth, 8, -1, kFamilyDocumentReport}},
    {kViewKindAlternateFactsReport, {49, C::kBoth, 8, -1, kFamilyColumnReport}},
    {kViewKindBooksWindow, {35, C::kSwitch, 13, -1, kFamilyBooks}},
    {kViewKindRegisterReport, {32, C::kBoth, 14, -1, kFamilyNarrative}},
    {kViewKindNgsReport, {33, C::kBoth, 14, -1, kFamilyNarrative}},
    {kViewKindAhnentafelReport, {34, C::kBoth, 14, -1, kFamilyNarrative}},
    {kViewKindBookIndex, {36, C::kBoth, -1, -1, kFamilyBookText}},
    {kViewKindBookContents, {37, C::kBoth, -1, -1, kFamilyBookText}},
    {kViewKindTextEditor, {40, C::kBoth, -1, -1, kFamilyTextEditor}},
    {kViewKindFanAncestorChart, {43, C::kBoth, 16, -1, kFamilyTreeChart}},
    {kViewKindFanDescendantChart, {44, C::kBoth, 17, -1, kFamilyTreeChart}},
    {kViewKindFanHourglassChart, {45, C::kBoth, 18, -1, kFamilyTreeChart}},
    {kViewKindBoxGrid, {0, C::kBoth, -1, -1, kFamilyBoxGrid}},
    {kViewKindHourglassTree, {46, C::kBoth, 20, -1, kFamilyHourglass}},
    {kViewKindKithseekReport, {41, C::kSwitch, 15, -1, kFamilyKithseekReport}},
    {kViewKindTimeline, {47, C::kBoth, 19, -1, kFamilyTimeline}},
    {kViewKindVerticalAncestorTree, {42, C::kBoth, 27, -1, kFamilyHourglass}},
    {kViewKindAllInOneTree, {16, C::kBoth, 22, -1, kFamilyTreeChart}},
    {kViewKindMap, {50, C::kBoth, -1, -1, kFamilyMap}},
    {kViewKindKithseekCenter, {51, C::kSwitch, -1, -1, kFamilyKithseekCenter}},
    {kViewKindResearchJournal, {52, C::kSwitch, 15, -1, kFamilyKithseekReport}},
    {kViewKindPublishingCenter, {53, C::kSwitch, -1, -1, kFamilyPublishing}},
    {kViewKindPictureView, {13, C::kByScrapbook, -1, -1, kFamilyPictureView}},
    {kViewKindStandardPedigree, {54, C::kBoth, 2, 28, kFamilyAncestor}},
};

// Shared answer for gaps and out-of-range numbers. Creator kNone is what marks it as no kind, and
// View_RegisterKind tests for that.
constexpr ViewKindInfo kNoKind{0, C::kNone, -1, -1, kFamilyNone};

// Runs at compile time. A row whose kind lies outside the array would stop the build, but two rows
// for one kind would not: the later one wins.
constexpr std::array<ViewKindInfo, kViewKindLimit> make_table() {
  std::array<ViewKindInfo, kViewKindLimit> table{};
  // Value-initialised entries hold zeros, which would read as tool bar 0 and family
  // kFamilyAncestor. Gaps must carry the -1 values of kNoKind instead.
  for (auto& row : table) row = kNoKind;
  for (const KindRow& row : kRows) table[static_cast<std::size_t>(row.kind)] = row.info;
  return table;
}

constexpr std::array<ViewKindInfo, kViewKindLimit> kTable = make_table();

// The first kind of each family, in family order.
constexpr int kFamilyFirst[kFamilyCount] = {
    kViewKindAncestorTree,      kViewKindDescendantTree,   kViewKindOutlineDescendantTree,
    kViewKindKinshipReport,     kViewKindCalendar,         kViewKindFamilyGroupSheet,
    kViewKindLabelsAndCards,    kViewKindTimeline,         kViewKindDocumentedEventsReport,
    kViewKindBooksWindow,       kViewKindFanAncestorChart, kViewKindMap,
    kViewKindKithseekCenter,    kViewKindPublishingCenter, kViewKindScrapbook,
    kViewKindPicturePage,       kViewKindSlideShow,        kViewKindArchiveCdViewer,
    kViewKindArchiveRecordView, kViewKindPictureView,      kViewKindKithseekReport,
    kViewKindHourglassTree,     kViewKindRegisterReport,   kViewKindBookIndex,
    kViewKindTextEditor,        kViewKindBoxGrid};

// One slot per kind number, changed only by registering and unregistering. A null fill marks a
// slot as empty.
std::array<ViewKindRoutines, kViewKindLimit> registered{};

// Takes a signed int so that negative numbers are refused before the callers cast to size_t.
bool in_range(int kind) { return kind >= 0 && kind < kViewKindLimit; }

}  // namespace

// Never fails: a number outside the table gets kNoKind. Both results are constants of static
// storage, so callers may keep the reference.
const ViewKindInfo& View_KindInfo(int kind) {
  return in_range(kind) ? kTable[static_cast<std::size_t>(kind)] : kNoKind;
}

// A result of 0 means the kind has no settings set of its own, which is also the answer for a
// number that is not a kind.
std::uint16_t View_KindToStyleSet(std::uint16_t kind) {
  // The box-grid test kind is a kind of its own, but the table keeps 50 without a set.
  return kind == kViewKindBoxGrid ? 0 : View_KindInfo(kind).styleSet;
}

// The scattered kinds are listed one by one, while the reports are accepted as a numeric range in
// the default branch. A new kind numbered between the two ends of that range therefore counts as a
// document kind without being listed.
bool View_IsDocumentKind(std::uint16_t kind) {
  switch (kind) {
    case kViewKindAncestorTree:
    case kViewKindDescendantTree:
    case kViewKindOutlineDescendantTree:
    case kViewKindKinshipReport:
    case kViewKindFamilyGroupSheet:
    case kViewKindCustomListReport:
    case kViewKindRegisterReport:
    case kViewKindNgsReport:
    case kViewKindAhnentafelReport:
    case kViewKindFanAncestorChart:
    case kViewKindFanDescendantChart:
    case kViewKindFanHourglassChart:
    case kViewKindHourglassTree:
    case kViewKindVerticalAncestorTree:
    case kViewKindAllInOneTree:
    case kViewKindStandardPedigree:
      return true;
    default:
      return kind >= kViewKindKinshipRelationshipsOnly && kind <= kViewKindBibliographyReport;
  }
}

// A narrower group than the document kinds: these three answer true there as well, but the
// hourglass, vertical and all-in-one trees do not belong here.
bool View_IsBoxTreeKind(std::uint16_t kind) {
  return kind == kViewKindAncestorTree || kind == kViewKindDescendantTree ||
         kind == kViewKindStandardPedigree;
}

// kFamilyFirst is indexed by the enum value, so its order must follow ViewFamily exactly.
// kFamilyNone is -1 and fails the lower bound, giving 0.
int View_FamilyFirstKind(ViewFamily family) {
  return family >= 0 && family < kFamilyCount ? kFamilyFirst[family] : 0;
}

// An ancestor tree reports 2 on its own and 28 when it shows a book item. An outline descendant
// tree has -1 as its book tool bar, so it reports 4 in both cases.
int View_KindToolbarId(const ViewState* record) {
  const ViewKindInfo& info = View_KindInfo(record->kind);
  if (record->bookItem != 0 && info.bookToolbar >= 0) return info.bookToolbar;
  return info.toolbar;
}

// Kinds marked kSwitch, kInsideArchive or kByScrapbook answer false even when routines are
// registered for them, which keeps them out of both off-screen functions below.
bool View_IsOffscreenKind(int kind) { return View_KindInfo(kind).creator == ViewCreator::kBoth; }

// All checks come before the store, so a refused call leaves an earlier registration in place,
// while an accepted one replaces it. The adopt routine is not checked because it is optional.
bool View_RegisterKind(int kind, const ViewKindRoutines& routines) {
  if (!in_range(kind) || View_KindInfo(kind).creator == ViewCreator::kNone) return false;
  if (routines.fill == nullptr || routines.create == nullptr) return false;
  // View_InitState writes the whole common head, so a smaller record would be overrun.
  if (routines.recordSize < sizeof(ViewState)) return false;
  registered[static_cast<std::size_t>(kind)] = routines;
  return true;
}

// Resets the slot to its defaults; the null fill makes View_KindRoutines answer null again.
// Numbers out of range are ignored.
void View_UnregisterKind(int kind) {
  if (in_range(kind)) registered[static_cast<std::size_t>(kind)] = {};
}

// The pointer leads into the live slot, not to a copy: registering or unregistering the kind later
// changes what it shows.
const ViewKindRoutines* View_KindRoutines(int kind) {
  if (!in_range(kind)) return nullptr;
  const ViewKindRoutines& routines = registered[static_cast<std::size_t>(kind)];
  return routines.fill != nullptr ? &routines : nullptr;
}

// The null test must come first, since the other two read the record. Size and magic are the
// values View_InitState writes, so a zeroed buffer that was never filled is refused.
bool View_IsState(const ViewState* record) {
  return record != nullptr && record->size == kViewStateSize && record->magic == kViewStateMagic;
}

// Clears and sets the common head only, so extension data behind it survives. Anything a caller
// stores in the head must be written after this call.
void View_InitState(ViewState* record, std::uint16_t kind, FrameDoc* owner) {
  std::memset(static_cast<void*>(record), 0, sizeof(ViewState));
  record->size = kViewStateSize;
  record->magic = kViewStateMagic;
  record->owner = owner;
  record->kind = kind;
  // Each kind keeps its settings in its own set; the set's parents supply what it leaves out.
  record->styleSetIndex = View_KindToStyleSet(kind);
  // The menu rules read a set bit as a command on offer, so a new view starts with its commands
  // offered except the one cleared next; a kind takes away what it lacks.
  for (std::uint32_t& word : record->cmdFlags) word = 0xFFFFFFFFu;
  record->cmdFlags[0] &= ~kViewCmdBit40;
  for (std::uint32_t& option : record->printOptions) option = 1;
  record->paintBackground = 1;
  record->nextItemId = 1;
  // Zero would pass for a placed item, since the picture menu treats only negative values as none
  // selected.
  record->currentItem = -1;
}

// Messages can reach a window before or without a valid record, so callers must handle null, as
// View_SetMenuStates does.
ViewState* View_GetState(HWND window) {
  auto* record = static_cast<ViewState*>(Wnd_GetState(window));
  return View_IsState(record) ? record : nullptr;
}

// The buffer is cleared before any check, so a failed call cannot leave an earlier view's record
// in it.
bool View_InitByKind(HWND frame, std::uint16_t kind, ViewRecordBuffer* buffer, bool offscreen) {
  std::memset(buffer->bytes, 0, sizeof buffer->bytes);
  const ViewKindRoutines* routines = View_KindRoutines(kind);
  if (!View_IsOffscreenKind(kind) || routines == nullptr) return false;
  // A record that would not fit the buffer is one the off-screen road cannot build.
  if (routines->recordSize > sizeof buffer->bytes) return false;
  auto* record = reinterpret_cast<ViewState*>(buffer->bytes);
  routines->fill(record, Frame_GetDoc(frame), kind);
  // Set after the fill, because the fill runs View_InitState, which zeroes the head and would wipe
  // the flag.
  record->offscreen = offscreen ? 1 : 0;
  return true;
}

// The record must already be filled, normally by View_InitByKind; an unfilled one fails
// View_IsState and gives null.
HWND View_CreateByKind(std::uint16_t kind, ViewState* record, int chart_flag) {
  const ViewKindRoutines* routines = View_KindRoutines(kind);
  if (!View_IsOffscreenKind(kind) || routines == nullptr || !View_IsState(record)) return nullptr;
  // The two document reports share one record: the settings set follows the kind asked for.
  if (kind == kViewKindDocumentedEventsReport) record->styleSetIndex = 38;
  // 38 and 39 repeat the styleSet values of these kinds' rows and must change with them. A record
  // filled for documented events holds 38 and is switched to 39 here when the bibliography is
  // asked for.
  if (kind == kViewKindBibliographyReport) record->styleSetIndex = 39;
  return routines->create(record, kind, chart_flag);
}

// An inch is exactly 2.54 cm, so 2 inches give 5.08. The arithmetic is in float, so a value
// converted there and back may differ in its last digits.
float Unit_InchToCm(float inches) { return inches * 2.54f; }
float Unit_CmToInch(float centimetres) { return centimetres / 2.54f; }
