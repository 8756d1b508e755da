// A marriage's fields written from plain text, on real marriage records.
#include "app/records/mrg_field_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/records/data_hooks.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/records/tests/support/scoped_hook.h"
#include "app/store/block.h"
#include "app/store/text_chain.h"
#include "platform/win/message_box.h"
#include "wrapper/date_format.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

// Writes the fields of a marriage from plain text through Mrg_SetFieldFromString and reads each
// one back with the getter for its kind of field. SetUp makes a fresh marriage and six individuals
// in the inherited file_, and Set then takes a field code and a text for that one marriage.
// Message boxes are answered by the fixture and kept in shown_, so that a refusal can be compared
// as text. The locale is started after the data layer and taken down before the base fixture's own
// TearDown. The last test calls the number parser directly, with no record involved.
class MrgFieldTextTest : public IndRecordTest {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    StartDataLayer();
    String_Initialize();
    locale_reset();
    Locale_Initialize();
    // The answerer holds a pointer to this fixture, because shown_ belongs to it. It answers each
    // box at once, so no test waits for a user.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR caption, UINT type) {
      shown_.push_back(std::string(caption) + ": " + text);
      return message_box_cancel_answer(type);
    });
    mrg_ = Mrg_Create(file_, 0);
    for (int i = 0; i < 6; ++i) people_.push_back(Ind_Create(file_));
  }
  void TearDown() override {
    Locale_Uninitialize();
    locale_reset();
    IndRecordTest::TearDown();
  }
  void Set(unsigned code, const std::string& text) {
    Mrg_SetFieldFromString(file_, mrg_, code, text.c_str());
  }
  std::vector<std::uint32_t> Children() {
    std::vector<std::uint32_t> ids;
    // Link positions run from 1 up to and including the count.
    for (std::uint32_t i = 1; i <= Mrg_CountChildren(file_, mrg_); ++i) {
      ids.push_back(Mrg_GetLink(file_, mrg_, MRG_CHILDREN, i));
    }
    return ids;
  }
  std::vector<std::uint32_t> Attachments() {
    std::vector<std::uint32_t> ids;
    // A stored 0 is kept here, since in this list it is a value and not an end mark.
    for (std::uint32_t i = 1; i <= Mrg_GetAttachCount(file_, mrg_); ++i) {
      ids.push_back(Mrg_GetAttach(file_, mrg_, MRG_ATTCHS, i));
    }
    return ids;
  }
  // Takes a 0-based index into people_ and gives the record's id as decimal text, the form link
  // fields are written in.
  std::string Id(int i) { return std::to_string(people_[i]); }

  std::uint32_t mrg_ = 0;
  std::vector<std::uint32_t> people_;
  std::vector<std::string> shown_;
};

TEST_F(MrgFieldTextTest, KindAndStatusByTheirLetters) {
  // Each letter is the initial of the word the value shows (R is pRivate, X a death, ? other);
  // the words are checked too, so the keyword tables cannot drift from the stored values.
  const struct {
    unsigned code;
    const char* text;
    int value;
    const char* word;
  } cases[] = {
      {MRG_KIND, "u", 1, "Unknown"},     {MRG_KIND, "  M", 2, "Married"},
      {MRG_KIND, "f", 3, "Friends"},     {MRG_KIND, "P", 4, "Partners"},
      {MRG_KIND, "s", 5, "Single"},      {MRG_KIND, "O", 6, "Other"},
      {MRG_KIND, "R", 7, "Private"},     {MRG_KIND, "D", 0, "Unspecified"},
      {MRG_KIND, "", 7, "Private"},      {MRG_KIND, "x", 7, "Private"},
      {MRG_STATUS, "a", 0, "Annulled"},  {MRG_STATUS, "X", 1, "Widowed"},
      {MRG_STATUS, "d", 2, "Divorced"},  {MRG_STATUS, "N", 3, "None"},
      {MRG_STATUS, "o", 4, "Ongoing"},   {MRG_STATUS, "?", 5, "Other"},
      {MRG_STATUS, "S", 6, "Separated"}, {MRG_STATUS, "u", 7, "Unknown"},
      {MRG_STATUS, "p", 8, "Private"},   {MRG_STATUS, "", 8, "Private"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FieldCode_Name(c.code)) + " \"" + c.text + "\"");
    // The rows run in order on the same marriage, so each has to overwrite the last: "D" leaves 0,
    // and the empty text after it must bring the value to 7.
    Set(c.code, c.text);
    const bool kind = c.code == MRG_KIND;
    const int value =
        kind ? Mrg_GetKind(file_, mrg_, MRG_KIND) : Mrg_GetStatus(file_, mrg_, MRG_STATUS);
    EXPECT_EQ(value, c.value);
    EXPECT_STREQ(kind ? FldValue_KindText(value, 0) : FldValue_StatusText(value, 0), c.word);
  }
  // The result is a 0-based place in the letter string, with leading blanks skipped and case
  // ignored. Blank or null text gives the third argument, here 9, which no letter of "AB" could
  // produce.
  EXPECT_EQ(Letter_Index("AB", "  b", 9), 1);
  EXPECT_EQ(Letter_Index("AB", "   ", 9), 9);
  EXPECT_EQ(Letter_Index("AB", nullptr, 9), 9);
}

