// The rich-text document: text in UTF-16 with runs of character styles and paragraph formats,
// the fonts, named styles, embedded items (pictures, objects, page marks), links, and the page
// layout. The import and export filters and the translation context work on it through the pg*
// operations below; README.md lists them and what each answers.
//
// Invariants: (1) the style runs and the paragraph runs each start at offset 0 when the text is
// not empty, are strictly increasing and every run starts inside the text; (2) every run names
// an existing record; (3) every style names an existing font and an embedded item that exists or
// none; (4) every link lies inside the text. pgCheckDocument tests them; the tests run it after
// each import.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Lengths are in document units: points at the document's resolution (pgSetDeviceRes, 72 dots
// per inch unless set).
constexpr int32_t kPgDefaultResolution = 72;

// Characters the engine gives a meaning of its own.
constexpr char16_t kPgParagraphEnd = u'\r';
constexpr char16_t kPgLineBreak = u'\n';
constexpr char16_t kPgTab = u'\t';
constexpr char16_t kPgPageBreak = u'\f';
constexpr char16_t kPgPageMarkChar = 17;
// The character an embedded item occupies when it stands alone (page marks).
constexpr char16_t kPgEmbedChar = 0xFFFC;
// The engine's strings for the typographic characters of a Windows source.
constexpr char16_t kPgBullet = 0x2022;
constexpr char16_t kPgLeftDoubleQuote = 0x201C;
constexpr char16_t kPgRightDoubleQuote = 0x201D;
constexpr char16_t kPgLeftQuote = 0x2018;
constexpr char16_t kPgRightQuote = 0x2019;

// Character-style flags.
enum : uint32_t {
  kPgBold = 0x1,
  kPgItalic = 0x2,
  kPgUnderline = 0x4,
  kPgWordUnderline = 0x8,
  kPgDottedUnderline = 0x10,
  kPgDoubleUnderline = 0x20,
  kPgOutline = 0x40,
  kPgShadow = 0x80,
  kPgAllCaps = 0x100,
  kPgSmallCaps = 0x200,
  kPgStrikeout = 0x400,
  kPgHidden = 0x800,
  kPgSuperscript = 0x1000,
  kPgSubscript = 0x2000,
};

// Source character sets of a run.
constexpr int32_t kPgCharSetMac = 1;
constexpr int32_t kPgCharSetWindows = 2;

// A font record. Names are at most 63 characters (longer ones are cut).
struct PgFont {
  std::string name;
  std::string alternate;  // the name asked for when the font was substituted
  int32_t rtf_number = 0;
  int32_t char_set = 0;
  bool operator==(const PgFont&) const = default;
};

// A character style. Colours are 0x00BBGGRR, as drawing takes them; every reader and writer of
// documents keeps that one form. All fields are 32-bit so that a style compares and hashes as
// plain bytes.
struct PgStyle {
  int32_t font = 0;         // index into the document's fonts
  int32_t point_size = 12;  // whole points
  uint32_t flags = 0;       // kPgBold ...
  uint32_t color = 0;       // text colour
  uint32_t back_color = 0xFFFFFF;
  int32_t super_amount = 0;  // raise, in points
  int32_t sub_amount = 0;    // lowering, in points
  int32_t char_spacing = 0;  // extra spacing in quarter points
  int32_t embed = -1;        // embedded item carried by the characters, or -1
  int32_t named_style = -1;  // named style it came from, or -1
  int32_t char_set = kPgCharSetWindows;
  int32_t changed_from_named = 0;
  bool operator==(const PgStyle&) const = default;
};

// Tab-stop kinds and the paragraph's table.
constexpr int32_t kPgMaxTabs = 32;
constexpr int32_t kPgMaxCells = 32;
constexpr int32_t kPgTabLeft = 1, kPgTabCenter = 2, kPgTabRight = 3, kPgTabDecimal = 4;

struct PgTab {
  int32_t position = 0;
  int32_t kind = kPgTabLeft;
  int32_t leader = 0;  // 0, '.' or '-'
  bool operator==(const PgTab&) const = default;
};

struct PgCell {
  int32_t right = 0;    // right edge in document units
  uint32_t border = 0;  // 0x1 left, 0x100 right, 0x10000 top, 0x1000000 bottom
  // HTML tables: alignment + 1 in the low byte, the column span above 1 in the high byte; the
  // background colour (0x00BBGGRR, 0 for none).
  int32_t kind = 0;
  uint32_t color = 0;
  bool operator==(const PgCell&) const = default;
};

