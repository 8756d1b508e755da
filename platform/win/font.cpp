#include "platform/win/font.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/win/code_page.h"
#include "platform/win/font_internal.h"

// One installed face at one weight and slant, with the numbers of its tables that the system's
// metrics are made of (in font units).
struct FontFace {
  FontFace() = default;
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  ~FontFace() {
    if (units) hb_font_destroy(units);
    if (cairo_face) cairo_font_face_destroy(cairo_face);
    if (font) g_object_unref(font);
  }
  std::string family;
  PangoFont* font = nullptr;
  cairo_font_face_t* cairo_face = nullptr;
  hb_font_t* units = nullptr;  // scaled to font units
  int upem = 2048;
  int win_ascent = 0;
  int win_descent = 0;
  int external_leading = 0;
  double avg_width = 0;
  int max_advance = 0;
  int weight = 400;
  bool fixed = false;
  BYTE family_bits = FF_SWISS;
  int underline_position = 0;
  int underline_thickness = 0;
  int strikeout_position = 0;
  int strikeout_size = 0;
  // Glyph and advance of the first 384 code points, and of the rest as met.
  mutable std::array<std::pair<unsigned, int>, 384> low{};
  mutable std::array<bool, 384> low_known{};
  mutable std::unordered_map<char32_t, std::pair<unsigned, int>> high;
};

