// The bridges of the dialog library and the eight services, answered from the records, the fact
// services and the preference requests.
#include "app/familypage/mfc_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/familypage/date_calc.h"
#include "app/familypage/fact_services.h"
#include "app/familypage/facts_grid.h"
#include "app/familypage/mfc_prefs_services.h"
#include "app/familypage/relation_dialogs.h"
#include "app/familypage/source_calls.h"
#include "app/names/citation.h"
#include "app/names/name_key.h"
#include "app/names/prefs.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/sources/spell/spell.h"
#include "app/store/attachment.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/le_bytes.h"
#include "platform/win/message_box.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

namespace {

// Step codes handed to Undo_Begin. 91 marks the step that holds all the changes of one run of the
// data-entry dialog; 0 is used where a step is opened with no operation to name, as before the
// Preferences sheet.
constexpr int kOpDataEntry = 91;
constexpr int kOpNothingToUndo = 0;

// Copies text into the buffer, never past its size; says whether it was cut.
MfcCopy copy_out(const char* text, char* buffer, std::uint32_t size) {
  // With no buffer or no room there is no place even for the terminator, so nothing is written and
  // the caller is told that no copy was made.
  if (buffer == nullptr || size == 0) return kMfcCopyNone;
  const std::size_t length = text != nullptr ? std::strlen(text) : 0;
  // One byte is kept back for the terminator. With size 5, a text of 4 characters is copied whole,
  // while a text of 5 fails the length < size test, keeps 4 and is reported as cut.
  const std::size_t kept = length < size ? length : size - 1;
  if (kept > 0) std::memcpy(buffer, text, kept);
  buffer[kept] = '\0';
  return kept < length ? kMfcCopyCut : kMfcCopyWhole;
}

// The note of an attachment (0 for none) as 8-bit text into the buffer; cut when the buffer is
// short or the stored note is longer than a note may be (a longer stream from elsewhere), so
// that the library never writes back a copy without its tail.
MfcCopy note_out(FamilyFile* f, std::uint32_t attachment, char* out, std::uint32_t size) {
  // The buffer starts zeroed, so with attachment 0 nothing is loaded and the text comes out empty;
  // given a buffer with room, the answer is then a whole copy of an empty note.
  std::vector<char16_t> wide(kNoteBufferUnits, u'\0');
  std::uint64_t stored = 0;
  if (attachment != 0) {
    const FileId id = Attch_GetObj(f, attachment, ATTCH_OBJ);
    // The stored size is in bytes and a wide character takes two, so a stream of 600 bytes counts
    // as 300 characters. The count is taken from the stream and not from the loaded text, because
    // the load is bounded by the buffer and could not show a longer note.
    stored = Notes_GetSize(f, id) / 2;
    ::Notes_Load(f, id, wide.data(), wide.size());
  }
  std::string narrow(kNoteBufferUnits, '\0');
  Text_WideToNarrow(wide.data(), narrow.data());
  // The copy goes through c_str() because narrow.size() is the full buffer length, whatever the
  // length of the note.
  const MfcCopy copied = copy_out(narrow.c_str(), out, size);
  // Two losses are merged into one answer. If the stream holds more characters than came through
  // the load and the conversion, the result is cut even when copy_out fitted all it was given;
  // otherwise the answer of copy_out stands.
  return stored > std::strlen(narrow.c_str()) ? kMfcCopyCut : copied;
}

// The citations of a field's value: the citation list of the field's fact, on the marriage for
// a marriage field, else on the individual.
std::uint32_t field_citations(FamilyFile* f, std::uint32_t ind, std::uint32_t mrg,
                              std::int32_t field, std::uint32_t n) {
  // The range is checked before the cast to FIELDCODE, so that a number above 0xFFFF cannot be
  // narrowed to the code of some other field.
  if (f == nullptr || field <= 0 || field > 0xFFFF) return 0;
  const auto code = static_cast<FIELDCODE>(field);
  FIELDCODE list = 0;
  // Custom fields have no row in the built-in table; their citation list is found as a part of the
  // fact they belong to.
  if (code >= kFirstCustomFieldCode) {
    list = Field_FactPart(f, code, kValueCitationList);
  } else if (const FieldCodeInfo* row = FieldTable_Row(code)) {
    // A field that is itself a citation list stands for itself; any other field names its list in
    // the citation column of its row. A code with no row leaves list at 0.
    list = row->value_type == kValueCitationList ? code : row->citation;
  }
  if (list == 0) return 0;
  // The record class is asked of the field the caller gave, not of the list. It decides which of
  // the two record ids is used, so the id of the other class may be 0 without changing the count.
  if (Field_GetRecordClass(f, code) == kRecordClassMarriage) {
    return mrg != 0 ? Citation_CountMrg(f, mrg, list, n, kCitationListGeneral) : 0;
  }
  return ind != 0 ? Citation_CountInd(f, ind, list, n, kCitationListGeneral) : 0;
}

// A chain reference as the library hands it: the four stored bytes of request 108.
struct ChainRef {
  // The slot is read once here and written back once by the destructor. In between, the store
  // functions work on the aligned native integer in value instead of on the library's bytes.
  explicit ChainRef(void* slot) : bytes(static_cast<unsigned char*>(slot)) {
    if (bytes != nullptr) value = Le_Get32(bytes);
  }
  // The write-back happens at the end of the scope, after the store call has returned, so a
  // reference that the call changed reaches the library before the request is answered. An
  // unchanged value is written back as it was.
  ~ChainRef() {
    if (bytes != nullptr) Le_Put32(bytes, 0, value);
  }
  // A copy would write the same slot a second time on its destruction and could put an old
  // reference over a newer one.
  ChainRef(const ChainRef&) = delete;
  ChainRef& operator=(const ChainRef&) = delete;
  unsigned char* bytes;
  std::uint32_t value = 0;
};

// Shared by the write, edit and navigate services. It has static storage and so starts zeroed;
// pass_on answers 0 for a service that has not been set.
MfcMatchListCalls match_list_calls;

// Forwards the request with its code and arguments untouched, so the receiving service must unpack
// them itself.
std::intptr_t pass_on(MfcService service, std::int32_t code, const MfcArgs* a) {
  return service != nullptr ? service(code, a) : 0;
}

}  // namespace

