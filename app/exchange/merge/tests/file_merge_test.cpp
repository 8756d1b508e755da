// The file merge from end to end in the real frame: a copy of a family file merged into it
// pairs every individual with its original, a file merged into an empty one only adds, and
// every cancel, error and full disk leaves the family file as its companion copy was. The
// answers of the dialogs come from the test, except where the dialogs themselves are driven.
#include "app/exchange/merge/file_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/exchange/gedcom/ged_import.h"
#include "app/exchange/merge/companion_copy.h"
#include "app/exchange/merge/likely_services.h"
#include "app/exchange/merge/match_list.h"
#include "app/exchange/merge/match_score.h"
#include "app/exchange/merge/merge_context.h"
#include "app/exchange/merge/merge_dialogs.h"
#include "app/exchange/merge/merge_report.h"
#include "app/exchange/merge/mini_view.h"
#include "app/exchange/merge/record_merge.h"
#include "app/exchange/merge/tests/support/include_everyone.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/style_access.h"
#include "app/program/frame/append.h"
#include "app/program/frame/document.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_display.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/vlist/ind_ctrl.h"
#include "app/shell/vlist/vlist.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/store/check_context.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_kinds.h"
#include "bench/family_gen.h"
#include "gvxmfc/merge/likely_pairs.h"
#include "platform/win/button.h"
#include "platform/win/message_box.h"
#include "tools/famtool/dump.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the test's answers saw and do.
struct Script {
  int decide = 1;
  int sources = 1;
  int likely = 1;
  int unmatched = 1;
  bool choose_all_likely = true;
  // Choose the likely pairs through the dialog's services, as the dialog does on OK with every
  // row left checked.
  bool likely_through_services = false;
  int likely_chosen = 0;
  // A phase that raises this error instead of answering (0: none), and which one.
  ErrorCode error = 0;
  std::string error_in;
  // Seen.
  std::string copy_bytes;
  std::string copy_path;
  int had_candidates = -1;
  std::vector<std::uint32_t> unmatched_rows;
  std::string decision_text;
  int completed = 0;
  bool force_onto_originals = false;
  int refused = 0;
};
Script script;

// A shared sample file; empty when it is not there.
std::string TestData(const std::string& relative) {
  std::string dirs = GVX_TESTDATA_DIRS;
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(at, end - at)) / relative;
    if (fs::exists(candidate)) return candidate.string();
    at = end + 1;
  }
  return "";
}

// The lines of `text` that `other` lacks (as many times as they are missing), at most `limit`
// (0: all).
std::vector<std::string> LinesOnlyIn(const std::string& text, const std::string& other,
                                     std::size_t limit = 10) {
  auto lines = [](const std::string& t) {
    std::vector<std::string> out;
    std::istringstream in(t);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> a = lines(text), b = lines(other);
  std::vector<std::string> only;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only));
  if (limit != 0 && only.size() > limit) only.resize(limit);
  return only;
}

// The file checker's findings on `file`, one per line; empty when it checks clean.
std::string CheckFindings(FamilyFile* file, const std::string& log) {
  CheckContext context;
  Check_InitState(&context, nullptr, file);
  context.to_list = 0;
  context.to_log = 1;
  FileOpenInfo info{};
  context.log_file = File_Open(log.c_str(), &info, kFileCreate | kFileWrite);
  int result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { result = Check_Run(&context); });
  if (code != 0) ErrorClear();
  _lclose(context.log_file);
  Check_ReleaseState(&context);
  std::string findings = Bytes(log);
  if (code != 0 || result != 1) {
    findings +=
        "checker ended with " + std::to_string(result) + ", error " + std::to_string(code) + "\n";
  }
  return findings;
}

void maybe_fail(const char* phase) {
  if (script.error != 0 && script.error_in == phase) Error(script.error, 0);
}

