// libFuzzer target over stored volume tables. The input is the RVTINFO section's bytes before
// compression (imploded here, so that the reader sees them whole), or, when its first byte is
// 0xFF, the section as it stands. Whatever they hold, the read either refuses them with 211 and
// an empty table or accepts a table that the check can walk and every accessor can read within
// its buffers; an accepted table written and read again is accepted again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/kithseek/ks_vol_check.h"
#include "app/kithseek/ks_volume.h"
#include "app/store/check_context.h"
#include "wrapper/error.h"

namespace {

int quiet(ErrorCode*, int*, std::intptr_t) { return 0; }

// Reads every value of every volume and detail entry, touching each text to its end.
std::size_t walk(KsVolumeTable* table) {
  std::size_t sum = 0;
  for (std::uint32_t i = 1; i <= KsVol_Count(table); ++i) {
    for (const char* text :
         {KsVol_Title(table, i), KsVol_Template1(table, i), KsVol_Template2(table, i),
          KsVol_Text142(table, i), KsVol_Text143(table, i), KsVol_Text144(table, i),
          KsVol_Text148(table, i)}) {
      sum += std::strlen(text);
    }
    for (std::uint32_t k = 0; k < kKsVolCodeSlots; ++k) {
      sum += KsVol_CategorySize(KsVol_CodeCategory(KsVol_Code(table, i, k)));
    }
    for (std::uint32_t k = 0; k < 4; ++k) sum += KsVol_Weight(table, i, k);
    if (table->form == kKsFormFull) {
      const std::uint8_t* years = KsVol_YearWeights(table, i);
      for (std::uint32_t y = 0; y < KsVol_YearCount(table, i); ++y) sum += years[2 * y + 1];
      const std::uint8_t* dist = KsVol_Distribution(table, i);
      for (std::uint32_t d = 0; d < 2u * KsVol_DistSize(table, i) + 1; ++d) sum += dist[2 * d];
    }
  }
  HugeBuf one;
  HugeBuf two;
  HugeBuf_Init(&one);
  HugeBuf_Init(&two);
  for (std::uint32_t n = 0; n < KsDetail_Count(table); ++n) {
    std::uint32_t key = 0;
    KsDetail_At(table, n, &key);
    KsDetail_Get(table, key, &one, &two);
    sum += HugeBuf_Length(&one) + HugeBuf_Length(&two);
  }
  HugeBuf_Free(&one);
  HugeBuf_Free(&two);
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int started = Error_Initialize();
  (void)started;
  HugeBuf plain;
  HugeBuf section;
  HugeBuf_Init(&plain);
  HugeBuf_Init(&section);
  KsVolumeTable table;
  KsVol_Construct(&table);
  ErrorFrame frame(quiet, 0);
  const ErrorCode code = frame.Run([&] {
    if (size > 0 && data[0] == 0xFF) {
      HugeBuf_Append(&section, data + 1, static_cast<std::uint32_t>(size - 1));
    } else {
      HugeBuf_Append(&plain, data, static_cast<std::uint32_t>(size));
      HugeBuf_Implode(&section, &plain, 0);
    }
    KsVol_Read(&table, &section);
    if (!KsVol_IsSound(&table)) std::abort();
    CheckContext context;
    Check_InitState(&context, nullptr, nullptr);
    context.to_list = 0;
    KsVol_Check(&table, &context, kKsVolCheckBase);
    Check_ReleaseState(&context);
    walk(&table);
    // Edition 6 holds at most 255 volumes: a larger old-form table is refused on writing (210).
    KsVol_Write(&table, &section);
    KsVolumeTable again;
    KsVol_Construct(&again);
    KsVol_Read(&again, &section);
    if (KsVol_Count(&again) != KsVol_Count(&table)) std::abort();
    KsVol_Clear(&again);
  });
  if (code != 0 && code != kErrKsVolDamaged && code != kErrImplode && code != 406 && code != 407) {
    std::abort();
  }
  if (code == kErrKsVolDamaged && table.form != kKsFormEmpty && KsVol_Count(&table) != 0) {
    std::abort();
  }
  ErrorClear();
  KsVol_Clear(&table);
  HugeBuf_Free(&plain);
  HugeBuf_Free(&section);
  return 0;
}
