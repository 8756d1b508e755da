/*
 * Checks how error classes are named, raised, shown and returned. A class has a name and a
 * severity in a fixed table, and numeric wrapper codes are folded into classes or into a default
 * that the caller gives. Two pieces of state tie the tests together: the pending error, which
 * competes by level with a newly raised one, and a single remembered reference text that belongs
 * to one class at a time. The reference has to be set before the raise or the message that should
 * show it. Zkr_Run joins these parts by turning a raise inside a routine into a returned class
 * with its reference.
 */
#include "app/production/zkr_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "app/production/tests/support/production_test.h"
#include "app/production/zkr_strings.h"
#include "platform/win/message_box.h"
#include "wrapper/ini.h"

namespace {

using ZkrErrorTest = ProductionTest;

TEST_F(ZkrErrorTest, TheClassTableHoldsEveryNameOnceWithItsSeverity) {
  // The severity is used directly as the index below, so severities must stay within 0 to 4.
  int per_severity[5] = {0, 0, 0, 0, 0};
  std::set<std::string> names;
  for (std::int32_t c = 0; c < kZkrClassCount; ++c) {
    // This has to be fatal, because the next line builds a std::string from the name and a null
    // pointer cannot be used for that.
    ASSERT_NE(Zkr_ErrorName(c), nullptr) << c;
    EXPECT_TRUE(names.insert(Zkr_ErrorName(c)).second) << Zkr_ErrorName(c);
    ++per_severity[Zkr_ErrorSeverity(c)];
  }
  // Eight classes are no failure; 29, 22 and 9 are failures of severity 1 to 3; 81 are of 4.
  EXPECT_EQ(per_severity[0], 8);
  // The five counts add up to 149, which is the ids 0 to 148. Adding a class or changing a
  // severity therefore has to change a number here.
  EXPECT_EQ(per_severity[1], 29);
  EXPECT_EQ(per_severity[2], 22);
  EXPECT_EQ(per_severity[3], 9);
  EXPECT_EQ(per_severity[4], 81);

  struct Row {
    std::int32_t error_class;
    const char* name;
    int severity;
  };
  // The names are compared letter by letter, so spellings such as PROCCESSED and CANT_CREAT are
  // part of what is fixed here.
  const Row rows[] = {
      {kZkrNone, "NONE", 0},
      {kZkrKilled, "KILLED", 4},
      {kZkrUnknown, "UNKNOWN", 1},
      {kZkrDirCreate, "DIR_CREATE", 4},
      {kZkrFileDuplicate, "FILE_DUPLICATE", 0},
      {kZkrOutOfMemory, "OUT_OF_MEMORY", 4},
      {kZkrSubmitProccessed, "SUBMIT_PROCCESSED", 2},
      {kZkrLogWrite, "LOG_WRITE", 4},
      {kZkrTreeSanityMissing, "TREE_SANITY_MISSING", 0},
      {kZkrCustomerDuplicate, "CUSTOMER_DUPLICATE", 0},
      {kZkrVolumeCantCreat, "VOLUME_CANT_CREAT", 3},
      {kZkrMayAdlFault, "MAY_ADL_FAULT", 3},
      {kZkrCd40booksDir, "CD_40BOOKS_DIR", 4},
      {kZkrNoteOverflow, "NOTE_OVERFLOW", 1},
      {kZkrOmnifixIndremoved, "OMNIFIX_INDREMOVED", 2},
  };
  for (const Row& row : rows) {
    EXPECT_STREQ(Zkr_ErrorName(row.error_class), row.name) << row.error_class;
    EXPECT_EQ(Zkr_ErrorSeverity(row.error_class), row.severity) << row.name;
  }
  EXPECT_EQ(kZkrOmnifixIndremoved, 148);
  EXPECT_EQ(Zkr_ErrorName(-1), nullptr);
  EXPECT_EQ(Zkr_ErrorName(149), nullptr);
  // Outside the table there is no name, but a severity still comes back: 149, just past the end,
  // counts as 4, and a negative class counts as 0.
  EXPECT_EQ(Zkr_ErrorSeverity(149), 4);
  EXPECT_EQ(Zkr_ErrorSeverity(-5), 0);
}

TEST_F(ZkrErrorTest, ErrorCodeKeepsClassesAndFoldsTheWrappersCodes) {
  struct Case {
    ErrorCode code;
    ZkrError expected;
  };
  // Codes inside the class range stay as they are, as 106 and 148 show, and 149 is the first to
  // fall to the default. The pair 615 and 616 does the same for wrapper codes: the first has a
  // class, the second has none.
  const Case cases[] = {
      {0, kZkrNone},
      {106, kZkrApproxInvalid},
      {148, kZkrOmnifixIndremoved},
      {149, kZkrFileBad},
      {406, kZkrOutOfMemory},
      {407, kZkrOutOfMemory},
      {541, kZkrOutOfMemory},
      {542, kZkrOutOfMemory},
      {609, kZkrOutOfMemory},
      {615, kZkrOutOfMemory},
      {616, kZkrFileBad},
      {701, kZkrOutOfMemory},
      {514, kZkrDirCreate},
      {515, kZkrDiskWriteProtected},
      {516, kZkrOutOfSpace},
      {530, kZkrOutOfSpace},
      {517, kZkrDriveEmpty},
      {518, kZkrFileRead},
      {519, kZkrFileWrite},
      {525, kZkrFileTooNew},
      {528, kZkrFileBad},
      {999, kZkrFileBad},
      {-1, kZkrFileBad},
      {520, kZkrFileBad},
  };
  for (const Case& c : cases) {
    // FILE_BAD stands for the default, which is no class the tested codes map to but 528.
    const ZkrError got = Zkr_ErrorCode(c.code, kZkrFileBad);
    EXPECT_EQ(got, c.expected) << c.code;
    // A second call with another default shows that FILE_BAD came from the argument: 999 gives
    // FILE_BAD first and LOG_WRITE now. Code 528 is left out because FILE_BAD is its own class.
    if (c.expected == kZkrFileBad && c.code != 528) {
      EXPECT_EQ(Zkr_ErrorCode(c.code, kZkrLogWrite), kZkrLogWrite) << c.code;
    }
  }
}

TEST_F(ZkrErrorTest, APendingErrorOfAHigherLevelWins) {
  struct Case {
    ErrorCode pending;
    ZkrError raised;
    ErrorCode expected;
  };
  const Case cases[] = {
      {0, kZkrLoading, kZkrLoading},
      {kZkrStandardsEmpty, kZkrLoading, kZkrStandardsEmpty},  // 120 pending: 24 gives way
      {kZkrLoading, kZkrStandardsEmpty, kZkrStandardsEmpty},  // 24 pending: 120 wins
      {kZkrFileRead, kZkrLoading, kZkrLoading},               // one level: the new one
      {406, kZkrApproxCant, 406},                             // a wrapper error is higher
  };
  for (const Case& c : cases) {
    // A pending error left by the previous case would compete with this one by level and could
    // win.
    ErrorClear();
    const ErrorCode got = Raised([&] {
      if (c.pending != 0) ErrorSet(c.pending);
      Zkr_Error(c.raised, __FILE__, __LINE__);
    });
    EXPECT_EQ(got, c.expected) << "pending " << c.pending << ", raised " << c.raised;
  }
  EXPECT_EQ(boxes_, 0);  // without [Options] ZKRerrors nothing is shown
}

TEST_F(ZkrErrorTest, TheZkrErrorsSwitchShowsTheMessageBeforeRaising) {
  Ini_PutBool("Options", "ZKRerrors", 1);
  std::string shown, caption;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR title, UINT type) {
    shown = text;
    caption = title;
    // Each flag is masked on its own, so the test does not fix the other bits of the box type.
    EXPECT_EQ(type & MB_ICONSTOP, MB_ICONSTOP);
    EXPECT_EQ(type & MB_TASKMODAL, MB_TASKMODAL);
    return IDOK;
  });
  Zkr_SetErrorText(kZkrFileRead, "/data/in/a.ged");
  EXPECT_EQ(Raised([&] { Zkr_Error(kZkrFileRead, __FILE__, __LINE__); }), kZkrFileRead);
  Ini_PutBool("Options", "ZKRerrors", 0);
  // The class's format has its %s filled with the remembered reference, which was upper-cased on
  // the way.
  EXPECT_EQ(shown, "The file cannot be read: /DATA/IN/A.GED");
  EXPECT_EQ(caption, "Genvora -- ZKRerrors");
}

