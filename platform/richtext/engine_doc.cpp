// The document's own file form: the writer, the bounded reader and the two filters.
#include "platform/richtext/engine_doc.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/le_bytes.h"
#include "platform/win/byte_reader.h"

namespace {

// The carriage return and line feed that end the mark are part of it, so a file whose line ends
// were rewritten no longer matches. The fixed fields follow directly: version at offset 8,
// platform at 10 and section count at 12, which makes the 16 bytes of kHeaderSize.
constexpr char kMagic[8] = {'G', 'V', 'X', 'D', 'O', 'C', '\r', '\n'};
constexpr std::size_t kHeaderSize = 16;   // magic, version, platform, section count
constexpr std::size_t kSectionHead = 12;  // tag, length, check
// Sections, in the order they are written. A reader skips a tag it does not know, so a later
// version may add sections after these.
constexpr uint32_t kSectionCore = 1;    // fonts, styles, paragraphs, text and runs
constexpr uint32_t kSectionNamed = 2;   // named styles
constexpr uint32_t kSectionEmbeds = 3;  // embedded items
constexpr uint32_t kSectionLinks = 4;   // links and their styles
constexpr uint32_t kSectionPage = 5;    // layout, title, page colour, counters
// Bounds a reader holds a file to, whatever its counts say.
constexpr uint32_t kMaxRecords = 1u << 24;
// One past the longest string the form holds: Writer::str cuts at 65535 bytes and Reader::str
// answers an empty string for a count of 65536 or more. The text and title go through wide() and
// are not bound by it.
constexpr uint32_t kMaxString = 1u << 16;

// FNV-1a over a section's bytes: enough to tell a damaged section from a sound one.
uint32_t check_of(const uint8_t* bytes, std::size_t size) {
  // The byte is mixed in before the multiplication; swapping the two would change every check and
  // make existing files unreadable. An empty section checks as this start value.
  uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

// The form's records over the platform's little-endian reader and writer: a counted string,
// counted bytes and counted UTF-16 text on top of their numbers.
class Writer {
 public:
  void u8(uint8_t v) { w_.u8(v); }
  void u16(uint16_t v) { w_.u16(v); }
  void u32(uint32_t v) { w_.u32(v); }
  // Negative numbers such as the -1 for "none" are stored as their 32-bit pattern, which
  // Reader::i32 turns back unchanged.
  void i32(int32_t v) { w_.u32(uint32_t(v)); }
  void str(const std::string& s) {
    // The count written is the cut length, not s.size(), so count and bytes agree and the next
    // field starts where the reader expects it.
    const std::size_t n = std::min<std::size_t>(s.size(), kMaxString - 1);
    u32(uint32_t(n));
    w_.bytes(std::vector<BYTE>(s.begin(), s.begin() + std::ptrdiff_t(n)));
  }
  void bytes(const std::vector<uint8_t>& b) {
    u32(uint32_t(b.size()));
    w_.bytes(b);
  }
  void wide(const std::u16string& s) {
    // The count is in UTF-16 units, not bytes, which is why Reader::wide asks count() for two
    // bytes per item.
    u32(uint32_t(s.size()));
    for (char16_t c : s) u16(c);
  }
  std::vector<BYTE>& out() { return w_.data(); }

 private:
  ByteWriter w_;
};

// Failure is sticky: once a count is refused, ok() stays false and every later count answers 0, so
// the loops built on counts run no more. Callers therefore read a whole section and test ok() once
// at its end, before they use anything from it.
class Reader {
 public:
  Reader(const uint8_t* p, std::size_t n) : r_(p, n) {}
  bool ok() const { return r_.ok() && ok_; }
  uint8_t u8() { return r_.u8(); }
  uint16_t u16() { return r_.u16(); }
  uint32_t u32() { return r_.u32(); }
  int32_t i32() { return int32_t(r_.u32()); }
  // A count of records of at least `each` bytes: never more than the bytes left can hold.
  uint32_t count(std::size_t each) {
    // The division keeps the test from overflowing, and it runs before the caller allocates. With
    // 20 bytes left and records of at least 8, a count of 2 passes and 3 is refused, so a damaged
    // count can't ask for a huge vector.
    const uint32_t n = u32();
    if (n > kMaxRecords || (each > 0 && n > r_.remaining() / each)) ok_ = false;
    return ok() ? n : 0;
  }
  std::string str() {
    const uint32_t n = count(1);
    if (n >= kMaxString) return {};
    // count(1) has already made sure that n bytes are left, so the copy stays inside the section.
    // The bytes have to be skipped by hand because here() doesn't move the position.
    std::string s(reinterpret_cast<const char*>(r_.here()), n);
    r_.skip(n);
    return s;
  }
  std::vector<uint8_t> bytes() {
    const uint32_t n = count(1);
    std::vector<uint8_t> b(r_.here(), r_.here() + n);
    r_.skip(n);
    return b;
  }
  std::u16string wide() {
    const uint32_t n = count(2);
    std::u16string s;
    s.reserve(n);
    for (uint32_t i = 0; i < n && ok(); ++i) s.push_back(char16_t(u16()));
    return s;
  }

 private:
  ByteReader r_;
  bool ok_ = true;
};

// The order here is the file format; get_style must read the same twelve fields in the same order.
// The casts give the list a single element type and keep the bits of flags and colours.
void put_style(Writer& w, const PgStyle& s) {
  for (int32_t v : {s.font, s.point_size, int32_t(s.flags), int32_t(s.color), int32_t(s.back_color),
                    s.super_amount, s.sub_amount, s.char_spacing, s.embed, s.named_style,
                    s.char_set, s.changed_from_named})
    w.i32(v);
}
// Twelve fields of four bytes. A field added to put_style has to be counted here and read in
// get_style as well.
constexpr std::size_t kStyleBytes = 12 * 4;

PgStyle get_style(Reader& r) {
  PgStyle s;
  // The fields are read in groups because one list can't mix pointers to signed and unsigned
  // fields; the groups still follow put_style's order exactly.
  for (auto* field : {&s.font, &s.point_size}) *field = r.i32();
  s.flags = r.u32();
  s.color = r.u32();
  s.back_color = r.u32();
  for (auto* field : {&s.super_amount, &s.sub_amount, &s.char_spacing, &s.embed, &s.named_style,
                      &s.char_set, &s.changed_from_named})
    *field = r.i32();
  return s;
}

// The record varies in length: 17 numbers, the tab count with three numbers per tab, six table
// numbers, then the cell count with four numbers per cell. Only entries below the counts are
// stored, and get_paragraph leaves the others at their defaults.
void put_paragraph(Writer& w, const PgParagraph& p) {
  for (int32_t v : {p.left_indent, p.right_indent, p.first_indent, p.alignment, p.space_before,
                    p.space_after, p.line_spacing, p.level, int32_t(p.borders),
                    int32_t(p.border_color), p.border_width, p.border_spacing, int32_t(p.shading),
                    p.named_style, p.changed_from_named, p.list_kind, p.list_item})
    w.i32(v);
  // The clamped count is both written and used for the loop, so the loop stays inside the 32-entry
  // array and the file never announces more tabs than follow.
  const int32_t tabs = std::clamp(p.tab_count, 0, kPgMaxTabs);
  w.i32(tabs);
  for (int i = 0; i < tabs; ++i)
    for (int32_t v : {p.tabs[i].position, p.tabs[i].kind, p.tabs[i].leader}) w.i32(v);
  const PgTable& t = p.table;
  for (int32_t v : {int32_t(t.id), t.start, int32_t(t.border), t.align, t.field1, t.field2})
    w.i32(v);
  const int32_t cells = std::clamp(t.cell_count, 0, kPgMaxCells);
  w.i32(cells);
  for (int i = 0; i < cells; ++i) {
    const PgCell& c = t.cells[i];
    for (int32_t v : {c.right, int32_t(c.border), c.kind, int32_t(c.color)}) w.i32(v);
  }
}
// The shortest paragraph, with no tabs and no cells: 17 numbers, the tab count, six table numbers
// and the cell count make 25. It is a lower bound for Reader::count, not the size of every record.
constexpr std::size_t kParagraphBytes = 25 * 4;

PgParagraph get_paragraph(Reader& r) {
  PgParagraph p;
  // In the order put_paragraph writes them.
  auto in = [&r](auto&... fields) {
    ((fields = static_cast<std::remove_reference_t<decltype(fields)>>(r.u32())), ...);
  };
  // The fold over the comma operator assigns strictly from left to right, so the argument order is
  // the file order. Each value is read as 32 unsigned bits and cast to its field's own type, which
  // lets signed and unsigned fields share one call.
  in(p.left_indent, p.right_indent, p.first_indent, p.alignment, p.space_before, p.space_after,
     p.line_spacing, p.level, p.borders, p.border_color, p.border_width, p.border_spacing,
     p.shading, p.named_style, p.changed_from_named, p.list_kind, p.list_item);
  // The clamp comes before the loop because the count indexes a fixed array; a negative count
  // becomes 0.
  p.tab_count = std::clamp(r.i32(), 0, kPgMaxTabs);
  for (int i = 0; i < p.tab_count; ++i) in(p.tabs[i].position, p.tabs[i].kind, p.tabs[i].leader);
  PgTable& t = p.table;
  in(t.id, t.start, t.border, t.align, t.field1, t.field2);
  t.cell_count = std::clamp(r.i32(), 0, kPgMaxCells);
  for (int i = 0; i < t.cell_count; ++i)
    in(t.cells[i].right, t.cells[i].border, t.cells[i].kind, t.cells[i].color);
  return p;
}

void put_font(Writer& w, const PgFont& f) {
  w.str(f.name);
  w.str(f.alternate);
  w.i32(f.rtf_number);
  w.i32(f.char_set);
}

PgFont get_font(Reader& r) {
  PgFont f;
  // Names are held to the 63 characters PgFont allows, whatever length the file gives.
  f.name = r.str().substr(0, 63);
  f.alternate = r.str().substr(0, 63);
  f.rtf_number = r.i32();
  f.char_set = r.i32();
  return f;
}

void put_runs(Writer& w, const std::vector<PgRun>& runs) {
  w.u32(uint32_t(runs.size()));
  for (const PgRun& run : runs) {
    w.i32(run.offset);
    w.i32(run.index);
  }
}

std::vector<PgRun> get_runs(Reader& r) {
  // A run is two 32-bit numbers, hence 8 bytes. Offsets and indexes are taken as they come;
  // pgCheckDocument judges them at the end of read().
  const uint32_t n = r.count(8);
  std::vector<PgRun> runs(n);
  for (PgRun& run : runs) {
    run.offset = r.i32();
    run.index = r.i32();
  }
  return runs;
}

void put_link(Writer& w, const PgLink& l) {
  for (int32_t v : {l.begin, l.end, l.id, l.kind, l.style}) w.i32(v);
  w.str(l.address);
}

PgLink get_link(Reader& r) {
  PgLink l;
  l.begin = r.i32();
  l.end = r.i32();
  l.id = r.i32();
  l.kind = r.i32();
  l.style = r.i32();
  l.address = r.str();
  return l;
}

void put_rect(Writer& w, const PgRect& rect) {
  for (int32_t v : {rect.left, rect.top, rect.right, rect.bottom}) w.i32(v);
}

PgRect get_rect(Reader& r) {
  PgRect rect;
  for (int32_t* side : {&rect.left, &rect.top, &rect.right, &rect.bottom}) *side = r.i32();
  return rect;
}

// The body is built in a Writer of its own because its length and check stand in front of it and
// are known only once it is complete. The length is what lets a reader step over a tag it doesn't
// know.
void section(Writer& file, uint32_t tag, Writer& body) {
  file.u32(tag);
  file.u32(uint32_t(body.out().size()));
  file.u32(check_of(body.out().data(), body.out().size()));
  file.out().insert(file.out().end(), body.out().begin(), body.out().end());
}

// Writes the header and then five sections, the core first because read() gives up on any other
// known section that comes before it. The selection, the import state and the two lookup indexes
// are not stored; read() has the indexes rebuilt.
std::string save(pg_ref doc, uint16_t platform) {
  Writer file;
  file.out().assign(kMagic, kMagic + sizeof kMagic);
  file.u16(kPgDocVersion);
  file.u16(platform);
  // Must equal the number of section() calls below, since read() goes through no more sections
  // than this.
  file.u32(5);
  {
    Writer w;
    w.u32(uint32_t(doc->fonts.size()));
    for (const PgFont& f : doc->fonts) put_font(w, f);
    w.u32(uint32_t(doc->styles.size()));
    for (const PgStyle& s : doc->styles) put_style(w, s);
    w.u32(uint32_t(doc->paragraphs.size()));
    for (const PgParagraph& p : doc->paragraphs) put_paragraph(w, p);
    w.wide(doc->text);
    put_runs(w, doc->style_runs);
    put_runs(w, doc->par_runs);
    section(file, kSectionCore, w);
  }
  {
    Writer w;
    w.i32(doc->default_named_style);
    w.u32(uint32_t(doc->named_styles.size()));
    for (const PgNamedStyle& n : doc->named_styles) {
      w.str(n.name);
      // Font and paragraph are written even when the style has none, so the record keeps one
      // shape; the byte after them tells which count: 1 for the font, 2 for the paragraph, 3 for
      // both.
      put_style(w, n.style);
      put_font(w, n.font);
      put_paragraph(w, n.paragraph);
      w.u8(uint8_t(n.has_font ? 1 : 0) | uint8_t(n.has_paragraph ? 2 : 0));
    }
    section(file, kSectionNamed, w);
  }
  {
    Writer w;
    w.u32(uint32_t(doc->embeds.size()));
    for (const PgEmbed& e : doc->embeds) {
      for (int32_t v : {e.kind, e.width, e.height, int32_t(e.flags), e.raw_width, e.raw_height,
                        e.raw_width_goal, e.raw_height_goal, e.scale_x, e.scale_y, e.mapping_mode})
        w.i32(v);
      w.bytes(e.data);
      w.bytes(e.object_data);
    }
    section(file, kSectionEmbeds, w);
  }
  {
    Writer w;
    w.u32(uint32_t(doc->hyperlink_styles.size()));
    for (const PgHyperlinkStyle& h : doc->hyperlink_styles) {
      w.u32(h.normal);
      w.u32(h.visited);
      w.u32(h.active);
    }
    // Source links come before target links, each list with its own count. Nothing in the file
    // labels them, so read() relies on this order.
    for (const auto* links : {&doc->source_links, &doc->target_links}) {
      w.u32(uint32_t(links->size()));
      for (const PgLink& l : *links) put_link(w, l);
    }
    section(file, kSectionLinks, w);
  }
  {
    Writer w;
    put_rect(w, doc->info.margins);
    put_rect(w, doc->info.page);
    put_rect(w, doc->area);
    w.i32(doc->resolution);
    w.i32(doc->version);
    w.i32(doc->next_link_id);
    w.i32(doc->next_table_id);
    w.u32(doc->page_color);
    w.wide(doc->title);
    section(file, kSectionPage, w);
  }
  // Built from iterators, so zero bytes in the data don't end the string.
  return std::string(file.out().begin(), file.out().end());
}

// Reads the sections into `doc` (a fresh document). Answers 0, kPgVersionError for a form whose
// sections are laid out otherwise, or kPgDocDamaged when the header or the core section does not
// check; a later section that does not check ends the reading
// with what came before it.
int read(std::string_view bytes, pg_ref doc, uint16_t* platform) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < kHeaderSize || std::memcmp(p, kMagic, sizeof kMagic) != 0)
    return kPgDocDamaged;
  // Only the high byte of the version has to match: 0x0102 and 0x01FF count as the same layout,
  // 0x0202 doesn't. A change to how an existing section is laid out therefore needs a new high
  // byte.
  if (Le_Get16(p, 8) >> 8 != kPgDocVersion >> 8) return kPgVersionError;
  *platform = Le_Get16(p, 10);
  const uint32_t sections = Le_Get32(p, 12);
  std::size_t at = kHeaderSize;
  bool core = false;
  // The loop also ends when too few bytes are left for a section head, so a section count larger
  // than the file holds does no harm. `at` never passes the end, which keeps the unsigned
  // subtraction from wrapping.
  for (uint32_t s = 0; s < sections && bytes.size() - at >= kSectionHead; ++s) {
    const uint32_t tag = Le_Get32(p, at);
    const uint32_t length = Le_Get32(p, at + 4);
    const uint32_t check = Le_Get32(p, at + 8);
    at += kSectionHead;
    // The length is compared with the bytes left before check_of runs, because check_of would
    // otherwise read beyond the buffer.
    if (length > bytes.size() - at || check_of(p + at, length) != check) break;
    Reader r(p + at, length);
    // Moves on by the stored length, not by what the branches below consume. Unknown tags are
    // skipped this way, and extra bytes at the end of a known section are ignored.
    at += length;
    if (tag == kSectionCore) {
      // A font takes at least 16 bytes: two string lengths and two numbers.
      std::vector<PgFont> fonts(r.count(16));
      for (PgFont& f : fonts) f = get_font(r);
      std::vector<PgStyle> styles(r.count(kStyleBytes));
      for (PgStyle& st : styles) st = get_style(r);
      std::vector<PgParagraph> paragraphs(r.count(kParagraphBytes));
      for (PgParagraph& par : paragraphs) par = get_paragraph(r);
      std::u16string text = r.wide();
      std::vector<PgRun> style_runs = get_runs(r);
      std::vector<PgRun> par_runs = get_runs(r);
      // Everything is read into locals and moved into the document only after this test, so a
      // section that fails leaves no half-filled lists. Empty lists are refused because each run
      // needs a record to name, and the repair below falls back on the last font, which must
      // exist.
      if (!r.ok() || fonts.empty() || styles.empty() || paragraphs.empty()) break;
      doc->fonts = std::move(fonts);
      doc->styles = std::move(styles);
      doc->paragraphs = std::move(paragraphs);
      doc->text = std::move(text);
      doc->style_runs = std::move(style_runs);
      doc->par_runs = std::move(par_runs);
      core = true;
    } else if (!core) {
      break;  // the core comes first
    } else if (tag == kSectionNamed) {
      const int32_t default_named = r.i32();
      // A named style is longer than a plain one, so the style size serves as a lower bound that
      // still limits the allocation.
      std::vector<PgNamedStyle> named(r.count(kStyleBytes));
      for (PgNamedStyle& n : named) {
        n.name = r.str().substr(0, 63);
        n.style = get_style(r);
        n.font = get_font(r);
        n.paragraph = get_paragraph(r);
        const uint8_t has = r.u8();
        n.has_font = has & 1;
        n.has_paragraph = has & 2;
      }
      if (!r.ok()) break;
      doc->named_styles = std::move(named);
      doc->default_named_style = default_named;
    } else if (tag == kSectionEmbeds) {
      // The eleven numbers of an item make 44 bytes; the two byte lists that follow carry counts
      // of their own, which bytes() tests.
      std::vector<PgEmbed> embeds(r.count(44));
      for (PgEmbed& e : embeds) {
        e.kind = r.i32();
        e.width = r.i32();
        e.height = r.i32();
        e.flags = r.u32();
        e.raw_width = r.i32();
        e.raw_height = r.i32();
        e.raw_width_goal = r.i32();
        e.raw_height_goal = r.i32();
        e.scale_x = r.i32();
        e.scale_y = r.i32();
        e.mapping_mode = r.i32();
        e.data = r.bytes();
        e.object_data = r.bytes();
      }
      // If reading stops here, the styles already loaded may name items that never arrived; the
      // repair after the loop sets those to -1.
      if (!r.ok()) break;
      doc->embeds = std::move(embeds);
    } else if (tag == kSectionLinks) {
      std::vector<PgHyperlinkStyle> styles(r.count(12));
      for (PgHyperlinkStyle& h : styles) {
        h.normal = r.u32();
        h.visited = r.u32();
        h.active = r.u32();
      }
      // Five numbers and the length of the address make the 24 bytes.
      std::vector<PgLink> source(r.count(24));
      for (PgLink& l : source) l = get_link(r);
      std::vector<PgLink> target(r.count(24));
      for (PgLink& l : target) l = get_link(r);
      if (!r.ok()) break;
      doc->hyperlink_styles = std::move(styles);
      doc->source_links = std::move(source);
      doc->target_links = std::move(target);
    } else if (tag == kSectionPage) {
      PgDocInfo info;
      info.margins = get_rect(r);
      info.page = get_rect(r);
      const PgRect area = get_rect(r);
      const int32_t resolution = r.i32();
      const int32_t version = r.i32();
      const int32_t next_link = r.i32();
      const int32_t next_table = r.i32();
      const uint32_t page_color = r.u32();
      std::u16string title = r.wide();
      if (!r.ok()) break;
      doc->info = info;
      doc->area = area;
      // A resolution outside 1 to 9600 is passed over and the fresh document's own value stays.
      if (resolution > 0 && resolution <= 9600) doc->resolution = resolution;
      doc->version = version;
      // The counters are kept at 1 or above; for tables this matters because id 0 marks a
      // paragraph that is no table row.
      doc->next_link_id = std::max(next_link, 1);
      doc->next_table_id = std::max(next_table, 1);
      // Drops the top byte so that the colour keeps the 0x00BBGGRR form.
      doc->page_color = page_color & 0xFFFFFF;
      doc->title = std::move(title);
    }
  }
  if (!core) return kPgDocDamaged;
  // What the records name must exist: a font past the list is the last font, a missing item or
  // named style none, links keep to the text and to the styles there are.
  const int32_t fonts = int32_t(doc->fonts.size());
  const int32_t embeds = int32_t(doc->embeds.size());
  const int32_t named = int32_t(doc->named_styles.size());
  for (PgStyle& s : doc->styles) {
    // With three fonts, the numbers 3 and -2 both become 2. -1 is no valid font, whereas the
    // embedded item and the named style keep it as "none".
    if (s.font < 0 || s.font >= fonts) s.font = fonts - 1;
    if (s.embed < -1 || s.embed >= embeds) s.embed = -1;
    if (s.named_style < -1 || s.named_style >= named) s.named_style = -1;
  }
  for (PgNamedStyle& n : doc->named_styles) {
    if (n.style.font < 0 || n.style.font >= fonts) n.style.font = fonts - 1;
    if (n.style.embed < -1 || n.style.embed >= embeds) n.style.embed = -1;
  }
  if (doc->default_named_style < -1 || doc->default_named_style >= named)
    doc->default_named_style = -1;
  const int32_t size = int32_t(doc->text.size());
  const int32_t link_styles = int32_t(doc->hyperlink_styles.size());
  for (auto* links : {&doc->source_links, &doc->target_links}) {
    // Links without any length go too. In a text of 10 characters, a link from 4 to 10 stays,
    // while 4 to 11 and 4 to 4 are removed.
    std::erase_if(*links,
                  [&](const PgLink& l) { return l.begin < 0 || l.end > size || l.end <= l.begin; });
    for (PgLink& l : *links)
      if (l.style < -1 || l.style >= link_styles) l.style = -1;
  }
  // Has to follow the repairs above: the lookup finds records by their bytes, so an index made
  // earlier would hold keys for values that have since changed.
  pgRebuildIndex(doc);
  // The runs are not repaired, only tested here, so a run that starts outside the text or names no
  // record makes the whole file count as damaged.
  return pgCheckDocument(doc).empty() ? 0 : kPgDocDamaged;
}

}  // namespace