void install_answers() {
  FileMergeUi ui;
  ui.include = IncludeEveryone;
  ui.decide = [](MergeContext* context, MatchContext*, int paste_mode) {
    script.copy_bytes = Bytes(script.copy_path);
    script.had_candidates = Merge_HasCandidates(context);
    script.decision_text = AppendDlg_Text(context, paste_mode);
    maybe_fail("decide");
    return script.decide;
  };
  ui.sources = [](MergeContext*, int) {
    maybe_fail("sources");
    return script.sources;
  };
  ui.likely = [](MergeContext* context, MatchContext* scoring) {
    maybe_fail("likely");
    MatchList* likely = MergeContext_List(context, kMergeLikely);
    if (script.likely_through_services) {
      const MergeServices s = Likely_Services(context->file, context->fileState, context, scoring,
                                              likely, context->appendBase);
      const std::uint32_t count = mfcreq::MatchList_Count::Call(s.MfcSvc_Navigate, s.match_list);
      for (std::uint32_t j = 0; j < count; ++j) {
        LikelyPair pair{};
        if (mfcreq::MatchList_Get::Call(s.MfcSvc_Write, s.match_list, j, &pair) == 0) continue;
        if ((pair.flags & (kLikelyDone | kLikelyStatusChanged)) != 0) continue;
        pair.flags |= kLikelyChoseMerge;
        mfcreq::MatchList_Set::Call(s.MfcSvc_Edit, s.match_list, j, &pair);
        ++script.likely_chosen;
      }
      return script.likely;
    }
    for (std::uint32_t i = 0; script.choose_all_likely && i < MatchList_Count(likely); ++i) {
      MatchEntry e;
      if (MatchList_Get(likely, i, &e) == 0) continue;
      e.flags |= kMatchUserChoseMerge;
      MatchList_Set(likely, i, &e);
    }
    return script.likely;
  };
  ui.unmatched = [](MergeContext* context) {
    script.unmatched_rows = Unmatched_List(context);
    if (script.force_onto_originals) {
      // The user forces each newcomer left over onto the individual it was copied from (the
      // second import numbers its people as the first did).
      for (std::uint32_t x : script.unmatched_rows) {
        const std::uint32_t original = x - context->appendBase + 1;
        std::uint32_t flags = 0;
        if (FileMerge_Ui().compare(context, x, original, &flags) != 1 ||
            (flags & kMatchRejected) != 0) {
          ++script.refused;
          continue;
        }
        Merge_ForcePair(context, x, original, flags);
      }
    }
    maybe_fail("unmatched");
    return script.unmatched;
  };
  ui.complete = [](HWND, MergeContext*, MatchContext*) { ++script.completed; };
  // The side-by-side comparison answers as its Merge button would, refusing a related pair.
  ui.compare = [](MergeContext* context, std::uint32_t newcomer, std::uint32_t individual,
                  std::uint32_t* flags) {
    std::uint32_t found = kMatchRejected;
    if (Match_NotRelated(context, individual, newcomer) != 0) {
      Merge_SharedMarriages(context->owner, context->fileState, context->file, newcomer, individual,
                            0);
      found = Merge_Individuals(context->owner, context, newcomer, individual, nullptr, 0) |
              kMatchMerged;
    }
    if (flags != nullptr) *flags = found;
    return 1;
  };
  FileMerge_SetUi(&ui);
}

class FileMergeTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    script = Script{};
    install_answers();
    // The merge itself, without the source that names where the newcomers came from (its own
    // test turns it on).
    Ini_PutBool("Options", "OMSAddSources", 0);
  }
  void TearDown() override {
    FileMerge_SetUi(nullptr);
    Ini_PutString("Options", "OMSAddSources", nullptr);
    FrameFixture::TearDown();
  }

  // A generated family tree at `name`, and a copy of it to merge.
  std::string Tree(const std::string& name, std::uint32_t people) {
    const std::string path = Path(name);
    MakeFamilyFile(path, people, 7);
    return path;
  }
  // A GEDCOM file imported into a new family file at `path`, opened in the frame. The import
  // holds its GEDCOM file for itself: it reads a copy of our own at `ged`, so that other test
  // programs importing the shared sample at the same moment never refuse us (error 128).
  void ImportInto(const std::string& shared, const std::string& ged, const std::string& path) {
    fs::copy_file(shared, ged, fs::copy_options::overwrite_existing);
    MakeFile(path, 0);
    OpenFile(path);
    FrameDoc& doc = State().current;
    Ged_Import(doc.file, nullptr, doc.file, path.c_str(), ged.c_str(), 0, nullptr, nullptr);
    DB_Commit(doc.file);
  }
  std::string CopyOf(const std::string& path, const std::string& name) {
    const std::string copy = Path(name);
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    return copy;
  }
  int Merge(const std::string& second) {
    FrameDoc& doc = State().current;
    script.copy_path = FamCopy_Path(doc.file_path.data(), kFamCopyMerge);
    return Merge_Files(frame_, &doc, doc.file, second.c_str(), nullptr, nullptr, 0, 1, nullptr, 0,
                       0);
  }
  FamilyFile* File() { return State().current.file; }
};

TEST_F(FileMergeTest, ACopyMergedIntoItsOriginalFoldsEveryoneBackIntoOne) {
  const std::string path = Tree("family.gvx", 120);
  const std::string copy = CopyOf(path, "copy.gvx");
  OpenFile(path);
  const std::uint32_t before = Ind_InUseCount(File());
  ASSERT_EQ(before, 120u);

  ASSERT_EQ(Merge(copy), 1);
  EXPECT_EQ(script.had_candidates, 1);
  EXPECT_EQ(script.completed, 1);
  // Every newcomer paired with its original and was folded into it.
  EXPECT_TRUE(script.unmatched_rows.empty()) << script.unmatched_rows.size() << " left";
  EXPECT_EQ(Ind_InUseCount(File()), before);
  // The companion copy stays for the Edit menu's undo; the second file is as it was.
  EXPECT_TRUE(FamCopy_Exists(path.c_str(), kFamCopyMerge));
}

