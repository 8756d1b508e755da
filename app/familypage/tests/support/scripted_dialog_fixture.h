// What the tests of the Family Page's dialogs share (the Individual Facts Card's bridge, the
// relation dialogs): the wrapper and the data layer started as gvx starts them, a new family file
// in a folder of the test's own, people named in it, and a user whose steps run one after another
// from the main window's queue while a dialog's loop waits.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "wrapper/tests/support/program_fixture.h"

class ScriptedDialogTest : public ProgramTest {
 protected:
  // The test's folder (under the temporary one, with the process id) and its file's name.
  ScriptedDialogTest(std::string folder, std::string file)
      : folder_(std::move(folder)), file_name_(std::move(file)) {}

  void SetUp() override {
    ProgramTest::SetUp();
    StartDataLayer();
    dir_ = std::filesystem::path(::testing::TempDir()) / (folder_ + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    const std::string path = (dir_ / file_name_).string();
    std::filesystem::remove(path);
    file_ = DB_CreateDefault(path.c_str());
    ASSERT_NE(file_, nullptr);
    set_message_handler([this](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (w != main_ || m != kScriptStep) return std::nullopt;
      if (next_ < steps_.size()) {
        const auto step = steps_[next_++];
        step();
        PostMessage(main_, kScriptStep, 0, 0);
      }
      return 0;
    });
  }
  void TearDown() override {
    set_message_handler(nullptr);
    DB_Close(file_);
    std::filesystem::remove_all(dir_);
    ProgramTest::TearDown();
  }

  std::uint32_t Person(const char* given, const char* surname, int sex) {
    const std::uint32_t id = Fam_NewIndividual(file_, sex);
    unsigned char name[106] = {};
    FamilyGen_StoredName(given, nullptr, surname, name);
    Ind_SetName(file_, id, IND_NAME, name);
    return id;
  }
  // Steps run from inside the dialogs' loops, one a turn of the main window's queue.
  void Script(std::vector<std::function<void()>> steps) {
    Pump();
    steps_ = std::move(steps);
    next_ = 0;
    PostMessage(main_, kScriptStep, 0, 0);
  }

  std::filesystem::path dir_;
  FamilyFile* file_ = nullptr;

 private:
  static constexpr UINT kScriptStep = WM_USER + 92;
  std::string folder_;
  std::string file_name_;
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
};
