// What a failed or cancelled export leaves: no output file, no half-written file beside it, the
// file that was at the target before as it was, and the family file unchanged. The option dialog
// is answered by a script on the headless display; the write failure is put into the export's
// writer; a full disk is shown by famtool's tests under a file-size limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/exchange/gedcom/ged_export.h"
#include "app/exchange/gedcom/ged_file.h"
#include "app/exchange/gedcom/ged_options.h"
#include "app/exchange/tests/support/ged_dialog_fixture.h"
#include "app/exchange/tests/support/ged_export_fixture.h"
#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/records/ind_record.h"
#include "app/richtext/notes.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A writer that lets the first block through and then fails as a full or broken disk does.
int g_writes = 0;
void FailSecondWrite(HFILE file, const void* bytes, std::size_t count) {
  if (++g_writes >= 2) Error(kErrGedWrite, 0);
  GedFile_Write(file, bytes, count);
}

// A write failure in the middle of the file: the error reaches the caller and nothing written
// survives; the older file at the target is kept.
TEST_F(GedExportTest, AWriteFailureMidRunLeavesNoFileAndKeepsTheOldOne) {
  FamilyFile* file = NewFile();
  // Enough text for several blocks of output.
  for (int i = 0; i < 400; ++i) {
    const std::uint32_t id = Person(file, "Jane Roe", 2);
    Notes_SetIndText(file, id, std::u16string(300, u'n').c_str());
  }
  DB_Commit(file);
  const std::string family_bytes = ReadAll(Path("family.gvx"));
  const std::string target = Path("out.ged");
  std::ofstream(target, std::ios::binary) << "the older export";
  const std::set<std::string> before = Listing(dir_);

  g_writes = 0;
  GedExport_SetWriter(FailSecondWrite);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { Ged_ExportWith(nullptr, file, target.c_str(), {}); });
  ErrorClear();
  EXPECT_EQ(code, kErrGedWrite);
  EXPECT_GE(g_writes, 2);
  EXPECT_EQ(ReadAll(target), "the older export");
  EXPECT_EQ(Listing(dir_), before);
  EXPECT_EQ(ReadAll(Path("family.gvx")), family_bytes);
}

// A target folder that does not exist: 130, and nothing is made.
TEST_F(GedExportTest, AnOutputThatCannotBeCreatedIsError130) {
  FamilyFile* file = NewFile();
  Person(file, "Jane Roe", 2);
  const std::set<std::string> before = Listing(dir_);
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { Ged_ExportWith(nullptr, file, Path("no such folder/out.ged").c_str(), {}); });
  ErrorClear();
  EXPECT_EQ(code, kErrGedCreate);
  EXPECT_EQ(Listing(dir_), before);
}

class GedExportDialogTest : public GedDialogTest {
 protected:
  std::string Target() const { return (dir_ / "out.ged").string(); }
  ErrorCode RunExport() {
    ErrorFrame frame;
    const ErrorCode code = frame.Run(
        [&] { Ged_Export(main_, file_, Target().c_str(), kGedPurposeOtherProgram, 0, nullptr); });
    ErrorClear();
    return code;
  }
};

constexpr const char* kExportCaption = "Export to GEDCOM";

// Cancel on the option dialog: 101, the file that was there kept, no other file made, and the
// export options of the family file as they were.
TEST_F(GedExportDialogTest, CancelLeavesNoFileAndTheOldOneAsItWas) {
  std::ofstream(Target(), std::ios::binary) << "the older export";
  const std::set<std::string> before = Listing(dir_.string());
  const std::vector<unsigned char> options = SetBytes(kGedExportSet);
  Then(kExportCaption, [](HWND dialog) { Post(dialog, IDCANCEL); });
  EXPECT_EQ(RunExport(), kErrCancelled);
  EXPECT_EQ(ReadAll(Target()), "the older export");
  EXPECT_EQ(Listing(dir_.string()), before);
  EXPECT_EQ(SetBytes(kGedExportSet), options);
}

// OK on the dialog: the options chosen there are the ones the file is written with.
TEST_F(GedExportDialogTest, TheFileIsWrittenWithTheOptionsChosen) {
  // The purpose (another program) opens the dialog on destination 0.
  Then(kExportCaption, [](HWND dialog) {
    SendDlgItemMessage(dialog, kGedExpCharSet, CB_SETCURSEL, 0, 0);  // ANSEL
    SendDlgItemMessage(dialog, kGedExpAbbreviate, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessage(dialog, kGedExpIndent, BM_SETCHECK, BST_CHECKED, 0);
    Post(dialog, IDOK);
  });
  EXPECT_EQ(RunExport(), 0);
  const std::string bytes = ReadAll(Target());
  EXPECT_EQ(bytes.rfind("0 HEAD\r\n", 0), 0u);
  EXPECT_NE(bytes.find("\r\n  1 DEST Another genealogy program\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\n  1 CHAR ANSEL\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("_EVDF"), std::string::npos);  // no fact definitions outside destination 1
  EXPECT_NE(bytes.find("0 TRLR\r\n"), std::string::npos);
}

}  // namespace
