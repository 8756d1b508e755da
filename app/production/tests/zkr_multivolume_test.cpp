/*
 * Writes backups of a generated family file, singly or as a set of volumes of at most a disk's
 * size, and checks that the reader turns them back into the same bytes. The fixture makes a fresh
 * family file for each test, and the expansions share one output path. Damage is done to volume
 * bytes held in memory, which are then written over the files; the reader must answer with the
 * expected error class and leave no output. Where altered data has to get past the CRC, the test
 * recomputes that first.
 */
#include "app/production/zkr_multivolume.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/exchange/backup/backup.h"
#include "app/production/tests/support/backup_sets.h"
#include "app/production/tests/support/production_test.h"
#include "platform/compress/implode.h"
#include "platform/le_bytes.h"

namespace fs = std::filesystem;

namespace {

// A generated family file and backups of it made by the program's own backup writer.
class MfbcTest : public ProductionTest {
 protected:
  static constexpr long kDisk = 9000;  // bytes a disk of the set holds: the backup takes four

  void SetUp() override {
    ProductionTest::SetUp();
    BackupSets_Start();
    // The pause is set outside the fixture and outlives it, so TearDown puts 1.0 back for the
    // tests that follow.
    mfbc_set_settle_pause(0);
    family_ = Path("family.gvx");
    BackupSets_MakeFamilyFile(family_, 300, 7);
    output_ = Path("OUT.GVX");
  }
  void TearDown() override {
    mfbc_set_settle_pause(1.0);
    ProductionTest::TearDown();
  }
  // Recomputes a volume's CRC after its data was changed on purpose, so that only the change
  // under test is wrong.
  static void Reseal(std::vector<unsigned char>* v) {
    // The CRC covers the bytes after the header and is itself stored in the header, so writing it
    // does not change what it covers. It starts from all ones and is inverted at the end, the
    // usual CRC-32.
    Le_Put32(v->data(), kBackupCrc,
             ~crc32_update(v->data() + kBackupHeaderSize, v->size() - kBackupHeaderSize,
                           0xFFFFFFFFu));
  }
  std::string family_;
  std::string output_;
};

TEST_F(MfbcTest, ASingleBackupIsAVolumeAndExpandsByteForByte) {
  const std::string backup = Path("F9912310005.FBC");
  ASSERT_TRUE(BackupSets_Single(family_, backup, "C:/Trees/OMSSMITH.GVX"));
  std::int16_t volume = 0;
  bool has_total = false;
  EXPECT_TRUE(Mfbc_IsVolume(backup.c_str(), &volume, &has_total));
  EXPECT_EQ(volume, 1);
  // A lone backup is volume 1 and also the last one, so it states the total.
  EXPECT_TRUE(has_total);

  MfbcVolumeInfo info;
  ASSERT_EQ(Mfbc_ReadVolumeInfo(backup.c_str(), &info), kZkrNone);
  EXPECT_EQ(info.volume, 1);
  EXPECT_EQ(info.total_volumes, 1);
  EXPECT_STREQ(info.file_name, "C:/Trees/OMSSMITH.GVX");
  EXPECT_EQ(info.individuals, 300u);
  EXPECT_EQ(info.source_size, fs::file_size(family_));
  // The cumulative size counts bytes of the backup, header included, while source_size is that of
  // the uncompressed family file.
  EXPECT_EQ(info.cumulative, fs::file_size(backup));
  EXPECT_NE(date_low(info.date), kDateEmptyLow);

  // No second volume file is looked for; the header's individual count is no size.
  ASSERT_EQ(Mfbc_Expand(output_.c_str(), backup.c_str(), 1), kZkrNone);
  EXPECT_EQ(BackupSets_Bytes(output_), BackupSets_Bytes(family_));
}

TEST_F(MfbcTest, ASetAcrossDisksExpandsWholeFromItsVolumeFiles) {
  const std::string first = Path("F9912310005.FBC");
  const std::vector<std::string> volumes = BackupSets_Set(family_, first, kDisk);
  // With three or more volumes the set has one that is neither first nor last, which the reader
  // must join on both sides.
  ASSERT_GE(volumes.size(), 3u);
  EXPECT_EQ(fs::path(volumes[1]).filename(), "F9912310005.F02");
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    std::int16_t number = 0;
    bool has_total = true;
    EXPECT_TRUE(Mfbc_IsVolume(volumes[i].c_str(), &number, &has_total)) << i;
    EXPECT_EQ(number, static_cast<std::int16_t>(i + 1));
    // Only the last volume states the total: in a set of three, volumes 1 and 2 give false and
    // volume 3 gives true.
    EXPECT_EQ(has_total, i + 1 == volumes.size());
  }
  ASSERT_EQ(Mfbc_Expand(output_.c_str(), first.c_str(), static_cast<int>(volumes.size())),
            kZkrNone);
  EXPECT_EQ(BackupSets_Bytes(output_), BackupSets_Bytes(family_));
}

