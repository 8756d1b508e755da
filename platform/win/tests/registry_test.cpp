/*
 * Exercises the registry calls against the registry.reg file in the test home's configuration
 * folder. The fixture removes that file before each test and closes the handles gathered in open_
 * afterwards. The tests follow values through a write and a read by a second handle, keys through
 * creation, listing and deletion, and a hand-written file with damaged lines through loading.
 */
#include "platform/win/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/folders.h"
#include "platform/win/tests/support/test_home.h"

namespace {

namespace fs = std::filesystem;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_home();
    // Runs after use_test_home, so that the folder is looked up with the test's home in place. A
    // file that does not exist is no error for fs::remove.
    fs::remove(config_folder() + "/registry.reg");
  }
  void TearDown() override {
    // Results are not checked, since open_ may hold the handle of a key the test has deleted, or
    // null when create failed.
    for (HKEY k : open_) RegCloseKey(k);
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
  // the test goes on with whatever handle came back.
  HKEY create(HKEY root, const char* path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &key, &disposition),
              ERROR_SUCCESS);
    open_.push_back(key);
    return key;
  }
  std::vector<HKEY> open_;
};

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytes) {
  HKEY key = create(HKEY_CURRENT_USER, "Software\\Genvora\\Test");
  const DWORD number = 0xDEADBEEF;
  const char text[] = "C:\\Program \"x\"=[1] 100%\ttab";
  // Holds every byte value from 0 to 255. The text and the odd name are full of quotes, brackets,
  // equals signs, percent signs and control characters, which the file must keep without taking
  // them for its own syntax.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  const std::string odd_name = "we\"ird=na[m]e%\n";
  ASSERT_EQ(RegSetValueEx(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_SUCCESS);
  // The size counts the terminator, and the query below must report the same size.
  ASSERT_EQ(RegSetValueEx(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, odd_name.c_str(), 0, REG_BINARY,
                          reinterpret_cast<const BYTE*>(bytes.data()), 256),
            ERROR_SUCCESS);
  // A null name addresses the key's default value, which RegQueryValue reads back further down.
  ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("dflt"), 5),
            ERROR_SUCCESS);

  // A new handle reads what the file holds.
  HKEY again = nullptr;
  // The path differs in case from the one created, as "number" does from "Number" below: lookups
  // ignore case.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\genvora\\test", 0, KEY_READ, &again),
            ERROR_SUCCESS);
  open_.push_back(again);
  DWORD type = 0;
  DWORD got = 0;
  DWORD size = sizeof got;
  EXPECT_EQ(RegQueryValueEx(again, "number", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(got, number);

  char buffer[300];
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueEx(again, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, sizeof text);
  EXPECT_STREQ(buffer, text);

  // Ten bytes cannot hold the value, so the call fails and reports the 256 it needs. As each query
  // overwrites `size`, it must be set again before the next one.
  size = 10;
  EXPECT_EQ(RegQueryValueEx(again, odd_name.c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 256u);
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueEx(again, odd_name.c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  // Compared by length, because the data begins with a zero byte.
  EXPECT_EQ(std::string(buffer, size), bytes);

  LONG length = sizeof buffer;
  EXPECT_EQ(RegQueryValue(HKEY_CURRENT_USER, "Software\\Genvora\\Test", buffer, &length),
            ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(RegQueryValueEx(again, "Nothing", nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
  // The key was opened for reading.
  EXPECT_EQ(RegSetValueEx(again, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, KeysAreCreatedListedAndDeleted) {
  // Creates A and B on the way to C. The next call finds A there and adds a second subkey to it.
  create(HKEY_LOCAL_MACHINE, "A\\B\\C");
  create(HKEY_LOCAL_MACHINE, "A\\b2");
  HKEY a = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "A", &a), ERROR_SUCCESS);
  open_.push_back(a);
  char name[16];
  EXPECT_EQ(RegEnumKey(a, 0, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "B");
  EXPECT_EQ(RegEnumKey(a, 1, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "b2");
  EXPECT_EQ(RegEnumKey(a, 2, name, sizeof name), ERROR_NO_MORE_ITEMS);
  // A one-byte buffer has no room for "B" and its terminator.
  EXPECT_EQ(RegEnumKey(a, 0, name, 1), ERROR_MORE_DATA);

  HKEY c = nullptr;
  ASSERT_EQ(RegOpenKey(a, "B\\C", &c), ERROR_SUCCESS);
  open_.push_back(c);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "A\\B"), ERROR_ACCESS_DENIED);  // it has keys
  // The path is relative to the open handle `a`. The handle `c` stays open across the deletion and
  // must then answer ERROR_KEY_DELETED.
  EXPECT_EQ(RegDeleteKey(a, "B\\C"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(a, "B\\C"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueEx(c, "x", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  // `c` can be reused as the output, since its earlier handle is already in open_ and will be
  // closed.
  EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "A", &c), ERROR_FILE_NOT_FOUND);  // roots are apart

  DWORD disposition = 0;
  HKEY b = nullptr;
  // "b" names the existing "B", which the refused deletion above left in place, so nothing new is
  // created.
  ASSERT_EQ(RegCreateKeyEx(a, "b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &b, &disposition),
            ERROR_SUCCESS);
  open_.push_back(b);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // The address of a local variable was never given out as a handle and must be refused.
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&disposition)), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ADamagedFileLosesOnlyItsBadLines) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before any key is opened. K has two sections with bad lines between them, and values from both
  // must end up in the one key.
  std::ofstream(config_folder() + "/registry.reg")
      << "[HKEY_CURRENT_USER\\K]\n\"good\"=dword:00000007\n\"bad\"=dword:xyz\n"
      << "\"bad2\"=hex(3):0g\ngarbage\n[HKEY_NOWHERE\\X]\n\"lost\"=dword:00000001\n"
      << "[HKEY_CURRENT_USER\\K]\n\"more\"=sz:\"a%25b\"\n";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "K", &key), ERROR_SUCCESS);
  open_.push_back(key);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "good", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegQueryValueEx(key, "bad", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueEx(key, "bad2", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  char text[8];
  // In the file a percent sign is written as %25, its hex code, so "a%25b" reads back as "a%b".
  size = sizeof text;
  EXPECT_EQ(RegQueryValueEx(key, "more", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(text, "a%b");
}

}  // namespace
