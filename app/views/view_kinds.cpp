/*
 * Answers what each view kind number stands for and routes the building of views to the code that
 * handles them. A constant table, laid out at compile time, gives a kind its settings set, tool
 * bars, family and way of creation; a second table, filled at run time, holds the routines
 * registered for it. A kind must be registered before View_InitByKind can fill a record for it or
 * View_CreateByKind can make its window. Records carry a size and a magic number, written by
 * View_InitState, and both View_GetState and View_CreateByKind refuse a record without them.
 */
#include "app/views/view_kinds.h"

#include <array>
#include <cstring>

#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_state.h"

namespace {

using C = ViewCreator;

// Pairs a kind with its table entry, so that kRows can leave gaps in the numbering; make_table
// spreads the rows out by number.
struct KindRow {
  int kind;
  ViewKindInfo info;
};

// The kinds of the program, by number. Kinds 21, 36-39 and 50 are not used (50 carries the
// box-grid test kind, which keeps its settings set to itself and reports no tool bar).
constexpr KindRow kRows[] = {
    {2, {0, C::kSwitch, -1, -1, kFamilyNone}},
    {3, {1, C::kBoth, 2, 28, kFamilyAncestor}},
    {4, {2, C::kBoth, 3, 29, kFamilyDescendant}},
    {5, {9, C::kBoth, 4, -1, kFamilyOutline}},
    {6, {5, C::kBoth, 5, -1, kFamilyColumnReport}},
    {7, {3, C::kBoth, 6, -1, kFamilyCalendar}},
    {8, {4, C::kBoth, 7, -1, kFamilyGroupSheet}},
    {9, {8, C::kBoth, 8, -1, kFamilyColumnReport}},
    {10, {12, C::kBoth, 9, -1, kFamilyLabels}},
    {11, {13, C::kSwitch, 10, -1, kFamilyScrapbook}},
    {12, {13, C::kSwitch, -1, -1, kFamilyPicturePage}},
    {13, {0, C::kSwitch, -1, -1, kFamilyNone}},
    {14, {7, C::kSwitch, -1, -1, kFamilyNone}},
    {15, {0, C::kSwitch, -1, -1, kFamilyNone}},
    {16, {0, C::kSwitch, -1, -1, kFamilyNone}},
    {17, {0, C::kSwitch, -1, -1, kFamilyNone}},
    {18, {0, C::kSwitch, -1, -1, kFamilyNone}},
    {19, {7, C::kSwitch, -1, -1, kFamilyNone}},
    {20, {13, C::kSwitch, -1, -1, kFamilySlideShow}},
    {22, {17, C::kSwitch, -1, -1, kFamilyArchiveCd}},
    {23, {17, C::kInsideArchive, -1, -1, kFamilyArchiveRecord}},
    {24, {18, C::kBoth, 5, -1, kFamilyColumnReport}},
    {25, {19, C::kBoth, 8, -1, kFamilyColumnReport}},
    {26, {20, C::kBoth, 8, -1, kFamilyColumnReport}},
    {27, {21, C::kBoth, 8, -1, kFamilyColumnReport}},
    {28, {22, C::kBoth, 8, -1, kFamilyColumnReport}},
    {29, {23, C::kBoth, 8, -1, kFamilyColumnReport}},
    {30, {24, C::kBoth, 8, -1, kFamilyColumnReport}},
    {31, {25, C::kBoth, -1, -1, kFamilyColumnReport}},
    {32, {26, C::kBoth, -1, -1, kFamilyColumnReport}},
    {33, {38, C::kBoth, 8, -1, kFamilyDocumentReport}},
    {34, {39, C::kBoth, 8, -1, kFamilyDocumentReport}},
    {35, {49, C::kBoth, 8, -1, kFamilyColumnReport}},
    {40, {35, C::kSwitch, 13, -1, kFamilyBooks}},
    {41, {32, C::kBoth, 14, -1, kFamilyNarrative}},
    {42, {33, C::kBoth, 14, -1, kFamilyNarrative}},
    {43, {34, C::kBoth, 14, -1, kFamilyNarrative}},
    {44, {36, C::kBoth, -1, -1, kFamilyBookText}},
    {45, {37, C::kBoth, -1, -1, kFamilyBookText}},
    {46, {40, C::kBoth, -1, -1, kFamilyTextEditor}},
    {47, {43, C::kBoth, 16, -1, kFamilyTreeChart}},
    {48, {44, C::kBoth, 17, -1, kFamilyTreeChart}},
    {49, {45, C::kBoth, 18, -1, kFamilyTreeChart}},
    {50, {0, C::kBoth, -1, -1, kFamilyBoxGrid}},
    {51, {46, C::kBoth, 20, -1, kFamilyHourglass}},
    {52, {41, C::kSwitch, 15, -1, kFamilyKithseekReport}},
    {53, {47, C::kBoth, 19, -1, kFamilyTimeline}},
    {54, {42, C::kBoth, 27, -1, kFamilyHourglass}},
    {55, {16, C::kBoth, 22, -1, kFamilyTreeChart}},
    {56, {50, C::kBoth, -1, -1, kFamilyMap}},
    {57, {51, C::kSwitch, -1, -1, kFamilyKithseekCenter}},
    {58, {52, C::kSwitch, 15, -1, kFamilyKithseekReport}},
    {59, {53, C::kSwitch, -1, -1, kFamilyPublishing}},
    {60, {13, C::kByScrapbook, -1, -1, kFamilyPictureView}},
    {61, {54, C::kBoth, 2, 28, kFamilyAncestor}},
};

// The entry for unused and out-of-range numbers. Its creator kNone is what makes View_RegisterKind
// refuse them.
constexpr ViewKindInfo kNoKind{0, C::kNone, -1, -1, kFamilyNone};

// Every slot starts as kNoKind, so a number missing from kRows, such as 21, reads as no kind with
// -1 for both tool bars. If two rows had the same number the later would win. A row at or above
// kViewKindLimit stops the build, since kTable is evaluated at compile time.
constexpr std::array<ViewKindInfo, kViewKindLimit> make_table() {
  std::array<ViewKindInfo, kViewKindLimit> table{};
  for (auto& row : table) row = kNoKind;
  for (const KindRow& row : kRows) table[static_cast<std::size_t>(row.kind)] = row.info;
  return table;
}

constexpr std::array<ViewKindInfo, kViewKindLimit> kTable = make_table();

// The first kind of each family, in family order.
constexpr int kFamilyFirst[kFamilyCount] = {3,  4,  5,  6,  7,  8,  10, 53, 33, 40, 47, 56, 57,
                                            59, 11, 12, 20, 22, 23, 60, 52, 51, 41, 44, 46, 50};

// Indexed by kind like kTable. A null fill marks a slot with nothing registered.
std::array<ViewKindRoutines, kViewKindLimit> registered{};

bool in_range(int kind) { return kind >= 0 && kind < kViewKindLimit; }

}  // namespace

