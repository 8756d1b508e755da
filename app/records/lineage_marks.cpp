/*
 * Walks parent or child links from a start individual and marks the people it reaches. The helper
 * visit marks a person and queues it; the loop in KsDlg_SearchIndividual takes the newest one off
 * the list, looks up its families and offers the relatives to visit, until the list is empty.
 */
#include "app/records/lineage_marks.h"

#include <vector>

#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/store/field_table.h"

namespace {

// Marks a not yet marked, live individual and puts it on the list to visit.
void visit(FamilyFile* file, std::uint32_t ind, std::vector<std::uint32_t>& to_visit) {
  if (ind == 0 || !Ind_IsLive(file, ind) || Ind_GetFlag(file, ind, IND_TEMP_1) != 0) return;
  // The mark is set before the person is queued, so someone reached again through another family
  // is turned away by the test above and is not expanded twice.
  Ind_SetFlag(file, ind, IND_TEMP_1, 1);
  to_visit.push_back(ind);
}

}  // namespace

void KsDlg_SearchIndividual(FamilyFile* file, void*, std::uint32_t individual, int ancestors) {
  Ind_ClearAllMarks(file);
  std::vector<std::uint32_t> to_visit;
  visit(file, individual, to_visit);
  while (!to_visit.empty()) {
    const std::uint32_t ind = to_visit.back();
    to_visit.pop_back();
    if (ancestors != 0) {
      const std::uint32_t families = Ind_GetParentsCount(file, ind);
      for (std::uint32_t i = 1; i <= families; ++i) {
        const std::uint32_t mrg = Ind_GetParents(file, ind, i);
        if (mrg == 0) continue;
        visit(file, Mrg_GetHusband(file, mrg), to_visit);
        visit(file, Mrg_GetWife(file, mrg), to_visit);
      }
    } else {
      const std::uint32_t marriages = Ind_GetMarriageCount(file, ind);
      for (std::uint32_t i = 1; i <= marriages; ++i) {
        const std::uint32_t mrg = Ind_GetMarriage(file, ind, i);
        if (mrg == 0) continue;
        const std::uint32_t children = Mrg_GetChildCount(file, mrg);
        for (std::uint32_t c = 1; c <= children; ++c) {
          visit(file, Mrg_GetChild(file, mrg, c), to_visit);
        }
      }
    }
  }
}
