// The three fan charts of engine A: each makes its own fan layout when it is built and keeps it
// until it is deleted.
#pragma once

#include "app/charts/fans/fan_layout.h"
#include "app/charts/graph/fan_chart.h"

class AncFanChart final : public FanChartBase {
 public:
  using FanChartBase::FanChartBase;
  ChartTree* NewTree(std::uint32_t, std::uint32_t, std::uint32_t) override { return nullptr; }
  FanLayout* MakeLayout() override { return new AncFanLayout(file_, this); }
};

class DescFanChart final : public FanChartBase {
 public:
  using FanChartBase::FanChartBase;
  ChartTree* NewTree(std::uint32_t, std::uint32_t, std::uint32_t) override { return nullptr; }
  FanLayout* MakeLayout() override { return new DescFanLayout(file_, this); }
};

class HrgFanChart final : public FanChartBase {
 public:
  using FanChartBase::FanChartBase;
  ChartTree* NewTree(std::uint32_t, std::uint32_t, std::uint32_t) override { return nullptr; }
  FanLayout* MakeLayout() override { return new HrgFanLayout(file_, this); }
};

// The chart's fan layout, once it has been built.
inline FanLayout* FanChart_Layout(FanChartBase* chart) {
  return static_cast<FanLayout*>(chart->Layout());
}
