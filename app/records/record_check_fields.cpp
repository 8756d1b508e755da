/*
 * Checks single fields of a record: dates, name parts, enumerated values, text lines and citation
 * lists. The checks take the record from context->current_record, so the caller must set it first;
 * they fetch the value through the getters of its record class, log what is wrong and in repair
 * mode, except for Check_ValueRange, write a replacement. Citation lists of custom facts and of
 * further values go through the FactRef functions, while value 0 of a built-in fact has a place of
 * its own, hence the many tests of Field_IsCustom and value_index. The chain readers load a whole
 * chain into memory before it is judged.
 */
#include "app/records/record_check_fields.h"

#include <string>
#include <vector>

#include "app/records/data_hooks.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/fact_values.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/record_check.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/check_context.h"
#include "app/store/check_tables.h"
#include "app/store/field_table.h"
#include "platform/le_bytes.h"
#include "platform/win/code_page.h"
#include "wrapper/date_packed.h"

namespace {

// A citation list is a run of zero-ended fields, six to a citation, so a field's number modulo 6
// tells what it holds.
constexpr std::uint32_t kCitationFields = 6;
constexpr std::uint32_t kCitationSourceField = 4;  // from 0: the master source
constexpr std::uint32_t kCitationImagesField = 5;

// Prefers the name that the file gives the fact, then the built-in name, and falls back on the
// number, as in "FIELD1234", so that a finding has a name in every case.
std::string DisplayName(FamilyFile* file, unsigned code) {
  std::string name = Fact_Name(file, static_cast<std::uint16_t>(code));
  if (name.empty()) {
    const char* builtin = FieldCode_Name(code);
    name = builtin != nullptr ? builtin : "FIELD" + std::to_string(code);
  }
  return name;
}

// A unit a text line may hold: a character of the program's code page, what the program's entry
// and the GEDCOM import store (its punctuation and the euro sign lie above 255 in UTF-16), and a
// line break in the medical text alone.
bool LegalUnit(std::uint16_t c, bool breaks) {
  if (c == 13 || c == 10) return breaks;
  if (c < 32) return false;
  if (c <= 255) return true;
  const WCHAR wide = WCHAR(c);
  char narrow[4] = {};
  BOOL used_default = FALSE;
  // WC_NO_BEST_FIT_CHARS keeps Windows from accepting a look-alike in place of the character. The
  // unit is legal if it becomes exactly one byte without the default character: under code page
  // 1252 the euro sign passes, a Chinese character doesn't.
  return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &wide, 1, narrow, sizeof narrow, nullptr,
                             &used_default) == 1 &&
         !used_default;
}

// The text with its illegal units mended: a line break (CR, LF or both) becomes a blank, any
// other unit a question mark.
std::u16string Mended(const std::u16string& text, bool breaks) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (LegalUnit(c, breaks)) {
      out += c;
    } else if (c == u'\r' || c == u'\n') {
      // Skips the LF of a CR LF pair, so that "a", CR, LF, "b" becomes "a b" with one blank.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u' ';
    } else {
      out += u'?';
    }
  }
  return out;
}

bool IsCitationField(unsigned code) {
  return (code >= IND_SOURCE_0 && code <= IND_SOURCE_14) || code == IND_DEATH_CAUSE_SOURCE ||
         code == IND_MEDICAL_SOURCE || (code >= MRG_SOURCE_0 && code <= MRG_SOURCE_2);
}

// The citation code of a code's fact.
unsigned CitationCode(FamilyFile* file, unsigned code) {
  if (Field_IsCustom(file, code)) return Field_FactPart(file, FIELDCODE(code), kValueCitationList);
  const FieldCodeInfo* row = FieldTable_Row(code);
  if (row == nullptr) return 0;
  if (row->value_type == kValueCitationList) return code;
  return row->citation;
}