namespace {

constexpr const char* kSans = "Liberation Sans";
constexpr const char* kSerif = "Liberation Serif";
constexpr const char* kMono = "Liberation Mono";

// Faces the program names, and the installed faces with their metrics.
const char* alias_of(const std::string& lower) {
  static const std::map<std::string, const char*> kAliases = {
      {"arial", kSans},
      {"helvetica", kSans},
      {"helv", kSans},
      {"ms sans serif", kSans},
      {"microsoft sans serif", kSans},
      {"ms shell dlg", kSans},
      {"ms shell dlg 2", kSans},
      {"system", kSans},
      {"tahoma", kSans},
      {"swiss", kSans},
      {"arial narrow", "Liberation Sans Narrow"},
      {"times new roman", kSerif},
      {"times", kSerif},
      {"tms rmn", kSerif},
      {"ms serif", kSerif},
      {"roman", kSerif},
      {"courier new", kMono},
      {"courier", kMono},
      {"fixedsys", kMono},
      {"terminal", kMono},
      {"lucida console", kMono},
      {"modern", kMono},
  };
  auto it = kAliases.find(lower);
  return it == kAliases.end() ? nullptr : it->second;
}

std::string lower(const char* s) {
  std::string out;
  for (; *s; ++s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
  return out;
}

const char* default_family(BYTE pitch_and_family) {
  const BYTE family = pitch_and_family & 0xF0;
  if (family == FF_ROMAN) return kSerif;
  if (family == FF_MODERN || (pitch_and_family & 0x03) == FIXED_PITCH) return kMono;
  return kSans;
}

struct Pango {
  PangoFontMap* map;
  PangoContext* context;
};

// The program's own faces: the files of the font package it is built and tested with. The
// machine's fontconfig would prefer whichever face of a family it finds best (a later release
// with other metrics, when a desktop has installed one), and box sizes, line breaks and page
// counts would change from machine to machine.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/liberation";

// A configuration that knows the program's faces only, or null when they are missing (the
// machine's faces are used then, so that text still shows).
FcConfig* own_font_config() {
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return nullptr;
  // File by file: a folder would be scanned into a cache the configuration has no place for.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kFontFolder, error)) {
    if (entry.path().extension() != ".ttf") continue;
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(entry.path().c_str()));
  }
  FcFontSet* added = FcConfigGetFonts(config, FcSetApplication);
  if (added == nullptr || added->nfont == 0) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

Pango& pango() {
  static Pango p = [] {
    Pango made{};
    made.map = pango_cairo_font_map_new();
    if (FcConfig* config = own_font_config()) {
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(made.map), config);
      FcConfigDestroy(config);  // the font map holds its own reference
    }
    made.context = pango_font_map_create_context(made.map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(made.context, options);
    cairo_font_options_destroy(options);
    return made;
  }();
  return p;
}

int be16(const char* data, unsigned length, unsigned offset, bool is_signed) {
  if (offset + 2 > length) return 0;
  const unsigned v = (static_cast<unsigned char>(data[offset]) << 8) |
                     static_cast<unsigned char>(data[offset + 1]);
  return is_signed ? static_cast<std::int16_t>(v) : static_cast<int>(v);
}

// Reads fields of one table: (offset, signed) pairs.
struct Table {
  Table(hb_face_t* face, const char* tag)
      : blob(hb_face_reference_table(face, hb_tag_from_string(tag, 4))) {
    data = hb_blob_get_data(blob, &length);
  }
  ~Table() { hb_blob_destroy(blob); }
  int S(unsigned offset) const { return be16(data, length, offset, true); }
  int U(unsigned offset) const { return be16(data, length, offset, false); }
  hb_blob_t* blob;
  const char* data = nullptr;
  unsigned length = 0;
};

std::unique_ptr<FontFace> load_face(const char* family, int weight, bool italic) {
  Pango& p = pango();
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family);
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(desc, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(desc, 64.0 * PANGO_SCALE);
  PangoFont* font = pango_font_map_load_font(p.map, p.context, desc);
  pango_font_description_free(desc);
  if (!font) return nullptr;
  auto face = std::make_unique<FontFace>();
  face->font = font;
  PangoFontDescription* got = pango_font_describe(font);
  face->family =
      pango_font_description_get_family(got) ? pango_font_description_get_family(got) : family;
  pango_font_description_free(got);
  cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
  face->cairo_face = cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled));

  hb_face_t* hb_face = hb_font_get_face(pango_font_get_hb_font(font));
  face->upem = static_cast<int>(hb_face_get_upem(hb_face));
  if (face->upem <= 0) face->upem = 2048;
  face->units = hb_font_create(hb_face);
  hb_font_set_scale(face->units, face->upem, face->upem);

  const Table os2(hb_face, "OS/2"), hhea(hb_face, "hhea"), post(hb_face, "post");
  face->win_ascent = os2.U(74);
  face->win_descent = os2.U(76);
  if (face->win_ascent + face->win_descent == 0) {
    face->win_ascent = hhea.S(4);
    face->win_descent = -hhea.S(6);
  }
  const int hhea_height = hhea.S(4) - hhea.S(6);
  face->external_leading =
      std::max(0, hhea.S(8) - ((face->win_ascent + face->win_descent) - hhea_height));
  face->max_advance = hhea.U(10);
  face->weight = os2.U(4) ? os2.U(4) : 400;
  face->strikeout_size = os2.S(26);
  face->strikeout_position = os2.S(28);
  face->underline_position = post.S(8);
  face->underline_thickness = post.S(10);
  face->fixed = post.length >= 16 && (post.U(12) | post.U(14)) != 0;
  const std::string fam = lower(face->family.c_str());
  face->family_bits =
      face->fixed                                                                       ? FF_MODERN
      : fam.find("serif") != std::string::npos && fam.find("sans") == std::string::npos ? FF_ROMAN
                                                                                        : FF_SWISS;
  // The average width as the system has long defined it: lower-case letters and the space,
  // weighted by how often they occur in English text.
  static constexpr int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                       56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
  double sum = 0;
  bool complete = !face->fixed;
  for (int i = 0; i < 27 && complete; ++i) {
    hb_codepoint_t glyph = 0;
    const hb_codepoint_t c = i < 26 ? 'a' + i : ' ';
    if (!hb_font_get_nominal_glyph(face->units, c, &glyph)) complete = false;
    sum += kWeights[i] * static_cast<double>(hb_font_get_glyph_h_advance(face->units, glyph));
  }
  face->avg_width = complete ? sum / 1000 : os2.S(2);
  if (face->avg_width <= 0) face->avg_width = face->upem / 2.0;
  return face;
}

