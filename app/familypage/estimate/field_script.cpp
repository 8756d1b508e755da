/*
 * Builds byte scripts of field operations (clear, copy, swap, move) and runs them on one
 * individual and one marriage of a family file. The builders append to a heap block that carries
 * its own version and total length; a new script must exist before an operation is added, and an
 * end code can close it. The runner walks the block from its header, looks up the record class and
 * value type of the fields each operation names, and passes them to the individual or marriage
 * helpers, where the value type picks the getter and setter. Operations take effect at once and in
 * script order, so later ones see what earlier ones wrote. An operation whose fields do not fit
 * the target is passed over without an error.
 */
#include "app/familypage/estimate/field_script.h"

#include <cstring>
#include <string>

#include "app/names/citation.h"
#include "app/names/citation_transfer.h"
#include "app/names/prefs.h"
#include "app/records/fact_values.h"
#include "app/records/field_codes.h"
#include "app/records/format_record.h"
#include "app/records/ind_copy.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/attachment.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"
#include "wrapper/memory.h"

namespace {

constexpr ErrorCode kErrScriptGrow = 407;
// The length is stored in 16 bits, so this is the largest total, header included, that it can
// express.
constexpr std::size_t kFieldScriptMax = 0xFFFF;
// A 16-bit code and one 32-bit field: 2 + 4 = 6 bytes.
constexpr std::size_t kOneFieldSize = 6;
// A 16-bit code and two 32-bit fields: 2 + 4 + 4 = 10 bytes.
constexpr std::size_t kTwoFieldSize = 10;
// What a cleared marriage kind and status become: a union of unknown kind, status unknown.
constexpr int kClearedKind = 1;
constexpr int kClearedStatus = 7;
// The attachment slot of a record's notes.
constexpr std::uint32_t kNotesSlot = 1;

// The block is read and written only as bytes at fixed offsets, low byte first, so neither struct
// layout nor alignment matters to it.
unsigned char* Bytes(FieldScript* script) { return reinterpret_cast<unsigned char*>(script); }
const unsigned char* Bytes(const FieldScript* script) {
  return reinterpret_cast<const unsigned char*>(script);
}

// Grows the script by `size` bytes and returns where they go.
unsigned char* Append(FieldScript** script, std::size_t size) {
  const std::size_t length = Le_Get16(Bytes(*script), kFieldScriptLengthAt);
  // Tested before the block is touched: at length 65530 a 6-byte operation would make 65536, which
  // the 16-bit length would store as 0.
  if (length + size > kFieldScriptMax) Error(kErrScriptGrow, 0);
  // Growing may move the block, so the caller's variable is updated through the double pointer;
  // pointers taken into the block earlier, including those from FieldScript_Bytes, must not be
  // used afterwards.
  auto* grown = static_cast<FieldScript*>(GVX_Realloc(*script, length + size));
  *script = grown;
  Le_Put16(Bytes(grown), kFieldScriptLengthAt, std::uint16_t(length + size));
  // The old length is the offset of the new bytes, which are still unset; the caller must fill all
  // of them.
  return Bytes(grown) + length;
}

// The record one operation works on.
struct Target {
  FamilyFile* file;
  std::uint32_t individual;
  std::uint32_t marriage;
  bool english;  // the file measures in feet and pounds
};

// A field's record class and value type, when it is a field the target has.
struct Field {
  unsigned code = 0;
  FieldRecordClass record = kRecordClassNone;
  FieldValueType type = kValueNone;
};

// A code above 16 bits leaves the field with no record class, so OnIndividual and OnMarriage both
// refuse it and the operation does nothing.
Field Describe(const Target& t, std::uint32_t code) {
  Field f;
  if (code > 0xFFFF) return f;  // not a field code
  f.code = code;
  f.record = Field_GetRecordClass(t.file, code);
  f.type = Field_GetValueType(t.file, code);
  return f;
}

// Record 0 means the run has no individual, so operations on individual fields are skipped while
// those on marriage fields still work.
bool OnIndividual(const Target& t, const Field& f) {
  return f.record == kRecordClassIndividual && t.individual != 0;
}
bool OnMarriage(const Target& t, const Field& f) {
  return f.record == kRecordClassMarriage && t.marriage != 0;
}

// The text of a line chain of field `code` (empty for no chain).
std::u16string ChainText(FamilyFile* file, std::uint32_t chain, unsigned code) {
  if (chain == 0) return {};
  // One cell more than the chain's length leaves room for the terminating zero.
  std::u16string text(std::size_t(Line_GetLength(file, chain, std::uint16_t(code))) + 1, u'\0');
  Line_Get(file, chain, std::uint16_t(code), text.data(), text.size());
  // Cuts the string at its first zero, so the spare cell and anything after the text do not count
  // as part of it.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// ---- Individuals.

std::u16string IndLine(const Target& t, unsigned code) {
  return ChainText(t.file, Ind_GetFactLine(t.file, t.individual, code), code);
}

// Returns its own copy, so a swap can hold both numbers while it writes them back; a null from the
// getter becomes empty text.
std::u16string IndRefNum(const Target& t, unsigned code) {
  const char16_t* text = Ind_GetRefNum(t.file, t.individual, code);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

std::uint32_t IndCitations(const Target& t, unsigned code) {
  return FactRef_GetIndCitations(t.file, t.individual, FIELDCODE(code), 0);
}

// Writes the empty value that belongs to the field's type. The caller must have made sure that the
// target has an individual, since the id is used unchecked here.
void ClearIndividual(const Target& t, const Field& f) {
  FamilyFile* file = t.file;
  const std::uint32_t id = t.individual;
  switch (f.type) {
    case kValueDate: {
      const PackedDate empty = DateEmpty();
      Ind_SetFactDate(file, id, f.code, date_low(empty), date_high(empty));
      break;
    }
    case kValueNumber:
      // Files in feet and pounds go through the integer setter and metric files through the
      // floating-point one. IND_PREF_MRG takes the integer path in both.
      if (t.english || f.code == IND_PREF_MRG) {
        Ind_SetNumber(file, id, f.code, 0);
      } else {
        Ind_SetHeightWeight(file, id, f.code, 0.0f);
      }
      break;
    case kValueTextLine:
      Ind_SetFactLine(file, id, f.code, u"");
      break;
    case kValuePersonalName: {
      const unsigned char empty[kStoredNameSize] = {};
      Ind_SetName(file, id, f.code, empty);
      break;
    }
    case kValueRefNumber:
      Ind_SetRefNum(file, id, f.code, u"");
      break;
    case kValueSex:
      Ind_SetSex(file, id, f.code, 0);
      break;
    case kValueCitationList: {
      // The chain is looked up first, then the record's reference is set to 0, and only then is
      // the chain freed. Freeing it first would leave the record pointing at freed citations, and
      // clearing the reference first without keeping the chain would lose the way to them.
      std::uint32_t chain = IndCitations(t, f.code);
      if (chain == 0) break;
      if (Field_IsCustom(file, f.code)) {
        FactRef_SetIndCitations(file, id, FIELDCODE(f.code), 0, 0);
      } else {
        Ind_SetCitationRef(file, id, f.code, 0);
      }
      Citation_FreeChain(file, &chain);
      break;
    }
    case kValueTitle: {
      // A title is cleared by writing a whole default format record to IND_NAMEEXT, whatever code
      // the field carries.
      const FmtRecord defaults = FmtRec_Defaults();
      Ind_SetNameExt(file, id, IND_NAMEEXT, defaults.bytes);
      break;
    }
    default:
      break;
  }
}

// Switches on the source's type alone, which is enough because Compatible has already required the
// target field to have the same type.
void CopyIndividual(const Target& t, const Field& s, const Field& d) {
  FamilyFile* file = t.file;
  const std::uint32_t id = t.individual;
  switch (s.type) {
    case kValueDate: {
      const PackedDate date = Ind_GetFactDate(file, id, s.code);
      Ind_SetFactDate(file, id, d.code, date_low(date), date_high(date));
      break;
    }
    case kValueNumber:
      if (t.english || s.code == IND_PREF_MRG) {
        Ind_SetNumber(file, id, d.code, Ind_GetNumber(file, id, s.code));
      } else {
        Ind_SetHeightWeight(file, id, d.code, Ind_GetHeightWeight(file, id, s.code));
      }
      break;
    case kValueTextLine:
      // The text is read into a temporary string that lives until the setter returns, so writing
      // the target does not depend on the source chain staying as it was.
      Ind_SetFactLine(file, id, d.code, IndLine(t, s.code).c_str());
      break;
    case kValuePersonalName: {
      unsigned char name[kStoredNameSize] = {};
      Ind_GetName(file, id, s.code, name);
      Ind_SetName(file, id, d.code, name);
      break;
    }
    case kValueRefNumber:
      Ind_SetRefNum(file, id, d.code, IndRefNum(t, s.code).c_str());
      break;
    case kValueSex:
      Ind_SetSex(file, id, d.code, Ind_GetSex(file, id, s.code));
      break;
    case kValueCitationList:
      Citation_CopyAllInd(file, id, FIELDCODE(s.code), file, id, FIELDCODE(d.code), nullptr);
      break;
    case kValueTitle: {
      char16_t title[kTitleCells] = {};
      Ind_GetTitle(file, id, s.code, title);
      Ind_SetTitle(file, id, d.code, title);
      break;
    }
    default:
      break;
  }
}

// Both values are read before either is written; otherwise the first write would destroy the value
// the second needs. With dates 1850 in a and 1900 in b, x holds 1850 and y 1900, so a receives
// 1900 and b 1850. Compatible lets number and title pairs through, and they end in the default
// case unchanged.
void SwapIndividual(const Target& t, const Field& a, const Field& b) {
  FamilyFile* file = t.file;
  const std::uint32_t id = t.individual;
  switch (a.type) {
    case kValueDate: {
      const PackedDate x = Ind_GetFactDate(file, id, a.code);
      const PackedDate y = Ind_GetFactDate(file, id, b.code);
      Ind_SetFactDate(file, id, a.code, date_low(y), date_high(y));
      Ind_SetFactDate(file, id, b.code, date_low(x), date_high(x));
      break;
    }
    case kValueTextLine: {
      const std::u16string x = IndLine(t, a.code), y = IndLine(t, b.code);
      Ind_SetFactLine(file, id, a.code, y.c_str());
      Ind_SetFactLine(file, id, b.code, x.c_str());
      break;
    }
    case kValuePersonalName: {
      unsigned char x[kStoredNameSize] = {}, y[kStoredNameSize] = {};
      Ind_GetName(file, id, a.code, x);
      Ind_GetName(file, id, b.code, y);
      Ind_SetName(file, id, a.code, y);
      Ind_SetName(file, id, b.code, x);
      break;
    }
    case kValueRefNumber: {
      const std::u16string x = IndRefNum(t, a.code), y = IndRefNum(t, b.code);
      Ind_SetRefNum(file, id, a.code, y.c_str());
      Ind_SetRefNum(file, id, b.code, x.c_str());
      break;
    }
    case kValueSex: {
      const unsigned x = Ind_GetSex(file, id, a.code), y = Ind_GetSex(file, id, b.code);
      Ind_SetSex(file, id, a.code, y);
      Ind_SetSex(file, id, b.code, x);
      break;
    }
    case kValueCitationList:
      Citation_SwapInd(file, id, FIELDCODE(a.code), file, id, FIELDCODE(b.code));
      break;
    default:
      break;  // numbers and titles are not swapped
  }
}

// ---- Marriages.

std::u16string MrgLine(const Target& t, unsigned code) {
  return ChainText(t.file, Mrg_GetFactLine(t.file, t.marriage, code), code);
}

// The getter fills a fixed buffer that starts as zeros, and the return makes a string of it up to
// the first zero.
std::u16string MrgRefNum(const Target& t, unsigned code) {
  char16_t text[kMrgRefNumCells] = {};
  Mrg_GetRefNum(t.file, t.marriage, code, text);
  return text;
}

// The marriage counterpart of ClearIndividual, with the same need for a checked, non-zero record.
// Kind and status have no empty value here and are set to the fixed cleared values instead.
void ClearMarriage(const Target& t, const Field& f) {
  FamilyFile* file = t.file;
  const std::uint32_t mrg = t.marriage;
  switch (f.type) {
    case kValueDate: {
      const PackedDate empty = DateEmpty();
      Mrg_SetFactDate(file, mrg, f.code, date_low(empty), date_high(empty));
      break;
    }
    case kValueTextLine:
      Mrg_SetFactLine(file, mrg, f.code, u"");
      break;
    case kValueMarriageKind:
      Mrg_SetKind(file, mrg, f.code, kClearedKind);
      break;
    case kValueMarriageStatus:
      Mrg_SetStatus(file, mrg, f.code, kClearedStatus);
      break;
    case kValueRefNumber:
      Mrg_SetRefNum(file, mrg, f.code, u"");
      break;
    case kValueCitationList: {
      // Custom fields keep their citations behind the FactRef calls, other fields behind the
      // marriage's citation reference. The same answer must steer both the read and the reset, or
      // the chain freed below would still be referenced from the other place.
      const bool custom = Field_IsCustom(file, f.code);
      std::uint32_t chain = custom ? FactRef_GetMrgCitations(file, mrg, FIELDCODE(f.code), 0)
                                   : Mrg_GetCitationRef(file, mrg, f.code);
      if (chain == 0) break;
      if (custom) {
        FactRef_SetMrgCitations(file, mrg, FIELDCODE(f.code), 0, 0);
      } else {
        Mrg_SetCitationRef(file, mrg, f.code, 0);
      }
      Citation_FreeChain(file, &chain);
      break;
    }
    default:
      break;
  }
}

void CopyMarriage(const Target& t, const Field& s, const Field& d) {
  FamilyFile* file = t.file;
  const std::uint32_t mrg = t.marriage;
  switch (s.type) {
    case kValueDate: {
      const PackedDate date = Mrg_GetFactDate(file, mrg, s.code);
      Mrg_SetFactDate(file, mrg, d.code, date_low(date), date_high(date));
      break;
    }
    case kValueTextLine:
      Mrg_SetFactLine(file, mrg, d.code, MrgLine(t, s.code).c_str());
      break;
    case kValueMarriageKind:
      Mrg_SetKind(file, mrg, d.code, Mrg_GetKind(file, mrg, s.code));
      break;
    case kValueMarriageStatus:
      Mrg_SetStatus(file, mrg, d.code, Mrg_GetStatus(file, mrg, s.code));
      break;
    case kValueRefNumber:
      Mrg_SetRefNum(file, mrg, d.code, MrgRefNum(t, s.code).c_str());
      break;
    case kValueCitationList:
      Citation_CopyAllMrg(file, mrg, FIELDCODE(s.code), file, mrg, FIELDCODE(d.code), nullptr);
      break;
    default:
      break;
  }
}

// Reads both sides before writing, as SwapIndividual does; line texts and reference numbers are
// held as separate strings meanwhile.
void SwapMarriage(const Target& t, const Field& a, const Field& b) {
  FamilyFile* file = t.file;
  const std::uint32_t mrg = t.marriage;
  switch (a.type) {
    case kValueDate: {
      const PackedDate x = Mrg_GetFactDate(file, mrg, a.code);
      const PackedDate y = Mrg_GetFactDate(file, mrg, b.code);
      Mrg_SetFactDate(file, mrg, a.code, date_low(y), date_high(y));
      Mrg_SetFactDate(file, mrg, b.code, date_low(x), date_high(x));
      break;
    }
    case kValueTextLine: {
      const std::u16string x = MrgLine(t, a.code), y = MrgLine(t, b.code);
      Mrg_SetFactLine(file, mrg, a.code, y.c_str());
      Mrg_SetFactLine(file, mrg, b.code, x.c_str());
      break;
    }
    case kValueRefNumber: {
      const std::u16string x = MrgRefNum(t, a.code), y = MrgRefNum(t, b.code);
      Mrg_SetRefNum(file, mrg, a.code, y.c_str());
      Mrg_SetRefNum(file, mrg, b.code, x.c_str());
      break;
    }
    case kValueCitationList:
      Citation_SwapMrg(file, mrg, FIELDCODE(a.code), file, mrg, FIELDCODE(b.code));
      break;
    default:
      break;  // kinds and statuses are not swapped
  }
}

// ---- The operations.

void RemoveNotes(FamilyFile* file, std::uint32_t record, bool marriage) {
  // Slot value 0 means the record has no notes. Otherwise the slot is emptied before the
  // attachment is deleted, so the record does not refer to a deleted one.
  const std::uint32_t note = marriage ? Mrg_GetAttach(file, record, MRG_ATTCHS, kNotesSlot)
                                      : Ind_GetAttach(file, record, IND_ATTCHS, kNotesSlot);
  if (note == 0) return;
  if (marriage) {
    Mrg_SetAttach(file, record, MRG_ATTCHS, kNotesSlot, 0);
  } else {
    Ind_SetAttach(file, record, IND_ATTCHS, kNotesSlot, 0);
  }
  Attch_Delete(file, note);
}

void Clear(const Target& t, std::uint32_t code) {
  // The FGS codes stand for a group of fields or for an attachment, so they are handled before the
  // lookup of a single field.
  if (code == FGS_ADDRESS) {
    if (t.individual == 0) return;
    // Relies on the codes from IND_STREET_1 to IND_PHONE being consecutive: a field code placed
    // inside that range would be cleared along with the address. IND_EMAIL gets its own call after
    // the loop.
    for (unsigned part = IND_STREET_1; part <= IND_PHONE; ++part) {
      ClearIndividual(t, Describe(t, part));
    }
    ClearIndividual(t, Describe(t, IND_EMAIL));
    return;
  }
  if (code == FGS_NOTES_IND) {
    if (t.individual != 0) RemoveNotes(t.file, t.individual, false);
    return;
  }
  if (code == FGS_NOTES_MRG) {
    if (t.marriage != 0) RemoveNotes(t.file, t.marriage, true);
    return;
  }
  const Field f = Describe(t, code);
  // A field has one record class, so at most one of these two calls is made.
  if (OnIndividual(t, f)) ClearIndividual(t, f);
  if (OnMarriage(t, f)) ClearMarriage(t, f);
}

// Whether a copy or swap between the two fields can happen on the target.
bool Compatible(const Target& t, const Field& a, const Field& b) {
  // Refusing equal codes matters most for a move: copying a field onto itself and then clearing
  // the source would erase the value. Since both record classes must match, testing the target for
  // the first field covers the second too.
  if (a.code == b.code || a.record != b.record || a.type != b.type) return false;
  return OnIndividual(t, a) || OnMarriage(t, a);
}

void Copy(const Target& t, std::uint32_t source, std::uint32_t target) {
  const Field s = Describe(t, source), d = Describe(t, target);
  if (!Compatible(t, s, d)) return;
  if (s.record == kRecordClassIndividual) {
    CopyIndividual(t, s, d);
  } else {
    CopyMarriage(t, s, d);
  }
}

void Swap(const Target& t, std::uint32_t a, std::uint32_t b) {
  const Field x = Describe(t, a), y = Describe(t, b);
  if (!Compatible(t, x, y)) return;
  if (x.record == kRecordClassIndividual) {
    SwapIndividual(t, x, y);
  } else {
    SwapMarriage(t, x, y);
  }
}

}  // namespace

// The stored length counts the header itself, so a script without operations has the length
// kFieldScriptHeaderSize. The caller owns the block and releases it with FieldScript_Free.
FieldScript* FieldScript_New() {
  auto* script = static_cast<FieldScript*>(GVX_Malloc(kFieldScriptHeaderSize));
  Le_Put16(Bytes(script), kFieldScriptVersionAt, kFieldScriptVersion);
  Le_Put16(Bytes(script), kFieldScriptLengthAt, kFieldScriptHeaderSize);
  return script;
}

// Fields are stored as 32 bits although Describe accepts only 16-bit codes. The code is written as
// given, so it must be one that takes a single field: the runner derives the operation's size from
// the code, not from the builder used.
void FieldScript_AddOp(FieldScript** script, std::uint16_t code, std::uint32_t field) {
  unsigned char* op = Append(script, kOneFieldSize);
  Le_Put16(op, 0, code);
  Le_Put32(op, 2, field);
}

// For a copy or move the first field is the source and the second the target; for a swap the order
// makes no difference.
void FieldScript_AddOp2(FieldScript** script, std::uint16_t code, std::uint32_t first_field,
                        std::uint32_t second_field) {
  unsigned char* op = Append(script, kTwoFieldSize);
  Le_Put16(op, 0, code);
  Le_Put32(op, 2, first_field);
  Le_Put32(op, 6, second_field);
}

// The end code has no operands. A clear, a swap and an end together add 6 + 10 + 2 = 18 bytes to
// the script.
void FieldScript_AddEnd(FieldScript** script) { Le_Put16(Append(script, 2), 0, kFieldOpEnd); }

// Only the address of the local copy is passed on, so the caller's own pointer keeps its old value
// and must not be used again.
void FieldScript_Free(FieldScript* script) {
  void* block = script;
  GVX_Free(&block);
}

const unsigned char* FieldScript_Bytes(const FieldScript* script) { return Bytes(script); }

std::uint16_t FieldScript_Length(const FieldScript* script) {
  return Le_Get16(Bytes(script), kFieldScriptLengthAt);
}

// The script must not be null, because its length is read before FieldScript_RunBytes tests the
// pointer.
void FieldScript_Run(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                     const FieldScript* script) {
  // The builders keep the block exactly `length` bytes long.
  FieldScript_RunBytes(file, individual, marriage, Bytes(script), FieldScript_Length(script));
}

// Stopping early, at an end code or at a cut-off operation, does not undo the operations already
// carried out.
void FieldScript_RunBytes(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                          const unsigned char* bytes, std::size_t size) {
  // The size test comes first because the version and length are read from the header next.
  if (bytes == nullptr || size < kFieldScriptHeaderSize) return;
  if (Le_Get16(bytes, kFieldScriptVersionAt) != kFieldScriptVersion) return;
  // The smaller of the stated length and the bytes given limits the walk: a script that states 40
  // bytes but comes with 30 is read up to byte 30.
  const std::size_t length = std::min<std::size_t>(Le_Get16(bytes, kFieldScriptLengthAt), size);
  const Target t{file, individual, marriage, Prefs_IsMetric(file) == 0};
  std::size_t at = kFieldScriptHeaderSize;
  // Two bytes must remain for a code to be read; a single byte left over ends the run.
  while (at + 2 <= length) {
    const std::uint16_t code = Le_Get16(bytes, at);
    // Size 1 marks a code that is none of the known operations.
    std::size_t size_of_op = 1;
    if (code == kFieldOpEnd) return;
    if (code == kFieldOpClear) size_of_op = kOneFieldSize;
    if (code == kFieldOpCopy || code == kFieldOpSwap || code == kFieldOpMove) {
      size_of_op = kTwoFieldSize;
    }
    // An unknown code moves the walk on by one byte, not two, so the next code read begins with
    // the second byte of this one: after an unknown code at offset 20, the bytes at 21 and 22 are
    // tried.
    if (size_of_op == 1) {
      ++at;
      continue;
    }
    // An operation whose operands would run past the script ends the run.
    if (at + size_of_op > length) return;
    const std::uint32_t first = Le_Get32(bytes, at + 2);
    if (code == kFieldOpClear) {
      Clear(t, first);
    } else {
      // Only two-field operations get here, and the size test above has already ensured that these
      // four bytes lie within the script.
      const std::uint32_t second = Le_Get32(bytes, at + 6);
      if (code == kFieldOpSwap) {
        Swap(t, first, second);
      } else {
        Copy(t, first, second);
        // Copy does not report whether it did anything, so the move repeats its test. The clear
        // must follow the copy, since it empties the field the copy reads; a moved marriage kind,
        // for instance, leaves the cleared kind 1 behind in its source.
        if (code == kFieldOpMove) {
          // Only a move whose copy could happen empties its source.
          const Field s = Describe(t, first), d = Describe(t, second);
          if (Compatible(t, s, d)) Clear(t, first);
        }
      }
    }
    at += size_of_op;
  }
}