TEST_F(ZkrErrorTest, TheRememberedReferenceBelongsToOneClass) {
  char text[kZkrTextSize];
  // The path has 6 + 600 + 1 = 607 characters, so the cut to 511 keeps "/DATA/" and 505 of the X
  // letters and drops the accented last one.
  const std::string long_path = "/data/" + std::string(600, 'x') + "\xe9";
  Zkr_SetErrorText(kZkrFileRead, long_path.c_str());
  ASSERT_NE(Zkr_ErrorReference(kZkrFileRead), nullptr);
  const std::string kept = Zkr_ErrorReference(kZkrFileRead);
  EXPECT_EQ(kept.size(), 511u);              // cut
  EXPECT_EQ(kept.substr(0, 8), "/DATA/XX");  // upper-cased
  EXPECT_EQ(Zkr_ErrorReference(kZkrFileWrite), nullptr);
  // Class 0 asks for the remembered text whichever class it belongs to.
  EXPECT_EQ(std::string(Zkr_ErrorReference(0)), kept);

  // Upper-casing also covers accented single-byte letters: 0xE9 becomes 0xC9.
  Zkr_SetErrorText(kZkrFileRead, "/tmp/\xe9t\xe9.gvx");
  EXPECT_STREQ(Zkr_ErrorText(kZkrFileRead, text), "The file cannot be read: /TMP/\xc9T\xc9.GVX");

  // Another class's message takes the no-reference text, which then belongs to that class.
  EXPECT_STREQ(Zkr_ErrorText(kZkrDiskRead, text), "The disk cannot be read: (no file)");
  // Building a message can thus change the remembered state: a reference still needed for one
  // class has to be read before asking for another class's text.
  EXPECT_EQ(Zkr_ErrorReference(kZkrFileRead), nullptr);
  EXPECT_STREQ(Zkr_ErrorReference(kZkrDiskRead), "(no file)");

  Zkr_SetErrorText(kZkrFileRead, nullptr);
  EXPECT_EQ(Zkr_ErrorReference(kZkrFileRead), nullptr);  // empty: none
  EXPECT_STREQ(Zkr_ErrorReference(0), "");
  EXPECT_STREQ(Zkr_ErrorText(0, text), "");
  EXPECT_STREQ(Zkr_ErrorText(149, text), "");
  EXPECT_EQ(Zkr_ErrorText(kZkrFileRead, nullptr), nullptr);
}

