// The RTF reader: turns RTF into a document, with the character styles, fonts, paragraph
// formats, named styles, colours, tables, page margins, pictures, objects, contents and index
// links, and the program's own words (page marks and index keys of the narrative reports).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/richtext/import_filter.h"
#include "platform/richtext/rtf_words.h"

class RtfImportFilter : public ImportFilter {
 public:
  // Bounds of what the reader keeps: nested groups beyond kMaxGroups are read but keep the
  // style of the deepest one kept; row definitions nest at most kMaxTableDepth deep.
  static constexpr std::size_t kMaxGroups = 1024;
  static constexpr int kMaxTableDepth = 8;
  static constexpr std::size_t kMaxWordLength = 31;

  // Where the index keys of the narrative report go: the key and the characters inserted so
  // far. The reports set it; without it the keys are dropped.
  using IndexKeySink = void (*)(void* data, uint32_t key, int32_t text_length);

  RtfImportFilter();
  void set_index_key_sink(IndexKeySink sink, void* data) {
    index_sink_ = sink;
    index_sink_data_ = data;
  }

  int VerifySource() override;
  int PrepareImport() override;
  int TranslateBlock() override;
  int FinishImport() override;
  // Skips the rest of the group that is open.
  virtual void SkipInfoGroup();
  // Makes a finished contents or index entry into a link.
  virtual void EndIndexEntry(std::u16string text);
  // The program's own words; every other word it receives is ignored.
  virtual int OtherWord(std::string_view word, int32_t parameter);

 private:
  struct Group {
    PgStyle style;
    PgFont font;
    int32_t uc;
  };
  // One control word or symbol after a backslash.
  struct Token {
    enum Kind { kNothing, kChar, kSkipGroup, kWord } kind = kNothing;
    char16_t ch = 0;  // kChar: the character (in the source's character set when below 256)
    bool source_byte = false;
    char word[kMaxWordLength + 1] = {};
    std::size_t length = 0;
    bool too_long = false;
    RtfWordRef ref;
    std::string_view name() const { return std::string_view(word, length); }
    bool has_param = false;
    int64_t param = 0;
  };
  struct StyleEntry {
    int32_t rtf_number = 0;
    int32_t named = -1;
  };

  Token ReadControl();
  int HandleWord(const Token& t);
  int Special(int number);
  int Document(const Token& t);
  void Page(const Token& t);
  void Paragraph(const Token& t);
  void Character(const Token& t);
  int Table(const Token& t);
  int Text(uint8_t c, bool source_byte, char16_t ch);
  void Push();
  void Pop();
  void SkipGroup();
  // What ends with a group: the style sheet, a contents or index entry, an object.
  void GroupClosed();
  // Reads the rest of the open group, keeping its nesting, and hands each control word or
  // escaped character (token) and each other byte (token null) to `visit`; destinations marked
  // with an asterisk are skipped.
  void WalkGroup(const std::function<void(const Token*, uint8_t)>& visit);
  void ReadFontTable();
  void ReadColorTable();
  void EndStyle();
  void EndStyleSheet();
  void ReadPicture();
  void ReadPictureData(std::vector<uint8_t>& out, int high = -1);
  // A PNG or JPEG picture that decodes gets its kind from its bytes and its size in document
  // units; false when it does not decode.
  bool SizePictureFile(PgEmbed& pic);
  void SkipBytes(int64_t n);
  int64_t BytesLeft() const;
  // Sends pending text now with the records it was read under.
  void FlushPending();
  void NoteChanges();
  int32_t Units(int64_t twips) const;
  uint32_t Color(int64_t index) const;
  bool InTable() const { return row_defs_ != 0 || in_table_ != 0; }
  int32_t CurrentPosition() const { return insert_offset_ + int32_t(text_.size()); }
  std::size_t Depth() const { return groups_.size() + lost_groups_; }
  void StartStyle();
  void FinishObject();
  void ReadObjectData();
  void PutEmbed(PgEmbed embed);
  int PutUnicode(int64_t value);

  std::vector<Group> groups_;
  std::size_t lost_groups_ = 0;  // groups opened past kMaxGroups
  int32_t uc_ = 1;
  int skip_fallback_ = 0;
  char16_t high_surrogate_ = 0;
  std::vector<PgFont> font_table_;
  std::vector<uint32_t> colors_;
  int32_t deff_ = -1, deff_applied_ = -1;
  PgStyle last_style_;
  PgFont last_font_;
  PgParagraph last_paragraph_;
  // The current paragraph format as the words set it; what goes with the runs is made from it.
  PgParagraph par_;
  // The style sheet.
  bool in_sheet_ = false;
  int sheet_braces_ = 0;
  std::vector<StyleEntry> styles_;
  std::string style_name_;
  uint32_t unset_fields_ = 0;
  bool style_char_set_ = false, style_font_set_ = false, style_par_set_ = false;
  PgStyle outside_style_;
  PgFont outside_font_;
  PgParagraph outside_paragraph_;
  // Borders and tables.
  bool thick_ = false;
  int border_side_ = -1;
  int row_defs_ = 0, in_table_ = 0;
  PgParagraph row_template_;
  uint32_t pending_cell_border_ = 0;
  int32_t chars_since_row_ = 0;
  uint32_t last_table_id_ = 0;
  bool cell_tab_ = false;  // the last thing put was the tab of a \cell
  int32_t pending_tab_kind_ = kPgTabLeft, pending_leader_ = 0;
  // Pictures and objects.
  PgEmbed picture_;
  PgEmbed* size_target_ = &picture_;
  bool picture_size_set_w_ = false, picture_size_set_h_ = false;
  int64_t bin_count_ = -1;
  int object_depth_ = 0;  // group depth of an open object, 0 when none
  PgEmbed object_;
  bool in_result_ = false;
  // The open {\*\shppict} group's depth (0: none), whether it gave a picture, and whether the
  // group just closed did, so that the \nonshppict copy after it is skipped.
  std::size_t shppict_depth_ = 0;
  bool shppict_shown_ = false, after_shppict_ = false;
  int32_t result_start_ = -1;  // characters put when the open object's \result began
  // Contents and index entries.
  int entry_depth_ = 0;
  int entry_kind_ = 0;
  int32_t entry_start_ = 0;
  std::u16string entry_text_;
  uint32_t index_key_ = 0;
  IndexKeySink index_sink_ = nullptr;
  void* index_sink_data_ = nullptr;
};
