// Test helpers for the picture layer: a private folder, fixtures written by ImageMagick's
// `convert` (or by Pillow) at test time, and Pillow's own decoding of a file as the oracle that
// the layer's pixels are compared with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/imaging/image.h"

namespace gvx::imaging::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// Runs `convert` with the arguments; true when it succeeded.
bool Convert(const std::vector<std::string>& args);
// Runs a Python snippet under /usr/bin/python3 with argv[1..]; its standard output.
bool Python(const std::string& code, const std::vector<std::string>& args, std::string* out);

// The file as Pillow decodes it, as 0xAARRGGBB pixels; empty when Pillow cannot read it.
struct Decoded {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};
Decoded PillowDecode(const std::string& path);

// The largest difference of one channel between two pictures of the same size (256 when the
// sizes differ).
int MaxDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

// A small picture of the given sides from a fixed pattern (gradients with a few edges).
Image Pattern(std::uint32_t width, std::uint32_t height);

}  // namespace gvx::imaging::testing
