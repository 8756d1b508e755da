/*
 * Checks the byte layout of a packed string list and what happens when it is full. A list is one
 * block: a 16-bit mark, a 16-bit count of the bytes used, then the texts one after another, each
 * with its NUL. The first text added creates the block, and trimming it with Strings_SetSize
 * closes it to further texts.
 */
#include "wrapper/packed_string_list.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/le_bytes.h"
#include "platform/win/message_box.h"
#include "wrapper/string_res.h"

namespace {

unsigned u16_at(const void* list, int offset) {
  return Le_Get16(static_cast<const unsigned char*>(list), offset);
}

class PackedStringListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_message_box_answerer(
        [](HWND, LPCSTR, LPCSTR, UINT type) { return message_box_cancel_answer(type); });
  }
  void TearDown() override {
    Strings_Free(&list_);
    String_Uninitialize();
    set_message_box_answerer(nullptr);
    ErrorClear();
  }
  PackedStringList* list_ = nullptr;
};

TEST_F(PackedStringListTest, TextsFollowTheHeaderInOrder) {
  String_Initialize();
  const char* first = Strings_AllocText(&list_, "abc");
  ASSERT_NE(list_, nullptr);
  EXPECT_EQ(u16_at(list_, 0), 0x5453u);
  // 4 header bytes plus "abc" and its NUL make 8.
  EXPECT_EQ(u16_at(list_, 2), 8u);
  EXPECT_EQ(first, static_cast<char*>(list_) + 4);

  const char* second = Strings_AllocId(&list_, 10512);
  EXPECT_STREQ(second, "The file cannot be found.");
  EXPECT_EQ(second, first + 4);
  EXPECT_EQ(u16_at(list_, 2), 8u + 26u);
  EXPECT_STREQ(first, "abc");  // earlier addresses stay valid

  // Trimming may move the block, so the text is looked up again from the returned address.
  list_ = Strings_SetSize(list_);
  EXPECT_STREQ(static_cast<char*>(list_) + 4, "abc");
  Strings_Free(&list_);
  EXPECT_EQ(list_, nullptr);
}

TEST_F(PackedStringListTest, AFullListRaises407InsteadOfOverrunning) {
  const std::string chunk(999, 'x');  // 1,000 bytes with the NUL
  for (int i = 0; i < 65; ++i) Strings_AllocText(&list_, chunk.c_str());
  // 4 + 65 * 1000 = 65004. The rest is 530 characters and a NUL, which brings the count to 65535,
  // the most that 16 bits can hold.
  EXPECT_EQ(u16_at(list_, 2), 65004u);
  const std::string rest(65535 - 65004 - 1, 'y');
  Strings_AllocText(&list_, rest.c_str());  // fills the block exactly
  EXPECT_EQ(u16_at(list_, 2), 65535u);

  ErrorFrame frame;
  // Even an empty text needs one byte for its NUL.
  EXPECT_EQ(frame.Run([&] { Strings_AllocText(&list_, ""); }), kErrStringList);
  EXPECT_EQ(u16_at(list_, 2), 65535u);
  ErrorClear();

  // After trimming, the list takes nothing more.
  Strings_Free(&list_);
  Strings_AllocText(&list_, "abc");
  list_ = Strings_SetSize(list_);
  ErrorFrame again;
  EXPECT_EQ(again.Run([&] { Strings_AllocText(&list_, std::string(100, 'z').c_str()); }),
            kErrStringList);
}

}  // namespace
