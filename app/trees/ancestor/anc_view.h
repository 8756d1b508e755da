// What the ancestor layout needs of its view: the least of the ancestor tree view's record, and
// the chart-box services of the view framework that measure boxes and keep the box items.
//
// The ancestor tree view (anc_view_window.cpp), the book layout and every test own an AncView
// and give it its services.
#pragma once

#include <cstdint>
#include <deque>

#include "app/names/style_set.h"
#include "app/store/id_set.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/pedigree/ahnen_number.h"
#include "platform/win/types.h"

struct FamilyFile;

// What kind of box a measure asks for.
enum class AncBoxVariant : std::uint8_t {
  kPlain,            // a chart box
  kPrimarySiblings,  // the primary individual with its siblings
  kOtherSiblings,    // another individual with its siblings
};

struct AncBoxRequest {
  std::uint32_t individual = 0;  // 0: an empty box
  std::uint32_t family = 0;      // the marriage the box shows
  bool omit_family = false;
  std::uint32_t duplicate = 0;
  AncBoxVariant variant = AncBoxVariant::kPlain;
  bool variable_size = false;
  int pass = 0;
  bool last_pass = false;
};

struct AncBoxSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t line_widths[3] = {0, 0, 0};  // the box's three text columns
};

// What the layout asks of its view: the chart boxes measured (the view window measures with
// ChartBox_InitStyle and ChartBox_Measure or ChartBox_MeasureFamily, and ChartTitle_Measure), and
// the box items' count (View_DeleteItem). The defaults answer for a layout that asks nothing of
// its user. Not done in the view window, which leaves these at their defaults: LoadItemFonts
// (with View_LoadItemFonts behind it the chart's title was no longer drawn where the layout had
// placed it); the side-column pass (HasItemOptions with LimitItemWidths: the measuring keeps
// no per-item widths for TextBlock_LimitWidth to narrow); PrintSetup (the framework's Print_Setup
// rebuilds the view, which would start the build again from inside it); LayoutBoxes (View_LoadItems
// at the start of each build prepares the items); ItemEntry with DeleteItemSetting (the fewer
// items of Fit to page stay in memory only, and the settings keep every item).
class AncChartServices {
 public:
  virtual ~AncChartServices() = default;
  virtual AncBoxSize MeasureBox(const AncBoxRequest& request) = 0;
  // A link box: its text id and chart page.
  virtual AncBoxSize MeasureLink(std::uint16_t text_id, std::uint16_t page) = 0;
  // False when the view has no chart title.
  virtual bool MeasureTitle(std::int32_t* width, std::int32_t* height) = 0;
  virtual AncBoxSize MeasureCaption(int generation, int pass) = 0;
  // Whether any box item has a width option.
  virtual bool HasItemOptions() { return false; }
  // Limits the items' widths to what the first pass found and resets their layout.
  virtual void LimitItemWidths() {}
  virtual void LayoutBoxes(bool not_fit) { (void)not_fit; }
  virtual void LoadItemFonts(int size_index) { (void)size_index; }
  virtual void PrintSetup() {}
  // The box items shown. SetItemCount changes the count in memory only (the reductions' rounds);
  // DeleteLastItem removes the last item from the view's settings in an undoable step (false
  // when there is none), when a Custom chart's reductions are stored.
  virtual int ItemCount() { return 1; }
  virtual void SetItemCount(int count) { (void)count; }
  virtual bool DeleteLastItem() { return false; }
  // The item entry of item number k (1 marks an item kept to the last), and the removal of
  // item k's settings (inside the caller's undoable step).
  virtual std::uint32_t ItemEntry(int k) {
    (void)k;
    return 0;
  }
  virtual void DeleteItemSetting(int k) { (void)k; }
};

struct AncView {
  AncView();
  ~AncView();
  AncView(const AncView&) = delete;
  AncView& operator=(const AncView&) = delete;

  FamilyFile* file = nullptr;
  StyleSet settings = 0;  // the view's property set
  std::uint16_t kind = 3;
  HWND window = nullptr;  // null while the view has no window
  AncChartServices* services = nullptr;

