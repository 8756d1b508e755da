/*
 * Records drawing calls as a compact stream of 16-bit words and plays such a stream back on a
 * device context. While a DC has a recorder, the meta_record functions add records to it, and the
 * objects they use get numbered slots that take the place of handles. CloseMetaFile puts the
 * header in front of the records; that result, like bytes from a file or from memory, must pass
 * walk before a handle is made. Playback goes from PlayMetaFile through EnumMetaFile and
 * PlayMetaFileRecord to play, which decodes the parameters and makes the calls. The writers and
 * play must agree on every record's layout, so change both sides together.
 */
#include "platform/win/metafile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/le_bytes.h"
#include "platform/win/bitmap.h"
#include "platform/win/blit_internal.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/metafile_internal.h"
#include "platform/win/palette.h"
#include "platform/win/pen_brush.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/text_internal.h"

// The byte form. Header, 8 words: magic "GVXM" (2 words), version 1, header size in words (8),
// total size in words (2 words), number of object slots, 0. Then records: size in words with
// this head (2 words), function, parameters; the last record is kEnd. 32-bit values take two
// words, low first.
namespace {

// put32 writes the low word first and each word is stored low byte first, so the file starts with
// the bytes 47 56 58 4D, which read as the four letters.
constexpr std::uint32_t kMagic = 0x4D585647;  // "GVXM"
constexpr WORD kVersion = 1;
constexpr std::size_t kHeaderWords = 8;
// Two words of size and one of function. It is also the smallest legal record size, which kEnd
// has.
constexpr std::size_t kRecordHead = 3;
// Bounds on what a metafile may hold, checked when one is read.
constexpr std::size_t kMaxWords = std::size_t{1} << 28;
// walk checks the header's slot count against this before EnumMetaFile sizes its handle table from
// it.
constexpr int kMaxObjects = 4096;
// Low enough that a count times the words per item cannot overflow: at 4 words an item the product
// is at most 2^26.
constexpr std::int32_t kMaxCount = 1 << 24;

using Words = std::vector<WORD>;

// Low word first, to match Reader::I32: 0x00012345 becomes 0x2345, then 0x0001.
void put32(Words& w, std::uint32_t v) {
  w.push_back(static_cast<WORD>(v & 0xFFFF));
  w.push_back(static_cast<WORD>(v >> 16));
}

}  // namespace

// The state of one recording, owned by its DC through dc->meta from CreateMetaFile until
// metafile_release. It holds records only; the header is built at closing, when the total size and
// the slot count are known.
struct MetaRecorder {
  // Empty when the metafile is to stay in memory only.
  std::string file;
  Words records;
  // Maps an object's address to its slot. An entry must go when its object is deleted, since a
  // later object can get the same address.
  std::unordered_map<const GdiCommon*, int> objects;
  std::vector<bool> slots;  // in use
};

// A finished metafile: the whole byte form with its header, checked once by make_metafile. The
// slot count is kept beside it so that playback can size its table without parsing the header
// again.
struct HMETAFILE__ {
  std::vector<std::uint8_t> bytes;
  int objects = 0;
};

namespace {

// The handles that are in use now. The set is allocated once and not freed, so it can still be
// used while static objects are being destroyed at exit.
std::unordered_set<HMETAFILE>& live_metafiles() {
  static auto* set = new std::unordered_set<HMETAFILE>();
  return *set;
}
// The DCs that are recording now, so that a deleted object can be reported to each of them. A DC
// in this set must have a non-null meta, because metafile_object_deleted uses it without a check.
std::unordered_set<HDC>& recording_dcs() {
  static auto* set = new std::unordered_set<HDC>();
  return *set;
}

// Looks the pointer up in the set without reading through it, so a deleted or foreign handle gives
// null instead of a bad read.
HMETAFILE valid(HMETAFILE mf) { return mf && live_metafiles().count(mf) ? mf : nullptr; }

// Appends one record; `body` writes its parameters.
template <typename Body>
void append(MetaRecorder* rec, MetaFn fn, Body body) {
  Words& w = rec->records;
  // An index and not a pointer, because body may grow the vector and move its storage.
  const std::size_t start = w.size();
  // Holds the place of the size, which is known only after body has run. With one 32-bit parameter
  // the record ends at 3 + 2 = 5 words, and 5 is then written here. Since everything after start
  // counts towards the size, body must not append another record to the same recorder.
  put32(w, 0);
  w.push_back(static_cast<WORD>(fn));
  body(w);
  const auto size = static_cast<std::uint32_t>(w.size() - start);
  w[start] = static_cast<WORD>(size & 0xFFFF);
  w[start + 1] = static_cast<WORD>(size >> 16);
}

void put_ints(Words& w, const std::vector<std::int32_t>& values) {
  for (std::int32_t v : values) put32(w, static_cast<std::uint32_t>(v));
}

// Writes a rectangle count and then the edges of each rectangle. A missing region is written as
// -1, which read_region turns back into null; a count of 0 is different and means a region that is
// empty.
void put_region(Words& w, const Region* region) {
  if (!region || !*region) {
    put32(w, static_cast<std::uint32_t>(-1));
    return;
  }
  const int n = cairo_region_num_rectangles(region->get());
  put32(w, static_cast<std::uint32_t>(n));
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region->get(), i, &r);
    // Cairo gives width and height, but the record holds edges: x 10 with width 5 is written as
    // left 10, right 15.
    put_ints(w, {r.x, r.y, r.x + r.width, r.y + r.height});
  }
}