// Faces by family, weight class and slant, loaded once.
const FontFace* face_for(const LOGFONT& lf) {
  static auto* faces = new std::map<std::string, std::unique_ptr<FontFace>>();
  std::string name(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  const char* family = name.empty() ? default_family(lf.lfPitchAndFamily) : nullptr;
  if (!family) family = alias_of(lower(name.c_str()));
  const int weight = lf.lfWeight >= 600 ? 700 : 400;
  const bool italic = lf.lfItalic != 0;
  const std::string key = (family ? family : name) + "|" + std::to_string(weight) + "|" +
                          (italic ? "i" : "r") + "|" + std::to_string(lf.lfPitchAndFamily);
  auto it = faces->find(key);
  if (it != faces->end()) return it->second.get();
  std::unique_ptr<FontFace> face = load_face(family ? family : name.c_str(), weight, italic);
  // A face that is not installed falls back to the installed face of its kind, so that every
  // unknown name measures alike.
  if (!family && (!face || lower(face->family.c_str()) != lower(name.c_str()))) {
    face = load_face(default_family(lf.lfPitchAndFamily), weight, italic);
  }
  const FontFace* result = face.get();
  (*faces)[key] = std::move(face);
  return result;
}

std::pair<unsigned, int> glyph_units(const FontFace* face, char32_t c) {
  auto lookup = [face](char32_t ch) {
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(face->units, ch, &glyph);
    return std::pair<unsigned, int>(glyph, hb_font_get_glyph_h_advance(face->units, glyph));
  };
  if (c < face->low.size()) {
    if (!face->low_known[c]) {
      face->low[c] = lookup(c);
      face->low_known[c] = true;
    }
    return face->low[c];
  }
  auto it = face->high.find(c);
  if (it == face->high.end()) it = face->high.emplace(c, lookup(c)).first;
  return it->second;
}

std::array<char32_t, 256> make_ansi_table() {
  std::array<char32_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    const char in = static_cast<char>(i);
    WCHAR out = 0;
    table[i] = MultiByteToWideChar(CP_ACP, 0, &in, 1, &out, 1) == 1 ? out : i;
  }
  return table;
}

long round_long(double v) { return std::lround(v); }

}  // namespace

// ---- Realising ----

namespace {

// 8-bit texts are in the program's code page; its table is made once.
const std::array<char32_t, 256>& ansi_table() {
  static const std::array<char32_t, 256> table = make_ansi_table();
  return table;
}

}  // namespace

char32_t font_ansi_to_unicode(unsigned char c) { return ansi_table()[c]; }

void font_release_real(RealFont* font) { delete font; }

