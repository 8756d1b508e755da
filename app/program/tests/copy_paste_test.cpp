// Copy and paste of individuals through the real frame and its Edit menu: the clipboard family
// file read back after copying with ancestors and with descendants on a generated tree holds
// exactly the individuals an independent walk finds, with their marriages, facts and the sources
// they cite (and no other source), and names the selected one; a copy failing at any storage step
// keeps the previous clipboard; the paste's confirmations with a stand-in merge; an empty clipboard
// pastes nothing and says nothing; closing the only running copy deletes the clipboard it used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/exchange/merge/companion_copy.h"
#include "app/exchange/merge/file_merge.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/program/frame/file_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/copy_records.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/scrapbook/menus_object.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/storage/file_system.h"
#include "platform/win/dialog.h"
#include "platform/win/folders.h"
#include "platform/win/window.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace fs = std::filesystem;

namespace {

int merges = 0;
std::uint32_t merged_to = 0;

std::string name_of(FamilyFile* file, std::uint32_t ind) {
  return Ind_FormatName(file, ind, 0, 0, 1, 0);
}

std::string year(FamilyFile* file, std::uint32_t ind) {
  const PackedDate date = Ind_GetFactDate(file, ind, IND_DATE_0);
  return std::to_string(DateGetYear(date_low(date), date_high(date)));
}

class CopyPasteTest : public FrameFixture {
 protected:
  // The real paste: the companion copy and the file merge, whose comparison of the pasted root
  // with the individual it lands on is answered here (merged) and counted; every other question
  // of the merge goes on without a dialog.
  void SetUp() override {
    FrameFixture::SetUp();
    merges = 0;
    merged_to = 0;
    FileMergeUi ui;
    ui.compare = [](MergeContext*, std::uint32_t, std::uint32_t individual, std::uint32_t* flags) {
      ++merges;
      merged_to = individual;
      *flags = 0;
      return 1;
    };
    ui.decide = [](MergeContext*, MatchContext*, int) { return 1; };
    ui.sources = [](MergeContext*, int) { return 1; };
    ui.likely = [](MergeContext*, MatchContext*) { return 1; };
    ui.unmatched = [](MergeContext*) { return 1; };
    ui.complete = [](HWND, MergeContext*, MatchContext*) {};
    ui.pick = [](HWND, MergeContext*, std::uint32_t) { return 0u; };
    FileMerge_SetUi(&ui);
  }
  void TearDown() override {
    FileMerge_SetUi(nullptr);
    FrameFixture::TearDown();
  }
  // Six generations of families with two to three children each, everyone named after their
  // number and born in a year of their own; some marry twice.
  void MakeTree(const std::string& path) {
    FamilyFile* file = DB_CreateDefault(path.c_str());
    ASSERT_NE(file, nullptr);
    std::mt19937 random(7);
    std::vector<std::uint32_t> generation;
    // One source for each tenth person, cited on that person's birth only.
    auto person_source = [&](std::uint32_t id) {
      if (id % 10 != 0) return;
      const std::u16string title = u"Register " + std::u16string(1, u'A' + id / 10);
      const char16_t* texts[kMasterSourceTexts] = {title.c_str()};
      const std::uint32_t source = MasterSource_CreateWithFields(file, 0, texts, 0);
      ASSERT_NE(source, 0u);
      ASSERT_TRUE(Citation_SetInd(file, id, IND_SOURCE_0, source, u"entry", nullptr, nullptr,
                                  nullptr, 0, 0, kCitationListGeneral));
    };
    auto person = [&](int sex) {
      const std::uint32_t id = Fam_NewIndividual(file, sex);
      StoredName name{};
      Name_Parse(&name, ("Person" + std::to_string(id) + " /Family/").c_str());
      Ind_SetName(file, id, IND_NAME, name.bytes);
      Ind_SetFactDate(file, id, IND_DATE_0,
                      date_low(DateSet(1700 + static_cast<int>(id), 1, 1, kDateExact)), 0);
      person_source(id);
      return id;
    };
    for (int i = 0; i < 4; ++i) generation.push_back(person(1 + i % 2));
    for (int g = 0; g < 5; ++g) {
      std::vector<std::uint32_t> next;
      for (std::size_t i = 0; i + 1 < generation.size(); i += 2) {
        const std::uint32_t m = Fam_NewMarriage(file);
        Fam_AttachSpouse(file, generation[i], m, 1, 0);
        Fam_AttachSpouse(file, generation[i + 1], m, 0, 0);
        const int children = 2 + static_cast<int>(random() % 2);
        for (int c = 0; c < children; ++c) {
          const std::uint32_t child = person(1 + c % 2);
          Ind_AddToParents(file, child, m, kParentLinkNatural, 0, 0);
          next.push_back(child);
        }
        if (random() % 3 == 0) {
          // A second marriage with a child of its own, to someone from outside.
          const std::uint32_t other = Fam_NewMarriage(file);
          Fam_AttachSpouse(file, generation[i], other, 1, 0);
          Fam_AttachSpouse(file, person(2), other, 0, 0);
          const std::uint32_t half = person(1);
          Ind_AddToParents(file, half, other, kParentLinkNatural, 0, 0);
          next.push_back(half);
        }
      }
      std::shuffle(next.begin(), next.end(), random);
      generation = next;
    }
    DB_Close(file);
  }
  // The individuals met walking parents (up) or children (down), by recursion.
  static void Walk(FamilyFile* file, std::uint32_t ind, bool up, std::set<std::uint32_t>* seen) {
    if (ind == 0 || !seen->insert(ind).second) return;
    if (up) {
      for (std::uint32_t i = 1; i <= Ind_GetParentsCount(file, ind); ++i) {
        Walk(file, Ind_GetFatherIn(file, ind, 0, i), up, seen);
        Walk(file, Ind_GetMotherIn(file, ind, 0, i), up, seen);
      }
    } else {
      for (std::uint32_t i = 1; i <= Ind_GetMarriageCount(file, ind); ++i) {
        const std::uint32_t m = Ind_GetMarriage(file, ind, i);
        for (std::uint32_t c = 1; c <= Mrg_GetChildCount(file, m); ++c) {
          Walk(file, Mrg_GetChild(file, m, c), up, seen);
        }
      }
    }
  }
  // What the clipboard file holds: each person's name with birth year, its marriages (as the
  // names of the spouses), and the name of the individual it names as selected.
  struct Content {
    std::multiset<std::string> people;
    std::multiset<std::string> couples;
    std::multiset<std::string> sources;  // "person: title" for each cited source
    std::set<std::string> titles;        // every master source the file holds
    std::string selected;
  };
  static std::string title_of(FamilyFile* file, std::uint32_t source) {
    char title[256] = {};
    MasterSource_GetTitle(file, source, title, sizeof(title));
    return title;
  }
  static void AddCitations(FamilyFile* file, std::uint32_t n, Content* c) {
    const std::uint32_t count = Citation_CountInd(file, n, IND_SOURCE_0, 0, kCitationListGeneral);
    for (std::uint32_t i = 1; i <= count; ++i) {
      std::uint32_t source = 0;
      Citation_GetNthInd(file, n, IND_SOURCE_0, i, &source, nullptr, nullptr, nullptr, nullptr, 0,
                         nullptr, kCitationListGeneral);
      c->sources.insert(name_of(file, n) + ": " + title_of(file, source));
      c->titles.insert(title_of(file, source));
    }
  }
  static Content Read(FamilyFile* file) {
    Content c;
    for (std::uint32_t n = 1; n < Ind_Limit(file); ++n) {
      if (!Ind_IsLive(file, n)) continue;
      c.people.insert(name_of(file, n) + " " + year(file, n));
      AddCitations(file, n, &c);
      for (std::uint32_t i = 1; i <= Ind_GetMarriageCount(file, n); ++i) {
        const std::uint32_t m = Ind_GetMarriage(file, n, i);
        if (Mrg_GetHusband(file, m) == n && Mrg_GetWife(file, m) != 0) {
          c.couples.insert(name_of(file, n) + "+" + name_of(file, Mrg_GetWife(file, m)));
        }
      }
    }
    // The file's own list of sources, which must hold only what the copied people cite.
    c.titles.clear();
    for (std::uint32_t i = 0; i < MasterSource_Count(file); ++i) {
      c.titles.insert(title_of(file, MasterSource_At(file, i)));
    }
    const std::uint32_t selected =
        Style_GetValue(file, Style_GetSet(file, kStyleSetCurrent), 0, 0, kStyleKeyViewIndividual);
    if (selected != 0) c.selected = name_of(file, selected);
    return c;
  }
  static Content Expected(FamilyFile* file, const std::set<std::uint32_t>& ids,
                          std::uint32_t selected) {
    Content c;
    for (std::uint32_t n : ids) {
      c.people.insert(name_of(file, n) + " " + year(file, n));
      AddCitations(file, n, &c);
      for (std::uint32_t i = 1; i <= Ind_GetMarriageCount(file, n); ++i) {
        const std::uint32_t m = Ind_GetMarriage(file, n, i);
        const std::uint32_t wife = Mrg_GetWife(file, m);
        if (Mrg_GetHusband(file, m) == n && ids.count(wife) != 0) {
          c.couples.insert(name_of(file, n) + "+" + name_of(file, wife));
        }
      }
    }
    c.selected = name_of(file, selected);
    return c;
  }
  Content ReadClipboard() {
    FamilyFile* clip = DB_OpenPath(ProgFile_Path().c_str(), nullptr);
    EXPECT_NE(clip, nullptr);
    if (clip == nullptr) return {};
    Content c = Read(clip);
    DB_Close(clip);
    return c;
  }
};

TEST_F(CopyPasteTest, CopiesWithAncestorsOrDescendantsHoldExactlyTheLineAndNameTheSelected) {
  const std::string path = Path("Tree.gvx");
  MakeTree(path);
  OpenFile(path);
  FamilyFile* file = State().current.file;
  ShowView(3);
  // Someone in the middle of the tree, and the first ancestors.
  for (std::uint32_t selected : {std::uint32_t{20}, std::uint32_t{35}, std::uint32_t{2}}) {
    for (bool up : {true, false}) {
      view_answers_[kMsgViewSelectedInd] = selected;
      ASSERT_TRUE(Choose(up ? 673 : 674));
      std::set<std::uint32_t> line;
      Walk(file, selected, up, &line);
      const Content want = Expected(file, line, selected);
      const Content got = ReadClipboard();
      EXPECT_EQ(got.people, want.people) << selected << (up ? " up" : " down");
      EXPECT_EQ(got.couples, want.couples) << selected << (up ? " up" : " down");
      EXPECT_EQ(got.sources, want.sources) << selected << (up ? " up" : " down");
      EXPECT_EQ(got.titles, want.titles) << selected << (up ? " up" : " down");
      EXPECT_EQ(got.selected, want.selected) << selected << (up ? " up" : " down");
    }
  }
  // No stray half-made file is left beside the clipboard.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(ProgFile_Path()).parent_path())) {
    files += entry.path().filename().string().find("new-") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(files, 0);
}

// The copy fails at each storage step in turn: the clipboard holds either the old copy or the
// new one, whole, and never anything else; no half-made file stays.
TEST_F(CopyPasteTest, ACopyFailingAtAnyStepKeepsThePreviousClipboard) {
  const std::string path = Path("Few.gvx");
  MakeFile(path, 6, 2);
  OpenFile(path);
  FamilyFile* file = State().current.file;
  view_answers_[kMsgViewSelectedInd] = 1;
  ASSERT_TRUE(Choose(671));
  const Content old = ReadClipboard();
  ASSERT_EQ(old.people.size(), 1u);
  gvx::storage::FaultFileSystem faults(gvx::storage::PosixFileSystem());
  view_answers_[kMsgViewSelectedInd] = 3;
  bool succeeded = false;
  for (int n = 1; n < 400 && !succeeded; ++n) {
    DB_SetFileSystem(&faults);
    faults.ResetCounts();
    faults.FailOperation(n);
    boxes_.clear();
    Command(671);
    const bool failed = !boxes_.empty() || ErrorGet() != 0;
    ErrorClear();
    faults.FailOperation(0);
    DB_SetFileSystem(nullptr);
    const Content now = ReadClipboard();
    if (!failed) {
      succeeded = true;
      EXPECT_EQ(now.selected, name_of(file, 3)) << "step " << n;
    } else {
      EXPECT_EQ(now.people, old.people) << "step " << n;
      EXPECT_EQ(now.selected, old.selected) << "step " << n;
    }
    for (const auto& entry : fs::directory_iterator(dir_)) {
      EXPECT_EQ(entry.path().filename().string().find("new-"), std::string::npos)
          << "step " << n << ": " << entry.path();
    }
  }
  EXPECT_TRUE(succeeded);
}

TEST_F(CopyPasteTest, PasteAsksWhatFitsAndMergesOnlyOnYes) {
  const std::string path = Path("Paste.gvx");
  MakeFile(path, 6, 2);
  OpenFile(path);
  // One individual on the clipboard (copied from the Family Page), and several (a chart's all).
  const struct {
    bool several;
    std::uint32_t target;  // 0: none selected, the Family Page makes one
    std::vector<int> answers;
    std::vector<unsigned> said;
    bool merged;
  } cases[] = {
      {false, 4, {IDYES}, {6750}, true},
      {false, 4, {IDNO, IDYES}, {6750, 6751, 6753}, false},
      {false, 4, {IDNO, IDNO}, {6750, 6751, 6752}, false},
      {false, 0, {IDYES}, {6747}, true},
      {false, 0, {IDNO}, {6747}, false},
      {true, 4, {IDYES}, {6749}, true},
      {true, 4, {IDNO, IDNO}, {6749, 6751, 6752}, false},
      {true, 0, {IDYES}, {6748}, true},
      {true, 0, {IDNO}, {6748}, false},
  };
  on_message_ = [](HWND, UINT message, WPARAM wparam, LPARAM) {
    if (message != kMsgViewMarkShown) return;
    for (std::uint32_t ind : {1u, 2u, 3u}) Ind_SetFlag(Frame_GetFile(GlobalWnd()), ind, wparam, 1);
  };
  bool first = true;
  for (const auto& c : cases) {
    const std::string label = std::to_string(c.several) + "/" + std::to_string(c.target) + "/" +
                              std::to_string(c.answers.size());
    ShowView(2);
    view_answers_[kMsgViewSelectedInd] = 1;
    ASSERT_TRUE(Choose(c.several ? 672 : 671)) << label;
    view_answers_[kMsgViewSelectedInd] = c.target;
    view_answers_[kMsgViewFamPageInd] = 1;
    view_answers_[kMsgViewCreateInFocus] = 6;
    boxes_.clear();
    answers_.clear();
    // The first paste of the run offers a backup (No) and asks to go on (Yes).
    if (first) answers_ = {IDNO, IDYES};
    for (int a : c.answers) answers_.push_back(a);
    merges = 0;
    ASSERT_TRUE(Choose(675)) << label;
    std::vector<std::string> said = boxes_;
    if (first) {
      ASSERT_GE(said.size(), 2u) << label;
      EXPECT_TRUE(Says(said[0], 6746)) << said[0];
      EXPECT_TRUE(Says(said[1], 16217)) << said[1];
      said.erase(said.begin(), said.begin() + 2);
      first = false;
    }
    ASSERT_EQ(said.size(), c.said.size()) << label;
    for (std::size_t i = 0; i < said.size(); ++i) {
      EXPECT_TRUE(Says(said[i], c.said[i])) << label << ": " << said[i];
    }
    EXPECT_EQ(merges, c.merged ? 1 : 0) << label;
    // The file as it was before the paste is kept beside it, for Edit > Restore.
    EXPECT_EQ(FamCopy_Exists(path.c_str(), kFamCopyPaste), c.merged) << label;
    FamCopy_Delete(path.c_str(), kFamCopyPaste);
    if (c.merged) {
      EXPECT_EQ(merged_to, c.target != 0 ? c.target : 6u) << label;
    }
  }
  on_message_ = nullptr;
}

TEST_F(CopyPasteTest, AnEmptyClipboardPastesNothingAndSaysNothing) {
  const std::string path = Path("Empty.gvx");
  MakeFile(path, 3);
  OpenFile(path);
  view_answers_[kMsgViewSelectedInd] = 1;
  view_answers_[kMsgViewFamPageInd] = 1;
  // No clipboard file: Paste is greyed and the command itself does nothing.
  EXPECT_FALSE(Choose(675));
  Command(675);
  EXPECT_TRUE(boxes_.empty());
  // A clipboard file that names no one.
  ASSERT_TRUE(Choose(671));
  FamilyFile* clip = DB_OpenPath(ProgFile_Path().c_str(), nullptr);
  ASSERT_NE(clip, nullptr);
  Style_SetValue(clip, Style_GetSet(clip, kStyleSetCurrent), 0, 0, kStyleKeyViewIndividual, 0, 0);
  DB_Close(clip);
  boxes_.clear();
  ASSERT_TRUE(Choose(675));
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(merges, 0);
}

// Closing the only running copy takes away the clipboard of individuals it copied to, and only
// that one: a file of the same name in the user's folder is not the clipboard this run used.
TEST_F(CopyPasteTest, ClosingTheOnlyRunningCopyDeletesTheClipboardItUsed) {
  const std::string path = Path("Few.gvx");
  MakeFile(path, 6, 2);
  OpenFile(path);
  view_answers_[kMsgViewSelectedInd] = 1;
  ASSERT_TRUE(Choose(671));
  ASSERT_TRUE(fs::exists(ProgFile_Path()));
  ASSERT_TRUE(ProgFile_IsUnlocked());
  const fs::path other = fs::path(config_folder()) / String_Load(6745);
  ASSERT_NE(other, fs::path(ProgFile_Path()));
  fs::create_directories(other.parent_path());
  const bool had_other = fs::exists(other);
  if (!had_other) std::ofstream(other) << "not this run's clipboard";
  Frame_CloseFile(frame_, false);
  DestroyWindow(frame_);
  EXPECT_FALSE(fs::exists(ProgFile_Path()));
  EXPECT_TRUE(fs::exists(other));
  if (!had_other) fs::remove(other);
}

}  // namespace