// Reads a record's parameters; every read past the end gives 0 and marks the reader bad.
class Reader {
 public:
  Reader(const std::uint8_t* params, std::size_t words) : p_(params), words_(words) {}
  WORD U16() {
    // pos_ moves only after a check like this one has passed, so it never exceeds words_ and the
    // subtraction in Count cannot wrap round.
    if (pos_ >= words_) {
      bad_ = true;
      return 0;
    }
    const WORD v = Le_Get16(p_, 2 * pos_);
    ++pos_;
    return v;
  }
  std::int32_t I32() {
    // With a single word left the read fails and that word is not consumed.
    if (pos_ + 2 > words_) {
      bad_ = true;
      return 0;
    }
    const auto v = static_cast<std::int32_t>(Le_Get32(p_, 2 * pos_));
    pos_ += 2;
    return v;
  }
  // A count that the remaining words can hold at `words_each` words an item.
  std::int32_t Count(std::size_t words_each) {
    const std::int32_t n = I32();
    // Checked before callers allocate, so a short record cannot ask for a huge array. With 20
    // words left and 4 words an item, 5 is accepted and 6 is not. A refused count comes back as 0,
    // so callers must look at bad() to tell it from an empty list.
    if (n < 0 || n > kMaxCount || static_cast<std::size_t>(n) * words_each > words_ - pos_) {
      bad_ = true;
      return 0;
    }
    return n;
  }
  const std::uint8_t* Bytes(std::size_t n) {
    // Bytes are padded to whole words, so 43 bytes take 22 words. The pointer returned points into
    // the record and lasts only as long as the record's memory.
    const std::size_t w = (n + 1) / 2;
    if (w > words_ - std::min(pos_, words_)) {
      bad_ = true;
      return nullptr;
    }
    const std::uint8_t* at = p_ + 2 * pos_;
    pos_ += w;
    return at;
  }
  bool bad() const { return bad_; }

 private:
  const std::uint8_t* p_;
  std::size_t words_;
  std::size_t pos_ = 0;
  bool bad_ = false;
};

// Four 32-bit values in a fixed order. Some records use it for other groups of four, such as x, y,
// width, height, so right and bottom are not edges everywhere.
RECT read_rect(Reader& r) {
  RECT rc;
  rc.left = r.I32();
  rc.top = r.I32();
  rc.right = r.I32();
  rc.bottom = r.I32();
  return rc;
}

// Rebuilds a region by uniting its rectangles one at a time. The caller owns the result and must
// delete it, also when the reader turned bad on the way, since the part built so far is still
// returned.
HRGN read_region(Reader& r) {
  const std::int32_t n = r.I32();
  if (n < 0) return nullptr;
  if (n > kMaxCount) return nullptr;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // The test of bad() ends the loop soon after the words run out, however large the count claims
  // to be.
  for (std::int32_t i = 0; i < n && !r.bad(); ++i) {
    const RECT rc = read_rect(r);
    HRGN part = CreateRectRgnIndirect(&rc);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  return region;
}

// An index outside the table and an empty slot both give null. Recorded indexes can be -1, which
// meta_object returns for a null object.
HGDIOBJ object_at(const std::vector<HGDIOBJ>& table, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < table.size()
             ? table[static_cast<std::size_t>(index)]
             : nullptr;
}

// Takes ownership of object: it is stored, or deleted when the index is outside the table. An
// object already in the slot is deleted first, so it is not lost when a record reuses the slot.
void set_object(std::vector<HGDIOBJ>& table, std::int32_t index, HGDIOBJ object) {
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) {
    DeleteObject(object);
    return;
  }
  if (table[static_cast<std::size_t>(index)]) DeleteObject(table[static_cast<std::size_t>(index)]);
  table[static_cast<std::size_t>(index)] = object;
}

HBRUSH read_brush(Reader& r) {
  LOGBRUSH lb{};
  lb.lbStyle = static_cast<UINT>(r.I32());
  lb.lbColor = static_cast<COLORREF>(r.I32());
  lb.lbHatch = static_cast<ULONG_PTR>(r.I32());
  // Other styles end after three values; a pattern goes on with its width, height, mono flag,
  // pixel count and pixels.
  if (lb.lbStyle != BS_PATTERN) return CreateBrushIndirect(&lb);
  const std::int32_t w = r.I32(), h = r.I32(), mono = r.I32();
  // The limit of 4096 a side also keeps w * h at 2^24 or less, so the product below fits an int.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
  const std::int32_t n = r.Count(2);
  // The stored count must match the size exactly: an 8 by 8 pattern needs 64 pixels, which take
  // 128 words.
  if (n != w * h) return nullptr;
  HBITMAP bitmap = CreateBitmap(w, h, 1, 32, nullptr);
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(n) * 4);
  for (std::int32_t i = 0; i < n; ++i) {
    Le_Put32(bits.data(), 4 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(r.I32()));
  }
  SetBitmapBits(bitmap, static_cast<DWORD>(bits.size()), bits.data());
  HBRUSH brush = nullptr;
  if (mono) {
    // Rebuild a monochrome pattern so that it takes the player's colours.
    HBITMAP mono_bitmap = CreateBitmap(w, h, 1, 1, nullptr);
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HGDIOBJ oa = SelectObject(a, bitmap), ob = SelectObject(b, mono_bitmap);
    BitBlt(b, 0, 0, w, h, a, 0, 0, SRCCOPY);
    // Both bitmaps are selected out again before the DCs go, since GDI does not delete a bitmap
    // while it is selected into a DC.
    SelectObject(a, oa);
    SelectObject(b, ob);
    DeleteDC(a);
    DeleteDC(b);
    brush = CreatePatternBrush(mono_bitmap);
    DeleteObject(mono_bitmap);
  } else {
    brush = CreatePatternBrush(bitmap);
  }
  DeleteObject(bitmap);
  return brush;
}