// Replaces the whole set at once. It has to run before a dialog asks for the match list, since
// such requests are otherwise answered with 0.
void MfcSvc_SetMatchListCalls(const MfcMatchListCalls& calls) { match_list_calls = calls; }

// The pattern of the services here: the code picks a request type, whose Answer unpacks the
// arguments and calls the given function with them. The lambdas adapt argument types, supply
// arguments the request lacks and refuse bad input. A code without a case falls through to the
// preference function of the same slot, so a new case here takes that code away from the
// preferences.
std::intptr_t MfcSvc_Read(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case Ind_GetFactText::code:
      // The request has no fourth argument, so a constant 0 is passed for it; the marriage text
      // and the two set-from-text requests do the same.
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
    case FldValue_ParentageText::code:
      return FldValue_ParentageText::Answer(a, [](std::int32_t relation, std::int32_t form) {
        return ::FldValue_ParentageText(relation, form);
      });
    case Mrg_GetFactText::code:
      return Mrg_GetFactText::Answer(a, [](FamilyFile* f, std::uint32_t mrg, std::int32_t field) {
        return ::Mrg_GetFactText(f, mrg, static_cast<unsigned>(field), 0);
      });
    case FldValue_KindText::code:
      return FldValue_KindText::Answer(
          a, [](std::int32_t kind, std::int32_t form) { return ::FldValue_KindText(kind, form); });
    case FldValue_StatusText::code:
      return FldValue_StatusText::Answer(a, [](std::int32_t status, std::int32_t form) {
        return ::FldValue_StatusText(status, form);
      });
    default:
      return MfcPrefs_Read(code, a);
  }
}

