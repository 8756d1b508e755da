// Backups and restores of generated family files: on a fixed disk, across removable disks
// simulated by the drive layer's media folders (each "disk change" moves the volume file away or
// back), and damaged backups refused.
#include "app/exchange/backup/backup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/exchange/backup/backup_command.h"
#include "app/store/family_file.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "bench/family_gen.h"
#include "platform/compress/implode.h"
#include "platform/le_bytes.h"
#include "platform/win/code_page.h"
#include "platform/win/drives.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, so callers check the size before reading
// header fields.
std::vector<unsigned char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Reads 16-bit units up to a zero one, which must lie inside the vector since nothing else ends
// the loop. The result is converted to the ANSI code page to compare with the narrow paths passed
// to the backup.
std::string WideAt(const std::vector<unsigned char>& h, std::size_t at) {
  std::u16string wide;
  for (std::size_t i = at; Le_Get16(h.data(), i) != 0; i += 2) {
    wide += static_cast<char16_t>(Le_Get16(h.data(), i));
  }
  return wide_to_ansi(wide);
}

// One message box as the program asked for it, kept so that tests can check which messages
// appeared.
struct Box {
  std::string text;
  UINT type;
};

// Gives each test a generated family file and answers message boxes without a user. Tests steer
// the answers through on_message_ and read the boxes shown from boxes_.
class BackupTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    SetInstance(GetModuleHandle(nullptr));
    String_Initialize();
    Backup_InitModule();
    FamilyGen_Init();
    // Each box is recorded before it is answered. A test's handler gets the first say, and its 0
    // means "not mine", which falls through to the default cancel answer; a handler therefore
    // needs to know only the messages it cares about.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
      boxes_.push_back({text, type});
      if (on_message_) {
        const int answer = on_message_(text, type);
        if (answer != 0) return answer;
      }
      return message_box_cancel_answer(type);
    });
    source_ = Path("family.gvx");
    MakeFamilyFile(source_, 300, 7);
  }
  void TearDown() override {
    // Media folders and options live outside the fixture object, so they are reset here to keep
    // them from reaching the next test.
    drives_clear_media_folders();
    Ini_PutString("Options", "IgnoreMFBErrors", nullptr);
    Ini_PutString("Options", "IgnoreCRCFailure", nullptr);
    FamilyFileTest::TearDown();
  }

  bool Backup(const std::string& target) {
    // The numbers 300, 11, 0 and 36 come back in the header table of the first test; change them
    // together.
    return Backup_Run(nullptr, source_.c_str(), 300, 11, 0, 36, source_.c_str(), target.c_str());
  }
  bool Restore(const std::string& backup, const std::string& family) {
    // The two paths swap places here: the helper takes the backup first, the call takes the family
    // file first.
    return Backup_RestoreRun(nullptr, family.c_str(), backup.c_str());
  }
  // The text a message id shows with one number or text filled in.
  static std::string Message(unsigned id, unsigned n) {
    char text[1024];
    // The resource text itself is the format, so it may hold no more than one conversion, and that
    // for a number.
    std::snprintf(text, sizeof text, String_Load(id), n);
    return text;
  }

  std::string source_;
  std::vector<Box> boxes_;
  // Returns the button id to answer with, or 0 to leave the box to the default answer.
  std::function<int(const std::string&, UINT)> on_message_;
};

