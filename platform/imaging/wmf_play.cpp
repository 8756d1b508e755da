/*
 * Plays the bytes of a metafile onto a device context. Wmf_Play checks the headers, then walks the
 * records in order and hands the parameters of each to one Player, which holds the state they
 * share: the window that maps logical units to target pixels, the table of pens and brushes, and
 * the context's own pen and brush while the metafile's are selected. Order matters, since a
 * drawing record uses whatever window and objects the records before it left. A record too short
 * for its parameters ends the play with false, and what was drawn before it stays.
 */
#include "platform/imaging/wmf_play.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/le_bytes.h"
#include "platform/win/dib.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableBytes = 22;
constexpr std::size_t kHeaderBytes = 18;
// A metafile names at most this many objects at once.
constexpr std::uint16_t kMaxObjects = 4096;

enum : std::uint16_t {
  kEof = 0x0000,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kCreatePen = 0x02FA,
  kCreateBrush = 0x02FC,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kRectangle = 0x041B,
  kEllipse = 0x0418,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kMoveTo = 0x0214,
  kLineTo = 0x0213,
  kStretchDib = 0x0F43,
  kDibStretchBlt = 0x0B41,
};

class Player {
 public:
  Player(HDC dc, const RECT& target) : dc_(dc), target_(target) {}
  // Runs on every return from Wmf_Play after the player is made, so a play cut short by a bad
  // record also gives the context its own pen and brush back.
  ~Player() {
    // What the metafile left selected goes back, and what it made goes.
    if (old_pen_ != nullptr) SelectObject(dc_, old_pen_);
    if (old_brush_ != nullptr) SelectObject(dc_, old_brush_);
    for (HGDIOBJ o : objects_)
      if (o != nullptr) DeleteObject(o);
  }
  void Window(int x, int y, int w, int h) {
    org_x_ = x;
    org_y_ = y;
    ext_x_ = w;
    ext_y_ = h;
  }
  bool Record(std::uint16_t fn, const std::uint8_t* p, std::size_t words);

 private:
  // Logical x to device x: the distance from the window's origin, scaled by target width over
  // window extent. With a target from 100 to 300, origin 0 and extent 1000, x = 500 gives 100 +
  // 500 * 200 / 1000 = 200. The product is taken in 64 bits, and a zero extent counts as 1 so that
  // nothing divides by zero.
  int X(std::int32_t x) const {
    const std::int64_t w = target_.right - target_.left;
    return static_cast<int>(target_.left +
                            (std::int64_t{x} - org_x_) * w / (ext_x_ != 0 ? ext_x_ : 1));
  }
  // As X, for the vertical. A negative extent turns the axis over: with origin 1000 and extent
  // -1000, y = 1000 lands on the target's top and y = 0 on its bottom.
  int Y(std::int32_t y) const {
    const std::int64_t h = target_.bottom - target_.top;
    return static_cast<int>(target_.top +
                            (std::int64_t{y} - org_y_) * h / (ext_y_ != 0 ? ext_y_ : 1));
  }
  // Parameter word i, signed because coordinates and extents may be negative. The caller has
  // already checked that the record holds that word.
  static std::int16_t S(const std::uint8_t* p, std::size_t i) {
    return static_cast<std::int16_t>(Le_Get16(p, 2 * i));
  }
  // Red, green and blue are the three bytes from word i on, so a colour reaches into word i + 1.
  static COLORREF Colour(const std::uint8_t* p, std::size_t i) {
    return RGB(p[2 * i], p[2 * i + 1], p[2 * i + 2]);
  }
  // An object takes the lowest empty slot, because later records name it by that index. When the
  // table is full the object is deleted at once, and a later selection of its index does nothing.
  void Add(HGDIOBJ o) {
    auto free = std::find(objects_.begin(), objects_.end(), nullptr);
    if (free != objects_.end()) {
      *free = o;
    } else if (objects_.size() < kMaxObjects) {
      objects_.push_back(o);
    } else {
      DeleteObject(o);
    }
  }
  void Select(std::size_t i) {
    if (i >= objects_.size() || objects_[i] == nullptr) return;
    HGDIOBJ old = SelectObject(dc_, objects_[i]);
    // SelectObject returns the displaced object of the same kind, so the slot's kind decides
    // whether that was a pen or a brush. Only the first one displaced is kept: it is the context's
    // own, while later ones belong to the metafile.
    const bool pen = is_pen_.size() > i && is_pen_[i];
    if (pen && old_pen_ == nullptr) old_pen_ = old;
    if (!pen && old_brush_ == nullptr) old_brush_ = old;
  }
  // A bitmap record: `at` words of parameters (the raster operation first, the destination's
  // height, width, y and x last), then the packed DIB to the record's end.
  bool Bitmap(const std::uint8_t* p, std::size_t words, std::size_t at, bool usage);
  std::vector<POINT> Points(const std::uint8_t* p, std::size_t words, bool* ok) {
    std::vector<POINT> pts;
    // The count is read as unsigned, so one above 32767 does not turn negative. Each point takes
    // two words after the count: 3 points need 1 + 2 * 3 = 7 words.
    const std::size_t n = words >= 1 ? static_cast<std::uint16_t>(S(p, 0)) : 0;
    *ok = words >= 1 && 1 + 2 * n <= words;
    if (!*ok) return pts;
    for (std::size_t k = 0; k < n; ++k) pts.push_back({X(S(p, 1 + 2 * k)), Y(S(p, 2 + 2 * k))});
    return pts;
  }