HFONT read_font(Reader& r) {
  LOGFONT lf{};
  lf.lfHeight = r.I32();
  lf.lfWidth = r.I32();
  lf.lfEscapement = r.I32();
  lf.lfOrientation = r.I32();
  lf.lfWeight = r.I32();
  BYTE* bytes[8] = {&lf.lfItalic,       &lf.lfUnderline,     &lf.lfStrikeOut, &lf.lfCharSet,
                    &lf.lfOutPrecision, &lf.lfClipPrecision, &lf.lfQuality,   &lf.lfPitchAndFamily};
  // Each byte field takes a whole word in the record. The order of this list must match the one in
  // meta_object.
  for (BYTE* b : bytes) *b = static_cast<BYTE>(r.U16());
  for (char& c : lf.lfFaceName) c = static_cast<char>(r.U16());
  // The name comes from the record and may fill the whole array, so the end is forced here.
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  return CreateFontIndirect(&lf);
}

HPALETTE read_palette(Reader& r) {
  const std::int32_t n = r.Count(2);
  if (n <= 0 || n > 1024) return nullptr;
  // Builds a LOGPALETTE of variable length by hand: 4 bytes of version and count, then 4 bytes an
  // entry, so 256 entries take 1028 bytes.
  std::vector<std::uint8_t> buffer(offsetof(LOGPALETTE, palPalEntry) +
                                   4 * static_cast<std::size_t>(n));
  const WORD version = 0x300, count = static_cast<WORD>(n);
  std::memcpy(buffer.data(), &version, 2);
  std::memcpy(buffer.data() + 2, &count, 2);
  for (std::int32_t i = 0; i < n; ++i) {
    // Red, green, blue, flags: the entry's bytes in their order.
    Le_Put32(buffer.data(), offsetof(LOGPALETTE, palPalEntry) + 4 * i,
             static_cast<std::uint32_t>(r.I32()));
  }
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(buffer.data()));
}

// A packed DIB parameter: its length, then its bytes, checked against its own header.
bool read_dib(Reader& r, UINT usage, int lines, const BITMAPINFO** info, const void** bits) {
  const std::int32_t length = r.I32();
  // 40 bytes is the size of a BITMAPINFOHEADER, so the header fields can be read once this many
  // bytes are known to be there.
  if (length < 40 || length > (1 << 28)) return false;
  const std::uint8_t* bytes = r.Bytes(static_cast<std::size_t>(length));
  if (!bytes) return false;
  const auto* header = reinterpret_cast<const BITMAPINFO*>(bytes);
  const std::size_t info_size = dib_info_size(header, usage);
  const std::size_t row = dib_row_size(header);
  // The header with its colours and all the rows asked for must fit into the stated length;
  // otherwise drawing would read past the record.
  if (info_size == 0 ||
      info_size + row * static_cast<std::size_t>(lines) > static_cast<std::size_t>(length)) {
    return false;
  }
  *info = header;
  *bits = bytes + info_size;
  return true;
}

// n must come from Reader::Count, which has already compared it with the words left; here it is
// used as the allocation size unchecked.
std::vector<char32_t> read_chars(Reader& r, std::int32_t n) {
  std::vector<char32_t> text(static_cast<std::size_t>(n));
  for (auto& c : text) c = static_cast<char32_t>(r.I32());
  return text;
}

