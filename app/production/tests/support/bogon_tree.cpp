/*
 * Fills a test's family file with people, marriages, notes, facts, sources, captions and a
 * submitter, and reads reports back as lines. The builders all write to the fixture's file_ and
 * share no other state; they are tied together by record ids. Person and Family return the ids
 * that the other builders take, so a person has to exist before a family, note or caption can
 * refer to it.
 */
#include "app/production/tests/support/bogon_tree.h"

#include <cstdio>
#include <string>

#include "app/names/master_source.h"
#include "app/names/stored_name.h"
#include "app/production/zkr_submission.h"
#include "app/production/zkr_submitter.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/attachment.h"
#include "wrapper/date_packed.h"

namespace {

// Each byte becomes one UTF-16 unit, so the text is read as Latin-1 and a UTF-8 sequence would
// come out as several characters. The cast through unsigned char keeps byte 0xE9 at U+00E9; sign
// extension would make it 0xFFE9.
std::u16string Wide(const char* text) {
  std::u16string out;
  for (const char* c = text; *c != '\0'; ++c)
    out += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return out;
}

}  // namespace

void BogonTreeTest::SetUp() {
  VolumeTest::SetUp();
  folder_slash_ = folder_ + "/";
}

// A year of 0 means that no birth date is stored.
std::uint32_t BogonTreeTest::Person(const char* name, int sex, int year) {
  const std::uint32_t id = Fam_NewIndividual(file_, sex);
  StoredName stored{};
  Name_Parse(&stored, name);
  Ind_SetName(file_, id, IND_NAME, stored.bytes);
  if (year != 0) Born(id, year);
  return id;
}

void BogonTreeTest::Born(std::uint32_t individual, int year) {
  const PackedDate d = DateSet(static_cast<std::uint16_t>(year), 0, 0, kDateExact);
  Ind_SetFactDate(file_, individual, IND_DATE_0, date_low(d), date_high(d));
}

// An id of 0 leaves that spouse out, so a family with one parent, or with children alone, can be
// built.
std::uint32_t BogonTreeTest::Family(std::uint32_t husband, std::uint32_t wife,
                                    const std::vector<std::uint32_t>& children) {
  const std::uint32_t m = Fam_NewMarriage(file_);
  if (husband != 0) Fam_AttachSpouse(file_, husband, m, 1, 1);
  if (wife != 0) Fam_AttachSpouse(file_, wife, m, 0, 1);
  for (const std::uint32_t child : children) Mrg_InsertChild(file_, m, 0, child, 0, 0);
  return m;
}

void BogonTreeTest::Note(std::uint32_t individual, const std::string& text) {
  Notes_SetIndText(file_, individual, text.c_str(), false);
}

void BogonTreeTest::MarriageNote(std::uint32_t marriage, const std::string& text) {
  // The note is stored through one of the spouses: the husband when there is one, otherwise the
  // wife. A marriage with neither passes 0 as the owner.
  const std::uint32_t owner = Mrg_GetHusband(file_, marriage) != 0 ? Mrg_GetHusband(file_, marriage)
                                                                   : Mrg_GetWife(file_, marriage);
  Notes_SetMrgText(file_, owner, marriage, text.c_str(), false);
}

void BogonTreeTest::CustomFact(std::uint32_t individual, const char* label, const char* line) {
  const FIELDCODE fact = Fact_FindOrDefineInd(file_, label, 1, 1);
  // The text line has a field code of its own, derived from the fact's code, so the fact must be
  // found or defined first.
  const FIELDCODE line_code = Field_FactPart(file_, fact, kValueTextLine);
  Ind_SetFactLineEx(file_, individual, line_code, Wide(line).c_str(), 0);
}

// The texts run parallel to kMasterSourceTextCodes, and a slot whose code matches neither the
// title nor the field stays an empty string, not a null pointer. When field is SRC_TITLE itself,
// text replaces title. Each pointer is taken after its string is final, since a later assignment
// could move the characters.
std::uint32_t BogonTreeTest::Source(const char* title, unsigned field, const char* text) {
  std::u16string texts[kMasterSourceTexts];
  const char16_t* pointers[kMasterSourceTexts] = {};
  for (int i = 0; i < kMasterSourceTexts; ++i) {
    if (kMasterSourceTextCodes[i] == SRC_TITLE) texts[i] = Wide(title);
    if (kMasterSourceTextCodes[i] == field) texts[i] = Wide(text);
    pointers[i] = texts[i].c_str();
  }
  return MasterSource_CreateWithFields(file_, 0, pointers, 0);
}

void BogonTreeTest::Caption(std::uint32_t individual, const char* caption) {
  const std::uint32_t attachment = Attch_New(file_, individual);
  Attch_SetIndOwner(file_, attachment, ATTCH_IND_OWNER, individual);
  Attch_SetText(file_, attachment, ATTCH_CAPTION, Wide(caption).c_str());
  // The first caption goes to kAttachFirstScrapbook even when the person has fewer attachments
  // than that, which leaves the lower positions alone. Once the count has reached that value, the
  // next position is one past the count.
  const std::uint32_t position = Ind_GetAttachCount(file_, individual) < kAttachFirstScrapbook
                                     ? kAttachFirstScrapbook
                                     : Ind_GetAttachCount(file_, individual) + 1;
  Ind_SetAttach(file_, individual, IND_ATTCHS, position, attachment);
}

void BogonTreeTest::Submitter(const char* last_name) {
  SubmissionRecord record{};
  std::snprintf(record.last_name, sizeof record.last_name, "%s", last_name);
  std::snprintf(record.first_name, sizeof record.first_name, "%s", "Ann");
  // A failed assertion leaves only this method; the calling test goes on unless it checks for the
  // failure itself.
  ASSERT_EQ(SubmitterStream_Write(file_, &record, false), kZkrNone);
}

std::vector<std::uint32_t> BogonTreeTest::People() const {
  std::vector<std::uint32_t> out;
  // Ids start at 1 and Ind_Limit is itself excluded. Deleted records are passed over, so the ids
  // returned may have gaps.
  for (std::uint32_t id = 1; id < Ind_Limit(file_); ++id) {
    if (Ind_GetFlag(file_, id, IND_DELETED) == 0) out.push_back(id);
  }
  return out;
}

// Only CR LF ends a line; a lone LF stays inside it. "A\r\nB" gives "A" and "B<no CR LF>", so a
// comparison fails visibly when the last line is unterminated, while "A\r\n" gives just "A" with
// no empty line after it.
std::vector<std::string> BogonTreeTest::ReportLines(const std::string& path) {
  const std::string bytes = Bytes(path);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}