// Checks one volume from three sides: its header fields, its compressed stream through an outside
// program, and the program's own restore.
TEST_F(BackupTest, AFixedDiskBackupIsOneVolumeThatRestoresByteForByte) {
  const std::string target = Path("family.fbk");
  ASSERT_TRUE(Backup(target));
  const std::vector<unsigned char> volume = Bytes(target);
  const std::vector<unsigned char> family = Bytes(source_);
  // Fatal, because the header reads below would run past a shorter volume.
  ASSERT_GT(volume.size(), kBackupHeaderSize);
  const unsigned char* h = volume.data();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h)), String_Load(kStringBackupSignature));
  // Without this, a signature that failed to load would match an empty one in the file.
  EXPECT_NE(std::string(reinterpret_cast<const char*>(h)), "");
  // One header number: its offset, its width of 2 or 4 bytes and the expected value. With a single
  // volume the running total equals the volume's own length, and the last-volume mark holds 1, the
  // number of that volume.
  struct Field {
    std::size_t at;
    int width;
    std::uint32_t want;
  } fields[] = {
      {kBackupHeaderSizeField, 2, 1180},
      {kBackupIndividuals, 4, 300},
      {kBackupFamilySize, 4, static_cast<std::uint32_t>(family.size())},
      {kBackupWord4, 2, 11},
      {kBackupWord6, 2, 0},
      {kBackupVersion, 2, 36},
      {kBackupRevision, 4, 1},
      {kBackupCumulative, 4, static_cast<std::uint32_t>(volume.size())},
      {kBackupVolumeLength, 4, static_cast<std::uint32_t>(volume.size())},
      {kBackupLastMark, 2, 1},
      {kBackupVolumeNumber, 2, 1},
      {kBackupFlags, 4, 1},
  };
  for (const Field& f : fields) {
    EXPECT_EQ(f.width == 2 ? Le_Get16(h, f.at) : Le_Get32(h, f.at), f.want) << f.at;
  }
  EXPECT_EQ(WideAt(volume, kBackupFamilyPath), source_);
  EXPECT_EQ(WideAt(volume, kBackupTargetPath), target);
  // The checksum starts from all ones, is inverted at the end and covers only the bytes after the
  // header, so the field that stores it is not part of its own input.
  EXPECT_EQ(Le_Get32(h, kBackupCrc),
            ~crc32_update(h + kBackupHeaderSize, volume.size() - kBackupHeaderSize, 0xFFFFFFFFu));
  const PackedDate date = DateNew(Le_Get32(h, kBackupDate));
  // The date is taken when the backup runs, so the test relies on the machine's clock.
  EXPECT_GE(DateGetYear(date), 2024);

  // An independent expander reads the stream back into the family file.
  const std::string stream = Path("stream.bin");
  Write(stream, std::vector<unsigned char>(volume.begin() + kBackupHeaderSize, volume.end()));
  const std::string expanded = Path("expanded.bin");
  // The quotes keep a path with spaces in one argument. The test needs this program installed at
  // that path.
  const std::string command = "/usr/bin/dynamite '" + stream + "' '" + expanded + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Bytes(expanded), family);

  EXPECT_TRUE(Backup_IsBackupFile(target.c_str()));
  EXPECT_FALSE(Backup_IsBackupFile(source_.c_str()));
  const std::string restored = Path("restored.gvx");
  ASSERT_TRUE(Restore(target, restored));
  EXPECT_EQ(Bytes(restored), family);
  FamilyFile* file = DB_OpenPath(restored.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  DB_Close(file);
  // Nothing but the files the test made is left in the folder.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  // A directory listing has no fixed order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"expanded.bin", "family.fbk", "family.gvx",
                                             "restored.gvx", "stream.bin"}));
  EXPECT_TRUE(boxes_.empty());
}

