// HTML export: a document, or a range of it, written as an HTML page. The "HTML ..." named
// styles of the HTML import come back as their tags, character attributes as inline and font
// tags, alignment, list indents and table rows as block tags, links as anchors and pictures that
// name their file as img tags. Everything written is escaped; only web, mail, relative and
// fragment link targets are written, so a page made from anyone's text runs nothing.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/richtext/export_filter.h"

struct HtmlExportEvent {
  int code = 0;
  int32_t begin = 0, end = 0;
  std::string text;
};

class HtmlExportFilter : public ExportFilter {
 public:
  enum : int {
    kEventReference = 11,
    kEventFace = 12,
    kEventSize = 32,
    kEventNoTarget = 33,
  };

  HtmlExportFilter();
  ~HtmlExportFilter() override;

  int BeginDocument() override;
  int WriteRun() override;
  int EndDocument() override;
  // The href of a link target: web, mail, relative and fragment targets (a relative file name
  // gets the link extension); false for any other scheme, whose link is written as plain text.
  virtual bool ConvertLinkTarget(std::string_view target, std::string* out);
  virtual void StyleChangeHook(const PgStyle& /*before*/, const PgStyle& /*after*/) {}
  virtual void ParagraphChangeHook(const PgParagraph& /*before*/, const PgParagraph& /*after*/) {}

  const std::vector<HtmlExportEvent>& events() const { return events_; }
  // The extension relative link targets get (".htm"; empty: none).
  void set_link_extension(std::string extension) { link_extension_ = std::move(extension); }
  // The page's own path: pictures held in the document (PNG and JPEG) are written beside it as
  // "<page name>_<n>.png" or ".jpg" and named by their img tags. Without it they are left out.
  void set_page_path(std::string path) { page_path_ = std::move(path); }

 private:
  void Text(std::string_view text) { PutString(text); }
  void LineEnd() { PutString("\r\n"); }
  void Escaped(char16_t c);
  void EscapedText(std::u16string_view text);
  void EscapedAttribute(std::string_view value);
  static std::string AttributeText(std::string_view value);
  static std::string HrefText(std::string_view address);
  void Log(int code, std::string text = {});
  int ClassOf(const PgStyle& style) const;
  void CloseInline();
  void CloseClass();
  void OpenInline();
  void ParagraphTags();
  void ListItem();
  void OpenCell();
  void CloseCell();
  void CloseTable();
  void CloseLists(int to_level);
  void CloseAlign();
  int BreakCount(int32_t at, bool* skip_next);
  void Picture();
  bool WriteHeldPicture(std::string* name);
  const PgParagraph& ParagraphAt(int32_t at) const;

  std::string link_extension_ = ".htm";
  std::string page_path_;
  std::vector<HtmlExportEvent> events_;
  std::set<uint32_t> logged_references_;
  std::set<std::string> logged_faces_;
  std::set<int32_t> logged_sizes_;
  int32_t body_named_ = -1;
  PgStyle body_style_;
  std::string body_font_ = "Times New Roman";
  std::string pre_font_ = "Courier New";
  int32_t pre_size_ = 10;
  // What is open.
  PgStyle open_style_;  // the style the open inline tags express
  bool inline_open_ = false;
  std::vector<std::string> open_inline_;                        // inline tags, outermost first
  std::vector<std::pair<std::string, std::string>> open_tags_;  // as written, with their names
  int open_class_ = 0;
  bool link_open_ = false;
  bool link_refused_ = false;
  bool item_written_ = false;  // an item of the innermost open list has been written
  bool at_paragraph_start_ = true;
  bool in_table_ = false;
  uint32_t table_id_ = 0;
  bool cell_open_ = false, cell_pending_ = false, row_open_ = false;
  std::string cell_tag_ = "td";
  int cell_index_ = 0;
  struct OpenList {
    int kind;
    const char* tag;
  };
  std::vector<OpenList> lists_;
  int32_t alignment_ = kPgAlignLeft;
  bool align_open_ = false;
  int32_t column_ = 0;
  int32_t written_chars_ = 0;
  int32_t picture_number_ = 0;
  PgParagraph last_paragraph_;
};