// Whether the newcomers fold into their originals or come in beside other people, every
// marriage they bring is stored as the file's own and the merged file checks clean.
TEST_F(FileMergeTest, AMergedFileChecksClean) {
  struct Case {
    const char* what;
    std::uint64_t second_seed;
    std::uint32_t people_after;
  } cases[] = {
      {"a copy folded into its original", 7, 40},
      {"another family added beside", 11, 80},
  };
  for (const Case& c : cases) {
    const std::string path = Tree("family.gvx", 40);
    const std::string second = Path("second.gvx");
    MakeFamilyFile(second, 40, c.second_seed);
    OpenFile(path);
    ASSERT_EQ(CheckFindings(File(), Path("before.log")), "") << c.what;
    script = Script{};
    script.decide = c.second_seed == 7 ? 1 : 2;
    ASSERT_EQ(Merge(second), 1) << c.what;
    EXPECT_EQ(Ind_InUseCount(File()), c.people_after) << c.what;
    DB_Commit(File());
    EXPECT_EQ(CheckFindings(File(), Path("after.log")), "") << c.what;
    Frame_CloseDocument(frame_);
  }
}

// The open file's book items follow the merge: afterwards each names a live person with the name
// it named before, and the merged file, books included, checks clean.
TEST_F(FileMergeTest, BookItemsNameTheSamePeopleAfterTheMerge) {
  const std::string path = Tree("family.gvx", 40);
  const std::string copy = CopyOf(path, "copy.gvx");
  OpenFile(path);
  FamilyFile* file = File();
  const std::uint32_t book = Book_New(file, kBooksRootRecord, "Everyone");
  std::vector<std::string> names;
  for (std::uint32_t n = 1; n < Ind_Limit(file); ++n) {
    if (!Ind_IsLive(file, n)) continue;
    Book_AddItemOfKind(file, book, kBookItemKinReport, "kin", n, 0);
    names.push_back(Ind_FormatName(file, n, 0, 0, 0, 0));
  }
  // The first item reports on a group of everyone: its members stay the same people, whoever of
  // them the merge kept.
  const std::uint32_t group = Group_New(file);
  for (std::uint32_t n = 1; n < Ind_Limit(file); ++n) {
    if (Ind_IsLive(file, n)) Group_Add(file, group, n);
  }
  Style_SetValue(file, Book_GetItemRecord(file, book, Book_GetItemPos(file, book, 0)), 0, 0,
                 kStyleKeyGroup, group, 0);
  DB_Commit(file);
  ASSERT_EQ(Merge(copy), 1);
  ASSERT_EQ(Book_GetOutlineCount(File(), book), names.size());
  for (std::uint32_t p = 0; p < names.size(); ++p) {
    const std::uint32_t n =
        Book_GetItemRef(File(), book, Book_GetItemPos(File(), book, p), nullptr);
    ASSERT_TRUE(Ind_IsLive(File(), n)) << p;
    EXPECT_EQ(Ind_FormatName(File(), n, 0, 0, 0, 0), names[p]) << p;
  }
  std::vector<std::string> members;
  for (std::uint32_t i = 0; i < Group_GetCount(File(), group); ++i) {
    const std::uint32_t n = Group_GetAt(File(), group, i, nullptr);
    ASSERT_TRUE(Ind_IsLive(File(), n)) << i;
    members.push_back(Ind_FormatName(File(), n, 0, 0, 0, 0));
  }
  std::sort(members.begin(), members.end());
  std::vector<std::string> everyone = names;
  std::sort(everyone.begin(), everyone.end());
  EXPECT_EQ(members, everyone);
  DB_Commit(File());
  EXPECT_EQ(CheckFindings(File(), Path("after.log")), "");
}

TEST_F(FileMergeTest, AFileMergedIntoAnEmptyOneIsOnlyAddedAndTheFirstByNameBecomesCurrent) {
  const std::string second = Tree("incoming.gvx", 30);
  const std::string path = Path("empty.gvx");
  MakeFile(path, 0);
  OpenFile(path);
  script.decide = 2;  // the only choice the decision offers

  ASSERT_EQ(Merge(second), 1);
  EXPECT_EQ(script.had_candidates, 0);
  EXPECT_EQ(Ind_InUseCount(File()), 30u);
  ASSERT_EQ(script.unmatched_rows.size(), 30u);
  EXPECT_EQ(script.completed, 1);
  int kind = 0;
  const std::uint32_t first = NameIndex_GetAt(File(), 0, 0, &kind);
  EXPECT_EQ(script.unmatched_rows.front(), first);
  EXPECT_EQ(State().current.current_ind, first);
  EXPECT_NE(script.decision_text.find("30 new individuals"), std::string::npos)
      << script.decision_text;
}

