#include "app/names/prefs_upgrade.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/prefs_internal.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_check.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/block.h"
#include "app/store/check_context.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/progress.h"
#include "platform/le_bytes.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

// Progress is reported every this many records.
constexpr std::uint32_t kProgressStep = 64;
// A renamed label tries " (2)", " (3)" ... at most this far.
constexpr int kMaxLabelSuffix = 999;
// The label slots older files kept the wording of facts 2-14 (slots 0-12) and of the marriage
// fact 18 (slot 13) in.
constexpr int kOldFactSlots = 13;
constexpr int kOldMrgFactSlot = 13;
constexpr FACTNUM kOtherMrgFact = 18;
// The GEDCOM fact table is read to its end, and never past this many rows.
constexpr int kMaxGedcomFacts = 256;

bool HasLabel(FamilyFile* file, FACTNUM n) {
  char text[kLabelSearchLength];
  return FactLabel_Get(file, n, text, sizeof text) != 0xFFFF;
}

void StoreIfMissing(FamilyFile* file, int list, unsigned string_id, FACTNUM n, int editable) {
  if (HasLabel(file, n)) return;
  const std::string text = String_Load(string_id);
  FactLabel_Store(file, list, text.c_str(), n, editable);
}

// The label for the wording an older file kept in a slot: trimmed (the field's own name when
// empty), within the length of a label, and set apart by " (2)", " (3)" ... from a user-defined
// fact or another field that has that name already. (The fact's own built-in name is no clash:
// an older file that kept it there keeps it.)
std::string OldWordingLabel(FamilyFile* file, int slot, int list, FACTNUM n) {
  char text[kPrefLabelBytes] = {};
  Prefs_GetLabelText(file, slot, kPrefKindLabel, text, sizeof text);
  String_Trim(text);
  std::string base =
      text[0] != '\0' ? text : Prefs_NameForm(Prefs_LabelSlotOfIndex(slot), kNameFormNormal);
  if (base.size() > kMaxLabelLength) base.resize(kMaxLabelLength);
  auto taken = [&](const std::string& name) {
    const FIELDCODE custom = list == kLabelListMrg ? Fact_FindCustomMrg(file, name.c_str(), 3)
                                                   : Fact_FindCustomInd(file, name.c_str(), 3);
    if (custom != kNoSuchFact) return true;
    const FIELDCODE field = Field_LookupName(name.c_str(), kNameFormNormal);
    return field != 0 && Fact_GetNumber(file, field) != n;
  };
  std::string name = base;
  for (int k = 2; taken(name) && k <= kMaxLabelSuffix; ++k) {
    const std::string suffix = " (" + std::to_string(k) + ")";
    name = base.substr(0, kMaxLabelLength - suffix.size()) + suffix;
  }
  char stored[kLabelSearchLength] = {};
  std::strncpy(stored, name.c_str(), sizeof stored - 1);
  FactLabel_ToStoredName(stored, sizeof stored);
  return stored;
}

// The marriage kind and status variants: the string of each one's fact wording, and whether its
// label is kept in the displayed wording instead (the kinds 2-5 and the statuses 0-2 and 6).
// A label is found by the text the user sees, put in stored form; each of these wordings is
// what that gives for its variant.
struct Variant {
  FACTNUM n;
  unsigned fact_wording;
  bool displayed;
};
constexpr Variant Kind(unsigned k, bool displayed) {
  return {FACTNUM(kFirstKindVariant + k), kStringKindFact + k, displayed};
}
constexpr Variant Status(unsigned s, bool displayed) {
  return {FACTNUM(kFirstStatusVariant + s), kStringStatusFact + s, displayed};
}
constexpr Variant kVariants[] = {
    Kind(1, false),   Kind(2, true),   Kind(3, true),    Kind(4, true),
    Kind(5, true),    Kind(6, false),  Kind(7, false),   Status(0, true),
    Status(1, true),  Status(2, true), Status(3, false), Status(4, false),
    Status(5, false), Status(6, true), Status(7, false), Status(8, false),
};

std::string VariantLabel(const Variant& v) {
  char text[kLabelSearchLength] = {};
  std::strncpy(text, String_Load(v.fact_wording), sizeof text - 1);
  if (v.displayed) FactLabel_ToDisplay(text, sizeof text);
  return text;
}

int InClass(int (*in_class)(unsigned tag), unsigned tag) {
  return in_class != nullptr ? in_class(tag) : 0;
}