const RealFont* font_realize(HDC dc) {
  const GdiFont* font = dc->st.font.get();
  RealFont* const last = dc->real_fonts[0];
  // The font found last, at the extents it was found for: its scales need not be worked out
  // again (every measure of a text asks).
  if (last && last->window_ext.x == dc->st.window_ext.x &&
      last->window_ext.y == dc->st.window_ext.y && last->viewport_ext.x == dc->st.viewport_ext.x &&
      last->viewport_ext.y == dc->st.viewport_ext.y &&
      std::memcmp(&last->lf, &font->lf, sizeof(LOGFONT)) == 0) {
    return last;
  }
  const double map_x = std::fabs(dc_scale_x(dc));
  const double map_y = std::fabs(dc_scale_y(dc));
  RealFont** slots = dc->real_fonts;
  int found = HDC__::kRealFonts - 1;  // the least recently used, remade when none matches
  bool matched = false;
  for (int i = 0; i < HDC__::kRealFonts; ++i) {
    const RealFont* r = slots[i];
    if (r && r->map_x == map_x && r->map_y == map_y &&
        std::memcmp(&r->lf, &font->lf, sizeof(LOGFONT)) == 0) {
      found = i;
      matched = true;
      break;
    }
  }
  RealFont* real = slots[found];
  std::rotate(slots, slots + found, slots + found + 1);
  if (matched) {
    real->window_ext = dc->st.window_ext;
    real->viewport_ext = dc->st.viewport_ext;
    real->logical_height = std::abs(dc_dy_to_ly(dc, real->tm.tmHeight));
    return real;
  }
  if (!real) real = slots[0] = new RealFont;
  *real = RealFont{};
  real->lf = font->lf;
  real->map_x = map_x;
  real->map_y = map_y;
  real->window_ext = dc->st.window_ext;
  real->viewport_ext = dc->st.viewport_ext;
  const FontFace* face = face_for(font->lf);
  real->face = face;
  real->cairo_face = face->cairo_face;
  real->ansi_advance.fill(-1);
  real->low_advance.fill(-1);
  const double units = face->win_ascent + face->win_descent;
  const LONG h = font->lf.lfHeight;
  double ppem;
  if (h < 0) {
    ppem = std::round(-h * map_y);
  } else {
    const double cell = h > 0 ? std::round(h * map_y) : 16;
    ppem = std::round(cell * face->upem / units);
  }
  real->ppem = std::max(1.0, ppem);
  const double k = real->ppem / face->upem;
  const double natural_avg = face->avg_width * k;
  if (font->lf.lfWidth != 0) {
    real->x_scale = std::max(1.0, std::fabs(font->lf.lfWidth * map_x)) / natural_avg;
  }
  real->escapement = font->lf.lfEscapement / 10.0 * 3.14159265358979323846 / 180.0;
  TEXTMETRIC& tm = real->tm;
  tm.tmAscent = round_long(face->win_ascent * k);
  tm.tmDescent = round_long(face->win_descent * k);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(real->ppem));
  tm.tmExternalLeading = round_long(face->external_leading * k);
  tm.tmAveCharWidth = std::max<LONG>(1, round_long(natural_avg * real->x_scale));
  tm.tmMaxCharWidth = std::max<LONG>(1, round_long(face->max_advance * k * real->x_scale));
  tm.tmWeight = font->lf.lfWeight ? font->lf.lfWeight : face->weight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = dc->dpi_x;
  tm.tmDigitizedAspectY = dc->dpi_y;
  tm.tmFirstChar = 0x1E;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = font->lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = font->lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = font->lf.lfStrikeOut ? 1 : 0;
  tm.tmPitchAndFamily = static_cast<BYTE>((face->fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR |
                                          TMPF_TRUETYPE | face->family_bits);
  tm.tmCharSet = font->lf.lfCharSet == OEM_CHARSET ? OEM_CHARSET : ANSI_CHARSET;
  real->underline_offset = std::max(1.0, std::round(-face->underline_position * k));
  real->underline_size = std::max(1.0, std::round(face->underline_thickness * k));
  real->strikeout_offset = std::round(face->strikeout_position * k);
  real->strikeout_size = std::max(1.0, std::round(face->strikeout_size * k));
  real->logical_height = std::abs(dc_dy_to_ly(dc, tm.tmHeight));
  return real;
}

void font_glyph(const RealFont* font, char32_t c, unsigned long* glyph, double* advance) {
  const auto [g, adv] = glyph_units(font->face, c);
  *glyph = g;
  *advance = adv * font->ppem / font->face->upem * font->x_scale;
}

std::vector<char32_t> font_decode(const char* text, int length) {
  std::vector<char32_t> out;
  font_decode_into(text, length, &out);
  return out;
}

void font_decode_into(const char* text, int length, std::vector<char32_t>* out) {
  out->resize(static_cast<std::size_t>(std::max(0, length)));
  const std::array<char32_t, 256>& table = ansi_table();
  for (int i = 0; i < length; ++i) {
    (*out)[static_cast<std::size_t>(i)] = table[static_cast<unsigned char>(text[i])];
  }
}