// Plays one record's parameters on dc. False for a record that is not well formed.
bool play(HDC dc, std::vector<HGDIOBJ>& table, MetaFn fn, Reader& r) {
  auto I = [&r] { return r.I32(); };
  // Calls of two values and an old-value pointer left null.
  auto pair = [&](auto call) {
    const int x = I(), y = I();
    if (!r.bad()) call(dc, x, y, nullptr);
    return !r.bad();
  };
  // A made object goes into its slot, unless its record was not well formed.
  auto made = [&](std::int32_t index, HGDIOBJ object) {
    if (r.bad() || !object) {
      if (object) DeleteObject(object);
      return false;
    }
    set_object(table, index, object);
    return true;
  };
  switch (fn) {
    case MetaFn::kEnd:
      return true;
    case MetaFn::kSaveDC:
      SaveDC(dc);
      break;
    case MetaFn::kRestoreDC:
      RestoreDC(dc, I());
      break;
    case MetaFn::kSetMapMode:
      SetMapMode(dc, I());
      break;
    case MetaFn::kSetWindowOrg:
      return pair(SetWindowOrgEx);
    case MetaFn::kSetWindowExt:
      return pair(SetWindowExtEx);
    case MetaFn::kSetViewportOrg:
      return pair(SetViewportOrgEx);
    case MetaFn::kSetViewportExt:
      return pair(SetViewportExtEx);
    case MetaFn::kOffsetWindowOrg:
      return pair(OffsetWindowOrgEx);
    case MetaFn::kOffsetViewportOrg:
      return pair(OffsetViewportOrgEx);
    case MetaFn::kSetTextColor:
      SetTextColor(dc, static_cast<COLORREF>(I()));
      break;
    case MetaFn::kSetBkColor:
      SetBkColor(dc, static_cast<COLORREF>(I()));
      break;
    case MetaFn::kSetBkMode:
      SetBkMode(dc, I());
      break;
    case MetaFn::kSetROP2:
      SetROP2(dc, I());
      break;
    case MetaFn::kSetStretchBltMode:
      SetStretchBltMode(dc, I());
      break;
    case MetaFn::kSetPolyFillMode:
      SetPolyFillMode(dc, I());
      break;
    case MetaFn::kSetTextAlign:
      SetTextAlign(dc, static_cast<UINT>(I()));
      break;
    case MetaFn::kSetTextJustification: {
      // Read in a statement of its own because C++ does not fix the order in which arguments are
      // evaluated; two reads inside one call could swap the values.
      const int e = I();
      SetTextJustification(dc, e, I());
      break;
    }
    case MetaFn::kSetTextCharacterExtra:
      SetTextCharacterExtra(dc, I());
      break;
    case MetaFn::kSetBrushOrg:
      return pair(SetBrushOrgEx);
    case MetaFn::kMoveTo:
      return pair(MoveToEx);
    case MetaFn::kLineTo: {
      const int x = I();
      LineTo(dc, x, I());
      break;
    }
    case MetaFn::kPolyline:
    case MetaFn::kPolygon: {
      // A point is two 32-bit values, hence 4 words. A refused count gives 0 points, and the check
      // of bad() below then prevents the call.
      const std::int32_t n = r.Count(4);
      std::vector<POINT> pts(static_cast<std::size_t>(n));
      for (POINT& p : pts) {
        p.x = I();
        p.y = I();
      }
      if (r.bad()) return false;
      if (fn == MetaFn::kPolyline) {
        Polyline(dc, pts.data(), n);
      } else {
        Polygon(dc, pts.data(), n);
      }
      break;
    }
    case MetaFn::kPolyPolygon:
    case MetaFn::kPolyPolyline: {
      const std::int32_t parts = r.Count(2);
      std::vector<int> counts(static_cast<std::size_t>(parts));
      // 64 bits wide because the part counts are not yet checked against the record, and their sum
      // could overflow an int.
      std::int64_t total = 0;
      for (int& c : counts) {
        c = I();
        if (c < 0) return false;
        total += c;
      }
      const std::int32_t n = r.Count(4);
      // The parts must use up the points exactly: counts of 4 and 3 need n to be 7. Otherwise the
      // drawing call would run past the end of pts.
      if (r.bad() || n != total) return false;
      std::vector<POINT> pts(static_cast<std::size_t>(n));
      for (POINT& p : pts) {
        p.x = I();
        p.y = I();
      }
      if (r.bad()) return false;
      if (fn == MetaFn::kPolyPolygon) {
        PolyPolygon(dc, pts.data(), counts.data(), parts);
      } else {
        std::vector<DWORD> dcounts(counts.begin(), counts.end());
        PolyPolyline(dc, pts.data(), dcounts.data(), static_cast<DWORD>(parts));
      }
      break;
    }
    case MetaFn::kRectangle: {
      const RECT b = read_rect(r);
      Rectangle(dc, b.left, b.top, b.right, b.bottom);
      break;
    }
    case MetaFn::kEllipse: {
      const RECT b = read_rect(r);
      Ellipse(dc, b.left, b.top, b.right, b.bottom);
      break;
    }
    case MetaFn::kRoundRect: {
      const RECT b = read_rect(r);
      const int w = I();
      RoundRect(dc, b.left, b.top, b.right, b.bottom, w, I());
      break;
    }
    case MetaFn::kArc:
    case MetaFn::kPie:
    case MetaFn::kChord: {
      // b is the bounding box. e holds the two points that set the ends of the arc, as x and y
      // pairs, and not a rectangle.
      const RECT b = read_rect(r);
      const RECT e = read_rect(r);
      auto call = fn == MetaFn::kArc ? Arc : fn == MetaFn::kPie ? Pie : Chord;
      call(dc, b.left, b.top, b.right, b.bottom, e.left, e.top, e.right, e.bottom);
      break;
    }
    case MetaFn::kSetPixel: {
      const int x = I(), y = I();
      SetPixel(dc, x, y, static_cast<COLORREF>(I()));
      break;
    }
    case MetaFn::kExtTextOut: {
      const int x = I(), y = I();
      const UINT options = static_cast<UINT>(I());
      const bool has_rect = I() != 0;
      // The rectangle's words are read even when has_rect is 0, so the fields after it stay at
      // fixed places.
      const RECT rc = read_rect(r);
      const bool has_dx = I() != 0;
      // With advances each character needs 4 words, two for itself and two for its dx, so 5
      // characters need 20. The characters come first as a block and the advances follow.
      const std::int32_t n = r.Count(has_dx ? 4 : 2);
      std::vector<char32_t> text = read_chars(r, n);
      std::vector<int> dx;
      if (has_dx) {
        for (std::int32_t i = 0; i < n; ++i) dx.push_back(I());
      }
      if (r.bad()) return false;
      text_out(dc_lookup(dc), x, y, options, has_rect ? &rc : nullptr, text,
               has_dx ? dx.data() : nullptr);
      break;
    }
    case MetaFn::kDrawText: {
      RECT rc = read_rect(r);
      const UINT format = static_cast<UINT>(I());
      const std::int32_t n = r.Count(2);
      std::string text;
      for (std::int32_t i = 0; i < n; ++i) text += static_cast<char>(I());
      if (r.bad()) return false;
      DrawText(dc, text.data(), n, &rc, format);
      break;
    }
    case MetaFn::kFillRect:
    case MetaFn::kFrameRect: {
      const RECT rc = read_rect(r);
      auto brush = static_cast<HBRUSH>(object_at(table, I()));
      if (fn == MetaFn::kFillRect) {
        FillRect(dc, &rc, brush);
      } else {
        FrameRect(dc, &rc, brush);
      }
      break;
    }
    case MetaFn::kInvertRect: {
      const RECT rc = read_rect(r);
      InvertRect(dc, &rc);
      break;
    }
    case MetaFn::kDrawFocusRect: {
      const RECT rc = read_rect(r);
      DrawFocusRect(dc, &rc);
      break;
    }
    case MetaFn::kPatBlt: {
      const RECT b = read_rect(r);
      // PatBlt takes a width and a height, so here right and bottom carry those and not edges.
      PatBlt(dc, b.left, b.top, b.right, b.bottom, static_cast<DWORD>(I()));
      break;
    }
    case MetaFn::kStretchDib: {
      const RECT d = read_rect(r);
      const RECT s = read_rect(r);
      const UINT usage = static_cast<UINT>(I());
      const DWORD rop = static_cast<DWORD>(I());
      const BITMAPINFO* info = nullptr;
      const void* bits = nullptr;
      BITMAPINFOHEADER h{};
      if (r.bad()) return false;
      // The DIB holds all its rows; its header says how many.
      Reader probe = r;
      const std::int32_t length = probe.I32();
      const std::uint8_t* head = probe.Bytes(40);
      if (!head || length < 40) return false;
      std::memcpy(&h, head, 40);
      // A negative height marks a top-down DIB, so its magnitude gives the number of rows.
      if (!read_dib(r, usage, std::abs(h.biHeight), &info, &bits)) return false;
      StretchDIBits(dc, d.left, d.top, d.right, d.bottom, s.left, s.top, s.right, s.bottom, bits,
                    info, usage, rop);
      break;
    }
    case MetaFn::kSetDibToDevice: {
      const RECT d = read_rect(r);
      const int sx = I(), sy = I();
      const UINT start = static_cast<UINT>(I()), lines = static_cast<UINT>(I());
      const UINT usage = static_cast<UINT>(I());
      const BITMAPINFO* info = nullptr;
      const void* bits = nullptr;
      // Only the rows being sent are in the record, so the size check uses lines and not the
      // header's height. The bound comes first so that the cast to int keeps the value.
      if (r.bad() || lines > (1u << 20) ||
          !read_dib(r, usage, static_cast<int>(lines), &info, &bits)) {
        return false;
      }
      SetDIBitsToDevice(dc, d.left, d.top, static_cast<DWORD>(d.right),
                        static_cast<DWORD>(d.bottom), sx, sy, start, lines, bits, info, usage);
      break;
    }
    case MetaFn::kIntersectClipRect: {
      const RECT b = read_rect(r);
      IntersectClipRect(dc, b.left, b.top, b.right, b.bottom);
      break;
    }
    case MetaFn::kExcludeClipRect: {
      const RECT b = read_rect(r);
      ExcludeClipRect(dc, b.left, b.top, b.right, b.bottom);
      break;
    }
    case MetaFn::kSelectClipRgn: {
      const int mode = I();
      // Null is a valid result here and is passed on, unlike in the region drawing cases below,
      // which refuse it.
      HRGN region = read_region(r);
      if (r.bad()) {
        if (region) DeleteObject(region);
        return false;
      }
      ExtSelectClipRgn(dc, region, mode);
      if (region) DeleteObject(region);
      break;
    }
    case MetaFn::kOffsetClipRgn: {
      const int x = I();
      OffsetClipRgn(dc, x, I());
      break;
    }
    case MetaFn::kSelectObject:
      SelectObject(dc, object_at(table, I()));
      break;
    case MetaFn::kSelectPalette:
      SelectPalette(dc, static_cast<HPALETTE>(object_at(table, I())), FALSE);
      break;
    case MetaFn::kRealizePalette:
      RealizePalette(dc);
      break;
    case MetaFn::kDeleteObject: {
      const std::int32_t index = I();
      if (HGDIOBJ object = object_at(table, index)) {
        DeleteObject(object);
        // The slot is emptied so that the cleanup at the end of EnumMetaFile does not delete the
        // object a second time.
        table[static_cast<std::size_t>(index)] = nullptr;
      }
      break;
    }
    case MetaFn::kCreatePen: {
      const std::int32_t index = I();
      const int style = I(), width = I();
      return made(index, CreatePen(style, width, static_cast<COLORREF>(I())));
    }
    case MetaFn::kCreateBrush: {
      const std::int32_t index = I();
      return made(index, read_brush(r));
    }
    case MetaFn::kCreateFont: {
      const std::int32_t index = I();
      return made(index, read_font(r));
    }
    case MetaFn::kCreatePalette: {
      const std::int32_t index = I();
      return made(index, read_palette(r));
    }
    case MetaFn::kFillRgn:
    case MetaFn::kPaintRgn:
    case MetaFn::kInvertRgn:
    case MetaFn::kFrameRgn: {
      HBRUSH brush = nullptr;
      int w = 0, h = 0;
      // Only these two kinds carry a brush index, and kFrameRgn alone adds a width and a height.
      // They must be read before the region, which comes last in all four.
      if (fn == MetaFn::kFillRgn || fn == MetaFn::kFrameRgn) {
        brush = static_cast<HBRUSH>(object_at(table, I()));
      }
      if (fn == MetaFn::kFrameRgn) {
        w = I();
        h = I();
      }
      HRGN region = read_region(r);
      if (!region || r.bad()) {
        if (region) DeleteObject(region);
        return false;
      }
      if (fn == MetaFn::kFillRgn) FillRgn(dc, region, brush);
      if (fn == MetaFn::kPaintRgn) PaintRgn(dc, region);
      if (fn == MetaFn::kInvertRgn) InvertRgn(dc, region);
      if (fn == MetaFn::kFrameRgn) FrameRgn(dc, region, brush, w, h);
      DeleteObject(region);
      break;
    }
  }
  // Cases that break arrive here. A record that ran out of words gives false, though its call may
  // already have been made with zeros for the missing values.
  return !r.bad();
}

