// What the INDEX stage's tests share: a volume's folders (Done, BooksTxtLog, 40Cd, 50FILES) set
// in GVX.INI, its contents and index record files written with the production line's own
// writers, the processed family files, message boxes answered and recorded, and the stage run
// through its CD number dialog as the operator runs it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/production/stage/zkr_index.h"
#include "app/production/stage/zkr_stage.h"
#include "app/production/tests/support/volume_test.h"
#include "app/production/zkr_cd_dialogs.h"
#include "app/production/zkr_contents.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_index_record.h"
#include "app/production/zkr_strings.h"
#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/textviewer/text_viewer.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/message_box.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"

class IndexStageTest : public VolumeTest {
 protected:
  void SetUp() override {
    VolumeTest::SetUp();
    // The layers a stage program starts.
    ASSERT_TRUE(Zkr_StartStage());
    done_ = folder_ + "/Done/";
    books_ = folder_ + "/Books/";
    cd40_ = folder_ + "/40Cd/";
    files50_ = folder_ + "/50/";
    for (const std::string& f : {done_, books_, cd40_, files50_}) {
      std::filesystem::create_directories(f);
    }
    Ini_PutString("Directories", "Done", done_.c_str());
    Ini_PutString("Directories", "BooksTxtLog", books_.c_str());
    Ini_PutString("Directories", "40Cd", cd40_.c_str());
    Ini_PutString("Directories", "50FILES", files50_.c_str());
    zkr_folders_reset();
    viewer_opened = 0;
    TextViewer_SetOpenedHook([](const TextViewerRecord&) { ++viewer_opened; });
    set_message_box_answerer([this](HWND owner, LPCSTR text, LPCSTR, UINT type) {
      boxes_.push_back(text);
      if (on_box_) {
        const int answer = on_box_(owner, text);
        if (answer != 0) return answer;
      }
      const UINT kind = type & MB_TYPEMASK;
      return kind == MB_YESNO || kind == MB_YESNOCANCEL ? IDYES : IDOK;
    });
  }
  void TearDown() override {
    TextViewer_SetOpenedHook(nullptr);
    set_message_box_answerer(nullptr);
    zkr_index_set_exclusion_pause(-1);
    for (const char* key : {"Done", "BooksTxtLog", "40Cd", "50FILES"}) {
      Ini_PutString("Directories", key, nullptr);
    }
    zkr_folders_reset();
    Zkr_EndStage();
    VolumeTest::TearDown();
  }

  static ContentsRecord Tree(std::int32_t submission, const char* title, std::uint32_t books = 0) {
    ContentsRecord r;
    r.submission = submission;
    std::snprintf(r.title, sizeof r.title, "%s", title);
    r.individuals = 1;
    r.books = books;
    for (std::uint16_t& y : r.early_years) y = kContentsNoYear;
    return r;
  }
  // A new individual of file_ with a name, an exact birth year and a place of birth.
  std::uint32_t NewPerson(const std::string& name, int born) {
    const std::uint32_t id = Fam_NewIndividual(file_, kSexUnknown);
    StoredName stored{};
    Name_Parse(&stored, name.c_str());
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    const PackedDate d = DateSet(static_cast<std::uint16_t>(born), 0, 0, kDateExact);
    Ind_SetFactDate(file_, id, IND_DATE_0, date_low(d), date_high(d));
    Ind_SetFactLine(file_, id, IND_LINE_0, u"Springfield, Illinois");
    return id;
  }
  static IndexRecord Person(std::int32_t submission, const char* surname, const char* given,
                            std::uint32_t individual) {
    IndexRecord r;
    r.first_word = static_cast<std::uint32_t>(submission);
    r.individual = individual;
    std::snprintf(r.name1, sizeof r.name1, "%s", surname);
    std::snprintf(r.name2, sizeof r.name2, "%s", given);
    return r;
  }
  void WriteVolume(unsigned volume, const std::vector<ContentsRecord>& trees,
                   const std::vector<IndexRecord>& people) {
    char path[kZkrVolumePathSize];
    ContentsFile contents;
    ContentsFile_Path(path, done_.c_str(), volume);
    ASSERT_EQ(ContentsFile_Create(&contents, path, nullptr), kZkrNone);
    for (const ContentsRecord& t : trees) ASSERT_EQ(ContentsFile_Add(&contents, t), kZkrNone);
    ASSERT_EQ(ContentsFile_Flush(&contents, nullptr), kZkrNone);
    ContentsFile_Close(&contents);
    IndexFile index;
    IndexFile_Path(path, done_.c_str(), volume);
    ASSERT_EQ(IndexFile_Create(&index, path, nullptr), kZkrNone);
    ASSERT_EQ(IndexFile_Reserve(&index, static_cast<std::uint32_t>(people.size())), kZkrNone);
    for (const IndexRecord& p : people) ASSERT_EQ(IndexFile_Add(&index, p), kZkrNone);
    ASSERT_EQ(IndexFile_Flush(&index, nullptr), kZkrNone);
    IndexFile_Close(&index);
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Stem(std::int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%08d", n);
    return text;
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  // The operator's run: the volume typed into the CD number dialog and Start pressed; then
  // `after` answers the dialogs that follow (the problem log's viewer).
  int RunStage(std::uint16_t options, unsigned volume,
               std::deque<std::function<void()>> after = {DialogScript::Nothing}) {
    std::deque<std::function<void()>> steps = std::move(after);
    steps.push_front([volume] {
      HWND dialog = GetActiveWindow();
      SetDlgItemText(dialog, kCdNumEdit, std::to_string(volume).c_str());
      DialogScript::PressOk();
    });
    DialogScript user(std::move(steps));
    return ZkrIndex_Stage(nullptr, options);
  }
  std::string Text(const std::string& name) const { return Bytes(done_ + name); }
  std::vector<std::string> DoneLines(const std::string& name) const { return Lines(done_ + name); }
  static std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  static std::string Column(const std::string& line, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) {
      at = line.find('\t', at);
      if (at == std::string::npos) return "<none>";
      ++at;
    }
    return line.substr(at, line.find('\t', at) - at);
  }

  inline static int viewer_opened = 0;
  std::string done_, books_, cd40_, files50_;
  std::vector<std::string> boxes_;
  std::function<int(HWND owner, const std::string& text)> on_box_;
};
