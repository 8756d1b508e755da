// File > Copy/Export into a family file of format 29, on the user's road: the file dialog given
// the name and the type, then the box of the older format's fact slots confirmed as it shows the
// file's earlier choices. The new file, opened at its version, holds in each slot the fact the
// box put there and nothing in a slot it left empty, checks clean, and keeps the file's
// citations.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_import.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/frame/file_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/copy_records.h"
#include "app/names/stored_name.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/repair_open.h"
#include "app/store/text_chain.h"
#include "app/store/transaction.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/date_packed.h"

namespace {

constexpr int kCmdCopyExport = 103;
// The type list's second entry: "Family File, format 29".
constexpr int kTypeFormat29 = 1;
// The slot map the box of the older format's slots keeps (the box's mode).
constexpr int kSlotMapSet = 48;

class OlderExportTest : public FrameFixture {
 protected:
  // Through File > Copy/Export: the type and the name in the file dialog (titled for the copy),
  // the slot box (format 29 only) confirmed as it stands.
  void CopyAs(const std::string& copy, int type) {
    int dialogs = 0;
    std::string title;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      if (dialog == nullptr || dialog == frame_) return;
      if (++dialogs == 1) {
        char text[128] = {};
        GetWindowText(dialog, text, sizeof text);
        title = text;
        SendDlgItemMessage(dialog, cmb1, CB_SETCURSEL, type, 0);
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(GetDlgItem(dialog, cmb1)));
        SetDlgItemText(dialog, edt1, copy.c_str());
      }
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(Choose(kCmdCopyExport));
    Pump();
    headless_set_idle_handler(nullptr);
    EXPECT_EQ(dialogs, type == kTypeFormat29 ? 2 : 1);
    EXPECT_EQ(title, "Copy Family File");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  }
  // The file checker's findings on an open file, empty when it is clean.
  std::string Findings(FamilyFile* file) {
    const std::string log = Path("check.log");
    std::filesystem::remove(log);
    const int clean = Check_OpenLog(file, log.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return clean ? "" : "unclean: " + text.str();
  }
  // famtool's check and dump of a closed file, as another program reads it, each followed by
  // its exit status.
  static std::string CheckAndDump(const std::string& path) {
    const std::string famtool = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(FAMTOOL_PROGRAM) + "'";
    std::string out;
    FILE* pipe = popen((famtool + " check '" + path + "' 2>&1; echo \"check exit $?\"; " +
                        famtool + " dump '" + path + "' >/dev/null 2>&1; echo \"dump exit $?\"")
                           .c_str(),
                       "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
  }
  // The citations of an individual's fixed citation field (marriage: mrg instead), each as
  // "title|text|page|footnote".
  static std::vector<std::string> Citations(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                                            bool marriage = false) {
    std::vector<std::string> out;
    const std::uint32_t count = marriage ? Citation_CountMrg(file, id, code, 0, 0)
                                         : Citation_CountInd(file, id, code, 0, 0);
    for (std::uint32_t n = 1; n <= count; ++n) {
      std::uint32_t source = 0;
      std::u16string text(kCitationTextUnits, 0), page(kCitationPageUnits, 0),
          footnote(kCitationFootnoteUnits, 0), flag(kCitationFlagUnits, 0);
      if (marriage) {
        Citation_GetNthMrg(file, id, code, n, &source, text.data(), page.data(), footnote.data(),
                           flag.data(), 0, nullptr, 0);
      } else {
        Citation_GetNthInd(file, id, code, n, &source, text.data(), page.data(), footnote.data(),
                           flag.data(), 0, nullptr, 0);
      }
      std::u16string title(kMasterSourceTextUnits[0], 0);
      char16_t* texts[kMasterSourceTexts] = {title.data()};
      if (source != 0) MasterSource_GetFields(file, source, texts, nullptr);
      std::string line;
      for (const std::u16string* part : {&title, &text, &page, &footnote}) {
        for (char16_t c : *part) {
          if (c == 0) break;
          line += c < 128 ? char(c) : '?';
        }
        line += '|';
      }
      out.push_back(line);
    }
    return out;
  }
};

std::u16string LineOf(FamilyFile* file, std::uint32_t id, unsigned code) {
  const std::uint32_t chain = Ind_GetFactLine(file, id, code);
  char16_t text[300] = {};
  return chain == 0 ? u"" : Line_Get(file, chain, static_cast<std::uint16_t>(code), text, 300);
}

TEST_F(OlderExportTest, TheSlotsOfAFormat29CopyHoldTheFactsTheSlotBoxChose) {
  MakeFile(Path("Facts.gvx"), 2);
  OpenFile(Path("Facts.gvx"));
  FamilyFile* file = State().current.file;
  ASSERT_NE(file, nullptr);
  const FIELDCODE hobby = Fact_FindOrDefineInd(file, "Hobby", 1, 1);
  const std::uint32_t k1930 = date_low(DateSet(1930, 0, 0, kDateExact));
  const std::uint32_t k1920 = date_low(DateSet(1920, 0, 0, kDateExact));
  Ind_SetFactDateEx(file, 1, hobby, k1930, 0, 0);
  Ind_SetFactLineEx(file, 1, hobby, u"Chess", 0);
  Ind_SetFactDate(file, 1, IND_DATE_4, k1920, 0);
  // The user's earlier choice in the box: the hobby in the second slot, the third slot empty.
  Style_SetValue(file, Style_GetSet(file, kSlotMapSet), 0, 0, 2, hobby, 0);
  DB_Commit(file);

  const std::string copy = Path("Old29.gvx");
  CopyAs(copy, kTypeFormat29);

  int version = 0;
  FamilyFile* old = DB_OpenPath(copy.c_str(), &version);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(version, 29);
  EXPECT_EQ(date_low(Ind_GetFactDate(old, 1, IND_DATE_3)), k1930);
  EXPECT_EQ(LineOf(old, 1, IND_DATE_3), u"Chess");
  EXPECT_EQ(date_low(Ind_GetFactDate(old, 1, IND_DATE_4)), date_low(DateEmpty()));
  DB_Close(old);
}

// The older formats keep a citation list in five fields (no images field), and an open brings
// it up to six again: a copy that wrote its six-field lists as they were read back shifted by a
// field for each citation, so that a later citation's text was taken for its master source.
class OlderExportCitationTest : public OlderExportTest {};

TEST_F(OlderExportCitationTest, AFormat29CopyReadsBackWithTheCitationsOfTheFile) {
  MakeFile(Path("Cited.gvx"), 2, 1);
  OpenFile(Path("Cited.gvx"));
  FamilyFile* file = State().current.file;
  ASSERT_NE(file, nullptr);
  const char16_t* register_fields[kMasterSourceTexts] = {u"Parish register", u"Clerk"};
  const std::uint32_t parish = MasterSource_CreateWithFields(file, 0, register_fields, 0);
  ASSERT_NE(parish, 0u);
  // Two citations of the name, the second without a master source but with a text; one of the
  // birth; one of the marriage.
  ASSERT_TRUE(Citation_SetInd(file, 1, IND_NAME_SOURCE, parish, u"Baptised as John", u"12",
                              u"Register, 12.", nullptr, 0, 0, 0));
  ASSERT_TRUE(Citation_SetInd(file, 1, IND_NAME_SOURCE, 0, u"Text from a family bible",
                              nullptr, u"Family bible.", u"\x01", 0, 0, 0));
  ASSERT_TRUE(
      Citation_SetInd(file, 1, IND_SOURCE_0, parish, u"Born 3 May", u"7", nullptr, nullptr, 0, 0, 0));
  const std::uint32_t mrg = Ind_GetLink(file, 1, IND_MARRIAGES, 1);
  ASSERT_NE(mrg, 0u);
  ASSERT_TRUE(Citation_SetMrg(file, mrg, MRG_SOURCE_0, parish, u"Banns read", u"30", nullptr,
                              nullptr, 0, 0, 0));
  DB_Commit(file);
  const auto names = Citations(file, 1, IND_NAME_SOURCE);
  const auto birth = Citations(file, 1, IND_SOURCE_0);
  const auto marriage = Citations(file, mrg, MRG_SOURCE_0, true);
  ASSERT_EQ(names.size(), 2u);

  const std::string copy = Path("Cited29.gvx");
  CopyAs(copy, kTypeFormat29);
  // Read by famtool first, as the copy was written.
  EXPECT_EQ(CheckAndDump(copy), "check exit 0\ndump exit 0\n");
  int version = 0;
  FamilyFile* old = DB_OpenPath(copy.c_str(), &version);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(version, 29);
  EXPECT_EQ(Findings(old), "");
  EXPECT_EQ(Citations(old, 1, IND_NAME_SOURCE), names);
  EXPECT_EQ(Citations(old, 1, IND_SOURCE_0), birth);
  const std::uint32_t old_mrg = Ind_GetLink(old, 1, IND_MARRIAGES, 1);
  // Format 29 keeps a marriage's citations as they are; the older formats keep only texts.
  EXPECT_EQ(Citations(old, old_mrg, MRG_SOURCE_0, true), marriage);
  DB_Close(old);
}

// Every sample file imported from GEDCOM, copied through the menu into format 29 (the richest
// two into 30 to 33 too) and by the data-CD production's copy into format 28: each copy checks
// clean, famtool dumps it, and it holds every individual with their names and, from format 29
// on, the citations of their names, births and deaths.
TEST_F(OlderExportCitationTest, EverySampleCopiedIntoTheOlderFormatsChecksCleanAndReadsBack) {
  // (MINIMAL555.GED names no individual: the import refuses it.)
  for (const char* name : {"555SAMPLE.GED", "REMARR.GED", "TGC55C.ged",
                           "allged.ged", "basic.ged", "bronte.ged", "royal92.ged"}) {
    SCOPED_TRACE(name);
    const std::string ged = std::string(GVX_TESTDATA_DIR) + "/gedcom/" + name;
    const std::string path = Path(std::string(name) + ".gvx");
    FamilyFile* made = DB_CreateDefault(path.c_str());
    ASSERT_NE(made, nullptr);
    Ged_Import(made, nullptr, made, path.c_str(), ged.c_str(), 0, nullptr, nullptr);
    DB_Close(made);
    OpenFile(path);
    FamilyFile* file = State().current.file;
    ASSERT_NE(file, nullptr);
    auto copy_of = [&](int version) {
      return Path(std::string(name) + "." + std::to_string(version) + ".gvx");
    };
    // The type list holds format 29 and then 30 to 35 in order. Formats 30 to 33 share one
    // writer: the two samples that use every kind of citation go through it.
    const std::string sample = name;
    const int newest = sample == "TGC55C.ged" || sample == "allged.ged" ? 33 : 29;
    for (int version = 29; version <= newest; ++version) CopyAs(copy_of(version), version - 28);
    FamilyFile* target = DB_Create(copy_of(28).c_str(), 0, 28, 0);
    DB_Append(file, target, 0, 28);
    DB_CloseAsOldVersion(target, 28);

    for (int version = 28; version <= newest; ++version) {
      SCOPED_TRACE(version);
      const std::string copy = copy_of(version);
      // Read by famtool first, as the copy was written (famtool reads every format alike: the
      // oldest two suffice). Format 28 has no saved view book, which a read-only check asks of
      // every file (the program's first open makes it): that is its one finding.
      if (version == 29) EXPECT_EQ(CheckAndDump(copy), "check exit 0\ndump exit 0\n");
      if (version == 28) {
        EXPECT_EQ(CheckAndDump(copy), "1\t20501\tBooks not initialized, no Saved View Book\n"
                                      "check exit 1\ndump exit 0\n");
      }
      int found = 0;
      FamilyFile* old = DB_OpenPath(copy.c_str(), &found);
      ASSERT_NE(old, nullptr);
      EXPECT_EQ(found, version);
      EXPECT_EQ(Findings(old), "");
      EXPECT_EQ(Ind_InUseCount(old), Ind_InUseCount(file));
      const std::uint32_t limit = Ind_Limit(file);
      ASSERT_EQ(Ind_Limit(old), limit);
      for (std::uint32_t id = 1; id < limit; ++id) {
        if (!Ind_IsLive(file, id)) continue;
        unsigned char was[kStoredNameSize] = {}, is[kStoredNameSize] = {};
        Ind_GetName(file, id, IND_NAME, was);
        Ind_GetName(old, id, IND_NAME, is);
        EXPECT_EQ(std::memcmp(was, is, sizeof was), 0) << id;
        if (version == 28) continue;  // format 28 keeps citations as plain texts
        for (FIELDCODE code : {IND_NAME_SOURCE, IND_SOURCE_0, IND_SOURCE_1}) {
          EXPECT_EQ(Citations(old, id, code), Citations(file, id, code)) << id << " " << code;
        }
      }
      DB_Close(old);
    }
    Frame_CloseFile(frame_, true);
  }
}

}  // namespace
