// The boxes of the tree-chart view, composed from the view's chart boxes: a fan box's size and
// looks (lines, fonts, colours by sex or by generation, the dotted outline of a person whose
// parents are not the natural ones, no fill for a box style without one), and the all-in-one
// tree's boxes measured and drawn framed.
//
// Each box is composed once a build: its measured size and the lines the drawing needs are kept
// by node, so that a repaint composes nothing again. The measuring context lives only while the
// chart is measured (EndMeasuring): the font pool takes its fonts back between paints.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/charts/allinone/allinone_layout.h"
#include "app/charts/fans/fan_draw.h"
#include "app/charts/fans/fan_measure.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_state.h"

class ChartShape;
class FanChartBase;
class ShapeBase;

// A drawing context that measures as the framework measures: on the view's printer when it has
// one, else on the screen at 100 %.
class TreeMeasureCtx {
 public:
  explicit TreeMeasureCtx(ViewState* view);
  ~TreeMeasureCtx();
  TreeMeasureCtx(const TreeMeasureCtx&) = delete;
  TreeMeasureCtx& operator=(const TreeMeasureCtx&) = delete;
  DrawCtx* get() { return &ctx_; }

 private:
  HDC screen_ = nullptr;
  G32Device* device_ = nullptr;
  DrawCtx ctx_{};
};

class TreeChartBoxes final : public FanBoxPainter {
 public:
  TreeChartBoxes(ViewState* view, FanChartBase* chart, bool ancestor_fan);

  FanBoxSize Measure(const FanLayout& layout, int node, int ring) override;
  void Compose(const FanLayout& layout, int node, FanBoxLook* look) override;
  // The ring of every node, from the built shape: colour by generation takes it.
  void TakeRings(ShapeBase* shape);
  void EndMeasuring() { ctx_.reset(); }

 private:
  struct Composed {
    bool done = false;
    FanComposedBox box;
    FanBoxLook look;
  };
  Composed& Box(const FanLayout& layout, int node);
  void TakeRingsOf(ChartShape* shape);

  ViewState* view_;
  FanChartBase* chart_;
  bool ancestorFan_;
  std::unique_ptr<TreeMeasureCtx> ctx_;
  std::vector<Composed> boxes_;
  std::vector<int> rings_;
};

class TreeAioBoxes final : public AllInOneBoxes {
 public:
  explicit TreeAioBoxes(ViewState* view);
  SIZE Measure(const ChartElem& node, std::uint32_t duplicate) override;
  void Draw(DrawCtx* ctx, const ChartElem& node, std::uint32_t duplicate,
            const AioBoxLook& look) override;
  void EndMeasuring() { ctx_.reset(); }

 private:
  ViewState* view_;
  std::unique_ptr<TreeMeasureCtx> ctx_;
};