// Despite its name this slot also answers plain questions, such as flags, row information and
// citation counts. The slot a request belongs to is fixed by the library, so a case cannot be
// moved to another service by what it does.
std::intptr_t MfcSvc_Write(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case DB_IsChanged::code:
      return DB_IsChanged::Answer(a, [](FamilyFile* f) { return ::DB_IsChanged(f) ? 1 : 0; });
    case Prefs_GetMeasureSystemRaw::code:
      // Two-part units (feet and inches, pounds and ounces) exactly where the records read the
      // measures as imperial.
      return Prefs_GetMeasureSystemRaw::Answer(a, [](FamilyFile* f) {
        return ::Prefs_GetMeasureSystemRaw(f) == kMeasureEnglish ? 1 : 0;
      });
    case Ind_SetFieldFromText::code:
      return Ind_SetFieldFromText::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::int32_t field, const char* text, HWND owner,
                std::int32_t check) {
            // The parser may rewrite the text in place: it works on a copy with room for a cell.
            std::string copy = text != nullptr ? text : "";
            // The copy is made at least kMfcCellText bytes long, and longer if the text needs it:
            // one byte beyond the text is always a zero, so the parser gets a terminated string. A
            // null text becomes an empty one. Rewrites stay in the copy and do not reach the
            // caller's text.
            copy.resize(std::max<std::size_t>(copy.size() + 1, kMfcCellText), '\0');
            return ::Ind_SetFieldFromText(f, ind, static_cast<unsigned>(field), 0, copy.data(),
                                          owner, check);
          });
    case Mrg_SetFieldFromText::code:
      return Mrg_SetFieldFromText::Answer(
          a, [](FamilyFile* f, std::uint32_t mrg, std::int32_t field, const char* text, HWND owner,
                std::int32_t check) {
            std::string copy = text != nullptr ? text : "";
            // Same room and terminator as for the individual's field above, since this text is
            // handed over as a writable buffer too.
            copy.resize(std::max<std::size_t>(copy.size() + 1, kMfcCellText), '\0');
            return ::Mrg_SetFieldFromText(f, mrg, static_cast<unsigned>(field), 0, copy.data(),
                                          owner, check);
          });
    case Ind_GetFlag::code:
      return Ind_GetFlag::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::int32_t field) {
        return ::Ind_GetFlag(f, ind, static_cast<unsigned>(field));
      });
    case Ind_GetParentUseFlag::code:
      return Ind_GetParentUseFlag::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::int32_t field, std::uint32_t i) {
            // Indexes arrive as 32-bit numbers and are cut to their low 16 bits here and in the
            // other services: 2 stays 2, and 0xFFFFFFFF becomes 0xFFFF.
            return ::Ind_GetParentUseFlag(f, ind, static_cast<unsigned>(field), i & 0xFFFF);
          });
    case Source_Box::code:
      // The data-entry dialog runs in one undo step of its own, which holds the citations.
      return Source_Box::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t mrg,
                                      std::int32_t field, std::uint32_t n, HWND view, HWND parent,
                                      HWND edit, HWND marker, std::int32_t read_only) {
        // A field outside 1 to 0xFFFF, or no file, gives the user a beep and the answer 0 without
        // opening the dialog.
        if (f == nullptr || field <= 0 || field > 0xFFFF) {
          MessageBeep(0);
          return 0;
        }
        return FamPage_SourceBox(f, ind, mrg, static_cast<unsigned>(field), n & 0xFFFF, view,
                                 parent, edit, marker, read_only, 1);
      });
    case FactSvc_RowInfo::code:
      // Functions that already have the parameters of their request are passed directly, without a
      // lambda. A change to such a signature has to keep in step with the request type.
      return FactSvc_RowInfo::Answer(a, ::FactSvc_RowInfo);
    case FactSvc_EditCell::code:
      return FactSvc_EditCell::Answer(a, ::FactSvc_EditCell);
    case FactSvc_OfferedTypeLabel::code:
      return FactSvc_OfferedTypeLabel::Answer(a, ::FactSvc_OfferedTypeLabel);
    case FactSvc_RowPreferred::code:
      return FactSvc_RowPreferred::Answer(a, ::FactSvc_RowPreferred);
    case FactName_CheckKind::code:
      return FactName_CheckKind::Answer(
          a, [](HWND owner, FamilyFile* f, std::uint32_t ind, std::uint32_t mrg, const char* name,
                std::int32_t ind_page, std::uint32_t types) {
            // Without a file or a name there is nothing to check, and the answer is 0.
            if (f == nullptr || name == nullptr) return 0;
            return ::FactName_CheckKind(owner, f, ind, mrg, name, ind_page, types & 0xFFFF);
          });
    case Citation_CountForField::code:
      return Citation_CountForField::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t mrg, std::int32_t field,
                std::uint32_t n) {
            return static_cast<std::int32_t>(field_citations(f, ind, mrg, field, n & 0xFFFF));
          });
    case MsgBox_WarnIf::code:
      return MsgBox_WarnIf::Answer(a, [](std::int32_t ignored, std::int32_t flag, HWND owner) {
        return ::MsgBox_WarnIf(ignored, flag, owner);
      });
    case MatchList_Get::code:
      // The match list is reached through the calls set by MfcSvc_SetMatchListCalls, each time
      // through the member for the slot that was asked: write here, edit and navigate in the
      // services below.
      return pass_on(match_list_calls.write, code, a);
    default:
      return MfcPrefs_Write(code, a);
  }
}

