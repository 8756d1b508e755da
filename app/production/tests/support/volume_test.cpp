/*
 * Opens the data layer and string pack for tests of volume records, and gives them a folder and
 * ways to read results back. Independent has a separate Python program decode a file into lines,
 * and Field picks single values out of such a line.
 */
#include "app/production/tests/support/volume_test.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/production/zkr_error.h"
#include "app/production/zkr_strings.h"
#include "app/records/tests/support/data_layer.h"
#include "platform/win/child_process.h"
#include "platform/win/message_box.h"

void VolumeTest::SetUp() {
  IndRecordTest::SetUp();
  StartDataLayer();
  ZkrStringLib_Load();
  Zkr_SetErrorText(0, nullptr);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The test's name alone would clash between processes running at once, so the process number is
  // part of it.
  folder_ = (std::filesystem::temp_directory_path() /
             ("volume_" + std::to_string(getpid()) + "_" + info->name()))
                .string();
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
}

void VolumeTest::TearDown() {
  // An answerer set by a test may refer to that test's variables, so it must not stay installed
  // after it.
  set_message_box_answerer(nullptr);
  ZkrStringLib_Free();
  std::filesystem::remove_all(folder_);
  IndRecordTest::TearDown();
}

std::vector<std::string> VolumeTest::Independent(const std::string& kind, const std::string& path) {
  const std::string out = path + ".read";
  // Output of an earlier call must not pass for the result of this one.
  std::filesystem::remove(out);
  const std::string script =
      std::string(GVX_SOURCE_DIR) + "/app/production/tests/volume_records.py";
  if (run_program_and_wait("/usr/bin/python3", {"/usr/bin/python3", script, kind, path, out},
                           60000) != 0) {
    return {"unreadable"};
  }
  std::ifstream in(out, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string VolumeTest::Field(const std::string& line, const std::string& name) {
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, ';')) {
    // The "=" is part of the comparison: "id" matches "id=7" and gives "7", but does not match
    // "idx=7". The first match wins.
    if (field.compare(0, name.size() + 1, name + "=") == 0) return field.substr(name.size() + 1);
  }
  // A marker instead of an empty string, so that a missing field differs from one with an empty
  // value.
  return "<missing " + name + ">";
}

std::string VolumeTest::Bytes(const std::string& path) {
  // Binary mode keeps CR LF as it is in the file; a file that cannot be opened gives an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string VolumeTest::Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
