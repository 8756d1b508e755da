// The main frame as gvx has it after start-up, with family files of a given size and version
// and Kithseek reports whose header says when they were searched and how many individuals they
// saved, and what a dialog showed when the user saw it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "platform/le_bytes.h"
#include "platform/storage/storage.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/flex_text.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

constexpr std::int64_t kDay = 86400;

// What a dialog showed: its caption and the texts of the controls asked for.
struct SeenDialog {
  std::string caption;
  std::vector<std::string> texts;
};

inline SeenDialog SeeDialog(HWND dialog, const std::vector<int>& flex_texts) {
  SeenDialog seen;
  char caption[128] = {};
  GetWindowText(dialog, caption, sizeof caption);
  seen.caption = caption;
  for (int id : flex_texts) seen.texts.push_back(FlexText_GetText(GetDlgItem(dialog, id)));
  return seen;
}

class ReminderFixture : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    SetSwitch("KithseekReminder", true);
    SetSwitch("KithseekCustom", true);
  }
  void TearDown() override {
    CloseFile();
    SetSwitch("KithseekReminder", true);
    SetSwitch("KithseekCustom", true);
    FrameFixture::TearDown();
  }

  static void SetSwitch(const char* key, bool on) { Ini_PutBool("Preferences", key, on ? 1 : 0); }
  static bool Switch(const char* key) { return Ini_GetBool("Preferences", key, 1) != 0; }

  // A family file of `people` individuals, open outside the frame; a version below 36 stands
  // for a file an older version wrote (the version the open found).
  FamilyFile* OpenNew(const std::string& name, int people, int version = kCurrentVersion) {
    CloseFile();
    path_ = Path(name);
    std::filesystem::remove(path_);
    MakeFile(path_, people);
    int found = 0;
    file_ = DB_OpenPath(path_.c_str(), &found);
    EXPECT_NE(file_, nullptr);
    if (file_ != nullptr && version != kCurrentVersion) {
      Le_Put16(DB_Image(file_), kGdOpenedVersion.offset, static_cast<std::uint16_t>(version));
    }
    return file_;
  }
  void CloseFile() {
    if (file_ != nullptr) DB_Close(file_);
    file_ = nullptr;
  }

  // A report of the file: individuals 1 to `matched` with one match each, searched at
  // `searched` (0: never) and saving `saved` individuals.
  static void WriteReport(FamilyFile* file, std::int64_t searched, std::uint32_t saved,
                          std::uint32_t matched = 1) {
    TestTable volumes;
    TestVolumeTable(&volumes.t, TestVolumes(1));
    KsFile ks;
    KsFile_Construct(&ks);
    KsFile_Open(&ks, file, &volumes.t, 1, kKsOpenAll);
    for (std::uint32_t i = 1; i <= matched; ++i) KsFile_AddMatch(&ks, i, 1, 10, 0, 0, "Ann", "Roe");
    KsFile_SetHeader32(&ks, kKsHdrSearchTime, static_cast<std::uint32_t>(searched));
    KsFile_SetHeader32(&ks, kKsHdrSavedCount, saved);
    KsFile_SetHeader32(&ks, kKsHdrMethodSearchSize, 1);  // a CD search is recorded
    KsFile_Rewrite(&ks);
    KsFile_Close(&ks);
  }
  // A header field of the stored report, as the report reads it.
  static std::uint32_t StoredHeader(FamilyFile* file, std::uint32_t offset) {
    KsFile ks;
    KsFile_Construct(&ks);
    KsFile_Open(&ks, file, nullptr, 0, kKsOpenHeader);
    const std::uint32_t value = KsFile_Header32(&ks, offset);
    KsFile_Close(&ks);
    return value;
  }
  // The stored report's bytes; a u32 of it replaced.
  static std::string StreamBytes(FamilyFile* file) {
    std::string bytes;
    IStream* stream = Stream_Open(file, kKsStreamName);
    if (stream == nullptr) return bytes;
    char buffer[4096];
    ULONG got = 0;
    while (stream->Read(buffer, sizeof buffer, &got) == S_OK && got > 0) bytes.append(buffer, got);
    stream->Release();
    return bytes;
  }
  static void PatchStream(FamilyFile* file, std::uint32_t offset, std::uint32_t value) {
    IStream* stream = Stream_Open(file, kKsStreamName);
    ASSERT_NE(stream, nullptr);
    std::uint8_t word[4];
    Le_Put32(word, 0, value);
    ASSERT_EQ(stream->Seek(static_cast<LARGE_INTEGER>(offset), STREAM_SEEK_SET, nullptr), S_OK);
    ULONG put = 0;
    ASSERT_EQ(stream->Write(word, 4, &put), S_OK);
    stream->Release();
  }

  // A step of the user: the active dialog's caption and texts kept, then a button pressed.
  std::function<void()> Look(SeenDialog* seen, const std::vector<int>& texts, int press,
                             int check_first = 0) {
    return [seen, texts, press, check_first] {
      HWND dialog = GetActiveWindow();
      *seen = SeeDialog(dialog, texts);
      if (check_first != 0) SendDlgItemMessage(dialog, check_first, BM_CLICK, 0, 0);
      PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(press), 0);
    };
  }

  std::string path_;
  FamilyFile* file_ = nullptr;
};
