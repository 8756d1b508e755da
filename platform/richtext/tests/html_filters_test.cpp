// The HTML import and export over small pages: tag, entity and colour tables, whitespace,
// tables as tab-separated rows, hostile input, and the export's escaping and closing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/richtext/document.h"
#include "platform/richtext/export_filter.h"
#include "platform/richtext/html_export.h"
#include "platform/richtext/html_import.h"
#include "platform/richtext/tests/richtext_test_support.h"
#include "platform/win/tests/support/removed_after.h"

namespace {

// What one import leaves behind: the document, the events the filter noted and its status. The
// destructor disposes of the document, so a copied Page would dispose of it twice; import_html
// therefore returns it by unique_ptr, which keeps one owner.
struct Page {
  pg_ref doc = nullptr;
  std::vector<HtmlEvent> events;
  int status = 0;
  ~Page() { pgDispose(doc); }
  std::string text() const { return pgTextUtf8(doc); }
};

// Imports one page into a fresh document. The document must pass pgCheckDocument whatever the HTML
// was, so each test that goes through here checks that too, even the ones with broken markup.
std::unique_ptr<Page> import_html(const std::string& html, uint32_t options = 0) {
  auto page = std::make_unique<Page>();
  page->doc = pgNew({0, 0, 612, 792});
  HtmlImportFilter filter;
  // Open is given this string's address and the reader fetches from it during Import, so it has to
  // live until Import returns.
  std::string source = html;
  page->status = filter.Open(&source, &pgScrapMemoryRead, 0, -1);
  // Import runs only on a filter that opened; status keeps the first failure of the two.
  if (page->status == 0) page->status = filter.Import(page->doc, -1, options, 1, 0);
  page->events = filter.events();
  EXPECT_EQ(pgCheckDocument(page->doc), "") << html;
  return page;
}

// Exports into a string: HFILE_ERROR stands where a file handle would go, and the output gathers
// in out instead. The events are copied out before the filter goes away, and only for a caller
// that asks for them.
std::string export_html(pg_ref doc, std::vector<HtmlExportEvent>* events = nullptr) {
  std::string out;
  HtmlExportFilter filter;
  filter.Open(HFILE_ERROR, &out, nullptr, 0);
  EXPECT_EQ(filter.Export(doc, nullptr, 0xFFFFFF, 0), 0);
  if (events) *events = filter.events();
  return out;
}

// True if the code was noted at least once; how often and where it happened is not looked at.
bool has_event(const Page& page, int code) {
  for (const HtmlEvent& e : page.events)
    if (e.code == code) return true;
  return false;
}

// The text of the document's paragraphs, one a line, carriage returns as "|".
std::string shown(const Page& page) {
  std::string t = page.text();
  // Only carriage returns are replaced. The tabs between cells and the line feeds inside a cell
  // stay as they are, so an expected text can tell the end of a paragraph from a line break within
  // it.
  for (char& c : t)
    if (c == '\r') c = '|';
  return t;
}

TEST(HtmlImportTest, TextCasesAsATable) {
  struct Case {
    const char* html;
    const char* text;
  };
  // A closed paragraph gives the final "|"; the two pages that stop inside one have none. An
  // unfinished tag at the end is dropped, but the blank before it stays. In the numeric row, 65
  // and hexadecimal 42 are A and B, and 1114112 is 0x110000, one past the last Unicode code point.
  const Case cases[] = {
      {"<p>A &amp; B</p>", "A & B|"},
      {"<p>&copy; &AElig; &nbsp;x</p>", "\xC2\xA9 \xC3\x86 \xC2\xA0x|"},
      {"<p>&Copy;</p>", "\xC2\xA9|"},            // the name again in lower case
      {"<p>R&D and &amp</p>", "R&D and &amp|"},  // no ";": as written
      {"<p>a <!-- x > y --> b</p>", "a b|"},
      {"<p>one  two\r\n three</p>", "one two three|"},
      {"<pre>one  two\nthree</pre>", "|one  two|three|"},
      {"<p>&#65;&#x42;&#1114112;&#0;C</p>",
       "AB C|"},  // past Unicode and NUL: blanks (one, collapsed)
      {"<p>a<unknown attr=1>b</p>", "ab|"},
      {"<p>tail <b>open", "tail open"},  // ended inside: what was read stays
      {"<p>cut <b", "cut "},
      {"<title>T</title><p>x</p>", "x|"},
  };
  // Each row gets a document of its own, and its status must be 0 even where the page is cut
  // short.
  for (const Case& c : cases) {
    auto page = import_html(c.html);
    EXPECT_EQ(page->status, 0) << c.html;
    EXPECT_EQ(shown(*page), c.text) << c.html;
  }
}

TEST(HtmlImportTest, EventsAndStyles) {
  // The text colour set on the body must reach the bold run, and the upper-case B tag must work
  // like a lower-case one. The last part holds one cause for each of the four events looked for
  // below.
  auto page = import_html(
      "<title>My &amp; Page</title><body text=navy><B>bold</B> <i>it</i> &bogus; "
      "<font size=+2>big</font><font size=9>huge</font><form><frame>"
      "<font color=wibble>c</font></body>");
  EXPECT_EQ(std::u16string(page->doc->title), u"My & Page");
  // Styles are looked up by the offset of a word, so each word must be in the text and must first
  // occur in the run that is meant.
  const int32_t b = int32_t(page->doc->text.find(u"bold"));
  EXPECT_TRUE(pgGetStyleInfo(page->doc, b).flags & kPgBold);
  EXPECT_FALSE(pgGetStyleInfo(page->doc, int32_t(page->doc->text.find(u"it"))).flags & kPgBold);
  EXPECT_TRUE(pgGetStyleInfo(page->doc, int32_t(page->doc->text.find(u"it"))).flags & kPgItalic);
  // A signed size counts from HTML's default of 3, so +2 is size 5, which is 18 points here. The 9
  // on the next run is past HTML's largest size, 7, and gives 32 points.
  EXPECT_EQ(pgGetStyleInfo(page->doc, int32_t(page->doc->text.find(u"big"))).point_size, 18);
  EXPECT_EQ(pgGetStyleInfo(page->doc, int32_t(page->doc->text.find(u"huge"))).point_size, 32);
  // Navy and #000080 are one colour, stored 0x00BBGGRR.
  EXPECT_EQ(pgGetStyleInfo(page->doc, b).color, 0x800000u);
  // In page order: the entity bogus, the form, the frame and the colour wibble. None of them stops
  // the import.
  for (int code : {HtmlImportFilter::kEventUnknownEntity, HtmlImportFilter::kEventForm,
                   HtmlImportFilter::kEventFrame, HtmlImportFilter::kEventUnknownColour})
    EXPECT_TRUE(has_event(*page, code)) << code;
  // The fifteen named styles exist for the export to find again.
  for (const char* name : HtmlNamedStyleNames) EXPECT_GE(pgGetNamedStyle(page->doc, name), 0);
}

TEST(HtmlImportTest, ColourAndEntityTables) {
  EXPECT_EQ(HtmlColourNameCount(), 140);
  // The two start out different, so their being equal below shows that both calls wrote a result.
  uint32_t a = 1, b = 2;
  EXPECT_TRUE(HtmlParseColour("Navy", &a));
  EXPECT_TRUE(HtmlParseColour("#000080", &b));
  EXPECT_EQ(a, b);
  EXPECT_TRUE(HtmlParseColour("lightgrey", &a));
  EXPECT_EQ(a, 0xD3D3D3u);
  // The hash sign may be left out.
  EXPECT_TRUE(HtmlParseColour("ff0000", &a));
  EXPECT_EQ(a, 0x0000FFu);  // red in the low byte
  // A bad digit refuses the whole colour and sets the result to 0; the red from the call before
  // does not stay in it.
  EXPECT_FALSE(HtmlParseColour("#12345z", &a));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(HtmlEntityNames().size(), 92u);
  // These are Macintosh codes, not Latin-1: reg is 168 here and 174 there. thorn is not in the
  // Macintosh set and gets 42, an asterisk; shy gets 208, which in that set is the en dash.
  for (const auto& [name, code] : std::vector<std::pair<const char*, int>>{{"AElig", 174},
                                                                           {"copy", 169},
                                                                           {"nbsp", 202},
                                                                           {"reg", 168},
                                                                           {"trade", 170},
                                                                           {"yuml", 216},
                                                                           {"shy", 208},
                                                                           {"thorn", 42}})
    EXPECT_EQ(HtmlEntityCode(name), code) << name;
}

TEST(HtmlImportTest, ListsLinksAndPictures) {
  auto page = import_html(
      "<ul><li>one<li>two</ul><ol><li>three</ol><a href=\"page%20two.html?q=1\">link</a> "
      "<a name=here>spot</a><img src=\"a.jpg\" alt=\"A\" width=10 height=20>");
  const int32_t one = int32_t(page->doc->text.find(u"one"));
  // A bulleted item has list kind 2 and a numbered one 1.
  const PgParagraph& p = pgGetParInfoRec(page->doc, one);
  EXPECT_EQ(p.left_indent, 36);
  EXPECT_EQ(p.list_kind, 2);
  EXPECT_EQ(pgGetParInfoRec(page->doc, int32_t(page->doc->text.find(u"three"))).list_kind, 1);
  // An anchor with href becomes a source link and one with name a target link. The counts are
  // asserted, not expected, because the next line indexes the first element.
  ASSERT_EQ(page->doc->source_links.size(), 1u);
  // The %20 is decoded to a blank and the query after the question mark is cut off.
  EXPECT_EQ(page->doc->source_links[0].address, "page two.html");
  ASSERT_EQ(page->doc->target_links.size(), 1u);
  EXPECT_EQ(page->doc->target_links[0].address, "here");
  ASSERT_EQ(page->doc->embeds.size(), 1u);
  EXPECT_EQ(page->doc->embeds[0].kind, kPgEmbedImageFile);
  EXPECT_EQ(page->doc->embeds[0].width, 10);
}

TEST(HtmlImportTest, TablesAreTabSeparatedRows) {
  auto page = import_html(
      "<p>before</p><table border><caption>dropped</caption>"
      "<tr><th>H1<th>H2<th>H3<tr><td>a<td>b</tr>"
      "<tr><td colspan=2>wide<td>c</table><p>after</p>");
  // Cells are parted by tabs and each row ends as a paragraph; the caption leaves nothing. The
  // second row has two cells where the table has three columns, and its last tab makes room for
  // the missing one. In the third row "wide" spans two columns and "c" is the third, so one tab is
  // enough. An empty paragraph follows the table.
  EXPECT_EQ(shown(*page), "before|H1\tH2\tH3|a\tb\t|wide\tc||after|");
  const int32_t h = int32_t(page->doc->text.find(u"H1"));
  const PgParagraph& row = pgGetParInfoRec(page->doc, h);
  EXPECT_EQ(row.table.cell_count, 3);
  // A table id of 0 means a paragraph outside any table, as "after" shows at the end of this test.
  EXPECT_NE(row.table.id, 0u);
  EXPECT_EQ(row.table.border, 0x0B0B0B0Bu);  // no value: 1, held as 1 + 2 with 0x08
  EXPECT_TRUE(pgGetStyleInfo(page->doc, h).flags & kPgBold);
  // The tab ties the search to the cell. Its row must not inherit the bold of the heading cells,
  // yet it carries the same table id as they do.
  const int32_t a = int32_t(page->doc->text.find(u"a\t"));
  EXPECT_FALSE(pgGetStyleInfo(page->doc, a).flags & kPgBold);
  EXPECT_EQ(pgGetParInfoRec(page->doc, a).table.id, row.table.id);
  const int32_t wide = int32_t(page->doc->text.find(u"wide"));
  // The top byte of a cell's kind holds the number of columns it spans, here the 2 from colspan.
  EXPECT_EQ(pgGetParInfoRec(page->doc, wide).table.cells[0].kind >> 24, 2);
  EXPECT_EQ(pgGetParInfoRec(page->doc, int32_t(page->doc->text.find(u"after"))).table.id, 0u);
}

TEST(HtmlImportTest, HostileTablesStayBounded) {
  // A nested table is flattened into its cell; 40 cells keep 32 entries; tables nested 500
  // deep and left open end with the page.
  auto nested =
      import_html("<table><tr><td>x<table><tr><td>p<td>q<tr><td>r</table></td><td>y</table>");
  EXPECT_TRUE(has_event(*nested, HtmlImportFilter::kEventNestedTable));
  // Inner rows are parted by line feeds and inner cells by blanks, so the only tab is the outer
  // row's and its cell count stays right.
  EXPECT_EQ(shown(*nested), "x\np q\nr \ty|");
  std::string wide = "<table><tr>";
  // No cell is closed; each new one ends the one before it.
  for (int i = 0; i < 40; ++i) wide += "<td>" + std::to_string(i);
  auto many = import_html(wide + "</table>");
  EXPECT_EQ(pgGetParInfoRec(many->doc, 0).table.cell_count, 32);
  // The cells past the thirty-second lose their entry in the record but not their text.
  EXPECT_NE(many->text().find("39"), std::string::npos);
  std::string deep;
  for (int i = 0; i < 500; ++i) deep += "<table><tr><td>" + std::to_string(i);
  auto open = import_html(deep);
  EXPECT_NE(open->text().find("499"), std::string::npos);
  EXPECT_EQ(open->status, 0);
}

TEST(HtmlExportTest, EmptyHostileAndClosed) {
  pg_ref doc = pgNew({0, 0, 612, 792});
  const std::string empty = export_html(doc);
  EXPECT_NE(empty.find("<title>Untitled</title>"), std::string::npos);
  EXPECT_NE(empty.find("</body>\r\n</html>\r\n"), std::string::npos);
  pgDispose(doc);

  // The title is written with entities, so the import decodes it to real markup characters, and
  // the export must escape them again.
  auto page = import_html(
      "<title>&lt;/title&gt;&lt;script&gt;x&lt;/script&gt;</title>"
      "<p><a href=\"javascript:alert(1)\">bad</a> <a href=\"notes.txt#p2\">ok</a> "
      "<a href=\"https://example.org/a?b\">web</a> <b>open <i>end");
  std::vector<HtmlExportEvent> events;
  const std::string html = export_html(page->doc, &events);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("&lt;&#47;title&gt;&lt;script&gt;"), std::string::npos);
  // The script address is dropped, while the words it was attached to stay as plain text.
  EXPECT_EQ(html.find("javascript"), std::string::npos);
  EXPECT_NE(html.find("bad"), std::string::npos) << html;
  // A relative address gets the ending .htm in place of its own and keeps its fragment. The web
  // address below keeps its path without an ending and loses only its query.
  EXPECT_NE(html.find("href=\"notes.htm#p2\""), std::string::npos);
  EXPECT_NE(html.find("href=\"https://example.org/a\""), std::string::npos);
  // Whatever is open at the end is closed, innermost first.
  EXPECT_NE(html.find("end</i></b>"), std::string::npos);
}

