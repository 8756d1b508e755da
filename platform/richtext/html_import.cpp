// HTML import: the tag reader, the tags of the block, text and link groups, entities and colours,
// and the tables (rows of tab-separated cells counted ahead by a pre-scan and read again).
#include "platform/richtext/html_import.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "platform/richtext/document.h"

// A tag's number is its 1-based place in its list, and the enum in BlockTag repeats that order, so
// a word added or moved here must be added or moved there. For example "br" is the fourth word and
// kBr is 4.
const char HtmlBlockTags[] =
    "base basefont body br dir dl head hr html li listing menu ol p title ul wbr ";
const char HtmlBlockAttributes[] =
    "align alink background bgcolor color href leftmargin link noshade size start text topmargin "
    "type vlink width ";
// The order matches the enum in TextTag. The six headings must stay next to each other, because
// TextTag gets the heading style by subtracting kH1 from the tag number.
const char HtmlTextTags[] =
    "address b big blink blockquote center cite code dd dfn dt em font h1 h2 h3 h4 h5 h6 i nobr "
    "pre s small strike strong sub sup tt u var ";
const char HtmlTextAttributes[] = "align color face size ";
// LinkTag tests for number 1, the anchor, and takes the other number as the picture.
const char HtmlLinkTags[] = "a img ";
// Also used for the attributes of the table tags. ReadTableAttributes turns a number back into its
// word by counting blanks, so exactly one blank must stand between words and one after the last.
const char HtmlLinkAttributes[] =
    "align alt bgcolor border cellpadding cellspacing colspan height hspace href ismap lowsrc "
    "name src valign vspace width ";
// PreScan compares these places as bare numbers (1 for table, 2 and 3 for cells, 4 for a row) and
// TableTag has them as an enum; all three must agree.
const char HtmlTableTags[] = "table td th tr ";
// Places 4 (center), 5 (left) and 7 (right) are tested as numbers in several methods, and kValues
// in ReadTableAttributes has one entry for each word in this order.
const char HtmlAlignWords[] = "absbottom absmiddle baseline center left middle right top ";
const char HtmlIgnoredTags[] = "applet form frame ";
// ReadEntity uses the place in this list as an index into the string of the four characters, so
// both must keep the same order.
const char HtmlBasicEntities[] = "amp gt lt quot ";

// The index here is the style class: it is what HtmlStyleClass returns and what indexes named_ and
// kNamedFaces.
const char* const HtmlNamedStyleNames[15] = {
    "HTML Body",      "HTML Pre-tag",   "HTML Teletype",  "HTML Blockquote", "HTML Address",
    "HTML Cite",      "HTML Code",      "HTML Code Def",  "HTML Var",        "HTML Heading 1",
    "HTML Heading 2", "HTML Heading 3", "HTML Heading 4", "HTML Heading 5",  "HTML Heading 6"};
// Points for the HTML sizes 1 to 7, indexed by size less one: size 3 gives 12 points, size 7 gives
// 32.
const int32_t HtmlFontSizes[7] = {9, 10, 12, 14, 18, 24, 32};

