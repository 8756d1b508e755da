// Edit > Find and Replace in the real main frame on a small family file: the dialog is driven as
// the user drives it, and what the run wrote is read back through the layers that own each text,
// through famtool's dump and through an independent GEDCOM reader of the file's export.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_export.h"
#include "app/names/master_source.h"
#include "app/program/frame/view_switch.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/replace/srch_rpl.h"
#include "app/sources/replace/tests/support/found_form.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/wide_string.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/window.h"
#include "tools/famtool/dump.h"
#include "wrapper/error.h"

namespace {

constexpr int kCmdReplaceDialog = 654;
constexpr int kCmdUndo = 120;
constexpr unsigned kBirthDate = 8;
constexpr unsigned kBirthPlace = 23;
constexpr unsigned kDeathPlace = 24;

class SrchRplFrameTest : public FrameFixture {
 protected:
  bool RealViews() const override { return true; }
  std::vector<int> RealPages() const override {
    return {kViewKindFamilyPage, kViewKindIndividualNotes};
  }

  static void Set(FamilyFile* file, std::uint32_t id, unsigned code, const char* value) {
    char text[kFactEntryTextSize] = {};
    std::strncpy(text, value, sizeof text - 1);
    ASSERT_EQ(Ind_SetFieldFromText(file, id, code, 0, text, nullptr, 0), 1) << value;
  }

  // Four people, one couple, a master source; the places and notes name Boston.
  void Open(bool read_only = false, const char* second_note = nullptr) {
    FamilyFile* file = DB_CreateDefault(Path("Replace.gvx").c_str());
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 4; ++i) people_[i] = Fam_NewIndividual(file, i % 2 == 0 ? 1 : 2);
    marriage_ = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, people_[0], marriage_, 1, 0);
    Fam_AttachSpouse(file, people_[1], marriage_, 0, 0);
    Set(file, people_[0], IND_NAME, "John Smith");
    Set(file, people_[1], IND_NAME, "Mary Bostonian");
    Set(file, people_[2], IND_NAME, "Ann Smith");
    Set(file, people_[3], IND_NAME, "Boston Brown");
    Set(file, people_[0], kBirthPlace, "Boston, Suffolk");
    Set(file, people_[2], kBirthDate, "1900");
    Set(file, people_[2], kBirthPlace, "Boston");
    Set(file, people_[3], kDeathPlace, "Boston");
    Notes_SetIndText(file, people_[0], "Born in Boston.\r\nMoved to BOSTON.", false);
    Notes_SetMrgText(file, people_[0], marriage_, "Married at boston church", false);
    if (second_note != nullptr) Notes_SetIndText(file, people_[1], second_note, false);
    const std::u16string title = u"Boston town records";
    const char16_t* texts[kMasterSourceTexts] = {title.c_str()};
    ASSERT_NE(MasterSource_CreateWithFields(file, 0, texts, 0), 0u);
    DB_Commit(file);
    DB_Close(file);
    OpenFile(Path("Replace.gvx"), read_only);
    ASSERT_NE(File(), nullptr);
  }
  FamilyFile* File() { return State().current.file; }
  std::string Fact(int person, unsigned code) {
    return Ind_GetFactText(File(), people_[person], code, 0);
  }
  std::string Note(int person) {
    std::vector<char> text(kNoteBufferUnits);
    Notes_GetIndText(File(), people_[person], text.data());
    return text.data();
  }
  std::string MarriageNote() {
    std::vector<char> text(kNoteBufferUnits);
    Notes_GetMrgText(File(), marriage_, text.data());
    return text.data();
  }
  std::string SourceTitle() {
    char title[256] = {};
    MasterSource_GetTitle(File(), MasterSource_At(File(), 0), title, sizeof title);
    return title;
  }
  std::string Dump() {
    std::ostringstream out;
    Famtool_Dump(File(), true, out);
    return out.str();
  }
  // The user types the two texts, sets the options and presses a button of the compact form.
  static std::function<void()> Type(const char* find, const char* replace, int button,
                                    bool match_case = false, bool whole_words = true) {
    return [=] {
      HWND dialog = GetActiveWindow();
      SetDlgItemText(dialog, kSrchRplFindEdit, find);
      SetDlgItemText(dialog, kSrchRplReplaceEdit, replace);
      CheckDlgButton(dialog, kSrchRplMatchCaseBox, match_case ? 1 : 0);
      CheckDlgButton(dialog, kSrchRplWholeWordsBox, whole_words ? 1 : 0);
      PostMessage(dialog, WM_COMMAND, button, 0);
    };
  }
  bool Said(unsigned id) const {
    for (const std::string& box : boxes_) {
      if (Says(box, id)) return true;
    }
    return false;
  }

  std::uint32_t people_[4] = {};
  std::uint32_t marriage_ = 0;
};

