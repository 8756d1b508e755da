// Cancel in the progress box while a sheet is built, on the program's own templates with a main
// window and the manual clock: the build ends with the silent error 101 and keeps no items and
// no pages, and the next build runs as if nothing had happened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/fgs/sheet/fgs_sheet.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/keywords.h"
#include "app/records/tests/support/data_layer.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/draw/font_table.h"
#include "platform/win/dialog.h"
#include "platform/win/tests/support/canvas.h"
#include "platform/win/timer.h"
#include "wrapper/g32.h"
#include "wrapper/locale.h"
#include "wrapper/tests/support/program_fixture.h"
#include "wrapper/wait_box.h"

namespace {

namespace fs = std::filesystem;

class FgsCancel : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    StartDataLayer();
    FldValue_RegisterCallbacks();
    Locale_Initialize();
    Fact_LoadNames();
    Fact_InitBuffers();
    FieldText_InitModule();
    Draw_Init();
    const char* home = std::getenv("GENVORA_HOME");
    const fs::path dir = (home != nullptr ? fs::path(home) : fs::temp_directory_path()) / "fgs";
    fs::create_directories(dir);
    fs::remove(dir / "cancel.gvx");
    file_ = DB_CreateDefault((dir / "cancel.gvx").string().c_str());
    ASSERT_NE(file_, nullptr);
    // A couple with sixty children: many items and several pages.
    const std::uint32_t husband = Named("Adam Long", kSexMale);
    const std::uint32_t wife = Named("Beth Long", kSexFemale);
    const std::uint32_t family = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, husband, family, 1, 1);
    Fam_AttachSpouse(file_, wife, family, 0, 1);
    for (int c = 0; c < 60; ++c) {
      Mrg_InsertChild(file_, family, kParentLinkNatural, Named("Child Long", kSexMale), 0, 0);
    }
    doc_.file = file_;
    doc_.current_ind = husband;
    doc_.current_mrg = family;
    FGSheet_Init(&sheet_, &doc_, kFgsSheet);
    sheet_.head.styleSet = Style_NewSet(file_, 0);
    sheet_.head.bodyWidth = 19200;
    sheet_.head.bodyHeight = 24000;
    Style_SetValue(file_, sheet_.head.styleSet, 0, 0, StyleKey_Make(0, 1), FGS_FGS_PAGE, 0);
    LOGFONT lf{};
    lf.lfHeight = -333;
    lf.lfWeight = 400;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
    const auto font = static_cast<std::uint16_t>(Font_Register(&lf));
    View_GetItem(&sheet_.head, 0)->Font = font;
    View_GetItem(&sheet_.head, kItemTitleCount)->Font = font;
    canvas_ = std::make_unique<Canvas>(100, 100);
    device_ = G32_AllocateDC(canvas_->dc());
    G32_SetMapMode(device_, MM_ANISOTROPIC);
    G32_SetWindowExtEx(device_, 2400, 2400, nullptr);
    G32_SetViewportExtEx(device_, 96, 96, nullptr);
    DrawCtx_Begin(&ctx_, device_, device_, 1, nullptr, 0);
    WaitBox_InitStruct(&info_, &main_);
    ASSERT_NE(WaitBox_Create(&info_, main_), nullptr);
  }
  void TearDown() override {
    WaitBox_Forget(&info_);
    FGSheet_Free(&sheet_);
    DrawCtx_End(&ctx_);
    G32_FreeDC(device_);
    canvas_.reset();
    Draw_Term();
    Fact_FreeNames();
    Fact_FreeBuffers();
    Locale_Uninitialize();
    if (file_ != nullptr) DB_Close(file_);
    ProgramTest::TearDown();
  }

  std::uint32_t Named(const char* name, int sex) {
    const std::uint32_t id = Fam_NewIndividual(file_, sex);
    StoredName stored;
    Name_Parse(&stored, name);
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    return id;
  }

  FamilyFile* file_ = nullptr;
  FrameDoc doc_{};
  FgsView sheet_{};
  std::unique_ptr<Canvas> canvas_;
  G32Device* device_ = nullptr;
  DrawCtx ctx_{};
  WaitBoxInfo info_{};
};

TEST_F(FgsCancel, CancelEndsTheBuildWith101AndKeepsNothing) {
  // A first build, to know what a whole one makes.
  FGSheet_Build(&sheet_, &ctx_);
  const std::uint32_t items = sheet_.itemCount;
  const std::uint32_t pages = sheet_.pageCount;
  ASSERT_GT(items, 60u);
  ASSERT_GT(pages, 1u);
  // The user has pressed Cancel and answers Yes to the question at the next step.
  answers_ = {IDYES};
  WaitBox_Begin();
  info_.cancelled = 1;
  tick_count_advance(2000);
  const ErrorCode code = Raised([&] { FGSheet_Build(&sheet_, &ctx_); });
  if (WaitBox_ActiveRanges() > 0) WaitBox_End();
  EXPECT_EQ(code, kErrCancelled);
  ErrorClear();
  EXPECT_EQ(sheet_.itemCount, 0u);
  EXPECT_EQ(sheet_.pageCount, 0u);
  EXPECT_EQ(ErrorNumJmpBuffers(), 0);
  // The next build makes the whole sheet again.
  FGSheet_Build(&sheet_, &ctx_);
  EXPECT_EQ(sheet_.itemCount, items);
  EXPECT_EQ(sheet_.pageCount, pages);
}

}  // namespace