// The GEDCOM facts: each event of the GEDCOM fact table is a fact of the file, found by its
// stored name or defined (not editable); one found has its edited mark cleared. A tag that feeds
// marriage fields and no individual field is a marriage fact, any other an individual fact. The
// ordinance events (class 14) carry the extra flag and are not editable, the others not the
// extra flag, unless the string library is one whose two comparison strings match. (The extra
// flag is the one the fact labels keep for facts named after GEDCOM tags.)
void AddGedcomFacts(FamilyFile* file) {
  const DataHooks& facts = Data_Hooks();
  if (facts.GedFact_TagId == nullptr || facts.GedFact_DisplayName == nullptr) return;
  const bool mark = DB_GetStringsMatch(file) == 0;
  for (int row = 0; row < kMaxGedcomFacts; ++row) {
    const unsigned tag = facts.GedFact_TagId(row);
    char name[kLabelSearchLength] = {};
    if (tag == 0 || !facts.GedFact_DisplayName(row, name, sizeof name)) break;
    const bool marriage = InClass(facts.GedTag_InClass9, tag) &&
                          !InClass(facts.GedTag_InClass1, tag) &&
                          (facts.GedTag_InTree == nullptr || facts.GedTag_InTree(tag) == 0);
    const int list = marriage ? kLabelListMrg : kLabelListInd;
    FACTNUM n = FactLabel_Find(file, list, name);
    if (n == 0xFFFF) {
      n = FactLabel_Store(file, list, name, 0xFFFF, 0);
    } else {
      FactLabel_SetEdited(file, n, 0);
    }
    if (!mark) continue;
    if (InClass(facts.GedTag_InClass14, tag)) {
      FactLabel_SetExtraFlag(file, n, 1);
      FactLabel_SetEditable(file, n, 0);
    } else {
      FactLabel_SetExtraFlag(file, n, 0);
    }
  }
}

// Relabels every user-defined fact of the list whose label is `label`.
void SetApart(FamilyFile* file, int list, const std::string& label, unsigned suffix_id) {
  const std::string renamed = label + " " + String_Load(suffix_id);
  std::vector<FACTNUM> clashing;
  for (unsigned p = 0; p < 0xFFFF; ++p) {
    const FACTNUM n = FactLabel_EntryFactNum(file, p, list);
    if (n == 0xFFFF) break;
    if (!Fact_IsCustomFactNum(file, n)) continue;
    char text[kLabelSearchLength];
    FactLabel_Get(file, n, text, sizeof text);
    if (Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, text, -1, label.c_str(), -1) == 0) {
      clashing.push_back(n);
    }
  }
  for (const FACTNUM n : clashing) FactLabel_SetText(file, n, renamed.c_str());
}

// Entries of a label list up to its terminator.
std::uint16_t CountEntries(FamilyFile* file, int list) {
  unsigned p = 0;
  while (p < 0xFFFF && FactLabel_EntryFactNum(file, p, list) != 0xFFFF) ++p;
  return std::uint16_t(p);
}

bool IsMarriage(FamilyFile* file, std::uint32_t id) {
  return id != 0 && id < Block_GetCount(file) && Rec_IsMarriage(file, id);
}

bool FlagADone(FamilyFile* file, std::uint8_t bit) {
  return (Prefs_Get8(file, kPrefFlagsA) & bit) != 0;
}
void SetFlagADone(FamilyFile* file, std::uint8_t bit) {
  Prefs_Put8(file, kPrefFlagsA, Prefs_Get8(file, kPrefFlagsA) | bit);
}

void Report(PrefsCheckState* state, int* findings, std::uint32_t code, const char* text) {
  ++*findings;
  if (state->checker != nullptr) Check_Log(state->checker, code, "%s", text);
}

}  // namespace

std::uint32_t Prefs_CreateRecord206(FamilyFile* file) { return FactLabel_NewHeaderBlock(file); }

