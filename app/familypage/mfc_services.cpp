// The data-entry bridge and the requests of the data-entry frame, answered from the records.
#include "app/familypage/mfc_services.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/names/name_key.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/win/message_box.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kOpDataEntry = 91;
constexpr unsigned kStrCaption = 6696;
constexpr unsigned kStrNewRelative = 6697;  // 6697-6700: parent, spouse, child, sibling
constexpr unsigned kStrBeforeBirth = 15500;

// Copies text into the buffer, never past its size; says whether it was cut.
MfcCopy copy_out(const char* text, char* buffer, std::uint32_t size) {
  if (buffer == nullptr || size == 0) return kMfcCopyNone;
  const std::size_t length = text != nullptr ? std::strlen(text) : 0;
  const std::size_t kept = length < size ? length : size - 1;
  if (kept > 0) std::memcpy(buffer, text, kept);
  buffer[kept] = '\0';
  return kept < length ? kMfcCopyCut : kMfcCopyWhole;
}

std::string with_name(const char* form, const char* name) {
  std::string text = form != nullptr ? form : "";
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name != nullptr ? name : "");
  return text;
}

std::intptr_t read_service(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case Ind_GetFactText::code:
      return Ind_GetFactText::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::int32_t field) {
        return ::Ind_GetFactText(f, ind, static_cast<unsigned>(field), 0);
      });
    case String_Load::code:
      return String_Load::Answer(a, [](std::uint32_t id) { return ::String_Load(id); });
    case Ind_FormatName::code:
      return Ind_FormatName::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::int32_t aka,
                                          std::int32_t format, std::int32_t placeholder) {
        return ::Ind_FormatName(f, ind, aka, format, static_cast<std::uint32_t>(placeholder), 0);
      });
    default:
      // join (the other text requests, with the fact services)
      return 0;
  }
}

std::intptr_t write_service(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case DB_IsChanged::code:
      return DB_IsChanged::Answer(a, [](FamilyFile* f) { return ::DB_IsChanged(f) ? 1 : 0; });
    case Source_Box::code:
      // join (the source-citation dialog): until then no field can carry citations here.
      MessageBeep(0);
      return 0;
    default:
      // join (field setters, fact cells, citation counts, preference and INI readers)
      return 0;
  }
}

std::intptr_t edit_service(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case FactSvc_Title::code:
      return FactSvc_Title::Answer(a, [](FamilyFile* f, std::int32_t created, std::int32_t kind,
                                         std::uint32_t ind, char* out, std::uint32_t size) {
        std::string caption = ::String_Load(kStrCaption);
        const std::string name = ::Ind_GetFactText(f, ind, IND_NAME, 0);
        if (created != 0 && kind >= 1 && kind <= 4) {
          caption += with_name(::String_Load(kStrNewRelative + static_cast<unsigned>(kind) - 1),
                               name.c_str());
        } else {
          caption += name;
          const std::string birth = ::Ind_GetFactText(f, ind, IND_DATE_0, 0);
          if (!birth.empty()) caption += ::String_Load(kStrBeforeBirth) + birth;
        }
        return static_cast<std::int32_t>(copy_out(caption.c_str(), out, size));
      });
    case Fam_AttachSpouse::code:
      return Fam_AttachSpouse::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t mrg, std::int32_t husband,
                std::int32_t keep) { ::Fam_AttachSpouse(f, ind, mrg, husband, keep); });
    case DB_SetNoUndo::code:
      return DB_SetNoUndo::Answer(a, [](FamilyFile* f, std::int32_t on) { ::DB_SetNoUndo(f, on); });
    case Undo_Begin::code:
      return Undo_Begin::Answer(
          a, [](FamilyFile* f, std::int32_t op) { return ::Undo_Begin(f, op & 0xFFFF); });
    case Mrg_InsertChild::code:
      return Mrg_InsertChild::Answer(
          a, [](FamilyFile* f, std::uint32_t mrg, std::uint32_t relation, std::uint32_t child,
                std::uint32_t child_pos, std::uint32_t parent_pos) {
            ::Mrg_InsertChild(f, mrg, static_cast<std::uint8_t>(relation), child,
                              child_pos & 0xFFFF, parent_pos & 0xFFFF);
          });
    default:
      // join (record edits of the pages, notes, fact rows, preference setters, merge)
      return 0;
  }
}

std::intptr_t query_service(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case Ind_GetSex::code:
      return Ind_GetSex::Answer(a, [](FamilyFile* f, std::uint32_t ind) {
        return static_cast<std::int32_t>(::Ind_GetSex(f, ind, IND_SEX));
      });
    default:
      // join (marriage kind and status, help states, INI numbers)
      return 0;
  }
}

