// The build of a staged DOS-format file into a family file: the whole of a small file against
// its expected dump, the import's tables (relationship and relation codes, date formats, label
// slots, the ordinance-formats flag), who is imported, notes, and the build's failures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/dosimport/dos_kinds.h"
#include "app/exchange/dosimport/dos_staging.h"
#include "app/exchange/dosimport/tests/support/dos_fixture.h"
#include "app/names/prefs.h"
#include "app/names/prefs_locale.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "wrapper/date_packed.h"
#include "wrapper/string_res.h"

namespace {

class DosBuildTest : public DosImportTest {
 protected:
  // Reads path and builds it straight into file_ (made when null).
  ErrorCode BuildInto(const std::string& path) {
    return Raised([&] {
      if (file_ == nullptr) {
        std::filesystem::remove(Path("target.gvx"));
        file_ = DB_CreateDefault(Path("target.gvx").c_str());
      }
      DosImport_Run(path.c_str());
      DosImport_BuildFile(nullptr, nullptr, file_, 0, path.c_str());
    });
  }
  std::uint32_t NewInd(std::uint32_t n) { return DosStaging().individuals[n].new_id; }
  std::uint32_t NewMrg(std::uint32_t n) { return DosStaging().secondary[n].family.new_id; }
  // The label a fact or word has in file (its fact's label, else the preferences' slot).
  static std::string Label(FamilyFile* file, FIELDCODE code) {
    char text[64] = {};
    if (Prefs_FindFactLabel(file, code, text, sizeof text) != 0xFFFF) return text;
    const int slot = Prefs_LabelSlotOfFact(code);
    if (slot >= 0 && Prefs_GetLabelText(file, slot, kPrefKindLabel, text, sizeof text) != 0) {
      return text;
    }
    return "";
  }
  std::string Label(FIELDCODE code) { return Label(file_, code); }
  std::string Note(std::uint32_t id) {
    std::u16string text(40000, u'\0');
    Notes_GetIndText(file_, id, text.data(), text.size());
    std::string out;
    for (char16_t c : text) {
      if (c == 0) break;
      out += char(c);
    }
    return out;
  }
};

// A small file with every kind of record the build turns into data.
DosWriter SmallFile() {
  DosWriter w;
  w.Control(2, 4 * 256).Control(7, 2).Control(8, 1752);
  w.Counts(6, 12);
  w.Text(11, 1, 0, "Census").Text(11, 11, 0, "Asthma").Text(11, 12, 0, "Gout");
  w.Name(1, "John Ashdown").Ind(1, 19, 1).Ind(1, 3, 1).Ind(1, 6, 42);
  w.IndDate(1, 7, DosDatePack(1800, 3, 4)).Ind(1, 8, 3);
  w.IndDate(1, 13, DosDatePack(1870, 0, 0, 1)).Ind(1, 14, 4);
  w.IndDate(1, 10, DosDatePack(1841, 6, 6)).Ind(1, 11, 5).Ind(1, 9, 6);
  w.Ind(1, 4, 7).Ind(1, 5, 8);
  w.U16(5, 0, 7, 1778).U16(5, 1, 7, 80).U16(5, 2, 7, 9).Text(5, 10, 7, "Fever");
  w.U16(5, 11, 7, 1).U16(5, 12, 7, 2);
  w.U32(4, 3, 8, DosDatePack(1810, 1, 1)).Text(4, 6, 8, "LOGAN");
  w.TextRecord(3, "Ashby").TextRecord(4, "Barford").TextRecord(5, "Carlton");
  w.TextRecord(6, "Parish register").TextRecord(9, "Farmer");
  w.Notes(1, "First line\rrest\r\x1c\x01Second paragraph\r");
  w.Name(2, "Mary Bramley").Ind(2, 19, 2).Ind(2, 3, 1);
  w.IndDate(2, 7, DosDatePack(1802, 7, 0, 2));
  w.Name(3, "Anne Ashdown").Ind(3, 19, 2).Ind(3, 1, 1).Ind(3, 2, 4).Ind(3, 20, 2);
  w.Name(4, "Tom Ashdown").Ind(4, 19, 1).Ind(4, 1, 1).Ind(4, 3, 2);
  w.Name(5, "Kate Cotter").Ind(5, 19, 2).Ind(5, 3, 2);
  w.Name(6, "Ned Ashdown").Ind(6, 19, 1).Ind(6, 1, 2);
  w.Fam(1, 0, 1).Fam(1, 1, 2).Fam(1, 2, 3).Fam(1, 5, 0).Fam(1, 6, 7);
  w.U32(2, 7, 1, DosDatePack(1825, 5, 6)).Fam(1, 8, 10).Fam(1, 9, 11);
  w.TextRecord(10, "St Mary, Ashby").TextRecord(11, "Banns book");
  w.Fam(2, 0, 4).Fam(2, 1, 5).Fam(2, 2, 6).Fam(2, 5, 5);
  w.U32(2, 10, 2, DosDatePack(1850, 2, 2)).Text(2, 11, 2, "Contract");
  w.Control(6, 3).Control(5, 2);
  w.Text(21, 0, 0, "Ada").Text(21, 2, 0, "Lovell").Text(21, 9, 0, "555-0100");
  return w.End();
}

TEST_F(DosBuildTest, ASmallFileBuildsAFileThatChecksCleanAndDumpsAsExpected) {
  const std::string path = Write("small.dos", SmallFile());
  ASSERT_EQ(BuildInto(path), 0);
  EXPECT_EQ(Findings(file_), "");
  ExpectGolden("small.dump", Dump(file_, true));
  // The opening records are the file's current ones.
  EXPECT_EQ(Prefs_GetCurrentInd(file_), NewInd(3));
  EXPECT_EQ(Prefs_GetCurrentMrg(file_), NewMrg(2));
  // The user texts go to the user information.
  EXPECT_EQ(DosImport_StoreSubmitter(file_, 15), 1);
  char text[64] = {};
  const StyleSet set = Style_GetSet(file_, 15);
  Style_GetString(file_, set, 0, 0, StyleKey_Make(73, 0), text, sizeof text);
  EXPECT_STREQ(text, "Ada");
  Style_GetString(file_, set, 0, 0, StyleKey_Make(80, 0), text, sizeof text);
  EXPECT_STREQ(text, "Lovell");
  Style_GetString(file_, set, 0, 0, StyleKey_Make(77, 0), text, sizeof text);
  EXPECT_STREQ(text, "555-0100");
}

TEST_F(DosBuildTest, RelationshipCodesGiveTheMarriagesKindAndStatus) {
  const int kExpected[8][2] = {{1, 3}, {2, 3}, {2, 2}, {2, 0}, {2, 6}, {3, 3}, {4, 3}, {6, 3}};
  DosWriter w;
  w.Counts(16, 8);
  for (int code = 0; code < 8; ++code) {
    const int h = 2 * code + 1, f = code + 1;
    w.Name(h, "H" + std::to_string(code)).Ind(h, 19, 1).Ind(h, 3, f);
    w.Name(h + 1, "W" + std::to_string(code)).Ind(h + 1, 19, 2).Ind(h + 1, 3, f);
    w.Fam(f, 0, h).Fam(f, 1, h + 1).Fam(f, 5, code);
  }
  ASSERT_EQ(BuildInto(Write("codes.dos", w.End())), 0);
  for (int code = 0; code < 8; ++code) {
    const std::uint32_t m = NewMrg(code + 1);
    ASSERT_NE(m, 0u) << code;
    EXPECT_EQ(Mrg_GetKind(file_, m, MRG_KIND), kExpected[code][0]) << code;
    EXPECT_EQ(Mrg_GetStatus(file_, m, MRG_STATUS), kExpected[code][1]) << code;
  }
}

TEST_F(DosBuildTest, RelationCodesGiveTheChildsParentageAndUseFlags) {
  DosWriter w;
  w.Counts(10, 1);
  w.Name(1, "Father").Ind(1, 19, 1).Ind(1, 3, 1).Name(2, "Mother").Ind(2, 19, 2).Ind(2, 3, 1);
  w.Fam(1, 0, 1).Fam(1, 1, 2).Fam(1, 2, 3);
  for (int r = 0; r < 8; ++r) {
    const int c = 3 + r;
    w.Name(c, "Child " + std::to_string(r)).Ind(c, 1, 1).Ind(c, 20, r);
    if (r < 7) w.Ind(c, 2, c + 1);
  }
  ASSERT_EQ(BuildInto(Write("relations.dos", w.End())), 0);
  for (int r = 0; r < 8; ++r) {
    const std::uint32_t id = NewInd(3 + r);
    const unsigned use = (r & 4) == 0 && (r & 3) != 1 ? 1 : 0;
    EXPECT_EQ(Ind_GetParentsCount(file_, id), 1u) << r;
    EXPECT_EQ(Ind_GetParentage(file_, id, IND_PARENTAGES_1, 1), unsigned(r & 3)) << r;
    EXPECT_EQ(Ind_GetParentage(file_, id, IND_PARENTAGES_2, 1), unsigned(r & 3)) << r;
    EXPECT_EQ(Ind_GetParentUseFlag(file_, id, IND_IN_TREES_REPORTS_1, 1), int(use)) << r;
    EXPECT_EQ(Ind_GetParentUseFlag(file_, id, IND_IN_TREES_REPORTS_2, 1), int(use)) << r;
  }
  EXPECT_EQ(Findings(file_), "");
}

TEST_F(DosBuildTest, DateFormatCodesOneToFourSetTheFilesFormatAndOthersLeaveIt) {
  const std::uint32_t kExpected[] = {0, 1, 320, 321};
  for (int code = 1; code <= 8; ++code) {
    SCOPED_TRACE(code);
    file_ = DB_CreateDefault(Path("f" + std::to_string(code) + ".gvx").c_str());
    const std::uint32_t before = Prefs_GetDateFormat(file_);
    ASSERT_EQ(BuildInto(Write("fmt.dos", DosWriter().Control(7, code).Control(8, 1700).End())), 0);
    const std::uint32_t after = Prefs_GetDateFormat(file_);
    if (code <= 4) Prefs_SetDateFormat(file_, kExpected[code - 1]);
    EXPECT_EQ(after, code <= 4 ? Prefs_GetDateFormat(file_) : before);
    EXPECT_EQ(Prefs_GetDoubleDateYear(file_), 1700);
    DB_Close(file_);
    file_ = nullptr;
  }
}

TEST_F(DosBuildTest, LabelSlotsAreStoredWhenTheyDifferOrWereUsed) {
  DosWriter w;
  w.Counts(1, 4);
  w.Text(11, 1, 0, "Muster:  ");                // trailing blanks and one colon go
  w.Text(11, 24, 0, "Occupation of the head");  // cut to 12 characters
  w.Text(11, 28, 0, "Kid");
  w.Name(1, "John").U16(5, 3, 2, 3).Ind(1, 4, 2).TextRecord(3, "Grammar school");
  FamilyFile* fresh = DB_CreateDefault(Path("fresh.gvx").c_str());
  ASSERT_EQ(BuildInto(Write("labels.dos", w.End())), 0);
  EXPECT_EQ(Label(10), "Muster");
  EXPECT_EQ(Label(15), "Occupation o");
  EXPECT_EQ(Label(163), "Kid");
  // Slot 25 kept its default text but a value was written through it: text 8211 is stored.
  EXPECT_EQ(Label(16), String_Load(8211));
  // Unchanged and unused, or unchanged where use does not count: nothing is stored.
  for (FIELDCODE code : {17u, 18u, 23u, 83u, 164u}) {
    EXPECT_EQ(Label(code), Label(fresh, code)) << code;
  }
  DB_Close(fresh);
}

TEST_F(DosBuildTest, TheOrdinanceFormatsFlagChoosesHowKindsFindTheirFacts) {
  DosWriter w;
  w.Counts(1, 3);
  w.Text(11, 1, 0, "Muster");
  w.Name(1, "John").IndDate(1, 10, DosDatePack(1841, 6, 6));
  w.Ind(1, 5, 2).U32(4, 3, 2, DosDatePack(1850, 1, 1)).Text(4, 6, 2, "LOGAN");
  w.Ind(1, 4, 3).U16(5, 2, 3, 0);
  const std::string off = Write("off.dos", DosWriter(w).Control(9, 0).End());
  const std::string on = Write("on.dos", DosWriter(w).Control(9, 1).End());

  // Off: the file's name of extra fact 1 becomes the label of the fact that receives it.
  ASSERT_EQ(BuildInto(off), 0);
  const std::uint32_t john = NewInd(1);
  EXPECT_NE(Ind_GetFactDate(file_, john, IND_DATE_2), DateEmpty());
  EXPECT_EQ(DosKind_Label(7), std::string("Muster"));
  char label[64] = {};
  Fact_StoredLabel(file_, IND_DATE_2, label, sizeof label);
  EXPECT_STREQ(label, "Muster");
  EXPECT_NE(Ind_GetFactDate(file_, john, IND_DATE_4), DateEmpty());  // ordinance 1: kind 9
  DB_Close(file_);
  file_ = nullptr;

  // On: a user fact named as the fixed name of ordinance 1 receives its date instead.
  file_ = DB_CreateDefault(Path("lds.gvx").c_str());
  const std::string lds_name = DosKind_LdsName(IND_DATE_4);
  ASSERT_FALSE(lds_name.empty());
  const FIELDCODE user = Fact_FindOrDefineInd(file_, lds_name.c_str(), 0, 1);
  ASSERT_NE(user, 0u);
  ASSERT_EQ(BuildInto(on), 0);
  const std::uint32_t again = NewInd(1);
  EXPECT_EQ(Ind_GetFactDate(file_, again, IND_DATE_4), DateEmpty());
  EXPECT_NE(Ind_GetFactDate(file_, again, Fact_FindCustomInd(file_, lds_name.c_str(), kValueDate)),
            DateEmpty());
  EXPECT_EQ(Prefs_GetLdsFormats(file_), 1);
}

TEST_F(DosBuildTest, EmptyIndividualsAndSmallFamiliesAreLeftOut) {
  DosWriter w;
  w.Counts(16, 8);
  // Family 1: John and an empty wife with an empty child: the wife is left out, the child
  // (whose father is imported) is not.
  w.Name(1, "John").Ind(1, 19, 1).Ind(1, 3, 1);
  w.Ind(2, 19, 2).Ind(2, 3, 1).Ind(3, 1, 1);
  w.Fam(1, 0, 1).Fam(1, 1, 2).Fam(1, 2, 3);
  // Family 2: both spouses empty; an empty child left out, a named one imported; the family
  // has two children and is made.
  w.Ind(4, 19, 1).Ind(4, 3, 2).Ind(5, 19, 2).Ind(5, 3, 2);
  w.Ind(6, 1, 2).Ind(6, 2, 7).Name(7, "Kid").Ind(7, 1, 2);
  w.Fam(2, 0, 4).Fam(2, 1, 5).Fam(2, 2, 6);
  // Family 3: one imported spouse and no children: not made.
  w.Name(8, "Lone").Ind(8, 19, 1).Ind(8, 3, 3).Ind(9, 19, 2).Ind(9, 3, 3);
  w.Fam(3, 0, 8).Fam(3, 1, 9);
  // Family 4 has no wife: its children are linked from the husband.
  w.Name(10, "Widower").Ind(10, 19, 0).Ind(10, 3, 4);
  w.Name(11, "Son").Ind(11, 1, 4).Ind(11, 2, 12).Name(12, "Daughter").Ind(12, 1, 4);
  w.Fam(4, 0, 10).Fam(4, 2, 11);
  // Child 14 follows child 13 of family 5 but heads family 6's children: it is linked once.
  w.Name(13, "First").Ind(13, 1, 5).Ind(13, 2, 14).Name(14, "Shared").Ind(14, 1, 6);
  w.Name(15, "Mother5").Ind(15, 19, 2).Ind(15, 3, 5).Name(16, "Mother6").Ind(16, 19, 2);
  w.Ind(16, 3, 6);
  w.Fam(5, 1, 15).Fam(5, 2, 13).Fam(6, 1, 16).Fam(6, 2, 14);
  ASSERT_EQ(BuildInto(Write("who.dos", w.End())), 0);
  const DosImportStaging& s = DosStaging();
  const std::vector<bool> imported = {false, true, false, true, false, false, false, true, true,
                                      false, true, true,  true, true,  true,  true,  true};
  for (std::uint32_t i = 1; i <= 16; ++i) {
    EXPECT_EQ(s.individuals[i].imported, imported[i]) << "individual " << i;
  }
  EXPECT_NE(NewMrg(1), 0u);
  EXPECT_NE(NewMrg(2), 0u);
  EXPECT_EQ(NewMrg(3), 0u);
  ASSERT_NE(NewMrg(4), 0u);
  EXPECT_EQ(Ind_GetParentsCount(file_, NewInd(3)), 1u);
  EXPECT_EQ(Mrg_GetChildCount(file_, NewMrg(2)), 1u);
  EXPECT_EQ(Mrg_GetChildCount(file_, NewMrg(4)), 2u);
  // Sex code 0 makes a woman, who is still the husband of the families of her chain.
  EXPECT_EQ(Ind_GetSex(file_, NewInd(10), IND_SEX), unsigned(kSexFemale));
  EXPECT_EQ(Mrg_GetHusband(file_, NewMrg(4)), NewInd(10));
  EXPECT_EQ(Ind_GetParentsCount(file_, NewInd(14)), 1u);
  EXPECT_EQ(Ind_InUseCount(file_), 11u);
  EXPECT_EQ(Findings(file_), "");
}

TEST_F(DosBuildTest, NotesAreConvertedUpToTheirLongestAndRefusedBeyond) {
  struct Case {
    const char* what;
    std::string text;
    std::string note;  // empty: the build fails with 107
  };
  const std::string longest = std::string(kDosNotesMax - 1, 'a') + "\r";
  const std::vector<Case> cases = {
      {"a paragraph code and a line end",
       "\r\x1c"
       "Xone\rtwo",
       "\r\none two"},
      {"two-byte codes are dropped",
       "a\x1b"
       "Bb\x1c"
       "Cc",
       "abc"},
      {"the longest note ending in a CR", longest, longest + "\n"},
      {"one byte too long", std::string(kDosNotesMax + 1, 'b'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosWriter w;
    w.Counts(1, 1).Name(1, "John").Notes(1, c.text);
    const ErrorCode code = BuildInto(Write("notes.dos", w.End()));
    if (c.note.empty()) {
      EXPECT_EQ(code, kErrDosUnreadable);
    } else {
      ASSERT_EQ(code, 0);
      EXPECT_EQ(Note(NewInd(1)), c.note);
    }
    if (file_ != nullptr) DB_Close(file_);
    file_ = nullptr;
  }
  // A block without its tag.
  DosWriter bad;
  bad.Counts(1, 1).Name(1, "John").Notes(1, "text", 0, 0x4141);
  EXPECT_EQ(BuildInto(Write("bad.dos", bad.End())), kErrDosUnreadable);
}

TEST_F(DosBuildTest, TheKindTableServesTheMappingDialog) {
  const std::vector<std::uint32_t> order = {1,  5,  6,  20, 2,  7,  8,  9, 10, 11, 12, 13,
                                            14, 15, 16, 17, 18, 19, 21, 3, 4,  23, 22};
  std::vector<std::uint32_t> seen = {DosKind_Next(0)};
  for (std::uint32_t k; (k = DosKind_Next(1)) != 0;) seen.push_back(k);
  EXPECT_EQ(seen, order);
  EXPECT_EQ(DosKind_Next(1), 1u);  // after the end the table starts again
  EXPECT_EQ(DosKind_FieldCode(22), 157u);
  EXPECT_EQ(DosKind_FieldCode(21), 88u);
  EXPECT_EQ(DosKind_FieldCode(24), 0u);
  EXPECT_STREQ(DosKind_Label(24), "");
  EXPECT_STREQ(DosKind_Label(5), String_Load(11519));

  std::uint32_t list[13] = {};
  std::uint16_t count = 0;
  for (std::uint32_t kind : {1u, 8u, 9u, 7u, 7u})
    EXPECT_EQ(DosImport_FactAllowed(list, &count, kind), 0);
  EXPECT_EQ(count, 1);
  for (std::uint32_t kind = 10; count < 13; ++kind) DosImport_FactAllowed(list, &count, kind);
  EXPECT_EQ(DosImport_FactAllowed(list, &count, 30), 1);
  EXPECT_EQ(count, 13);
}

}  // namespace