// With [Options] OMSAddSources on (its default), the newcomers cite one master source named after
// the merged file, and the decision does not count it among the sources they bring.
TEST_F(FileMergeTest, TheNewcomersCiteASourceNamedAfterTheMergedFile) {
  Ini_PutString("Options", "OMSAddSources", nullptr);
  const std::string second = Tree("incoming.gvx", 30);
  FamilyFile* incoming = DB_OpenPath(second.c_str(), nullptr);
  ASSERT_NE(incoming, nullptr);
  const std::uint32_t brought = MasterSource_Count(incoming);
  DB_Close(incoming);
  const std::string path = Path("empty.gvx");
  MakeFile(path, 0);
  OpenFile(path);
  script.decide = 2;

  ASSERT_EQ(Merge(second), 1);
  EXPECT_EQ(MasterSource_Count(File()), brought + 1);
  const std::uint32_t source = MasterSource_FindByTitle(File(), u"incoming.gvx");
  ASSERT_NE(source, 0u);
  std::uint32_t cited = 0;
  for (std::uint32_t id = 1; id < Ind_Limit(File()); ++id) {
    if (!Ind_IsLive(File(), id)) continue;
    std::uint32_t first = 0;
    Citation_GetNthInd(File(), id, IND_NAME_SOURCE, 1, &first, nullptr, nullptr, nullptr, nullptr,
                       0, nullptr, kCitationListGeneral);
    cited += first == source ? 1 : 0;
  }
  EXPECT_EQ(cited, 30u);
  const std::string counted = std::to_string(brought) + " new source";
  EXPECT_NE(script.decision_text.find(counted), std::string::npos) << script.decision_text;
}

// Every way out before the end puts the companion copy back: the family file is the copy byte
// for byte, and the run answers 0 (or passes the error on).
TEST_F(FileMergeTest, CancelErrorAndFullDiskLeaveTheFileAsItsCopy) {
  struct Case {
    const char* what;
    int decide, sources, likely, unmatched;
    ErrorCode error;
    const char* error_in;
    ErrorCode passed_on;
  } cases[] = {
      {"Cancel in the decision", 0, 1, 1, 1, 0, "", 0},
      {"Cancel of the source decisions", 1, 0, 1, 1, 0, "", 0},
      {"Cancel of the likely matches", 1, 1, 0, 1, 0, "", 0},
      {"Cancel in the unmatched list after merging", 1, 1, 1, 0, 0, "", 0},
      {"Cancel in the unmatched list after adding without merging", 2, 1, 1, 0, 0, "", 0},
      {"An error in the decision", 1, 1, 1, 1, 401, "decide", 401},
      {"A full disk in the source decisions", 1, 1, 1, 1, 530, "sources", 0},
      {"A full disk in the likely matches", 1, 1, 1, 1, 530, "likely", 0},
      {"An error in the unmatched list", 1, 1, 1, 1, 454, "unmatched", 454},
  };
  const std::string original = Tree("family.gvx", 40);
  const std::string incoming = Tree("incoming.gvx", 25);
  for (const Case& c : cases) {
    const std::string path = CopyOf(original, "work.gvx");
    OpenFile(path);
    script = Script{};
    script.decide = c.decide;
    script.sources = c.sources;
    script.likely = c.likely;
    script.unmatched = c.unmatched;
    script.error = c.error;
    script.error_in = c.error_in;
    int result = -1;
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { result = Merge(incoming); });
    if (code != 0) ErrorClear();
    EXPECT_EQ(code, c.passed_on) << c.what;
    if (code == 0) {
      EXPECT_EQ(result, 0) << c.what;
    }
    ASSERT_FALSE(script.copy_bytes.empty()) << c.what;
    ASSERT_NE(File(), nullptr) << c.what;
    EXPECT_FALSE(FamCopy_Exists(path.c_str(), kFamCopyMerge)) << c.what;
    EXPECT_TRUE(Bytes(path) == script.copy_bytes) << c.what;
    Frame_CloseDocument(frame_);
  }
}

