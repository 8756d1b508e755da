// The records inside object sub-storages: the checker's findings as a table of damaged
// records, the older site record's conversion, and the contrast byte.
#include "app/scrapbook/attach_data.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/scrapbook/obj_storage.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/tests/support/check_log.h"
#include "app/store/tests/support/object_fixture.h"
#include "platform/le_bytes.h"

namespace {

class AttachDataTest : public ObjectFileTest {
 protected:
  // The cache is up before the file is created, and TearDown undoes this backwards: the file's
  // storages are closed while the cache still exists.
  void SetUp() override {
    ObjectFileTest::SetUp();
    ObjStg_InitCache();
    file_ = Create("records.gvx");
  }
  void TearDown() override {
    ObjStg_CloseFile(file_);
    ObjStg_FreeCache();
    ObjectFileTest::TearDown();
  }
  // Writes the bytes as they are at the start of the object's named stream.
  void PutRaw(FileId id, const char* name, const unsigned char* bytes, std::size_t n) {
    // Storing the bytes directly lets a test plant a record that disagrees with its attachment or
    // has an older layout.
    IStorage* storage = ObjStg_Open(file_, id);
    IStream* stream = ObjStg_OpenStream(file_, id, storage, name);
    ObjStream_Seek(stream, 0, STREAM_SEEK_SET, nullptr);
    ObjStream_Write(stream, bytes, static_cast<ULONG>(n), nullptr);
    // The stream is closed before the storage that holds it.
    ObjStg_CloseStream(file_, id, storage, name, stream);
    ObjStg_Close(file_, id, storage);
  }
  CheckLogLines Check(const std::function<void(CheckContext*)>& run) {
    // Finish is called only after the check has run, so the returned lines hold all that it
    // reported.
    LoggingChecker checker(file_, Path("check.log"), 0);
    run(checker.context());
    return checker.Finish();
  }
};

// Each case starts from the record AttchData_Init makes for its type and damages chosen bytes. The
// first case leaves the record alone and expects no lines, which shows that later findings come
// from the damage. Expected codes are the base 43000 passed to the check plus an offset, so a bad
// id is 43010. The id is printed as a signed 16-bit number: 0x1234 gives 4660, but 0x9301 is
// 37633, which prints as 37633 - 65536 = -27903.
TEST_F(AttachDataTest, TheCheckerReportsEachDamagedField) {
  using Mutate = std::function<void(unsigned char*)>;
  struct Case {
    const char* name;
    std::uint16_t type;
    Mutate mutate;
    CheckLogLines expected;
  };
  const Case cases[] = {
      {"sound record", 3, [](unsigned char*) {}, {}},
      {"id",
       3,
       [](unsigned char* p) { Le_Put16(p, 0, 0x1234); },
       {{43010, "illegal ATTCHDATA id (4660)"}}},
      {"negative id",
       7,
       [](unsigned char* p) { Le_Put16(p, 0, 0x9301); },
       {{43010, "illegal ATTCHDATA id (-27903)"}}},
      {"size and version",
       7,
       [](unsigned char* p) {
         // Two fields are wrong at once and two lines are expected, so the check must go on after
         // its first finding.
         Le_Put16(p, 2, 800);
         Le_Put16(p, 4, 2);
       },
       {{43020, "illegal ATTCHDATA wSize (800)"}, {43030, "illegal ATTCHDATA wVersion (2)"}}},
      {"compression",
       3,
       [](unsigned char* p) { Le_Put16(p, 14, 10); },
       {{43060, "illegal ATTCHDATA uCompression (10)"}}},
      {"unterminated file name",
       3,
       [](unsigned char* p) {
         // Fills bytes 16 to 535, which is 260 two-byte units, leaving no zero unit to end the
         // name.
         for (int i = 16; i < 536; i += 2) Le_Put16(p, i, 'a');
       },
       {{43210, "unterminated ATTCHDATA wzFileName"}}},
      {"file tail",
       3,
       [](unsigned char* p) { p[600] = 1; },
       {{43290, "an ATTCHDATA ending with non-zero bytes"}}},
      {"photo cd",
       6,
       [](unsigned char* p) {
         // Type 6 has its own layout: the name takes bytes 42 to 561, again 260 units, with the
         // two picture fields right after it at 562 and 564. All four findings must come from one
         // run, in this order.
         Le_Put16(p, 562, 7);
         Le_Put16(p, 564, 14);
         for (int i = 42; i < 562; i += 2) Le_Put16(p, i, 'x');
         p[700] = 9;
       },
       {{43110, "illegal ATTCHDATA PCDres (7)"},
        {43120, "illegal ATTCHDATA PCDform (14)"},
        {43130, "unterminated ATTCHDATA wzImgFileName"},
        {43190, "an ATTCHDATA ending with non-zero bytes"}}},
      {"other type tail",
       7,
       [](unsigned char* p) { p[16] = 1; },
       {{43390, "an ATTCHDATA ending with non-zero bytes"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new attachment and a new object id for each case keep one case's damage out of the next.
    const std::uint32_t attachment = Attch_New(file_, 0);
    const FileId id = ObjStore_NextFileId(file_, kFileIdForStorage);
    Attch_SetObj(file_, attachment, ATTCH_OBJ, id);
    Attch_SetType(file_, attachment, ATTCH_TYPE, c.type);
    AttchData record;
    AttchData_Init(file_, attachment, c.type, &record);
    // Damage is done after the initialisation, which would otherwise overwrite it, and before the
    // write.
    c.mutate(record.data());
    Attch_WriteData(file_, attachment, &record);
    EXPECT_EQ(Check([&](CheckContext* ctx) { AttchData_Check(ctx, 43000, id, attachment); }),
              c.expected);
  }
}

TEST_F(AttachDataTest, TypeAndFileIdMismatchesNameBothSides) {
  const std::uint32_t attachment = Attch_New(file_, 0);
  const FileId id = ObjStore_NextFileId(file_, kFileIdForStorage);
  Attch_SetObj(file_, attachment, ATTCH_OBJ, id);
  // The attachment says type 7 while the record below is made for type 4, so the two sides
  // disagree.
  Attch_SetType(file_, attachment, ATTCH_TYPE, 7);
  AttchData record;
  AttchData_Init(file_, attachment, 4, &record);
  // Plants an id other than the object's own. In the expected file name its parts appear as hex
  // digits: 0x12 as 0012 and 0x3456 as 00003456, giving F001200003456.
  FileId_Store(record.data() + kAdFileIdHigh, FileId_Make(0x12, 0x3456));
  PutRaw(id, kObjDataStream, record.data(), record.size());
  const std::string expected_type =
      "ATTCHDATA with ATTCHTYPE (4) different than ATTCH (" + std::to_string(attachment) + ")";
  EXPECT_EQ(Check([&](CheckContext* ctx) { AttchData_Check(ctx, 43000, id, attachment); }),
            (CheckLogLines{{43040, expected_type},
                           {43050, "ATTCHDATA with wrong FILEID (F001200003456.FIN)"}}));
}

// Builds a sound record in the newer form. Whatever is not set here stays zero, including the
// version and the tail, and the checks below rely on that.
ObjSiteData SiteRecord() {
  ObjSiteData r{};
  Le_Put16(r.data(), kOsId, kObjRecordId);
  Le_Put16(r.data(), kOsSize, kObjSiteBytes);
  Le_Put32(r.data(), kOsExtentCx, 2540);
  Le_Put32(r.data(), kOsExtentCy, 1270);
  Le_Put32(r.data(), kOsPixelCx, 96);
  Le_Put32(r.data(), kOsPixelCy, 48);
  Le_Put32(r.data(), kOsAspect, 1);
  return r;
}

TEST_F(AttachDataTest, SiteRecordChecks) {
  using Mutate = std::function<void(unsigned char*)>;
  struct Case {
    const char* name;
    Mutate mutate;
    CheckLogLines expected;
  };
  const Case cases[] = {
      {"sound", [](unsigned char*) {}, {}},
      {"older form: the size only",
       [](unsigned char* p) {
         // With the size 128 the record counts as the older form, and the version 5 beside it must
         // not be reported.
         Le_Put16(p, kOsSize, 128);
         Le_Put16(p, kOsVersion, 5);
       },
       {}},
      {"size, version",
       [](unsigned char* p) {
         // 130 is neither the older size 128 nor the newer 132, so here the size and the version
         // are both reported.
         Le_Put16(p, kOsSize, 130);
         Le_Put16(p, kOsVersion, 1);
       },
       {{42020, "illegal OBJSITEDATA wSize (130)"}, {42030, "illegal OBJSITEDATA wVersion (1)"}}},
      {"negative sides",
       [](unsigned char* p) {
         // One side of each pair is made negative, so the code shows which was caught: 42042 for
         // the extent's cy, 42051 for the pixel size's cx.
         Le_Put32(p, kOsExtentCy, static_cast<std::uint32_t>(-5));
         Le_Put32(p, kOsPixelCx, static_cast<std::uint32_t>(-7));
       },
       {{42042, "negative OBJSITEDATA SIZE cy (-5)"},
        {42051, "negative OBJSITEDATA SIZE cx (-7)"}}},
      {"aspect and tail",
       [](unsigned char* p) {
         Le_Put32(p, kOsAspect, 2);
         // Byte 131 is the last of the 132, so the tail check has to reach the very end of the
         // record.
         p[131] = 1;
       },
       {{42060, "illegal OBJSITEDATA dwDrawAspect (2)"},
        {42090, "an OBJSITEDATA ending with non-zero bytes"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileId id = ObjStore_NextFileId(file_, kFileIdForStorage);
    ObjSiteData record = SiteRecord();
    c.mutate(record.data());
    PutRaw(id, kObjSiteStream, record.data(), record.size());
    EXPECT_EQ(Check([&](CheckContext* ctx) { ObjSiteData_Check(ctx, 42000, id); }), c.expected);
  }
}

TEST_F(AttachDataTest, AnOlderSiteRecordIsRewrittenInTheNewerFormWhenLoaded) {
  // In the older layout the pixel sides are 16-bit values at 14 and 16; the newer one holds them
  // in 32 bits. Those two extra bytes per side account for the growth from 128 to 132, and the
  // aspect, class and type name move up with them.
  unsigned char old[128] = {};
  Le_Put16(old, 0, kObjRecordId);
  Le_Put16(old, 2, 128);
  Le_Put32(old, 6, 2540);
  Le_Put32(old, 10, 1270);
  // Stored as 0xFFFD. The conversion has to extend the sign: widening it as unsigned would give
  // 65533 and fail the -3 expected below.
  Le_Put16(old, 14, static_cast<std::uint16_t>(-3));  // a signed 16-bit pixel width
  Le_Put16(old, 16, 48);
  Le_Put32(old, 18, 4);
  old[22] = 0xC1;  // the class's first byte
  Le_Put16(old, 38, 'W');
  const FileId id = ObjStore_NextFileId(file_, kFileIdForStorage);
  PutRaw(id, kObjSiteStream, old, sizeof old);
  ObjSiteData record{};
  ObjSiteData_Load(file_, id, &record);
  EXPECT_EQ(Le_Get16(record.data(), kOsSize), 132);
  EXPECT_EQ(static_cast<std::int32_t>(Le_Get32(record.data(), kOsPixelCx)), -3);
  EXPECT_EQ(Le_Get32(record.data(), kOsPixelCy), 48u);
  EXPECT_EQ(Le_Get32(record.data(), kOsAspect), 4u);
  EXPECT_EQ(record[kOsClass], 0xC1);
  EXPECT_EQ(Le_Get16(record.data(), kOsTypeName), 'W');
  // Written back: a second load reads the newer form as stored.
  ObjSiteData again{};
  // If the first load had converted only in memory, this one would meet the older form again; the
  // whole records are compared, not just the fields above.
  ObjSiteData_Load(file_, id, &again);
  EXPECT_EQ(again, record);
}

// Values from 0 to 100 are stored as they are, and a negative one as 100 plus its magnitude: -40
// becomes 140 and -100 becomes 200. Byte 100 therefore means +100, and the negatives start at 101.
TEST(ContrastTest, SignMagnitudeBytes) {
  struct Case {
    int contrast;
    std::uint8_t stored;
  };
  for (const Case& c :
       {Case{-40, 140}, Case{100, 100}, Case{0, 0}, Case{-1, 101}, Case{-100, 200}}) {
    // Both directions are checked, so the two functions cannot drift apart unnoticed.
    EXPECT_EQ(Contrast_ToByte(c.contrast), c.stored) << c.contrast;
    EXPECT_EQ(Contrast_FromByte(c.stored), c.contrast) << c.contrast;
  }
}

}  // namespace