// Walks the records of well-formed bytes: calls visit(fn, params, words) for each until it
// returns false. Returns false when the bytes are not well formed.
template <typename Visit>
bool walk(const std::vector<std::uint8_t>& bytes, int* objects, Visit visit) {
  auto u16 = [&bytes](std::size_t word) { return Le_Get16(bytes.data(), 2 * word); };
  auto u32 = [&bytes](std::size_t word) { return Le_Get32(bytes.data(), 2 * word); };
  if (bytes.size() < 2 * kHeaderWords || bytes.size() % 2) return false;
  const std::size_t total_words = bytes.size() / 2;
  if (u32(0) != kMagic || u16(2) != kVersion || u16(3) != kHeaderWords) return false;
  if (u32(4) != total_words || total_words > kMaxWords) return false;
  if (u16(6) > static_cast<std::uint32_t>(kMaxObjects)) return false;
  if (objects) *objects = static_cast<int>(u16(6));
  std::size_t at = kHeaderWords;
  while (at + kRecordHead <= total_words) {
    const std::size_t size = u32(at);
    // A size below 3 could keep the loop from moving on, and one beyond the remaining words would
    // lead outside the bytes.
    if (size < kRecordHead || size > total_words - at) return false;
    const WORD fn = static_cast<WORD>(u16(at + 2));
    if (fn > static_cast<WORD>(MetaFn::kLast)) return false;
    // A visitor that stops early is not a format error, so the result is true and the rest stays
    // unchecked.
    if (!visit(static_cast<MetaFn>(fn), at, size)) return true;
    // kEnd must finish exactly at the end of the data; words after it make the whole metafile
    // invalid. Leaving the loop without meeting kEnd is a failure as well.
    if (fn == static_cast<WORD>(MetaFn::kEnd)) return at + size == total_words;
    at += size;
  }
  return false;
}