TEST(HtmlExportTest, SizesCellsAndEscapes) {
  auto page =
      import_html("<p>a/b:c</p><table border=1><tr><th>H<td align=right bgcolor=#102030>v</table>");
  // A 16-point run: 14 and 18 are equally near, the smaller comes first.
  PgStyle style = pgGetStyleInfo(page->doc, 0);
  style.point_size = 16;
  pgInsertText(page->doc, 0, u"sixteen", 7, &style, &page->doc->fonts[style.font], nullptr);
  std::vector<HtmlExportEvent> events;
  const std::string html = export_html(page->doc, &events);
  EXPECT_NE(html.find("<font size=4>sixteen</font>"), std::string::npos) << html;
  // The slash and the colon are written as numeric entities in ordinary text too, not only in
  // titles.
  EXPECT_NE(html.find("a&#47;b&#58;c"), std::string::npos);
  EXPECT_NE(html.find("<th"), std::string::npos);
  EXPECT_NE(html.find("bgcolor=\"#102030\""), std::string::npos) << html;
  EXPECT_NE(html.find("align=\"right\""), std::string::npos);
  EXPECT_NE(html.find("<table border=1>"), std::string::npos);
  // Just the 16-point run has no exact HTML size, so it alone may raise this event; one for any
  // other run would make the count wrong.
  int sizes = 0;
  for (const HtmlExportEvent& e : events) sizes += e.code == HtmlExportFilter::kEventSize;
  EXPECT_EQ(sizes, 1);
}

