/*
 * Drives the disc recorder end to end against a plain file that stands for the disc, named by an
 * environment variable, and checks the result with independent ISO tools as well as with the
 * library's own reader. The fixture gives a test its own directory; its helpers start the library,
 * write or read one session and shut it down again, so whatever a later step knows of earlier
 * sessions has to come from the disc file. Other tests swap in a made-up sysfs tree or a shell
 * script posing as the recording program. The last test skips the recorder: it lays out a session,
 * writes it to memory, damages single fields and reads it back.
 */
#include "platform/cdrec/cdrec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cdrec/iso_session.h"
#include "platform/le_bytes.h"

namespace fs = std::filesystem;

namespace {

// Returns the command's standard output with its error output merged in. The exit status is
// dropped, so a tool that is not installed shows up as an expectation failing on its text, which
// the callers mostly print.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa".
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Collects the status codes in the order they arrive. The callback is static so that it can be
// passed as a plain function, with the object travelling in the context pointer.
struct Reports {
  std::vector<int> codes;
  static int record(const CdRecStatus& status, void* context) {
    static_cast<Reports*>(context)->codes.push_back(status.code);
    return 1;
  }
};

class CdRecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time in separate processes
    // out of each other's files.
    dir_ = fs::temp_directory_path() /
           ("cdrec_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a directory under a reused process id; an old disc.iso
    // in it would count as a previous session.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    disc_ = dir_ / "disc.iso";
    ::setenv("GENVORA_CD_DISC", disc_.c_str(), 1);
    ::unsetenv("GENVORA_CD_DISC_SECTORS");
    // This folder is never created, so the host machine's real drives do not appear among the
    // devices.
    cdrec_set_system_root((dir_ / "none").string());
  }
  void TearDown() override {
    // Runs even when a failed assertion left the library started. After a normal write it is a
    // second shutdown, so CdRec_Shutdown has to bear being called without a start.
    CdRec_Shutdown();
    cdrec_set_system_root("");
    ::unsetenv("GENVORA_CD_DISC");
    ::unsetenv("GENVORA_CD_DISC_SECTORS");
    fs::remove_all(dir_);
  }
  // Creates the folders in rel as needed. The temporary stream is destroyed at the end of its
  // statement, so the text is on disk before the path is returned.
  fs::path make_file(const std::string& rel, const std::string& text) {
    const fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // Writes one session of the given sources (paths) to the seam's disc.
  void write_session(std::vector<std::string> paths, bool session = true, bool import = true,
                     bool recurse = true) {
    CdRec_Start(65000);
    CdRecDevice* w = CdRec_FindRecorder(nullptr);
    // The assertion returns from this helper only, which is why the helper is void; the calling
    // test goes on, and TearDown does the shutdown.
    ASSERT_NE(w, nullptr);
    std::vector<CdWriterSource> sources(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
      // The sources hold bare pointers into the strings of paths, which is taken by value: the
      // strings are writable and stay alive until CdRec_Write returns.
      sources[i].path = paths[i].data();
      sources[i].joliet = 1;
      sources[i].recurse = recurse;
    }
    CdImageSettings image;
    image.joliet = 1;
    std::snprintf(image.volume_name, sizeof image.volume_name, "GVQ_Backup");
    CdWriteSettings write;
    write.session = session;
    write.finalize = 1;
    write.verify = 1;
    write.progress = 1;
    CdRec_SetProgressCallback(&Reports::record, &reports_);
    CdRec_Write(w, sources.data(), static_cast<int>(sources.size()), nullptr, image, write, import);
    CdRec_Shutdown();
  }
  // Gives the error record of a write that is expected to throw. A write that succeeds yields a
  // default record and no failure of its own, so callers have to compare the codes.
  CdRecError write_error(std::vector<std::string> paths, bool session = true) {
    try {
      write_session(paths, session);
    } catch (const CdRecException& e) {
      // The exception skipped the shutdown at the end of write_session, so it is made up for here
      // before the next start.
      CdRec_Shutdown();
      return e.record;
    }
    return {};
  }
  // A null result, as for a disc with nothing on it, becomes an empty info whose found is false.
  // The result is read after the shutdown, so it must not depend on the library staying started.
  IsoSessionInfo read_back() {
    CdRec_Start(65000);
    auto info = CdRec_ReadPreviousSession(CdRec_FindRecorder(nullptr), true);
    CdRec_Shutdown();
    return info != nullptr ? *info : IsoSessionInfo{};
  }

  fs::path dir_, disc_;
  // Grows with each write_session of the test until it is cleared.
  Reports reports_;
};

// Three backups, one session each: the independent readers see three sessions, every backup
// in the newest tree with its Joliet name and its bytes, and the folder contents at the root.
TEST_F(CdRecTest, SessionsAppendAndIndependentReadersSeeEveryBackup) {
  // 300000 bytes fill 146 sectors and 992 bytes of a 147th, so the comparison after extraction
  // covers a file of many sectors with a partly filled last one.
  const std::string big(300000, 'x');
  write_session({make_file("one/b-root/Smith Family Backup 001.fbk", "first").string()});
  write_session({make_file("two/b-root/Smith Family Backup 002.fbk", big).string()});
  // Only the third write's reports are judged below.
  reports_.codes.clear();
  write_session({make_file("three/b-root/Jones and Smith families.fbk", "third").string(),
                 make_file("three/notes/Research notes.txt", "n").string()});

  const std::string toc = run("xorriso -indev stdio:" + disc_.string() + " -toc");
  EXPECT_EQ(count_of(toc, "ISO session  :"), 3) << toc;
  const std::string find = run("xorriso -indev stdio:" + disc_.string() + " -find / -type f");
  for (const char* name : {"'/Smith Family Backup 001.fbk'", "'/Smith Family Backup 002.fbk'",
                           "'/Jones and Smith families.fbk'", "'/Research notes.txt'"}) {
    EXPECT_NE(find.find(name), std::string::npos) << name << "\n" << find;
  }
  // No session start is passed to isoinfo, so a file from the second write is listed only if the
  // descriptors at its default place lead to a tree newer than the first session's.
  const std::string listing = run("isoinfo -J -l -i " + disc_.string());
  EXPECT_NE(listing.find("Smith Family Backup 002.fbk"), std::string::npos) << listing;
  const std::string primary = run("isoinfo -l -i " + disc_.string());
  // Both long names cut to eight characters give SMITH_FA; the clash is settled by shortening one
  // to six and adding ~1, which is again eight.
  EXPECT_NE(primary.find("SMITH_FA.FBK;1"), std::string::npos) << primary;
  EXPECT_NE(primary.find("SMITH_~1.FBK;1"), std::string::npos) << primary;

  const fs::path out = dir_ / "out";
  // The first two files' data was written by earlier sessions, so matching bytes show that the
  // imported extents still point at the right sectors.
  run("osirrox -indev stdio:" + disc_.string() + " -extract / " + out.string());
  EXPECT_EQ(slurp(out / "Smith Family Backup 001.fbk"), "first");
  EXPECT_EQ(slurp(out / "Smith Family Backup 002.fbk"), big);
  EXPECT_EQ(slurp(out / "Jones and Smith families.fbk"), "third");

  // The reports of one write, in the order of its stages.
  const std::vector<int>& last = reports_.codes;
  // front() and back() are undefined on an empty vector, so the test has to stop here.
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last.front(), 28);
  EXPECT_EQ(last.back(), 37);
  // Only the presence of these codes is checked; the order is pinned just for the first and the
  // last report.
  for (int code : {40, 42, 0, 32, 33, 34, 25, 26, 27, 30, 31, 2, 3, 35, 36}) {
    EXPECT_NE(std::find(last.begin(), last.end(), code), last.end()) << code;
  }
}

