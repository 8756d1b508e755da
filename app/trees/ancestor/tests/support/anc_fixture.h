// What the ancestor layout tests share: a family file with the data layer started, a view with
// its own property set and a double of the chart boxes that gives set sizes, helpers that build
// pedigrees (random ones too), scripted answers to the layout's questions, and the layout's
// geometric rules as checks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/trees/ancestor/anc_view.h"
#include "app/trees/pedigree/tests/support/pedigree_fixture.h"

// Boxes of set sizes: every box width x height unless `measure` says otherwise.
class FixedBoxes : public AncChartServices {
 public:
  AncBoxSize MeasureBox(const AncBoxRequest& request) override;
  AncBoxSize MeasureLink(std::uint16_t text_id, std::uint16_t page) override;
  bool MeasureTitle(std::int32_t* width, std::int32_t* height) override;
  AncBoxSize MeasureCaption(int generation, int pass) override;
  bool HasItemOptions() override { return item_options; }
  void LoadItemFonts(int size_index) override { fonts.push_back(size_index); }
  int ItemCount() override { return items; }
  void SetItemCount(int count) override { items = count; }
  bool DeleteLastItem() override;
  std::uint32_t ItemEntry(int k) override { return kept.count(k) != 0 ? 1 : 0; }
  void DeleteItemSetting(int k) override { deleted_settings.push_back(k); }

  std::int32_t width = 2400;
  std::int32_t height = 1200;
  std::function<AncBoxSize(const AncBoxRequest&)> measure;
  AncBoxSize link{1800, 600, {0, 0, 0}};
  AncBoxSize caption{900, 300, {0, 0, 0}};
  std::function<AncBoxSize(int generation, int pass)> measure_caption;
  bool title = false;
  AncBoxSize title_size{6000, 900, {0, 0, 0}};
  bool item_options = false;
  int items = 3;
  std::set<int> kept;
  std::vector<int> fonts;
  std::vector<int> deleted_settings;
  std::vector<AncBoxRequest> requests;  // every box measured
};

// A message the layout showed: its type and text.
struct Asked {
  unsigned type;
  std::string text;
};

class AncTest : public PedigreeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Set(std::uint32_t key, std::uint32_t value);
  std::uint32_t Get(std::uint32_t key);
  // Row i of the view (the primary chart is added on first use).
  AncLayoutRow* Row(std::uint16_t i = 1);
  int Build(std::uint32_t root);
  // Answers the message boxes in order (IDYES, IDNO, IDOK, IDCANCEL); a box past the script gets
  // its cancelling answer. Every box is recorded in asked_.
  void Answer(std::vector<int> answers);

  // A random pedigree `generations` deep: each known parent with known_percent, a parent family
  // shared with another child at the same depth with shared_percent (so that ancestors repeat),
  // a parent left out of trees with excluded_percent.
  std::uint32_t RandomPedigree(std::mt19937& rng, int generations, int known_percent,
                               int shared_percent, int excluded_percent);
  // A full pedigree `generations` deep (every parent known, nobody repeated).
  std::uint32_t FullPedigree(int generations);

  // The first broken rule of the laid-out row, "" when every rule holds: each box between its
  // upper and lower parent, no overlap in a column, columns where the layout puts them, every
  // box inside the document.
  std::string CheckGeometry(const AncLayoutRow* row) const;

  AncView view_;
  FixedBoxes boxes_;
  std::vector<Asked> asked_;

 private:
  std::vector<int> answers_;
};

// The number's digits as text.
std::string AhnenText(const AhnenNumber& number);
