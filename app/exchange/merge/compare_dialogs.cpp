#include "app/exchange/merge/compare_dialogs.h"

// join (comparison dialogs): the dialogs are being built; until then a comparison is a cancel.
int MergeDlg_CompareIndividuals(HWND, FrameDoc*, FamilyFile*, std::uint32_t, std::uint32_t,
                                std::uint32_t, std::uint32_t* result_flags, std::uint32_t) {
  if (result_flags) *result_flags = 0;
  return kCompareCancelled;
}

std::uint32_t MergeDlg_FieldStyle(FamilyFile*, std::uint32_t) { return 0; }

int MergeDlg_DiffSources(FamilyFile*, std::uint32_t, std::uint32_t, FactPair* list) {
  if (list) list[0] = FactPair{};
  return 0;
}

const char* MergeDlg_SourceFieldText(FamilyFile*, std::uint32_t, std::uint32_t, std::uint32_t) {
  return "";
}

int SrcMerge_Run(MergeContext*, std::uint32_t) { return kSrcMergeCancelled; }