// Applies one damage at a time to an intact backup and restores it with the IgnoreMFBErrors option
// off, then on. A refused restore must show a message and leave neither the family file nor a
// temporary one.
TEST_F(BackupTest, DamagedBackupsAreRefusedAndLeaveNoFamilyFile) {
  const std::string target = Path("family.fbk");
  ASSERT_TRUE(Backup(target));
  const std::vector<unsigned char> good = Bytes(target);
  const std::vector<unsigned char> family = Bytes(source_);
  // One kind of damage and what should follow from it. Flipping a bit of the stored checksum
  // leaves the data whole, so the option lets that one restore; cutting 40 bytes off the end loses
  // data, so it fails either way although the header still marks a backup.
  struct Damage {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> change;
    bool still_a_backup;            // Backup_IsBackupFile
    bool restores_with_ignore_key;  // with IgnoreMFBErrors
    bool try_lenient;  // a flipped data byte may expand into anything: not tried with the key
  } damages[] = {
      {"a data byte flipped",
       [](auto& b) { b[kBackupHeaderSize + (b.size() - kBackupHeaderSize) / 2] ^= 0x5A; }, true,
       false, false},
      {"the crc", [](auto& b) { b[kBackupCrc] ^= 1; }, true, true, true},
      {"a short volume", [](auto& b) { b.resize(b.size() - 40); }, true, false, true},
      {"only the header", [](auto& b) { b.resize(kBackupHeaderSize); }, true, false, true},
      {"shorter than a header", [](auto& b) { b.resize(kBackupHeaderSize - 1); }, false, false,
       true},
      {"still being written", [](auto& b) { b[kBackupFlags] |= kBackupFlagWriting; }, false, false,
       true},
      {"revision 2", [](auto& b) { b[kBackupRevision] = 2; }, false, false, true},
  };
  for (const Damage& d : damages) {
    for (const bool lenient : {false, true}) {
      if (lenient && !d.try_lenient) continue;
      SCOPED_TRACE(std::string(d.name) + (lenient ? " with IgnoreMFBErrors" : ""));
      Ini_PutBool("Options", "IgnoreMFBErrors", lenient ? 1 : 0);
      // Starting from the intact bytes each time keeps the damages from adding up.
      std::vector<unsigned char> bytes = good;
      d.change(bytes);
      Write(target, bytes);
      EXPECT_EQ(Backup_IsBackupFile(target.c_str()), d.still_a_backup);
      const std::string restored = Path("restored.gvx");
      // Cleared so that the last box checked below belongs to this restore.
      boxes_.clear();
      const bool ok = Restore(target, restored);
      // Success is expected only with the option on; with it off, every entry in the table must be
      // refused.
      const bool expect_ok = lenient && d.restores_with_ignore_key;
      EXPECT_EQ(ok, expect_ok);
      if (expect_ok) {
        EXPECT_EQ(Bytes(restored), family);
        // Removed so that the next pass can check that no file was created, and so that the search
        // below finds leftovers only.
        fs::remove(restored);
      } else {
        EXPECT_FALSE(fs::exists(restored));
        ASSERT_FALSE(boxes_.empty());
        EXPECT_NE(boxes_.back().text.find("could not be restored"), std::string::npos);
      }
      // Whatever went wrong, no temporary file stays beside the target.
      for (const auto& e : fs::directory_iterator(dir_)) {
        EXPECT_EQ(e.path().filename().string().find("restored."), std::string::npos) << e.path();
      }
    }
  }
}

// A label is "F", two digits each for year, month and day, then the volume in four digits, of
// which only the last three of its number are used: 1234 ends in 0234. That keeps it at 11
// characters, the length limit of a FAT volume label.
TEST_F(BackupTest, VolumeLabelsNameTheDateAndTheVolume) {
  const std::uint32_t march_5_2004 = DateOld(DateSet(2004, 3, 5, kDateExact));
  EXPECT_EQ(Backup_VolumeLabel(march_5_2004, 12), "F0403050012");
  EXPECT_EQ(Backup_VolumeLabel(march_5_2004, 1), "F0403050001");
  EXPECT_EQ(Backup_VolumeLabel(march_5_2004, 1234), "F0403050234");
  EXPECT_EQ(Backup_VolumeLabel(DateOld(DateSet(1999, 12, 31, kDateExact)), 3), "F9912310003");
}