// A paste that fails asks (16171) before it puts the paste's companion copy back: Yes restores
// the file as it was before the paste, No keeps what the paste brought and the copy beside it.
// The error goes on to the caller, except a full disk, which ends the paste with 0.
TEST_F(FileMergeTest, AFailedPasteAsksBeforeItRestoresTheFile) {
  struct Case {
    ErrorCode error;
    int answer;
    ErrorCode passed_on;
  } cases[] = {
      {401, IDYES, 401},
      {401, IDNO, 401},
      {530, IDYES, 0},
  };
  const std::string original = Tree("family.gvx", 20);
  const std::string pasted = Path("clipboard.gvx");
  MakeFamilyFile(pasted, 6, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + (c.answer == IDYES ? " yes" : " no"));
    const std::string path = CopyOf(original, "work.gvx");
    OpenFile(path);
    FrameDoc& doc = State().current;
    ASSERT_TRUE(FamCopy_Make(frame_, &doc.file, kFamCopyPaste, path.c_str()));
    script = Script{};
    script.copy_path = FamCopy_Path(path.c_str(), kFamCopyPaste);
    script.error = c.error;
    script.error_in = "decide";
    boxes_.clear();
    answers_.push_back(IDOK);
    answers_.push_back(c.answer);
    int result = -1;
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      result = Merge_Files(frame_, &doc, doc.file, pasted.c_str(), nullptr, nullptr, 1, 0, nullptr,
                           1, 0);
    });
    if (code != 0) ErrorClear();
    EXPECT_EQ(code, c.passed_on);
    if (code == 0) {
      EXPECT_EQ(result, 0);
    }
    // The error's own message first, then the question.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_TRUE(Says(boxes_.back(), kMsgFamCopyRestore)) << boxes_.back();
    ASSERT_NE(File(), nullptr);
    ASSERT_FALSE(script.copy_bytes.empty());
    if (c.answer == IDYES) {
      EXPECT_FALSE(FamCopy_Exists(path.c_str(), kFamCopyPaste));
      EXPECT_TRUE(Bytes(path) == script.copy_bytes);
      EXPECT_EQ(Ind_InUseCount(File()), 20u);
    } else {
      EXPECT_TRUE(FamCopy_Exists(path.c_str(), kFamCopyPaste));
      EXPECT_EQ(Ind_InUseCount(File()), 26u);
    }
    Frame_CloseDocument(frame_);
  }
}

// The detailed report after a GEDCOM file was merged into its first import, as the closing
// dialog's button shows it: saved through its Save button and read back with Python's csv module
// (heading, blank, intro, blank, the heads, then one row of three cells for every line, every
// pair of lists 1, 2, 7 and 8 among them), and printed to a PDF file through its Print button and
// the print dialog, read back with pdftotext.
struct ReportRun {
  std::string text_path;
  std::string pdf_path;
  std::uint32_t lines = 0;
  std::uint32_t pairs = 0;
  int step = 0;
} report_run;

void show_report_after(HWND owner, MergeContext* context, MatchContext* scoring) {
  ++script.completed;
  for (MergeListIndex which : {kMergeLikely, kMergeExact, kMergeSrcDiffer, kMergeSrcSame}) {
    report_run.pairs += MatchList_CountLive(MergeContext_List(context, which));
  }
  // Each dialog the user meets in turn: the report (Save, then Print, then Close), the save
  // dialog, the print dialog (to a file), the file of the print.
  DialogScript user({[] { PostMessage(GetActiveWindow(), WM_COMMAND, kReportSave, 0); },
                     [] { DialogScript::EnterName(report_run.text_path); },
                     [] {
                       HWND report = GetActiveWindow();
                       HWND view = GetWindow(GetDlgItem(report, kReportView), GW_CHILD);
                       if (auto* r = reinterpret_cast<MergeReportView*>(View_GetState(view))) {
                         report_run.lines = r->lineCount;
                       }
                       PostMessage(report, WM_COMMAND, kReportPrint, 0);
                     },
                     [] {
                       HWND print = GetActiveWindow();
                       CheckDlgButton(print, chx1, BST_CHECKED);
                       DialogScript::PressOk();
                     },
                     [] { DialogScript::EnterName(report_run.pdf_path); },
                     [] { PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }});
  MergeReport_Show(owner, context, scoring, 1);
}

