// The viewer's engine reads: the retry policy over a recording stand-in of an engine call and
// over the real engine on a CD in the drive seam (a failed read with the same CD offers Retry,
// with another CD ends silently and reopens once), the query wrappers' final answers, bounded
// texts, the template lookups and the hit look-ahead.
#include "app/kithseekcd/engine/ks_db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/archivedb/adb_template.h"
#include "app/kithseekcd/engine/tests/viewer_fixture.h"
#include "platform/win/message_box.h"

namespace {

class KsDbTest : public ViewerTest {
 protected:
  void OpenOn(const std::string& disc, const char* label) {
    drive_ = std::make_unique<TestCdDrive>(disc, label);
    OpenViewer("D:\\");
    const ErrorCode code = Raised([&] { ArchCD_OpenIndex(&record_); });
    ASSERT_EQ(code, 0);
    boxes_.clear();
  }
  std::unique_ptr<TestCdDrive> drive_;
};

TEST_F(KsDbTest, TheRetryPolicyOverARecordingEngineCall) {
  const std::string disc = scratch_ / "disc";
  ASSERT_TRUE(MakeRefCd(disc, 5, "Five", {{"Abbott", 6, "Six"}}));
  OpenOn(disc, "FIVE");
  struct Case {
    const char* what;
    std::vector<int> codes;    // the engine's answers, call by call
    std::vector<int> answers;  // the user's, box by box
    ErrorCode raised;
    std::size_t calls;
  } cases[] = {
      {"success at once: no box, one call", {0}, {}, 0, 1},
      {"a passing failure retried", {46, 0}, {IDRETRY}, 0, 2},
      {"retried, then cancelled", {46, 31, 99}, {IDRETRY, IDRETRY, IDCANCEL}, kErrSilent, 3},
      {"a code the engine does not list", {12345}, {IDCANCEL}, kErrSilent, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    answers_ = c.answers;
    std::size_t calls = 0;
    const ErrorCode raised = Raised([&] { KsDb_Retry(viewer_, [&] { return c.codes[calls++]; }); });
    ErrorClear();
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(calls, c.calls);
    ASSERT_EQ(boxes_.size(), c.answers.size());
    for (const ShownBox& box : boxes_) {
      EXPECT_NE(box.text.find("cannot be read"), std::string::npos) << box.text;
      EXPECT_EQ(box.type & MB_TYPEMASK, static_cast<UINT>(MB_RETRYCANCEL));
    }
  }
  Pump();
  EXPECT_EQ(opens, 0) << "the same CD stayed in";
}

TEST_F(KsDbTest, AReadFailingAfterTheCdChangedEndsSilentlyAndReopensOnce) {
  const std::string five = scratch_ / "five";
  const std::string six = scratch_ / "six";
  ASSERT_TRUE(MakeRefCd(five, 5, "Five", {{"Abbott", 6, "Six"}}));
  ASSERT_TRUE(MakeRefCd(six, 6, "Six", {{"Baker", 5, "Five"}}));
  OpenOn(five, "FIVE");
  char text[64] = {};
  // A read that works costs no CD check.
  KsDb_EntryText(viewer_, record_.db, 0, 0, 0, text, sizeof text);
  EXPECT_STREQ(text, "Abbott");
  drive_->Insert(six, "SIX");
  for (int i = 0; i < 3; ++i) {
    // Field 7 does not exist: the engine answers a failure.
    EXPECT_EQ(Raised([&] { KsDb_EntryText(viewer_, record_.db, 7, 0, 0, text, sizeof text); }),
              kErrSilent);
    ErrorClear();
  }
  EXPECT_TRUE(boxes_.empty());
  Pump();
  EXPECT_EQ(opens, 1) << "one reopen until it is done";
  EXPECT_NE(record_.flags & kKsFlagReopen, 0u);
}

TEST_F(KsDbTest, ResultsAreBoundedAndMissingTemplatesAnswerTheirValues) {
  const std::string disc = scratch_ / "disc";
  ASSERT_TRUE(MakeRefCd(disc, 5, "Five", {{"Abbottsworth-Hamilton", 6, "Six"}}));
  OpenOn(disc, "FIVE");
  char small[8] = "xxxxxxx";
  EXPECT_EQ(KsDb_EntryText(viewer_, record_.db, 0, 0, 0, small, sizeof small), 0);
  EXPECT_STREQ(small, "Abbotts") << "cut at the buffer, no Retry";
  EXPECT_EQ(KsDb_Seek(viewer_, record_.db, 0, 0, kAdbSeekNext, kAdbAnyGroup), -1);
  EXPECT_EQ(KsDb_TemplateLineCount(viewer_, record_.db, 0, 0), kKsNoTemplate);
  EXPECT_EQ(KsDb_TemplateLineCount(viewer_, record_.db, 0, 500), kKsNoTemplate);
  EXPECT_EQ(KsDb_IndexHasLineTag(&record_, 0, kKsTagCopy), 0);
  EXPECT_EQ(KsDb_TemplateLineText(&record_, kKsTagCopy, 0, 0), nullptr);
  char first[kKsEntryTextSize] = "kept";
  char second[kKsEntryTextSize] = "kept too";
  KsView_EntryNameParts(&record_, 0, 0, first, second);
  EXPECT_STREQ(first, "kept");
  EXPECT_STREQ(second, "kept too");
  int stop = 0;
  EXPECT_EQ(KsDb_NoHitBeyond(viewer_, nullptr, 0, -1, 1, &stop), 0) << "entry -1 asks nothing";
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(KsDbTest, TemplateLinesAreFoundByTheirTags) {
  const std::string disc = scratch_ / "templates";
  AdbDatabase db;
  db.info = {{8, 1, 5, ""}, {157, 2, 10500, ""}};
  AdbWriteField entries;
  entries.kind = 4;
  entries.template_number = 0;
  entries.entries = {{"Abbott", "Anna Maria", -1, -1, 0, 0, {{20, "Copy this"}}}};
  db.fields = {entries};
  db.range_field = -1;
  std::string table;
  std::string why;
  ASSERT_TRUE(
      AdbTemplate_Compile("TEMPLATE\tentry\n"
                          "LINE\t1\t0\t0\t0\t0\t1000\t10\tName\t{key}\n"
                          "LINE\t3\t0\t0\t500\t10\t1000\t20\tGiven\t{second}\n"
                          "LINE\t2\t0\t0\t0\t10\t500\t20\tSurname\t{first}\n"
                          "LINE\t11\t0\t0\t0\t20\t1000\t30\tCopy\t{20}\n",
                          &table, &why))
      << why;
  db.files.push_back({"TEMPLATE.TBL", table});
  std::string error;
  ASSERT_TRUE(AdbWrite(db, disc, &error)) << error;
  OpenOn(disc, "TEMPLATES");
  EXPECT_EQ(KsDb_TemplateLineCount(viewer_, record_.db, 0, 0), 4);
  EXPECT_EQ(KsDb_IndexHasLineTag(&record_, 0, kKsTagCopy), 1);
  EXPECT_EQ(KsDb_IndexHasLineTag(&record_, 0, kKsTagFindOut), 0);
  const char* copy = KsDb_TemplateLineText(&record_, kKsTagCopy, 0, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "Copy this");
  char first[kKsEntryTextSize] = {};
  char second[kKsEntryTextSize] = {};
  KsView_EntryNameParts(&record_, 0, 0, first, second);
  EXPECT_STREQ(first, "Abbott");
  EXPECT_STREQ(second, "Anna Maria");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(KsDbTest, QueryWrappersTakeRejectionsAsFinalAndCheckTheJoinedWords) {
  const std::string disc = scratch_ / "disc";
  ASSERT_TRUE(MakeRefCd(disc, 5, "Five", {{"Abbott", 6, "Six"}, {"Baker", 6, "Six"}}));
  OpenOn(disc, "FIVE");
  EXPECT_EQ(KsDb_BeginQuery(viewer_, record_.db), 0);
  EXPECT_EQ(KsDb_RunQuery(viewer_, record_.db, "", 0, nullptr, 0, 1), kAdbQueryRejected)
      << "nothing to search is an answer, not a failure";
  EXPECT_EQ(KsDb_SetWordQuery(viewer_, record_.db, "five words are too many", 0),
            kAdbQueryRejected);
  EXPECT_EQ(KsDb_BeginQuery(viewer_, record_.db), 0);
  AdbIndex_SetWordQuery(record_.db, "alpha beta", 0);
  EXPECT_EQ(KsDb_CheckWordQuery(viewer_, record_.db), 0);
  EXPECT_EQ(AdbQuery_State(record_.db), kAdbQueryComplete);
  EXPECT_EQ(KsDb_SetSearchOptions(viewer_, record_.db, 1), 0);
  EXPECT_TRUE(boxes_.empty());
  // A failing preparation offers Retry as 458; Cancel ends the action silently.
  answers_ = {IDCANCEL};
  EXPECT_EQ(Raised([&] { KsDb_BeginQuery(viewer_, nullptr); }), kKsErrQueryFailed);
  ErrorClear();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("cannot be prepared"), std::string::npos) << boxes_[0].text;
}

TEST_F(KsDbTest, HitsOnlyOnThePageShownAreNoHitBeyondIt) {
  const std::string disc = scratch_ / "pages";
  std::string message;
  ASSERT_TRUE(TestCd_MakeArchiveCd(disc, 501, 1, 3, TestCdFiles{}, &message)) << message;
  OpenOn(disc, "PAGES");
  record_.recordStyle = kAdbStylePageImages;
  record_.idxRecord = 1;
  // A field search with every row empty on the record pane: every page becomes a hit.
  record_.tabOfRecord = 2;
  record_.curTab = 2;
  ASSERT_EQ(KsDb_BeginQuery(viewer_, record_.db), 0);
  AdbQuery_SetMode(record_.db, kAdbModeField);
  EXPECT_EQ(KsDb_FinishQuery(&record_, record_.db), 0);
  EXPECT_EQ(AdbIndex_HitCount(record_.db, 1), 3);
  // From the last page nothing lies ahead, from the first the others do.
  const std::int32_t last = AdbIndex_LastEntry(record_.db, 1);
  int stop = 0;
  EXPECT_EQ(KsDb_NoHitBeyond(viewer_, record_.db, 1, last, 1, &stop), 1);
  EXPECT_EQ(KsDb_NoHitBeyond(viewer_, record_.db, 1, 0, 1, &stop), 0);
  EXPECT_EQ(KsDb_NoHitBeyond(viewer_, record_.db, 1, 0, -1, &stop), 1);
  EXPECT_EQ(stop, 0);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
