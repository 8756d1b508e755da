// The checker's passes and checks as the run takes them: the record layer's own, and those of
// the names layer (the preferences record, the property sets), joined to the checker's context,
// logger and block checks.
#include "app/names/prefs_upgrade.h"
#include "app/names/style_check.h"
#include "app/records/fact_check.h"
#include "app/records/fact_label_check.h"
#include "app/records/field_codes.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/record_check.h"
#include "app/records/record_check_fields.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/check_blocks.h"
#include "app/store/check_context.h"
#include "platform/le_bytes.h"

namespace {

void StylePass(CheckContext* context) {
  StyleCheck check;
  check.file = context->file;
  check.repair = int(context->repair);
  check.checker = context;
  Style_CheckAllEntry(&check);
}

void PrefsPass(CheckContext* context, std::uint32_t base) {
  PrefsCheckState state;
  state.file = context->file;
  state.repair = int(context->repair);
  state.checker = context;
  Prefs_Check(&state, base);
}

}  // namespace

void RecordCheck_InitModule() {
  CheckHooks& hooks = Check_Hooks();
  hooks.RecordName = RecordCheck_FieldName;
  hooks.Prefs_Check = PrefsPass;
  hooks.FactLabel_CheckList = FactLabel_CheckList;
  hooks.Ind_CheckAll = Ind_CheckAll;
  hooks.Attch_CheckRing = Attch_CheckRing;
  hooks.Mrg_CheckAll = Mrg_CheckAll;
  hooks.Style_CheckAllEntry = StylePass;
  hooks.Attach_RemoveFromOwner = Attach_RemoveFromOwner;
}
