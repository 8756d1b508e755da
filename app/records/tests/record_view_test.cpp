// Record views read every field as the file-based calls read it: over a generated family and over
// the records whose fields lie partly outside the record (a long name, an alias, a fifth
// marriage, two-part dates, an out-of-range preferred marriage, a sub-record flag).
#include "app/records/record_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/tests/family_text_fixture.h"
#include "app/store/change_count.h"
#include "bench/family_gen.h"

namespace {

// Each helper takes one id, fills a view from the file, and asks the view and the file-based call
// the same question, so that any difference fails with the id in the trace. The first test
// prepares records by hand and runs all three helpers over them; the second walks a generated
// family with the individual and marriage helpers only. The preferred marriage is the one question
// whose answer can change the file, so it is asked after the individual's other fields have been
// compared.
class RecordViewTest : public FieldTextTest {
 protected:
  // Every read of the individual's view against the file-based call.
  void ExpectIndividualReadsAlike(std::uint32_t id) {
    SCOPED_TRACE("individual " + std::to_string(id));
    IndRecordView view;
    IndView_Read(file_, id, &view);
    for (unsigned code : {IND_DATE_0, IND_DATE_1, IND_DATE_2, IND_DATE_9, IND_LINE_0}) {
      EXPECT_EQ(IndView_FactDate(view, code), Ind_GetFactDate(file_, id, code)) << code;
    }
    for (unsigned code : {IND_IN_CALENDAR, IND_IN_BOOKS, IND_DONT_MAKE_SAME, IND_IGNORENAMEERR,
                          IND_IGNOREDATEERR, IND_TEMP_1, IND_DEFAULT_NAME}) {
      EXPECT_EQ(IndView_Flag(view, code), Ind_GetFlag(file_, id, code)) << code;
    }
    for (unsigned code : {IND_PREF_MRG, IND_NAME_FMT, IND_HEIGHT_DIV}) {
      EXPECT_EQ(IndView_Number(view, code), Ind_GetNumber(file_, id, code)) << code;
    }
    for (unsigned code : {IND_NAME, IND_AKA}) {
      StoredName stored{};
      Ind_GetName(file_, id, code, stored.bytes);
      StoredName seen;
      // The '#' fill shows any byte that the view's call leaves unwritten. The other buffer starts
      // as zeros and the whole of both is compared, so the bytes after the end of the name must
      // agree too.
      std::memset(seen.bytes, '#', sizeof seen.bytes);
      IndView_Name(view, code, &seen);
      EXPECT_EQ(std::memcmp(seen.bytes, stored.bytes, sizeof stored.bytes), 0) << code;
    }
    // The preferred marriage last: the file-based call may store position 1, which the answer
    // without storing takes too and leaves unstored.
    const std::uint32_t stored_position = Ind_GetNumber(file_, id, IND_PREF_MRG);
    // The stored position alone would miss a write that puts back the same value; the change count
    // catches that as well.
    const std::uint32_t changes = DB_ChangeCount(file_);
    // This must come before the two calls below, which may correct the position in the file and
    // would hide whether this one had stored anything. With position 7 and one marriage, it must
    // name that marriage while 7 stays stored.
    const std::uint32_t unstored = IndView_PreferredMarriageOf(view);
    EXPECT_EQ(Ind_GetNumber(file_, id, IND_PREF_MRG), stored_position);
    EXPECT_EQ(DB_ChangeCount(file_), changes);
    // Takes the view by pointer because a corrected position has to reach the view too: in the
    // same example both the view and the file must read 1 at the end.
    const std::uint32_t preferred = IndView_PreferredMarriage(&view);
    EXPECT_EQ(unstored, preferred);
    EXPECT_EQ(preferred, Ind_GetPreferredMarriage(file_, id));
    EXPECT_EQ(IndView_Number(view, IND_PREF_MRG), Ind_GetNumber(file_, id, IND_PREF_MRG));
  }

  void ExpectMarriageReadsAlike(std::uint32_t mrg) {
    SCOPED_TRACE("marriage " + std::to_string(mrg));
    MrgRecordView view;
    MrgView_Read(file_, mrg, &view);
    EXPECT_EQ(MrgView_Husband(view), Mrg_GetHusband(file_, mrg));
    EXPECT_EQ(MrgView_Wife(view), Mrg_GetWife(file_, mrg));
    for (unsigned code : {MRG_DATE_0, MRG_DATE_1, MRG_DATE_2, MRG_LINE_0}) {
      EXPECT_EQ(MrgView_FactDate(view, code), Mrg_GetFactDate(file_, mrg, code)) << code;
    }
    EXPECT_EQ(MrgView_Kind(view), Mrg_GetKind(file_, mrg, MRG_KIND));
    EXPECT_EQ(MrgView_HasEnded(view), Mrg_HasEnded(file_, mrg));
  }