// Takes the requests that change records, along with the notes, the fact rows, the chains and the
// spelling options. During MfcSvc_DataEntryDialog these run between its two DB_SetNoUndo calls,
// and so belong to the step it opened.
std::intptr_t MfcSvc_Edit(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case FactSvc_Title::code:
      return FactSvc_Title::Answer(a, ::FactSvc_Title);
    case Fam_AttachSpouse::code:
      return Fam_AttachSpouse::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t mrg, std::int32_t husband,
                std::int32_t keep) { ::Fam_AttachSpouse(f, ind, mrg, husband, keep); });
    case DB_SetNoUndo::code:
      // The dialog can set the same flag that MfcSvc_DataEntryDialog turns on before and off after
      // it, so the flag need not hold the value set there while the dialog runs.
      return DB_SetNoUndo::Answer(a, [](FamilyFile* f, std::int32_t on) { ::DB_SetNoUndo(f, on); });
    case Undo_Begin::code:
      return Undo_Begin::Answer(
          a, [](FamilyFile* f, std::int32_t op) { return ::Undo_Begin(f, op & 0xFFFF); });
    case FactSvc_SetName::code:
      return FactSvc_SetName::Answer(
          a, [](HWND owner, FamilyFile* f, std::uint32_t ind, std::uint32_t mrg, std::int32_t field,
                std::uint32_t n, char* text, NameKeyContext* keys) {
            return ::FactSvc_SetName(owner, f, ind, mrg, field, n & 0xFFFF, text, keys);
          });
    case Notes_GetMrgText::code:
      return Notes_GetMrgText::Answer(
          a, [](FamilyFile* f, std::uint32_t mrg, char* out, std::uint32_t size) {
            // The note is found in two stages: the marriage gives its attachment, and note_out
            // loads and converts it. A cut answer tells the library that its copy is not the full
            // note.
            return note_out(f, Notes_MrgAttachment(f, mrg), out, size);
          });
    case Notes_GetIndText::code:
      return Notes_GetIndText::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, char* out, std::uint32_t size) {
            return note_out(f, Notes_IndAttachment(f, ind), out, size);
          });
    case Notes_SetIndText::code:
      return Notes_SetIndText::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, const char* text, std::int32_t keep) {
            ::Notes_SetIndText(f, ind, text, keep != 0);
          });
    case Notes_SetMrgText::code:
      return Notes_SetMrgText::Answer(
          a, [](FamilyFile* f, std::uint32_t owner, std::uint32_t mrg, const char* text,
                std::int32_t keep) { ::Notes_SetMrgText(f, owner, mrg, text, keep != 0); });
    case FactSvc_SetRelation::code:
      return FactSvc_SetRelation::Answer(a, ::FactSvc_SetRelation);
    case Ind_SetParentage::code:
      return Ind_SetParentage::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::int32_t field,
                                            std::uint32_t i, std::int32_t relation) {
        // Only the two parentage fields may be written this way; a request for any other field is
        // dropped without an answer to tell the caller.
        if (field != IND_PARENTAGES_1 && field != IND_PARENTAGES_2) return;
        ::Ind_SetParentage(f, ind, static_cast<unsigned>(field), i & 0xFFFF,
                           static_cast<unsigned>(relation));
      });
    case Ind_CopyParentRelation::code:
      return Ind_CopyParentRelation::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t i, std::int32_t father) {
            ::Ind_CopyParentRelation(f, ind, i & 0xFFFF, father);
          });
    case Ind_SetParentUseFlag::code:
      return Ind_SetParentUseFlag::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::int32_t field, std::uint32_t i,
                std::int32_t value) {
            ::Ind_SetParentUseFlag(f, ind, static_cast<unsigned>(field), i & 0xFFFF,
                                   static_cast<unsigned>(value));
          });
    case Ind_SetFlag::code:
      return Ind_SetFlag::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::int32_t field, std::int32_t value) {
            ::Ind_SetFlag(f, ind, static_cast<unsigned>(field), static_cast<unsigned>(value));
          });
    case Ind_SetNumber::code:
      return Ind_SetNumber::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::int32_t field,
                                         std::int32_t value) {
        ::Ind_SetNumber(f, ind, static_cast<unsigned>(field), static_cast<std::uint32_t>(value));
      });
    case Mrg_InsertChild::code:
      return Mrg_InsertChild::Answer(
          a, [](FamilyFile* f, std::uint32_t mrg, std::uint32_t relation, std::uint32_t child,
                std::uint32_t child_pos, std::uint32_t parent_pos) {
            ::Mrg_InsertChild(f, mrg, static_cast<std::uint8_t>(relation), child,
                              child_pos & 0xFFFF, parent_pos & 0xFFFF);
          });
    case Ind_SetSex::code:
      return Ind_SetSex::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::int32_t sex) {
        // Values other than 0, 1 and 2 are ignored and leave the stored sex as it is.
        if (sex >= 0 && sex <= 2) ::Ind_SetSex(f, ind, IND_SEX, static_cast<unsigned>(sex));
      });
    case Ind_FixSpouseOrderAll::code:
      return Ind_FixSpouseOrderAll::Answer(
          a, [](FamilyFile* f, std::uint32_t ind) { ::Ind_FixSpouseOrderAll(f, ind); });
    case FactSvc_CheckIndividual::code:
      return FactSvc_CheckIndividual::Answer(a, ::FactSvc_CheckIndividual);
    case FactSvc_CheckCouple::code:
      return FactSvc_CheckCouple::Answer(a, ::FactSvc_CheckCouple);
    case PagedArray_Init::code:
      // The rows are FactRow slots whatever size the library names.
      return PagedArray_Init::Answer(a, [](std::uint32_t) { return ::FactSvc_NewRows(); });
    case PagedArray_Free::code:
      // Rows made by the PagedArray_Init request come from FactSvc_NewRows and must go back
      // through this request, not through Huge_Free.
      return PagedArray_Free::Answer(a, [](PagedArray* rows) { ::FactSvc_FreeRows(rows); });
    case FactSvc_BuildRows::code:
      return FactSvc_BuildRows::Answer(a, ::FactSvc_BuildRows);
    case FactSvc_RowText::code:
      return FactSvc_RowText::Answer(a, ::FactSvc_RowText);
    case FactSvc_AddFact::code:
      return FactSvc_AddFact::Answer(a, ::FactSvc_AddFact);
    case Huge_Free::code:
      return Huge_Free::Answer(a, [](void* block) {
        // Huge_Free takes the address of a pointer. It gets that of the local parameter, so the
        // pointer the library holds is not changed and must not be used again.
        if (block != nullptr) ::Huge_Free(&block);
      });
    case FactSvc_MakePreferred::code:
      return FactSvc_MakePreferred::Answer(a, ::FactSvc_MakePreferred);
    case FactSvc_DropEmptyRow::code:
      return FactSvc_DropEmptyRow::Answer(a, ::FactSvc_DropEmptyRow);
    case DateCalc_Run::code:
      return DateCalc_Run::Answer(
          a, [](HWND owner, std::uint32_t record, std::int32_t marriage, std::int32_t birth,
                std::int32_t event, std::uint32_t bi, std::uint32_t ei) {
            // The marriage flag comes as a number and any value but 0 counts as true; both value
            // indexes are cut to 16 bits.
            return ::DateCalc_Run(owner, record, marriage != 0, static_cast<unsigned>(birth),
                                  static_cast<unsigned>(event), bi & 0xFFFF, ei & 0xFFFF);
          });
    case Chain_Free::code:
      return Chain_Free::Answer(a, [](FamilyFile* f, void* slot) {
        // Checked before ChainRef is built, so a refused request leaves the slot untouched.
        if (f == nullptr || slot == nullptr) return;
        ChainRef ref(slot);
        ::Chain_Free(f, &ref.value);
      });
    case Chain_Write::code:
      return Chain_Write::Answer(
          a,
          [](FamilyFile* f, void* slot, const void* data, std::uint32_t bytes, std::uint32_t offset,
             std::uint32_t length, std::int32_t field, std::uint32_t owner) {
            // The three numbers are cut to 16 bits before the range test. Their sum is then at
            // most 131070, which cannot wrap in 32 bits. With length 16 and offset 10, 6 bytes
            // pass and 7 are refused, as 17 is more than 16.
            bytes &= 0xFFFF;
            offset &= 0xFFFF;
            length &= 0xFFFF;
            // A range past the new length is refused rather than written.
            if (f == nullptr || slot == nullptr || offset + bytes > length) return 0;
            // The write may give the chain another reference, so it works on ref.value, and the
            // slot receives the result when ref goes out of scope.
            ChainRef ref(slot);
            ::Chain_Write(f, &ref.value, data, offset, bytes, length,
                          static_cast<std::uint16_t>(field), owner);
            // Tells the library that the request was accepted; the refused case above answers 0
            // and writes nothing.
            return 1;
          });
    case Spell_LoadOptions::code:
      return Spell_LoadOptions::Answer(a, [](int* lexicon, int* caps, int* digits) {
        return int(::Spell_LoadOptions(lexicon, caps, digits));
      });
    case Spell_SaveOptions::code:
      return Spell_SaveOptions::Answer(a, [](int lexicon, int caps, int digits) {
        return int(::Spell_SaveOptions(lexicon, caps, digits));
      });
    case MatchList_Set::code:
    case Merge_ServiceDropIndividual::code:
    case Merge_ServiceDropPair::code:
      // These three requests share one target, which tells them apart by the code it is given.
      return pass_on(match_list_calls.edit, code, a);
    default:
      return MfcPrefs_Edit(code, a);
  }
}