void Prefs_RepairRecord206(FamilyFile* file) {
  const std::uint32_t header = FactLabel_HeaderBlock(file, 0);
  if (header == 0) return;
  // Files made by earlier versions of this program kept every variant in its fact wording; a
  // variant kept in its displayed wording would not be found by its name in them.
  for (const Variant& v : kVariants) {
    const std::string fact_wording = String_Load(v.fact_wording);
    const std::string label = VariantLabel(v);
    if (label != fact_wording) {
      FactLabel_ReplaceStoredText(file, v.n, fact_wording.c_str(), label.c_str());
    }
  }
  if (Le_Get16(Block_Get(file, header, 0), kLabelHeaderVersionAt) > 1) return;
  const std::uint16_t individuals = CountEntries(file, kLabelListInd);
  const std::uint16_t marriages = CountEntries(file, kLabelListMrg);
  // The counts go in before the checks: the checks read the lists by them, and a label they
  // define is counted on top.
  unsigned char* data = Block_Get(file, header, 1);
  Le_Put16(data, kLabelHeaderCount[kLabelListInd], individuals);
  Le_Put16(data, kLabelHeaderCount[kLabelListMrg], marriages);
  FactLabel_CacheReset(file);
  {
    ProgressLevel progress(0, 100, kLabelRepairLabels);
    {
      ProgressLevel part(0, 50, 0);
      const std::uint32_t limit = Ind_Limit(file);
      for (std::uint32_t id = 1; id < limit; ++id) {
        if (id % kProgressStep == 0) WaitBox(id, limit, 0);
        if (Ind_GetFlag(file, id, IND_DELETED) == 0) {
          FactRef_RepairInd(file, kFactRefCheckIndBase, id);
        }
      }
    }
    ProgressLevel part(50, 100, 0);
    const std::uint32_t count = Block_GetCount(file);
    for (std::uint32_t b = 1; b < count; ++b) {
      if (b % kProgressStep == 0) WaitBox(b, count, 0);
      if (Rec_IsMarriage(file, b)) FactRef_RepairMrg(file, kFactRefCheckMrgBase, b);
    }
  }
  Le_Put16(Block_Get(file, header, 1), kLabelHeaderVersionAt, kLabelHeaderVersion);
  FactLabel_CacheReset(file);
}

void Prefs_InitLabels(FamilyFile* file) {
  for (const Variant& v : kVariants) {
    if (!HasLabel(file, v.n)) FactLabel_Store(file, kLabelListMrg, VariantLabel(v).c_str(), v.n, 0);
  }
  for (int slot = 0; slot <= kOldMrgFactSlot; ++slot) {
    if (Prefs_Get32(file, kPrefLabelChains + 4u * unsigned(slot)) == 0) continue;
    const int list = slot < kOldFactSlots ? kLabelListInd : kLabelListMrg;
    const FACTNUM n = slot < kOldFactSlots ? FACTNUM(slot + 2) : kOtherMrgFact;
    if (HasLabel(file, n)) continue;
    FactLabel_Store(file, list, OldWordingLabel(file, slot, list, n).c_str(), n, 1);
  }
  for (unsigned n = 0; n <= 14; ++n) {
    StoreIfMissing(file, kLabelListInd, kStringIndFact + n, FACTNUM(n), n > 1 ? 1 : 0);
  }
  StoreIfMissing(file, kLabelListMrg, kStringOtherMrgFact, kOtherMrgFact, 1);
  Prefs_AddMissingFactNames(file);
  AddGedcomFacts(file);
}

void Prefs_AddMissingFactNames(FamilyFile* file) {
  StoreIfMissing(file, kLabelListInd, kStringNameFact, kFactNameNum, 0);
}

void Prefs_FixDefaultFacts(FamilyFile* file) {
  const std::string label = String_Load(kStringClashingLabel);
  if (label.empty()) return;
  SetApart(file, kLabelListInd, label, kStringIndFactSuffix);
  SetApart(file, kLabelListMrg, label, kStringMrgFactSuffix);
}

void Prefs_CopyBuiltinFactLabels(FamilyFile* source, FamilyFile* target, int define) {
  for (FACTNUM n = 2; n <= 14; ++n) FactLabel_CopyToFile(source, target, n, kLabelListInd, define);
  FactLabel_CopyToFile(source, target, kOtherMrgFact, kLabelListMrg, define);
}

void Prefs_UpgradePass1(FamilyFile* file) {
  if (FlagADone(file, kPrefAPass1Done)) return;
  {
    ProgressLevel progress(0, 100, kLabelRepairMarriages);
    const std::uint32_t count = Block_GetCount(file);
    for (std::uint32_t mrg = 1; mrg < count; ++mrg) {
      if (mrg % kProgressStep == 0) WaitBox(mrg, count, 0);
      if (!Rec_IsMarriage(file, mrg)) continue;
      const std::uint32_t husband = Mrg_GetHusband(file, mrg);
      const std::uint32_t wife = Mrg_GetWife(file, mrg);
      const std::uint32_t children = Mrg_GetChildCount(file, mrg);
      if (children + (husband != 0) + (wife != 0) >= 2) continue;
      if (husband != 0) {
        Ind_RemoveMarriage(file, husband, mrg);
      } else if (wife != 0) {
        Ind_RemoveMarriage(file, wife, mrg);
      } else if (children == 1) {
        Mrg_RemoveChild(file, mrg, Mrg_GetChild(file, mrg, 1));
      }
      Mrg_Delete(file, mrg);
      if (Prefs_GetCurrentMrg(file) == mrg) Prefs_SetCurrentMrg(file, 0);
    }
  }
  SetFlagADone(file, kPrefAPass1Done);
}

