// Citations and master sources carried along when records are copied into another family file:
// the master sources go first, each one a new source of the target, and the numbers they got
// are the map every copied citation goes through.
#include <memory>
#include <vector>

#include "app/names/citation.h"
#include "app/names/citation_transfer.h"
#include "app/names/master_source.h"
#include "app/records/ind_copy.h"
#include "wrapper/memory.h"

namespace {

// Image chains of master sources exist in the target's format from this version on.
constexpr int kFirstSourceImageVersion = 34;

// A map whose pairs the copy owns.
struct OwnedSourceMap : MasterSourceMap {
  std::vector<std::uint32_t> storage;
};

const std::uint32_t* PairsOf(const MasterSourceMap* map) {
  return map != nullptr ? map->pairs : nullptr;
}

// Every citation field of an individual.
template <typename Each>
void ForEachIndCitationField(Each&& each) {
  for (unsigned code = IND_SOURCE_0; code <= IND_SOURCE_14; ++code) each(FIELDCODE(code));
  for (FIELDCODE code : {IND_DEATH_CAUSE_SOURCE, IND_MEDICAL_SOURCE, IND_NAME_SOURCE}) each(code);
}

// The three fixed facts of a marriage, by their citation codes.
template <typename Each>
void ForEachMrgCitationField(Each&& each) {
  for (unsigned k = 0; k < 3; ++k) each(FIELDCODE(MRG_SOURCE_0 + k));
}

// The sources of the file in their sorted order.
std::vector<std::uint32_t> SortedSources(FamilyFile* file) {
  std::uint32_t* all = MasterSource_All(file);
  std::vector<std::uint32_t> sources;
  for (std::uint32_t i = 0; all[i] != 0; ++i) sources.push_back(all[i]);
  void* p = all;
  Huge_Free(&p);
  return sources;
}

// A new source of the target with the fields (and, when the target keeps them, the images) of
// the given one. Made empty and then written, so that a title the target already has, or an
// empty one, still gets its own source: every citation naming the old one needs a new one.
std::uint32_t CopySource(FamilyFile* source, std::uint32_t from, FamilyFile* target, int version) {
  auto buffers = std::make_unique<std::u16string[]>(kMasterSourceTexts);
  char16_t* texts[kMasterSourceTexts];
  for (int i = 0; i < kMasterSourceTexts; ++i) {
    buffers[i].assign(kMasterSourceTextUnits[i], u'\0');
    texts[i] = buffers[i].data();
  }
  std::uint32_t images = 0;
  MasterSource_GetFields(source, from, texts, &images);
  const std::uint32_t to = MasterSource_Create(target, 0);
  std::uint32_t copied_images = 0;
  if (version >= kFirstSourceImageVersion && images != 0) {
    std::uint32_t owner = to;
    SrcImages_Copy(source, target, &images, &copied_images, &owner);
  }
  const char16_t* const fields[kMasterSourceTexts] = {texts[0], texts[1], texts[2], texts[3],
                                                      texts[4], texts[5], texts[6], texts[7]};
  MasterSource_SetFields(target, to, 0, fields, copied_images);
  return to;
}

}  // namespace

MasterSourceMap* MasterSource_CopyAll(FamilyFile* source, FamilyFile* target, int version) {
  auto map = std::make_unique<OwnedSourceMap>();
  for (const std::uint32_t from : SortedSources(source)) {
    const std::uint32_t to = CopySource(source, from, target, version);
    map->storage.push_back(from);
    map->storage.push_back(to);
  }
  map->storage.push_back(0);
  map->storage.push_back(0);
  map->pairs = map->storage.data();
  return map.release();
}

void MasterSource_FreeMap(MasterSourceMap* map) { delete static_cast<OwnedSourceMap*>(map); }

std::uint32_t Citation_CopyFieldInd(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                                    std::uint32_t target_id, FIELDCODE code,
                                    const MasterSourceMap* map) {
  Citation_CountInd(source, id, code, 0, kCitationListGeneral);
  return Citation_CopyChain(source, Citation_ChainOfIndFact(source, id, code, 0), target, target_id,
                            code, PairsOf(map));
}

std::uint32_t Citation_CopyFieldMrg(FamilyFile* source, std::uint32_t mrg, FamilyFile* target,
                                    std::uint32_t target_mrg, FIELDCODE code,
                                    const MasterSourceMap* map) {
  Citation_CountMrg(source, mrg, code, 0, kCitationListGeneral);
  return Citation_CopyChain(source, Citation_ChainOfMrgFact(source, mrg, code, 0), target,
                            target_mrg, code, PairsOf(map));
}

void Citation_RemapCopiedRecordInd(FamilyFile* file, std::uint32_t id, const MasterSourceMap* map) {
  ForEachIndCitationField(
      [&](FIELDCODE code) { Citation_RemapCopiedInd(file, id, code, 0, PairsOf(map)); });
}

void Citation_RemapCopiedRecordMrg(FamilyFile* file, std::uint32_t mrg,
                                   const MasterSourceMap* map) {
  ForEachMrgCitationField(
      [&](FIELDCODE code) { Citation_RemapCopiedMrg(file, mrg, code, 0, PairsOf(map)); });
}

void Citation_DropEmptyRecordInd(FamilyFile* file, std::uint32_t id) {
  ForEachIndCitationField([&](FIELDCODE code) { Citation_DropEmptyInd(file, id, code, 0); });
}

void Citation_DropEmptyRecordMrg(FamilyFile* file, std::uint32_t mrg) {
  ForEachMrgCitationField([&](FIELDCODE code) { Citation_DropEmptyMrg(file, mrg, code, 0); });
}
