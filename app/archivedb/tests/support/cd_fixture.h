// Test CDs. The name-index CD is made as the production tools would make it: a generator writes
// the index stage's text files and a manifest, and adbmake (run as a program) turns them into
// the database. Small databases for one behaviour are written with the writer directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/archivedb/adb_writer.h"

// A fresh folder under the test's temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs adbmake on a manifest: its exit code, with what it wrote to stderr in *message.
int RunAdbmake(const std::string& manifest, const std::string& folder, std::string* message);

void WriteTextFile(const std::string& path, const std::string& bytes);
std::string ReadTextFile(const std::string& path);

// The generated name-index CD: two volumes, five trees, 200 individuals.
namespace name_cd {
constexpr int kIndividualField = 0;  // kind 4: every individual, 50 entries in 64-number blocks
constexpr int kVolumeTextField = 1;  // kind 6: one volume entry per volume
constexpr int kVolumeField = 2;      // kind 1: the volume records
constexpr int kTreeField = 3;        // kind 3, tree documents: one entry per tree
constexpr int kIndividuals = 200;
constexpr std::uint32_t kCdNumber = 1234;

struct Individual {
  std::string surname;
  std::string given;
  int volume;
  int tree;
  int number;
};
struct Made {
  std::vector<Individual> individuals;
  // The packed tree file of (volume, tree) = trees[volume - 1][tree - 1].
  std::vector<std::vector<std::string>> trees;
};
// Writes the inputs under inputs/ and the CD into cd/ of the folder; the adbmake message on
// failure in *message.
bool Make(const std::string& folder, Made* made, std::string* message);
}  // namespace name_cd
