#include "wrapper/string_res.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "wrapper/error.h"

namespace {

// The string library is the build's pack; the test program carries gvx's own texts and the
// texts of strings.rc beside this test.
class StringResTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
      boxes_.push_back(text);
      return message_box_cancel_answer(type);
    });
    String_Initialize();
    ASSERT_NE(String_Library(), nullptr);
  }
  void TearDown() override {
    String_Uninitialize();
    set_message_box_answerer(nullptr);
    ErrorClear();
  }
  HINSTANCE program() { return GetModuleHandle(nullptr); }

  std::vector<std::string> boxes_;
};

TEST_F(StringResTest, TextsComeFromTheStringLibraryByTheirLow16Bits) {
  EXPECT_STREQ(String_Load(10512), "The file cannot be found.");
  EXPECT_STREQ(String_Load(10512 + 65536), "The file cannot be found.");
  EXPECT_STREQ(String_Load(10425), "A data resource of Genvora cannot be loaded.");
  EXPECT_STREQ(String_Load(93471), String_Load(93471 - 65536));
  EXPECT_STREQ(String_Load(21), "");  // no text (between the date words): empty, no error
  EXPECT_EQ(ErrorGet(), 0);

  char small[10];
  EXPECT_EQ(String_LoadBuffer(10512, small, sizeof small), 9);
  EXPECT_STREQ(small, "The file ");
}

TEST_F(StringResTest, TokensAreExpandedOnceLeftToRight) {
  const struct {
    unsigned id;
    const char* text;
  } cases[] = {
      {300, "Genvora"},
      {301, "Genvora\xae is here"},
      {302, "Version 11   SP2, edition Deluxe"},
      {303, "#B2, ## and #"},
      {309, "ends in #"},
  };
  for (const auto& c : cases) EXPECT_STREQ(String_InstLoad(program(), c.id), c.text) << c.id;

  // 128 application names do not fit: the text stops at 767 characters.
  EXPECT_EQ(std::strlen(String_InstLoad(program(), 308)), 767u);
  char buffer[12];
  EXPECT_EQ(String_ReplaceTokens(std::strcpy(buffer, "#A and #A"), sizeof buffer), 11);
  EXPECT_STREQ(buffer, "Genvora and");
}

TEST_F(StringResTest, AContinuedTextTakesInTheNextId) {
  EXPECT_STREQ(String_InstLoad(program(), 304), "Hello, world");
  // A text of the 0x01 alone has no character before it to drop.
  EXPECT_STREQ(String_InstLoad(program(), 306), "whole");
  // No room left for the continuation: the first part stays as it is.
  char buffer[12];
  String_InstLoad(program(), 304);
  EXPECT_EQ(String_LoadBuffer(65001, buffer, sizeof buffer), 0);  // an id no pack holds
}

TEST_F(StringResTest, WithoutTheLibraryEveryTextIsEmpty) {
  String_Uninitialize();
  EXPECT_EQ(String_Library(), nullptr);
  EXPECT_STREQ(String_Load(10512), "");
  EXPECT_STREQ(String_InstLoad(program(), 300), "");
  char buffer[8] = "junk";
  EXPECT_EQ(String_LoadBuffer(10512, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(StringResTest, AMissingLibraryRaises620) {
  String_Uninitialize();
  const std::string empty = std::filesystem::temp_directory_path() / "gvx_no_packs";
  std::filesystem::create_directories(empty);
  ::setenv("GENVORA_DATA", empty.c_str(), 1);
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([] { String_Initialize(); }), kErrStringLibrary);
  ::unsetenv("GENVORA_DATA");
  std::filesystem::remove_all(empty);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Cannot load GVXSTR32.DLL");
}

TEST_F(StringResTest, ErrorTextsComeFromTheLibraryOrTheProgram) {
  EXPECT_STREQ(Error_Text(512), "The file cannot be found.");
  EXPECT_STREQ(Error_Text(620), "Cannot load GVXSTR32.DLL");
  EXPECT_STREQ(Error_Text(623), "Cannot load RichEd32.DLL");
  Error_Initialize();
  const std::string fallback = Error_Text(201);
  EXPECT_EQ(fallback.rfind("There is not enough available memory", 0), 0u);
  // A code without a text shows the fallback text; so does every library text once the
  // library is gone, while the program's own texts stay.
  EXPECT_EQ(Error_Text(799), fallback);
  String_Uninitialize();
  EXPECT_EQ(Error_Text(512), fallback);
  EXPECT_STREQ(Error_Text(621), "Cannot load GVXBMP32.DLL");
}

TEST_F(StringResTest, RawDataLoadsOrRaises425) {
  DWORD size = 0;
  HGLOBAL handle = nullptr;
  const char* data = static_cast<const char*>(Resource_Load(program(), "TESTDATA", &size, &handle));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, size), std::string("raw\0", 4));
  EXPECT_NE(handle, nullptr);
  Resource_Delete(&size, &handle);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(handle, nullptr);

  // Retry is offered; Cancel unwinds with 425.
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([&] { Text_ResourceLoad("NOSUCHDATA", &size, &handle); }), kErrResourceLoad);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
