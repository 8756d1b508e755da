// Pages of a document: its text broken into lines and lines into page areas, and a page drawn
// on any device context with its tab stops, alignment, table borders and pictures. Text is
// measured with the platform's fonts (pango underneath) at a fixed 20 units a point, whatever
// the device, so that a document has the same pages on the screen, on paper and in a PDF file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/richtext/document.h"
#include "platform/win/gdi_types.h"

// The areas text flows into on page `page` (0 the first), in document units, in reading order.
// `area` is the document's text area.
using PgPageAreaHook = void (*)(const PgRect& area, int32_t page, void* data,
                                std::vector<PgRect>* columns);

struct PgLine {
  int32_t begin = 0, end = 0;  // characters, the line end included
  int32_t x = 0;               // left of the first character, twips (alignment included)
  int32_t top = 0;             // twips
  int32_t ascent = 0, descent = 0;
  // Where the line's tab stops count from, twips: the left of its column, or of its cell.
  int32_t paragraph_left = 0;
  int32_t shift = 0;    // what centring or right alignment moved the line by, in `x`
  int32_t stretch = 0;  // twips a justified line spreads over its inner spaces
  bool first = false;   // the paragraph's first line (its hanging indent is a tab stop)
};

// A border line of a table, as the box it fills, in twips.
struct PgRule {
  PgRect box;
  uint32_t color = 0;
};

struct PgPage {
  int32_t begin = 0;  // the first character on the page
  std::vector<PgLine> lines;
  std::vector<PgRule> rules;
};

class PgLayout {
 public:
  PgLayout();
  ~PgLayout();
  PgLayout(const PgLayout&) = delete;
  PgLayout& operator=(const PgLayout&) = delete;

  // Lays the whole document out in `area` (document units), through the hook when given.
  // A document without text has one empty page.
  void Build(pg_ref doc, const PgRect& area, PgPageAreaHook hook, void* hook_data);
  const std::vector<PgPage>& pages() const { return pages_; }
  // For printing: drops the trailing pages that hold nothing but blank lines (the document's
  // closing paragraph end or page break fallen past a full page), keeping at least one page.
  void DropBlankTrailingPages();
  // The page that starts at `start`, or the one holding it.
  int32_t PageOf(int32_t start) const;
  // Draws page `index` on `dc`; `scale` turns document units into the context's logical units.
  void Draw(HDC dc, int32_t index, double scale);

  // Where the character at `offset` of `line` begins, in twips (the line's end: after its last
  // character), and the offset of `line` nearest to `x`: what a caret and a click need.
  int32_t CharX(const PgLine& line, int32_t offset);
  int32_t HitX(const PgLine& line, int32_t x);
  // Metafiles, and objects that show one as their picture, are drawn here. The hook draws every
  // other embedded item placed on a page, given its character's offset and its box in the
  // context's logical units.
  using EmbedHook = void (*)(void* data, HDC dc, int32_t offset, const PgEmbed& embed,
                             const RECT& box);
  void SetEmbedHook(EmbedHook hook, void* data) {
    embed_hook_ = hook;
    embed_data_ = data;
  }

  struct Fonts;

 private:
  // Where each character of `line` begins, in twips from the line's tab origin (the last entry:
  // where the line ends), with its tabs, alignment and justification.
  const std::vector<int32_t>& Place(const PgLine& line);

  pg_ref doc_ = nullptr;
  std::vector<PgPage> pages_;
  std::unique_ptr<Fonts> fonts_;
  EmbedHook embed_hook_ = nullptr;
  void* embed_data_ = nullptr;
  std::vector<int32_t> placed_;
  // The leaders of the tabs Place met: the tab's offset, the span it fills and its character.
  struct Leader {
    int32_t offset, from, to;
    char16_t c;
  };
  std::vector<Leader> leaders_;
};