TEST_F(CdRecTest, ThePreviousSessionIsFoundByLongAndShortNamesInAnyCase) {
  EXPECT_EQ(read_back().found, false);  // blank disc
  make_file("src/b-root/Family/Smith Family Backup 001.fbk", "a");
  make_file("src/b-root/Family/sub/deep.txt", "b");
  // The source is the folder b-root itself, yet Family is looked up directly at the root below: a
  // source folder contributes its contents, not a level of its own.
  write_session({(dir_ / "src/b-root").string()});
  const IsoSessionInfo info = read_back();
  ASSERT_TRUE(info.found);
  EXPECT_TRUE(info.joliet);
  EXPECT_FALSE(info.damaged);
  const IsoEntry* family = Iso_FindChild(info.root, "FAMILY");
  ASSERT_NE(family, nullptr);
  EXPECT_TRUE(family->folder);
  EXPECT_NE(Iso_FindChild(*family, "smith family backup 001.FBK"), nullptr);
  // Short names are kept without their ";1", so the lookup leaves it out as well.
  EXPECT_NE(Iso_FindChild(*family, "SMITH_FA.FBK"), nullptr);
  EXPECT_EQ(Iso_FindChild(*family, "Smith Family Backup 002.fbk"), nullptr);
  const IsoEntry* sub = Iso_FindChild(*family, "Sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_NE(Iso_FindChild(*sub, "DEEP.TXT"), nullptr);
}

TEST_F(CdRecTest, FailuresAreErrorRecordsAndLeaveTheDiscAsItWas) {
  // A missing source.
  CdRecError e = write_error({(dir_ / "missing.fbk").string()});
  EXPECT_EQ(e.main_code, kCdRecErrSource);
  EXPECT_EQ(e.sub_code, kCdRecErrNotFound);
  // An empty disc file is accepted, since merely opening the disc may create one.
  EXPECT_FALSE(fs::exists(disc_) && fs::file_size(disc_) > 0);

  // Too large for the disc.
  ::setenv("GENVORA_CD_DISC_SECTORS", "100", 1);
  // 400000 bytes need 196 sectors for the data alone, against the 100 allowed, so the size
  // reported in the first argument must exceed 100.
  e = write_error({make_file("big.fbk", std::string(400000, 'b')).string()});
  EXPECT_EQ(e.main_code, kCdRecErrTooLarge);
  EXPECT_GT(e.main_args[0], 100u);
  ::unsetenv("GENVORA_CD_DISC_SECTORS");

  // A session written without the session setting closes the disc: no further session fits.
  write_session({make_file("a.fbk", "a").string()}, false);
  // The whole image is kept so that the refused write can be shown to have changed no byte.
  const std::string before = slurp(disc_);
  e = write_error({make_file("b.fbk", "b").string()});
  EXPECT_EQ(e.main_code, kCdRecErrDevice);
  EXPECT_EQ(e.sub_code, kCdRecErrNotWritable);
  // 7 is the host number of the seam's recorder, as the device test also expects.
  EXPECT_EQ(e.main_args[0], 7u);
  EXPECT_EQ(slurp(disc_), before);

  // A disc that cannot be opened for writing is not writable either.
  ::setenv("GENVORA_CD_DISC", (dir_ / "no folder" / "disc.iso").c_str(), 1);
  // The parent folder does not exist, so the disc file can be neither opened nor created.
  e = write_error({make_file("c.fbk", "c").string()});
  EXPECT_EQ(e.sub_code, kCdRecErrNotWritable);
}

TEST_F(CdRecTest, MessagesFormatTheirArgumentsOnly) {
  // The first three arguments fill the address 7:0:0 and the others go unused; the second message
  // takes none and gets only its code.
  const std::uint32_t args[8] = {7, 0, 0};
  EXPECT_EQ(CdRec_FormatMessage(kCdRecErrDevice, args),
            "The CD recorder 7:0:0 could not carry out a command (-105)");
  const std::uint32_t none[8] = {};
  EXPECT_EQ(CdRec_FormatMessage(kCdRecErrNotWritable, none), "The disc is not writable (-301)");
}

// The system's devices as sysfs and the CD-ROM driver's table list them; the seam's recorder
// comes first.
TEST_F(CdRecTest, DevicesComeFromSysfs) {
  const fs::path root = dir_ / "sysroot";
  // Builds one device folder as sysfs shows it. The padding and line ends are deliberate: the
  // expectations below want the bare text, so the reader has to trim.
  const auto device = [&](const std::string& address, const char* vendor, const char* model,
                          const char* type, const char* block) {
    const fs::path d = root / "sys/bus/scsi/devices" / address;
    fs::create_directories(d);
    std::ofstream(d / "vendor") << vendor << "  \n";
    std::ofstream(d / "model") << model << "\n";
    std::ofstream(d / "rev") << "1.02\n";
    std::ofstream(d / "type") << type << "\n";
    if (block != nullptr) fs::create_directories(d / "block" / block);
  };
  // Addresses read host:channel:target:lun, so 1:0:2:0 is host 1, target 2. Type 5 is a CD-ROM
  // device and type 0 a disk.
  device("0:0:0:0", "ATA", "QEMU HARDDISK", "0", "sda");
  device("1:0:2:0", "HL-DT-ST", "DVDRAM GH24NSD1", "5", "sr0");
  device("2:0:0:1", "TSSTcorp", "CDDVDW SH-224", "5", "sr1");
  fs::create_directories(root / "proc/sys/dev/cdrom");
  // The table has one column per drive and names sr1 before sr0, the reverse of the address order.
  // The 0 therefore belongs to sr1 and the 1 to sr0; matching columns by position in the device
  // list would pick the wrong recorder.
  std::ofstream(root / "proc/sys/dev/cdrom/info")
      << "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\ndrive name:\t\tsr1\tsr0\n"
      << "Can write CD-R:\t\t0\t1\n";
  cdrec_set_system_root(root.string());
  ::unsetenv("GENVORA_CD_DISC");
  CdRec_Start(65000);
  CdRecDevice list[32];
  // With the seam's variable unset, only the three made-up devices are listed, in address order.
  ASSERT_EQ(CdRec_ListDevices(kCdRecClassAll, list, 32), 3);
  EXPECT_STREQ(list[0].vendor, "ATA");
  EXPECT_STREQ(list[1].product, "DVDRAM GH24NSD1");
  EXPECT_EQ(list[1].host, 1);
  EXPECT_EQ(list[1].target, 2);
  EXPECT_EQ(list[1].node, "/dev/sr0");
  ASSERT_EQ(CdRec_ListDevices(kCdRecClassRecorder, list, 32), 1);
  EXPECT_STREQ(list[0].vendor, "HL-DT-ST");
  // The triples leave out the channel: {1, 2, 0} is 1:0:2:0 and {2, 0, 1} is 2:0:0:1.
  const std::uint8_t at[3] = {1, 2, 0}, elsewhere[3] = {2, 0, 1};
  ASSERT_NE(CdRec_FindRecorder(at), nullptr);
  EXPECT_EQ(CdRec_FindRecorder(elsewhere), nullptr);  // a drive that only reads
  CdRec_Shutdown();

  ::setenv("GENVORA_CD_DISC", disc_.c_str(), 1);
  CdRec_Start(65000);
  // The seam's recorder joins sr0, which makes two, and takes the first place.
  ASSERT_EQ(CdRec_ListDevices(kCdRecClassRecorder, list, 32), 2);
  EXPECT_STREQ(list[0].vendor, "GENVORA");
  EXPECT_EQ(list[0].host, 7);
}

// A real drive's road: the recording program found on the search path gets an argument vector
// (no shell), and the disc is read back and compared. The recorder here copies the image onto a
// plain file that stands for the drive's device node.
TEST_F(CdRecTest, ARealDriveIsWrittenThroughTheRecordingProgramAndVerified) {
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  const fs::path node = dir_ / "sr0";
  // The script logs its arguments, and its loop leaves the last one, the image path, in last. A
  // -msinfo call is logged too but exits with 1 before the copy, since it names no image.
  std::ofstream(bin / "xorriso") << "#!/bin/sh\necho \"$@\" >> " << (dir_ / "calls").string()
                                 << "\nfor a; do last=\"$a\"; done\n"
                                 << "case \"$*\" in *-msinfo*) exit 1;; esac\n"
                                 << "cp \"$last\" " << node.string() << "\n";
  fs::permissions(bin / "xorriso", fs::perms::owner_all);
  // The script's folder goes in front of the old search path, so it wins over an installed xorriso
  // while sh and cp are still found.
  const std::string saved_path = std::getenv("PATH");
  ::setenv("PATH", (bin.string() + ":" + saved_path).c_str(), 1);

  // The device is filled in by hand, so neither a device listing nor CdRec_Start is involved.
  CdRecDevice drive;
  drive.type = 5;
  drive.capabilities = kCdRecCanRecord;
  drive.node = node.string();
  std::string path = make_file("People.fbk", "people").string();
  CdWriterSource source;
  source.path = path.data();
  CdImageSettings image;
  image.joliet = 1;
  CdWriteSettings write;
  // The program is expected to receive this 6 as speed=12.
  write.speed = 6;
  write.session = 1;
  write.finalize = 1;
  write.verify = 1;
  // Naming the image file makes the recorder's last argument known, so the whole command line can
  // be compared.
  CdRec_Write(&drive, &source, 1, (dir_ / "image.iso").c_str(), image, write, false);
  ::setenv("PATH", saved_path.c_str(), 1);

  const std::string calls = slurp(dir_ / "calls");
  EXPECT_NE(calls.find("-as cdrecord dev=" + node.string() + " -msinfo"), std::string::npos);
  EXPECT_NE(calls.find("-as cdrecord dev=" + node.string() + " speed=12 -tao -multi -data " +
                       (dir_ / "image.iso").string()),
            std::string::npos)
      << calls;
  EXPECT_NE(run("isoinfo -J -l -i " + node.string()).find("People.fbk"), std::string::npos);
}

}  // namespace