// A table row's form: rows are paragraphs whose cells are separated by tabs.
struct PgTable {
  uint32_t id = 0;  // rows of one table share it; 0 when the paragraph is no table row
  int32_t start = 0;
  uint32_t border = 0;
  int32_t align = 0;
  int32_t field1 = 0;  // further table fields the row form carries (0x09090909 and 2 for RTF)
  int32_t field2 = 0;
  int32_t cell_count = 0;
  PgCell cells[kPgMaxCells] = {};
  bool operator==(const PgTable&) const = default;
};

enum : int32_t { kPgAlignLeft = 0, kPgAlignCenter = 1, kPgAlignRight = 2, kPgAlignJustify = 3 };

struct PgParagraph {
  int32_t left_indent = 0;
  int32_t right_indent = 0;
  int32_t first_indent = 0;
  int32_t alignment = kPgAlignLeft;
  int32_t space_before = 0;
  int32_t space_after = 0;
  int32_t line_spacing = 0;  // 0: single
  int32_t level = 0;         // outline level
  uint32_t borders = 0;      // one byte per side: left, right, top, bottom
  uint32_t border_color = 0;
  int32_t border_width = 0;
  int32_t border_spacing = 0;
  uint32_t shading = 0xFFFFFF;
  int32_t named_style = -1;
  int32_t changed_from_named = 0;
  int32_t list_kind = 0;  // HTML lists: 1 ol, 2 ul, 3 dl, 5 dir, 6 menu
  int32_t list_item = 0;  // 1: the paragraph is a list item
  // Kept in one column or page with the first line of the paragraph after it (a heading).
  bool keep_next = false;
  int32_t tab_count = 0;
  PgTab tabs[kPgMaxTabs] = {};
  PgTable table;
  bool operator==(const PgParagraph&) const = default;
};

struct PgNamedStyle {
  std::string name;
  PgStyle style;
  PgFont font;
  PgParagraph paragraph;
  bool has_font = false;
  bool has_paragraph = false;
};

// Embedded-item kinds.
constexpr int32_t kPgEmbedOleObject = 7;  // an object whose data is its only form
constexpr int32_t kPgEmbedMacPicture = 8;
constexpr int32_t kPgEmbedMetafile = 9;
constexpr int32_t kPgEmbedPageMark = 12;
constexpr int32_t kPgEmbedObject = 36;
// Pictures stored as PNG or JPEG files (RTF's \pngblip and \jpegblip), drawn through the imaging
// library.
constexpr int32_t kPgEmbedPngPicture = 41;
constexpr int32_t kPgEmbedJpegPicture = 42;
constexpr uint32_t kPgEmbedIsResult = 0x8000000;

struct PgEmbed {
  int32_t kind = 0;
  int32_t width = 0;  // document units
  int32_t height = 0;
  uint32_t flags = 0;
  std::vector<uint8_t> data;         // picture bytes (page marks: the 4-byte identifier)
  std::vector<uint8_t> object_data;  // an object's stored bytes, as read
  int32_t raw_width = 0, raw_height = 0, raw_width_goal = 0, raw_height_goal = 0;
  int32_t scale_x = 0, scale_y = 0;  // 16.16, 0 meaning unscaled
  int32_t mapping_mode = 0;
};

// Link kinds: contents entries are 4, index entries 2.
struct PgLink {
  int32_t begin = 0;
  int32_t end = 0;
  int32_t id = 0;
  int32_t kind = 0;
  int32_t style = -1;  // hyperlink style, or -1
  std::string address;
};

struct PgHyperlinkStyle {
  uint32_t normal = 0, visited = 0, active = 0;
};

struct PgRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PgRect&) const = default;
};

struct PgDocInfo {
  PgRect margins;  // each side's margin in left/top/right/bottom
  PgRect page;     // the page rectangle
};

struct PgRun {
  int32_t offset;
  int32_t index;
};

struct PgDocument;
using pg_ref = PgDocument*;

struct PgDocument {
  std::u16string text;
  std::vector<PgRun> style_runs;
  std::vector<PgRun> par_runs;
  std::vector<PgStyle> styles;
  std::vector<PgParagraph> paragraphs;
  std::vector<PgFont> fonts;
  std::vector<PgNamedStyle> named_styles;
  int32_t default_named_style = -1;
  std::vector<PgEmbed> embeds;
  std::vector<PgLink> source_links;
  std::vector<PgLink> target_links;
  std::vector<PgHyperlinkStyle> hyperlink_styles;
  int32_t next_link_id = 1;
  int32_t next_table_id = 1;
  PgDocInfo info;
  std::u16string title;            // a page's title (HTML)
  uint32_t page_color = 0xFFFFFF;  // 0x00BBGGRR
  PgRect area;  // where the text is laid out
  int32_t resolution = kPgDefaultResolution;
  int32_t version = 0x10015;
  int32_t state = 0;  // 4 while an import runs
  int32_t select_begin = 0;
  int32_t select_end = 0;
  // Lookup of styles and paragraphs by their bytes so that equal records are stored once.
  std::unordered_map<std::string, int32_t> style_index;
  std::unordered_map<std::string, int32_t> par_index;
};