TEST_F(MfbcTest, DamagedSetsFailWithTheirClassAndLeaveNoOutput) {
  const std::string first = Path("F9912310005.FBC");
  const std::vector<std::string> volumes = BackupSets_Set(family_, first, kDisk);
  ASSERT_GE(volumes.size(), 3u);
  const std::size_t last = volumes.size() - 1;
  // The good bytes of the whole set, from which each case starts again.
  std::vector<std::vector<unsigned char>> kept;
  for (const std::string& v : volumes) kept.push_back(BackupSets_Bytes(v));

  struct Case {
    const char* what;
    // An index into the list, so volume 2 is index 1.
    std::size_t volume;
    std::function<void(std::vector<unsigned char>*)> damage;  // null: the file is removed
    ZkrError expected;
  };
  // Changes to header fields leave the data's CRC right, so the reader has to notice them by
  // comparing the headers. Altered data is reported by its place: kZkrMfbcFileCrc in volume 2, but
  // kZkrMfbcProblem in the last volume.
  const Case cases[] = {
      {"volume 2 missing", 1, nullptr, kZkrFileNotFound},
      {"volume 2 of another backup", 1,
       [](std::vector<unsigned char>* v) { (*v)[kBackupTime] ^= 1; }, kZkrMfbcFile},
      {"volume 2 of another file", 1,
       [](std::vector<unsigned char>* v) { (*v)[kBackupFamilyPath] ^= 1; }, kZkrMfbcFile},
      {"volume 2 numbered 3", 1,
       [](std::vector<unsigned char>* v) { Le_Put16(v->data(), kBackupVolumeNumber, 3); },
       kZkrMfbcFile},
      {"volume 2's data altered", 1,
       [](std::vector<unsigned char>* v) { (*v)[kBackupHeaderSize + 10] ^= 0x40; }, kZkrMfbcFileCrc},
      {"the last volume's data altered", last,
       [](std::vector<unsigned char>* v) { v->back() ^= 0x01; }, kZkrMfbcProblem},
      {"volume 1 incomplete", 0,
       [](std::vector<unsigned char>* v) { Le_Put32(v->data(), kBackupFlags, 5); }, kZkrMfbcFile},
      {"the last volume cut short", last,
       [](std::vector<unsigned char>* v) { v->resize(v->size() - 100); }, kZkrFileRead},
      {"a signature of another program", 0,
       [](std::vector<unsigned char>* v) { (*v)[kBackupSignature + 20] ^= 0x20; }, kZkrMfbcFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writing every volume anew undoes the damage of the case before and brings back the file that
    // the first case removed.
    for (std::size_t i = 0; i < volumes.size(); ++i) BackupSets_Write(volumes[i], kept[i]);
    if (c.damage) {
      std::vector<unsigned char> v = kept[c.volume];
      c.damage(&v);
      BackupSets_Write(volumes[c.volume], v);
    } else {
      fs::remove(volumes[c.volume]);
    }
    EXPECT_EQ(Mfbc_Expand(output_.c_str(), first.c_str(), static_cast<int>(volumes.size())),
              c.expected);
    // The output may have been started before the damage is met, as when the last volume is bad,
    // so a failure has to remove it.
    EXPECT_FALSE(fs::exists(output_));
  }

  // An incomplete volume, or one of another program, is no volume at all.
  std::vector<unsigned char> v = kept[0];
  Le_Put32(v.data(), kBackupFlags, 5);
  BackupSets_Write(first, v);
  // Both results may be null when only the yes or no is wanted.
  EXPECT_FALSE(Mfbc_IsVolume(first.c_str(), nullptr, nullptr));
  MfbcVolumeInfo info;
  EXPECT_EQ(Mfbc_ReadVolumeInfo(first.c_str(), &info), kZkrMfbcFile);
  EXPECT_FALSE(Mfbc_IsVolume(Path("none.FBC").c_str(), nullptr, nullptr));
  // Three bytes are less than a header, which must give a plain no.
  BackupSets_Write(Path("short.FBC"), {1, 2, 3});
  EXPECT_FALSE(Mfbc_IsVolume(Path("short.FBC").c_str(), nullptr, nullptr));
}

TEST_F(MfbcTest, TheExpandedSizeIsCheckedAgainstTheFamilyFileSize) {
  const std::string backup = Path("F9912310005.FBC");
  ASSERT_TRUE(BackupSets_Single(family_, backup));
  std::vector<unsigned char> v = BackupSets_Bytes(backup);
  // The header now promises one byte more than the stream expands to. The CRC does not cover the
  // header, so it still fits and the size comparison has to catch this.
  Le_Put32(v.data(), kBackupFamilySize, Le_Get32(v.data(), kBackupFamilySize) + 1);
  BackupSets_Write(backup, v);
  EXPECT_EQ(Mfbc_Expand(output_.c_str(), backup.c_str(), 1), kZkrLoading);
  EXPECT_FALSE(fs::exists(output_));

  // A damaged stream whose CRC was made to fit still fails as the format's class.
  Le_Put32(v.data(), kBackupFamilySize, Le_Get32(v.data(), kBackupFamilySize) - 1);
  v[kBackupHeaderSize] = 0x7F;  // no literal coding of the format
  // Without this the changed byte would already fail the CRC, and the expansion would not be what
  // is tested.
  Reseal(&v);
  BackupSets_Write(backup, v);
  EXPECT_EQ(Mfbc_Expand(output_.c_str(), backup.c_str(), 1), kZkrLoading);
  EXPECT_FALSE(fs::exists(output_));
}

TEST_F(MfbcTest, VolumePathsTakeTheNumberedExtension) {
  char out[kZkrPathSize];
  // Volume 1 is the path as given; later volumes replace the extension with F and a number of at
  // least two digits, so 3 gives F03.
  ASSERT_TRUE(Mfbc_VolumePath("/disk/F9912310005.FBC", 1, out));
  EXPECT_STREQ(out, "/disk/F9912310005.FBC");
  ASSERT_TRUE(Mfbc_VolumePath("/disk/F9912310005.FBC", 3, out));
  EXPECT_STREQ(out, "/disk/F9912310005.F03");
  // The dot in the folder name must not be taken for the start of the extension.
  ASSERT_TRUE(Mfbc_VolumePath("/disk.d/OMS.FBC", 12, out));
  EXPECT_STREQ(out, "/disk.d/OMS.F12");
  // A path of 300 characters does not fit and is refused.
  EXPECT_FALSE(Mfbc_VolumePath(std::string(300, 'a').c_str(), 1, out));
}

}  // namespace