std::vector<char32_t> font_decode_w(const WCHAR* text, int length) {
  std::vector<char32_t> out;
  out.reserve(static_cast<std::size_t>(std::max(0, length)));
  for (int i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

namespace {

// The spacing a context adds to each character: its character extra and its justification,
// spread over the break characters met so far (the remainder one pixel at a time).
class Spacing {
 public:
  Spacing(HDC dc, const RealFont* font)
      : extra_(dc->st.char_extra != 0 ? dc_lx_to_dx(dc, dc->st.char_extra) : 0),
        breaks_(dc->st.break_count),
        break_extra_(dc->st.break_extra),
        break_char_(font->tm.tmBreakChar) {}
  // No justification to share out: every character gets just the extra spacing.
  bool Plain() const { return breaks_ <= 0; }
  double Extra() const { return extra_; }
  double After(char32_t c) {
    double add = extra_;
    if (breaks_ > 0 && c == break_char_ && seen_ < breaks_) {
      add += static_cast<double>(break_extra_) * (seen_ + 1) / breaks_ -
             static_cast<double>(break_extra_) * seen_ / breaks_;
      ++seen_;
    }
    return add;
  }

 private:
  double extra_;
  int breaks_;
  int break_extra_;
  char32_t break_char_;
  int seen_ = 0;
};

// std::round (halves away from zero) without its library call, for the loops that round every
// prefix of a text: the same value for every input. No branch on the fraction, which is as
// likely one way as the other.
inline double round_half_away(double x) {
  constexpr double kWhole = 4503599627370496.0;  // 2^52: from here on every double is whole
  if (!(std::fabs(x) < kWhole)) return std::round(x);
  const double t = static_cast<double>(static_cast<long long>(x));  // towards zero
  const double f = x - t;                                           // exact
  const double r = t + static_cast<double>(f >= 0.5) - static_cast<double>(f <= -0.5);
  return std::copysign(r, x);  // r has x's sign, and a zero keeps the sign std::round gives it
}

// Control characters (tabs, line ends) take no room unless a layout gives them some.
double plain_advance(const RealFont* font, char32_t c, unsigned long* glyph) {
  double advance = 0;
  *glyph = 0;
  if (c >= 0x20) font_glyph(font, c, glyph, &advance);
  return advance;
}

}  // namespace

GlyphRun font_shape(HDC dc, const RealFont* font, const char32_t* text, int length, const int* dx) {
  GlyphRun run;
  font_shape_into(dc, font, text, length, dx, &run);
  return run;
}

void font_shape_into(HDC dc, const RealFont* font, const char32_t* text, int length, const int* dx,
                     GlyphRun* run) {
  const auto n = static_cast<std::size_t>(std::max(0, length));
  run->glyphs.resize(n);
  run->advances.resize(n);
  run->chars.assign(text, text + n);
  run->width = 0;
  if (n == 0) return;
  Spacing spacing(dc, font);
  // Given advances are scaled to the device unrounded: a rounded advance a character would drift
  // a long run of characters up to half a pixel each from where its layout put them, leaving
  // a gap or an overlap where the next run begins (a small-capitals name after a sentence).
  const double scale = dx ? std::fabs(dc_scale_x(dc)) : 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = text[i];
    double advance = 0;
    if (c < font->low_advance.size()) {
      double& known = font->low_advance[c];
      if (known < 0) known = plain_advance(font, c, &font->low_glyph[c]);
      advance = known;
      run->glyphs[i] = font->low_glyph[c];
    } else {
      advance = plain_advance(font, c, &run->glyphs[i]);
    }
    advance = dx ? std::fabs(dx[i] * scale) : advance + spacing.After(c);
    run->advances[i] = advance;
    run->width += advance;
  }
}

void font_apply(cairo_t* cr, const RealFont* font, bool antialias) {
  cairo_set_font_face(cr, font->cairo_face);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, font->ppem * font->x_scale, font->ppem);
  cairo_set_font_matrix(cr, &m);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options,
                                   antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// ---- The calls ----

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  auto* font = new GdiFont;
  font->lf = *lf;
  font->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  gdi_register(font, static_cast<HFONT>(font));
  return font;
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strike_out, DWORD char_set, DWORD out_precision,
                 DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCSTR face) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strike_out);
  lf.lfCharSet = static_cast<BYTE>(char_set);
  lf.lfOutPrecision = static_cast<BYTE>(out_precision);
  lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

