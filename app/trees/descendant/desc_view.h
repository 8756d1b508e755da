// What the descendant layout needs of its view: the least of the descendant tree view's record,
// the family links it walks, and the chart-box services that measure boxes.
//
// The descendant tree view (desc_view_window.cpp), the book layout and every test own a DescView
// and give it its services and family links.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/names/style_set.h"
#include "app/trees/descendant/desc_layout.h"
#include "platform/win/types.h"

struct FamilyFile;

struct DescBoxSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t line_widths[3] = {0, 0, 0};
};

// The chart boxes measured for the layout: the view window measures with ChartBox_Draw in
// measuring mode, ChartTitle_Measure and the generation captions. The defaults below answer
// for a layout that asks nothing of its user.
class DescChartServices {
 public:
  virtual ~DescChartServices() = default;
  // An individual's box; marriage is the one that joins a spouse box to its descendant.
  virtual DescBoxSize MeasureBox(std::uint32_t individual, std::uint32_t marriage,
                                 std::uint32_t duplicate, int pass, bool last_pass) = 0;
  virtual DescBoxSize MeasureContinuation(std::uint16_t message, std::uint16_t number,
                                          std::uint16_t number2) = 0;
  // False when the view has no chart title.
  virtual bool MeasureTitle(std::int32_t* width, std::int32_t* height) = 0;
  virtual bool HasItemOptions() { return false; }
  // The caption of a generation band.
  virtual DescBoxSize MeasureCaption(std::uint16_t generation) {
    (void)generation;
    return {};
  }
  // Where the tree stands in the view's pages: the offsets of its left and top edges.
  virtual void MeasureDocument(std::int32_t width, std::int32_t height, std::int32_t* left,
                               std::int32_t* top) {
    (void)width;
    (void)height;
    *left = 0;
    *top = 0;
  }
  // Asked when a tree counts more than 10,000 boxes (the view window asks message 6134); false
  // for Cancel.
  virtual bool AcceptBoxCount(std::uint32_t count) {
    (void)count;
    return true;
  }
  // Told when a tree counts more than 100,000 boxes (the view window shows message 6135).
  virtual void TooManyBoxes(std::uint32_t most) { (void)most; }
  // Writes the reduced generation count back to the generations setting in an undoable step, so
  // that the next build starts from it.
  virtual void StoreGenerations(std::uint16_t generations) { (void)generations; }
  // The boxes measured from now on show the view's last box item no more, in memory only;
  // false when the boxes show none.
  virtual bool DropLastItem() { return false; }
  // A build ends with the items it dropped: KeepDroppedItems removes them from the view's
  // settings (View_DeleteItem, in one undoable step), when the tree fitted without them;
  // RestoreDroppedItems shows them again, when it did not or the build was a trial.
  virtual void KeepDroppedItems(std::uint16_t count) { (void)count; }
  virtual void RestoreDroppedItems(std::uint16_t count) { (void)count; }
  // A numbered warning, shown only when warnings are enabled.
  virtual void Warning(std::uint16_t id) { (void)id; }
  // The document's size (View_SetExtent); false when the view refuses the chart's size.
  virtual bool SetExtent(std::int32_t width, std::int32_t height) {
    (void)width;
    (void)height;
    return true;
  }
  // The view's too-big dialog (the view window's is ViewTooBig_Dialog); true when the user chose
  // Undo. Outside page mode it is not shown and answers false.
  virtual bool TooBigChoosesUndo(bool can_undo) {
    (void)can_undo;
    return false;
  }
};

struct DescMarriage {
  std::uint32_t marriage = 0;
  std::uint32_t spouse = 0;  // 0: no known spouse
};

struct DescChild {
  std::uint32_t individual = 0;
  // The link to the descending parent is kept out of trees and reports.
  bool excluded = false;
};