// Without a range, or with one that covers the whole text, the document is saved as it stands. A
// smaller range is cut out of a copy, so the caller's document doesn't change, at the cost of
// copying all its text and embedded data.
std::string pgSaveDocBytes(pg_ref doc, const PgRange* range, uint16_t platform) {
  const int32_t size = pgTextSize(doc);
  if (range == nullptr || (range->begin <= 0 && range->end >= size)) return save(doc, platform);
  // A part: a copy of the whole with the rest taken away.
  PgDocument copy = *doc;
  // Forces 0 <= begin <= end <= size. In a text of 10, the range 8 to 5 becomes 8 to 8 and saves
  // an empty part.
  const int32_t begin = std::clamp(range->begin, 0, size);
  const int32_t end = std::clamp(range->end, begin, size);
  // The tail goes first, while `begin` still counts from the original start. For 3 to 7 in a text
  // of 10, deleting 7 to 10 and then 0 to 3 leaves the four characters wanted.
  pgDelete(&copy, end, size);
  pgDelete(&copy, 0, begin);
  return save(&copy, platform);
}

// A quick test of the length and the mark only. Version, checks and contents are left to read(),
// so a file that passes here can still be refused there.
bool pgVerifyDocBytes(std::string_view bytes) {
  return bytes.size() >= kHeaderSize && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

// ---- The filters ----

EngineDocImportFilter::EngineDocImportFilter() {
  format_ = kPgFormatEngineDoc;
  features_ = 0x4000030F;
}

int EngineDocImportFilter::VerifySource() {
  // Looks from the first unread byte of the buffer. read_index_ must not lie beyond the buffer's
  // end, where substr throws.
  return pgVerifyDocBytes(std::string_view(read_buffer_).substr(read_index_)) ? kPgNoError
                                                                              : kPgDocDamaged;
}

int EngineDocImportFilter::PrepareImport() { return VerifySource(); }

// Does all its work on the first call; done_ turns later calls into a plain 0. The return value is
// 0 on failure too, and the error is reported through result_.
int EngineDocImportFilter::TranslateBlock() {
  if (done_) return 0;
  done_ = true;
  // The whole source at once: the form is read as one piece.
  std::string bytes;
  // Takes the unread rest of the buffer, marks it as used, then asks for the next block until the
  // source ends or a block can't be read. Bytes missing after a failed read show up in read() as a
  // short or damaged section.
  while (true) {
    bytes.append(read_buffer_, read_index_, std::string::npos);
    read_index_ = read_buffer_.size();
    if (position_ >= end_ || ReadSourceBlock() != kPgNoError) break;
  }
  // The source is read into a separate document, so doc_ is untouched when read() refuses it. The
  // smart pointer hands this document to pgDispose on every way out, including after its contents
  // have been moved away.
  std::unique_ptr<PgDocument, void (*)(pg_ref)> read_doc(pgNew(doc_->area), &pgDispose);
  const int status = read(bytes, read_doc.get(), &platform_);
  if (status != 0) {
    result_ = status;
    return 0;
  }
  if (platform_ != kPgDocWindows) {
    // Saved on another system: its font names go through the substitution table, and it is a
    // document of this system from now on.
    for (PgFont& font : read_doc->fonts) SubstituteFont(font);
    for (PgNamedStyle& named : read_doc->named_styles) SubstituteFont(named.font);
  }
  // An empty target takes over the read document whole, with its layout, title, colours and
  // counters. Otherwise the content is pasted into the existing document.
  if (pgTextSize(doc_) == 0 && insert_offset_ == 0) {
    *doc_ = std::move(*read_doc);
  } else {
    // pgPaste replaces the selection, so the selection is first made empty at the insertion point
    // to keep the existing text.
    pgSetSelection(doc_, insert_offset_, insert_offset_);
    pgPaste(doc_, read_doc.get());
  }
  const int32_t added = pgTextSize(doc_) - (insert_offset_ > 0 ? insert_offset_ : 0);
  inserted_ = std::max(0, added);
  insert_offset_ += inserted_;
  return 0;
}

EngineDocExportFilter::EngineDocExportFilter() {
  format_ = kPgFormatEngineDoc;
  features_ = 0x030F;
  std::memcpy(file_type_, "PGF", 4);
}

int EngineDocExportFilter::BeginDocument() {
  // Cleared for each export, since WriteRun writes nothing while it is set.
  written_ = false;
  return 0;
}

// The first call writes the complete form for range_ and later calls do nothing, so it doesn't
// matter how many runs the document has.
int EngineDocExportFilter::WriteRun() {
  if (!written_) {
    const std::string bytes = pgSaveDocBytes(doc_, &range_);
    PutBytes(bytes.data(), bytes.size());
    written_ = true;
  }
  return 0;  // the whole document is one run
}

int EngineDocExportFilter::EndDocument() {
  // If a run has already been written, written_ makes this call do nothing. It has to come before
  // the base class ends the document.
  WriteRun();  // an empty document has no run
  return ExportFilter::EndDocument();
}
