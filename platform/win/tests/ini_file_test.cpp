#include "platform/win/ini_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/win/folders.h"
#include "platform/win/tests/support/test_home.h"

namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_home();
    ensure_config_folder();
    path_ = config_folder() + "/test.ini";
    fs::remove(path_);
  }
  void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string contents() {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string get(const char* section, const char* key, const char* def = "dflt") {
    char buffer[256];
    GetPrivateProfileString(section, key, def, buffer, sizeof buffer, path_.c_str());
    return buffer;
  }
  std::string path_;
};

TEST_F(IniFileTest, ReadingFindsKeysWithoutRegardToCase) {
  write(
      "; comment\r\n[Options]\r\n  Font = Times New Roman  \r\nQuoted=\"  x  \"\r\n"
      "Empty=\r\nnot a key\r\n[Other]\r\nFont=Arial\r\n[options]\r\nFont=second\r\n");
  EXPECT_EQ(get("OPTIONS", "font"), "Times New Roman");
  EXPECT_EQ(get("Options", "Quoted"), "  x  ");
  EXPECT_EQ(get("Options", "Empty"), "");
  EXPECT_EQ(get("Other", "Font"), "Arial");
  EXPECT_EQ(get("Options", "Missing"), "dflt");
  EXPECT_EQ(get("Options", "Missing", "a b  "), "a b");  // trailing blanks of the default go
  EXPECT_EQ(get("Options", "Missing", nullptr), "");
  EXPECT_EQ(get("Nowhere", "Font"), "dflt");

  char small[5];
  EXPECT_EQ(GetPrivateProfileString("Options", "Font", "", small, sizeof small, path_.c_str()), 4u);
  EXPECT_STREQ(small, "Time");

  char list[64];
  const DWORD n = GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, path_.c_str());
  EXPECT_EQ(std::string(list, n), std::string("Options\0Other\0options\0", 22));
  const DWORD k = GetPrivateProfileString("Options", nullptr, "", list, sizeof list, path_.c_str());
  EXPECT_EQ(std::string(list, k), std::string("Font\0Quoted\0Empty\0", 18));
  EXPECT_EQ(GetPrivateProfileString("Options", nullptr, "", list, 8, path_.c_str()), 6u);
  EXPECT_EQ(std::string(list, 8), std::string("Font\0Q\0\0", 8));
}

// Reads keep the parsed file while it is unchanged; every change behind the reader's back is
// seen at the next read: another program writing the file in place with the same size, one
// replacing it, the file removed, and this program's own writes.
TEST_F(IniFileTest, ReadsSeeEveryChangeToTheFile) {
  write("[A]\nk=1\n");
  // A file is kept once it is some clock ticks old.
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(get("A", "k"), "1");
  EXPECT_EQ(get("A", "k"), "1");
  {
    std::fstream in_place(path_, std::ios::in | std::ios::out | std::ios::binary);
    in_place.seekp(6);
    in_place << '2';
  }
  EXPECT_EQ(get("A", "k"), "2") << "written in place, same size";
  const std::string other = path_ + ".new";
  std::ofstream(other, std::ios::binary) << "[A]\nk=3\n";
  fs::rename(other, path_);
  EXPECT_EQ(get("A", "k"), "3") << "replaced by another file";
  fs::remove(path_);
  EXPECT_EQ(get("A", "k"), "dflt") << "removed";
  EXPECT_TRUE(WritePrivateProfileString("A", "k", "4", path_.c_str()));
  EXPECT_EQ(get("A", "k"), "4");
  EXPECT_EQ(GetPrivateProfileInt("A", "k", 0, path_.c_str()), 4u);
  EXPECT_TRUE(WritePrivateProfileString("A", "k", "5", path_.c_str()));
  EXPECT_EQ(GetPrivateProfileInt("A", "k", 0, path_.c_str()), 5u);
}