// Where value 0 of a built-in individual fact keeps its citation list: a group and an offset.
bool IndCitationSlot(unsigned citation, unsigned* group, std::uint32_t* at) {
  if (citation == IND_SOURCE_0 || citation == IND_SOURCE_1) {
    *group = IND_GROUP_D;
    *at = citation == IND_SOURCE_0 ? kGroupDBirthSource : kGroupDDeathSource;
  } else if (citation >= IND_SOURCE_2 && citation <= IND_SOURCE_14) {
    *group = IND_GROUP_C;
    *at = kGroupCSources + 4 * (citation - IND_SOURCE_2);
  } else if (citation == IND_DEATH_CAUSE_SOURCE) {
    *group = IND_GROUP_D;
    *at = kGroupDDeathCauseSource;
  } else if (citation == IND_MEDICAL_SOURCE) {
    *group = IND_GROUP_D;
    *at = kGroupDMedicalSource;
  } else if (citation == IND_NAME_SOURCE) {
    *group = IND_GROUP_B;
    *at = kGroupBNameSource;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// The result points into one static string that the next call overwrites, so a caller that needs
// it for longer must copy it.
const char* RecordCheck_FieldName(CheckContext* context, unsigned code) {
  static std::string name;
  FamilyFile* file = context->file;
  if (code == 0) return "";
  if (Field_IsCustom(file, code) || context->value_index != 0) {
    // Custom facts and further values are named after the fact's date field, with the value's
    // index in brackets; if the fact has no date field, the code's own name is used.
    const FIELDCODE date = Field_FactPart(file, FIELDCODE(code), kValueDate);
    name = DisplayName(file, date == 0 || date == kNoSuchFact ? code : date) + "(" +
           std::to_string(context->value_index) + ")";
  } else if (Field_GetRecordClass(file, code) == kRecordClassMarriage) {
    const std::string pattern = DisplayName(file, code);
    const std::uint32_t mrg = context->current_record;
    // The marriage field's name serves as a format that takes the spouse role. The role is looked
    // up for a live marriage record; otherwise it is empty.
    const std::string role = Rec_IsMarriage(file, mrg) ? Fact_SpouseRoleLabel(file, mrg) : "";
    name = osprintf_string(pattern.c_str(), role);
  } else {
    name = DisplayName(file, code);
  }
  return name.c_str();
}

// Returns 1 for a date that passes and for a field of another class, which has no date to check
// here. A date that fails is replaced by the empty date in repair mode, and the answer is still 0.
int Check_FactDate(CheckContext* context, unsigned field, std::uint32_t code,
                   std::uint32_t value_index) {
  FamilyFile* file = context->file;
  const std::uint32_t record = context->current_record;
  PackedDate date = DateEmpty();
  const FieldRecordClass kind = Field_GetRecordClass(file, field);
  if (kind == kRecordClassIndividual) {
    date = Ind_GetFactDateEx(file, record, field, value_index);
  } else if (kind == kRecordClassMarriage) {
    date = Mrg_GetFactDateEx(file, record, field, int(value_index));
  } else if (kind == kRecordClassAttachment) {
    date = Attch_GetDateOrigin(file, record, ATTCH_DATE_ORIGIN);
  } else {
    return 1;
  }
  if (Check_Date(context, field, code, date)) return 1;
  if (context->repair != 0) {
    const PackedDate empty = DateEmpty();
    if (kind == kRecordClassIndividual) {
      Ind_SetFactDateEx(file, record, field, date_low(empty), date_high(empty), value_index);
    } else if (kind == kRecordClassMarriage) {
      Mrg_SetFactDateEx(file, record, field, date_low(empty), date_high(empty), int(value_index));
    } else {
      // Just attachments get here, because other classes have returned above.
      Attch_SetDateOrigin(file, record, ATTCH_DATE_ORIGIN, empty);
    }
  }
  return 0;
}

// A stored name is four 16-bit part words followed by the text. The parts are ranges within that
// text, so its length is counted first and the words are then held against it.
int Check_NameParts(CheckContext* context, unsigned field, std::uint32_t code,
                    std::uint32_t value_index) {
  FamilyFile* file = context->file;
  const std::uint32_t record = context->current_record;
  unsigned char name[kStoredNameSize] = {};
  if (Ind_GetNameEx(file, record, field, name, value_index) == nullptr) return 1;
  std::uint32_t length = 0;
  for (std::uint32_t at = 8; at + 1 < kStoredNameSize && Le_Get16(name, at) != 0; at += 2) {
    ++length;
  }
  bool sound = true;
  for (std::uint32_t part : {1u, 0u, 2u, 3u}) {
    const std::uint16_t word = Le_Get16(name, 2 * part);
    // The low six bits are the start and the next six the end; the top four are ignored. The word
    // 0x0285 gives start 5 and end 10, which fits a text of 10 units but not one of 9. An empty
    // range is allowed.
    const std::uint32_t start = word & 0x3F;
    const std::uint32_t end = (word >> 6) & 0x3F;
    if (end < start || end > length) sound = false;
  }
  if (sound) return 1;
  Check_Log(context, code, "corrupted %s for IND (%lu)", Check_RecordName(context, field), record);
  if (context->repair != 0) {
    // Clears the text along with the part words, so that the ranges are 0 to 0 and pass the next
    // check.
    const unsigned char empty[kStoredNameSize] = {};
    Ind_SetNameEx(file, record, field, empty, value_index);
  }
  return 0;
}

// Covers just the three fields named below; another field counts as in range. The finding is
// logged under code + 1 and nothing is repaired.
int Check_ValueRange(CheckContext* context, unsigned field, std::uint32_t code, unsigned lowest,
                     unsigned highest) {
  FamilyFile* file = context->file;
  const std::uint32_t record = context->current_record;
  unsigned value = 0;
  if (field == IND_SEX) {
    value = Ind_GetSex(file, record, IND_SEX);
  } else if (field == MRG_KIND) {
    // The cast turns a negative kind into a large number, which then fails the upper bound.
    value = unsigned(Mrg_GetKind(file, record, MRG_KIND));
  } else if (field == MRG_STATUS) {
    value = unsigned(Mrg_GetStatus(file, record, MRG_STATUS));
  } else {
    return 1;
  }
  if (value >= lowest && value <= highest) return 1;
  Check_Log(context, code + 1, "an out-of-range %s (%lu)", Check_RecordName(context, field), value);
  return 0;
}

// Returns 1 just for a line that exists and is sound. A 0 may also mean that there is no line or
// that the code is a citation field, so it doesn't prove a finding.
int Line_Check(CheckContext* context, unsigned code, std::uint32_t base,
               std::uint32_t value_index) {
  FamilyFile* file = context->file;
  const std::uint32_t record = context->current_record;
  if (IsCitationField(code)) return 0;
  const FieldRecordClass kind = Field_GetRecordClass(file, code);
  std::uint32_t chain = 0;
  if (kind == kRecordClassIndividual) {
    chain = Ind_GetFactLineEx(file, record, code, value_index);
  } else if (kind == kRecordClassMarriage) {
    chain = Mrg_GetFactLineEx(file, record, code, int(value_index));
  } else if (kind == kRecordClassAttachment) {
    chain = Attch_GetTextChain(file, record, code);
  }
  if (chain == 0) return 0;
  const bool custom = Field_IsCustom(file, code);
  const FieldCodeInfo* row = FieldTable_Row(code);
  // One chain can hold the texts of several codes, one after another, each ended by a zero unit;
  // part is this code's place in it, from 0. Code 50 with part 1 and gap 0 allows two texts, and
  // the first belongs to code 49.
  const unsigned part = custom || row == nullptr ? 0 : row->part;
  const unsigned gap = custom || row == nullptr ? 0 : row->gap;
  const unsigned expected = part + 1;
  const unsigned first_code = code - part - gap;

  const std::vector<unsigned char> bytes = RecordCheck_ChainBytes(file, chain);
  const std::uint32_t units = std::uint32_t(bytes.size() / 2);
  unsigned parts = 0;
  bool sound = true;
  bool own_illegal = false;  // the code's own part holds an illegal unit
  std::u16string own;        // the code's own part
  const bool breaks = code == IND_MEDICAL;
  for (std::uint32_t i = 0; i < units; ++i) {
    const std::uint16_t c = Le_Get16(bytes.data(), 2 * i);
    if (c == 0) {
      // Counts the ended texts, so during the loop it is also the index of the text being read.
      ++parts;
      continue;
    }
    if (parts == part) own += char16_t(c);
    if (!LegalUnit(c, breaks)) {
      // An illegal unit is reported under the code whose text it stands in, which may be a
      // neighbour of the code being checked.
      const unsigned named = parts == part ? code : first_code + parts;
      Check_Log(context, base + 8, "a %s LINE (%lu) with illegal WCHAR (%lu)",
                Check_RecordName(context, named), chain, c);
      sound = false;
      if (parts == part) own_illegal = true;
    }
  }
  bool broken = false;
  const std::string name = Check_RecordName(context, code);
  // An empty chain ends up here too, so the last branch can rely on at least one unit when it
  // takes units - 1. Fewer texts than expected are accepted; "a", 0, "b" lacks its last end and
  // fails there.
  if (parts == 0) {
    Check_Log(context, base + 8, "a %s LINE (%lu) with no NULL terminator", name, chain);
    broken = true;
  } else if (parts > expected) {
    Check_Log(context, base + 9, "a %s LINE (%lu) with extra parts", name, chain);
    broken = true;
  } else if (bytes.size() % 2 != 0 || Le_Get16(bytes.data(), 2 * (units - 1)) != 0) {
    Check_Log(context, base + 8, "a %s LINE (%lu) with no NULL terminator", name, chain);
    broken = true;
  }
  // A broken line is left to the next step, since setting one text needs a chain that can be split
  // into texts. Attachment lines with illegal units are logged but not rewritten.
  if (!broken && own_illegal && context->repair != 0 && kind != kRecordClassAttachment) {
    // The line keeps its text with each illegal unit mended (the part of another code is
    // mended when that code's line is checked).
    const std::u16string mended = Mended(own, breaks);
    if (kind == kRecordClassMarriage) {
      Mrg_SetFactLineEx(file, record, code, mended.c_str(), int(value_index));
    } else {
      Ind_SetFactLineEx(file, record, code, mended.c_str(), value_index);
    }
  }
  if (broken && context->repair != 0) {
    // The damaged chain is let go rather than rewritten: the line layer refuses to change a
    // chain that is no sequence of ended texts.
    if (kind == kRecordClassMarriage) {
      // A custom fact or a further value is emptied through its setter; value 0 of a built-in code
      // has its chain reference set to 0 directly.
      if (custom || value_index != 0) {
        Mrg_SetFactLineEx(file, record, code, u"", int(value_index));
      } else {
        Mrg_SetFactLineChain(file, record, code, 0);
      }
    } else if (kind == kRecordClassAttachment) {
      Le_Put32(Block_Get(file, record, 1), kAttchText, 0);
    } else if (custom || value_index != 0) {
      Ind_SetFactLineEx(file, record, code, u"", value_index);
    } else {
      Ind_SetFactLineRef(file, record, code, 0);
    }
  }
  return sound && !broken ? 1 : 0;
}

// The read is skipped for a chain of length 0, which gives an empty vector.
std::vector<unsigned char> RecordCheck_ChainBytes(FamilyFile* file, std::uint32_t first) {
  std::vector<unsigned char> bytes(Chain_GetLength(file, first));
  if (!bytes.empty()) Chain_Read(file, first, bytes.data(), 0, std::uint32_t(bytes.size()));
  return bytes;
}

// One to three bytes left over at the end are ignored: 10 bytes give 2 words.
std::vector<std::uint32_t> RecordCheck_ChainWords(FamilyFile* file, std::uint32_t first) {
  const std::vector<unsigned char> bytes = RecordCheck_ChainBytes(file, first);
  std::vector<std::uint32_t> words(bytes.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = Le_Get32(bytes.data(), 4 * i);
  return words;
}

// Each unit carries one byte of the number, lowest byte first: its low four bits are the byte's
// high half, and bits 8 to 11 the low half. The units 0x0302 and 0x0100 give 0x23 and 0x01, thus
// 0x0123 or 291. No units give 0, and units after the fourth are ignored.
std::uint32_t RecordCheck_DecodeRef(const char16_t* units, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count && i < 4; ++i) {
    const std::uint32_t u = units[i];
    const std::uint32_t byte = ((u & 0x0F) << 4) | ((u >> 8) & 0x0F);
    value |= byte << (8 * i);
  }
  return value;
}

// Finds the first block of a citation list; 0 means that there is none or that the code has no
// slot for one.
std::uint32_t RecordCheck_IndCitations(FamilyFile* file, std::uint32_t individual, unsigned code,
                                       std::uint32_t value_index) {
  if (Field_IsCustom(file, code) || value_index != 0) {
    return FactRef_GetIndCitations(file, individual, FIELDCODE(code), value_index);
  }
  unsigned group = 0;
  std::uint32_t at = 0;
  if (!IndCitationSlot(CitationCode(file, code), &group, &at)) return 0;
  return Ind_GroupWord(file, individual, group, at);
}

std::uint32_t RecordCheck_MrgCitations(FamilyFile* file, std::uint32_t marriage, unsigned code,
                                       std::uint32_t value_index) {
  if (Field_IsCustom(file, code) || value_index != 0) {
    return FactRef_GetMrgCitations(file, marriage, FIELDCODE(code), value_index);
  }
  return Mrg_GetCitationRef(file, marriage, code);
}

// Walks the list field by field and stops at the first finding, as the repair replaces the list as
// a whole. A missing list counts as sound.
int SrcRef_Check(CheckContext* context, unsigned code, std::uint32_t base,
                 std::uint32_t value_index) {
  FamilyFile* file = context->file;
  const std::uint32_t record = context->current_record;
  const FieldRecordClass kind = Field_GetRecordClass(file, code);
  std::uint32_t chain = 0;
  if (kind == kRecordClassIndividual) {
    chain = RecordCheck_IndCitations(file, record, code, value_index);
  } else if (kind == kRecordClassMarriage) {
    chain = RecordCheck_MrgCitations(file, record, code, value_index);
  } else {
    Check_Log(context, base + 8, "a %s SRCREF (%lu) with unknown DB class",
              Check_RecordName(context, code), record);
    return 0;
  }
  if (chain == 0) return 1;

  const std::vector<unsigned char> bytes = RecordCheck_ChainBytes(file, chain);
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = Le_Get16(bytes.data(), 2 * i);
  // Every citation of the list, the last one too (it may lack the end of its last field).
  const std::uint32_t blocks = Block_GetCount(file);
  const std::string name = Check_RecordName(context, code);
  std::uint32_t field = 0;
  std::size_t field_start = 0;
  std::uint32_t source = 0;
  bool found = false;
  // Runs one step past the last unit, so that a final field without its zero is still decoded. For
  // a list that ended properly, field_start is then at the end and the loop breaks.
  for (std::size_t i = 0; i <= units.size() && !found; ++i) {
    if (i < units.size() && units[i] != 0) continue;
    if (i == units.size() && field_start >= i) break;  // the list ended with a whole field
    const std::uint32_t which = field % kCitationFields;
    const std::uint32_t number = RecordCheck_DecodeRef(units.data() + field_start, i - field_start);
    if (which == kCitationSourceField) {
      // Kept for the images field, which comes right after it and is checked together with its
      // source.
      source = number;
      if (number >= blocks) {
        Check_Log(context, base + 8, "a %s SRCREF (%lu) referencing invalid Source.", name, number);
        found = true;
      }
    } else if (which == kCitationImagesField && number != 0) {
      if (number >= blocks) {
        Check_Log(context, base + 9, "a %s ATTCH CHAIN (%lu) is invalid .", name, number);
        found = true;
      } else if (const auto check = Data_Hooks().SrcImages_Check;
                 check != nullptr && !check(file, source, number, context)) {
        found = true;
      }
    }
    ++field;
    field_start = i + 1;
  }
  if (!found) return 1;
  if (context->repair != 0) {
    // The list becomes one citation whose footnote marks it: "X".
    const unsigned char mark[4] = {'X', 0, 0, 0};
    const bool fixed = !Field_IsCustom(file, code) && value_index == 0;
    const unsigned citation = CitationCode(file, code);
    const std::uint16_t type = fixed ? std::uint16_t(citation) : std::uint16_t(FACTREF_OTHER);
    std::uint32_t rewritten = chain;
    // Chain_Write takes the chain's number by pointer and may change it. The record's reference is
    // stored again if it did; otherwise it already points to the right chain.
    Chain_Write(file, &rewritten, mark, 0, sizeof mark, sizeof mark, type, record);
    if (rewritten != chain) {
      if (kind == kRecordClassMarriage) {
        if (fixed) {
          Mrg_SetCitationRef(file, record, code, rewritten);
        } else {
          FactRef_SetMrgCitations(file, record, FIELDCODE(code), rewritten, value_index);
        }
      } else if (fixed) {
        unsigned group = 0;
        std::uint32_t at = 0;
        // The slot is looked up from the citation code, the same way RecordCheck_IndCitations
        // found the list, so the new reference replaces the one that was read.
        if (IndCitationSlot(citation, &group, &at)) {
          Le_Put32(Ind_GroupBlockCreate(file, record, group), at, rewritten);
        }
      } else {
        FactRef_SetIndCitations(file, record, FIELDCODE(code), rewritten, value_index);
      }
    }
  }
  return 0;
}
