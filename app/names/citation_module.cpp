// Start-up of the citations: what the record layer and the store ask of them.
#include "app/names/citation.h"
#include "app/names/citation_transfer.h"
#include "app/names/master_source.h"
#include "app/records/fact_ops.h"
#include "app/records/fact_types.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/module_hooks.h"

namespace {

const std::uint32_t* PairsOf(const MasterSourceMap* map) {
  return map != nullptr ? map->pairs : nullptr;
}

// The three fixed facts of a marriage, by their citation codes.
template <typename Each>
void ForEachMrgFact(Each&& each) {
  for (unsigned k = 0; k < 3; ++k) each(FIELDCODE(MRG_SOURCE_0 + k));
}

}  // namespace

void Citation_InitModule() {
  Ind_Hooks().Citation_FreeChain = Citation_FreeChain;

  MrgRecordHooks& mrg = Mrg_Hooks();
  mrg.Citation_FreeChain = Citation_FreeChain;
  mrg.Citation_ChainOfMrgFact = [](FamilyFile* file, std::uint32_t m, unsigned code, int index) {
    return Citation_ChainOfMrgFact(file, m, FIELDCODE(code), std::uint32_t(index));
  };
  mrg.Citation_CopyFactMrg = [](FamilyFile* source, std::uint32_t source_mrg, FamilyFile* target,
                                std::uint32_t target_mrg, unsigned code,
                                const MasterSourceMap* map) {
    // Counting first drops the citations of sources marked deleted.
    Citation_CountMrg(source, source_mrg, FIELDCODE(code), 0, kCitationListGeneral);
    return Citation_CopyChain(source, Citation_ChainOfMrgFact(source, source_mrg, code, 0), target,
                              target_mrg, FIELDCODE(code), PairsOf(map));
  };
  mrg.Citation_RemapSourcesMrg = [](FamilyFile* file, std::uint32_t m, const MasterSourceMap* map) {
    ForEachMrgFact(
        [&](FIELDCODE code) { Citation_RemapCopiedMrg(file, m, code, 0, PairsOf(map)); });
  };
  mrg.Citation_CompactMrg = [](FamilyFile* file, std::uint32_t m) {
    ForEachMrgFact([&](FIELDCODE code) { Citation_DropEmptyMrg(file, m, code, 0); });
  };

  FactOpsHooks& ops = FactOps_Hooks();
  ops.Citation_CopyFactInd = [](FamilyFile* source, std::uint32_t id, FIELDCODE code,
                                std::uint32_t n, FamilyFile* target, std::uint32_t target_id,
                                FIELDCODE target_code, std::uint32_t target_n,
                                const std::uint32_t* pairs) {
    Citation_CopyFactInd(source, id, code, n, target, target_id, target_code, target_n, pairs);
  };
  ops.Citation_CopyFactMrg = [](FamilyFile* source, std::uint32_t m, FIELDCODE code,
                                std::uint32_t n, FamilyFile* target, std::uint32_t target_mrg,
                                FIELDCODE target_code, std::uint32_t target_n,
                                const std::uint32_t* pairs) {
    Citation_CopyFactMrg(source, m, code, n, target, target_mrg, target_code, target_n, pairs);
  };
  ops.Citation_RemapSourcesInd = [](FamilyFile* file, std::uint32_t id, FIELDCODE code,
                                    const std::uint32_t* pairs, std::uint32_t n) {
    Citation_RemapCopiedInd(file, id, code, n, pairs);
  };
  ops.Citation_RemapSourcesMrg = [](FamilyFile* file, std::uint32_t m, FIELDCODE code,
                                    const std::uint32_t* pairs, std::uint32_t n) {
    Citation_RemapCopiedMrg(file, m, code, n, pairs);
  };
  ops.Citation_CompactInd = Citation_DropEmptyInd;
  ops.Citation_CompactMrg = Citation_DropEmptyMrg;

  FactTypeHooks& types = FactType_Hooks();
  types.Citation_AnyInd = [](FamilyFile* file, std::uint32_t id, FIELDCODE code) {
    return Citation_AnyInd(file, id, code, 0);
  };
  types.Citation_AnyMrg = [](FamilyFile* file, std::uint32_t m, FIELDCODE code) {
    return Citation_AnyMrg(file, m, code, 0);
  };

  Store_Hooks().MasterSource_PurgeUnused = MasterSource_PurgeUnused;
}
