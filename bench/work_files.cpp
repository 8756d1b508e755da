/*
 * Makes the benchmarks' input files on demand and hands out their paths. A family file is
 * generated once for a folder and people count; Bench_OpenWorkCopy takes that file from
 * Bench_GeneratedFile, copies it and opens the copy. Bench_WritePng stands apart and encodes a
 * picture computed pixel by pixel.
 */
#include "bench/work_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/image.h"

namespace fs = std::filesystem;

std::string Bench_Folder(const std::string& name) {
  // An empty TMPDIR counts as unset; it would otherwise put the folder at the file system's root.
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/" + name;
  fs::create_directories(dir);
  return dir;
}

std::string Bench_GeneratedFile(const std::string& folder, std::uint32_t people,
                                std::uint64_t seed) {
  FamilyGen_Init();
  const std::string path = folder + "/family_" + std::to_string(people) + ".gvx";
  if (fs::exists(path)) return path;
  const std::string part = path + ".part";
  MakeFamilyFile(part, people, seed);
  fs::rename(part, path);
  return path;
}

FamilyFile* Bench_OpenWorkCopy(const std::string& folder, std::uint32_t people, std::uint64_t seed,
                               const std::string& work) {
  const std::string generated = Bench_GeneratedFile(folder, people, seed);
  const std::string copy = folder + "/" + work;
  // Without overwrite_existing the copy would throw on the second run, when the last run's work
  // file is still there.
  fs::copy_file(generated, copy, fs::copy_options::overwrite_existing);
  return DB_OpenPath(copy.c_str(), nullptr);
}

std::string Bench_WritePng(
    const std::string& path, std::uint32_t width, std::uint32_t height,
    const std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>& pixel) {
  namespace img = gvx::imaging;
  img::Image image;
  // This leaves before the file is opened, so a failed allocation does not touch what is at the
  // path.
  if (img::Image_Allocate(image, width, height) != img::Status::kOk) return {};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) image.at(x, y) = pixel(x, y);
  const std::vector<unsigned char> bytes = img::EncodePng(image);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}
