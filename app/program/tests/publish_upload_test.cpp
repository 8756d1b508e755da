// What publishing sends, received at a real local web service (the upload road's test server,
// over TLS with the test authority, and once over a host set as http://) from the real uploader:
// a tree in its three modes (the GEDCOM read by LifeLines, the PDF by pdfinfo and pdftotext, the
// name list), a column report's table read by Python's csv, the narrative reports' rich text read
// by unrtf, the family group sheet's PDF, the terms declined at the first upload, and an item
// built off screen. No temporary file is left behind.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/online/upload_request.h"
#include "app/program/frame/view_switch.h"
#include "app/program/internet/publish.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/program/tests/support/upload_receiver.h"
#include "app/records/ind_fields.h"
#include "app/reports/views/report_view.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/message_box.h"
#include "wrapper/date_packed.h"
#include "wrapper/date_parse.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class PublishUploadTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    char temp[1024] = {};
    File_TempDirPath(temp, 0);
    temp_dir_ = temp;
    // The folder is the user's, shared with every copy the user runs: what was there before the
    // test (another copy's scratch files carry the same prefix) is not this test's.
    before_ = PublishingFiles();
  }
  void TearDown() override {
    FrameFixture::TearDown();
    Draw_Term();
  }
  void OpenFamily() {
    MakeFile(Path("Family.gvx"), 0);
    OpenFile(Path("Family.gvx"));
    AddThreeGenerations(kPublishFamily);
  }
  ViewState* Shown(int kind) {
    ShowView(kind);
    // What the switch left for the view to do (a report builds its document then).
    Pump();
    EXPECT_EQ(State().view, kind);
    return View_GetState(State().view_window);
  }
  std::set<std::string> PublishingFiles() const {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(temp_dir_, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("GVS", 0) == 0 || name.find("_NAMES") != std::string::npos) out.insert(name);
    }
    return out;
  }
  // The publishing files this test's run left in the private temporary folder.
  std::vector<std::string> LeftBehind() const {
    std::vector<std::string> out;
    for (const std::string& name : PublishingFiles()) {
      if (before_.count(name) == 0) out.push_back(name);
    }
    return out;
  }
  // The view of the kind shown for an individual.
  ViewState* ShownFor(int kind, std::uint32_t individual) {
    Frame_SetSelection(frame_, individual, 0);
    Frame_SwitchView(frame_, kind, true, false, false, true, false);
    Pump();
    EXPECT_EQ(State().view, kind);
    return View_GetState(State().view_window);
  }
  static std::map<std::string, ReceivedUpload> ByType(const std::vector<ReceivedUpload>& got) {
    std::map<std::string, ReceivedUpload> out;
    for (const ReceivedUpload& u : got)
      out[u.fields.count("FILE_TYPE") ? u.fields.at("FILE_TYPE") : ""] = u;
    return out;
  }
  std::string temp_dir_;
  std::set<std::string> before_;
};

