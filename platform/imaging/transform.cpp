#include "platform/imaging/transform.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace gvx::imaging {

namespace {

// The source span [first, last) that destination index d of n covers out of a side of s.
struct Span {
  std::uint32_t first, last;
};
std::vector<Span> Spans(std::uint32_t s, std::uint32_t n) {
  std::vector<Span> spans(n);
  for (std::uint32_t d = 0; d < n; ++d) {
    if (n <= s) {
      const std::uint32_t a = static_cast<std::uint32_t>(static_cast<std::uint64_t>(d) * s / n);
      std::uint32_t b = static_cast<std::uint32_t>(static_cast<std::uint64_t>(d + 1) * s / n);
      spans[d] = {a, std::max(b, a + 1)};
    } else {
      const std::uint32_t a = static_cast<std::uint32_t>((2ull * d + 1) * s / (2ull * n));
      spans[d] = {a, a + 1};
    }
  }
  return spans;
}

std::uint32_t Clamp255(int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
int ClampAmount(int v) { return v < -100 ? -100 : v > 100 ? 100 : v; }

template <typename F>
void EachChannel(Image& image, F f) {
  for (std::uint32_t& p : image.pixels)
    p = Argb(Alpha(p), f(static_cast<int>(Red(p))), f(static_cast<int>(Green(p))),
             f(static_cast<int>(Blue(p))));
}

// Edited pictures are direct colour: a palette no longer describes them.
void ToDirect(Image& image) {
  if (image.bits <= 8 && image.bits != 0) {
    image.bits = image.has_alpha ? 32 : 24;
    image.palette.clear();
  }
}

}  // namespace

Status Scale(const Image& source, std::uint32_t width, std::uint32_t height, Image& out) {
  if (source.empty()) return Status::kUndecodable;
  Image result;
  const Status allocated = Image_Allocate(result, width, height);
  if (allocated != Status::kOk) return allocated;
  result.bits = source.bits;
  result.has_alpha = source.has_alpha;
  result.palette = source.palette;
  const std::vector<Span> xs = Spans(source.width, width), ys = Spans(source.height, height);
  std::vector<std::array<std::uint64_t, 4>> sums(width);
  for (std::uint32_t dy = 0; dy < height; ++dy) {
    std::fill(sums.begin(), sums.end(), std::array<std::uint64_t, 4>{});
    for (std::uint32_t sy = ys[dy].first; sy < ys[dy].last; ++sy) {
      const std::uint32_t* row = &source.pixels[static_cast<std::size_t>(sy) * source.width];
      for (std::uint32_t dx = 0; dx < width; ++dx) {
        auto& s = sums[dx];
        for (std::uint32_t sx = xs[dx].first; sx < xs[dx].last; ++sx) {
          const std::uint32_t p = row[sx];
          s[0] += Alpha(p);
          s[1] += Red(p);
          s[2] += Green(p);
          s[3] += Blue(p);
        }
      }
    }
    const std::uint64_t rows = ys[dy].last - ys[dy].first;
    for (std::uint32_t dx = 0; dx < width; ++dx) {
      const std::uint64_t n = rows * (xs[dx].last - xs[dx].first);
      const auto& s = sums[dx];
      result.at(dx, dy) = Argb(static_cast<std::uint32_t>((s[0] + n / 2) / n),
                               static_cast<std::uint32_t>((s[1] + n / 2) / n),
                               static_cast<std::uint32_t>((s[2] + n / 2) / n),
                               static_cast<std::uint32_t>((s[3] + n / 2) / n));
    }
  }
  // Averaged pixels of a paletted picture may fall between its colours.
  if (width < source.width || height < source.height) ToDirect(result);
  out = std::move(result);
  return Status::kOk;
}

void ThumbSize(std::uint32_t width, std::uint32_t height, std::uint32_t max, std::uint32_t* tw,
               std::uint32_t* th) {
  std::uint32_t w = width, h = height;
  if (width > max || height > max) {
    if (width < height) {
      w = static_cast<std::uint32_t>(static_cast<std::uint64_t>(width) * max / height);
      h = max;
    } else {
      h = static_cast<std::uint32_t>(static_cast<std::uint64_t>(height) * max / width);
      w = max;
    }
  }
  *tw = w == 0 ? 1 : w;
  *th = h == 0 ? 1 : h;
}

Status Rotate(const Image& source, int quarter_turns, Image& out) {
  if (source.empty()) return Status::kUndecodable;
  const int turns = ((quarter_turns % 4) + 4) % 4;
  const bool swap = turns % 2 == 1;
  Image result;
  const Status allocated = Image_Allocate(result, swap ? source.height : source.width,
                                          swap ? source.width : source.height);
  if (allocated != Status::kOk) return allocated;
  result.bits = source.bits;
  result.has_alpha = source.has_alpha;
  result.palette = source.palette;
  const std::uint32_t w = source.width, h = source.height;
  if (turns == 0) {
    result.pixels = source.pixels;
  } else if (turns == 2) {
    // A half turn reads the pixels backwards.
    std::reverse_copy(source.pixels.begin(), source.pixels.end(), result.pixels.begin());
  } else {
    // A quarter turn writes each source row down a column. Done a square tile at a time, so the
    // lines of both pictures the tile touches stay in the cache instead of one line per pixel.
    constexpr std::uint32_t kTile = 64;
    for (std::uint32_t y0 = 0; y0 < h; y0 += kTile) {
      const std::uint32_t y1 = std::min(h, y0 + kTile);
      for (std::uint32_t x0 = 0; x0 < w; x0 += kTile) {
        const std::uint32_t x1 = std::min(w, x0 + kTile);
        for (std::uint32_t y = y0; y < y1; ++y) {
          const std::uint32_t* row = &source.pixels[static_cast<std::size_t>(y) * w];
          for (std::uint32_t x = x0; x < x1; ++x) {
            if (turns == 1) {
              result.at(h - 1 - y, x) = row[x];  // clockwise: the left column becomes the top row
            } else {
              result.at(y, w - 1 - x) = row[x];
            }
          }
        }
      }
    }
  }
  out = std::move(result);
  return Status::kOk;
}

Status Crop(const Image& source, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
            Image& out) {
  if (source.empty() || x >= source.width || y >= source.height || w == 0 || h == 0)
    return Status::kUndecodable;
  w = std::min(w, source.width - x);
  h = std::min(h, source.height - y);
  Image result;
  const Status allocated = Image_Allocate(result, w, h);
  if (allocated != Status::kOk) return allocated;
  result.bits = source.bits;
  result.has_alpha = source.has_alpha;
  result.palette = source.palette;
  for (std::uint32_t r = 0; r < h; ++r)
    std::copy_n(&source.pixels[static_cast<std::size_t>(y + r) * source.width + x], w,
                &result.pixels[static_cast<std::size_t>(r) * w]);
  out = std::move(result);
  return Status::kOk;
}

void Flip(Image& image) {
  for (std::uint32_t y = 0; y < image.height / 2; ++y)
    std::swap_ranges(&image.at(0, y), &image.at(0, y) + image.width,
                     &image.at(0, image.height - 1 - y));
}

void Mirror(Image& image) {
  for (std::uint32_t y = 0; y < image.height; ++y)
    std::reverse(&image.at(0, y), &image.at(0, y) + image.width);
}

void Brightness(Image& image, int amount) {
  const int delta = ClampAmount(amount) * 255 / 100;
  EachChannel(image, [&](int c) { return Clamp255(c + delta); });
  ToDirect(image);
}

void Contrast(Image& image, int amount) {
  // Factor 0 (all middle grey) at -100, 1 at 0, about 4 at 100.
  const int a = ClampAmount(amount);
  const int factor256 = a <= 0 ? 256 + a * 256 / 100 : 256 + a * 768 / 100;
  EachChannel(image, [&](int c) { return Clamp255(128 + (c - 128) * factor256 / 256); });
  ToDirect(image);
}

void Saturation(Image& image, int amount) {
  const int factor256 = 256 + ClampAmount(amount) * 256 / 100;
  for (std::uint32_t& p : image.pixels) {
    const int r = static_cast<int>(Red(p)), g = static_cast<int>(Green(p)),
              b = static_cast<int>(Blue(p));
    const int grey = (r * 299 + g * 587 + b * 114 + 500) / 1000;
    p = Argb(Alpha(p), Clamp255(grey + (r - grey) * factor256 / 256),
             Clamp255(grey + (g - grey) * factor256 / 256),
             Clamp255(grey + (b - grey) * factor256 / 256));
  }
  ToDirect(image);
}

void GreyScale(Image& image) {
  for (std::uint32_t& p : image.pixels) {
    const std::uint32_t v = (Red(p) * 299 + Green(p) * 587 + Blue(p) * 114 + 500) / 1000;
    p = Argb(Alpha(p), v, v, v);
  }
  image.palette.clear();
  image.bits = image.has_alpha ? 32 : 8;
}

std::vector<std::uint32_t> ColorReduce(Image& image, unsigned colours) {
  colours = std::clamp(colours, 2u, 256u);
  if (image.empty()) return {};
  // Median cut over the distinct colours, each weighed by its count.
  struct Entry {
    std::uint32_t colour;
    std::uint32_t count;
  };
  std::vector<std::uint32_t> sorted(image.pixels.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = image.pixels[i] & 0xFFFFFFu;
  std::sort(sorted.begin(), sorted.end());
  std::vector<Entry> entries;
  for (std::uint32_t c : sorted) {
    if (!entries.empty() && entries.back().colour == c)
      ++entries.back().count;
    else
      entries.push_back({c, 1});
  }
  struct Box {
    std::size_t first, last;  // [first, last) of entries
  };
  std::vector<Box> boxes = {{0, entries.size()}};
  auto channel = [](std::uint32_t c, int k) { return c >> (16 - 8 * k) & 0xFF; };
  while (boxes.size() < colours) {
    // Split the box with the widest channel range that holds more than one colour.
    int best = -1, best_range = -1, best_channel = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].last - boxes[i].first < 2) continue;
      for (int k = 0; k < 3; ++k) {
        std::uint32_t lo = 255, hi = 0;
        for (std::size_t e = boxes[i].first; e < boxes[i].last; ++e) {
          lo = std::min(lo, channel(entries[e].colour, k));
          hi = std::max(hi, channel(entries[e].colour, k));
        }
        if (static_cast<int>(hi - lo) > best_range) {
          best_range = static_cast<int>(hi - lo);
          best = static_cast<int>(i);
          best_channel = k;
        }
      }
    }
    if (best < 0) break;
    Box box = boxes[best];
    std::sort(entries.begin() + box.first, entries.begin() + box.last,
              [&](const Entry& a, const Entry& b) {
                return channel(a.colour, best_channel) < channel(b.colour, best_channel);
              });
    std::uint64_t total = 0, half = 0;
    for (std::size_t e = box.first; e < box.last; ++e) total += entries[e].count;
    std::size_t cut = box.first + 1;
    for (std::size_t e = box.first; e < box.last - 1; ++e) {
      half += entries[e].count;
      cut = e + 1;
      if (half * 2 >= total) break;
    }
    boxes[best] = {box.first, cut};
    boxes.push_back({cut, box.last});
  }
  std::vector<std::uint32_t> table;
  for (const Box& box : boxes) {
    std::uint64_t n = 0, s[3] = {0, 0, 0};
    for (std::size_t e = box.first; e < box.last; ++e) {
      n += entries[e].count;
      for (int k = 0; k < 3; ++k) s[k] += channel(entries[e].colour, k) * entries[e].count;
    }
    table.push_back(Argb(255, static_cast<std::uint32_t>(s[0] / n),
                         static_cast<std::uint32_t>(s[1] / n),
                         static_cast<std::uint32_t>(s[2] / n)));
  }
  // Nearest table colour, remembered per distinct source colour.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> nearest;
  nearest.reserve(entries.size());
  for (const Entry& e : entries) {
    std::uint32_t best = table[0];
    long best_d = -1;
    for (std::uint32_t t : table) {
      long d = 0;
      for (int k = 0; k < 3; ++k) {
        const long v = static_cast<long>(channel(e.colour, k)) - static_cast<long>(channel(t, k));
        d += v * v;
      }
      if (best_d < 0 || d < best_d) {
        best_d = d;
        best = t;
      }
    }
    nearest.emplace_back(e.colour, best);
  }
  std::sort(nearest.begin(), nearest.end());
  for (std::uint32_t& p : image.pixels) {
    const std::uint32_t c = p & 0xFFFFFFu;
    auto it = std::lower_bound(nearest.begin(), nearest.end(), std::make_pair(c, 0u));
    p = (p & 0xFF000000u) | (it->second & 0xFFFFFFu);
  }
  image.palette = table;
  image.bits = table.size() <= 2 ? 1 : table.size() <= 16 ? 4 : 8;
  return table;
}

