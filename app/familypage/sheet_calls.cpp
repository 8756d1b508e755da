// The table of the family group sheet's calls (sheet_calls.h).
#include "app/familypage/sheet_calls.h"

namespace {

FamPageSheetCalls& calls() {
  static FamPageSheetCalls table;
  return table;
}

}  // namespace

void FamPage_SetSheetCalls(const FamPageSheetCalls& table) { calls() = table; }

const FamPageSheetCalls& FamPage_SheetCalls() { return calls(); }
