// The checker's passes and checks as the run takes them: the record layer's own, and those of
// the names layer (the preferences record, the property sets), joined to the checker's context,
// logger and block checks; and the fact-reference check the preferences layer runs over every
// record when it upgrades an old label header (the automatic mode).
#include "app/names/prefs.h"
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

CheckContext* ContextOf(StyleCheck* check) { return static_cast<CheckContext*>(check->checker); }

void StyleLog(StyleCheck* check, std::uint32_t code, const char* text) {
  if (CheckContext* context = ContextOf(check)) {
    Check_Log(context, code, "%s", text);
  } else {
    check->lines.emplace_back(code, text);
  }
}

int StyleChainCheck(StyleCheck* check, std::uint32_t first, unsigned code, std::uint32_t base) {
  CheckContext* context = ContextOf(check);
  if (context == nullptr) return 1;
  // Property-set chains belong to no record.
  const std::uint32_t record = context->current_record;
  context->current_record = 0;
  const int sound = Chain_Check(context, first, code, base, nullptr, 1);
  context->current_record = record;
  return sound;
}

bool StylePicture(StyleCheck* check, std::uint32_t picture) {
  CheckContext* context = ContextOf(check);
  if (context == nullptr) return false;
  const std::uint32_t errors = context->errors;
  const CheckNamer namer = context->record_namer;
  const std::uint32_t record = context->current_record;
  if (!Attch_IsAttch(check->file, picture)) {
    if (Aux_Check(context, picture, AUX_ATTCH, kStyleCheckPictureBase)) {
      Check_Log(context, kStyleCheckPictureBase + 3,
                "ATTCH referencing an AUX (%lu) of a different type", picture);
    }
  } else {
    Attch_CheckRing(context, picture);
  }
  context->record_namer = namer;
  context->current_record = record;
  return context->errors != errors;
}

void StylePass(CheckContext* context) {
  StyleCheck check;
  check.file = context->file;
  check.repair = int(context->repair);
  check.checker = context;
  Style_CheckAllEntry(&check);
}

void PrefsLog(void* context, std::uint32_t code, const char* text) {
  Check_Log(static_cast<CheckContext*>(context), code, "%s", text);
}

void PrefsPass(CheckContext* context, std::uint32_t base) {
  PrefsCheckState state;
  state.file = context->file;
  state.repair = int(context->repair);
  state.log = PrefsLog;
  state.context = context;
  Prefs_Check(&state, base);
}

// The automatic mode: repairs made, nothing written; a record whose chain cannot be used is
// dropped.
template <typename Check, typename Drop>
void Automatic(FamilyFile* file, std::uint32_t base, std::uint32_t id, Check check, Drop drop) {
  CheckContext context;
  Check_InitState(&context, nullptr, file);
  context.to_list = 0;
  context.repair = 1;
  context.fact_repair = 1;
  context.current_record = id;
  if (!check(&context, base, id)) drop();
  Check_ReleaseState(&context);
}

void AutomaticInd(FamilyFile* file, std::uint32_t base, std::uint32_t id) {
  Automatic(file, base, id, FactRef_CheckInd, [&] {
    if (Ind_GroupBlock(file, id, IND_GROUP_H, 0) != nullptr) {
      Le_Put32(Ind_GroupBlock(file, id, IND_GROUP_H, 1), kGroupHFieldRefs, 0);
    }
  });
}

void AutomaticMrg(FamilyFile* file, std::uint32_t base, std::uint32_t mrg) {
  Automatic(file, base, mrg, FactRef_CheckMrg, [&] {
    const std::uint32_t o = Mrg_GetGroupRef(file, mrg, MRG_GROUP_O);
    if (o != 0) Le_Put32(Block_Get(file, o, 1), kGroupOFieldRefs, 0);
  });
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

  StyleCheckHooks& style = StyleCheck_Hooks();
  style.Check_Log = StyleLog;
  style.Chain_Check = StyleChainCheck;
  style.Attch_CheckRing = StylePicture;

  PrefsHooks& prefs = Prefs_Hooks();
  prefs.FactRef_CheckInd = AutomaticInd;
  prefs.FactRef_CheckMrg = AutomaticMrg;
}
