// The family group sheet engine: the sheet's view record, its items and pages, the modes and
// sections read from the view's settings, the item list with its column grid, the splitting of
// the items into pages and the drawing of a page, and the text primitives every block renderer
// lays its texts out with.
//
// A build has two halves. FGSheet_BuildItems turns the sections into items and measures each one
// as it is added (pass 0: every text stores its natural width in its column), then places the
// columns of each standard page and each run of detail sections. FGSheet_Paginate lays the items
// out at their final widths (pass 1) and cuts them into pages, carrying what did not fit. A page
// is drawn later, any number of times, in pass 2 from the page list alone.
//
// Invariants after a build:
//   (1) itemCount <= the item array's capacity, pageCount <= the page array's capacity.
//   (2) Pages cover the items in order: page k+1 starts at page k's last item, with a non-zero
//       carry, or at the item after it with carry 0.
//   (3) When a line taller than a page was met (warning 16020) both counts are 0.
//
// All lengths are 1/2400 inch. W and H are the view's printable page width and height.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_text.h"
#include "app/views/window/view_state.h"
#include "platform/win/gdi_types.h"

struct DrawCtx;
struct FamilyFile;

// ---- Modes, kinds, sections ----

enum FgsMode : std::int32_t {
  kFgsSheet = 0,  // the family group sheet
  kFgsStandardPage = 1,
  kFgsIndDetails = 2,  // an individual's detail pages
  kFgsMrgFacts = 3,
  kFgsIndNotes = 4,
  kFgsMrgNotes = 5,
  kFgsNothing = 6,  // page setup, printer context
};

enum FgsItemKind : std::int32_t {
  kFgsSpouse = 0,
  kFgsChild = 1,
  kFgsMarriagePicture = 2,
  kFgsPreparer = 3,
  kFgsEmptySpouse = 4,
  kFgsBlankChild = 5,
  kFgsBlankFill = 6,  // blank child rows down to the page's end
  kFgsPersonHeader = 7,
  kFgsLineage = 8,
  kFgsIndFact = 9,
  kFgsAddress = 10,
  kFgsMedical = 11,
  kFgsIndNotesItem = 12,
  kFgsMrgFactsHeader = 13,
  kFgsMrgFact = 14,
  kFgsMrgNotesItem = 15,
};

// Section codes of the field list (FGSheet_SectionKind); detail codes name the kind they add.
constexpr int kFgsSectionStandard = 0;
constexpr int kFgsSectionObjectPage = 2;

// Passes of the dispatcher, the renderers and the primitives.
enum FgsPass : int { kFgsMeasure = 0, kFgsPaginate = 1, kFgsDraw = 2 };

// Standard-page option bits.
constexpr std::uint32_t kFgsOptQuestionnaire = 1u << 0;
constexpr std::uint32_t kFgsOptBlankRows = 1u << 1;
constexpr std::uint32_t kFgsOptAllSpouses = 1u << 3;
constexpr std::uint32_t kFgsOptPictures = 1u << 4;
constexpr int kFgsOptMissingShift = 5;  // the missing-picture choice in bits 5..8
constexpr std::uint32_t kFgsOptMissingMask = 0xFu << kFgsOptMissingShift;
constexpr std::uint32_t kFgsOptBasicFacts = 1u << 9;
constexpr std::uint32_t kFgsOptBurialFacts = 1u << 10;
constexpr std::uint32_t kFgsOptAllFacts = 1u << 11;
constexpr std::uint32_t kFgsOptRefNumbers = 1u << 12;
constexpr std::uint32_t kFgsOptPreferredOnly = 1u << 14;
constexpr std::uint32_t kFgsOptSources = 1u << 15;
constexpr std::uint32_t kFgsOptNotes = 1u << 16;
// Detail-section option bits.
constexpr std::uint32_t kFgsDetailEmptyLabels = 1u << 0;
constexpr std::uint32_t kFgsDetailSources = 1u << 1;
constexpr std::uint32_t kFgsDetailPreferredOnly = 1u << 2;