// Every new handle comes from here, whether recorded, read from a file or given as bytes. Because
// the structure is checked now, EnumMetaFile can ignore the result of its own walk.
HMETAFILE make_metafile(std::vector<std::uint8_t> bytes) {
  int objects = 0;
  if (!walk(bytes, &objects, [](MetaFn, std::size_t, std::size_t) { return true; })) {
    return nullptr;
  }
  auto* mf = new HMETAFILE__;
  mf->bytes = std::move(bytes);
  mf->objects = objects;
  live_metafiles().insert(mf);
  return mf;
}

// Null for a DC that is not recording, which turns the meta_record functions into no-ops there.
MetaRecorder* recorder(HDC dc) { return dc ? dc->meta : nullptr; }

}  // namespace

// ---- Recording ----

void meta_record(HDC dc, MetaFn fn, std::initializer_list<std::int32_t> args) {
  if (MetaRecorder* rec = recorder(dc)) {
    append(rec, fn, [&](Words& w) { put_ints(w, args); });
  }
}

// Writes head, then the point count, then the points. For the poly-poly kinds play expects head to
// hold the number of parts and each part's count: parts of 4 and 3 points give the head 2, 4, 3
// and a count of 7.
void meta_record_points(HDC dc, MetaFn fn, const std::vector<std::int32_t>& head,
                        const POINT* points, int count) {
  MetaRecorder* rec = recorder(dc);
  if (!rec) return;
  append(rec, fn, [&](Words& w) {
    put_ints(w, head);
    put32(w, static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) put_ints(w, {points[i].x, points[i].y});
  });
}

// dx, when given, must have one entry for each character. Whether it is present is not written
// here, so for kExtTextOut the head must end with the flag that play reads as has_dx.
void meta_record_text(HDC dc, MetaFn fn, const std::vector<std::int32_t>& head,
                      const std::vector<char32_t>& text, const int* dx) {
  MetaRecorder* rec = recorder(dc);
  if (!rec) return;
  append(rec, fn, [&](Words& w) {
    put_ints(w, head);
    put32(w, static_cast<std::uint32_t>(text.size()));
    for (char32_t c : text) put32(w, c);
    if (dx) {
      for (std::size_t i = 0; i < text.size(); ++i) put32(w, static_cast<std::uint32_t>(dx[i]));
    }
  });
}

void meta_record_region(HDC dc, MetaFn fn, const std::vector<std::int32_t>& head,
                        const Region* region) {
  MetaRecorder* rec = recorder(dc);
  if (!rec) return;
  append(rec, fn, [&](Words& w) {
    put_ints(w, head);
    put_region(w, region);
  });
}

void meta_record_dib(HDC dc, MetaFn fn, const std::vector<std::int32_t>& head,
                     const std::vector<std::uint8_t>& packed) {
  MetaRecorder* rec = recorder(dc);
  if (!rec) return;
  append(rec, fn, [&](Words& w) {
    put_ints(w, head);
    put32(w, static_cast<std::uint32_t>(packed.size()));
    for (std::size_t i = 0; i < packed.size(); i += 2) {
      // A last odd byte gets a word of its own with a zero high byte. The length written above is
      // in bytes, so read_dib knows that the padding is not data.
      w.push_back(i + 1 < packed.size() ? Le_Get16(packed.data(), i) : WORD{packed[i]});
    }
  });
}