std::intptr_t MfcSvc_Query(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case Ind_GetSex::code:
      return Ind_GetSex::Answer(a, [](FamilyFile* f, std::uint32_t ind) {
        return static_cast<std::int32_t>(::Ind_GetSex(f, ind, IND_SEX));
      });
    case Mrg_GetKind::code:
      return Mrg_GetKind::Answer(a, [](FamilyFile* f, std::uint32_t mrg, std::int32_t field) {
        // Only MRG_KIND is looked up; for any other field the answer is the constant 1 and the
        // marriage is not read.
        return field == MRG_KIND ? ::Mrg_GetKind(f, mrg, MRG_KIND) : 1;
      });
    case Mrg_GetStatus::code:
      return Mrg_GetStatus::Answer(a, [](FamilyFile* f, std::uint32_t mrg, std::int32_t field) {
        return ::Mrg_GetStatus(f, mrg, static_cast<unsigned>(field));
      });
    default:
      return MfcPrefs_Query(code, a);
  }
}

// Mostly steps from one record to another by id, but it also creates individuals and marriages, so
// a request to this slot can change the file.
std::intptr_t MfcSvc_Navigate(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case Ind_GetFatherIn::code:
      return Ind_GetFatherIn::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::int32_t nat, std::uint32_t i) {
            // The nat argument is passed through unchanged, while the index is cut to 16 bits as
            // in the other services.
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
    case Ind_GetNumber::code:
      return Ind_GetNumber::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::int32_t field) {
        return static_cast<std::int32_t>(::Ind_GetNumber(f, ind, static_cast<unsigned>(field)));
      });
    case Ind_GetFather::code:
      return Ind_GetFather::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::int32_t natural) {
        return ::Ind_GetFather(f, ind, natural);
      });
    case Ind_GetMother::code:
      return Ind_GetMother::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::int32_t natural) {
        return ::Ind_GetMother(f, ind, natural);
      });
    case Mrg_GetLink::code:
      return Mrg_GetLink::Answer(
          a, [](FamilyFile* f, std::uint32_t mrg, std::int32_t field, std::uint32_t n) {
            return ::Mrg_GetLink(f, mrg, static_cast<unsigned>(field), n & 0xFFFF);
          });
    case Ind_GetParents::code:
      return Ind_GetParents::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t i) {
        return ::Ind_GetParents(f, ind, i & 0xFFFF);
      });
    case FactSvc_RowType::code:
      return FactSvc_RowType::Answer(a, ::FactSvc_RowType);
    case FactSvc_RowValue::code:
      return FactSvc_RowValue::Answer(a, ::FactSvc_RowValue);
    case Chain_GetLength::code:
      return Chain_GetLength::Answer(a, [](FamilyFile* f, std::uint32_t chain) {
        // Without a file the length is 0, the same as for a chain with nothing in it, so the
        // caller needs no separate error case.
        return f != nullptr ? ::Chain_GetLength(f, chain) : 0u;
      });
    case MatchList_Count::code:
    case MatchList_CountLive::code:
      return pass_on(match_list_calls.navigate, code, a);
    default:
      return MfcPrefs_Navigate(code, a);
  }
}