BOOL GetTextMetrics(HDC handle, TEXTMETRIC* out) {
  HDC dc = dc_lookup(handle);
  if (!dc || !out) return FALSE;
  const RealFont* font = font_realize(dc);
  const double scale_x = dc_scale_x(dc);
  const double scale_y = dc_scale_y(dc);
  // A realised font keeps its mapping's size but not its sign: the conversion is redone
  // whenever either scale differs from the one the kept metrics were made with.
  if (font->logical_known && font->logical_scale_x == scale_x && font->logical_scale_y == scale_y) {
    *out = font->logical_tm;
    return TRUE;
  }
  TEXTMETRIC tm = font->tm;
  auto ly = [dc](LONG v) { return std::abs(dc_dy_to_ly(dc, v)); };
  auto lx = [dc](LONG v) { return std::abs(dc_dx_to_lx(dc, v)); };
  tm.tmHeight = ly(tm.tmHeight);
  tm.tmAscent = ly(tm.tmAscent);
  tm.tmDescent = ly(tm.tmDescent);
  tm.tmInternalLeading = ly(tm.tmInternalLeading);
  tm.tmExternalLeading = ly(tm.tmExternalLeading);
  tm.tmAveCharWidth = lx(tm.tmAveCharWidth);
  tm.tmMaxCharWidth = lx(tm.tmMaxCharWidth);
  font->logical_tm = tm;
  font->logical_known = true;
  font->logical_scale_x = scale_x;
  font->logical_scale_y = scale_y;
  *out = tm;
  return TRUE;
}

namespace {

// Measures without building a run: the sum of the advances and the spacing. `advance(i, &c)`
// gives character i's advance and its code point.
template <typename Advance>
BOOL extent_of(HDC handle, int length, Advance advance, SIZE* size) {
  HDC dc = dc_lookup(handle);
  if (!dc || !size || length < 0) return FALSE;
  const RealFont* font = font_realize(dc);
  Spacing spacing(dc, font);
  double width = 0;
  for (int i = 0; i < length; ++i) {
    char32_t c = 0;
    width += advance(font, i, &c);
    width += spacing.After(c);
  }
  size->cx = std::abs(dc_dx_to_lx(dc, round_half_away(width)));
  size->cy = font->logical_height;
  return TRUE;
}

}  // namespace

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, SIZE* size) {
  if (length > 0 && !text) return FALSE;
  return extent_of(
      dc, length,
      [text](const RealFont* font, int i, char32_t* c) {
        const auto b = static_cast<unsigned char>(text[i]);
        *c = b;  // the break character is the blank in every code page
        double& advance = font->ansi_advance[b];
        if (advance < 0) {
          advance = plain_advance(font, font_ansi_to_unicode(b), &font->ansi_glyph[b]);
        }
        return advance;
      },
      size);
}

namespace {

// A width at one unit to the pixel in whole units, as a measure rounds it (half away from zero).
int unit_width(double width) {
  if (width >= 0.0 && width < 2147483647.0) {
    // The usual width, from 0 up: rounded half up in whole numbers.
    const int whole = static_cast<int>(width);
    return whole + static_cast<int>(width - whole >= 0.5);
  }
  const double rounded = round_half_away(width);
  return std::abs(std::fabs(rounded) < 2147483647.0 ? static_cast<int>(rounded)
                                                    : dc_to_logical(rounded, 1.0));
}

// The line breakers' measure at one unit to the pixel with only the character extra to add:
// every prefix's width, rounded as a measure of that prefix alone rounds it into dx, or (kSums)
// unrounded into sums. The whole width comes back. The table of advances and the width are
// kept in registers (what the loop writes is none of them); with no extra, adding it would
// change no sum.
template <bool kSums, bool kExtra = true>
double plain_prefixes(const RealFont* font, double extra, LPCSTR text, int length,
                      int* __restrict dx, double* __restrict sums) {
  if constexpr (kSums && kExtra) {
    if (extra == 0) return plain_prefixes<true, false>(font, extra, text, length, dx, sums);
  }
  double* const advances = font->ansi_advance.data();
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text);
  if (!font->ansi_complete) [[unlikely]] {
    auto find = [font, advances](unsigned b) {
      if (advances[b] < 0) {
        advances[b] = plain_advance(font, font_ansi_to_unicode(static_cast<unsigned char>(b)),
                                    &font->ansi_glyph[b]);
      }
    };
    constexpr int kAllAfter = 4096;
    font->ansi_measured += length;
    if (font->ansi_measured < kAllAfter) {
      for (int i = 0; i < length; ++i) find(bytes[i]);
    } else {
      for (unsigned b = 0; b < 256; ++b) find(b);
      font->ansi_complete = true;
    }
  }
  double width = 0;
  for (int i = 0; i < length; ++i) {
    const double advance = advances[bytes[i]];
    if constexpr (kExtra) {
      width += advance + extra;
    } else {
      width += advance;
    }
    if constexpr (kSums) {
      sums[i] = width;
    } else {
      dx[i] = unit_width(width);
    }
  }
  return width;
}

}  // namespace