// Gives the slot of object in this recording, and writes its create record the first time it is
// seen. Must not be called from inside an append body, since the create record would end up within
// the unfinished one. Returns -1 when there is no recorder or no object.
std::int32_t meta_object(HDC dc, GdiCommon* object) {
  MetaRecorder* rec = recorder(dc);
  if (!rec || !object) return -1;
  auto it = rec->objects.find(object);
  if (it != rec->objects.end()) return it->second;
  // The lowest free slot is used again: with slots 0 and 2 in use the index is 1. When all are
  // taken the search ends at slots.end(), and the index equals the old size, which push_back then
  // makes valid.
  auto free_slot = std::find(rec->slots.begin(), rec->slots.end(), false);
  const auto index = static_cast<std::int32_t>(free_slot - rec->slots.begin());
  if (free_slot == rec->slots.end()) {
    rec->slots.push_back(true);
  } else {
    *free_slot = true;
  }
  rec->objects[object] = index;
  switch (object->kind) {
    case GdiKind::kPen: {
      auto* pen = static_cast<GdiPen*>(object);
      meta_record(dc, MetaFn::kCreatePen,
                  {index, pen->style, pen->width, static_cast<std::int32_t>(pen->color)});
      break;
    }
    case GdiKind::kBrush: {
      auto* brush = static_cast<GdiBrush*>(object);
      append(rec, MetaFn::kCreateBrush, [&](Words& w) {
        put_ints(w, {index, static_cast<std::int32_t>(brush->style),
                     static_cast<std::int32_t>(brush->color), brush->hatch});
        if (brush->style == BS_PATTERN && brush->pattern) {
          const int pw = cairo_image_surface_get_width(brush->pattern);
          const int ph = cairo_image_surface_get_height(brush->pattern);
          // Cairo gives the stride in bytes; divided by 4 it steps in 32-bit pixels. It can be
          // wider than pw, so the rows are copied one by one without their padding.
          const int stride = cairo_image_surface_get_stride(brush->pattern) / 4;
          const auto* px =
              reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(brush->pattern));
          put_ints(w, {pw, ph, brush->mono_pattern ? 1 : 0, pw * ph});
          for (int y = 0; y < ph; ++y) {
            // Drops the top byte and keeps the 24 colour bits.
            for (int x = 0; x < pw; ++x) put32(w, px[y * stride + x] & 0xFFFFFF);
          }
        }
      });
      break;
    }
    case GdiKind::kFont: {
      const LOGFONT& lf = static_cast<GdiFont*>(object)->lf;
      append(rec, MetaFn::kCreateFont, [&](Words& w) {
        put_ints(w,
                 {index, lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight});
        for (BYTE b : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                       lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily}) {
          w.push_back(b);
        }
        // The whole array is written, whatever the length of the name, as read_font expects. The
        // cast through unsigned char stops sign extension: a char of 0xE9 becomes 0x00E9 and not
        // 0xFFE9.
        for (char c : lf.lfFaceName) w.push_back(static_cast<unsigned char>(c));
      });
      break;
    }
    case GdiKind::kPalette: {
      const auto& entries = static_cast<GdiPalette*>(object)->entries;
      append(rec, MetaFn::kCreatePalette, [&](Words& w) {
        put_ints(w, {index, static_cast<std::int32_t>(entries.size())});
        for (const PALETTEENTRY& e : entries) {
          // Takes the entry's four bytes as one little-endian value; Le_Put32 in read_palette puts
          // them back in the same order.
          put32(w, Le_Get32(reinterpret_cast<const unsigned char*>(&e)));
        }
      });
      break;
    }
    default:
      break;
  }
  return index;
}

void meta_select(HDC dc, GdiCommon* object) {
  if (!recorder(dc) || !object) return;
  // Done first because it may write a create record, which has to come before the selection.
  const std::int32_t index = meta_object(dc, object);
  meta_record(dc,
              object->kind == GdiKind::kPalette ? MetaFn::kSelectPalette : MetaFn::kSelectObject,
              {index});
}

// Has to be told of each deleted object, or a recording would keep a stale address and take a new
// object there for the old one. Recordings that did not use the object are passed over.
void metafile_object_deleted(GdiCommon* object) {
  for (HDC dc : recording_dcs()) {
    MetaRecorder* rec = dc->meta;
    auto it = rec->objects.find(object);
    if (it == rec->objects.end()) continue;
    // Written while the map entry still exists, as the slot number is read from it. On playback
    // this record empties the slot before a later create record fills it again.
    meta_record(dc, MetaFn::kDeleteObject, {it->second});
    rec->slots[static_cast<std::size_t>(it->second)] = false;
    rec->objects.erase(it);
  }
}

// Ends a recording and frees its data, and does nothing for a DC without one. The DC leaves the
// set before its recorder is deleted, so the set holds no DC with a null meta.
void metafile_release(HDC dc) {
  if (!dc->meta) return;
  recording_dcs().erase(dc);
  delete dc->meta;
  dc->meta = nullptr;
}

// ---- The calls ----

HDC CreateMetaFile(LPCSTR file) {
  HDC dc = dc_new(DcKind::kMetafile);
  dc->meta = new MetaRecorder;
  if (file) dc->meta->file = file;
  dc->width = dc->height = 32767;
  recording_dcs().insert(dc);
  return dc;
}

// Consumes the DC: once recording is found, the DC and its recorder are gone even if null is
// returned, for example when the file cannot be written.
HMETAFILE CloseMetaFile(HDC handle) {
  HDC dc = dc_lookup(handle);
  if (!dc || !dc->meta) return nullptr;
  MetaRecorder* rec = dc->meta;
  append(rec, MetaFn::kEnd, [](Words&) {});
  Words all;
  put32(all, kMagic);
  all.push_back(kVersion);
  all.push_back(static_cast<WORD>(kHeaderWords));
  put32(all, static_cast<std::uint32_t>(kHeaderWords + rec->records.size()));
  // Since slots are reused, this is the largest number of objects held at one time, not the number
  // created.
  all.push_back(static_cast<WORD>(rec->slots.size()));
  all.push_back(0);
  all.insert(all.end(), rec->records.begin(), rec->records.end());
  std::vector<std::uint8_t> bytes(all.size() * 2);
  for (std::size_t i = 0; i < all.size(); ++i) Le_Put16(bytes.data(), 2 * i, all[i]);
  // rec belongs to the DC, so the name is copied before DeleteDC; the records were copied into
  // bytes for the same reason.
  const std::string file = rec->file;
  DeleteDC(dc);
  if (!file.empty()) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) return nullptr;
  }
  return make_metafile(std::move(bytes));
}