TEST_F(FileMergeTest, TheReportOfAGedcomFileMergedAgainIsSavedAsTextAndPrinted) {
  const std::string shared = TestData("gedcom/royal92.ged");
  if (shared.empty()) GTEST_SKIP() << "royal92.ged is not in the shared samples";
  MiniView_Register();
  ScrollPane_Register();
  const std::string ged = Path("royal92.ged");
  const std::string path = Path("royal.gvx");
  ImportInto(shared, ged, path);
  FrameDoc& doc = State().current;
  report_run = ReportRun{};
  report_run.text_path = Path("report.txt");
  report_run.pdf_path = Path("report.pdf");
  script.copy_path = FamCopy_Path(path.c_str(), kFamCopyMerge);
  FileMergeUi ui = FileMerge_Ui();
  ui.complete = show_report_after;
  FileMerge_SetUi(&ui);
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { Frame_AppendImport(nullptr, &doc, AppendSource::kGedcom, ged.c_str()); });
  ASSERT_EQ(code, 0);
  ASSERT_EQ(script.completed, 1);
  ASSERT_GT(report_run.pairs, 1000u);
  const std::string reader =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252'),dialect='excel-tab'))\n"
      "body=rows[5:]\n"
      "print(len(rows)); print(rows[0][0]); print(len(rows[1])+len(rows[3])); print(rows[2][0])\n"
      "print('|'.join(rows[4])); print(all(len(r)==3 for r in body))\n"
      "print(sum(1 for r in body if r[2] and (r[0] or r[1])))\n";
  std::ofstream(Path("read.py")) << reader;
  const std::string out =
      CommandOutput("/usr/bin/python3 '" + Path("read.py") + "' '" + report_run.text_path + "'");
  std::istringstream lines(out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 7u) << out;
  EXPECT_EQ(std::atoi(got[0].c_str()), int(5 + report_run.lines - 1)) << out;
  EXPECT_EQ(got[1], String_Load(16624));
  EXPECT_EQ(got[2], "0");
  EXPECT_EQ(got[3], String_Load(kStrMergeIntro));
  const std::string head1 = String_Load(16625), head2 = String_Load(16174),
                    head3 = String_Load(16173);
  EXPECT_EQ(got[4], head1 + "|" + head2 + "|" + head3);
  EXPECT_EQ(got[5], "True");
  // Every pair of the lists starts a line that names it.
  EXPECT_GE(std::atoi(got[6].c_str()), int(report_run.pairs)) << out;
  // The printout: the heading and the intro on page 1, the heads on every page.
  const std::string page1 =
      WordsOf(CommandOutput("pdftotext -f 1 -l 1 '" + report_run.pdf_path + "' - 2>/dev/null"));
  EXPECT_NE(page1.find(WordsOf(String_Load(16624))), std::string::npos) << page1.substr(0, 400);
  EXPECT_NE(page1.find(WordsOf(head3)), std::string::npos) << page1.substr(0, 400);
  EXPECT_NE(page1.find("This report lists"), std::string::npos) << page1.substr(0, 400);
  const std::string page2 =
      WordsOf(CommandOutput("pdftotext -f 2 -l 2 '" + report_run.pdf_path + "' - 2>/dev/null"));
  EXPECT_NE(page2.find(WordsOf(head3)), std::string::npos) << page2.substr(0, 400);
  Draw_Term();
}

TEST_F(FileMergeTest, AGedcomFileImportedAgainFoldsIntoItsFirstImportThroughTheTemporaryFile) {
  const std::string shared = TestData("gedcom/royal92.ged");
  if (shared.empty()) GTEST_SKIP() << "royal92.ged is not in the shared samples";
  const std::string ged = Path("royal92.ged");
  const std::string path = Path("royal.gvx");
  ImportInto(shared, ged, path);
  FrameDoc& doc = State().current;
  const std::uint32_t people = Ind_InUseCount(doc.file);
  const std::uint32_t sources = MasterSource_Count(doc.file);
  ASSERT_GT(people, 3000u);
  std::ostringstream once;
  Famtool_Dump(doc.file, false, once);

  script.copy_path = FamCopy_Path(path.c_str(), kFamCopyMerge);
  script.force_onto_originals = true;
  script.likely_through_services = true;
  // File > Append's road: the import into a temporary family file, then the merge.
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { Frame_AppendImport(nullptr, &doc, AppendSource::kGedcom, ged.c_str()); });
  ASSERT_EQ(code, 0);
  EXPECT_NE(script.decision_text.find("from royal92.ged"), std::string::npos)
      << script.decision_text;
  // The exact pairs merged without a question; the newcomers whose original had another
  // candidate too (royal92 holds many people of one name) are left to the user, who forces each
  // onto its original. Then the file holds as many people and sources as after the first import.
  EXPECT_LT(script.unmatched_rows.size(), people / 5);
  EXPECT_EQ(script.refused, 0);
  EXPECT_EQ(Ind_InUseCount(State().current.file), people);
  EXPECT_EQ(MasterSource_Count(State().current.file), sources);
  // And it reads as the sample imported once: the same people, sources, notes and families,
  // a family with one known parent included.
  std::ostringstream merged;
  Famtool_Dump(State().current.file, false, merged);
  EXPECT_GT(script.likely_chosen, 0);
  EXPECT_EQ(LinesOnlyIn(once.str(), merged.str()), std::vector<std::string>{})
      << "after one import, not after the merge";
  EXPECT_EQ(LinesOnlyIn(merged.str(), once.str()), std::vector<std::string>{})
      << "after the merge, not after one import";
  EXPECT_TRUE(merged.str() == once.str()) << "the dumps differ in order";
  EXPECT_EQ(CheckFindings(State().current.file, Path("royal.log")), "");
  char temp[4096] = {};
  File_TempFile(temp, "TEMP.GVX");
  EXPECT_FALSE(fs::exists(temp));
}