BOOL GetTextExtentExPoint(HDC handle, LPCSTR text, int length, int max_extent, int* fit, int* dx,
                          SIZE* size) {
  HDC dc = dc_lookup(handle);
  if (!dc || !size || length < 0 || (length > 0 && !text)) return FALSE;
  const RealFont* font = font_realize(dc);
  Spacing spacing(dc, font);
  const double scale = dc_scale_x(dc);
  // At one unit to the pixel the rounded width is the logical one: no division to round again.
  const bool unit = scale == 1.0;
  double width = 0;
  int fitting = 0;
  if (unit && dx && !fit && spacing.Plain()) {
    // The line breakers' measure: every prefix's width and nothing else, the same sums rounded
    // the same way as below.
    width = plain_prefixes<false>(font, spacing.Extra(), text, length, dx, nullptr);
    size->cx = unit_width(width);
    size->cy = font->logical_height;
    return TRUE;
  }
  for (int i = 0; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    double& advance = font->ansi_advance[b];
    if (advance < 0) advance = plain_advance(font, font_ansi_to_unicode(b), &font->ansi_glyph[b]);
    width += advance + spacing.After(b);
    // The same rounding as a measure of the prefix alone, so that both agree to the unit.
    const double rounded = round_half_away(width);
    const int prefix =
        std::abs(unit && std::fabs(rounded) < 2147483647.0 ? static_cast<int>(rounded)
                                                           : dc_to_logical(rounded, scale));
    if (dx) dx[i] = prefix;
    if (prefix <= max_extent && fitting == i) fitting = i + 1;
  }
  if (fit) *fit = fitting;
  size->cx = std::abs(dc_to_logical(round_half_away(width), scale));
  size->cy = font->logical_height;
  return TRUE;
}

BOOL GetTextExtentSums(HDC handle, LPCSTR text, int length, double* sums, SIZE* size) {
  HDC dc = dc_lookup(handle);
  if (!dc || !size || !sums || length < 0 || (length > 0 && !text)) return FALSE;
  const RealFont* font = font_realize(dc);
  Spacing spacing(dc, font);
  if (dc_scale_x(dc) != 1.0 || !spacing.Plain()) return FALSE;
  const double width = plain_prefixes<true>(font, spacing.Extra(), text, length, nullptr, sums);
  size->cx = unit_width(width);
  size->cy = font->logical_height;
  return TRUE;
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int length, SIZE* size) {
  return GetTextExtentPoint32(dc, text, length, size);
}

BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int length, SIZE* size) {
  if (length < 0 || (length > 0 && !text)) return FALSE;
  const std::vector<char32_t> chars = font_decode_w(text, length);
  return extent_of(
      dc, static_cast<int>(chars.size()),
      [&chars](const RealFont* font, int i, char32_t* c) {
        unsigned long glyph = 0;
        *c = chars[static_cast<std::size_t>(i)];
        return plain_advance(font, *c, &glyph);
      },
      size);
}

BOOL GetCharWidth(HDC handle, UINT first, UINT last, int* widths) {
  HDC dc = dc_lookup(handle);
  if (!dc || !widths || first > last || last > 0xFF) return FALSE;
  const RealFont* font = font_realize(dc);
  for (UINT c = first; c <= last; ++c) {
    unsigned long glyph = 0;
    double advance = 0;
    font_glyph(font, font_ansi_to_unicode(static_cast<unsigned char>(c)), &glyph, &advance);
    widths[c - first] = std::abs(dc_dx_to_lx(dc, std::round(advance)));
  }
  return TRUE;
}

BOOL GetCharWidth32(HDC dc, UINT first, UINT last, int* widths) {
  return GetCharWidth(dc, first, last, widths);
}