TEST(HtmlExportTest, ImportOfTheExportKeepsTextAndFaces) {
  auto first = import_html(
      "<h1>Head</h1><p>Some <b>bold</b> and <i>italic</i> text.</p><ul><li>x<li>y</ul>"
      "<table><tr><td>1<td>2</table><pre>a  b</pre>");
  const std::string html = export_html(first->doc);
  auto second = import_html(html);
  // Makes each run of blanks and line ends one blank, so line layout does not count in the
  // comparison; the double blank in the pre block is not compared either. Tabs are kept, so cells
  // must still be parted.
  auto words = [](std::string t) {
    std::string out;
    for (char c : t) {
      if (c == '\r' || c == '\n' || c == ' ') {
        if (!out.empty() && out.back() != ' ') out += ' ';
      } else {
        out += c;
      }
    }
    return out;
  };
  EXPECT_EQ(words(second->text()), words(first->text())) << html;
  const int32_t b = int32_t(second->doc->text.find(u"bold"));
  EXPECT_TRUE(pgGetStyleInfo(second->doc, b).flags & kPgBold);
  EXPECT_TRUE(pgGetStyleInfo(second->doc, int32_t(second->doc->text.find(u"italic"))).flags &
              kPgItalic);
  // Finding "1" and "2" with a tab between shows them in one row; the count shows that it came
  // back as a table and not as plain text with a tab.
  EXPECT_GT(pgGetParInfoRec(second->doc, int32_t(second->doc->text.find(u"1\t2"))).table.cell_count,
            1);
}