std::intptr_t navigate_service(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case Ind_GetFatherIn::code:
      return Ind_GetFatherIn::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::int32_t nat, std::uint32_t i) {
            return ::Ind_GetFatherIn(f, ind, nat, i & 0xFFFF);
          });
    case Ind_GetMotherIn::code:
      return Ind_GetMotherIn::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::int32_t nat, std::uint32_t i) {
            return ::Ind_GetMotherIn(f, ind, nat, i & 0xFFFF);
          });
    case Mrg_GetSpouseOf::code:
      return Mrg_GetSpouseOf::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t mrg) {
        return ::Mrg_GetSpouseOf(f, ind, mrg);
      });
    case Ind_GetMarriage::code:
      return Ind_GetMarriage::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t i) {
        return ::Ind_GetMarriage(f, ind, i & 0xFFFF);
      });
    case Ind_GetPreferredMarriage::code:
      return Ind_GetPreferredMarriage::Answer(
          a, [](FamilyFile* f, std::uint32_t ind) { return ::Ind_GetPreferredMarriage(f, ind); });
    case Fam_NewIndividual::code:
      return Fam_NewIndividual::Answer(
          a, [](FamilyFile* f, std::int32_t sex) { return ::Fam_NewIndividual(f, sex); });
    case Fam_NewMarriage::code:
      return Fam_NewMarriage::Answer(a, [](FamilyFile* f) { return ::Fam_NewMarriage(f); });
    case Ind_GetPreferredParents::code:
      return Ind_GetPreferredParents::Answer(
          a, [](FamilyFile* f, std::uint32_t ind) { return ::Ind_GetPreferredParents(f, ind); });
    case Mrg_GetChild::code:
      return Mrg_GetChild::Answer(a, [](FamilyFile* f, std::uint32_t mrg, std::uint32_t i) {
        return ::Mrg_GetChild(f, mrg, i & 0xFFFF);
      });
    case Ind_GetParents::code:
      return Ind_GetParents::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t i) {
        return ::Ind_GetParents(f, ind, i & 0xFFFF);
      });
    default:
      // join (number fields, natural parents, marriage links, fact rows, preferences, merge)
      return 0;
  }
}

std::intptr_t count_service(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case Ind_GetParentsCount::code:
      return Ind_GetParentsCount::Answer(
          a, [](FamilyFile* f, std::uint32_t ind) { return ::Ind_GetParentsCount(f, ind); });
    case Ind_GetMarriageCount::code:
      return Ind_GetMarriageCount::Answer(
          a, [](FamilyFile* f, std::uint32_t ind) { return ::Ind_GetMarriageCount(f, ind); });
    case Mrg_GetChildCount::code:
      return Mrg_GetChildCount::Answer(
          a, [](FamilyFile* f, std::uint32_t mrg) { return ::Mrg_GetChildCount(f, mrg); });
    default:
      // join (relations to parents, other parents, preference readers)
      return 0;
  }
}

std::intptr_t unanswered(std::int32_t, const MfcArgs*) {
  // join (packed dates and label chains)
  return 0;
}

}  // namespace

MfcServiceTable MfcSvc_Table() {
  return MfcServiceTable{read_service,     write_service, edit_service, query_service,
                         navigate_service, count_service, unanswered,   unanswered};
}

int MfcSvc_DataEntryDialog(HWND frame, FamilyFile* file, std::uint32_t* ind, std::uint32_t* mrg,
                           bool read_only, FrameDoc*) {
  if (file == nullptr || ind == nullptr || mrg == nullptr) return -1;
  DataEntryContext context{};
  context.file = file;
  context.individual = *ind;
  context.marriage = *mrg;
  context.parents_family = Ind_GetPreferredParents(file, *ind);
  context.name_keys = NameKey_NewBuiltIn(kNameKeyVersion, 0);
  context.read_only = read_only ? 1 : 0;
  context.relatives_changed = 0;
  context.view_window = frame;
  context.services = MfcSvc_Table();

  // One step for everything the dialog changes, whichever services change it.
  Undo_Begin(file, kOpDataEntry);
  DB_SetNoUndo(file, 1);
  const std::int32_t result = DataEntryDialog(frame, &context);
  DB_SetNoUndo(file, 0);
  switch (result) {
    case 0:
    case 2:
      *ind = context.individual;
      *mrg = context.marriage;
      break;
    case 1:
      Undo_Toggle(file);
      Undo_Begin(file, 0);
      break;
    default:
      break;
  }
  NameKey_Free(context.name_keys);
  return result;
}
