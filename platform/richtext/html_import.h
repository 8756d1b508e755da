// HTML import: a page read into a document. Tags give character styles and paragraphs, lists
// give indents, tables become rows of tab-separated cells (one paragraph a row, with the row's
// table form), links, pictures named by img, the page title and its colour. The fifteen
// "HTML ..." named styles it makes are the ones the HTML export knows again. Nothing in a page
// stops the import: what is not understood is skipped and, where it matters, logged as an event.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/richtext/import_filter.h"

// The word lists of the tag groups: a tag is known by its group and its 1-based place in the
// group's list (a closing tag by the negative place).
extern const char HtmlBlockTags[];
extern const char HtmlBlockAttributes[];
extern const char HtmlTextTags[];
extern const char HtmlTextAttributes[];
extern const char HtmlLinkTags[];
extern const char HtmlLinkAttributes[];  // also the attributes of the table tags
extern const char HtmlTableTags[];
extern const char HtmlAlignWords[];
extern const char HtmlIgnoredTags[];
extern const char HtmlBasicEntities[];
// The 1-based place of `word` in a list of blank-ended words, or 0. REQUIRES: `list` is one of
// the lists above (each is split once and kept).
int HtmlWordIndex(std::string_view list, std::string_view word);

// A named entity's character as a Macintosh Roman code (42 for those the set lacks), or -1.
int HtmlEntityCode(std::string_view name);
// The name of the entity whose code is `mac_code`, or null.
const char* HtmlEntityName(uint8_t mac_code);
// The 92 entity names, in their table's order.
std::vector<std::string> HtmlEntityNames();
// A colour keyword's 0x00BBGGRR value (case ignored); false when it is none of the 140.
bool HtmlColourByName(std::string_view name, uint32_t* color);
int HtmlColourNameCount();
// A colour attribute's value ("#rrggbb", a keyword, bare hexadecimal digits); false with black
// when it is none of these.
bool HtmlParseColour(std::string_view value, uint32_t* color);

// The named styles, in the order they are made; their class numbers follow from the order
// ("HTML Body" 0 ... "HTML Heading 6" 14; see HtmlStyleClass).
extern const char* const HtmlNamedStyleNames[15];
// The class of a named style's name (0 body, 1 pre, 2 teletype, 3 blockquote, 4 address,
// 5 cite, 6 code, 7 code definition, 8 var, 9-14 headings), or -1.
int HtmlStyleClass(std::string_view name);
// The point sizes of HTML font sizes 1 to 7.
extern const int32_t HtmlFontSizes[7];

// Import options beyond the base's.
enum : uint32_t {
  kImportHtmlPageColour = 0x4000,
  kImportHtmlClearFlags = 0x8000,
};

// The kind of an embedded item that names its picture by a file (an HTML img): its data is the
// file name, a NUL, and the alternative text.
constexpr int32_t kPgEmbedImageFile = 33;

struct HtmlAttribute {
  int number = 0;  // place in the group's attribute list
  std::string value;
  bool has_value = false;
};

struct HtmlEvent {
  int code = 0;
  int32_t begin = 0, end = 0;
  std::string text;
};

class HtmlImportFilter : public ImportFilter {
 public:
  // Events logged.
  enum : int {
    kEventNestedTable = 1,
    kEventFrame = 3,
    kEventForm = 4,
    kEventAlign = 5,
    kEventBackground = 7,
    kEventApplet = 8,
    kEventUnknownEntity = 9,
    kEventUnknownColour = 10,
    kEventHighCharacter = 11,
    kEventMissingFont = 12,
    kEventIsMap = 15,
  };

  HtmlImportFilter();
  ~HtmlImportFilter() override;

  int VerifySource() override;
  int PrepareImport() override;
  int TranslateBlock() override;
  int FinishImport() override;
  void CleanUpImport() override;
  // Offered each recognised tag before the filter acts on it; nonzero: handled.
  virtual int TagHook(int /*group*/, int /*tag*/, const std::vector<HtmlAttribute>& /*attrs*/) {
    return 0;
  }
  // Offered each tag no group holds; nonzero ends the block.
  virtual int UnlistedTagHook(std::string_view /*name*/, std::string_view /*tag*/) { return 0; }