TEST_F(MrgFieldTextTest, LinksAreWrittenUpToTheFirstZero) {
  // Five children come first so that the shorter lists below have something to cut.
  Set(MRG_CHILDREN, Id(0) + "|" + Id(1) + "|" + Id(2) + "|" + Id(3) + "|" + Id(4));
  EXPECT_EQ(Children().size(), 5u);
  Set(MRG_CHILDREN, Id(3) + "|" + Id(4) + "|" + Id(5));  // three: position 4 is cleared
  EXPECT_EQ(Children(), (std::vector<std::uint32_t>{people_[3], people_[4], people_[5]}));
  Set(MRG_CHILDREN, Id(1) + "|0|" + Id(2));  // the first 0 ends the list
  EXPECT_EQ(Children(), (std::vector<std::uint32_t>{people_[1]}));
  Set(MRG_CHILDREN, "");
  EXPECT_TRUE(Children().empty());

  Set(MRG_HUSBAND, Id(0));
  EXPECT_EQ(Mrg_GetLink(file_, mrg_, MRG_HUSBAND, 1), people_[0]);
  Set(MRG_HUSBAND, "");  // no number: 0 at position 1 removes the husband
  EXPECT_EQ(Mrg_GetLink(file_, mrg_, MRG_HUSBAND, 1), 0u);
  // The separator at the end leaves an empty second part, which must not disturb the link already
  // written at position 1.
  Set(MRG_WIFE, Id(1) + "|");
  EXPECT_EQ(Mrg_GetLink(file_, mrg_, MRG_WIFE, 1), people_[1]);
}

TEST_F(MrgFieldTextTest, TheAttachmentListTakesEveryNumberAndIsCut) {
  // In a child list the leading 0 would end everything; here it is entry 1 of four.
  Set(MRG_ATTCHS, "0|5|6|7");
  EXPECT_EQ(Attachments(), (std::vector<std::uint32_t>{0, 5, 6, 7}));
  // Going from four entries to two must drop the 6 and 7 at positions 3 and 4.
  Set(MRG_ATTCHS, "0|5");
  EXPECT_EQ(Attachments(), (std::vector<std::uint32_t>{0, 5}));
  Set(MRG_ATTCHS, "");  // the checker's repair: an empty list
  EXPECT_TRUE(Attachments().empty());
}

TEST_F(MrgFieldTextTest, DatesLinesAndReferenceNumbers) {
  Set(MRG_DATE_0, "5 Mar 1920");
  EXPECT_EQ(Mrg_GetFactDate(file_, mrg_, MRG_DATE_0), DateSet(1920, 3, 5, kDateExact));
  for (const char* bad : {"5 Mar 20", "the day after", "31 Feb 1900"}) {
    SCOPED_TRACE(bad);
    // A good date is written before each bad one, so the empty date found afterwards must come
    // from the bad text and not from an earlier state.
    Set(MRG_DATE_0, "5 Mar 1920");
    Set(MRG_DATE_0, bad);  // any problem: the empty date
    EXPECT_EQ(Mrg_GetFactDate(file_, mrg_, MRG_DATE_0), DateEmpty());
  }
  Set(MRG_LINE_0, "York");
  char16_t line[16] = {};
  // The record yields the line's reference, and Line_Get turns that into text in the caller's 16
  // cells.
  Line_Get(file_, Mrg_GetFactLine(file_, mrg_, MRG_LINE_0), MRG_LINE_0, line, 16);
  EXPECT_EQ(std::u16string(line), u"York");
  Set(MRG_REF_NUM, "AB12");
  char16_t ref[kMrgRefNumCells] = {};
  EXPECT_EQ(std::u16string(Mrg_GetRefNum(file_, mrg_, MRG_REF_NUM, ref)), u"AB12");
}

TEST_F(MrgFieldTextTest, GroupsAreRefusedAndCitationsGoToTheCitationLayer) {
  Set(MRG_GROUP_M, "1");
  // The whole list is compared, so exactly one box may have been shown.
  EXPECT_EQ(shown_, (std::vector<std::string>{"ERROR: Cannot set a group"}));
  // Static, so that the lambda below can write to it without a capture.
  static std::u16string given;
  const ScopedHook replace(Data_Hooks().Citation_ReplaceMrg,
                           [](FamilyFile*, std::uint32_t, unsigned code, const char16_t* text) {
                             given =
                                 std::u16string(text) + u"/" + char16_t(u'0' + code - MRG_SOURCE_0);
                           });
  Set(MRG_SOURCE_1, "Parish register");
  EXPECT_EQ(given, u"Parish register/1");
  // An unchanged count of used blocks shows that the write below stored nothing new.
  const std::uint32_t blocks = Block_GetUsed(file_);
  Set(MRG_PHOTO_OBJ, "1|2");  // a field with no value of its own: nothing
  EXPECT_EQ(Block_GetUsed(file_), blocks);
}

TEST_F(MrgFieldTextTest, LeadingNumbers) {
  const char* end = nullptr;
  // The end pointer is left on the first character not read. Without a digit the result is 0 and
  // the pointer stays at the start of the text.
  EXPECT_EQ(Number_ParseLeading("123|4", &end), 123u);
  EXPECT_STREQ(end, "|4");
  EXPECT_EQ(Number_ParseLeading("x1", &end), 0u);
  EXPECT_STREQ(end, "x1");
  // 4294967295 is the largest 32-bit value and is still accepted. The longer number below gives 0,
  // yet its digits are all passed over, so a list reader can go on from the separator.
  EXPECT_EQ(Number_ParseLeading("4294967295", &end), 4294967295u);
  EXPECT_EQ(Number_ParseLeading("99999999999|1", &end), 0u);  // too big: no number
  EXPECT_STREQ(end, "|1");
}

}  // namespace
