// The document's own file form: an exact round trip, parts, damage and other systems' files.
#include "platform/richtext/engine_doc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/le_bytes.h"
#include "platform/richtext/html_import.h"
#include "platform/richtext/tests/richtext_test_support.h"
#include "platform/richtext/text_editor.h"
#include "platform/win/tests/support/removed_after.h"

namespace {

// A document with every kind of record: styles, fonts, a table, named styles, a picture, links.
pg_ref sample() {
  pg_ref doc = pgNew({0, 0, 612, 792});
  const std::string page =
      "<title>Sample</title><h1>Head</h1><p>Some <b>bold</b> <font face=Arial color=red>red"
      "</font> text <a href=\"x.html\">link</a> <a name=t>t</a><img src=\"p.jpg\" alt=\"P\">"
      "<table border=1><tr><td>a<td bgcolor=navy>b</table><ul><li>item</ul>";
  HtmlImportFilter filter;
  std::string source = page;
  EXPECT_EQ(filter.Open(&source, &pgScrapMemoryRead, 0, -1), 0);
  EXPECT_EQ(filter.Import(doc, -1, 0, 1, 0), 0);
  return doc;
}

int read_back(const std::string& bytes, pg_ref doc, uint16_t* platform = nullptr) {
  EngineDocImportFilter filter;
  std::string source = bytes;
  int status = filter.Open(&source, &pgScrapMemoryRead, 0, -1);
  if (status == 0) status = filter.Import(doc, -1, 0, 1, 0);
  if (platform) *platform = filter.platform();
  return status;
}

TEST(EngineDocTest, RoundTripIsExactAndPartsHoldOnlyTheirPart) {
  pg_ref doc = sample();
  const std::string bytes = pgSaveDocBytes(doc);
  pg_ref again = pgNew({0, 0, 10, 10});
  ASSERT_EQ(read_back(bytes, again), 0);
  EXPECT_EQ(pgCheckDocument(again), "");
  // Saved again, the same bytes: every record came back as it was.
  EXPECT_EQ(pgSaveDocBytes(again), bytes);
  EXPECT_EQ(again->text, doc->text);
  EXPECT_EQ(again->title, u"Sample");
  EXPECT_EQ(again->source_links.size(), 1u);
  EXPECT_GE(pgGetNamedStyle(again, "HTML Heading 1"), 0);

  // Through the filters' factories and a file, as the editor's Save Text As and Insert File go.
  const RemovedAfter written(::testing::TempDir() + "/engine_doc_test.gvd");
  const std::string& path = written.path();
  HFILE out = _lcreat(path.c_str(), 0);
  ASSERT_EQ(ExportFile(doc, kPgFormatEngineDoc, 0, 0, nullptr, 0, out), 0);
  _lclose(out);
  EXPECT_EQ(richtext_test::read_file(path), bytes);
  pg_ref from_file = pgNew({0, 0, 10, 10});
  HFILE in = _lopen(path.c_str(), 0);
  EXPECT_EQ(ImportFile(from_file, kPgFormatEngineDoc, 0, 0, in), 0);
  _lclose(in);
  EXPECT_EQ(pgSaveDocBytes(from_file), bytes);

  // A part: only its text, with its own styles.
  const int32_t bold = int32_t(doc->text.find(u"bold"));
  const PgRange range{bold, bold + 4};
  pg_ref part = pgNew({0, 0, 10, 10});
  ASSERT_EQ(read_back(pgSaveDocBytes(doc, &range), part), 0);
  EXPECT_EQ(pgTextUtf8(part), "bold");
  EXPECT_TRUE(pgGetStyleInfo(part, 0).flags & kPgBold);
  for (pg_ref d : {doc, again, from_file, part}) pgDispose(d);
}

TEST(EngineDocTest, DamageAndOtherSystems) {
  pg_ref doc = sample();
  const std::string bytes = pgSaveDocBytes(doc);
  // Every cut: refused (no core) or read as far as sound, never past the source.
  for (std::size_t n = 0; n < bytes.size(); n += 7) {
    pg_ref cut = pgNew({0, 0, 10, 10});
    const int status = read_back(bytes.substr(0, n), cut);
    if (status == 0) {
      EXPECT_EQ(cut->text, doc->text) << n;
      EXPECT_EQ(pgCheckDocument(cut), "") << n;
    } else {
      EXPECT_EQ(status, kPgDocDamaged) << n;
      EXPECT_EQ(pgTextSize(cut), 0) << n;
    }
    pgDispose(cut);
  }
  // A flipped byte in the core: refused; in the last section (the page): the rest stays.
  std::string core = bytes;
  core[40] ^= 0x5A;
  pg_ref refused = pgNew({0, 0, 10, 10});
  EXPECT_EQ(read_back(core, refused), kPgDocDamaged);
  std::string page = bytes;
  page[page.size() - 3] ^= 0x5A;
  pg_ref partial = pgNew({0, 0, 10, 10});
  EXPECT_EQ(read_back(page, partial), 0);
  EXPECT_EQ(partial->text, doc->text);
  EXPECT_TRUE(partial->title.empty());
  // Another file altogether; a form whose sections are laid out otherwise; a later form that
  // only adds a section, which is skipped.
  EXPECT_EQ(read_back("{\\rtf1 not ours}", refused), kPgDocDamaged);
  std::string other = bytes;
  other[9] = 2;
  EXPECT_EQ(read_back(other, refused), kPgVersionError);
  std::string later = bytes;
  later[8] = 7;
  later[12] = 6;  // six sections: the sixth is one this reader does not know
  for (const char c : std::string("\x63\0\0\0\x04\0\0\0", 8)) later.push_back(c);
  const std::string extra = "abcd";
  uint32_t h = 2166136261u;  // its check, as the form reckons it
  for (char c : extra) h = (h ^ uint8_t(c)) * 16777619u;
  for (int i = 0; i < 4; ++i) later.push_back(char(h >> (8 * i)));
  later += extra;
  pg_ref newer = pgNew({0, 0, 10, 10});
  EXPECT_EQ(read_back(later, newer), 0);
  EXPECT_EQ(newer->text, doc->text);
  pgDispose(newer);

  // Saved on a Macintosh: its font names go through the substitution table.
  PgFont helvetica;
  helvetica.name = "Helvetica";
  PgStyle style = pgGetStyleInfo(doc, 0);
  style.font = pgAddFontInfo(doc, helvetica);
  pgInsertText(doc, 0, u"mac", 3, &style, &helvetica, nullptr);
  pg_ref mac = pgNew({0, 0, 10, 10});
  uint16_t platform = 0;
  ASSERT_EQ(read_back(pgSaveDocBytes(doc, nullptr, kPgDocMac), mac, &platform), 0);
  EXPECT_EQ(platform, kPgDocMac);
  EXPECT_EQ(pgGetFontInfo(mac, 0).name, "Arial");
  EXPECT_EQ(pgGetFontInfo(mac, 0).alternate, "Helvetica");
  for (pg_ref d : {doc, refused, partial, mac}) pgDispose(d);
}

TEST(EngineDocTest, StylesNamingMissingRecordsAreMended) {
  // A style whose font lies past the list takes the last font; an item that is not there is
  // none. The core is written again with the bad numbers and its check mended.
  pg_ref doc = pgNew({0, 0, 612, 792});
  PgStyle style = pgDefaultStyle();
  pgInsertText(doc, 0, u"x", 1, &style, nullptr, nullptr);
  doc->styles[0].font = 99;
  doc->styles[0].embed = 7;
  const std::string bytes = pgSaveDocBytes(doc);
  pg_ref again = pgNew({0, 0, 10, 10});
  ASSERT_EQ(read_back(bytes, again), 0);
  EXPECT_EQ(pgGetStyleInfo(again, 0).font, int32_t(again->fonts.size()) - 1);
  EXPECT_EQ(pgGetStyleInfo(again, 0).embed, -1);
  pgDispose(doc);
  pgDispose(again);
}

}  // namespace

