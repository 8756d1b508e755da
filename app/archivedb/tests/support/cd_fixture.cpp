/*
 * Builds the test inputs for a small two-volume name-index CD and runs the adbmake program on
 * them. Make writes the contents, tree, index and auxiliary files into an inputs folder, then a
 * manifest naming them, and has RunAdbmake turn that manifest into the cd folder. Nothing is
 * random, so each run gives the same bytes. The Made result keeps the generated trees and
 * individuals, so that what is read back can be compared with what went in. ScratchFolder supplies
 * a temporary directory and deletes it with its contents.
 */
#include "app/archivedb/tests/support/cd_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// POSIX leaves this variable for the program to declare; passing it to posix_spawn gives the child
// this process's environment.
extern char** environ;

ScratchFolder::ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X's inside this string, so the
  // string holds the real path afterwards.
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/adbXXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing filesystem errors, which would end
  // the program from a destructor.
  std::filesystem::remove_all(path_, ignored);
}

void WriteTextFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened yields an empty string, the same as an empty file.
std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns the program's exit code, or -1 if it could not be started or waited for, or did not exit
// normally. When starting or waiting fails, message is left untouched.
int RunAdbmake(const std::string& manifest, const std::string& folder, std::string* message) {
  const std::string log = folder + ".log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard error goes to the log. The log sits beside the output folder, not in it, and is
  // emptied on each run.
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string program = GVX_ADBMAKE;
  char* argv[] = {program.data(), const_cast<char*>(manifest.c_str()),
                  const_cast<char*>(folder.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (message != nullptr) *message = ReadTextFile(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace name_cd {

namespace {

// Make picks from these tables with the literal moduli 12 and 10, so a change in either table's
// length needs the matching change there.
const char* const kSurnames[] = {"Abbott", "Baker",  "de la Cruz", "Dunn",   "Ellis",  "Foster",
                                 "Garcia", "Hughes", "Ingram",     "Jensen", "Keller", "Lund"};
const char* const kGiven[] = {"Anna",  "Brigit", "Carl",  "Dora", "Emil",
                              "Frida", "Gustav", "Hilda", "Ivar", "Johanna"};
constexpr int kTrees[2] = {3, 2};  // trees of volume 1 and 2

// The volume entry of a volume: items 38 and 141-158 as the volume table reads them.
std::string VolumeEntry(int volume) {
  // The record number counts from 0 and the volume number from 1: volume 2 gives record 1, then 2
  // and 2 at the end.
  std::string line = "ENTRY\t1\tVolume " + std::to_string(volume) + "\t\t" +
                     std::to_string(volume - 1) + "\t-1\t" + std::to_string(volume) + "\t" +
                     std::to_string(volume);
  const std::string items[] = {"38=" + std::to_string(1000 + volume),
                               "141=A1",
                               "142=Volume " + std::to_string(volume),
                               "143=Family trees",
                               "144=Submitted",
                               "145=0.5",
                               "146=1.25",
                               "147=1:5/17/1998",
                               "148=Notes",
                               "149=D",
                               "150=1850",
                               "151=1900",
                               "152=1:2:3",
                               "153=1",
                               "154=7:8:9",
                               "155=2",
                               "156=42",
                               "157=256:256:256:256",
                               "158=Trees|<1>|<2>"};
  for (const std::string& i : items) line += "\t" + i;
  return line + "\n";
}

}  // namespace

// The folder must already exist, because mkdir creates only the last level. Returns true only when
// adbmake exits with 0.
bool Make(const std::string& folder, Made* made, std::string* message) {
  const std::string in = folder + "/inputs";
  ::mkdir(in.c_str(), 0755);
  *made = Made{};
  made->trees.resize(2);
  std::string treefiles;
  for (int v = 1; v <= 2; ++v) {
    std::string contents;
    for (int t = 1; t <= kTrees[v - 1]; ++t) {
      contents += std::to_string(t) + "\tTree " + std::to_string(v) + "." + std::to_string(t) +
                  "\t" + std::to_string(500 + 10 * v + t) + "\t1/2/1999\r\n";
      // A packed tree: the packed file's head, then bytes of every value.
      std::string bytes = "XYYX";
      // The step 31 is odd, so any 256 successive bytes take every value. The shortest tree,
      // volume 1 tree 1, has 410 such bytes after its head. Each tree starts from a different v *
      // 7 + t, so their contents differ.
      for (int i = 0; i < 300 + 97 * t + 13 * v; ++i)
        bytes += static_cast<char>((i * 31 + v * 7 + t) & 0xFF);
      const std::string name = "T" + std::to_string(v) + "_" + std::to_string(t) + ".PKD";
      WriteTextFile(in + "/" + name, bytes);
      made->trees[v - 1].push_back(bytes);
      treefiles += std::to_string(v) + "\t" + std::to_string(t) + "\t" + name + "\r\n";
    }
    WriteTextFile(in + "/contents" + std::to_string(v) + ".txt", contents);
  }
  WriteTextFile(in + "/treefiles.txt", treefiles);
  // The individual index text: 16 columns, in the order the production tools write them.
  std::string index;
  std::uint32_t seed = 7;
  for (int i = 0; i < kIndividuals; ++i) {
    // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
    // platform. The picks below use shifted bits, since the lowest bits of such a generator repeat
    // quickly.
    seed = seed * 1103515245u + 12345u;
    Individual p;
    p.surname = kSurnames[(seed >> 16) % 12];
    p.given = kGiven[(seed >> 8) % 10];
    p.volume = i % 2 + 1;
    // The volume has to be chosen first, as it limits the tree number: 1 to 3 in volume 1, 1 or 2
    // in volume 2.
    p.tree = static_cast<int>((seed >> 4) % kTrees[p.volume - 1]) + 1;
    p.number = i + 1;
    made->individuals.push_back(p);
    char line[512];
    // For i = 12 the row has volume 1, number 13, the date 1 Jan 1852 and C in the hexadecimal
    // column. The remainder by 5 keeps the year within the 1850-1854 column.
    std::snprintf(line, sizeof line,
                  "%s\t%s\t%d\t%04d\t%d\t1 Jan %d\t1850-1854\t66\t\t\t00\tUtah\t2D\t1\t%X\t0\r\n",
                  p.surname.c_str(), p.given.c_str(), p.volume, p.tree, p.number, 1850 + i % 5, i);
    index += line;
  }
  WriteTextFile(in + "/index.txt", index);
  WriteTextFile(in + "/idxfld.dat", "[Index]\r\nSearch Fields=9\r\n");
  WriteTextFile(in + "/DATA.TRT", std::string(70000, 'x'));
  WriteTextFile(in + "/VU.INI", "[VUPaths]\r\n1235=../cd2\r\n");
  WriteTextFile(in + "/LICENSE.DOC", "Terms of use.\r\n");
  std::string manifest =
      "# A name-index CD of two volumes.\n"
      "INFO\t8\tu16\t1234\n"
      "INFO\t111\tu16\t19\n"
      "INFO\t112\ttext\tTest collection\n"
      "INFO\t149\ttext\tTest Family Trees\n"
      "INFO\t151\tu16\t1800\n"
      "INFO\t152\tu16\t1950\n"
      "INFO\t157\tu32\t10500\n"
      "INFO\t159\tu16\t2\n"
      "INFO\t173\ttext\t0,64,3,0\n"
      "INFO\t180\tu16\t1\n"
      "INFO\t181\tu16\t1\n"
      "INFO\t183\ttext\tA\n"
      "FIELD\t4\t0\t3\t0\t64\t50\n"
      "FIELD\t6\t0\t-1\t0\t16\t0\n"
      "FIELD\t1\t0\t-1\t0\t16\t0\n"
      "FIELD\t3\t4\t-1\t0\t16\t0\n"
      "RECORD\t-1\t1=Volume 1\n"
      "RECORD\t-1\t1=Volume 2\n"
      "ENTRY\t2\tVolume 1\t\t0\t-1\t1\t1\n"
      "ENTRY\t2\tVolume 2\t\t1\t-1\t2\t2\n" +
      VolumeEntry(1) + VolumeEntry(2) +
      "CONTENTS\t3\t0\t1\tcontents1.txt\n"
      "CONTENTS\t3\t1\t2\tcontents2.txt\n"
      "TREEFILES\ttreefiles.txt\n"
      "INDEXTEXT\t0\tindex.txt\n"
      "FILE\tidxfld.dat\tidxfld.dat\n"
      "FILE\tDATA.TRT\tDATA.TRT\n"
      "FILE\tVU.INI\tVU.INI\n"
      "FILE\tLICENSE.DOC\tLICENSE.DOC\n";
  WriteTextFile(in + "/cd.manifest", manifest);
  std::string log;
  const int code = RunAdbmake(in + "/cd.manifest", folder + "/cd", &log);
  if (message != nullptr) *message = log;
  return code == 0;
}

}  // namespace name_cd