// The entity table against Python's html.entities and its mac_roman codec: each name gives the
// Macintosh code of its own character, but for the characters that set lacks ("*") and the soft
// hyphen; and the Macintosh table is the codec's, but for 0xDB, the currency sign of the systems
// that wrote these files (the codec has the euro sign there).
TEST(HtmlImportTest, EntitiesAndMacRomanAgreeWithPython) {
  const RemovedAfter written(::testing::TempDir() + "/html_entities.txt");
  const std::string& out = written.path();
  // Prints two kinds of line: a name with its code point for each argument, then "mac" with a byte
  // and its code point for the upper half of the Macintosh set. A name that Python does not know
  // ends the script with a KeyError.
  const std::string script =
      "import html.entities, sys\n"
      "for n in sys.argv[1:]: print(n, html.entities.name2codepoint[n])\n"
      "for b in range(128, 256): print('mac', b, ord(bytes([b]).decode('mac_roman')))\n";
  std::vector<std::string> args = {"/usr/bin/python3", "-c", script};
  for (const std::string& name : HtmlEntityNames()) args.push_back(name);
  ASSERT_TRUE(richtext_test::run(args, out));
  std::istringstream lines(richtext_test::read_file(out));
  std::string name;
  int checked = 0;
  // The first word of a line decides how many numbers follow it. No entity is called "mac", so the
  // two kinds cannot be confused.
  while (lines >> name) {
    if (name == "mac") {
      int code = 0, cp = 0;
      lines >> code >> cp;
      if (code != 0xDB) {
        EXPECT_EQ(int(MacRomanToUnicode(uint8_t(code))), cp) << code;
      }
      continue;
    }
    int cp = 0;
    lines >> cp;
    const int code = HtmlEntityCode(name);
    // Counted before the exceptions are skipped, so the total below covers the whole table and
    // shows that no name was lost on the way.
    ++checked;
    if (code == 42 || name == "shy") continue;
    // For example, reg gives the Macintosh code 168, which must turn into 174, the code point
    // Python prints for it.
    EXPECT_EQ(int(MacRomanToUnicode(uint8_t(code))), cp) << name;
  }
  EXPECT_EQ(checked, 92);
}

}  // namespace