void RedEye(Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  if (x >= image.width || y >= image.height) return;
  const std::uint32_t x1 = std::min(image.width, x + std::min(w, image.width - x));
  const std::uint32_t y1 = std::min(image.height, y + std::min(h, image.height - y));
  for (std::uint32_t yy = y; yy < y1; ++yy) {
    for (std::uint32_t xx = x; xx < x1; ++xx) {
      std::uint32_t& p = image.at(xx, yy);
      const std::uint32_t r = Red(p), g = Green(p), b = Blue(p);
      if (r * 4 > (g + b) * 3 && r > 80) p = Argb(Alpha(p), (g + b) / 2, g, b);
    }
  }
  ToDirect(image);
}

void RedEyeTinted(Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                  std::uint32_t colour, int threshold, int lightness) {
  if (x >= image.width || y >= image.height || w == 0 || h == 0) return;
  const std::uint32_t x1 = x + std::min(w, image.width - x);
  const std::uint32_t y1 = y + std::min(h, image.height - y);
  const int limit = (255 - std::clamp(threshold, 0, 255)) / 2;
  const int light = std::clamp(lightness, 0, 200);
  const int tint[3] = {static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                       static_cast<int>(colour >> 16 & 0xFF)};
  // The ellipse of the whole rectangle, tested at pixel centres in doubled units.
  const double rx = w, ry = h, cx = 2.0 * x + w, cy = 2.0 * y + h;
  for (std::uint32_t yy = y; yy < y1; ++yy) {
    const double dy = (2.0 * yy + 1 - cy) / ry;
    for (std::uint32_t xx = x; xx < x1; ++xx) {
      const double dx = (2.0 * xx + 1 - cx) / rx;
      if (dx * dx + dy * dy > 1.0) continue;
      std::uint32_t& p = image.at(xx, yy);
      const int r = static_cast<int>(Red(p)), g = static_cast<int>(Green(p)),
                b = static_cast<int>(Blue(p));
      if (r - std::max(g, b) <= limit) continue;
      const int grey = (g + b) / 2;
      auto channel = [&](int c) {
        return static_cast<std::uint32_t>(std::clamp((grey + tint[c]) * light / 100, 0, 255));
      };
      p = Argb(Alpha(p), channel(0), channel(1), channel(2));
    }
  }
  ToDirect(image);
}

}  // namespace gvx::imaging
