// The RTF writer: a document, or a range of it, as RTF (format 2). The export base walks the
// runs; this filter writes the header (fonts, colours, style sheet, margins), the changes of
// character and paragraph format between runs, the text with its escapes, table rows, and
// pictures and objects as hexadecimal data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/richtext/export_filter.h"

// The family word of a font name: the first entry of the family table whose pattern begins the
// name (letter case aside), else "fnil".
std::string_view RtfFontFamily(std::string_view font_name);

constexpr int kRtfTooOld = 528;  // the document is older than the writer reads

class RtfExportFilter : public ExportFilter {
 public:
  // Past this many bytes on a line a line end goes in before the next token.
  static constexpr int32_t kLineLength = 128;

  RtfExportFilter();

  int BeginDocument() override;
  int WriteRun() override;
  int EndDocument() override;
  // Hooks for derived writers: after the page settings, and after a run's formatting. A nonzero
  // answer fails the export with that code.
  virtual int HeaderHookA() { return 0; }
  virtual int HeaderHookB() { return 0; }
  virtual int RunFormatHook() { return 0; }
  // Writes the embedded item of the current run.
  virtual int WriteEmbed(const PgEmbed& embed);

 protected:
  // A control word: the line check, a backslash, the word, the parameter when given, then a
  // blank when `delimit`, else a blank is owed to the next plain character.
  void Word(std::string_view word, const int32_t* parameter = nullptr, bool delimit = false);
  void Word(std::string_view word, int32_t parameter, bool delimit = false) {
    Word(word, &parameter, delimit);
  }
  // \pngblip or \jpegblip with the picture's sides, after \pict.
  void WritePictureFileWords(const std::vector<uint8_t>& data, int32_t width, int32_t height);
  void OpenGroup(const PgStyle& style);
  void CloseGroup();
  void LineCheck();
  void LineEnd();
  // One character of text (run text, font and style names alike), escaped as RTF needs.
  void TextChar(char16_t c);
  void TextString(std::string_view ansi);
  void CharacterProperties(const PgStyle& s, PgStyle b);
  void ParagraphProperties(const PgParagraph& p, const PgParagraph& r);
  void RowDefinition(const PgParagraph& p);
  void AddColor(uint32_t color);
  int32_t ColorIndex(uint32_t color) const;
  int32_t Twips(int32_t units) const;
  void WriteHex(const uint8_t* data, int32_t size);

  std::string default_style_name_ = "Normal Text";

 private:
  int Header();

  std::vector<PgStyle> groups_;  // one record per open group
  std::size_t base_depth_ = 0;
  std::vector<uint32_t> colors_;  // 0x00BBGGRR, in order of first use
  PgStyle last_style_;
  PgParagraph ref_paragraph_;
  int32_t line_mark_ = 0;
  bool at_paragraph_start_ = false;
  bool in_table_ = false;
  bool delimiter_owed_ = false;
};