  HDC dc_;
  RECT target_;
  // Until a placeable header or a window record sets it, the window is one unit square.
  std::int32_t org_x_ = 0, org_y_ = 0, ext_x_ = 1, ext_y_ = 1;
  std::vector<HGDIOBJ> objects_;
  // Runs beside objects_, index for index: true where the slot was last filled by a pen.
  std::vector<bool> is_pen_;
  HGDIOBJ old_pen_ = nullptr, old_brush_ = nullptr;
};

// False means the record has too few words for its parameters, and it stops the play. Records
// passed over return true.
bool Player::Record(std::uint16_t fn, const std::uint8_t* p, std::size_t words) {
  auto need = [words](std::size_t n) { return words >= n; };
  switch (fn) {
    case kSetWindowOrg:
      if (!need(2)) return false;
      // Parameters are stored last argument first, so y comes before x here and in the other
      // records.
      org_y_ = S(p, 0);
      org_x_ = S(p, 1);
      return true;
    case kSetWindowExt:
      if (!need(2)) return false;
      ext_y_ = S(p, 0);
      ext_x_ = S(p, 1);
      return true;
    case kCreatePen: {
      if (!need(5)) return false;
      const int style = Le_Get16(p, 0) & 0x0F;
      const std::int64_t w = target_.right - target_.left;
      // Pen width scales with the horizontal mapping and never falls below one pixel: on a 200
      // pixel target with extent 1000, width 20 becomes 4, and width 3 comes to 0 and is raised to
      // 1.
      const int width = static_cast<int>(std::abs(S(p, 1)) * w / std::max(1, std::abs(ext_x_)));
      HPEN pen = CreatePen(style, std::max(1, width), Colour(p, 3));
      // Found before Add fills it, this is the slot Add will use: the first empty one, or the end
      // of the table.
      const std::size_t at = static_cast<std::size_t>(
          std::find(objects_.begin(), objects_.end(), nullptr) - objects_.begin());
      Add(pen);
      if (is_pen_.size() <= at) is_pen_.resize(at + 1);
      is_pen_[at] = true;
      return true;
    }
    case kCreateBrush: {
      if (!need(4)) return false;
      const std::uint16_t style = Le_Get16(p, 0);
      // A hollow brush of our own rather than the stock one, so that every slot is deleted alike.
      const LOGBRUSH logical{style == BS_NULL ? BS_NULL : BS_SOLID, Colour(p, 1), 0};
      HGDIOBJ brush = CreateBrushIndirect(&logical);
      const std::size_t at = static_cast<std::size_t>(
          std::find(objects_.begin(), objects_.end(), nullptr) - objects_.begin());
      Add(brush);
      if (is_pen_.size() <= at) is_pen_.resize(at + 1);
      is_pen_[at] = false;
      return true;
    }
    case kSelectObject:
      if (!need(1)) return false;
      Select(Le_Get16(p, 0));
      return true;
    case kDeleteObject: {
      if (!need(1)) return false;
      const std::size_t i = Le_Get16(p, 0);
      if (i < objects_.size() && objects_[i] != nullptr) {
        const bool pen = is_pen_.size() > i && is_pen_[i];
        // Never delete what is selected: put back the context's own first.
        if (pen && old_pen_ != nullptr) {
          SelectObject(dc_, old_pen_);
          old_pen_ = nullptr;
        } else if (!pen && old_brush_ != nullptr) {
          SelectObject(dc_, old_brush_);
          old_brush_ = nullptr;
        }
        DeleteObject(objects_[i]);
        // The slot is emptied, not erased, so the other objects keep their indices and the next
        // one created takes this place.
        objects_[i] = nullptr;
      }
      return true;
    }
    case kRectangle:
    case kEllipse: {
      if (!need(4)) return false;
      const int bottom = Y(S(p, 0)), right = X(S(p, 1)), top = Y(S(p, 2)), left = X(S(p, 3));
      if (fn == kRectangle)
        Rectangle(dc_, left, top, right, bottom);
      else
        Ellipse(dc_, left, top, right, bottom);
      return true;
    }
    case kPolygon:
    case kPolyline: {
      bool ok = false;
      const std::vector<POINT> pts = Points(p, words, &ok);
      if (!ok) return false;
      // Fewer than two points draw nothing, yet the record is still valid.
      if (pts.size() >= 2) {
        if (fn == kPolygon)
          Polygon(dc_, pts.data(), static_cast<int>(pts.size()));
        else
          Polyline(dc_, pts.data(), static_cast<int>(pts.size()));
      }
      return true;
    }
    case kMoveTo:
    case kLineTo:
      if (!need(2)) return false;
      if (fn == kMoveTo)
        MoveToEx(dc_, X(S(p, 1)), Y(S(p, 0)), nullptr);
      else
        LineTo(dc_, X(S(p, 1)), Y(S(p, 0)));
      return true;
    case kStretchDib:
      return Bitmap(p, words, 11, true);
    case kDibStretchBlt:
      // Without a bitmap the record only fills (a raster operation of its own): passed over.
      return words <= 10 || Bitmap(p, words, 10, false);
    default:
      return true;
  }
}