TEST_F(SrchRplFrameTest, ReplaceAllFromTheMenuChangesEveryTextOnceAndUndoTakesItBack) {
  Open();
  const std::string before = Dump();
  {
    DialogScript user({Type("Boston", "Salem", kSrchRplReplaceAllButton)});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  // Whole words: Bostonian stays; case is ignored: BOSTON and boston change too.
  EXPECT_EQ(Fact(0, kBirthPlace), "Salem, Suffolk");
  EXPECT_EQ(Fact(2, kBirthPlace), "Salem");
  EXPECT_EQ(Fact(2, kBirthDate), "1900");
  EXPECT_EQ(Fact(3, kDeathPlace), "Salem");
  EXPECT_EQ(Fact(1, IND_NAME), "Mary Bostonian");
  EXPECT_EQ(Fact(3, IND_NAME), "Salem Brown");
  EXPECT_EQ(Note(0), "Born in Salem.\r\nMoved to Salem.");
  EXPECT_EQ(MarriageNote(), "Married at Salem church");
  EXPECT_EQ(SourceTitle(), "Salem town records");
  // The name change was asked once; the count was told at the end.
  int asked = 0;
  for (const std::string& box : boxes_) asked += Says(box, kMsgSrchRplConfirmNames) ? 1 : 0;
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(Said(kMsgSrchRplReplaced));
  bool eight = false;
  for (const std::string& box : boxes_) eight |= box.find(" 8 ") != std::string::npos;
  EXPECT_TRUE(eight) << boxes_.back();

  // famtool's dump differs only in the replaced texts.
  const std::string after = Dump();
  const std::string expected =
      std::regex_replace(before, std::regex("\\b[Bb][Oo][Ss][Tt][Oo][Nn]\\b"), "Salem");
  EXPECT_EQ(after, expected);

  // An independent reader reads the export of the result.
  const std::string ged = Path("Replace.ged");
  Ged_ExportToFile(frame_, File(), ged.c_str(), 0, 0);
  const std::string command =
      "perl '" + std::string(SRCHRPL_READERS) + "/ged_places.pl' '" + ged + "' 2>&1";
  std::string read;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) read += line;
    pclose(pipe);
  }
  EXPECT_NE(read.find("\tSalem, Suffolk\t"), std::string::npos) << read;
  EXPECT_NE(read.find("Ann /Smith/\t1900\tSalem\t"), std::string::npos) << read;
  EXPECT_EQ(read.find("Boston\t"), std::string::npos) << read;

  // One undo step takes the whole run back.
  Command(kCmdUndo);
  Pump();
  EXPECT_EQ(Dump(), before);
}