TEST_F(ZkrErrorTest, ARoutineReturnsItsFailureAsAClassWithTheReference) {
  EXPECT_EQ(Zkr_Run(kZkrFileWrite, "/out/a.txt", [] {}), kZkrNone);
  // A wrapper code maps to its class; any other to the routine's default; a raised class stays.
  EXPECT_EQ(Zkr_Run(kZkrFileWrite, "/out/a.txt", [] { ErrorLongJmp(530); }), kZkrOutOfSpace);
  EXPECT_STREQ(Zkr_ErrorReference(kZkrOutOfSpace), "/OUT/A.TXT");
  // By the level rule, a leftover pending error could win over the next raise.
  EXPECT_EQ(ErrorGet(), 0);  // the pending error is cleared
  EXPECT_EQ(Zkr_Run(kZkrFileWrite, "/out/b.txt", [] { ErrorLongJmp(777); }), kZkrFileWrite);
  EXPECT_EQ(
      Zkr_Run(kZkrFileWrite, "/out/c.txt", [] { Zkr_Error(kZkrDiskBad, __FILE__, __LINE__); }),
      kZkrDiskBad);
  EXPECT_STREQ(Zkr_ErrorReference(kZkrDiskBad), "/OUT/C.TXT");
}

// Every message is a format of exactly one text, as Zkr_ErrorText fills it.
TEST_F(ZkrErrorTest, EveryClassHasAMessageOfOneText) {
  // Class 0 is skipped because it stands for no error and its text is empty.
  for (std::int32_t c = 1; c < kZkrClassCount; ++c) {
    // The messages follow kZkrTextNoReference in class order, so the class number is the offset to
    // its string.
    const std::string format = Zkr_String(kZkrTextNoReference + static_cast<unsigned>(c));
    EXPECT_FALSE(format.empty()) << Zkr_ErrorName(c);
    const std::size_t at = format.find('%');
    EXPECT_NE(at, std::string::npos) << Zkr_ErrorName(c);
    EXPECT_EQ(format.compare(at, 2, "%s"), 0) << Zkr_ErrorName(c);
    // A second placeholder would make the formatting read an argument that is not passed.
    EXPECT_EQ(format.find('%', at + 1), std::string::npos) << Zkr_ErrorName(c);
  }
}

}  // namespace
