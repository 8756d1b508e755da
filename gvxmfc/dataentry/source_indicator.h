// The source indicator: a small picture button beside a field, or in column 4 of a fact row,
// shown while the field has source citations; a click (or Ctrl+S in the field) opens the main
// program's citation dialog for the field. It holds no citations itself: it asks the services.
#pragma once

#include <cstdint>

#include "gvxmfc/grid/in_place.h"
#include "gvxmfc/gvxmfc.h"

// The indicator's picture.
constexpr UINT kBmpSourceIndicator = 1323;
// The grid's code for a changed cell, which an indicator in a grid also sends.
constexpr int kIndicatorChanged = -101;

class CSourceIndicator : public CInPlaceBitmapButton {
 public:
  CSourceIndicator();

  // Binds the indicator to a field of the context's current individual and marriage (copied
  // now: it answers for them until bound again), then refreshes.
  void Bind(DataEntryContext* context, std::uint32_t field, std::uint32_t fact_index);
  // Counts the citations: shown (not activated) while there are any, hidden otherwise.
  void Refresh();
  void OnClicked() override;

  DataEntryContext* m_context = nullptr;
  std::uint32_t m_individual = 0;
  std::uint32_t m_marriage = 0;
  std::uint32_t m_field = 0;
  std::uint32_t m_factIndex = 0;
};