// Documents.
pg_ref pgNew(const PgRect& page_area);
void pgDispose(pg_ref doc);
// A new empty document with the same defaults, fonts, named styles and layout as `doc`.
pg_ref pgNewShell(pg_ref doc);
void pgSetDeviceRes(pg_ref doc, int32_t dots_per_inch);
int32_t pgTextSize(pg_ref doc);
// Inserts `length` characters at `position` (-1: at the end). The style, font and paragraph,
// when given, apply to the inserted characters (the paragraph to every paragraph they touch);
// otherwise the characters take what is in force before them. A length 0 with a style sets the
// style for what is inserted next at that place.
void pgInsertText(pg_ref doc, int32_t position, const char16_t* text, int32_t length,
                  const PgStyle* style, const PgFont* font, const PgParagraph* paragraph);
void pgDelete(pg_ref doc, int32_t begin, int32_t end);
// Inserts the whole of `from` at `doc`'s selection, with its styles, paragraphs, fonts,
// embedded items and links, and replaces the selection.
void pgPaste(pg_ref doc, pg_ref from);
void pgSetSelection(pg_ref doc, int32_t begin, int32_t end);
void pgGetSelection(pg_ref doc, int32_t* begin, int32_t* end);
void pgGetDocInfo(pg_ref doc, PgDocInfo* info);
void pgSetDocInfo(pg_ref doc, const PgDocInfo& info);
void pgSetAreaBounds(pg_ref doc, const PgRect& area);

// Records in force at an offset (the last character's when at the end).
const PgStyle& pgGetStyleInfo(pg_ref doc, int32_t offset);
const PgParagraph& pgGetParInfoRec(pg_ref doc, int32_t offset);
const PgFont& pgGetFontInfo(pg_ref doc, int32_t offset);
// Adds a paragraph format (or finds an equal one) and answers its number.
int32_t pgAddParInfo(pg_ref doc, const PgParagraph& paragraph);
// Gives every paragraph that [begin, end) touches the format (ours: an HTML table row's cells
// are known only once the row has been read).
void pgSetParInfo(pg_ref doc, int32_t begin, int32_t end, const PgParagraph& paragraph);
// Adds a font (or finds one of the same name) and answers its number.
int32_t pgAddFontInfo(pg_ref doc, const PgFont& font);
// Replaces the document's first font, the one new text falls back on.
void pgSetDefaultFont(pg_ref doc, const PgFont& font);
// The first paragraph format of the document, the one `\pard` returns to.
const PgParagraph& pgGetDefaultPar(pg_ref doc);
void pgSetDefaultPar(pg_ref doc, const PgParagraph& paragraph);
// The engine's default character style.
PgStyle pgDefaultStyle();

// Named styles: the number answered is the style's index.
int32_t pgNewNamedStyle(pg_ref doc, const std::string& name, const PgStyle& style,
                        const PgFont* font, const PgParagraph* paragraph);
int32_t pgGetNamedStyle(pg_ref doc, const std::string& name);  // -1 when none
const PgNamedStyle* pgGetNamedStyleInfo(pg_ref doc, int32_t number);

// Gives each listed character (offsets in increasing order) its own style, in one pass over the
// runs (ours: page marks are placed after a long import this way).
void pgSetCharStyles(pg_ref doc, const std::vector<std::pair<int32_t, PgStyle>>& chars);

// Embedded items: pgNewEmbedRef answers the item's number; pgInsertEmbedRef puts it at an
// offset as one character carrying it.
int32_t pgNewEmbedRef(pg_ref doc, PgEmbed embed);
void pgInsertEmbedRef(pg_ref doc, int32_t embed, int32_t position);

// Links.
int32_t pgNewHyperlinkStyle(pg_ref doc, uint32_t normal, uint32_t visited, uint32_t active);
void pgInsertURL(pg_ref doc, PgLink link, bool target);

// Fonts: whether the system has a face of that name, and units.
bool pgIsRealFont(const std::string& name);
// Twips to document units (the value is taken in 16.16 fixed point on the way, as the engine
// converts points to screen units).
int32_t pgTwipsToUnits(pg_ref doc, int32_t twips);
int32_t pgPointsizeToScreen(pg_ref doc, int32_t points);

// Text of a document as UTF-8, for tests and plain-text output.
std::string pgTextUtf8(pg_ref doc);
// Makes the lookup of equal styles and paragraphs again after the records were set directly (a
// document read from its own file form).
void pgRebuildIndex(pg_ref doc);
// An empty string when the invariants hold, else what is wrong.
std::string pgCheckDocument(pg_ref doc);