namespace {

// A session built in memory at address 0, with the bytes of each folder record at hand.
struct MemoryDisc {
  // The session starts at address 0, so sector n begins at byte n * 2048.
  std::vector<unsigned char> bytes;
  // The returned function keeps a pointer to this object, which must outlive it and must not be
  // moved meanwhile.
  IsoSectorReader reader() const {
    return [this](std::uint32_t lba, std::uint32_t count, unsigned char* out) {
      // 64-bit arithmetic keeps a damaged address from wrapping: 0x00FFFFFF sectors is about 34
      // GB, past what 32 bits hold, and must fail the bounds check.
      const std::uint64_t from = std::uint64_t{lba} * kIsoSector,
                          n = std::uint64_t{count} * kIsoSector;
      if (from + n > bytes.size()) return false;
      std::memcpy(out, bytes.data() + from, n);
      return true;
    };
  }
  // The offset of the record named name (UCS-2 big-endian) in the Joliet root folder.
  std::size_t record_of(const std::string& name) const {
    // The Joliet descriptor is sector 17, its root folder record sits at byte 156, and a record's
    // extent address is at offset 2.
    const std::size_t root =
        std::size_t{Le_Get32(bytes.data(), 17 * kIsoSector + 156 + 2)} * kIsoSector;
    std::string wide;
    for (char c : name) {
      wide.push_back('\0');
      wide.push_back(c);
    }
    const std::string all(bytes.begin(), bytes.end());
    // The search does not stop at the root folder's end, so "b.txt" is found as well, although its
    // record lies in Folder's extent further on.
    const std::size_t at = all.find(wide, root);
    // A record has 33 bytes before its name. 0 means that the name was not found.
    return at == std::string::npos ? 0 : at - 33;
  }
};

TEST_F(CdRecTest, ADamagedSessionIsReadAsFarAsItIsSound) {
  const fs::path a = make_file("a.txt", "a"), b = make_file("b.txt", "b"),
                 c = make_file("c.txt", "c");
  // Builds a root holding Folder, with a.txt and b.txt, and c.txt beside it. The sizes are given
  // by hand and match the one-byte sources.
  const auto build = [&] {
    IsoEntry root;
    IsoEntry folder;
    folder.name = "Folder";
    folder.folder = true;
    for (const fs::path& p : {a, b}) {
      IsoEntry f;
      f.name = p.filename().string();
      f.source = p.string();
      f.size = 1;
      folder.children.push_back(f);
    }
    root.children.push_back(folder);
    IsoEntry f;
    f.name = "c.txt";
    f.source = c.string();
    f.size = 1;
    root.children.push_back(f);
    MemoryDisc disc;
    IsoBuildOptions options;
    // Has to come before Iso_Write, which takes the tree as const and relies on the names and
    // extents assigned here.
    const IsoLayout layout = Iso_Layout(root, 0, options);
    Iso_Write(
        root, layout, options,
        [&](const unsigned char* d, std::uint32_t n) {
          disc.bytes.insert(disc.bytes.end(), d, d + std::size_t{n} * kIsoSector);
          return true;
        },
        nullptr);
    return disc;
  };
  const MemoryDisc sound = build();
  const IsoSessionInfo whole = Iso_ReadSession(sound.reader(), 0, true);
  ASSERT_TRUE(whole.found);
  EXPECT_FALSE(whole.damaged);
  // Folder, a.txt, b.txt and c.txt; the counts in the cases below are measured against these four.
  EXPECT_EQ(Iso_CountEntries(whole.root), 4u);

  struct Case {
    const char* what;
    std::function<void(MemoryDisc&)> damage;
    std::size_t entries;  // what is still read
  };
  // A bad extent costs Folder its contents but not its entry, leaving Folder and c.txt. A bad
  // record costs itself and what follows it in its folder: without b.txt, or without c.txt, three
  // remain. A root that cannot be read leaves nothing.
  const Case cases[] = {
      {"a folder extent pointing back at the root (a loop)",
       [](MemoryDisc& d) {
         const std::size_t rec = d.record_of("Folder");
         const std::uint32_t root = Le_Get32(d.bytes.data(), 17 * kIsoSector + 156 + 2);
         // Only the little-endian copy of the address is changed; the big-endian one after it
         // stays as it was.
         Le_Put32(d.bytes.data(), rec + 2, root);
       },
       2},
      {"a record length too short to hold a record",
       [](MemoryDisc& d) { d.bytes[d.record_of("b.txt")] = 20; }, 3},
      {"a name length past its record",
       [](MemoryDisc& d) { d.bytes[d.record_of("c.txt") + 32] = 200; }, 3},
      {"a folder extent past the disc's end",
       [](MemoryDisc& d) { Le_Put32(d.bytes.data(), d.record_of("Folder") + 2, 0x00FFFFFF); }, 2},
      {"a root folder of 2 GB",
       [](MemoryDisc& d) { Le_Put32(d.bytes.data(), 17 * kIsoSector + 156 + 10, 0x7FFFFFFF); }, 0},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so one case's damage cannot reach the next.
    MemoryDisc broken = sound;
    c.damage(broken);
    const IsoSessionInfo info = Iso_ReadSession(broken.reader(), 0, true);
    EXPECT_TRUE(info.damaged) << c.what;
    EXPECT_EQ(Iso_CountEntries(info.root), c.entries) << c.what;
  }

  // An independent writer's name longer than Joliet allows is left out; the rest is read.
  make_file("long/" + std::string(90, 'n') + ".fbk", "x");
  // The other name has 94 characters, over the limit of 64. This one sorts ahead of it, 'P' being
  // 0x50 and 'n' 0x6E, so it is read before the reader gives up on the folder.
  make_file("long/People Backup 001.fbk", "y");
  const fs::path image = dir_ / "long.iso";
  run("xorriso -outdev stdio:" + image.string() +
      " -joliet on -compliance joliet_long_names -map " + (dir_ / "long").string() + " /");
  MemoryDisc outside;
  const std::string bytes = slurp(image);
  outside.bytes.assign(bytes.begin(), bytes.end());
  // Also stops the test when xorriso produced no image, as slurp then returns an empty string.
  ASSERT_GT(outside.bytes.size(), 32u * kIsoSector);
  // xorriso starts a growable file's first session at sector 32; its descriptors sit at 16.
  const IsoSessionInfo info = Iso_ReadSession(outside.reader(), 0, true);
  ASSERT_TRUE(info.found);
  EXPECT_TRUE(info.damaged);
  EXPECT_NE(Iso_FindChild(info.root, "People Backup 001.fbk"), nullptr);
  EXPECT_EQ(Iso_CountEntries(info.root), 1u);
}

}  // namespace