std::intptr_t MfcSvc_Count(std::int32_t code, const MfcArgs* a) {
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
    case Ind_RelationToParent::code:
      return Ind_RelationToParent::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t parent) {
            return ::Ind_RelationToParent(f, ind, parent);
          });
    case Ind_FindParents::code:
      return Ind_FindParents::Answer(a, [](FamilyFile* f, std::uint32_t mrg, std::uint32_t ind) {
        return ::Ind_FindParents(f, mrg, ind);
      });
    case OtherParents_Dialog::code:
      return OtherParents_Dialog::Answer(
          a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t row, MfcParentLink* chosen,
                std::uint32_t* kept, std::int32_t* keep_father, std::int32_t* keep_mother,
                std::int32_t allow_create, HWND owner, std::int32_t read_only) {
            // The dialog fills the main program's own link type, which starts zeroed. The library
            // has a separate type, so the two members are copied over below instead of casting one
            // pointer to the other.
            ParentLink link{};
            const std::int32_t answer =
                ::OtherParents_Dialog(f, ind, static_cast<std::uint16_t>(row), &link, kept,
                                      keep_father, keep_mother, allow_create, owner, read_only);
            // The link is handed back whatever the answer was, so the caller must look at the
            // answer before using it. If the dialog left the link alone, the caller receives
            // zeros.
            if (chosen != nullptr) *chosen = MfcParentLink{link.mrg, link.relation};
            return answer;
          });
    case Chain_Read::code:
      return Chain_Read::Answer(a, [](FamilyFile* f, std::uint32_t chain, void* out,
                                      std::uint32_t offset, std::uint32_t bytes) {
        // A reader has no use for the slot: it takes the reference by value, unlike the free and
        // write requests, because reading does not replace it. With no file or no buffer it
        // answers 0.
        if (f == nullptr || out == nullptr) return 0;
        // Offset and size are both cut to 16 bits, so one request reads at most 65535 bytes.
        return static_cast<std::int32_t>(
            ::Chain_Read(f, chain, out, offset & 0xFFFF, bytes & 0xFFFF));
      });
    default:
      return MfcPrefs_Count(code, a);
  }
}

