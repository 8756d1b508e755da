#include "app/exchange/tests/support/ged_export_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/exchange/gedcom/ged_tags.h"
#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/sources/sources_start.h"
#include "app/store/family_file.h"
#include "wrapper/error.h"

void GedExportTest::SetUp() {
  FamilyFileTest::SetUp();
  StartDataLayer();
  Ged_InitModule();
  Sources_Start();
}

void GedExportTest::TearDown() {
  if (file_ != nullptr) DB_Close(file_);
  file_ = nullptr;
  GedExport_SetWriter(nullptr);
  Sources_Stop();
  FamilyFileTest::TearDown();
}

FamilyFile* GedExportTest::NewFile(const std::string& name) {
  file_ = DB_CreateDefault(Path(name).c_str());
  EXPECT_NE(file_, nullptr);
  return file_;
}

std::uint32_t GedExportTest::Person(FamilyFile* file, const char* name, unsigned sex) {
  const std::uint32_t id = Ind_Create(file);
  StoredName stored{};
  Name_Parse(&stored, name);
  Ind_SetName(file, id, IND_NAME, stored.bytes);
  Ind_SetSex(file, id, IND_SEX, sex);
  return id;
}

std::uint32_t GedExportTest::Family(FamilyFile* file, std::uint32_t husband, std::uint32_t wife,
                                    const std::vector<std::uint32_t>& children) {
  const std::uint32_t m = Fam_NewMarriage(file);
  if (husband != 0) Fam_AttachSpouse(file, husband, m, 1, 1);
  if (wife != 0) Fam_AttachSpouse(file, wife, m, 0, 1);
  for (const std::uint32_t child : children) {
    Mrg_InsertChild(file, m, kParentLinkNatural, child, 0, 0);
  }
  return m;
}

void GedExportTest::SetFact(FamilyFile* file, std::uint32_t id, unsigned date_code, PackedDate date,
                            const char16_t* place) {
  Ind_SetFactDate(file, id, date_code, date_low(date), date_high(date));
  if (place != nullptr) Ind_SetFactLine(file, id, date_code, place);
}

std::string GedExportTest::Export(FamilyFile* file, const GedExportOptions& options,
                                  const std::string& name) {
  const std::string path = Path(name);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { Ged_ExportWith(nullptr, file, path.c_str(), options); });
  EXPECT_EQ(code, 0);
  ErrorClear();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> GedExportTest::Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    if (line.rfind("1 DATE ", 0) == 0 && lines.size() < 20) line = "1 DATE";
    lines.push_back(line);
    pos = end + 2;
  }
  return lines;
}

std::vector<std::string> GedExportTest::Record(const std::vector<std::string>& lines,
                                               const std::string& head) {
  std::vector<std::string> record;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("0 ", 0) != 0 || lines[i].find(head) == std::string::npos) continue;
    record.push_back(lines[i]);
    for (std::size_t j = i + 1; j < lines.size() && lines[j].rfind("0 ", 0) != 0; ++j) {
      record.push_back(lines[j]);
    }
    break;
  }
  return record;
}