  // Page mode and page geometry (the view framework's page set-up).
  bool paged = false;
  bool book_item = false;   // the view shows an item of a book, which keeps its book layout
  bool book_print = false;  // the flag-word bit that asks for a book-layout print set-up
  bool progress = false;    // the view's own progress switch
  bool show_progress = false;
  std::int32_t page_width = 0;
  std::int32_t page_height = 0;
  std::int32_t page_overlap_x = 0;
  std::int32_t page_overlap_y = 0;
  std::int32_t page_word = 0;
  std::uint16_t page_base = 0;  // added to a chart number for its page
  std::uint16_t pages_across = 0;
  std::uint16_t pages_down = 0;
  bool center[2] = {false, false};  // across, down
  bool skip_empty_items = false;

  // Layout results and limits.
  bool column_overflow = false;
  bool layout_failed = false;
  std::int32_t max_box_width = 0;
  std::int32_t tree_width = 0;
  std::int32_t tree_height = 0;
  std::int32_t extent_width = 0;
  std::int32_t extent_height = 0;
  std::uint16_t extent_pages = 0;
  std::int32_t current_object = -1;

  // Looks the reductions change.
  std::uint16_t border_style = 0;
  std::int32_t line_width = 24;
  std::uint16_t box_styles[4] = {1, 1, 1, 1};  // common, male, female, unknown
  std::uint16_t box_style_words[8] = {};

  // Repeated individuals: the occurrence counter of the current layout and, as value, the
  // duplicate number; filled by the ancestor count.
  IdSet duplicates;
  std::uint32_t duplicate_counter = 0;
  std::uint32_t box_count = 0;  // the count the size check accepted
  std::uint16_t shown_generations = 0;

  // Charts: rows[i] and slots[i] for i = 1 ... row_count (element 0 unused). A deque keeps a
  // row where it is while rows are added.
  std::deque<AncLayoutRow> rows;
  std::deque<AncChartSlot> slots;
  std::uint16_t row_count = 0;
  std::uint16_t current_chart = 1;
  std::uint16_t building_chart = 0;
};

// The hooks into modules above the layout.
struct AncLayoutHooks {
  // The book drivers (app/trees/pages, installed by TreePages_Start): the whole book from the primary
  // chart, and whether a box's parents continue on another chart. Without them a book is laid
  // out as one chart and nothing continues.
  int (*build_book)(AncView* view, std::uint16_t chart, std::uint32_t root) = nullptr;
  bool (*needs_continuation)(AncLayoutRow* row, std::uint32_t node) = nullptr;
};
void AncLayout_SetHooks(const AncLayoutHooks& hooks);
const AncLayoutHooks& AncLayout_Hooks();

// The Ahnentafel number of node n of the view's current chart; base 0 counts as 1. False (out
// untouched) when the node does not exist or its number would pass the 59 digits.
bool AncLayout_Ahnentafel(AncView* view, std::uint32_t n, std::uint32_t base, AhnenNumber* out);

// Reads a setting of the view's property set (0 when it is not set).
std::uint32_t AncView_Setting(const AncView* view, std::uint32_t key);
AncLayoutRow* AncView_Row(AncView* view, std::uint16_t index);
AncChartSlot* AncView_Slot(AncView* view, std::uint16_t index);

// The layout's own page measure. Counts the pages across and down that a
// document of *width by *height covers and, when the view centres, widens it to whole pages and
// gives the offsets that centre the chart in them.
void AncView_MeasureDocument(AncView* view, std::int32_t* dx, std::int32_t* dy, std::int32_t* width,
                             std::int32_t* height);
// The pages a length covers: (length + page - 2 overlap - 1) / (page - overlap), at least 1; an
// overlap not smaller than the page counts as none.
std::uint16_t AncView_PageCount(std::int32_t length, std::int32_t page, std::int32_t overlap);
// View_SetExtent / View_SetExtentPages.
void AncView_SetExtent(AncView* view, std::int32_t width, std::int32_t height);
void AncView_SetExtentPages(AncView* view, std::int32_t width, std::uint16_t pages);
// The page height a chart may use: the page less the 600 a page border reserves at its bottom.
std::int32_t AncView_UsablePageHeight(const AncView* view);