// The reference is to constant static data, so it stays valid for the whole run, and every int is
// accepted.
const ViewKindInfo& View_KindInfo(int kind) {
  return in_range(kind) ? kTable[static_cast<std::size_t>(kind)] : kNoKind;
}

// Several kinds can share a set, so there is no way back from set to kind: 11, 12, 20 and 60 all
// give 13. An unknown kind gives 0, as kind 2 does.
std::uint16_t View_KindToStyleSet(std::uint16_t kind) {
  // The box-grid test kind is a kind of its own, but the table keeps 50 without a set.
  return kind == kViewKindBoxGrid ? 0 : View_KindInfo(kind).styleSet;
}

// Membership does not follow the family: kinds 24 to 32 and 35 are all column reports, yet the
// range stops at 34. A new kind has to be added here by hand.
bool View_IsDocumentKind(std::uint16_t kind) {
  switch (kind) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 41:
    case 42:
    case 43:
    case 47:
    case 48:
    case 49:
    case 51:
    case 54:
    case 55:
    case 61:
      return true;
    default:
      return kind >= 24 && kind <= 34;
  }
}

bool View_IsBoxTreeKind(std::uint16_t kind) { return kind == 3 || kind == 4 || kind == 61; }

// kFamilyFirst is indexed by the family's value, so its order must match the enumeration. A value
// outside the table gives 0, which is not a kind in kRows.
int View_FamilyFirstKind(ViewFamily family) {
  return family >= 0 && family < kFamilyCount ? kFamilyFirst[family] : 0;
}

// A view that belongs to a book item takes the book tool bar if its kind has one. Only kinds 3, 4
// and 61 have two bars in the table; for the rest -1 falls through to the ordinary number, which
// may itself be -1 for none. The record must not be null.
int View_KindToolbarId(const ViewState* record) {
  const ViewKindInfo& info = View_KindInfo(record->kind);
  if (record->bookItem != 0 && info.bookToolbar >= 0) return info.bookToolbar;
  return info.toolbar;
}