namespace {

// The book text editor's Save Text As and Insert File in the two new forms: what is saved comes
// back with its text and faces; a file that does not check changes nothing.
TEST(EngineDocTest, TheTextEditorSavesAndInsertsWebPagesAndItsOwnForm) {
  const std::string dir = ::testing::TempDir();
  TextEditor ed;
  ed.TypeUtf8("Parish <records> & more\rsecond line");
  ed.SetSelection(0, 6);
  ed.SetFlag(kPgBold, true);
  const RemovedAfter htm_file(dir + "/editor.htm"), gvd_file(dir + "/editor.gvd"),
      bad_file(dir + "/bad.gvd");
  const std::string &htm = htm_file.path(), &gvd = gvd_file.path(), &bad = bad_file.path();
  ASSERT_EQ(ed.SaveFile(htm.c_str(), kTextFormatHtml), 0);
  ASSERT_EQ(ed.SaveFile(gvd.c_str(), kTextFormatEngineDoc), 0);
  EXPECT_NE(richtext_test::read_file(htm).find("<b>Parish</b> &lt;records&gt; &amp; more"),
            std::string::npos);
  for (const std::string& path : {htm, gvd}) {
    TextEditor other;
    ASSERT_EQ(other.InsertFile(path.c_str(), path == htm ? kTextFormatHtml : kTextFormatEngineDoc),
              0);
    EXPECT_NE(other.PlainTextUtf8().find("Parish <records> & more\rsecond line"), std::string::npos)
        << path << other.PlainTextUtf8();
  }
  std::string damaged = richtext_test::read_file(gvd);
  damaged[30] ^= 1;
  std::ofstream(bad, std::ios::binary) << damaged;
  TextEditor other;
  other.TypeUtf8("kept");
  EXPECT_EQ(other.InsertFile(bad.c_str(), kTextFormatEngineDoc), kPgDocDamaged);
  EXPECT_EQ(other.PlainTextUtf8(), "kept");
}

}  // namespace