// This slot has no request of the records; the preferences answer all of it.
std::intptr_t MfcSvc_MakeDate(std::int32_t code, const MfcArgs* a) {
  return MfcPrefs_MakeDate(code, a);
}

std::intptr_t MfcSvc_Misc(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  // The one service with no preference function behind it: every other code ends here with 0.
  if (code != Prefs_LabelChainSlot::code) return 0;
  return Prefs_LabelChainSlot::Answer(a, [](FamilyFile* f, std::int32_t kind, std::int32_t n) {
    // Returns the address of the slot itself, not the chain reference in it, in the form that the
    // chain requests take as their slot argument. Without a file it is null, which those requests
    // refuse.
    return f != nullptr ? static_cast<void*>(::Prefs_LabelChainSlot(f, kind, n)) : nullptr;
  });
}

// The table is filled by position and the services share one signature, so two swapped entries
// would still compile and send requests to the wrong service.
MfcServiceTable MfcSvc_Table() {
  return MfcServiceTable{MfcSvc_Read,     MfcSvc_Write, MfcSvc_Edit,     MfcSvc_Query,
                         MfcSvc_Navigate, MfcSvc_Count, MfcSvc_MakeDate, MfcSvc_Misc};
}

// Runs the dialog on the individual and marriage in *ind and *mrg and returns its result, or -1 if
// an argument it needs is null. The context carries ids in and out, and the dialog reaches the
// records through the services in it. The last parameter is not used.
int MfcSvc_DataEntryDialog(HWND frame, FamilyFile* file, std::uint32_t* ind, std::uint32_t* mrg,
                           bool read_only, FrameDoc*) {
  // Leaves before the name keys are made and the undo step is opened, so there is nothing to
  // release or close on this path.
  if (file == nullptr || ind == nullptr || mrg == nullptr) return -1;
  DataEntryContext context{};
  context.file = file;
  context.individual = *ind;
  context.marriage = *mrg;
  // Taken from the individual as it is before the dialog opens.
  context.parents_family = Ind_GetPreferredParents(file, *ind);
  // Owned by this function. There is no return between here and NameKey_Free, and a new one would
  // have to free the keys first.
  context.name_keys = NameKey_NewBuiltIn(kNameKeyVersion, 0);
  context.read_only = read_only ? 1 : 0;
  context.relatives_changed = 0;
  context.view_window = frame;
  context.services = MfcSvc_Table();

  // One step for everything the dialog changes, whichever services change it.
  Undo_Begin(file, kOpDataEntry);
  // The step is opened first and the flag goes on after it. The flag is cleared as soon as the
  // dialog returns, before the result is handled, so that the undo calls below run with it off.
  DB_SetNoUndo(file, 1);
  const std::int32_t result = DataEntryDialog(frame, &context);
  DB_SetNoUndo(file, 0);
  switch (result) {
    // The dialog may have moved to other records or made new ones, so for these two results the
    // ids in the context replace those of the caller.
    case 0:
    case 2:
      *ind = context.individual;
      *mrg = context.marriage;
      break;
    // The step opened above is toggled back, and only then is a step with code 0 begun; the other
    // way round, the toggle would meet the new step and not the dialog's changes. The caller's ids
    // keep their old values.
    case 1:
      Undo_Toggle(file);
      Undo_Begin(file, 0);
      break;
    // For any other result the undo step stays as it is, and the caller's ids are not updated. The
    // result itself is still returned.
    default:
      break;
  }
  // Reached for every result, and only after the dialog has ended, since the context lends the
  // keys to it.
  NameKey_Free(context.name_keys);
  return result;
}

int MfcSvc_PreferenceDialog(FamilyFile* file, HWND parent) {
  // Lives on the stack of this call, so the dialog may use the pointer only until it returns.
  DialogServices services{file, MfcSvc_Table()};
  // The sheet can run with no file open. With one, a step under code 0 is begun before the sheet
  // can change anything, which keeps its changes apart from the step recorded last.
  if (file != nullptr) Undo_Begin(file, kOpNothingToUndo);
  return PreferenceDialog(parent, &services);
}