// What a merge does, held to the text of its result as the merge made it before its passes were
// made faster: the merged file's full dump (people, families, facts, citations, sources, notes)
// and every entry of the ten pair lists as the closing dialog sees them, cleared ones included.
// The files mix every kind of pair: copies of the open file's people with their sources and
// notes (exact pairs, relatives scored again after each merge), strangers of the same surnames
// (likely, weak and ruled-out pairs), and a file searched for its own duplicates. Every likely
// pair is chosen, so that the renames in the lists run after each merge. To make the expected
// texts again after a deliberate change: GVX_UPDATE_EXPECTED=1 and look at the diff.
TEST_F(FileMergeTest, MergeResultsStayAsExpected) {
  struct Case {
    const char* name;
    bool duplicates_of_one_file;  // else the second file is appended
  } cases[] = {
      {"appended", false},
      {"duplicates", true},
  };
  // A part of a file: that many people of that seed, born up to that year. The same seed with
  // another last year gives the same names with birth years a little apart: likely and weak
  // pairs.
  struct Part {
    std::uint32_t people;
    std::uint64_t seed;
    std::uint16_t last_year;
  };
  auto generate = [](FamilyFile* file, const Part& part) {
    FamilyGenOptions options;
    options.individuals = part.people;
    options.seed = part.seed;
    options.last_year = part.last_year;
    options.commit_every = 0;
    options.families = [](FamilyGenContext& context) {
      FamilyGen_LinkFamilies(context);
      FamilyGen_AddSourcesAndNotes(context);
    };
    FillFamilyFile(file, options);
  };
  auto make = [&](const std::string& path, const std::vector<Part>& parts) {
    FamilyGen_Init();
    fs::remove(path);
    FamilyFile* file = DB_CreateDefault(path.c_str());
    for (const Part& part : parts) generate(file, part);
    DB_Commit(file);
    DB_Close(file);
  };
  static std::string lists;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("family.gvx");
    const std::string second = Path("second.gvx");
    if (c.duplicates_of_one_file) {
      make(path, {{200, 31, 2000}, {200, 31, 2000}, {200, 31, 2006}, {120, 32, 2000}});
    } else {
      make(path, {{240, 31, 2000}});
      make(second, {{240, 31, 2000}, {240, 31, 2006}, {160, 32, 2000}});
    }
    OpenFile(path);
    script = Script{};
    lists.clear();
    FileMergeUi ui = FileMerge_Ui();
    const FileMergeUi answers = ui;
    ui.complete = [](HWND, MergeContext* context, MatchContext*) {
      ++script.completed;
      std::ostringstream out;
      for (int which = 0; which < kMergeListCount; ++which) {
        MatchList* list = MergeContext_List(context, MergeListIndex(which));
        for (std::uint32_t i = 0; i < MatchList_Count(list); ++i) {
          const MatchEntry& e = list->entries[i];
          out << "L" << which << "\t" << e.first << "\t" << e.second << "\t" << std::hex << e.score
              << "\t" << e.flags << std::dec << "\n";
        }
      }
      lists = out.str();
    };
    FileMerge_SetUi(&ui);
    FrameDoc& doc = State().current;
    script.copy_path = FamCopy_Path(doc.file_path.data(), kFamCopyMerge);
    ASSERT_EQ(
        Merge_Files(frame_, &doc, doc.file, c.duplicates_of_one_file ? nullptr : second.c_str(),
                    nullptr, nullptr, 0, 1, nullptr, 0, 0),
        1);
    FileMerge_SetUi(&answers);
    ASSERT_EQ(script.completed, 1);
    std::ostringstream dump;
    Famtool_Dump(State().current.file, true, dump);
    const std::string result = dump.str() + lists;
    const std::string expected_path = std::string(MERGE_EXPECTED_DIR) + "/" + c.name + ".txt";
    const char* update = std::getenv("GVX_UPDATE_EXPECTED");
    if (update != nullptr && *update == '1') {
      std::ofstream(expected_path, std::ios::binary) << result;
    }
    const std::string expected = Bytes(expected_path);
    ASSERT_FALSE(expected.empty()) << expected_path;
    EXPECT_EQ(LinesOnlyIn(expected, result), std::vector<std::string>{}) << "expected, not made";
    EXPECT_EQ(LinesOnlyIn(result, expected), std::vector<std::string>{}) << "made, not expected";
    EXPECT_TRUE(result == expected) << "the same lines in another order";
    EXPECT_EQ(CheckFindings(State().current.file, Path("after.log")), "");
    Frame_CloseDocument(frame_);
  }
}