bool Player::Bitmap(const std::uint8_t* p, std::size_t words, std::size_t at, bool usage) {
  if (words < at + 2) return false;
  const DWORD rop = Le_Get32(p, 0);
  const UINT colours = usage ? Le_Get16(p, 4) : DIB_RGB_COLORS;
  // The usage word is present only in the stretched-DIB form, so the eight size and position words
  // start at 3 there and at 2 in the other.
  const std::size_t first = usage ? 3 : 2;  // the source height's word
  const int src_h = S(p, first), src_w = S(p, first + 1);
  const int src_y = S(p, first + 2), src_x = S(p, first + 3);
  const int dst_h = S(p, first + 4), dst_w = S(p, first + 5);
  const int dst_y = S(p, first + 6), dst_x = S(p, first + 7);
  // The DIB, copied where its header is aligned and padded so that reading the header never
  // passes the buffer; it is drawn only when every byte its header promises is there.
  const std::size_t bytes = (words - at) * 2;
  std::vector<std::uint32_t> dib((bytes + 64) / 4 + 1, 0);
  std::memcpy(dib.data(), p + at * 2, bytes);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  const std::size_t need = dib_packed_size(info, colours);
  if (need == 0 || need > bytes) return true;  // a bitmap the layer cannot read: passed over
  const int x0 = X(dst_x), y0 = Y(dst_y);
  // Width and height are differences of mapped edges, not scaled lengths, so neighbouring bitmaps
  // meet without gaps from rounding.
  StretchDIBits(dc_, x0, y0, X(dst_x + dst_w) - x0, Y(dst_y + dst_h) - y0, src_x, src_y, src_w,
                src_h, dib_packed_bits(info, colours), info, colours, rop);
  return true;
}

}  // namespace

bool Wmf_Play(HDC dc, const RECT& target, const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr) return false;
  std::size_t at = 0;
  Player player(dc, target);
  if (size >= kPlaceableBytes && Le_Get32(bytes, 0) == kPlaceableKey) {
    const auto left = static_cast<std::int16_t>(Le_Get16(bytes, 6));
    const auto top = static_cast<std::int16_t>(Le_Get16(bytes, 8));
    const auto right = static_cast<std::int16_t>(Le_Get16(bytes, 10));
    const auto bottom = static_cast<std::int16_t>(Le_Get16(bytes, 12));
    // The differences are taken as int, so bounds from -20000 to 20000 give 40000 without
    // wrapping. A later window record replaces these values.
    player.Window(left, top, right - left, bottom - top);
    at = kPlaceableBytes;
  }
  // Cannot wrap: `at` is 22 only when size is at least 22, and otherwise 0.
  if (size - at < kHeaderBytes) return false;
  const std::uint16_t type = Le_Get16(bytes, at);
  const std::uint16_t header_words = Le_Get16(bytes, at + 2);
  if ((type != 1 && type != 2) || header_words != kHeaderBytes / 2) return false;
  at += kHeaderBytes;
  while (size - at >= 6) {
    const std::uint32_t words = Le_Get32(bytes, at);
    const std::uint16_t fn = Le_Get16(bytes, at + 4);
    // A record's size counts 16-bit words including its own three of size and function. The lower
    // bound keeps words - 3 from wrapping and the loop moving forward; the upper one keeps the
    // record inside the buffer.
    if (words < 3 || words > (size - at) / 2) return false;
    if (fn == kEof) return true;
    if (!player.Record(fn, bytes + at + 6, words - 3)) return false;
    at += std::size_t{words} * 2;
  }
  // The bytes ran out before an end record, so the metafile is not whole, though its records have
  // been played.
  return false;
}