TEST_F(IniFileTest, NumbersReadTheirLeadingDigits) {
  write("[N]\na=12abc\nb=-5\nc=\nd=x\ne=+7\n");
  const struct {
    const char* key;
    UINT value;
  } cases[] = {{"a", 12}, {"b", static_cast<UINT>(-5)}, {"c", 99}, {"d", 0}, {"e", 7}, {"z", 99}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetPrivateProfileInt("N", c.key, 99, path_.c_str()), c.value) << c.key;
  }
}

TEST_F(IniFileTest, WritingKeepsTheRestOfTheFile) {
  write("; settings\n[A]\nx=1\n\n[B]\ny=2\n");
  EXPECT_TRUE(WritePrivateProfileString("a", "X", "10", path_.c_str()));  // replaces, keeps "x"
  EXPECT_TRUE(WritePrivateProfileString("A", "z", "3", path_.c_str()));   // after the last key
  EXPECT_TRUE(WritePrivateProfileString("C", "w", "4", path_.c_str()));   // a new section
  EXPECT_EQ(contents(), "; settings\n[A]\nx=10\nz=3\n\n[B]\ny=2\n\n[C]\nw=4\n");

  EXPECT_TRUE(WritePrivateProfileString("A", "x", nullptr, path_.c_str()));  // null value: key
  EXPECT_TRUE(
      WritePrivateProfileString("B", nullptr, nullptr, path_.c_str()));      // null key: section
  EXPECT_TRUE(WritePrivateProfileString("B", "q", nullptr, path_.c_str()));  // nothing to delete
  EXPECT_EQ(contents(), "; settings\n[A]\nz=3\n\n[C]\nw=4\n");
  EXPECT_EQ(get("B", "y"), "dflt");
  EXPECT_TRUE(fs::directory_iterator(config_folder()) != fs::directory_iterator());
  for (const auto& entry : fs::directory_iterator(config_folder())) {
    EXPECT_EQ(entry.path().string().find(".new"), std::string::npos);  // no temporary left
  }
}

TEST_F(IniFileTest, ValuesCannotAddLinesOfTheirOwn) {
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "x\n[Evil]\nk=1", path_.c_str()));
  EXPECT_FALSE(WritePrivateProfileString("A", "k=v", "x", path_.c_str()));
  EXPECT_FALSE(WritePrivateProfileString("A]x", "k", "x", path_.c_str()));
  EXPECT_FALSE(WritePrivateProfileString("A", "[k", "x", path_.c_str()));
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, SectionsAreReplacedWhole) {
  write("[A]\nold=1\nold2=2\n\n[B]\nb=1\n");
  EXPECT_TRUE(WritePrivateProfileSection("A", "n1=x\0n2=y\0", path_.c_str()));
  EXPECT_TRUE(WritePrivateProfileSection("New", "k=v\0", path_.c_str()));
  EXPECT_EQ(contents(), "[A]\nn1=x\nn2=y\n\n[B]\nb=1\n\n[New]\nk=v\n");
  char block[64];
  const DWORD n = GetPrivateProfileSection("A", block, sizeof block, path_.c_str());
  EXPECT_EQ(std::string(block, n), std::string("n1=x\0n2=y\0", 10));
}

TEST_F(IniFileTest, TheIntlSectionAnswersTheLocale) {
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  char text[16];
  GetProfileString("intl", "sDecimal", ".", text, sizeof text);
  EXPECT_STREQ(text, ",");
  ::setenv("LC_ALL", "en_GB.UTF-8", 1);
  GetProfileString("Intl", "SDECIMAL", ",", text, sizeof text);
  EXPECT_STREQ(text, ".");
  EXPECT_EQ(GetProfileInt("intl", "iDate", 9), 1u);
  ::unsetenv("LC_ALL");
  GetProfileString("windows", "device", "none", text, sizeof text);
  EXPECT_STREQ(text, "none");
}

}  // namespace