TEST_F(FileMergeTest, TheDuplicateSearchWithoutCandidatesAsksAndRestores) {
  const std::string path = Path("plain.gvx");
  MakeFile(path, 3);
  OpenFile(path);
  FileMerge_SetUi(nullptr);  // the real decision
  for (int answer : {IDNO}) {
    answers_.push_back(answer);
    FrameDoc& doc = State().current;
    EXPECT_EQ(Merge_Files(frame_, &doc, doc.file, nullptr, nullptr, nullptr, 0, 1, nullptr, 0, 0),
              0);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_TRUE(Says(boxes_.back(), kMsgNoDuplicates)) << boxes_.back();
    EXPECT_FALSE(FamCopy_Exists(path.c_str(), kFamCopyMerge));
    EXPECT_EQ(Ind_InUseCount(State().current.file), 3u);
  }
}

// The merge asks whom to bring in: the include dialog shows the second file's people and only
// the chosen come in; Cancel there brings nobody and leaves the file as it was.
TEST_F(FileMergeTest, TheIncludeDialogChoosesWhomTheMergeBringsIn) {
  const std::string path = Tree("family.gvx", 20);
  const std::string other = Tree("other.gvx", 12);
  OpenFile(path);
  FileMergeUi ui = FileMerge_Ui();
  ui.include = nullptr;  // the real dialog
  FileMerge_SetUi(&ui);
  script.decide = 2;  // add without merging, so that exactly the chosen arrive
  std::vector<std::uint32_t> chosen;
  std::int32_t available = 0;
  {
    DialogScript dialogs({[&] {
      HWND dialog = GetActiveWindow();
      HWND list = GetDlgItem(dialog, kIndIncAvailable);
      available = IndCtrl_GetCount(list);
      for (std::int32_t row : {3, 7}) {
        SendMessage(list, VLM_GOTO, 0, row);
        chosen.push_back(IndCtrl_GetSelected(list));
        SendMessage(dialog, WM_COMMAND, kIndIncAddOne, 0);
      }
      DialogScript::PressOk();
    }});
    EXPECT_EQ(Merge(other), 1);
  }
  EXPECT_EQ(available, 12);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(Ind_InUseCount(File()), 22u);
  std::sort(chosen.begin(), chosen.end());
  FamilyFile* second = DB_OpenPath(other.c_str(), nullptr);
  ASSERT_NE(second, nullptr);
  for (std::uint32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(Ind_FormatName(File(), 21 + k, 0, 0, 0, 0),
              Ind_FormatName(second, chosen[k], 0, 0, 0, 0))
        << k;
  }
  DB_Close(second);

  const int completed = script.completed;
  {
    DialogScript dialogs({[] { DialogScript::PressCancel(); }});
    EXPECT_EQ(Merge(other), 0);
  }
  EXPECT_EQ(Ind_InUseCount(File()), 22u);
  EXPECT_EQ(script.completed, completed) << "nothing went on past the dialog";
  EXPECT_FALSE(FamCopy_Exists(path.c_str(), kFamCopyMerge)) << "the copy was put back";
}

// The note at the end of a merge tells how to undo it by the Edit menu item that restores the
// file from before the merge, named as the menu names it (it named an "Undo Merge" item that the
// menu does not have).
TEST_F(FileMergeTest, TheMergeCompleteNoteNamesTheEditMenusRestoreItem) {
  std::string item = String_Load(1768);
  item.erase(std::remove(item.begin(), item.end(), '&'), item.end());
  if (item.size() > 3 && item.compare(item.size() - 3, 3, "...") == 0) item.resize(item.size() - 3);
  std::string texts;
  {
    DialogScript user({[&] {
                         HWND dialog = GetActiveWindow();
                         for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr;
                              c = GetWindow(c, GW_HWNDNEXT)) {
                           char text[256] = {};
                           GetWindowText(c, text, sizeof text);
                           texts += std::string(text) + "\n";
                         }
                         DialogScript::PressOk();
                       },
                       DialogScript::Nothing});
    MergeComplete_Show(frame_, nullptr, nullptr);
  }
  EXPECT_NE(texts.find("To undo:"), std::string::npos) << texts;
  EXPECT_NE(texts.find("Choose " + item + " in the Edit menu"), std::string::npos)
      << "\"" << item << "\" in:\n"
      << texts;
}

TEST_F(FileMergeTest, TheFileMenuAppendReachesTheMerge) {
  const std::string path = Tree("family.gvx", 20);
  const std::string copy = CopyOf(path, "copy.gvx");
  OpenFile(path);
  FrameDoc& doc = State().current;
  EXPECT_TRUE(Merge_FileInto(frame_, &doc, doc.file, copy.c_str(), 0));
  EXPECT_EQ(script.completed, 1);
  EXPECT_EQ(Ind_InUseCount(State().current.file), 20u);
}

}  // namespace
