// The family group sheet engine on the generated file of 100,000 individuals
// (bench/family_gen.h), letter pages at 100 %, every item in a ten-point font.
//   CoupleWithTwentyChildren  a couple's sheet with twenty children and every detail section on
//                             (lineage, address, medical, facts, notes, marriage facts and
//                             notes): the whole build, items and pages, then its first page
//                             drawn on a 100 % screen image.
//   GroupOfFamilies/N         the sheets of N families built one after another, as a batch
//                             print builds them; counters: the pages made and the growth of the
//                             process's resident memory from the first family to the last.
// Children added to reach twenty are rolled back when the program ends.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/fgs/sheet/fgs_sheet.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/draw/font_table.h"
#include "app/views/window/view_coords.h"
#include "bench/family_gen.h"
#include "bench/resident.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "wrapper/g32.h"

namespace {

constexpr std::uint32_t kPeople = 100000;

struct Bench {
  FrameDoc doc{};
  FgsView sheet{};
  StyleSet settings = 0;
  std::uint32_t big_family = 0;
  std::vector<std::uint32_t> families;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  G32Device* device = nullptr;
  DrawCtx ctx{};
};

long resident_kib() { return static_cast<long>(Bench_ResidentBytes() / 1024); }

Bench& TheBench() {
  static Bench* b = nullptr;
  if (b != nullptr) return *b;
  b = new Bench;
  FamilyGen_Init();
  FldValue_RegisterCallbacks();
  Fact_LoadNames();
  Fact_InitBuffers();
  FactText_InitBuffer();
  FieldText_InitModule();
  Draw_Init();
  FamilyFile* file = DB_OpenPath(FamilyGen_SharedFile(kPeople).c_str(), nullptr);
  b->doc.file = file;
  std::atexit([] {
    FGSheet_Free(&b->sheet);
    Txn_RollBack(b->doc.file);
    DB_Close(b->doc.file);
  });
  // The families, each once by its husband, and the one with the most children.
  std::uint32_t most = 0;
  for (std::uint32_t ind = 1; ind < Ind_Limit(file); ++ind) {
    if (!Ind_IsLive(file, ind)) continue;
    const std::uint32_t m = Ind_GetPreferredMarriage(file, ind);
    if (m == 0 || Mrg_GetHusband(file, m) != ind) continue;
    b->families.push_back(m);
    const std::uint32_t children = Mrg_GetChildCount(file, m);
    if (children >= most) {
      most = children;
      b->big_family = m;
    }
  }
  for (std::uint32_t c = most; c < 20; ++c) {
    const std::uint32_t child = Fam_NewIndividual(file, kSexMale);
    Mrg_InsertChild(file, b->big_family, kParentLinkNatural, child, 0, 0);
  }
  b->settings = Style_NewSet(file, 0);
  const std::uint32_t fields[] = {FGS_FGS_PAGE,  FGS_LINEAGE,   FGS_ADDRESS,   FGS_MEDICAL,
                                  FGS_FACTS_IND, FGS_NOTES_IND, FGS_FACTS_MRG, FGS_NOTES_MRG};
  std::uint32_t sub = 1;
  for (const std::uint32_t code : fields) {
    Style_SetValue(file, b->settings, 0, 0, StyleKey_Make(0, sub++), code, 0);
  }
  Style_SetValue(file, b->settings, 0, 0, StyleKey_Make(0, sub), 0, 0);
  Style_SetValue(file, b->settings, 0, 0, StyleKey_Make(kFgsKeyBlankRows, 1), 1, 0);
  Style_SetValue(file, b->settings, 0, 0, StyleKey_Make(93, 0), 1, 0);  // notes on the page
  b->dc = CreateCompatibleDC(nullptr);
  b->bitmap = CreateCompatibleBitmap(nullptr, 850, 1100);
  SelectObject(b->dc, b->bitmap);
  b->device = G32_AllocateDC(b->dc);
  View_SetMapMode(b->device, 10000);
  DrawCtx_Begin(&b->ctx, b->device, b->device, 1, nullptr, 0);
  return *b;
}

void Prepare(Bench& b, std::uint32_t marriage) {
  b.doc.current_mrg = marriage;
  b.doc.current_ind = Mrg_GetHusband(b.doc.file, marriage);
  if (b.sheet.head.size == 0) {
    FGSheet_Init(&b.sheet, &b.doc, kFgsSheet);
    b.sheet.head.styleSet = b.settings;
    b.sheet.head.itemStyleSet = b.settings;
    b.sheet.head.bodyWidth = 19200;
    b.sheet.head.bodyHeight = 24000;
    LOGFONT lf{};
    lf.lfHeight = -333;
    lf.lfWeight = 400;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
    const auto font = static_cast<std::uint16_t>(Font_Register(&lf));
    View_GetItem(&b.sheet.head, 0)->Font = font;
    View_GetItem(&b.sheet.head, kItemTitleCount)->Font = font;
  }
}

void BM_CoupleWithTwentyChildren(benchmark::State& state) {
  Bench& b = TheBench();
  Prepare(b, b.big_family);
  for (auto _ : state) {
    FGSheet_Build(&b.sheet, &b.ctx);
    b.sheet.head.page = 1;
    FGSheet_DrawPage(&b.sheet, &b.ctx);
  }
  state.counters["persons"] = b.sheet.personCount;
  state.counters["items"] = b.sheet.itemCount;
  state.counters["pages"] = b.sheet.pageCount;
}
BENCHMARK(BM_CoupleWithTwentyChildren)->Unit(benchmark::kMillisecond);

void BM_GroupOfFamilies(benchmark::State& state) {
  Bench& b = TheBench();
  const auto n = static_cast<std::size_t>(state.range(0));
  double pages = 0;
  long growth = 0;
  for (auto _ : state) {
    long first = 0;
    pages = 0;
    for (std::size_t k = 0; k < n && k < b.families.size(); ++k) {
      Prepare(b, b.families[k]);
      FGSheet_Build(&b.sheet, &b.ctx);
      pages += b.sheet.pageCount;
      if (k == 0) first = resident_kib();
    }
    growth = resident_kib() - first;
  }
  state.counters["families"] = static_cast<double>(std::min(n, b.families.size()));
  state.counters["pages"] = pages;
  state.counters["rss_growth_kib"] = static_cast<double>(growth);
}
BENCHMARK(BM_GroupOfFamilies)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