TEST(BackupCdWriterTest, TheWriterGetsOnlyAddressesAndSpeedsOfItsOwnForm) {
  const std::vector<std::string> fixed = {"gvxr",    "/tmp/x y/f.fbk", "/DEDUP",   "/SESSION",
                                          "/IMPORT", "/JOLIET",        "/RECURSE", "/VERIFY",
                                          "/HIDDEN", "/DELETE",        "/EJECT"};
  // An address and a speed, with the arguments they should add after the fixed ones. A value that
  // does not fit its form adds nothing at all: "8 /ERASE" is not shortened to 8. The path with a
  // space stays one argument because the list is never joined.
  struct Case {
    const char* address;
    const char* speed;
    std::vector<std::string> extra;
  } cases[] = {
      {"", "", {}},
      {"1:2:0", "", {"/ID=1:2:0"}},
      {"0:1:0", "8", {"/ID=0:1:0", "/SPEED=8"}},
      {"12:0:0", "", {}},  // colons not the second and fourth characters
      {"1:2:0 /FORMAT", "", {}},
      {"1:2:0\"", "", {}},
      {"a:b:c", "", {}},
      {"", "8 /ERASE", {}},
      {"", "\"8", {}},
      {"", "16", {"/SPEED=16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " | " + c.speed);
    std::vector<std::string> want = fixed;
    // The comparison includes order, so the address has to come before the speed.
    want.insert(want.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(Backup_CdWriterArgs("/tmp/x y/f.fbk", c.address, c.speed), want);
  }
}

// Removable disks: one media folder stands for the drive; each disk's volume is kept in a folder
// of its own while the disk is "out".
class RemovableBackupTest : public BackupTest {
 protected:
  // With a header of 1180 bytes, 7820 are left on each disk for the compressed stream.
  static constexpr int kDisk = 9000;  // bytes free on each disk: the backup takes four

  void SetUp() override {
    BackupTest::SetUp();
    drive_ = Path("drive");
    fs::create_directories(drive_);
    // The limit applies per disk: Eject moves the volume out of the folder, so the next one starts
    // with the full space.
    drives_use_media_folder(drive_, kDisk);
    target_ = drive_ + "/family.fbk";
  }
  std::string Shelf(int disk) { return Path("disk" + std::to_string(disk)); }
  // Takes the disk out of the drive: its volume and label go onto the shelf.
  void Eject(int disk) {
    // Moving the volume away leaves the drive looking like a blank disk; a disk with nothing
    // written has no shelf file.
    if (fs::exists(target_)) fs::rename(target_, Shelf(disk));
    // The label belongs to the drive and not to the volume file, so it is read now, before the
    // next disk gets its own.
    char label[64] = {};
    GetVolumeInformation(drive_.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr,
                         0);
    labels_[disk] = label;
  }
  void Insert(int disk) {
    if (fs::exists(target_)) fs::remove(target_);
    // A copy, so the disk stays on the shelf and can be inserted again. A disk without a shelf
    // file leaves the drive without a volume.
    if (fs::exists(Shelf(disk))) fs::copy_file(Shelf(disk), target_);
  }
  // Backs up with every insert prompt answered by a disk change; the disks written.
  int BackupAcrossDisks() {
    int disk = 1;
    on_message_ = [&](const std::string& text, UINT) {
      // The prompt's number is found by building the message for each candidate from 2 to 99 and
      // comparing texts.
      for (int n = 2; n < 100; ++n) {
        if (text == Message(kMsgBackupInsertDisk, n)) {
          // The disk being taken out is the one before the prompt's number, so it is shelved
          // before disk changes.
          Eject(disk);
          disk = n;
          return IDOK;
        }
      }
      return 0;
    };
    EXPECT_TRUE(Backup(target_));
    // No prompt follows the last volume, so it is shelved here.
    Eject(disk);
    // The handler refers to the local disk, so it must be dropped before this method returns.
    on_message_ = nullptr;
    return disk;
  }

  std::string drive_;
  std::string target_;
  std::map<int, std::string> labels_;
};

TEST_F(RemovableBackupTest, ABackupAcrossDisksRestoresWhole) {
  const int disks = BackupAcrossDisks();
  // The restore below misplaces disks 2 and 3 and needs a last disk other than 2.
  ASSERT_GE(disks, 3);
  std::uint32_t cumulative = 0;
  for (int d = 1; d <= disks; ++d) {
    SCOPED_TRACE(d);
    const std::vector<unsigned char> v = Bytes(Shelf(d));
    ASSERT_GE(v.size(), kBackupHeaderSize);
    EXPECT_LE(v.size(), std::size_t{kDisk});
    // The running total counts whole volumes, headers included.
    cumulative += static_cast<std::uint32_t>(v.size());
    EXPECT_EQ(Le_Get16(v.data(), kBackupVolumeNumber), d);
    // Only the last volume carries the number of disks; the earlier ones hold 0.
    EXPECT_EQ(Le_Get16(v.data(), kBackupLastMark), d == disks ? disks : 0);
    EXPECT_EQ(Le_Get32(v.data(), kBackupVolumeLength), v.size());
    EXPECT_EQ(Le_Get32(v.data(), kBackupCumulative), cumulative);
    EXPECT_EQ(Le_Get32(v.data(), kBackupFlags), 1u);
    EXPECT_EQ(
        Le_Get32(v.data(), kBackupCrc),
        ~crc32_update(v.data() + kBackupHeaderSize, v.size() - kBackupHeaderSize, 0xFFFFFFFFu));
    const PackedDate date = DateNew(Le_Get32(v.data(), kBackupDate));
    EXPECT_EQ(labels_[d], Backup_VolumeLabel(DateOld(date), static_cast<std::uint16_t>(d)));
  }

  // Restore, with a wrong disk of this backup offered first for disk 2 (asked again), and a
  // disk of another backup for disk 3 (message 4358, then the right one).
  const std::string other = Path("other.fbk");
  {
    std::vector<unsigned char> v = Bytes(Shelf(3));
    // The volume number stays 3, so only the changed time tells this disk from the right one.
    v[kBackupTime] ^= 1;  // another backup's time
    Write(other, v);
  }
  Insert(1);
  std::vector<std::string> asked;
  bool wrong_given = false, other_given = false;
  on_message_ = [&](const std::string& text, UINT) {
    asked.push_back(text);
    for (int n = 2; n <= disks; ++n) {
      if (text == Message(kMsgRestoreInsertDisk, n)) {
        // The two flags make each wrong disk come up once; the repeated request then gets the
        // right one.
        if (n == 2 && !wrong_given) {
          wrong_given = true;
          Insert(disks);
        } else if (n == 3 && !other_given) {
          other_given = true;
          // Overwriting is needed because the volume of disk 2 is still in the drive.
          fs::copy_file(other, target_, fs::copy_options::overwrite_existing);
        } else {
          Insert(n);
        }
        return IDOK;
      }
    }
    // The disk from another backup brings up its own message instead of the insert prompt, so the
    // right disk is put in here.
    if (text == Message(kMsgRestoreWrongDisk, 3)) {
      Insert(3);
      return IDOK;
    }
    return 0;
  };
  const std::string restored = Path("restored.gvx");
  ASSERT_TRUE(Restore(target_, restored));
  EXPECT_EQ(Bytes(restored), Bytes(source_));
  int wrong_disk_messages = 0, insert_2 = 0;
  for (const std::string& t : asked) {
    wrong_disk_messages += t == Message(kMsgRestoreWrongDisk, 3);
    insert_2 += t == Message(kMsgRestoreInsertDisk, 2);
  }
  EXPECT_EQ(wrong_disk_messages, 1);
  // A wrong volume of the same backup repeats the insert prompt, so disk 2 is asked for twice,
  // while disk 3's mix-up is counted in the other message.
  EXPECT_EQ(insert_2, 2);
}

TEST_F(RemovableBackupTest, ABackupThatFitsOneDiskAsksNothingAndLabelsVolumeOne) {
  // Replaces the small disk that SetUp put in the drive.
  drives_clear_media_folders();
  drives_use_media_folder(drive_, -1);  // what the file system has
  EXPECT_EQ(BackupAcrossDisks(), 1);
  EXPECT_TRUE(boxes_.empty());
  // Skips the "F" and the six date digits, leaving the volume number.
  EXPECT_EQ(labels_[1].substr(7), "0001");
  EXPECT_EQ(Le_Get16(Bytes(Shelf(1)).data(), kBackupLastMark), 1);
}

TEST_F(RemovableBackupTest, CancellingOnTheSecondDiskLeavesTheFirstWholeAndNoSecond) {
  int asked = 0;
  on_message_ = [&](const std::string& text, UINT) {
    if (text == Message(kMsgBackupInsertDisk, 2)) {
      ++asked;
      // The first disk goes onto the shelf before the prompt is cancelled, so a volume found in
      // the drive afterwards could only belong to the second.
      Eject(1);
      return IDCANCEL;
    }
    // Cancelling brings up a question of its own; Yes confirms that the backup should stop.
    if (text == String_Load(kMsgBackupCancel)) return IDYES;
    return 0;
  };
  EXPECT_FALSE(Backup(target_));
  EXPECT_EQ(asked, 1);
  const std::vector<unsigned char> first = Bytes(Shelf(1));
  // The first volume fills its disk to the last byte before a second is asked for.
  ASSERT_EQ(first.size(), std::size_t{kDisk});
  EXPECT_EQ(Le_Get32(first.data(), kBackupFlags), 1u);  // closed: bit 2 clear
  // The mark stays 0 because this volume was not the last of its backup.
  EXPECT_EQ(Le_Get16(first.data(), kBackupLastMark), 0);
  EXPECT_FALSE(fs::exists(target_));  // no volume was begun on the second disk
}

TEST_F(RemovableBackupTest, ADiskThatIsNotEmptyOrHoldsAnOlderBackupIsAskedAbout) {
  // An older backup's volume on the disk: No keeps it (and asks for the disk again), Yes
  // replaces it. A stray file makes the disk "not empty".
  drives_clear_media_folders();
  drives_use_media_folder(drive_, -1);
  std::vector<unsigned char> older(kBackupHeaderSize + 10, 0);
  Write(target_, older);
  Write(drive_ + "/stray.txt", {'x'});
  int replace_questions = 0, not_empty = 0;
  on_message_ = [&](const std::string& text, UINT) {
    if (text.find("older backup") != std::string::npos) {
      // The first question is answered No, which leads back to the insert prompt for disk 1 and
      // then to the same question, answered Yes; hence two questions.
      return ++replace_questions == 1 ? IDNO : IDYES;
    }
    if (text == Message(kMsgBackupInsertDisk, 1)) return IDOK;
    if (text == Message(kMsgBackupDiskNotEmpty, 1)) {
      ++not_empty;
      // The file is removed before the answer, so the next look at the disk finds it empty and the
      // backup goes on.
      fs::remove(drive_ + "/stray.txt");
      return IDOK;
    }
    return 0;
  };
  ASSERT_TRUE(Backup(target_));
  EXPECT_EQ(replace_questions, 2);
  // Replacing the older backup goes straight on; the stray file was never asked about.
  EXPECT_EQ(not_empty, 0);
  EXPECT_TRUE(Backup_IsBackupFile(target_.c_str()));

  // Another file on the disk makes it not empty.
  fs::remove(target_);
  Write(drive_ + "/stray.txt", {'x'});
  boxes_.clear();
  ASSERT_TRUE(Backup(target_));
  // The same handler and counters serve both backups, so this 1 comes from the second alone.
  EXPECT_EQ(not_empty, 1);
}

}  // namespace