int GetTextFace(HDC handle, int count, LPSTR face) {
  HDC dc = dc_lookup(handle);
  if (!dc) return 0;
  const RealFont* font = font_realize(dc);
  std::string name(font->lf.lfFaceName, strnlen(font->lf.lfFaceName, LF_FACESIZE));
  if (name.empty()) name = font->face->family;
  if (!face) return static_cast<int>(name.size()) + 1;
  if (count <= 0) return 0;
  const int n = std::min<int>(count - 1, static_cast<int>(name.size()));
  std::memcpy(face, name.data(), static_cast<std::size_t>(n));
  face[n] = '\0';
  return n;
}

// ---- Enumeration ----

namespace {

// Families to offer: the installed ones and the names the program knows them by.
std::vector<std::string> family_names() {
  std::vector<std::string> names = {"Arial", "Courier New", "MS Sans Serif", "Times New Roman"};
  PangoFontFamily** families = nullptr;
  int n = 0;
  pango_font_map_list_families(pango().map, &families, &n);
  for (int i = 0; i < n; ++i) {
    const char* name = pango_font_family_get_name(families[i]);
    if (name && std::strlen(name) < LF_FACESIZE) names.emplace_back(name);
  }
  g_free(families);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

int report(HDC dc, const std::string& family, const char* style, int weight, bool italic,
           FONTENUMPROC proc, LPARAM data) {
  ENUMLOGFONT elf{};
  LOGFONT& lf = elf.elfLogFont;
  lf.lfHeight = 16;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  std::strncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
  // Metrics of the face at the height given, measured on the context asked about.
  HDC measure = dc;
  const GdiRef<GdiFont> kept = measure->st.font;
  GdiFont probe;
  probe.lf = lf;
  measure->st.font = GdiRef<GdiFont>(&probe);
  const RealFont* real = font_realize(measure);
  NEWTEXTMETRIC tm{};
  static_cast<TEXTMETRIC&>(tm) = real->tm;
  tm.ntmFlags = italic ? 1u : 0u;
  tm.ntmSizeEM = static_cast<UINT>(real->face->upem);
  tm.ntmCellHeight = static_cast<UINT>(real->face->win_ascent + real->face->win_descent);
  tm.ntmAvgWidth = static_cast<UINT>(real->face->avg_width);
  lf.lfPitchAndFamily = static_cast<BYTE>((real->face->fixed ? FIXED_PITCH : VARIABLE_PITCH) |
                                          real->face->family_bits);
  measure->st.font = kept;
  std::snprintf(elf.elfFullName, sizeof elf.elfFullName, "%s%s%s", family.c_str(),
                std::strcmp(style, "Regular") ? " " : "",
                std::strcmp(style, "Regular") ? style : "");
  std::strncpy(elf.elfStyle, style, sizeof elf.elfStyle - 1);
  return proc(&elf.elfLogFont, &tm, TRUETYPE_FONTTYPE, data);
}

}  // namespace

int EnumFontFamilies(HDC handle, LPCSTR family, FONTENUMPROC proc, LPARAM data) {
  HDC dc = dc_lookup(handle);
  if (!dc || !proc) return 0;
  int result = 1;
  if (!family || !*family) {
    for (const std::string& name : family_names()) {
      result = report(dc, name, "Regular", FW_NORMAL, false, proc, data);
      if (!result) break;
    }
    return result;
  }
  bool known = false;
  for (const std::string& name : family_names())
    known = known || lower(name.c_str()) == lower(family);
  if (!known) return 1;
  static constexpr struct {
    const char* style;
    int weight;
    bool italic;
  } kStyles[] = {{"Regular", FW_NORMAL, false},
                 {"Bold", FW_BOLD, false},
                 {"Italic", FW_NORMAL, true},
                 {"Bold Italic", FW_BOLD, true}};
  for (const auto& s : kStyles) {
    result = report(dc, family, s.style, s.weight, s.italic, proc, data);
    if (!result) break;
  }
  return result;
}

// gcc says it builds with AddressSanitizer through a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define GVX_FONT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GVX_FONT_LEAK_CHECKED 1
#endif
#endif

#if defined(GVX_FONT_LEAK_CHECKED)
// fontconfig builds its configuration and font sets once, in the thread pango starts for it,
// and keeps them for the life of the process; the leak checker sees them as lost.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
#undef GVX_FONT_LEAK_CHECKED