TEST_F(PublishUploadTest, ATreeSendsWhatItsModeAsksWithTheGedcomPdfAndNameListReadBack) {
  OpenFamily();
  ViewState* view = Shown(kViewKindAncestorTree);
  ASSERT_NE(view, nullptr);
  const std::string title = Publish_ItemTitle(State().current.file, 1, kViewKindAncestorTree);
  struct Case {
    int mode;
    bool tls;
    std::vector<int> kinds;
  };
  const Case cases[] = {
      {kPublishTreeGedcomOnly, true, {kUploadKindGedcom}},
      {kPublishTreePdfOnly, true, {23, kUploadKindNameList}},
      {kPublishTreeBoth, false, {kUploadKindGedcom, 23, kUploadKindNameList}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("tree mode " + std::to_string(c.mode) + (c.tls ? " over TLS" : " over http"));
    UploadReceiver service(dir_.string(), c.tls);
    EXPECT_EQ(
        Publish_BuildAndUpload(frame_, State().current.file, view, kViewKindAncestorTree, c.mode),
        1);
    const auto got = ByType(service.Receive(c.kinds.size()));
    EXPECT_TRUE(service.NothingCame());
    ASSERT_EQ(got.size(), c.kinds.size());
    for (int kind : c.kinds) {
      ASSERT_EQ(got.count(Publish_TypeTag(kind)), 1u) << "kind " << kind;
      const ReceivedUpload& u = got.at(Publish_TypeTag(kind));
      EXPECT_EQ(u.fields.at("title"), title);
      EXPECT_EQ(u.fields.count("bShowPdfMsgBox"), c.mode != kPublishTreeGedcomOnly ? 1u : 0u);
      EXPECT_EQ(u.fields.count("bNotShowTreeMsg"),
                kind == kUploadKindGedcom && c.mode == kPublishTreeBoth ? 1u : 0u);
      if (kind == kUploadKindGedcom) {
        const std::string ged = u.saved + ".ged";
        fs::rename(u.saved, ged);
        EXPECT_EQ(Publish_RunCommand("/usr/bin/python3 '" + std::string(PUBLISH_LIFELINES_COUNT) +
                                     "' '" + ged + "' '" + u.saved + ".ll'"),
                  "individuals 7\nfamilies 3\nerrors\n");
      } else if (kind == 23) {
        EXPECT_NE(Publish_RunCommand("pdfinfo '" + u.saved + "'").find("Pages:"),
                  std::string::npos);
        const std::string text = Publish_RunCommand("pdftotext '" + u.saved + "' -");
        for (const char* name : {"Ida", "Abel", "Lena"}) {
          EXPECT_NE(text.find(name), std::string::npos) << name << " in " << text;
        }
      } else {
        const std::string names = read_text_file(u.saved);
        for (const char* line : {"Ida\t\tHale\t\t", "Lena\t\tPike\t\t"}) {
          EXPECT_NE(names.find(line), std::string::npos) << names;
        }
        EXPECT_NE(names.find("Ida Hale, child of Tom Hale and Ruth Moss"), std::string::npos);
      }
    }
  }
  EXPECT_TRUE(LeftBehind().empty());
}

TEST_F(PublishUploadTest, AColumnReportSendsItsTableAndItsPdf) {
  OpenFamily();
  ViewState* view = Shown(kViewKindCustomListReport);
  ASSERT_NE(view, nullptr);
  UploadReceiver service(dir_.string(), true);
  EXPECT_EQ(Publish_BuildAndUpload(frame_, State().current.file, view, kViewKindCustomListReport,
                                   kPublishTreeBoth),
            1);
  const auto got = ByType(service.Receive(2, true));
  ASSERT_EQ(got.count(Publish_TypeTag(3)), 1u);
  ASSERT_EQ(got.count(Publish_TypeTag(24)), 1u);
  const ReceivedUpload& table = got.at(Publish_TypeTag(3));
  // A title line, the header row and one row per individual.
  ASSERT_GE(table.rows.size(), 9u);
  std::string all;
  for (const std::string& row : table.rows) all += row + "\n";
  for (const char* name : {"Ida", "Hugo", "Lena"}) {
    EXPECT_NE(all.find(name), std::string::npos) << all;
  }
  EXPECT_NE(
      Publish_RunCommand("pdfinfo '" + got.at(Publish_TypeTag(24)).saved + "'").find("Pages:"),
      std::string::npos);
  EXPECT_TRUE(service.NothingCame());
}

// The narrative reports send their report as rich text (read back by unrtf) and its PDF; the
// documented events and the bibliography need an entry, and say so when they have none.
TEST_F(PublishUploadTest, ANarrativeReportSendsItsRichTextAndPdfAndAnEmptyOneSaysSo) {
  OpenFamily();
  FamilyFile* file = State().current.file;
  struct Case {
    int kind;
    std::uint32_t current;
    int first, second;
    std::vector<const char*> words;
  };
  const Case cases[] = {
      {kViewKindRegisterReport, 4, 6, 26, {"abel", "tom", "ida"}},
      {kViewKindNgsReport, 4, 6, 26, {"abel", "tom", "ida"}},
      {kViewKindAhnentafelReport, 1, 6, 26, {"ida", "ruth", "lena"}},
      {kViewKindDocumentedEventsReport, 1, 7, 27, {"tom", "baptisms, page 12"}},
      {kViewKindBibliographyReport, 1, 7, 27, {"parish register of stow"}},
  };
  // Before anything is cited, the two document reports have nothing to tell.
  for (int kind : {kViewKindDocumentedEventsReport, kViewKindBibliographyReport}) {
    SCOPED_TRACE("empty, kind " + std::to_string(kind));
    ViewState* view = ShownFor(kind, 1);
    ASSERT_NE(ReportView_Document(view->hwnd), nullptr);
    UploadReceiver service(dir_.string(), true);
    boxes_.clear();
    EXPECT_EQ(Publish_BuildAndUpload(frame_, file, view, kind, kPublishTreeBoth), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(Says(boxes_[0], kStrPublishEmptyReport)) << boxes_[0];
    EXPECT_TRUE(service.NothingCame(500));
  }
  // Tom's birth, cited from the parish register.
  const char16_t* texts[kMasterSourceTexts] = {u"Parish Register of Stow", u""};
  const std::uint32_t source = MasterSource_CreateWithFields(file, 0, texts, 0);
  const PackedDate born = DateFromString(nullptr, "1 Jan 1800", 0, 0, nullptr);
  Ind_SetFactDate(file, 2, IND_DATE_0, date_low(born), date_high(born));
  ASSERT_TRUE(Citation_SetInd(file, 2, IND_DATE_0, source, u"", u"Baptisms, page 12", u"", u"", 0,
                              0, kCitationListGeneral));
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    ViewState* view = ShownFor(c.kind, c.current);
    ASSERT_NE(ReportView_Document(view->hwnd), nullptr);
    UploadReceiver service(dir_.string(), true);
    EXPECT_EQ(Publish_BuildAndUpload(frame_, file, view, c.kind, kPublishTreeBoth), 1);
    const auto got = ByType(service.Receive(2));
    ASSERT_EQ(got.count(Publish_TypeTag(c.first)), 1u);
    ASSERT_EQ(got.count(Publish_TypeTag(c.second)), 1u);
    const std::string rtf = got.at(Publish_TypeTag(c.first)).saved;
    EXPECT_EQ(read_text_file(rtf).rfind("{\\rtf", 0), 0u);
    // The Register sets its names in capitals.
    const std::string text = lower(Publish_RunCommand("unrtf --text '" + rtf + "' 2>/dev/null"));
    const std::string pdf =
        lower(Publish_RunCommand("pdftotext '" + got.at(Publish_TypeTag(c.second)).saved + "' -"));
    for (const std::string word : c.words) {
      EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
      EXPECT_NE(pdf.find(word), std::string::npos) << word << " in " << pdf;
    }
    EXPECT_TRUE(service.NothingCame(500));
  }
  EXPECT_TRUE(LeftBehind().empty());
}

// The family group sheet chosen in the wizard is built off screen from the Family Page: its PDF
// and the name list of the family it shows.
TEST_F(PublishUploadTest, TheSheetChosenInTheWizardIsBuiltOffScreenAndSendsItsPdfAndNames) {
  OpenFamily();
  ShownFor(kViewKindFamilyPage, 2);
  UploadReceiver service(dir_.string(), true);
  EXPECT_EQ(Publish_ItemAndUpload(frame_, State().current.file, 0, kViewKindFamilyGroupSheet, 0,
                                  kPublishTreeBoth),
            1);
  const SheetUploads sheet = Publish_SheetUploads(service.Receive(2));
  for (const char* name : {"Tom", "Ruth", "Ida"}) {
    EXPECT_NE(sheet.pdf_text.find(name), std::string::npos) << name << " in " << sheet.pdf_text;
  }
  EXPECT_NE(sheet.names.find("Ida\t\tHale\t\t"), std::string::npos) << sheet.names;
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  EXPECT_TRUE(service.NothingCame(500));
  EXPECT_TRUE(LeftBehind().empty());
}

TEST_F(PublishUploadTest, DeclinedTermsSendNothingAndLeaveNothing) {
  MakeFile(Path("Lonely.gvx"), 1);
  OpenFile(Path("Lonely.gvx"));
  {
    // The terms declined at the first upload: the PDF and the name list are not sent either.
    ViewState* tree = Shown(kViewKindAncestorTree);
    ASSERT_NE(tree, nullptr);
    UploadReceiver service(dir_.string(), true);
    Ini_PutString("Online", "TermsOfService", "FALSE");
    answers_ = {IDNO};
    EXPECT_EQ(Publish_BuildAndUpload(frame_, State().current.file, tree, kViewKindAncestorTree,
                                     kPublishTreeBoth),
              0);
    EXPECT_TRUE(service.NothingCame());
  }
  EXPECT_TRUE(LeftBehind().empty());
}

TEST_F(PublishUploadTest, AnItemChosenInTheWizardIsBuiltOffScreenAndAMissingKindSendsNothing) {
  OpenFamily();
  Shown(kViewKindFamilyPage);
  UploadReceiver service(dir_.string(), true);
  FrameState& state = State();
  state.current.current_ind = 1;
  EXPECT_EQ(Publish_ItemAndUpload(frame_, state.current.file, 0, kViewKindAncestorTree, 0,
                                  kPublishTreeGedcomOnly),
            1);
  const auto got = service.Receive(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].fields.at("FILE_TYPE"), Publish_TypeTag(kUploadKindGedcom));
  // The off-screen window is gone; the frame shows what it showed.
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  // A kind that has no view in this program publishes nothing.
  for (int kind : {57, 62, 70}) {
    if (View_KindRoutines(kind) != nullptr) continue;
    EXPECT_EQ(Publish_ItemAndUpload(frame_, state.current.file, 0, kind, 0, kPublishTreeBoth), 0);
  }
  EXPECT_TRUE(service.NothingCame());
}

}  // namespace