// Checks the handle against the live set, so deleting the same one twice gives FALSE the second
// time. The handle must not be deleted while its records are being enumerated, because walk reads
// its bytes in place.
BOOL DeleteMetaFile(HMETAFILE handle) {
  HMETAFILE mf = valid(handle);
  if (!mf) return FALSE;
  live_metafiles().erase(mf);
  delete mf;
  return TRUE;
}

HMETAFILE GetMetaFile(LPCSTR file) {
  if (!file) return nullptr;
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // An empty file, a failed tellg (-1) and a file above the word limit are turned down before any
  // memory is taken.
  if (size <= 0 || static_cast<std::uint64_t>(size) > 2 * kMaxWords) return nullptr;
  in.seekg(0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  if (!in) return nullptr;
  return make_metafile(std::move(bytes));
}

// With a null buffer it returns the size in bytes, so that the caller can allocate. A buffer that
// is too small gets nothing, not a part, and the result is 0.
UINT GetMetaFileBitsEx(HMETAFILE handle, UINT size, void* buffer) {
  HMETAFILE mf = valid(handle);
  if (!mf) return 0;
  if (!buffer) return static_cast<UINT>(mf->bytes.size());
  if (size < mf->bytes.size()) return 0;
  std::memcpy(buffer, mf->bytes.data(), mf->bytes.size());
  return static_cast<UINT>(mf->bytes.size());
}

// Works on a copy of the bytes, so the caller's buffer can go after the call. Returns null when
// the format check fails.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bytes) {
  if (!bytes || size == 0) return nullptr;
  return make_metafile(std::vector<std::uint8_t>(bytes, bytes + size));
}

// Plays one record against the caller's handle table, which must have at least objects entries.
// The record must really be as long as its size field says, since no separate length is passed in.
BOOL PlayMetaFileRecord(HDC dc, HANDLETABLE* handles, const METARECORD* record, UINT objects) {
  if (!dc_lookup(dc) || !record) return FALSE;
  const auto* raw = reinterpret_cast<const std::uint8_t*>(record);
  const DWORD size = Le_Get32(raw);
  const WORD fn = Le_Get16(raw, 4);
  if (size < kRecordHead || size > kMaxWords || fn > static_cast<WORD>(MetaFn::kLast)) {
    return FALSE;
  }
  std::vector<HGDIOBJ> table(objects);
  // The table is used as a plain array of handles. play works on a copy, which is written back
  // below even after a failure, so that slots already changed are not lost.
  if (handles && objects) std::memcpy(table.data(), handles, sizeof(HGDIOBJ) * objects);
  // Parameters start after the 3-word head, at byte 6, and a 5-word record leaves the reader 2
  // words.
  Reader r(raw + 2 * kRecordHead, size - kRecordHead);
  const bool ok = play(dc, table, static_cast<MetaFn>(fn), r);
  if (handles && objects) std::memcpy(handles, table.data(), sizeof(HGDIOBJ) * objects);
  return ok ? TRUE : FALSE;
}

// Calls proc for each record, kEnd included, until it returns 0, which makes the result FALSE.
// handle is not checked, so proc can get a null DC. The handle table lives only for this call.
BOOL EnumMetaFile(HDC handle, HMETAFILE mf_handle, MFENUMPROC proc, LPARAM data) {
  HDC dc = dc_lookup(handle);
  HMETAFILE mf = valid(mf_handle);
  if (!mf || !proc) return FALSE;
  // At least one entry, so that handles points to real storage even when the metafile uses no
  // objects.
  std::vector<HGDIOBJ> table(static_cast<std::size_t>(std::max(1, mf->objects)));
  auto* handles = reinterpret_cast<HANDLETABLE*>(table.data());
  bool stopped = false;
  std::vector<std::uint32_t> aligned;
  walk(mf->bytes, nullptr, [&](MetaFn, std::size_t at, std::size_t size) {
    // Records lie on 16-bit boundaries; the procedure gets an aligned copy.
    aligned.assign((size * 2 + 3) / 4, 0);
    std::memcpy(aligned.data(), mf->bytes.data() + 2 * at, size * 2);
    if (!proc(dc, handles, reinterpret_cast<METARECORD*>(aligned.data()), mf->objects, data)) {
      stopped = true;
      return false;
    }
    return true;
  });
  // Objects that the records created but did not delete are still in the table and are released
  // here, also after an early stop.
  for (HGDIOBJ object : table) {
    if (object) DeleteObject(object);
  }
  return stopped ? FALSE : TRUE;
}

namespace {

// Returns 1 whatever the outcome, so a record that fails to play does not stop the ones after it,
// and PlayMetaFile still reports TRUE.
int play_one(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM) {
  PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
  return 1;
}

}  // namespace

BOOL PlayMetaFile(HDC handle, HMETAFILE mf) {
  HDC dc = dc_lookup(handle);
  if (!dc || !valid(mf)) return FALSE;
  const int saved = SaveDC(dc);
  const BOOL ok = EnumMetaFile(dc, mf, play_one, 0);
  // Goes back to the level saved above, not just one level, so SaveDC records without a matching
  // restore do not leave the caller's DC changed.
  RestoreDC(dc, saved);
  return ok;
}
