// The family links of an open family file as the descendant layout walks them.
#pragma once

#include "app/trees/descendant/desc_view.h"

struct FamilyFile;

class DescFileFamilies : public DescFamilySource {
 public:
  explicit DescFileFamilies(FamilyFile* file) : file_(file) {}
  // The individual's marriages in their stored order, each with the other spouse (0: unknown).
  std::vector<DescMarriage> Marriages(std::uint32_t individual) override;
  // The marriage's children in order; a child whose link on parent's side is kept out of trees
  // and reports is marked excluded.
  std::vector<DescChild> Children(std::uint32_t marriage, std::uint32_t parent) override;

 private:
  FamilyFile* file_;
};