  // The body font ("Times New Roman" unless set before the import).
  void set_font_name(std::string name) { body_font_name_ = std::move(name); }
  void set_page_colour(uint32_t color) { page_colour_ = color; }
  const std::vector<HtmlEvent>& events() const { return events_; }

 private:
  struct TableRecord {
    int32_t columns = 0, width = 0, height = 0;
    uint32_t border = 0;
    int32_t border_spacing = 0;
    uint32_t color = 0;
    int32_t align = 0;  // horizontal in the low half, vertical in the high half
    int32_t spacing = 0;
  };

  // Reading tags and entities.
  bool ReadTag(std::string* name, bool* closing, std::string* rest, bool verbatim);
  void ParseAttributes(std::string_view rest, std::string_view list);
  const HtmlAttribute* Attr(std::string_view list, std::string_view name) const;
  void ReadEntity();
  void SkipUntilClosing(const std::string& name);
  int ActOnTag(const std::string& name, bool closing, const std::string& rest);
  int BlockTag(int tag, bool closing);
  int TextTag(int tag, bool closing);
  int LinkTag(int tag, bool closing);
  int TableTag(int tag, bool closing);
  void PutText(char16_t c);
  void PutByteText(uint8_t b);

  // Breaks and paragraphs.
  void ForcedBreak();
  void SimpleBreak();
  void BlankLine();
  void ApplyParagraph();
  bool NothingPut() const { return inserted_ == 0 && text_.empty(); }
  // A paragraph or list at the start of a cell breaks no line: the cell is where it begins.
  bool AtCellStart() const { return table_depth_ > 0 && in_row_ && Position() == cell_start_; }
  int32_t Position() const { return insert_offset_ + int32_t(text_.size()); }

  // Styles.
  void UseNamedStyle(int which, bool keep_size);
  void SetFlag(uint32_t flag, bool on);
  void SetFontSize(int32_t size);
  void Touch();
  void Log(int code, int32_t begin, int32_t end, std::string text = {});

  // Tables.
  void ReadTableAttributes(TableRecord* record, int32_t* span);
  void RowSetUp(const TableRecord& record);
  void StartTable();
  void StartRow();
  void StartCell(bool header);
  void EndRow();
  void EndTable();
  void PreScan();
  void MeasureColumns(int32_t begin, int32_t end);

  std::string body_font_name_;
  uint32_t page_colour_ = 0xCCCCCC;
  int named_[15] = {};
  uint32_t text_colour_ = 0, current_colour_ = 0;
  int32_t base_size_ = 3, current_size_ = 3;
  int32_t list_depth_ = 0, def_depth_ = 0, list_kind_ = 0;
  bool pre_ = false, verbatim_ = false, in_row_ = false, saved_font_present_ = false;
  int32_t table_depth_ = 0;
  char16_t line_break_ = kPgParagraphEnd;
  PgStyle saved_style_;
  PgFont saved_font_;
  std::vector<HtmlAttribute> attributes_;
  std::string tag_list_;  // the attribute list the attributes were read against
  std::string link_href_, link_name_;
  int32_t link_start_ = -1;
  bool collecting_title_ = false;
  std::u16string title_;
  bool utf8_ = false;
  int32_t text_width_ = 0;
  int32_t link_style_ = -1, target_style_ = -1;
  PgParagraph par_;  // the paragraph format in use
  bool end_block_ = false;
  // Tables.
  TableRecord table_defaults_;
  uint32_t table_id_ = 0;
  int32_t default_cell_kind_ = 1;
  int32_t cell_index_ = 0;
  int32_t row_start_ = 0;
  int32_t cell_start_ = -1;
  std::vector<std::pair<int32_t, int32_t>> table_list_;
  std::string capture_bytes_;
  int32_t table_start_ = 0;
  std::vector<std::string> missing_fonts_;
  std::vector<HtmlEvent> events_;
  int32_t pending_picture_ = -1;
};