TEST_F(SrchRplFrameTest, TheFoundFormShowsEachMatchAndReplacesOnlyWhatTheUserChose) {
  Open();
  FoundFormSeen seen;
  const auto look = [&](int button) { return FoundFormStep(&seen, button); };
  const std::vector<std::string>& locations = seen.locations;
  const std::vector<std::string>& contexts = seen.contexts;
  {
    // Match case: only "Boston" as written. Replace the first, skip the second, then close.
    DialogScript user({Type("Boston", "Salem", kSrchRplFind, true), look(kSrchRplReplaceOne),
                       look(kSrchRplFind), look(kSrchRplClose2)});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  ASSERT_EQ(locations.size(), 3u);
  EXPECT_NE(locations[0].find("John Smith"), std::string::npos) << locations[0];
  EXPECT_EQ(contexts[0], "Boston, Suffolk");
  EXPECT_EQ(Fact(0, kBirthPlace), "Salem, Suffolk");
  EXPECT_EQ(Note(0), "Born in Boston.\r\nMoved to BOSTON.");
  EXPECT_EQ(Fact(2, kBirthPlace), "Boston");
  // Closing stops the run without the closing messages.
  EXPECT_FALSE(Said(kMsgSrchRplReplaced));
}

TEST_F(SrchRplFrameTest, APatternWithASpaceSearchesWithoutTheWholeWordTest) {
  Open();
  bool disabled_and_checked = false;
  bool closed_for_good = true;
  {
    DialogScript user({[&] {
                         HWND dialog = GetActiveWindow();
                         SetDlgItemText(dialog, kSrchRplFindEdit, "ston, Suf");
                         disabled_and_checked =
                             !IsWindowEnabled(GetDlgItem(dialog, kSrchRplWholeWordsBox)) &&
                             IsDlgButtonChecked(dialog, kSrchRplWholeWordsBox) == 1;
                         SetDlgItemText(dialog, kSrchRplReplaceEdit, "X");
                         PostMessage(dialog, WM_COMMAND, kSrchRplFind, 0);
                       },
                       // The found form: the Find text edited, then Close. The run stops.
                       [&] {
                         HWND dialog = GetActiveWindow();
                         SetDlgItemText(dialog, kSrchRplFindEdit, "Suffolk");
                         closed_for_good =
                             !IsWindowEnabled(GetDlgItem(dialog, kSrchRplReplaceOne)) &&
                             !IsWindowEnabled(GetDlgItem(dialog, kSrchRplReplaceAllButton));
                         PostMessage(dialog, WM_COMMAND, kSrchRplClose2, 0);
                       }});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  EXPECT_TRUE(disabled_and_checked);
  EXPECT_TRUE(closed_for_good) << "an edited Find text leaves the match shown unreplaceable";
  EXPECT_EQ(Fact(0, kBirthPlace), "Boston, Suffolk");
  {
    // Inside words: the whole-word test is off for a pattern with a space.
    DialogScript user({Type("ston, Suf", "X", kSrchRplReplaceAllButton)});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  EXPECT_EQ(Fact(0, kBirthPlace), "BoXfolk");
}

TEST_F(SrchRplFrameTest, RefusalsAndTextsThatDoNotFitLeaveTheItemsAsTheyWere) {
  Open();
  const std::string long_place = "Boston " + std::string(240, 'x');
  {
    char text[kFactEntryTextSize] = {};
    std::strncpy(text, long_place.c_str(), sizeof text - 1);
    ASSERT_EQ(Ind_SetFieldFromText(File(), people_[1], kBirthPlace, 0, text, nullptr, 0), 1);
  }
  // A name that is all place.
  Set(File(), people_[3], IND_NAME, "Boston");
  {
    DialogScript user({Type("Boston", "Massachusetts Bay Colony", kSrchRplReplaceAllButton)});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  // Boston's 6 letters become 24: the long place would pass 256 characters and is kept whole.
  EXPECT_TRUE(Said(kMsgSrchRplTooLong));
  EXPECT_EQ(Fact(1, kBirthPlace), long_place);
  EXPECT_EQ(Fact(0, kBirthPlace), "Massachusetts Bay Colony, Suffolk");

  boxes_.clear();
  {
    // Emptying: the name is refused (told once at the end), the undated death place without
    // citations goes with its fact, the dated birth keeps its date.
    DialogScript user({Type("Massachusetts Bay Colony", "", kSrchRplReplaceAllButton)});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  EXPECT_TRUE(Said(kMsgSrchRplSkipped));
  EXPECT_EQ(Fact(3, IND_NAME), "Massachusetts Bay Colony");
  EXPECT_EQ(Fact(3, kDeathPlace), "");
  EXPECT_EQ(Fact_ValueCount(File(), people_[3], 0, 9), 0);
  EXPECT_EQ(Fact(2, kBirthDate), "1900");
  EXPECT_EQ(Fact(2, kBirthPlace), "");
  EXPECT_EQ(Fact(0, kBirthPlace), ", Suffolk");
}

TEST_F(SrchRplFrameTest, TheNotesPageSearchesItsOwnTextFirstThenTheRestWithoutIt) {
  Open(false, "Born in Boston.\r\nMoved to BOSTON.");
  Frame_SetSelection(frame_, people_[1], 0);
  Frame_SwitchView(frame_, kViewKindIndividualNotes, true, false, false, true, true);
  Pump();
  ASSERT_EQ(State().view, kViewKindIndividualNotes);
  ASSERT_EQ(State().current.current_ind, people_[1]);
  // The replacement holds the pattern: notes searched a second time would grow again.
  answers_ = {IDNO};
  {
    DialogScript user({Type("Boston", "Old Boston", kSrchRplReplaceAllButton)});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  EXPECT_TRUE(Said(3198));
  EXPECT_EQ(Note(1), "Born in Old Boston.\r\nMoved to Old Boston.");
  EXPECT_EQ(Fact(0, kBirthPlace), "Boston, Suffolk") << "No leaves the rest of the file alone";

  boxes_.clear();
  answers_ = {IDNO};
  {
    DialogScript user({Type("Old Boston", "Boston", kSrchRplReplaceAllButton)});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  EXPECT_EQ(Note(1), "Born in Boston.\r\nMoved to Boston.");
  boxes_.clear();
  answers_ = {IDYES};
  {
    DialogScript user({Type("Boston", "Old Boston", kSrchRplReplaceAllButton)});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  // Yes: the rest of the file, without the notes on the page, in the same run.
  EXPECT_EQ(Note(1), "Born in Old Boston.\r\nMoved to Old Boston.");
  EXPECT_EQ(Fact(0, kBirthPlace), "Old Boston, Suffolk");
  EXPECT_EQ(MarriageNote(), "Married at Old Boston church");
  EXPECT_TRUE(Said(kMsgSrchRplReplaced));
}

TEST_F(SrchRplFrameTest, ADamagedRecordMetInARunTakesTheWholeRunBack) {
  Open();
  // The marriage's first scrapbook entry names the master source's block: reading it as an
  // attachment is file damage (523), met after the individuals' replacements were made.
  const std::string before = Dump();
  Mrg_SetAttach(File(), marriage_, MRG_ATTCHS, 10, MasterSource_At(File(), 0));
  DB_Commit(File());
  {
    DialogScript user({Type("Boston", "Salem", kSrchRplReplaceAllButton)});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  // The user was told of the damage; nothing of the run stays, and no count was given.
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), Error_Text(523));
  EXPECT_FALSE(Said(kMsgSrchRplReplaced));
  EXPECT_EQ(Fact(0, kBirthPlace), "Boston, Suffolk");
  EXPECT_EQ(DB_GetNoUndo(File()), 0);
  // With the damage mended the file is what it was before the run.
  Mrg_SetAttach(File(), marriage_, MRG_ATTCHS, 10, 0);
  EXPECT_EQ(Dump(), before);
}

TEST_F(SrchRplFrameTest, OptionsAreKeptPerFileAndAReadOnlyFileOnlyFinds) {
  Open();
  bool checked_again = false;
  {
    // Nothing found: the message, then the dialog again with the options chosen last.
    DialogScript user({Type("Nowhere", "x", kSrchRplFind, true, false), [&] {
                         HWND dialog = GetActiveWindow();
                         checked_again = IsDlgButtonChecked(dialog, kSrchRplMatchCaseBox) == 1 &&
                                         IsDlgButtonChecked(dialog, kSrchRplWholeWordsBox) == 0;
                         PostMessage(dialog, WM_COMMAND, kSrchRplClose1, 0);
                       }});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  EXPECT_TRUE(Said(kMsgSrchRplNotFound));
  EXPECT_TRUE(checked_again);
  EXPECT_EQ(SrchRpl_LoadOptions(File()), kSrchRplMatchCase);

  // The same options again write nothing: the last step stays the user's.
  DB_Commit(File());
  {
    DialogScript user({Type("Nowhere", "x", kSrchRplFind, true, false),
                       [] { PostMessage(GetActiveWindow(), WM_COMMAND, kSrchRplClose1, 0); }});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  EXPECT_EQ(DB_GetMode(File()), 0);
}

TEST_F(SrchRplFrameTest, AReadOnlyFileGivesADialogThatCannotReplace) {
  Open(true);
  bool replace_disabled = false;
  {
    DialogScript user(
        {[&] {
           HWND dialog = GetActiveWindow();
           replace_disabled = !IsWindowEnabled(GetDlgItem(dialog, kSrchRplReplaceEdit)) &&
                              !IsWindowEnabled(GetDlgItem(dialog, kSrchRplReplaceAllButton));
           SetDlgItemText(dialog, kSrchRplFindEdit, "Boston");
           CheckDlgButton(dialog, kSrchRplMatchCaseBox, 1);
           PostMessage(dialog, WM_COMMAND, kSrchRplFind, 0);
         },
         [&] {
           HWND dialog = GetActiveWindow();
           replace_disabled =
               replace_disabled && !IsWindowEnabled(GetDlgItem(dialog, kSrchRplReplaceOne));
           PostMessage(dialog, WM_COMMAND, kSrchRplClose2, 0);
         }});
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  EXPECT_TRUE(replace_disabled);
  // The options were not written into the read-only file.
  EXPECT_EQ(SrchRpl_LoadOptions(File()), kSrchRplWholeWords);
  EXPECT_EQ(Fact(0, kBirthPlace), "Boston, Suffolk");
}

}  // namespace