void Prefs_UpgradePass2(FamilyFile* file) {
  if (FlagADone(file, kPrefAPass2Done)) return;
  {
    ProgressLevel progress(0, 100, kLabelRepairMarriageLists);
    const std::uint32_t limit = Ind_Limit(file);
    for (std::uint32_t id = 1; id < limit; ++id) {
      if (id % kProgressStep == 0) WaitBox(id, limit, 0);
      if (Ind_GetFlag(file, id, IND_DELETED) != 0) continue;
      const std::uint32_t count = Ind_CountMarriages(file, id);
      std::vector<std::uint32_t> kept;
      kept.reserve(count);
      for (std::uint32_t p = 1; p <= count; ++p)
        kept.push_back(Ind_GetLink(file, id, IND_MARRIAGES, p));
      std::uint32_t preferred = Ind_GetNumber(file, id, IND_PREF_MRG);
      bool changed = false;
      for (std::uint32_t p = 1; p <= kept.size();) {
        if (IsMarriage(file, kept[p - 1])) {
          ++p;
          continue;
        }
        if (p < preferred) {
          --preferred;
        } else if (p == preferred) {
          preferred = kept.size() > 1 ? 1 : 0;
        }
        kept.erase(kept.begin() + (p - 1));
        changed = true;
      }
      if (!changed) continue;
      for (std::uint32_t p = 1; p <= kept.size(); ++p) {
        Ind_SetLink(file, id, IND_MARRIAGES, p, kept[p - 1]);
      }
      Ind_SetLink(file, id, IND_MARRIAGES, std::uint32_t(kept.size()) + 1, 0);
      Ind_SetNumber(file, id, IND_PREF_MRG, preferred);
    }
  }
  SetFlagADone(file, kPrefAPass2Done);
}

int Prefs_Check(PrefsCheckState* state, std::uint32_t base) {
  FamilyFile* file = state->file;
  int findings = 0;
  struct Chains {
    std::uint32_t first;
    int count;
    std::uint32_t code_base;
    const char* text;
  };
  const Chains chains[] = {
      {kPrefLabelChains, kPrefLabelSlots, 0, "Corrupted label chain"},
      {kPrefSalutations, kPrefSalutationSlots, 300, "Corrupted salutation label chain"},
      {kPrefAffixChains, kPrefAffixSlots, 600, "Corrupted Automatic reference number chain"},
  };
  for (const Chains& c : chains) {
    for (int n = 0; n < c.count; ++n) {
      const std::uint32_t at = c.first + 4u * unsigned(n);
      std::uint32_t blocks = 0;
      if (Prefs_ChainIsSound(file, Prefs_Get32(file, at), kPrefsChainCode, &blocks)) continue;
      Report(state, &findings, base + c.code_base + 10u * unsigned(n), c.text);
      if (state->repair) Prefs_Put32(file, at, 0);
    }
  }
  constexpr char kSpare[] = "Non-zero empty space in Preferences";
  if (Prefs_Get8(file, kPrefFlagsB) > kPrefBDescending) {
    Report(state, &findings, base + 700, kSpare);
    if (state->repair) Prefs_Put8(file, kPrefFlagsB, Prefs_Get8(file, kPrefFlagsB) & 1);
  }
  for (const std::uint32_t at : {kPrefSpare114, kPrefSpare115}) {
    if (Prefs_Get8(file, at) == 0) continue;
    Report(state, &findings, base + 701 + (at - kPrefSpare114), kSpare);
    if (state->repair) Prefs_Put8(file, at, 0);
  }
  if ((Prefs_Get16(file, kPrefFlagWordB) & kPrefWordBSpare) != 0) {
    Report(state, &findings, base + 705, kSpare);
    if (state->repair) {
      Prefs_Put16(file, kPrefFlagWordB, Prefs_Get16(file, kPrefFlagWordB) & ~kPrefWordBSpare);
    }
  }
  for (std::uint32_t at = kPrefsSize; at < kUIInfoPermSize; ++at) {
    if (Prefs_Get8(file, at) == 0) continue;
    Report(state, &findings, base + 800 + at, "Non-zero empty space in UIInfoPerm");
    if (state->repair) Prefs_Put8(file, at, 0);
  }
  return findings;
}