  // The couple-name steps from views against Mrg_FormatCoupleName, for each form and option.
  void ExpectCoupleNamesAlike(std::uint32_t mrg) {
    MrgRecordView marriage;
    MrgView_Read(file_, mrg, &marriage);
    const std::uint32_t husband = MrgView_Husband(marriage), wife = MrgView_Wife(marriage);
    // 0 stands for no individual. For the family's own marriage ann_ is neither spouse, while for
    // one she is attached to she repeats a spouse. With the loops below, this makes 4 * 5 * 2 * 3
    // = 120 combinations for each marriage.
    for (const std::uint32_t individual : {0u, husband, wife, ann_}) {
      for (const int format : {1, 4, 15, 22, 31}) {
        for (const int married : {0, 1}) {
          for (const int alternatives : {0, 1, 2}) {
            // 2: alternatives shown as nicknames.
            const int mode = alternatives == 2 ? 1 : 0;
            SCOPED_TRACE(::testing::Message()
                         << "marriage " << mrg << " individual " << individual << " format "
                         << format << " married " << married << " alternatives " << alternatives);
            // Held in a string of its own before the second formatter runs, so the comparison does
            // not depend on how long the returned text stays valid.
            const std::string expected = Mrg_FormatCoupleName(
                file_, mrg, individual, alternatives != 0, mode, format, married, 0);
            // The roles come first because they name the two people to read. One view serves both
            // in turn, so the first person's names must be completely read before the view is
            // filled again for the second.
            const CoupleNameRoles roles =
                Mrg_CoupleNameRolesOf(marriage, individual, alternatives != 0, mode);
            CoupleNamePerson first, second;
            IndRecordView view;
            IndView_Read(file_, roles.first, &view);
            Mrg_ReadCoupleNamesOf(view, roles, &first);
            IndView_Read(file_, roles.second, &view);
            Mrg_ReadCoupleNamesOf(view, roles, &second);
            IndRecordView self;
            IndView_Read(file_, individual, &self);
            // The kind is passed as 0 for a name that stands alone, and the style as 0 for every
            // form but the one with hers. The equal texts show that the formatter does not need
            // them in those cases.
            const int kind = roles.form == kCoupleNameAlone ? 0 : MrgView_Kind(marriage);
            const std::uint32_t style =
                roles.form == kCoupleNameWithHers ? IndView_Number(self, IND_NAME_FMT) : 0;
            // The parameter has to be a reference: the pointer returned leads into first or
            // second, which outlive the call, whereas a copy's alias would be gone on return. A
            // person without an alias gives null.
            const auto aka = [](const CoupleNamePerson& p) { return p.hasAka ? &p.aka : nullptr; };
            EXPECT_EQ(
                std::string(Mrg_FormatCoupleNameWith(roles, &first.name, &second.name, aka(first),
                                                     aka(second), kind, style, format, married, 0)),
                expected);
            // The chosen name alone reads what the couple's reading reads.
            if (!roles.nickname) {
              StoredNameParsed alone;
              // The view still holds roles.second here, since the individual was read into a view
              // of its own. Reading anyone else into it before this line would break the
              // comparison with second.
              Mrg_ReadCoupleNameOf(view, roles, &alone);
              EXPECT_EQ(std::memcmp(alone.name.bytes, second.name.name.bytes, kStoredNameBytes), 0);
              EXPECT_STREQ(alone.parts.given, second.name.parts.given);
              EXPECT_STREQ(alone.parts.surname, second.name.parts.surname);
            }
          }
        }
      }
    }
  }
};

TEST_F(RecordViewTest, ViewsReadWhatTheFileBasedCallsRead) {
  // Fields outside the record: a name past the record's 46 bytes, an alias, two-part dates,
  // marriages past the record's four slots and a preferred position past them, a flag of
  // sub-record D, a married name style.
  StoredName long_name;
  Name_Parse(&long_name, "Bartholomew Maximilian Fitzgerald-Throckmorton");
  Ind_SetName(file_, ann_, IND_NAME, long_name.bytes);
  StoredName alias;
  Name_Parse(&alias, "Nancy Smith");
  Ind_SetName(file_, ann_, IND_AKA, alias.bytes);
  // The low part holds 1900 from bit 16 up, a 1 at bit 9 and a 1 at bit 3, with the flag for a
  // second part. That second part is passed as a separate argument.
  constexpr std::uint32_t kTwoPartLow = 1900u << 16 | 1u << 9 | 1u << 3 | kDateTwoPart;
  Ind_SetFactDate(file_, ann_, IND_DATE_0, kTwoPartLow, 1905u << 16 | 1);
  // The low part is the same as for the first date but the second part differs, 1906 against 1905,
  // so mixing up the two second parts would show.
  Ind_SetFactDate(file_, ann_, IND_DATE_9, kTwoPartLow, 1906u << 16 | 1);
  Ind_SetFlag(file_, ann_, IND_IGNOREDATEERR, 1);
  Ind_SetFlag(file_, ann_, IND_IN_CALENDAR, 0);
  Ind_SetNumber(file_, mary_, IND_NAME_FMT, 1);
  Mrg_SetFactDate(file_, mrg_, MRG_DATE_0, (1950u << 16) | kDateTwoPart, 1951u << 16 | 1);
  Mrg_SetStatus(file_, mrg_, MRG_STATUS, 2);
  std::uint32_t last = 0;
  // Ann is the only spouse attached to these marriages, so their couple names have one side empty.
  // After the loop, last is the fifth of them, with kind 5.
  for (int i = 0; i < 5; ++i) {
    last = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, ann_, last, 0, 1);
    Mrg_SetKind(file_, last, MRG_KIND, i + 1);
  }
  Ind_SetNumber(file_, ann_, IND_PREF_MRG, 5);
  const std::uint32_t lone =
      Person("Tom Brown", kSexMale, DateSet(1930, 1, 2, kDateExact), nullptr);
  Ind_SetNumber(file_, lone, IND_PREF_MRG, 9);  // no marriage at all
  const std::uint32_t stray = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, lone, stray, 1, 1);
  Ind_SetNumber(file_, lone, IND_PREF_MRG, 7);  // past its one marriage: stored back as 1

  for (const std::uint32_t id : {john_, mary_, ann_, lone}) ExpectIndividualReadsAlike(id);
  // Holds only after the loop above, where asking for the preferred marriage replaces the 7.
  EXPECT_EQ(Ind_GetNumber(file_, lone, IND_PREF_MRG), 1u);
  for (const std::uint32_t mrg : {mrg_, last, stray}) {
    ExpectMarriageReadsAlike(mrg);
    ExpectCoupleNamesAlike(mrg);
  }

  // A view of id 0 reads nothing and gives nothing.
  IndRecordView none;
  IndView_Read(file_, 0, &none);
  EXPECT_EQ(IndView_FactDate(none, IND_DATE_0), DateEmpty());
  EXPECT_EQ(IndView_Flag(none, IND_IN_CALENDAR), 0);
  EXPECT_EQ(IndView_PreferredMarriage(&none), 0u);
  EXPECT_EQ(IndView_PreferredMarriageOf(none), 0u);
  StoredName no_name;
  // The name is not initialised beforehand, so even a view of no record must write an empty name
  // into it.
  IndView_Name(none, IND_NAME, &no_name);
  EXPECT_NE(Name_IsEmpty(&no_name), 0);
  MrgRecordView no_marriage;
  MrgView_Read(file_, 0, &no_marriage);
  EXPECT_EQ(MrgView_Husband(no_marriage), 0u);
  EXPECT_FALSE(MrgView_HasEnded(no_marriage));
  // With no one in either role, null names are accepted, and the result must be an empty string:
  // EXPECT_STREQ does not treat a null pointer as equal to "".
  EXPECT_STREQ(Mrg_FormatCoupleNameWith(Mrg_CoupleNameRolesOf(no_marriage, 0, 0, 0), nullptr,
                                        nullptr, nullptr, nullptr, 0, 0, 1, 0, 0),
               "");
}