// Setting items of the sheet's property set (key = item x 2048 + sub-index).
constexpr std::uint32_t kFgsKeySources = 7;         // detail, sub-index p
constexpr std::uint32_t kFgsKeyAllSpouses = 20;     // standard page, p
constexpr std::uint32_t kFgsKeyQuestionnaire = 24;  // p
constexpr std::uint32_t kFgsKeyBlankRows = 71;      // p
constexpr std::uint32_t kFgsKeyPreparerName = 73;   // 73..76 name, three address lines
constexpr std::uint32_t kFgsKeyPreparerPhone = 77;
constexpr std::uint32_t kFgsKeyPreparerDate = 78;
constexpr std::uint32_t kFgsKeyStake = 79;
constexpr std::uint32_t kFgsKeyUnitNumber = 80;
constexpr std::uint32_t kFgsKeyBasicFacts = 86;       // 86..93 the global standard-page choices
constexpr std::uint32_t kFgsKeyMissingPicture = 123;  // p
constexpr std::uint32_t kFgsKeyNewPagePerPerson = 144;
constexpr std::uint32_t kFgsKeyEveryValue = 235;  // detail, p

// The warnings' string ids.
constexpr std::uint32_t kFgsWarnLds = 16017;
constexpr std::uint32_t kFgsWarnStandard = 16018;
constexpr std::uint32_t kFgsWarnDetail = 16019;
constexpr std::uint32_t kFgsWarnLineTooTall = 16020;

// Positions of the item font arrays. A stored field list may be longer: positions past the
// last take its fonts (FGSheet_ItemFont), so nothing reads or writes past the arrays.
constexpr int kFgsFontPositions = 51;
constexpr int kFgsColumns = 11;
// The notes buffer holds the longest note a record may keep (kNoteTextMax characters): a
// buffer of 64,000 characters would cut the longer ones short on the sheet.
constexpr std::size_t kFgsNotesChars = 128000;
constexpr std::size_t kFgsNotesBytes = (kFgsNotesChars + 1) * sizeof(char16_t);
constexpr std::size_t kFgsNotesWork = 64001;
// A text is drawn only above the item's limit less this.
constexpr std::int32_t kFgsTextMargin = 168;
// Text settings (preparer lines, the preparer date) are read into buffers of this size.
constexpr std::size_t kFgsSettingText = 101;
// Errors of the sheet's arrays: the first allocation, and growth.
constexpr int kFgsErrFirstAlloc = 406;
constexpr int kFgsErrGrowth = 407;

// Kinds of the standard page (0 to 6), and the two notes kinds.
constexpr bool FGSheet_IsStandardKind(int kind) { return kind >= 0 && kind <= 6; }
constexpr bool FGSheet_IsNotesKind(int kind) { return kind == 12 || kind == 15; }

// ---- Records ----

struct FgsColumn {
  std::int32_t x;
  std::int32_t width;
};

struct FgsItem {
  std::int32_t kind;
  FgsColumn columns[kFgsColumns];
  std::uint16_t subIndex;
  std::int32_t top;
  std::int32_t limit;
  std::uint16_t fieldPosition;
  std::uint16_t part;  // 255 for blank child rows
  std::uint32_t options;
  std::uint32_t reserved;
  std::uint32_t record;
  std::int32_t factType;
  std::int16_t valueIndex;
  std::int16_t valueCount;
  std::uint8_t closingLine;
  std::uint8_t fits;
};

struct FgsPage {
  std::int32_t carry;  // height of the first item already placed on earlier pages
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t reserved;
};

struct FgsView {
  ViewState head;  // tag "FG", kind 8, style set 4
  char tag[2];
  FrameDoc* owner;
  FgsItem* items;
  std::uint32_t itemCount;
  std::uint16_t freeItemSlots;
  FgsPage* pages;
  std::uint32_t pageCount;
  std::uint16_t freePageSlots;
  std::uint16_t itemFonts[kFgsFontPositions];
  std::uint16_t boldItemFonts[kFgsFontPositions];
  std::uint32_t ldsLayout;
  std::uint32_t runPersonsTogether;
  std::uint32_t marriage;
  std::uint32_t* persons;
  std::uint16_t personCount;
  std::int32_t roles[2];   // 0 husband, 1 wife, 2 neither
  char16_t* notesText;     // kFgsNotesBytes, made on first use
  std::int32_t notesKind;  // 1 an individual's, 0 a marriage's, -1 none loaded
  std::uint32_t notesIndividual;
  std::uint32_t notesMarriage;
  std::int32_t mode;
  const char* givenText;  // modes 4 and 5
  std::uint16_t givenFont;
  std::uint16_t givenBoldFont;
  LOGFONT givenFontDescription;
  std::uint32_t progressTotal;
  std::uint32_t progressCount;
  std::uint32_t warnings[4];  // 16017..16020
  HWND window;
  std::uint32_t* indFactTypes;
  std::uint32_t* mrgFactTypes;
  std::uint32_t indFactTypeCount;
  std::uint32_t mrgFactTypeCount;
  std::int32_t headerHeight;
  std::uint32_t nothingToPrint;  // modes 4 and 5: the notes were empty
};