namespace {

struct EntityEntry {
  const char* name;
  uint8_t code;
};

// Macintosh Roman codes; 42 ("*") for the characters that set lacks, and the soft hyphen shown
// as the en dash.
constexpr EntityEntry kEntities[] = {
    {"AElig", 174},  {"Aacute", 231}, {"Acirc", 229},  {"Agrave", 203}, {"Aring", 129},
    {"Atilde", 204}, {"Auml", 128},   {"Ccedil", 130}, {"ETH", 42},     {"Eacute", 131},
    {"Ecirc", 230},  {"Egrave", 233}, {"Euml", 232},   {"Iacute", 234}, {"Icirc", 235},
    {"Igrave", 237}, {"Iuml", 236},   {"Ntilde", 132}, {"Oacute", 238}, {"Ocirc", 239},
    {"Ograve", 241}, {"Oslash", 175}, {"Otilde", 205}, {"Ouml", 133},   {"THORN", 42},
    {"Uacute", 242}, {"Ucirc", 243},  {"Ugrave", 244}, {"Uuml", 134},   {"Yacute", 42},
    {"aacute", 135}, {"acute", 171},  {"acirc", 137},  {"aelig", 190},  {"agrave", 136},
    {"aring", 140},  {"atilde", 139}, {"auml", 138},   {"ccedil", 141}, {"cedil", 42},
    {"cent", 162},   {"copy", 169},   {"curren", 219}, {"deg", 161},    {"divide", 214},
    {"eacute", 142}, {"ecirc", 144},  {"egrave", 143}, {"eth", 42},     {"euml", 145},
    {"frac12", 42},  {"frac14", 42},  {"frac34", 42},  {"iacute", 146}, {"icirc", 148},
    {"iexcl", 193},  {"igrave", 147}, {"iquest", 192}, {"iuml", 149},   {"laquo", 199},
    {"macr", 248},   {"micro", 181},  {"middot", 42},  {"nbsp", 202},   {"not", 194},
    {"ntilde", 150}, {"oacute", 151}, {"ocirc", 153},  {"ograve", 152}, {"ordf", 187},
    {"ordm", 188},   {"oslash", 191}, {"otilde", 155}, {"ouml", 154},   {"para", 166},
    {"plusmn", 177}, {"pound", 163},  {"raquo", 200},  {"reg", 168},    {"sect", 164},
    {"shy", 208},    {"szlig", 167},  {"thorn", 42},   {"trade", 170},  {"uacute", 156},
    {"ucirc", 158},  {"ugrave", 157}, {"uml", 172},    {"uuml", 159},   {"yacute", 42},
    {"yen", 180},    {"yuml", 216}};

struct ColourEntry {
  const char* name;
  uint32_t rgb;  // 0xRRGGBB as the keywords are written
};

// Searched from top to bottom with a name already in lower case, so an entry with a capital letter
// would not be found.
constexpr ColourEntry kColours[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// The cast keeps bytes from 0x80 up from reaching tolower as negative values, for which its
// behaviour is undefined.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_space(uint8_t b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\f'; }

// An optional "-" and decimal digits; reading stops at the first other character.
int32_t parse_number(std::string_view text, bool* percent = nullptr) {
  // Leading white space is skipped, and text without digits gives 0, so callers can't tell "0"
  // from an unreadable value.
  std::size_t i = 0;
  while (i < text.size() && is_space(uint8_t(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') negative = true, ++i;
  int64_t n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // The cap is applied at each digit, so n * 10 stays far inside 64 bits and the result fits 32
    // bits however long the digit string is.
    n = std::min<int64_t>(n * 10 + (text[i] - '0'), 1000000000);
    ++i;
  }
  // The sign must follow the digits directly: "50%" gives 50 and true, "50 %" gives 50 and false.
  if (percent) *percent = i < text.size() && text[i] == '%';
  return int32_t(negative ? -n : n);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Takes one to six hexadecimal digits without the "#" and leaves *color untouched on failure. The
// result has red in the low byte, the reverse of the written order: "fa0" is widened to ffaa00 and
// returned as 0x00AAFF.
bool parse_hex_colour(std::string_view digits, uint32_t* color) {
  if (digits.empty() || digits.size() > 6) return false;
  uint32_t rgb = 0;
  for (char c : digits) {
    const int v = hex_value(c);
    if (v < 0) return false;
    rgb = rgb << 4 | uint32_t(v);
  }
  if (digits.size() == 3) {  // #rgb stands for #rrggbb
    const uint32_t r = rgb >> 8 & 15, g = rgb >> 4 & 15, b = rgb & 15;
    // Multiplying a digit by 17 repeats it: 10 (a) becomes 170, which is 0xaa.
    rgb = (r * 17) << 16 | (g * 17) << 8 | b * 17;
  }
  *color = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
  return true;
}

// The font record of a named style's face.
PgFont font_named(const std::string& name) {
  PgFont font;
  font.name = name;
  return font;
}

constexpr int32_t kIndentStep = 36;
// Limits on what a page can make the filter keep: bytes stored of one tag, and entries in the
// event list. Input beyond them is still read but not stored.
constexpr std::size_t kMaxTag = 65536;
constexpr std::size_t kMaxEvents = 10000;
constexpr int kMaxCells = kPgMaxCells;

// Named-style places in the filter's list: body, pre-tag, teletype, blockquote, address, cite,
// code, code def, var, heading 1-6; these are the classes of HtmlNamedStyleNames.
enum {
  // These values index named_, kNamedFaces and HtmlNamedStyleNames, so they can't be renumbered
  // alone. Heading n is kHeading1 + n - 1.
  kBody = 0,
  kPre = 1,
  kTeletype = 2,
  kBlockquote = 3,
  kAddress = 4,
  kCite = 5,
  kCode = 6,
  kCodeDef = 7,
  kVar = 8,
  kHeading1 = 9,
};

// How PrepareImport makes a missing named style. With body_font false the face is Courier New
// instead of the body font.
struct NamedStyleFace {
  bool body_font;
  int32_t points;
  uint32_t flags;
};
// In the order of HtmlNamedStyleNames (that is, by class).
constexpr NamedStyleFace kNamedFaces[15] = {
    {true, 12, 0},         {false, 10, 0},        {false, 12, 0},      {true, 12, 0},
    {true, 12, kPgItalic}, {true, 12, kPgItalic}, {false, 9, 0},       {false, 9, kPgItalic},
    {true, 12, kPgItalic}, {true, 24, kPgBold},   {true, 18, kPgBold}, {true, 14, kPgBold},
    {true, 12, kPgBold},   {true, 10, kPgBold},   {true, 9, kPgBold}};
// The order in which they are made: body, pre, teletype, code, code def, var, blockquote,
// address, cite, headings.
constexpr int kMakeOrder[15] = {kBody, kPre,        kTeletype, kCode, kCodeDef,
                                kVar,  kBlockquote, kAddress,  kCite, 9,
                                10,    11,          12,        13,    14};

}  // namespace

// Returns the 1-based place of the word, or 0 if it is empty or not in the list. The comparison is
// exact, so callers lower the case first where case should not count.
int HtmlWordIndex(std::string_view list, std::string_view word) {
  if (word.empty()) return 0;
  // Each list is split once into a table of its words (the lists are few and never change).
  using Words = std::unordered_map<std::string_view, int>;
  // The keys and the words are views into the caller's list, not copies, so a list passed here
  // must live as long as the thread; the constant arrays above do. Being per thread, the tables
  // need no lock.
  static thread_local std::unordered_map<std::string_view, Words> tables;
  auto [it, added] = tables.try_emplace(list);
  if (added) {
    int n = 1;
    for (std::size_t at = 0; at < list.size(); ++n) {
      const std::size_t blank = list.find(' ', at);
      const std::size_t end = blank == std::string_view::npos ? list.size() : blank;
      it->second.emplace(list.substr(at, end - at), n);
      // Stepping past the blank puts the position at the end of the list after its last word, so
      // the trailing blank makes no empty entry.
      at = end + 1;
    }
  }
  const auto found = it->second.find(word);
  return found == it->second.end() ? 0 : found->second;
}

// Case matters here, since "Eacute" (131) and "eacute" (142) are different letters. Returns -1 for
// an unknown name.
int HtmlEntityCode(std::string_view name) {
  for (const EntityEntry& e : kEntities)
    if (name == e.name) return e.code;
  return -1;
}

// Code 42 is shared by the entities that have no character in the set, so it can't be turned back
// into one name and gives null.
const char* HtmlEntityName(uint8_t mac_code) {
  if (mac_code == 42) return nullptr;
  for (const EntityEntry& e : kEntities)
    if (e.code == mac_code) return e.name;
  return nullptr;
}

std::vector<std::string> HtmlEntityNames() {
  std::vector<std::string> names;
  for (const EntityEntry& e : kEntities) names.emplace_back(e.name);
  return names;
}

// Case does not count. The table's 0xRRGGBB is returned with red and blue exchanged: "orange",
// 0xffa500, comes out as 0x00A5FF. *color is not written when the name is unknown.
bool HtmlColourByName(std::string_view name, uint32_t* color) {
  const std::string wanted = lower(name);
  for (const ColourEntry& c : kColours) {
    if (wanted == c.name) {
      *color = (c.rgb >> 16 & 0xFF) | (c.rgb & 0xFF00) | (c.rgb & 0xFF) << 16;
      return true;
    }
  }
  return false;
}

int HtmlColourNameCount() { return int(std::size(kColours)); }

bool HtmlParseColour(std::string_view value, uint32_t* color) {
  *color = 0;
  while (!value.empty() && is_space(uint8_t(value.front()))) value.remove_prefix(1);
  while (!value.empty() && is_space(uint8_t(value.back()))) value.remove_suffix(1);
  // After a "#" only digits are accepted; a colour name there is an error.
  if (!value.empty() && value.front() == '#') return parse_hex_colour(value.substr(1), color);
  if (HtmlColourByName(value, color)) return true;
  // Digits without the "#" are accepted once the name lookup has failed, so "ff0000" is read as
  // red.
  if (parse_hex_colour(value, color)) return true;
  *color = 0;
  // On failure the colour is black, and the callers in this filter use that value after logging
  // the event, so it must be set.
  return false;
}

// The inverse of HtmlNamedStyleNames: an exact match gives 0 to 14, any other name -1.
int HtmlStyleClass(std::string_view name) {
  for (int i = 0; i < 15; ++i)
    if (name == HtmlNamedStyleNames[i]) return i;
  return -1;
}

// ---- The filter ----

HtmlImportFilter::HtmlImportFilter() {
  format_ = kPgFormatHtml;
  // The filter sets its paragraphs itself, through the format sent with each run.
  features_ = 0x0F00050F & ~kFeatureOwnParagraphs;
}

HtmlImportFilter::~HtmlImportFilter() = default;

int HtmlImportFilter::VerifySource() {
  // A page is any text that holds a tag: the first block must have a "<" followed by a letter,
  // "/" or "!".
  for (std::size_t i = read_index_; i + 1 < read_buffer_.size(); ++i) {
    // This only looks ahead and leaves read_index_ where it was, so the import starts from the
    // same byte. Text such as "a < b" does not pass, since a blank follows the sign.
    const char next = read_buffer_[i + 1];
    if (read_buffer_[i] == '<' &&
        (std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!'))
      return kPgNoError;
  }
  return kPgBadFormat;
}

void HtmlImportFilter::Log(int code, int32_t begin, int32_t end, std::string text) {
  // Events past the limit are dropped silently and the import goes on.
  if (events_.size() < kMaxEvents) events_.push_back({code, begin, end, std::move(text)});
}

// Sets the state that tag handling relies on before the first byte is translated: link styles, the
// fifteen named styles, the current style, the text width and the character encoding. The body
// font must be set before the styles are made, because many of them use it.
int HtmlImportFilter::PrepareImport() {
  const PgStyle base = pgDefaultStyle();
  text_colour_ = current_colour_ = base.color;
  attributes_.clear();
  // The two link styles are added only while their numbers are negative, so preparing again does
  // not add them twice.
  if (link_style_ < 0) link_style_ = pgNewHyperlinkStyle(doc_, 0xE00000, 0xE000E0, 0x0000E0);
  if (target_style_ < 0) target_style_ = pgNewHyperlinkStyle(doc_, 0xFE9DFE, 0xFE9DFE, 0xFE9DFE);
  if (body_font_name_.empty()) body_font_name_ = "Times New Roman";
  PgFont body = font_named(body_font_name_);
  pgSetDefaultFont(doc_, body);
  par_ = pgGetDefaultPar(doc_);
  int heading_level = 0;
  for (int which : kMakeOrder) {
    const char* name = HtmlNamedStyleNames[which];
    int number = pgGetNamedStyle(doc_, name);
    // A style of that name already in the document is kept as it is, so imported text takes the
    // document's own look for it. Only missing ones are made from kNamedFaces.
    if (number < 0) {
      const NamedStyleFace& face = kNamedFaces[which];
      PgStyle style = base;
      style.point_size = face.points;
      style.flags = face.flags;
      PgParagraph paragraph = pgGetDefaultPar(doc_);
      // When none of the headings exists yet, headings 1 to 4 get outline levels 1 to 4 and
      // headings 5 and 6 get 0; the other styles keep the default level.
      if (which >= kHeading1) paragraph.level = which < kHeading1 + 4 ? ++heading_level : 0;
      const PgFont font = font_named(face.body_font ? body_font_name_ : "Courier New");
      number = pgNewNamedStyle(doc_, name, style, &font, &paragraph);
    }
    named_[which] = number;
  }
  // Needs named_ to be filled, so it comes after the loop. The style it sets is then also the
  // starting value of the style that a closing font tag restores.
  UseNamedStyle(kBody, false);
  saved_style_ = style_;
  saved_font_ = font_;
  if (options_ & kImportHtmlPageColour) doc_->page_color = page_colour_;
  // The text width for percentages: the page less its margins and the frame insets.
  const PgRect& page = doc_->info.page;
  const PgRect& margins = doc_->info.margins;
  // For example a page 612 wide with margins of 72 on both sides gives 612 - 144 - 4 = 464.
  // Percentage widths of pictures and tables are taken from this.
  text_width_ = std::max(0, (page.right - page.left) - margins.left - margins.right - 4);
  // A document without a usable page width falls back to the width of its own area. If that gives
  // 0 too, MeasureColumns uses a fixed width.
  if (text_width_ == 0) text_width_ = std::max(0, doc_->area.right - doc_->area.left - 4);
  // A page that says it is UTF-8 (as pages written today do) is read as such; others are read
  // in the program's code page.
  const std::string head = lower(std::string_view(read_buffer_).substr(read_index_, 4096));
  utf8_ = head.find("charset=utf-8") != std::string::npos ||
          head.find("charset=\"utf-8\"") != std::string::npos ||
          head.compare(0, 3, "\xEF\xBB\xBF") == 0;
  // The byte order mark is stepped over so it does not become text at the start of the document.
  if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) read_index_ += 3;
  return kPgNoError;
}

void HtmlImportFilter::Touch() {
  // Text collected so far belongs to the old style, so it is flushed before style_ or font_
  // changes. Code that writes either of them calls this first; otherwise the new style would also
  // cover the earlier text.
  if (!text_.empty()) FlushText();
  style_changed_ = font_changed_ = true;
}

// Replaces the whole current style, so bold, colour and other attributes set by outer tags are
// lost. With keep_size the point size survives. It leaves current_size_ alone; callers that need
// it reset do so themselves.
void HtmlImportFilter::UseNamedStyle(int which, bool keep_size) {
  const PgNamedStyle* named = pgGetNamedStyleInfo(doc_, named_[which]);
  // If the style can't be found, the current style stays and nothing is flushed.
  if (named == nullptr) return;
  Touch();
  const int32_t size = style_.point_size;
  style_ = named->style;
  style_.named_style = named_[which];
  style_.embed = -1;
  if (keep_size) style_.point_size = size;
  if (named->has_font) font_ = named->font;
  // The body takes its size from base_size_, not from the named style, so after a basefont of size
  // 4 a return to the body gives 14 points.
  if (!keep_size && which == kBody) style_.point_size = HtmlFontSizes[base_size_ - 1];
}

void HtmlImportFilter::SetFlag(uint32_t flag, bool on) {
  // Nothing is flushed when the flag already has the wanted state, so repeated tags don't split a
  // run. Flags are not counted: one closing tag ends bold however many opened it.
  if (((style_.flags & flag) != 0) == on) return;
  Touch();
  style_.flags = on ? style_.flags | flag : style_.flags & ~flag;
}

void HtmlImportFilter::SetFontSize(int32_t size) {
  // Sizes out of range are pulled in: 9 becomes 7, or 32 points. current_size_ is updated even
  // when the points are already right, because the big and small tags count from it.
  current_size_ = std::clamp(size, 1, 7);
  if (style_.point_size == HtmlFontSizes[current_size_ - 1]) return;
  Touch();
  style_.point_size = HtmlFontSizes[current_size_ - 1];
}

// ---- Breaks ----

void HtmlImportFilter::ForcedBreak() {
  // Space collapsing is turned off for this one character, so the break isn't treated as removable
  // white space, and then the features are put back. line_break_ decides the kind: a line break
  // inside a table, a paragraph end outside.
  const uint32_t features = features_;
  features_ &= ~kFeatureCollapseSpace;
  PutChar(line_break_);
  features_ = features;
}

void HtmlImportFilter::SimpleBreak() {
  // last_chars_[1] is the newest character and last_chars_[0] the one before it. No break is put
  // at the start of the import, after another break or at the start of a cell.
  if (NothingPut() || last_chars_[1] == line_break_ || AtCellStart()) return;
  ForcedBreak();
}

void HtmlImportFilter::BlankLine() {
  if (NothingPut() || AtCellStart()) return;
  // Adds breaks until the last two characters are both breaks: two after plain text, one after a
  // single break, none after a blank line. Tags that each ask for a blank line therefore share
  // one.
  for (int i = 0; i < 2 && !(last_chars_[0] == line_break_ && last_chars_[1] == line_break_); ++i)
    ForcedBreak();
}

void HtmlImportFilter::ApplyParagraph() {
  // par_ is the format the tags are building and paragraph_ the one sent with the text; this makes
  // the first current. The open paragraph is ended and flushed under its old format before the
  // copy, or the change would reach back into it. Callers avoid this inside a table, where a
  // paragraph end would split the row.
  if (!NothingPut() && last_chars_[1] != kPgParagraphEnd) {
    const char16_t saved = line_break_;
    line_break_ = kPgParagraphEnd;
    ForcedBreak();
    line_break_ = saved;
  }
  if (!text_.empty()) FlushText();
  paragraph_ = par_;
  paragraph_changed_ = true;
}

// ---- Reading ----

bool HtmlImportFilter::ReadTag(std::string* name, bool* closing, std::string* rest, bool verbatim) {
  // Called with the "<" already consumed. Returns false for a comment, a declaration, a tag
  // without a name or one cut off by the end of the source; the bytes read are gone in these
  // cases, and the caller just goes on.
  name->clear();
  rest->clear();
  *closing = false;
  if (PeekByte() == '!' && !verbatim) {
    GetByte();
    const bool comment = PeekByte() == '-';
    uint8_t previous = 0;
    while (!AtEnd()) {
      const uint8_t b = GetByte();
      // A declaration ends at the first ">", a comment only at one that follows "-". In "<!-- a >
      // b -->" the first ">" comes after a blank and is passed over.
      if (b == '>' && (!comment || previous == '-')) break;
      previous = b;
    }
    return false;
  }
  std::string raw;
  bool quoted = false, ended = false;
  while (!AtEnd()) {
    const uint8_t b = GetByte();
    if (quoted) {
      // Inside double quotes a ">" is part of the value, as in alt="a>b". A control character such
      // as a line end also closes the quotes, so a forgotten quote can't swallow the rest of the
      // page.
      if (b == '"' || b < 32) quoted = false;
    } else if (b == '"') {
      quoted = true;
    } else if (b == '>') {
      ended = true;
      break;
    }
    // An over-long tag is cut, but reading goes on to its ">", so its tail does not show up as
    // text.
    if (raw.size() < kMaxTag) raw.push_back(char(b));
  }
  if (!ended) return false;  // the source ended inside the tag
  std::size_t i = 0;
  while (i < raw.size() && is_space(uint8_t(raw[i]))) ++i;
  // A slash before the name marks a closing tag, while one after it ends the name: "<br/>" gives
  // the name "br" and the rest "/".
  if (i < raw.size() && raw[i] == '/') *closing = true, ++i;
  const std::size_t begin = i;
  while (i < raw.size() && !is_space(uint8_t(raw[i])) && raw[i] != '/' && raw[i] != '=') ++i;
  *name = lower(std::string_view(raw).substr(begin, i - begin));
  *rest = raw.substr(i);
  if (verbatim) *rest = raw;  // the whole tag, to be put back as text
  return !name->empty();
}

void HtmlImportFilter::ParseAttributes(std::string_view rest, std::string_view list) {
  // Replaces the previous tag's attributes and records which list the numbers refer to. Names
  // missing from the list are still parsed, so their values are not mistaken for attributes, but
  // they are not kept.
  attributes_.clear();
  tag_list_ = std::string(list);
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && (is_space(uint8_t(rest[i])) || rest[i] == '/')) ++i;
    const std::size_t begin = i;
    while (i < rest.size() && !is_space(uint8_t(rest[i])) && rest[i] != '=' && rest[i] != '/') ++i;
    // No name was found, as with a stray "=". Moving on by one character is what keeps this loop
    // from standing still.
    if (i == begin) {
      ++i;
      continue;
    }
    HtmlAttribute attribute;
    attribute.number = HtmlWordIndex(list, lower(rest.substr(begin, i - begin)));
    std::size_t j = i;
    while (j < rest.size() && is_space(uint8_t(rest[j]))) ++j;
    // The search for "=" uses its own index, so blanks around the sign are allowed and a bare word
    // is left without a value: in "noshade size=3" the word after noshade starts a new attribute.
    if (j < rest.size() && rest[j] == '=') {
      i = j + 1;
      while (i < rest.size() && is_space(uint8_t(rest[i]))) ++i;
      std::string value;
      if (i < rest.size() && (rest[i] == '"' || rest[i] == '\'')) {
        // A quoted value ends at the same kind of quote or at a control character. An unquoted one
        // runs to the next white space, so slashes in an address are kept.
        const char quote = rest[i++];
        while (i < rest.size() && rest[i] != quote && uint8_t(rest[i]) >= 32) value += rest[i++];
        if (i < rest.size()) ++i;
      } else {
        while (i < rest.size() && !is_space(uint8_t(rest[i]))) value += rest[i++];
      }
      attribute.value = value.substr(0, 255);
      attribute.has_value = true;
    }
    if (attribute.number > 0) attributes_.push_back(std::move(attribute));
  }
}

const HtmlAttribute* HtmlImportFilter::Attr(std::string_view list, std::string_view name) const {
  const int number = HtmlWordIndex(list, name);
  // A number means something only with the list it was parsed from: "size" is 10 in the block list
  // and 4 in the text list. If an attribute is repeated, the first one is returned. The pointer is
  // into attributes_ and ends with the next ParseAttributes or clear.
  if (tag_list_ != list) return nullptr;
  for (const HtmlAttribute& a : attributes_)
    if (a.number == number) return &a;
  return nullptr;
}

void HtmlImportFilter::SkipUntilClosing(const std::string& name) {
  const std::string closing = "</" + name;
  std::size_t matched = 0;
  while (!AtEnd()) {
    const char c = char(std::tolower(GetByte()));
    // After a mismatch matching starts again at 1 if the character is itself "<", so "<</style" is
    // still found. No longer fallback is needed, because "<" occurs just once in the pattern.
    matched = c == closing[matched] ? matched + 1 : (c == '<' ? 1 : 0);
    // The rest of the closing tag is consumed as well, so its ">" does not become text. If the
    // closing tag is missing, the rest of the source is skipped.
    if (matched == closing.size()) {
      while (!AtEnd() && GetByte() != '>') {
      }
      return;
    }
  }
}

void HtmlImportFilter::PutText(char16_t c) {
  // While a title is open its characters go to title_ and not to the document; control characters
  // are dropped and the length is held to 1024 units.
  if (collecting_title_) {
    if (c >= 32 && title_.size() < 1024) title_.push_back(c);
    return;
  }
  // Text inside a table but outside a row belongs to no cell. Putting it in the document would add
  // a paragraph between the rows.
  if (table_depth_ > 0 && !in_row_) return;
  PutChar(c);
}

void HtmlImportFilter::PutByteText(uint8_t b) {
  if (b < 0x80) return PutText(char16_t(b));
  // 0xC2 to 0xF4 are the bytes that can start a longer UTF-8 sequence. Any other byte from 0x80 up
  // is read through the Windows code page, even on a UTF-8 page.
  if (utf8_ && b >= 0xC2 && b <= 0xF4) {
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    // The mask keeps the lead byte's value bits: 0x1F, 0x0F or 0x07 for one, two or three bytes to
    // follow. E2 82 AC gives 2, then 0x82, then 0x20AC, the euro sign.
    uint32_t cp = b & (0x3F >> more);
    int got = 0;
    // The next byte is looked at before it is taken, so a sequence that is cut short leaves the
    // following character unread, and the bad part comes out as U+FFFD.
    while (got < more && (PeekByte() & 0xC0) == 0x80) {
      cp = cp << 6 | (GetByte() & 0x3F);
      ++got;
    }
    if (got == more && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
      if (cp >= 0x10000) {
        // Characters above U+FFFF are put as two UTF-16 units: U+1F600 less 0x10000 is 0xF600,
        // which gives D83D and DE00.
        cp -= 0x10000;
        PutText(char16_t(0xD800 + (cp >> 10)));
        PutText(char16_t(0xDC00 + (cp & 0x3FF)));
      } else {
        PutText(char16_t(cp));
      }
      return;
    }
    return PutText(u'\uFFFD');
  }
  PutText(WindowsToUnicode(b));
}

void HtmlImportFilter::ReadEntity() {
  std::string collected;
  bool closed = false;
  // The "&" is already consumed. The limit of 30 characters and the stop at a blank, "<" or "&"
  // keep a plain ampersand from taking in the text after it; the character that stops it is left
  // for the main loop.
  while (collected.size() < 30 && !AtEnd()) {
    const uint8_t next = PeekByte();
    if (next == ';') {
      GetByte();
      closed = true;
      break;
    }
    if (next < '!' || next == '<' || next == '&') break;
    collected.push_back(char(GetByte()));
  }
  // Without the ";" it is no entity, so the ampersand and what was collected go back as text:
  // "&copy 5" stays as written.
  if (!closed) {
    PutText(u'&');
    for (char c : collected) PutByteText(uint8_t(c));
    return;
  }
  // An unknown name or a refused number leaves this blank in place, so the words on either side
  // stay apart.
  char16_t c = u' ';
  if (!collected.empty() && collected[0] == '#') {
    uint32_t n = 0;
    bool valid = collected.size() > 1;
    const bool hex = collected.size() > 1 && (collected[1] == 'x' || collected[1] == 'X');
    for (std::size_t i = hex ? 2 : 1; i < collected.size() && valid; ++i) {
      const int v = hex ? hex_value(collected[i])
                        : (std::isdigit(uint8_t(collected[i])) ? collected[i] - '0' : -1);
      if (v < 0) valid = false;
      // Capping just above the last Unicode value keeps long digit strings from wrapping round to
      // a valid character, and the cap itself is refused below.
      n = std::min<uint32_t>(n * (hex ? 16 : 10) + uint32_t(v), 0x110000);
    }
    if (valid && n >= 128) Log(kEventHighCharacter, Position(), Position(), collected);
    // Characters past Unicode, surrogates and NUL come in as a blank.
    if (valid && n >= 32 && n <= 0x10FFFF && !(n >= 0xD800 && n <= 0xDFFF)) {
      if (n >= 0x10000) {
        n -= 0x10000;
        PutText(char16_t(0xD800 + (n >> 10)));
        PutText(char16_t(0xDC00 + (n & 0x3FF)));
        return;
      }
      c = char16_t(n);
    }
  } else {
    // The exact spelling is tried first, because case separates letters such as Eacute and eacute.
    // The lower-case form is tried after that, so "&COPY;" and "&AMP;" work too.
    int code = HtmlEntityCode(collected);
    if (code < 0) {
      const int basic = HtmlWordIndex(HtmlBasicEntities, collected);
      if (basic) code = "&><\""[basic - 1];
    }
    if (code < 0) {
      const std::string low = lower(collected);
      code = HtmlEntityCode(low);
      if (code < 0) {
        const int basic = HtmlWordIndex(HtmlBasicEntities, low);
        if (basic) code = "&><\""[basic - 1];
      }
    }
    if (code < 0) {
      Log(kEventUnknownEntity, Position(), Position(), collected);
    } else if (code >= 32) {
      // Table codes are Macintosh Roman and must be converted. The four basic characters are
      // ASCII, which is the same in that set.
      c = MacRomanToUnicode(uint8_t(code));
    }
  }
  PutText(c);
}

// Translates one block and returns 1 while source or collected text remains, 0 at the end. A block
// ends after 8192 steps, when a tag asks for it or when end_block_ is set.
int HtmlImportFilter::TranslateBlock() {
  // LinkTag leaves a picture here when text before it was still waiting. The text is flushed
  // first, so the picture lands after it, and the picture counts as one character in both
  // insert_offset_ and inserted_.
  if (pending_picture_ >= 0) {
    FlushText();
    pgInsertEmbedRef(doc_, pending_picture_, insert_offset_);
    ++insert_offset_;
    ++inserted_;
    pending_picture_ = -1;
    style_changed_ = font_changed_ = true;
    return 1;
  }
  end_block_ = false;
  for (int n = 0; n < 8192 && !end_block_ && !AtEnd(); ++n) {
    const uint8_t b = GetByte();
    if (b == '<') {
      std::string name, rest;
      bool closing = false;
      if (!ReadTag(&name, &closing, &rest, verbatim_)) continue;
      if (verbatim_) {
        // Inside a listing just its own closing tag is obeyed; other tags are put back as text
        // with their angle brackets.
        if (closing && name == "listing") {
          ActOnTag(name, closing, rest);
        } else {
          PutText(u'<');
          for (char c : rest) PutByteText(uint8_t(c));
          PutText(u'>');
        }
        continue;
      }
      if (ActOnTag(name, closing, rest)) end_block_ = true;
      continue;
    }
    if (b == '&' && !verbatim_) {
      ReadEntity();
      continue;
    }
    if (collecting_title_) {
      if (b >= 32) PutByteText(b);
      continue;
    }
    if (pre_) {
      // A CR LF pair must give one break: the CR puts it, and the LF then finds a break as the
      // last character and adds nothing.
      if (b == '\r' || (b == '\n' && last_chars_[1] != line_break_)) {
        // Line ends between the rows of a table are dropped here too, since ForcedBreak does not
        // go through the check in PutText.
        if (!(table_depth_ > 0 && !in_row_)) ForcedBreak();
      } else if (b == '\n') {
        // the line feed of a CR LF pair
      } else if (b >= 32 || b == '\t') {
        // Runs of blanks and tabs count in preformatted text, so collapsing is off while the byte
        // is put.
        const uint32_t features = features_;
        features_ &= ~kFeatureCollapseSpace;
        PutByteText(b);
        features_ = features;
      }
      continue;
    }
    if (b >= 32) {
      PutByteText(b);
    } else if (b == '\r' || b == '\n') {
      // Line ends of the source are white space, except between the tags of a table.
      if (table_depth_ == 0) PutText(u' ');
    } else if (b == '\t' || b == '\f') {
      // A tab between words is a blank; between the tags of a table it is nothing.
      if (table_depth_ == 0) PutText(u' ');
    }
  }
  return (!AtEnd() || !text_.empty()) ? 1 : 0;
}

int HtmlImportFilter::FinishImport() {
  if (table_depth_ > 0) {
    // A table left open at the end: its last row and the table end where the page does.
    table_depth_ = 1;
    EndTable();
  }
  // What is still collected must go out before the import closes.
  if (!text_.empty()) FlushText();
  attributes_.clear();
  // A page without a title leaves the document's own title alone.
  if (!title_.empty()) doc_->title = title_;
  return 0;
}

void HtmlImportFilter::CleanUpImport() {
  // Tables are measured as they end (EndTable); any left here were cut off by the page's end.
  for (const auto& [begin, end] : table_list_) MeasureColumns(begin, end);
  table_list_.clear();
}

// ---- Tags ----

int HtmlImportFilter::ActOnTag(const std::string& name, bool closing, const std::string& rest) {
  // The two arrays run in parallel: a tag found in kGroups[g] has its attributes read with
  // kLists[g]. Table tags share the link list. A non-zero result ends the current block in
  // TranslateBlock.
  static const char* const kGroups[4] = {HtmlBlockTags, HtmlTextTags, HtmlLinkTags, HtmlTableTags};
  static const char* const kLists[4] = {HtmlBlockAttributes, HtmlTextAttributes, HtmlLinkAttributes,
                                        HtmlLinkAttributes};
  int group = 0, tag = 0;
  for (int g = 0; g < 4 && tag == 0; ++g)
    if ((tag = HtmlWordIndex(kGroups[g], name)) != 0) group = g + 1;
  if (tag == 0) {
    // A derived filter sees unlisted tags first; if it takes one, the skipping and logging below
    // do not happen.
    if (UnlistedTagHook(name, rest)) return text_.empty() ? 0 : 1;
    // A style sheet or a script is no text of the page.
    if (!closing && (name == "style" || name == "script")) SkipUntilClosing(name);
    if (!closing) {
      const int ignored = HtmlWordIndex(HtmlIgnoredTags, name);
      if (ignored && table_depth_ >= 0)
        Log(ignored == 1   ? kEventApplet
            : ignored == 2 ? kEventForm
                           : kEventFrame,
            Position(), Position(), name);
    }
    return 0;
  }
  // A closing tag has no attributes. Clearing both members makes Attr return null for it instead
  // of finding those of the tag before.
  attributes_.clear();
  tag_list_.clear();
  if (!closing) ParseAttributes(rest, kLists[group - 1]);
  const int signed_tag = closing ? -tag : tag;
  // The hook gets the group as 1 to 4 and a closing tag as a negative number. Returning true means
  // the tag is dealt with and the built-in action is skipped.
  if (TagHook(group, signed_tag, attributes_)) return 0;
  switch (group) {
    case 1:
      return BlockTag(tag, closing);
    case 2:
      return TextTag(tag, closing);
    case 3:
      return LinkTag(tag, closing);
    default:
      return TableTag(tag, closing);
  }
}

int HtmlImportFilter::BlockTag(int tag, bool closing) {
  const std::string_view list = HtmlBlockAttributes;
  const bool in_table = table_depth_ > 0;
  // Numbers follow HtmlBlockTags from 1.
  enum {
    kBase = 1,
    kBasefont,
    kBodyTag,
    kBr,
    kDir,
    kDl,
    kHead,
    kHr,
    kHtml,
    kLi,
    kListing,
    kMenu,
    kOl,
    kP,
    kTitle,
    kUl,
    kWbr
  };
  switch (tag) {
    case kBasefont:
      if (!closing) {
        if (const HtmlAttribute* size = Attr(list, "size")) {
          // base_size_ is the size the body returns to and the one relative font sizes count from,
          // so this affects later tags as well as the current text.
          base_size_ = std::clamp(parse_number(size->value), 1, 7);
          SetFontSize(base_size_);
        }
      }
      return 0;
    case kBodyTag: {
      if (closing) return 0;
      uint32_t colour = 0;
      for (const char* which : {"link", "alink", "vlink"}) {
        const HtmlAttribute* a = Attr(list, which);
        if (a == nullptr) continue;
        if (!HtmlParseColour(a->value, &colour))
          Log(kEventUnknownColour, Position(), Position(), a->value);
        // A colour that can't be read has been set to black by HtmlParseColour and is used as such
        // after the event is logged.
        PgHyperlinkStyle& h = doc_->hyperlink_styles[std::size_t(link_style_)];
        (std::strcmp(which, "link") == 0    ? h.normal
         : std::strcmp(which, "alink") == 0 ? h.active
                                            : h.visited) = colour;
      }
      if (const HtmlAttribute* a = Attr(list, "text")) {
        if (!HtmlParseColour(a->value, &colour))
          Log(kEventUnknownColour, Position(), Position(), a->value);
        // text_colour_ is kept apart from the current colour because closing a font tag or a named
        // style goes back to it.
        text_colour_ = current_colour_ = colour;
        Touch();
        style_.color = colour;
      }
      if (const HtmlAttribute* a = Attr(list, "bgcolor"); a && (options_ & kImportHtmlPageColour)) {
        if (!HtmlParseColour(a->value, &colour))
          Log(kEventUnknownColour, Position(), Position(), a->value);
        doc_->page_color = colour;
      }
      if (Attr(list, "background")) Log(kEventBackground, Position(), Position());
      return 0;
    }
    case kBr:
      if (!closing) ForcedBreak();
      return closing ? 0 : 1;
    case kDir:
    case kMenu:
    case kOl:
    case kUl:
      if (!closing) {
        // Just the outermost list is set off by a blank line; nested lists follow on directly.
        if (list_depth_ == 0) BlankLine();
        ++list_depth_;
        // Indent and level come from the depth: a list inside a list has depth 2 and an indent of
        // 72.
        par_.left_indent = list_depth_ * kIndentStep;
        list_kind_ = tag == kDir ? 5 : tag == kMenu ? 6 : tag == kOl ? 1 : 2;
        par_.level = list_depth_;
        par_.list_kind = list_kind_;
        par_.list_item = 0;
        // The cells of a row share one paragraph, so inside a table the paragraph is not changed
        // here. The same test guards the other tags that change paragraphs.
        if (!in_table) ApplyParagraph();
      } else if (list_depth_ > 0) {
        --list_depth_;
        par_.left_indent = list_depth_ * kIndentStep;
        // Leaving the outermost list clears indent, level and kind together, so the text after it
        // is an ordinary paragraph. A closing tag with no list open has already been ignored.
        if (list_depth_ == 0)
          par_.left_indent = par_.level = list_kind_ = 0;
        else
          par_.level = list_depth_;
        par_.list_kind = list_kind_;
        par_.list_item = 0;
        if (!in_table) {
          ApplyParagraph();
          if (list_depth_ == 0)
            BlankLine();
          else
            SimpleBreak();
        } else {
          SimpleBreak();
        }
      }
      return 0;
    case kDl:
      if (!closing) {
        SimpleBreak();
        // Definition lists have a depth of their own, which TextTag uses for the indents of dt and
        // dd.
        ++def_depth_;
        list_kind_ = 3;
        par_.list_kind = 3;
        par_.list_item = 0;
        if (!in_table) ApplyParagraph();
      } else if (def_depth_ > 0) {
        --def_depth_;
        if (def_depth_ == 0) par_.left_indent = par_.level = list_kind_ = par_.list_kind = 0;
        par_.list_item = 0;
        if (!in_table) ApplyParagraph();
        if (def_depth_ == 0)
          BlankLine();
        else
          SimpleBreak();
      }
      return 0;
    case kHr:
      if (!closing) {
        int32_t size = 2;
        if (const HtmlAttribute* a = Attr(list, "size")) {
          size = parse_number(a->value);
          // A missing, zero or unreadable size gives 2; others are held between 1 and 7.
          size = size == 0 ? 2 : std::clamp(size, 1, 7);
        }
        // The thickness is in the low bits and 0x80 marks a shaded rule. The byte goes into the
        // top byte of the borders, so size 3 gives 0x83 there and the other three sides are kept.
        const uint32_t bottom = uint32_t(size) | (Attr(list, "noshade") ? 0 : 0x80);
        par_.borders = (par_.borders & 0x00FFFFFF) | bottom << 24;
        if (!in_table) {
          ApplyParagraph();
          ForcedBreak();  // the rule is a paragraph of its own
          // Cleared and applied again at once, or the following paragraphs would carry the rule
          // too.
          par_.borders = 0;
          ApplyParagraph();
        }
      }
      return 0;
    case kLi:
      if (!closing && (list_depth_ > 0 || def_depth_ > 0)) {
        // An item may also stand in a definition list, where list_depth_ can be 0; it then gets
        // the indent and level of a first-level list.
        par_.left_indent = std::max(list_depth_, 1) * kIndentStep;
        par_.level = std::max(list_depth_, 1);
        par_.list_item = 1;
        if (!in_table)
          ApplyParagraph();
        else
          SimpleBreak();
      }
      return 0;
    case kListing:
      if (!closing) {
        // pre_ keeps blanks and line ends, and verbatim_ also turns tags and entities into plain
        // text. The pre tag sets just the first.
        verbatim_ = pre_ = true;
        UseNamedStyle(kCode, false);
        if (!in_table)
          ApplyParagraph();
        else
          ForcedBreak();
      } else {
        verbatim_ = pre_ = false;
        ForcedBreak();
        UseNamedStyle(kBody, false);
      }
      return 0;
    case kP:
      if (!closing) {
        // The blank line comes before the alignment changes, so the paragraph that is ending keeps
        // its own.
        BlankLine();
        if (const HtmlAttribute* a = Attr(list, "align")) {
          const int word = HtmlWordIndex(HtmlAlignWords, lower(a->value));
          par_.alignment = word == 4 ? kPgAlignCenter : word == 7 ? kPgAlignRight : kPgAlignLeft;
          if (!in_table) ApplyParagraph();
        }
      } else if (!in_table) {
        par_.alignment = kPgAlignLeft;
        ApplyParagraph();
      }
      return 0;
    case kTitle:
      if (!closing) {
        // Text before the title is flushed first, and title_ is emptied, so of several titles the
        // last one counts.
        if (!text_.empty()) FlushText();
        title_.clear();
        collecting_title_ = true;
      } else {
        collecting_title_ = false;
      }
      return 0;
    default:  // base, head, html, wbr
      return 0;
  }
}

int HtmlImportFilter::TextTag(int tag, bool closing) {
  const std::string_view list = HtmlTextAttributes;
  const bool in_table = table_depth_ > 0;
  // Numbers follow HtmlTextTags from 1.
  enum {
    kAddressTag = 1,
    kB,
    kBig,
    kBlink,
    kBlockquoteTag,
    kCenter,
    kCiteTag,
    kCodeTag,
    kDd,
    kDfn,
    kDt,
    kEm,
    kFont,
    kH1,
    kH2,
    kH3,
    kH4,
    kH5,
    kH6,
    kI,
    kNobr,
    kPreTag,
    kS,
    kSmall,
    kStrike,
    kStrong,
    kSub,
    kSup,
    kTt,
    kU,
    kVarTag
  };
  const PgStyle before = style_;
  const PgFont before_font = font_;
  // Noted before the tag acts, because its action may flush the text. If text was waiting and the
  // style has changed by the end, the block is ended.
  const bool pending = !text_.empty();
  int result = 0;
  // Closing a named style returns to the body style, not to the style around it: there is no stack
  // of open styles. Size and colour return to the page's base values.
  auto back_to_body = [&] {
    UseNamedStyle(kBody, false);
    current_size_ = base_size_;
    style_.color = current_colour_ = text_colour_;
  };
  switch (tag) {
    case kB:
    case kStrong:
      SetFlag(kPgBold, !closing);
      break;
    case kI:
    case kEm:
      SetFlag(kPgItalic, !closing);
      break;
    case kU:
      SetFlag(kPgUnderline, !closing);
      break;
    case kS:
    case kStrike:
      SetFlag(kPgStrikeout, !closing);
      break;
    case kBlink:
      break;  // nothing blinks here
    case kSub:
    case kSup:
      Touch();
      // Both flags are cleared first, so a sub inside a sup replaces it and the two are not set
      // together.
      style_.flags &= ~(kPgSubscript | kPgSuperscript);
      style_.sub_amount = style_.super_amount = 0;
      if (!closing) {
        style_.flags |= tag == kSub ? kPgSubscript : kPgSuperscript;
        (tag == kSub ? style_.sub_amount : style_.super_amount) = 3;
      }
      break;
    case kNobr:
      break;
    case kBig:
    case kSmall:
      if (!closing)
        SetFontSize(current_size_ + (tag == kBig ? 1 : -1));
      else
        SetFontSize(base_size_);
      break;
    case kFont:
      if (!closing) {
        // This is one slot, not a stack. A font tag inside another overwrites what was saved, and
        // a closing font tag with nothing saved is ignored.
        saved_style_ = style_;
        saved_font_ = font_;
        saved_font_present_ = true;
        if (const HtmlAttribute* a = Attr(list, "color")) {
          uint32_t colour = 0;
          if (!HtmlParseColour(a->value, &colour))
            Log(kEventUnknownColour, Position(), Position(), a->value);
          current_colour_ = colour;
          Touch();
          style_.color = colour;
        }
        if (const HtmlAttribute* a = Attr(list, "face")) {
          std::string_view faces = a->value;
          // Faces are tried from left to right and the first installed one is taken. If none is
          // installed the font stays; a missing face is logged the first time it is met.
          while (!faces.empty()) {
            const std::size_t comma = faces.find(',');
            std::string face(faces.substr(0, comma));
            faces = comma == std::string_view::npos ? std::string_view() : faces.substr(comma + 1);
            while (!face.empty() && face.front() == ' ') face.erase(0, 1);
            while (!face.empty() && face.back() == ' ') face.pop_back();
            face = face.substr(0, 62);
            if (face.empty()) continue;
            if (pgIsRealFont(face)) {
              Touch();
              font_ = font_named(face);
              style_.font = pgAddFontInfo(doc_, font_);
              break;
            }
            if (std::find(missing_fonts_.begin(), missing_fonts_.end(), face) ==
                missing_fonts_.end()) {
              missing_fonts_.push_back(face);
              Log(kEventMissingFont, Position(), Position(), face);
            }
          }
        }
        if (const HtmlAttribute* a = Attr(list, "size")) {
          const std::string& v = a->value;
          // parse_number does not know "+", so it is taken off first. With a base of 3, "+2" gives
          // 5 and "-1" gives 2, while "4" is taken as it is and 0 or unreadable text becomes 1.
          const int32_t n = parse_number(v[0] == '+' ? std::string_view(v).substr(1) : v);
          const bool relative = !v.empty() && (v[0] == '+' || v[0] == '-');
          SetFontSize(relative ? base_size_ + n : (n == 0 ? 1 : n));
        }
      } else if (saved_font_present_) {
        Touch();
        current_size_ = base_size_;
        style_ = saved_style_;
        font_ = saved_font_;
        // The saved style may hold an outer font tag's colour, so the colour is set to the page's
        // text colour afterwards.
        style_.color = current_colour_ = text_colour_;
        saved_font_present_ = false;
        result = 1;
      }
      break;
    case kTt:
    case kCodeTag:
    case kDfn:
    case kCiteTag:
    case kVarTag:
    case kAddressTag:
    case kBlockquoteTag:
    case kH1:
    case kH2:
    case kH3:
    case kH4:
    case kH5:
    case kH6: {
      const bool heading = tag >= kH1 && tag <= kH6;
      const bool leaves_paragraph =
          heading || tag == kTt || tag == kCodeTag || tag == kDfn || tag == kBlockquoteTag;
      if (!closing) {
        if (heading) {
          if (!NothingPut()) BlankLine();
          // Heading tags and heading classes both run in order: h2 is one past kH1 and so gives
          // class 10, "HTML Heading 2".
          UseNamedStyle(kHeading1 + tag - kH1, false);
        } else if (tag == kBlockquoteTag) {
          UseNamedStyle(kBlockquote, false);
          par_.left_indent = kIndentStep;
          if (!in_table) ApplyParagraph();
        } else {
          const int which = tag == kTt        ? kTeletype
                            : tag == kCodeTag ? kCode
                            : tag == kDfn     ? kCodeDef
                            : tag == kCiteTag ? kCite
                            : tag == kVarTag  ? kVar
                                              : kAddress;
          // Cite and var keep the size of the text around them; the others take the named style's
          // own size.
          UseNamedStyle(which, tag == kCiteTag || tag == kVarTag);
        }
      } else {
        back_to_body();
        // Headings and block quotes were paragraphs of their own, so closing them ends the
        // paragraph with a blank line. The inline styles just go back to the body.
        if (leaves_paragraph && !(tag == kTt || tag == kCodeTag || tag == kDfn)) {
          par_.alignment = kPgAlignLeft;
          BlankLine();
          if (tag == kBlockquoteTag) par_.left_indent = 0;
          if (!in_table) ApplyParagraph();
        }
      }
      break;
    }
    case kCenter:
      if (!in_table) {
        par_.alignment = closing ? kPgAlignLeft : kPgAlignCenter;
        ApplyParagraph();
      }
      break;
    case kPreTag:
      if (!closing) {
        pre_ = true;
        ForcedBreak();
        UseNamedStyle(kPre, false);
        result = 1;
      } else {
        // The break is put before pre_ is cleared and the body style returns, so it still belongs
        // to the preformatted text.
        ForcedBreak();
        pre_ = false;
        back_to_body();
      }
      break;
    case kDd:
    case kDt:
      if (!closing) {
        // At depth 1 a term gets indent 0 and its definition 36. The max keeps a term outside any
        // list from getting a negative indent.
        par_.left_indent = std::max(0, (tag == kDd ? def_depth_ : def_depth_ - 1)) * kIndentStep;
        par_.list_item = tag == kDd ? 3 : 2;
        if (!in_table)
          ApplyParagraph();
        else
          SimpleBreak();
      }
      break;
    default:
      break;
  }
  // The align attribute is handled after the tag's own action, because a heading first ends the
  // old paragraph and the alignment must apply to the new one.
  if (!closing && !in_table) {
    if (const HtmlAttribute* a = Attr(list, "align")) {
      const int word = HtmlWordIndex(HtmlAlignWords, lower(a->value));
      par_.alignment = word == 4 ? kPgAlignCenter : word == 7 ? kPgAlignRight : kPgAlignLeft;
      ApplyParagraph();
    }
  }
  if (pending && !(style_ == before && font_ == before_font)) result = 1;
  return result;
}

namespace {

// A link's address: up to any "?", each "%" and two hexadecimal digits made one byte, at most
// 127 characters.
std::string decode_address(std::string_view href) {
  href = href.substr(0, href.find('?'));
  std::string out;
  for (std::size_t i = 0; i < href.size() && out.size() < 127; ++i) {
    // A "%" without two hexadecimal digits after it stays as written. "a%20b" gives "a b", and
    // decoded bytes are not looked at again, so "%2541" gives "%41".
    if (href[i] == '%' && i + 2 < href.size() + 0 && hex_value(href[i + 1]) >= 0 &&
        hex_value(href[i + 2]) >= 0) {
      out.push_back(char(hex_value(href[i + 1]) << 4 | hex_value(href[i + 2])));
      i += 2;
    } else {
      out.push_back(href[i]);
    }
  }
  return out;
}

}  // namespace

int HtmlImportFilter::LinkTag(int tag, bool closing) {
  const std::string_view list = HtmlLinkAttributes;
  if (tag == 1) {  // a
    // Without this option the anchor is ignored and its text comes in as ordinary text.
    if (!(options_ & kImportIndexLinks)) return 0;
    if (!closing) {
      const HtmlAttribute* href = Attr(list, "href");
      const HtmlAttribute* name = Attr(list, "name");
      link_href_ = href ? href->value : std::string();
      link_name_ = name ? name->value : std::string();
      // -1 means no anchor is open. An anchor with neither href nor name counts as none, so its
      // closing tag does nothing.
      link_start_ = (href || name) ? Position() : -1;
      return 0;
    }
    if (link_start_ < 0) return 0;
    // The anchor's last characters may still be waiting; only after the flush is insert_offset_
    // the end of its text.
    FlushText();
    PgLink link;
    link.begin = link_start_;
    link.end = insert_offset_;
    link_start_ = -1;
    // A name takes precedence: an anchor with both name and href becomes a target and the href is
    // not used.
    if (!link_name_.empty()) {
      link.address = link_name_.substr(0, 127);
      link.style = target_style_;
      if (link.end <= link.begin) link.end = link.begin;
      // A target marks a place: it holds at least the character after it.
      if (link.end == link.begin) return 0;
      pgInsertURL(doc_, link, true);
    } else {
      link.address = decode_address(link_href_);
      link.style = link_style_;
      pgInsertURL(doc_, link, false);
    }
    return 0;
  }
  // img
  if (closing) return 0;
  const HtmlAttribute* src = Attr(list, "src");
  if (src == nullptr) return 0;
  if (Attr(list, "align")) Log(kEventAlign, Position(), Position());
  if (Attr(list, "ismap")) Log(kEventIsMap, Position(), Position());
  PgEmbed item;
  item.kind = kPgEmbedImageFile;
  const std::string name = decode_address(src->value);
  item.data.assign(name.begin(), name.end());
  // The data is the file name, a zero byte and then up to 63 characters of the alt text, so the
  // zero byte is what separates the two.
  item.data.push_back(0);
  if (const HtmlAttribute* alt = Attr(list, "alt")) {
    const std::string text = alt->value.substr(0, 63);
    item.data.insert(item.data.end(), text.begin(), text.end());
  }
  bool percent = false;
  if (const HtmlAttribute* w = Attr(list, "width")) {
    item.width = parse_number(w->value, &percent);
    // With a text width of 464, "50%" gives 232. The product is taken in 64 bits because both
    // factors can be large.
    if (percent) item.width = int32_t(int64_t(text_width_) * item.width / 100);
  }
  if (const HtmlAttribute* h = Attr(list, "height")) item.height = parse_number(h->value);
  item.width = std::clamp(item.width, 0, 1 << 20);
  item.height = std::clamp(item.height, 0, 1 << 20);
  // Tested before the picture is registered, so a picture in a title or between table rows adds
  // nothing to the document.
  if (collecting_title_ || (table_depth_ > 0 && !in_row_)) return 0;
  const int32_t number = pgNewEmbedRef(doc_, std::move(item));
  // With no text waiting the picture can go in at once. Otherwise it is held and the block ended,
  // and TranslateBlock puts it after the text.
  if (text_.empty()) {
    FlushText();
    pgInsertEmbedRef(doc_, number, insert_offset_);
    ++insert_offset_;
    ++inserted_;
    style_changed_ = font_changed_ = true;
    return 0;
  }
  pending_picture_ = number;
  return 1;
}

// ---- Tables ----

void HtmlImportFilter::ReadTableAttributes(TableRecord* record, int32_t* span) {
  const std::string_view list = HtmlLinkAttributes;
  if (span) *span = 0;
  // Writes the fields whose attributes are present and mostly leaves the rest, so a record filled
  // with the table's values keeps them where a row says nothing. If an attribute is repeated,
  // later values generally replace earlier ones.
  for (const HtmlAttribute& a : attributes_) {
    const std::string name = [&] {
      // Finds the word by number: for 3 it steps over two blanks and reads "bgcolor".
      int n = 1;
      std::size_t at = 0;
      while (n < a.number) at = list.find(' ', at) + 1, ++n;
      return std::string(list.substr(at, list.find(' ', at) - at));
    }();
    if (name == "bgcolor") {
      if (!HtmlParseColour(a.value, &record->color))
        Log(kEventUnknownColour, Position(), Position(), a.value);
    } else if (name == "border") {
      const int32_t n = a.has_value ? parse_number(a.value) : 1;
      if (n > 0) {
        // The width goes into the low three bits and 0x08 is set beside it, repeated for the four
        // sides: border 1 gives 0x0B0B0B0B, and 5 or more gives 0x0F in each byte.
        const uint32_t side = uint32_t(std::min(n + 2, 7)) | 0x08;
        record->border = side | side << 8 | side << 16 | side << 24;
      } else {
        record->border = 0;
      }
    } else if (name == "cellspacing" || (name == "cellpadding" && record->spacing == 0)) {
      record->spacing = std::max(0, parse_number(a.value));
    } else if (name == "width") {
      bool percent = false;
      const int32_t w = std::max(0, parse_number(a.value, &percent));
      record->width = percent ? int32_t(int64_t(text_width_) * std::min(w, 1000) / 100) : w;
    } else if (name == "height") {
      record->height = std::max(0, parse_number(a.value));
    } else if (name == "align" || name == "valign") {
      // One value for each word of HtmlAlignWords: center gives 1, left 0, right 2 and top 10. An
      // unknown word counts as left. Horizontal alignment is kept in the low 16 bits and vertical
      // above them.
      static const int32_t kValues[] = {7, 8, 9, 1, 0, 6, 2, 10};
      const int word = HtmlWordIndex(HtmlAlignWords, lower(a.value));
      const int32_t v = word ? kValues[word - 1] : 0;
      if (name == "align")
        record->align = (record->align & ~0xFFFF) | v;
      else
        record->align = (record->align & 0xFFFF) | v << 16;
    } else if (name == "colspan" && span) {
      const int32_t n = parse_number(a.value);
      *span = n > 1 ? std::min(n, kMaxCells) : 0;
    }
  }
  if (record->spacing == 0 && !Attr(list, "cellspacing") && !Attr(list, "cellpadding"))
    record->spacing = 2;
}

void HtmlImportFilter::RowSetUp(const TableRecord& record) {
  // Builds the row's table format from nothing, so no cell settings of the previous row remain.
  // Needs default_cell_kind_ to be set already.
  PgTable& table = par_.table;
  table = PgTable{};
  table.id = table_id_;
  table.border = record.border;
  table.align = record.align;
  table.field1 = record.spacing;
  table.field2 = record.border_spacing;
  table.cell_count = std::clamp(record.columns, 1, kMaxCells);
  // Equal shares for now: 300 over three columns gives right edges of 100, 200 and 300.
  // MeasureColumns replaces them when the table ends.
  const int32_t width = record.width / table.cell_count;
  for (int i = 0; i < table.cell_count; ++i) {
    table.cells[i].kind = default_cell_kind_;
    table.cells[i].right = width * (i + 1);
    table.cells[i].border = record.border;
    table.cells[i].color = record.color;
  }
  cell_index_ = 0;
}

void HtmlImportFilter::PreScan() {
  // Count the columns: every tag ahead is read, only the table tags count; the bytes read are
  // then read again.
  capture_bytes_.clear();
  // While capture_ is set the bytes read are recorded; Replay at the end hands them out again, so
  // the main loop sees the table from its start.
  capture_ = &capture_bytes_;
  // Starts at 1 because the opening table tag is already read. Cells of nested tables are at a
  // greater depth and are not counted. Without a closing tag the scan runs to the end of the
  // source.
  int depth = 1;
  int32_t cells = 0, columns = 0;
  while (depth > 0 && !AtEnd()) {
    if (GetByte() != '<') continue;
    std::string name, rest;
    bool closing = false;
    if (!ReadTag(&name, &closing, &rest, false)) continue;
    const int tag = HtmlWordIndex(HtmlTableTags, name);
    if (tag == 1) {
      depth += closing ? -1 : 1;
    } else if (depth == 1 && (tag == 2 || tag == 3) && !closing) {
      // ParseAttributes overwrites the attributes of the tag being handled, so they are put aside
      // and restored with their list.
      std::vector<HtmlAttribute> saved = std::move(attributes_);
      const std::string saved_list = tag_list_;
      ParseAttributes(rest, HtmlLinkAttributes);
      int32_t span = 0;
      if (const HtmlAttribute* a = Attr(HtmlLinkAttributes, "colspan")) {
        const int32_t n = parse_number(a->value);
        span = n > 1 ? std::min(n, kMaxCells) : 0;
      }
      attributes_ = std::move(saved);
      tag_list_ = saved_list;
      // A cell counts for as many columns as it spans: colspan 3 adds 3.
      cells += 1 + std::max(span - 1, 0);
      columns = std::max(columns, cells);
    } else if (depth == 1 && tag == 4) {
      cells = 0;
    }
  }
  table_defaults_.columns = std::clamp(columns, 1, kMaxCells);
  Replay(nullptr);
}

void HtmlImportFilter::StartTable() {
  // The text before the table must end its paragraph, or it would become part of the first row.
  if (!NothingPut() && last_chars_[1] != kPgParagraphEnd) ForcedBreak();
  FlushText();
  if (const HtmlAttribute* a = Attr(HtmlLinkAttributes, "align")) {
    const int word = HtmlWordIndex(HtmlAlignWords, lower(a->value));
    if (word != 4 && word != 5 && word != 7) Log(kEventAlign, Position(), Position());
  }
  table_id_ = uint32_t(doc_->next_table_id++);
  table_defaults_ = TableRecord{};
  default_cell_kind_ = 1;
  // Comes after the reset of table_defaults_ and before PreScan, which fills in the column count.
  ReadTableAttributes(&table_defaults_, nullptr);
  table_start_ = Position();
  PreScan();
  // From here a br tag makes a line inside the cell. EndRow puts the paragraph end that closes a
  // row, and EndTable sets the break back.
  line_break_ = kPgLineBreak;
  table_depth_ = 1;
  in_row_ = false;
  cell_index_ = 0;
  table_list_.emplace_back(Position(), Position());
  row_start_ = Position();
}

void HtmlImportFilter::StartRow() {
  // A row whose closing tag was left out ends where the next one begins.
  if (in_row_ && cell_index_ > 0) EndRow();
  in_row_ = false;
  TableRecord row = table_defaults_;
  default_cell_kind_ = 1;
  const TableRecord saved_defaults = table_defaults_;
  ReadTableAttributes(&row, nullptr);
  if (const HtmlAttribute* a = Attr(HtmlLinkAttributes, "align")) {
    (void)a;
    // A cell's alignment is stored one higher than the align value, so a centred row (1) gives its
    // cells 2 at first. It must be set before RowSetUp uses it.
    default_cell_kind_ = (row.align & 0xFFFF) + 1;
  }
  // Zero counts as not given for these three, and the table's value is used. Width and column
  // count come from the table in any case, so a row can't change them.
  if (row.border == 0) row.border = saved_defaults.border;
  if (row.color == 0) row.color = saved_defaults.color;
  if (row.spacing == 0) row.spacing = saved_defaults.spacing;
  row.width = saved_defaults.width;
  row.columns = saved_defaults.columns;
  if (!text_.empty()) FlushText();
  RowSetUp(row);
  row_start_ = Position();
  paragraph_ = par_;
  paragraph_changed_ = true;
  in_row_ = true;
}

void HtmlImportFilter::StartCell(bool header) {
  if (!in_row_) {
    // A cell without a row opens one. Its attributes are hidden meanwhile, or the row would take
    // the cell's colour and alignment, and are then put back for the cell itself.
    const std::vector<HtmlAttribute> cell_attributes = attributes_;
    attributes_.clear();
    StartRow();
    attributes_ = cell_attributes;
    tag_list_ = HtmlLinkAttributes;
  }
  TableRecord cell;
  int32_t span = 0;
  ReadTableAttributes(&cell, &span);
  // Tabs stand between cells, so the first cell gets none. A spanning cell still puts one tab,
  // though cell_index_ moves on by its whole span.
  if (cell_index_ > 0) {
    if (cell_index_ < kMaxCells)
      PutChar(kPgTab);
    else
      PutChar(u' ');  // cells past the row's last entry join its text
  }
  cell_start_ = Position();
  if (cell_index_ < kMaxCells) {
    PgCell& entry = par_.table.cells[cell_index_];
    // Alignment plus one is in the low byte, vertical alignment in bits 16 to 23 and the span in
    // the top byte. A centred cell with colspan 2 gives 0x02000002.
    entry.kind =
        ((cell.align & 0xFFFF) + 1) | (cell.align & 0xFF0000) | (span > 1 ? span << 24 : 0);
    if (cell.color) entry.color = cell.color;
    cell_index_ += 1 + std::max(span - 1, 0);
  }
  // Done after the tab, so the separator keeps the style of the cell before. An ordinary cell also
  // turns off bold left on by a header cell.
  SetFlag(kPgBold, header);
}

void HtmlImportFilter::EndRow() {
  in_row_ = false;
  // A row without cells leaves nothing in the document. It also makes a second call harmless, as
  // when a closing row tag is followed by the end of the table.
  if (cell_index_ == 0) return;
  int32_t count = par_.table.cell_count;
  // Spanned columns have no tab of their own: four columns with one span of 2 hold three cells.
  for (int i = 0; i < kMaxCells; ++i) {
    const int32_t span = par_.table.cells[i].kind >> 24 & 0xFF;
    if (span > 1) count -= span - 1;
  }
  count = std::max(count, 1);
  // Fills a short row so that it has its cells: with three columns and one cell written, two tabs
  // are added.
  for (int32_t i = cell_index_; i < par_.table.cell_count && i < count + 0; ++i) PutChar(kPgTab);
  // Tabs up to the table's column count less what the spans cover.
  const char16_t saved = line_break_;
  line_break_ = kPgParagraphEnd;
  ForcedBreak();
  line_break_ = saved;
  FlushText();
  // The cells' alignment, colour and spans were learned after StartRow copied the paragraph
  // format, so the finished one is set over the whole row here.
  pgSetParInfo(doc_, row_start_, insert_offset_, par_);
  row_start_ = insert_offset_;
  for (PgCell& cell : par_.table.cells) cell.kind &= 0xFF;
  cell_index_ = 0;
}

void HtmlImportFilter::EndTable() {
  // The last row is ended first, because EndRow reads the table format that is cleared below.
  EndRow();
  table_depth_ = 0;
  in_row_ = false;
  line_break_ = kPgParagraphEnd;
  if (!table_list_.empty()) table_list_.back().second = Position();
  par_.table = PgTable{};
  table_id_ = 0;
  // The flush comes before paragraph_ loses its table, so waiting text is not sent with the wrong
  // format.
  FlushText();
  paragraph_ = par_;
  paragraph_changed_ = true;
  // Its columns are measured now, while its rows are the last paragraphs of the document: a
  // page of many tables would otherwise move the paragraph runs once for every row at the end.
  if (!table_list_.empty()) {
    MeasureColumns(table_list_.back().first, table_list_.back().second);
    // Removed once measured, so CleanUpImport does not measure it again.
    table_list_.pop_back();
  }
}

int HtmlImportFilter::TableTag(int tag, bool closing) {
  enum { kTable = 1, kTd, kTh, kTr };
  if (tag == kTable) {
    if (!closing) {
      // A nested table just raises the depth. Its tags are then handled as text separators, and
      // the outer table goes on when the depth is back to 1.
      if (table_depth_ == 0) {
        StartTable();
      } else {
        ++table_depth_;
        Log(kEventNestedTable, table_start_, Position());
      }
    } else if (table_depth_ > 0) {
      if (--table_depth_ == 0) {
        EndTable();
      } else if (table_depth_ >= 1 && in_row_) {
        // Keeps the inner table's last word apart from the text that follows it in the cell.
        PutChar(u' ');
      }
    }
    return 0;
  }
  // Row and cell tags outside a table are ignored, and their text comes in as ordinary text.
  if (table_depth_ == 0) return 0;
  if (table_depth_ > 1) {
    // A table inside a cell: its rows are lines and its cells words of that cell.
    if (!closing && tag == kTr && in_row_) PutChar(kPgLineBreak);
    if (!closing && (tag == kTd || tag == kTh) && in_row_ && cell_index_ > 0) PutChar(u' ');
    return 0;
  }
  switch (tag) {
    case kTr:
      if (!closing)
        StartRow();
      else
        EndRow();
      return 0;
    case kTd:
    case kTh:
      if (!closing) StartCell(tag == kTh);
      return 0;
    default:
      return 0;
  }
}

void HtmlImportFilter::MeasureColumns(int32_t begin, int32_t end) {
  // Each column's share of the text width is its longest cell's share of the longest cells.
  end = std::min(end, pgTextSize(doc_));
  if (begin >= end) return;
  int32_t longest[kMaxCells] = {};
  int32_t columns = 1;
  int32_t column = 0, length = 0;
  for (int32_t i = begin; i < end; ++i) {
    const char16_t c = doc_->text[std::size_t(i)];
    // A tab or paragraph end closes a cell: its length is compared with the column's longest so
    // far, and a paragraph end goes back to column 0. Cells past the limit are not measured.
    if (c == kPgTab || c == kPgParagraphEnd) {
      if (column < kMaxCells) longest[column] = std::max(longest[column], length);
      length = 0;
      column = c == kPgTab ? column + 1 : 0;
      columns = std::max(columns, std::min(column + 1, kMaxCells));
    } else {
      ++length;
    }
  }
  int64_t total = 0;
  // An empty column counts as one character, so it keeps some width and the total can't be 0.
  for (int i = 0; i < columns; ++i) total += std::max(longest[i], 1);
  const int32_t width = text_width_ > 0 ? text_width_ : 468;
  for (int32_t at = begin; at < end;) {
    PgParagraph p = pgGetParInfoRec(doc_, at);
    int32_t next = at;
    while (next < end && doc_->text[std::size_t(next)] != kPgParagraphEnd) ++next;
    // Steps past the paragraph end, so the range given to pgSetParInfo covers the whole row and
    // the next round starts at the following one.
    ++next;
    if (p.table.cell_count > 0) {
      int64_t right = 0;
      for (int i = 0; i < p.table.cell_count && i < kMaxCells; ++i) {
        // With a width of 400 and longest cells of 30 and 10 characters, the shares are 300 and
        // 100, so the right edges are 300 and 400.
        right += total ? int64_t(width) * std::max(longest[i], 1) / total : 0;
        p.table.cells[i].right = int32_t(right);
      }
      pgSetParInfo(doc_, at, std::min(next, end), p);
    }
    at = next;
  }
}