TEST_F(RecordViewTest, EveryRecordOfAGeneratedFamilyReadsAlike) {
  FamilyGenOptions options;
  options.individuals = 400;
  options.seed = 31;
  options.commit_every = 0;
  const auto people = FillFamilyFile(file_, options);
  ASSERT_FALSE(people.empty());
  std::uint32_t marriages = 0;
  // Ids start at 1, as 0 means no record, and the limit itself is not an id to visit. Ids that are
  // not live are skipped.
  for (std::uint32_t id = 1; id < Ind_Limit(file_); ++id) {
    if (!Ind_IsLive(file_, id)) continue;
    ExpectIndividualReadsAlike(id);
    for (std::uint32_t k = 1; k <= Ind_GetMarriageCount(file_, id); ++k) {
      const std::uint32_t mrg = Ind_GetMarriage(file_, id, k);
      // A marriage can be reached from both spouses, so it is checked on the husband's turn, or on
      // the other spouse's when there is no husband. With husband 3 and wife 8 it is checked at id
      // 3 and passed over at 8.
      if (Mrg_GetHusband(file_, mrg) == id || Mrg_GetHusband(file_, mrg) == 0) {
        ExpectMarriageReadsAlike(mrg);
        ++marriages;
      }
    }
  }
  // Without this the test could pass having compared hardly any marriages.
  EXPECT_GT(marriages, 50u);
}

}  // namespace