// ---- Records and sections ----

// Fills the head (kind 8, style set 4 of the owner's file) and the sheet's own fields.
void FGSheet_Init(FgsView* view, FrameDoc* owner, int mode);
// Frees the items, pages, persons, notes buffer and fact type lists.
void FGSheet_Free(FgsView* view);
FamilyFile* FGSheet_File(const FgsView* view);
std::int32_t FGSheet_PageWidth(const FgsView* view);
std::int32_t FGSheet_PageHeight(const FgsView* view);
// The print-empty flag of the head: the sheet shows empty forms.
bool FGSheet_PrintEmpty(const FgsView* view);

int FGSheet_SectionKind(FgsView* view, std::uint32_t field_code);
int FGSheet_FieldPosition(FgsView* view, std::uint32_t field_code);
// The stored field list (item 0, sub-indexes 1, 2, ... up to the first 0).
int FGSheet_FieldList(FgsView* view, std::uint32_t* codes, int capacity);
void FGSheet_CollectPersons(FgsView* view);
void FGSheet_FreePersons(FgsView* view);
void FGSheet_LoadFonts(FgsView* view);
int FGSheet_BoldFont(int font);
int FGSheet_EightPointFont(int font);
// The font of a field position (bold: its bold variant); past the arrays, the last position's.
int FGSheet_ItemFont(const FgsView* view, int position, bool bold);
void FGSheet_SetWarning(FgsView* view, std::uint32_t string_id);
void FGSheet_ResetWarnings(FgsView* view);
bool FGSheet_HasWarning(const FgsView* view, std::uint32_t string_id);
// A setting of the sheet's property set.
std::uint32_t FGSheet_Setting(FgsView* view, std::uint32_t item, std::uint32_t sub_index);
std::uint32_t FGSheet_StandardOptions(FgsView* view, int position);
std::uint32_t FGSheet_DetailOptions(FgsView* view, int position);
// Appends an item slot (growing by 8) or a page (growing by 66); 406 first, 407 on growth.
FgsItem* FGSheet_NewItemSlot(FgsView* view);
void FGSheet_AddPage(FgsView* view, std::uint32_t first, std::uint32_t last, std::int32_t carry);
void FGSheet_LoadFactTypes(FgsView* view);

// ---- Item list and columns ----

void FGSheet_BuildItems(FgsView* view, DrawCtx* ctx);
int FGSheet_AddItem(FgsView* view, DrawCtx* ctx, std::uint32_t record, int kind, int position,
                    int sub_index, int part, std::uint32_t options, std::int32_t fact_type,
                    int value_index, int value_count, int closing);
void FGSheet_AddStandardPage(FgsView* view, DrawCtx* ctx, int position);
void FGSheet_AddDetailRun(FgsView* view, DrawCtx* ctx, const int* sections, const int* positions,
                          int first, int last);
void FGSheet_AddPersonDetails(FgsView* view, DrawCtx* ctx, std::uint32_t person,
                              const int* sections, const int* positions, int first, int last,
                              int part);
std::int32_t FGSheet_MaxColumns(FgsView* view, std::uint32_t first, std::uint32_t count,
                                bool couple, FgsColumn out[kFgsColumns]);
bool FGSheet_PlaceColumns(FgsView* view, std::uint32_t first, std::uint32_t count,
                          FgsColumn columns[kFgsColumns], std::int32_t sum, bool couple);
