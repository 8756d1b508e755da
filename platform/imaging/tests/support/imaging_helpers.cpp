#include "platform/imaging/tests/support/imaging_helpers.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/storage/tests/support/storage_helpers.h"

namespace gvx::imaging::testing {

TempFolder::TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/imagingXXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  dir_ = mkdtemp(buf.data()) != nullptr ? buf.data() : "/tmp";
}

TempFolder::~TempFolder() {
  std::error_code ec;
  if (dir_ != "/tmp") std::filesystem::remove_all(dir_, ec);
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool Convert(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/convert"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  return gvx::storage::testing::RunProgram(argv, &out) == 0;
}

bool Python(const std::string& code, const std::vector<std::string>& args, std::string* out) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", code};
  argv.insert(argv.end(), args.begin(), args.end());
  return gvx::storage::testing::RunProgram(argv, out) == 0;
}

Decoded PillowDecode(const std::string& path) {
  TempFolder folder;
  const std::string raw = folder.Path("pixels.raw");
  std::string out;
  Decoded d;
  if (!Python("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
              "print(im.size[0], im.size[1])\nopen(sys.argv[2], "
              "'wb').write(im.convert('RGBA').tobytes())\n",
              {path, raw}, &out))
    return d;
  std::sscanf(out.c_str(), "%u %u", &d.width, &d.height);
  const std::vector<unsigned char> bytes = ReadBytes(raw);
  if (bytes.size() != static_cast<std::size_t>(d.width) * d.height * 4) return Decoded{};
  for (std::size_t i = 0; i < bytes.size(); i += 4)
    d.pixels.push_back(Argb(bytes[i + 3], bytes[i], bytes[i + 1], bytes[i + 2]));
  return d;
}

int MaxDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8) {
      const int d =
          std::abs(static_cast<int>(a[i] >> shift & 0xFF) - static_cast<int>(b[i] >> shift & 0xFF));
      if (d > worst) worst = d;
    }
  return worst;
}

Image Pattern(std::uint32_t width, std::uint32_t height) {
  Image image;
  Image_Allocate(image, width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      image.at(x, y) =
          Argb(255, x * 255 / (width > 1 ? width - 1 : 1), y * 255 / (height > 1 ? height - 1 : 1),
               (x / 4 + y / 4) % 2 ? 200 : 30);
  return image;
}

}  // namespace gvx::imaging::testing