bool View_IsOffscreenKind(int kind) { return View_KindInfo(kind).creator == ViewCreator::kBoth; }

// Stores a copy of the routines, replacing any earlier ones for the kind. The record size has a
// lower limit because every kind's record is handled through a ViewState pointer and so must hold
// at least that much.
bool View_RegisterKind(int kind, const ViewKindRoutines& routines) {
  if (!in_range(kind) || View_KindInfo(kind).creator == ViewCreator::kNone) return false;
  if (routines.fill == nullptr || routines.create == nullptr) return false;
  if (routines.recordSize < sizeof(ViewState)) return false;
  registered[static_cast<std::size_t>(kind)] = routines;
  return true;
}

void View_UnregisterKind(int kind) {
  if (in_range(kind)) registered[static_cast<std::size_t>(kind)] = {};
}

// Returns a pointer into the registered table, not a copy, so a later register or unregister call
// changes what it points to. Testing fill is enough, since View_RegisterKind stores nothing unless
// create is set as well.
const ViewKindRoutines* View_KindRoutines(int kind) {
  if (!in_range(kind)) return nullptr;
  const ViewKindRoutines& routines = registered[static_cast<std::size_t>(kind)];
  return routines.fill != nullptr ? &routines : nullptr;
}

bool View_IsState(const ViewState* record) {
  return record != nullptr && record->size == kViewStateSize && record->magic == kViewStateMagic;
}

// Clears and stamps only the common ViewState part. A kind whose record is larger must see to the
// rest itself, or start from a buffer already cleared, as View_InitByKind does.
void View_InitState(ViewState* record, std::uint16_t kind, FrameDoc* owner) {
  std::memset(static_cast<void*>(record), 0, sizeof(ViewState));
  record->size = kViewStateSize;
  record->magic = kViewStateMagic;
  record->owner = owner;
  record->kind = kind;
  // Each kind keeps its settings in its own set; the set's parents supply what it leaves out.
  record->styleSetIndex = View_KindToStyleSet(kind);
  for (std::uint32_t& word : record->cmdFlags) word = 0xFFFFFFFFu;
  // Has to follow the loop, which sets every bit in every word.
  record->cmdFlags[0] &= ~kViewCmdBit40;
  for (std::uint32_t& option : record->printOptions) option = 1;
  record->paintBackground = 1;
  record->nextItemId = 1;
  record->currentItem = -1;
}

// The window's state is an untyped pointer, so the stamps decide whether it is a view's; a window
// with no state or another kind of state gives null.
ViewState* View_GetState(HWND window) {
  auto* record = static_cast<ViewState*>(Wnd_GetState(window));
  return View_IsState(record) ? record : nullptr;
}

bool View_InitByKind(HWND frame, std::uint16_t kind, ViewRecordBuffer* buffer, bool offscreen) {
  // Done ahead of the checks, so a false return leaves the buffer zeroed and not holding an
  // earlier view's record.
  std::memset(buffer->bytes, 0, sizeof buffer->bytes);
  const ViewKindRoutines* routines = View_KindRoutines(kind);
  if (!View_IsOffscreenKind(kind) || routines == nullptr) return false;
  // A record that would not fit the buffer is one the off-screen road cannot build.
  if (routines->recordSize > sizeof buffer->bytes) return false;
  auto* record = reinterpret_cast<ViewState*>(buffer->bytes);
  routines->fill(record, Frame_GetDoc(frame), kind);
  // Set after fill, because a fill that calls View_InitState zeroes the whole common part.
  record->offscreen = offscreen ? 1 : 0;
  return true;
}

// Makes the window for a record that has already been filled, or returns null if the kind is not
// creatable this way, is not registered or the record lacks its stamps. The kind argument picks
// the routines, not record->kind.
HWND View_CreateByKind(std::uint16_t kind, ViewState* record, int chart_flag) {
  const ViewKindRoutines* routines = View_KindRoutines(kind);
  if (!View_IsOffscreenKind(kind) || routines == nullptr || !View_IsState(record)) return nullptr;
  // The two document reports share one record: the settings set follows the kind asked for.
  if (kind == 33) record->styleSetIndex = 38;
  if (kind == 34) record->styleSetIndex = 39;
  return routines->create(record, kind, chart_flag);
}

// An inch is exactly 2.54 cm, so 2 inches give 5.08. In float a value converted there and back may
// differ in its last digit.
float Unit_InchToCm(float inches) { return inches * 2.54f; }
float Unit_CmToInch(float centimetres) { return centimetres / 2.54f; }