void FGSheet_FitColumns(FgsColumn columns[kFgsColumns], int a, int b, std::int32_t room);
void FGSheet_ShareRoom(FgsColumn* const* columns, int n, std::int32_t room);
bool FGSheet_PlacePreparer(FgsView* view, FgsItem* item);
void FGSheet_SetMedicalColumns(FgsView* view, FgsItem* item);
std::int32_t FGSheet_WidenOrdinanceColumn(FgsView* view, FgsColumn columns[kFgsColumns],
                                          const FgsItem* first_child);
bool FGSheet_HasPreparer(FgsView* view);
// One progress tick of the building half.
void FGSheet_Tick(FgsView* view);

// ---- Pages ----

// The whole build: warnings cleared, persons, items, pages. REQUIRES: ctx measures at 100 %.
void FGSheet_Build(FgsView* view, DrawCtx* ctx);
void FGSheet_Paginate(FgsView* view, DrawCtx* ctx);
void FGSheet_PaginateStandard(FgsView* view, DrawCtx* ctx, std::uint32_t* index);
void FGSheet_PaginateDetails(FgsView* view, DrawCtx* ctx, std::uint32_t* index);
std::uint32_t FGSheet_PersonRunEnd(FgsView* view, std::uint32_t index);
void FGSheet_PaginateRange(FgsView* view, DrawCtx* ctx, std::uint32_t first, std::uint32_t last,
                           std::int32_t page_limit, std::int32_t reserve);
int FGSheet_DrawItem(FgsView* view, DrawCtx* ctx, std::uint32_t index, std::int32_t* y, int first,
                     int close, std::int32_t carry, int pass, int* break_request);
std::uint32_t FGSheet_ItemMarriage(FgsView* view, std::uint32_t record, std::uint32_t index);
void FGSheet_ItemTextFormat(FgsView* view, BoxFormat* box, TextRun* text, int position);
void FGSheet_DrawPageHeader(FgsView* view, DrawCtx* ctx, std::uint32_t index, std::int32_t* y,
                            int draw);
// Draws page view->head.page (from 1).
void FGSheet_DrawPage(FgsView* view, DrawCtx* ctx);

// ---- Primitives ----

void FGSheet_TextLine(DrawCtx* ctx, BoxFormat* box, TextRun* text, const char* chars,
                      int maximum_length, std::int32_t width, std::uint32_t justification,
                      std::int32_t x, std::int32_t y, std::int32_t limit, int measure,
                      int single_line, int draw);
void FGSheet_AdvanceY(BoxFormat* box, std::int32_t* y);
void FGSheet_DrawLabel(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                       std::uint32_t index, std::uint32_t field_code, std::uint32_t record,
                       std::uint32_t marriage, int column, std::int32_t y, int bold, int pass,
                       int value_index, int value_count);
int FGSheet_DrawFactValue(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                          int maximum_length, std::uint32_t index, std::uint32_t field_code,
                          std::uint32_t record, std::uint32_t marriage, std::uint32_t format,
                          int column, std::int32_t y, int bold, int pass, int value_index);
void FGSheet_DrawText(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                      std::uint32_t index, const char* chars, int column,
                      std::uint32_t justification, std::int32_t y, int bold, int pass);
int FGSheet_LabelForm(FamilyFile* file, std::uint32_t field_code);
void FGSheet_DrawRule(FgsView* view, DrawCtx* ctx, std::int32_t thickness, std::int32_t* y,
                      int pass);
void FGSheet_DrawColumnRule(FgsView* view, DrawCtx* ctx, std::int32_t thickness,
                            std::uint32_t index, int column, std::int32_t* y1, std::int32_t* y2,
                            int pass);
void FGSheet_DrawRecordBox(FgsView* view, DrawCtx* ctx, BoxFormat* box, std::uint32_t index,
                           std::uint32_t record, std::int32_t size, int picture_selector,
                           std::uint32_t composition_flags, std::int32_t e, std::int32_t* y,
                           int pass);
std::uint32_t FGSheet_DrawNotes(FgsView* view, DrawCtx* ctx, TextRun* text,
                                std::uint32_t individual, std::uint32_t marriage, std::int32_t* y,
                                std::int32_t limit, std::uint32_t start, int individual_flag,
                                int pass, int* break_request);