// The records layer's marriages of an individual in marriage order and the children of a
// marriage in birth order, with the trees-and-reports exclusion of the link to the parent the
// tree descends through (DescFileFamilies over a family file).
class DescFamilySource {
 public:
  virtual ~DescFamilySource() = default;
  virtual std::vector<DescMarriage> Marriages(std::uint32_t individual) = 0;
  virtual std::vector<DescChild> Children(std::uint32_t marriage, std::uint32_t parent) = 0;
  // False when the individual's preferred father or mother is not the natural one.
  virtual bool NaturalParents(std::uint32_t individual) {
    (void)individual;
    return true;
  }
  // Direct-line mode: clears the marks and marks the line end and all its ancestors; then
  // whether an individual is marked.
  virtual void MarkLine(std::uint32_t line_end) { (void)line_end; }
  virtual bool IsMarked(std::uint32_t individual) {
    (void)individual;
    return false;
  }
};

// What the page-filling driver of book layout decides for a row (DescBook). Outside book
// layout these answers stand: a continuation row shows what its slot records, and nothing else
// continues elsewhere.
class DescBookQueries {
 public:
  virtual ~DescBookQueries() = default;
  // Marriage number k (from 2) of the individual, with its spouse, is shown on another chart.
  virtual bool SpouseStartsElsewhere(const DescLayoutRow& row, std::uint32_t individual,
                                     std::uint16_t k) {
    (void)row;
    (void)individual;
    (void)k;
    return false;
  }
  // Child number k (from 1) of the marriage and the children after it are shown on another
  // chart.
  virtual bool ChildStartsElsewhere(const DescLayoutRow& row, std::uint32_t marriage,
                                    std::uint16_t k) {
    (void)row;
    (void)marriage;
    (void)k;
    return false;
  }
};

struct DescView {
  // The family file and the view's property set, whose relationship settings the layout marks.
  FamilyFile* file = nullptr;
  StyleSet settings = 0;
  DescChartServices* services = nullptr;
  DescFamilySource* family = nullptr;
  DescBookQueries* book = nullptr;  // null: the answers of DescBookQueries itself
  // The book's queries when the view made them itself (book layout in the view window).
  std::shared_ptr<DescBookQueries> book_owned;

  // Page geometry of the view's page set-up.
  bool paged = false;
  bool book_layout = false;
  bool book_item = false;  // the view shows an item of a book, which keeps its book layout
  // Book layout centres each chart on its page (the view's setting 0x4B800).
  bool center = false;
  // The view's window, which owns the dialogs the layout opens (null: the active window).
  HWND window = nullptr;
  std::int32_t page_width = 0;
  std::int32_t page_height = 0;
  std::int32_t page_overlap_x = 0;
  std::int32_t page_overlap_y = 0;
  std::int32_t page_margin = 0;
  std::uint16_t chart_number_offset = 0;

  // Rows: rows[i] for i = 1 ... row_count (element 0 unused). A deque keeps a row where it is
  // while rows are added.
  std::deque<DescLayoutRow> rows;
  std::deque<DescChartSlot> slots;  // parallel to rows
  std::uint16_t row_count = 0;
  std::uint16_t current_row = 1;
  std::uint16_t selected_row = 0;
  std::uint32_t selected_node = 0;

  // What the count pass found: per individual 1 reached once, 2 reached more than once; the
  // duplicate numbers handed out, and the box count.
  std::unordered_map<std::uint32_t, std::uint8_t> reach;
  std::unordered_map<std::uint32_t, std::uint32_t> duplicate_numbers;
  std::uint32_t duplicate_counter = 0;
  std::uint32_t box_count = 0;
  bool counted = false;  // a count pass ran: individuals it did not reach get no box
  // Individuals placed by the build (the shown bits) and families expanded (when duplicates
  // are not repeated).
  std::unordered_set<std::uint32_t> shown;
  std::unordered_set<std::uint32_t> expanded;
};

// The count pass: counts the boxes of the tree of individual, at most *generations deep, and
// sets *generations to the depth reached. Returns 0 when the tree has more than 100,000 boxes.
std::uint32_t DescLayout_Count(DescView* view, std::uint32_t individual,
                               std::uint16_t* generations);

// Adds a row and returns its number (row 1 is the main chart).
std::uint16_t DescLayoutRow_Add(DescView* view);
// Frees a row's nodes and bands; row 0 is ignored.
void DscTree_RemoveRow(DescView* view, std::uint16_t row);
