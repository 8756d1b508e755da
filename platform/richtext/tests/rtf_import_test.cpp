// The RTF reader over small RTF texts: each case imports one text and compares the document's
// runs, written out as "{attributes}text" per style run, or the records a word sets.
#include "platform/richtext/rtf_import.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/le_bytes.h"
#include "platform/richtext/tests/richtext_test_support.h"

namespace {

using richtext_test::import_rtf;
using richtext_test::runs;

TEST(RtfImport, CharacterWordsAndGroups) {
  const struct {
    const char* rtf;
    // Colours print with blue in the high byte and red in the low one, so \red255 alone reads
    // c0000FF. \cf9 points past the three-entry table and leaves the colour as it was, which is
    // why "bc" stays one run. Helvetica and Times arrive under the names Arial and Times New
    // Roman.
    const char* expected;
  } cases[] = {
      {"{\\rtf1 \\b bold\\b0  plain}", "{b}bold{} plain"},
      {"{\\rtf1 \\b1 on\\b0 off}", "{b}on{}off"},
      // A group's format ends with the group; the blank after it is plain.
      {"{\\rtf1 {\\b one} two}", "{b}one{} two"},
      {"{\\rtf1 {\\i a{\\b b}c}d}", "{i}a{b i}b{i}c{}d"},
      {"{\\rtf1 \\i\\ul x\\ul0 y}", "{i u}x{i}y"},
      {"{\\rtf1 \\fs21 x}", "{s10}x"},
      {"{\\rtf1 \\fs48 x\\plain y}", "{s24}x{}y"},
      {"{\\rtf1 \\v hid\\v0 den}", "{v}hid{}den"},
      {"{\\rtf1 \\fs24 a\\super b\\nosupersub}", "{}a{super4 s9}b"},
      {"{\\rtf1 \\fs24 a\\sub b}", "{}a{sub4 s9}b"},
      {"{\\rtf1 a\\up6 b\\up0 c}", "{}a{super3}b{}c"},
      {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\cf1 r\\cf2 b\\cf9 c}",
       "{c0000FF}r{cFF0000}bc"},
      {"{\\rtf1{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss{\\*\\panose 0}Helvetica;}}\\f1 x\\f0 "
       "y}",
       "{f=Arial}x{f=Times New Roman}y"},
      // Words end at a delimiter; an unknown word is ignored with its parameter.
      {"{\\rtf1 a\\unknownword123 b\\par}", "{}ab\r"},
      {"{\\rtf1 \\bnot a word}", "{}a word"},
  };
  for (const auto& c : cases) {
    auto r = import_rtf(c.rtf);
    // Unknown words and numbers outside the tables are part of these cases, and the reader must
    // still report success for them.
    EXPECT_EQ(r->status, kPgNoError) << c.rtf;
    EXPECT_EQ(runs(r->doc), c.expected) << c.rtf;
  }
}

// The import is spelled out step by step here because the resolution has to be on the document
// before Import runs.
TEST(RtfImport, ASuperscriptIsRaisedByTheSamePointsAtEveryResolution) {
  // A report is translated at its printer's resolution: the raise of a 9-point superscript of
  // 12-point text stays a few points there too, not as many points as the printer has dots.
  for (const int32_t dpi : {72, 300, 600, 1200}) {
    SCOPED_TRACE(dpi);
    pg_ref doc = pgNew({0, 0, 432, 648});
    pgSetDeviceRes(doc, dpi);
    RtfImportFilter filter;
    std::string source = "{\\rtf1 \\fs24 a{\\super 7}{\\sub 2}}";
    ASSERT_EQ(filter.Open(&source, &pgScrapMemoryRead, 0, -1), kPgNoError);
    ASSERT_EQ(filter.Import(doc, -1, 0, 1, 0), kPgNoError);
    const std::string r = runs(doc);
    // Four points is 16.67 dots at 300 to the inch, not a whole number, so a raise of 3 or 4
    // passes. The subscript must drop by the same amount as the superscript rises, and the size
    // must be 9 either way.
    EXPECT_TRUE(r == "{}a{super3 s9}7{sub3 s9}2" || r == "{}a{super4 s9}7{sub4 s9}2") << r;
    pgDispose(doc);
  }
}

// The same byte means different characters under \ansi and \mac: \'80 is the euro sign in the
// first, and \'8e is e-acute in the second. \page becomes a form feed and \line a line feed, while
// \sect leaves nothing in the text.
TEST(RtfImport, CharactersEscapesAndUnicode) {
  const struct {
    const char* rtf;
    const char* expected;
  } cases[] = {
      {"{\\rtf1\\ansi caf\\'e9}", "caf\xC3\xA9"},
      {"{\\rtf1\\ansi \\'80 \\'93q\\'94}", "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
      {"{\\rtf1\\mac \\'8e \\'d0}", "\xC3\xA9 \xE2\x80\x93"},
      {"{\\rtf1 \\\\ \\{ \\} \\: \\~}", "\\ { } : \xC2\xA0"},
      {"{\\rtf1 \\bullet\\ldblquote\\rdblquote\\lquote\\rquote}",
       "\xE2\x80\xA2\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x98\xE2\x80\x99"},
      {"{\\rtf1\\mac \\bullet\\ldblquote}", "\xE2\x80\xA2\xE2\x80\x9C"},
      {"{\\rtf1 a\\line b\\tab c\\page d\\sect e\\par}", "a\nb\tc\fde\r"},
      // \u with its fallback skipped: one byte unless \uc says otherwise, hex escapes counting
      // as one.
      {"{\\rtf1 \\u233?t}", "\xC3\xA9t"},
      {"{\\rtf1 \\uc2\\u8364 EUt}", "\xE2\x82\xACt"},
      {"{\\rtf1 \\uc2\\u8364\\'80\\'80t}",
       "\xE2\x82\xAC"
       "t"},
      {"{\\rtf1 \\uc0\\u233 t}", "\xC3\xA9t"},
      {"{\\rtf1 {\\uc3\\u233 abc}\\u233?}", "\xC3\xA9\xC3\xA9"},
      {"{\\rtf1 \\u-3913?}", "\xEF\x82\xB7"},
      {"{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
      // Outside Unicode's 16-bit range: not a character, so its fallback stands.
      {"{\\rtf1 \\u70000?}", "?"},
      {"{\\rtf1 \\u-40000?}", "?"},
      {"{\\rtf1 \\u-8704?x}", "\xEF\xBF\xBDx"},  // a low surrogate alone
      // Destinations leave no text.
      {"{\\rtf1 a{\\*\\unknown {\\b x}}b}", "ab"},
      {"{\\rtf1 a{\\footnote note}b{\\header h}c}", "abc"},
      {"{\\rtf1 {\\info{\\title T}{\\author A}}x}", "x"},
  };
  for (const auto& c : cases) {
    auto r = import_rtf(c.rtf);
    EXPECT_EQ(pgTextUtf8(r->doc), c.expected) << c.rtf;
  }
}

// Measures are in twips, 20 to a point: \li720 is 36 and \fi-360 is -18. The minus sign of \sl-360
// does not reach line_spacing, which holds 18.
TEST(RtfImport, ParagraphWords) {
  auto r = import_rtf(
      "{\\rtf1 \\li720\\fi-360\\ri1440\\qc\\sb240\\sa120\\sl-360\\tqr\\tldot\\tx2880\\tx100 "
      "a\\par\\pard b\\par\\pard\\qj\\box\\brdrth\\brdrw10\\shading2500 c\\par}");
  ASSERT_EQ(pgTextUtf8(r->doc), "a\rb\rc\r");
  const PgParagraph& a = pgGetParInfoRec(r->doc, 0);
  EXPECT_EQ(a.left_indent, 36);
  EXPECT_EQ(a.first_indent, -18);
  EXPECT_EQ(a.right_indent, 72);
  EXPECT_EQ(a.alignment, kPgAlignCenter);
  EXPECT_EQ(a.space_before, 12);
  EXPECT_EQ(a.space_after, 6);
  EXPECT_EQ(a.line_spacing, 18);
  ASSERT_EQ(a.tab_count, 2);
  // Tabs keep the order they were written in, not the order of their positions: 2880 twips (144
  // points) comes before 100.
  EXPECT_EQ(a.tabs[0].position, 144);
  EXPECT_EQ(a.tabs[0].kind, kPgTabRight);
  EXPECT_EQ(a.tabs[0].leader, '.');
  // \tqr and \tldot apply to the next \tx only, so the second stop falls back to a left tab
  // without a leader.
  EXPECT_EQ(a.tabs[1].kind, kPgTabLeft);
  EXPECT_EQ(a.tabs[1].leader, 0);
  const PgParagraph& b = pgGetParInfoRec(r->doc, 2);
  // Offset 2 is "b" in "a\rb\rc\r". \pard has to clear every paragraph setting made for "a", so
  // the whole record is compared, not single fields.
  EXPECT_EQ(b, pgGetDefaultPar(r->doc));
  const PgParagraph& c = pgGetParInfoRec(r->doc, 4);
  EXPECT_EQ(c.alignment, kPgAlignJustify);
  // One byte per side, so \box sets all four.
  EXPECT_EQ(c.borders, 0x01010101u);
  EXPECT_EQ(c.border_width, 3);  // thick: (10 twips) x 2, at most 7
  // \shading counts hundredths of a percent: 2500 is 25%, which leaves 75% of 256, or 192 (0xC0),
  // in each colour channel.
  EXPECT_EQ(c.shading, 0xC0C0C0u);
}

// Each \cell but the last in a row turns into a tab, and the row ends in one carriage return. That
// makes a row of three cells one paragraph of six characters.
TEST(RtfImport, TableRowsBecomeTabSeparatedParagraphs) {
  auto r = import_rtf(
      "{\\rtf1 before\\par"
      "\\trowd\\clbrdrb\\cellx1000\\cellx2000\\cellx3000\\intbl a\\cell b\\cell c\\cell\\row"
      "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl d\\cell e\\cell f\\cell\\row"
      "\\pard after\\par}");
  EXPECT_EQ(pgTextUtf8(r->doc), "before\ra\tb\tc\rd\te\tf\rafter\r");
  // "before" and its carriage return fill offsets 0 to 6, so the first row starts at 7 and the
  // second at 13.
  const PgParagraph& row = pgGetParInfoRec(r->doc, 7);
  ASSERT_EQ(row.table.cell_count, 3);
  EXPECT_EQ(row.table.cells[0].right, 50);
  // The bottom border sits in the highest byte of the cell's border value.
  EXPECT_EQ(row.table.cells[0].border, 0x1000000u);
  EXPECT_EQ(row.table.cells[2].right, 150);
  EXPECT_EQ(row.table.start, 50);
  EXPECT_NE(row.table.id, 0u);
  EXPECT_EQ(pgGetParInfoRec(r->doc, 13).table.id, row.table.id);  // one table, two rows
  EXPECT_EQ(pgGetParInfoRec(r->doc, 0).table.cell_count, 0);
  // Offset 20 lies in "after": \pard must end the table, or the following text would keep the
  // cells of the row above.
  EXPECT_EQ(pgGetParInfoRec(r->doc, 20).table.cell_count, 0);
}

// Style 0 supplies the document's default paragraph, so its \qj shows up there and not only in the
// named style.
TEST(RtfImport, StyleSheetAndDefaultFont) {
  auto r = import_rtf(
      "{\\rtf1\\deff1{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}"
      "{\\stylesheet{\\s0\\qj Normal;}{\\s1\\b\\fs28\\li720 Heading;}{\\s2\\sbasedon1\\i Sub;}}"
      "\\s1 H\\par\\pard\\plain\\s2 S\\par}");
  ASSERT_EQ(r->doc->named_styles.size(), 3u);
  EXPECT_EQ(r->doc->named_styles[0].name, "Normal");
  EXPECT_EQ(r->doc->default_named_style, 0);
  EXPECT_EQ(pgGetDefaultPar(r->doc).alignment, kPgAlignJustify);
  // \deff1 puts Arial first although the font table lists Courier New before it.
  EXPECT_EQ(r->doc->fonts.front().name, "Arial");
  // "S" uses style 2, based on the heading style, yet shows neither its bold nor its 14 points.
  // Only the paragraph side, the indent checked below, comes down from the base style.
  EXPECT_EQ(runs(r->doc), "{b s14}H\r{i}S\r");
  EXPECT_EQ(pgGetParInfoRec(r->doc, 0).left_indent, 36);
  EXPECT_EQ(pgGetParInfoRec(r->doc, 2).left_indent, 36);  // taken from the style it is based on
  // A character style the sheet marks with an asterisk is skipped, and the sheet still ends
  // where its group does.
  auto skipped = import_rtf(
      "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\*\\cs10\\b Strong;}{\\s1\\i Quote;}}"
      "\\s1 text\\par}");
  EXPECT_EQ(runs(skipped->doc), "{i}text\r");
  // The skipped character style must not take a slot, so Quote is entry 1, directly after Normal.
  ASSERT_EQ(skipped->doc->named_styles.size(), 2u);
  EXPECT_EQ(skipped->doc->named_styles[1].name, "Quote");
}

TEST(RtfImport, PicturesAndObjects) {
  auto r = import_rtf(
      "{\\rtf1 a{\\pict\\wmetafile8\\picw1000\\pich500\\picwgoal2000\\pichgoal1000\\picscalex50 "
      "0102 03\r\n04}b{\\pict\\macpict\\picw30\\pich40\\bin3 ABC}c"
      "{\\object\\objemb\\objw200\\objh100{\\*\\objdata 0A0B}{\\result{\\pict\\wmetafile8 FF}}}d}");
  // Each item has a style run of its own, and the text after it goes back to the plain format. The
  // number tells the items apart: 9 for the Windows metafile, 8 for the Mac picture, 36 for the
  // object.
  EXPECT_EQ(runs(r->doc), "{}a{item9}[]{}b{item8}[]{}c{item36}[]{}d");
  ASSERT_EQ(r->doc->embeds.size(), 3u);
  const PgEmbed& wmf = r->doc->embeds[0];
  // The blank and the line end inside the hex digits are skipped, not read as data.
  EXPECT_EQ(wmf.data, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(wmf.width, 50);   // 2000 twips is 100 points, halved
  EXPECT_EQ(wmf.height, 50);  // no vertical scale
  // The scale is a fraction of 65536, so 50 percent is 32768.
  EXPECT_EQ(wmf.scale_x, 32768);
  // The raw numbers stay as the source gave them, untouched by scaling, so that the RTF writer can
  // put the same \picw and \picwgoal words out again.
  EXPECT_EQ(wmf.raw_width, 1000);
  EXPECT_EQ(wmf.raw_width_goal, 2000);
  const PgEmbed& mac = r->doc->embeds[1];
  // After \bin3 and its blank, three bytes are taken as they are, not as hex digits.
  EXPECT_EQ(mac.data, (std::vector<uint8_t>{'A', 'B', 'C'}));
  // This picture has no goal size, so \picw itself gives the width, with no division by 20.
  EXPECT_EQ(mac.width, 30);
  const PgEmbed& object = r->doc->embeds[2];
  EXPECT_EQ(object.object_data, (std::vector<uint8_t>{0x0A, 0x0B}));
  // An object keeps two sets of bytes: object_data from \objdata, and data from the picture inside
  // \result.
  EXPECT_EQ(object.data, (std::vector<uint8_t>{0xFF}));
  EXPECT_EQ(object.width, 10);
  EXPECT_TRUE(object.flags & kPgEmbedIsResult);

  // \objdata is accepted without the \* that usually marks it.
  auto plain_objdata = import_rtf("{\\rtf1 {\\object\\objw20{\\objdata 0C0D}}x}");
  EXPECT_EQ(runs(plain_objdata->doc), "{item36}[]{}x");
  EXPECT_EQ(plain_objdata->doc->embeds[0].object_data, (std::vector<uint8_t>{0x0C, 0x0D}));

  // Without the picture option the data is skipped and no item is made.
  auto skipped = import_rtf("{\\rtf1 a{\\pict\\wmetafile8 0102}{\\pict\\macpict\\bin2 XY}b}",
                            0xFFFFFF & ~kImportPictures);
  // The two bytes after \bin2 have to be stepped over as well, or "XY" would turn up in the text.
  EXPECT_EQ(runs(skipped->doc), "{}ab");
}

// The reader passes back the pointer given to import_rtf, and the cast is not checked, so that
// pointer must be to a vector of exactly this pair type.
void collect_key(void* data, uint32_t key, int32_t length) {
  static_cast<std::vector<std::pair<uint32_t, int32_t>>*>(data)->emplace_back(key, length);
}

TEST(RtfImport, OwnWordsPageMarksAndIndexKeys) {
  std::vector<std::pair<uint32_t, int32_t>> keys;
  // Options of 0 still bring in the text and the page marks, as the checks below show.
  auto r = import_rtf("{\\rtf1 one\\gvxpdf7 two\\gvxindhi2\\gvxindlo5 x\\gvxpdf8\\par}", 0,
                      &collect_key, &keys);
  // Each page mark takes one character of the text, U+FFFC, which counts in the offsets used
  // below: the marks are at 3 and 8.
  EXPECT_EQ(pgTextUtf8(r->doc), "one\xEF\xBF\xBCtwox\xEF\xBF\xBC\r");
  ASSERT_EQ(r->doc->embeds.size(), 2u);
  EXPECT_EQ(r->doc->embeds[0].kind, kPgEmbedPageMark);
  EXPECT_EQ(Le_Get32(r->doc->embeds[0].data.data(), 0), 7u);
  EXPECT_EQ(Le_Get32(r->doc->embeds[1].data.data(), 0), 8u);
  // A style's embed is an index into embeds, and -1 means the run holds no item.
  EXPECT_EQ(pgGetStyleInfo(r->doc, 3).embed, 0);
  EXPECT_EQ(pgGetStyleInfo(r->doc, 8).embed, 1);
  EXPECT_EQ(pgGetStyleInfo(r->doc, 4).embed, -1);
  ASSERT_EQ(keys.size(), 1u);
  // The two index words give one key, high part times 32768 plus low part: 2 * 32768 + 5 = 65541.
  // The 7 is the text length at that point: "one", the mark and "two".
  EXPECT_EQ(keys[0], std::make_pair(uint32_t(2 * 32768 + 5), int32_t(7)));
}

TEST(RtfImport, ContentsAndIndexEntriesBecomeLinks) {
  auto r = import_rtf("{\\rtf1 a{\\tc Chapter;}b{\\xe Smith}c}");
  EXPECT_EQ(pgTextUtf8(r->doc), "aChapter;bSmithc");
  ASSERT_EQ(r->doc->target_links.size(), 2u);
  const PgLink& tc = r->doc->target_links[0];
  // The closing semicolon is left out of the address but stays in the text, so the link covers
  // offsets 1 to 8, with end one past the last character.
  EXPECT_EQ(tc.address, "Chapter");
  EXPECT_EQ(tc.kind, 4);
  EXPECT_EQ(tc.begin, 1);
  EXPECT_EQ(tc.end, 9);
  // The assertion stops the test before a negative style could be used as an index on the next
  // line.
  ASSERT_GE(tc.style, 0);
  EXPECT_EQ(r->doc->hyperlink_styles[tc.style].normal, 0x9D00u);
  const PgLink& xe = r->doc->target_links[1];
  EXPECT_EQ(xe.address, "Smith");
  EXPECT_EQ(xe.kind, 2);
  EXPECT_EQ(xe.begin, 10);
  EXPECT_EQ(xe.end, 15);
  auto without = import_rtf("{\\rtf1 a{\\tc Chapter;}b}", 0xFFFFFF & ~kImportIndexLinks);
  EXPECT_TRUE(without->doc->target_links.empty());
}

TEST(RtfImport, OptionsAndPageLayout) {
  // Without the text option the runs arrive with their styles but no text.
  auto no_text = import_rtf("{\\rtf1 \\b bold\\b0 plain}", 0xFFFFFF & ~kImportText);
  EXPECT_EQ(pgTextSize(no_text->doc), 0);
  bool bold_style = false;
  // The text is gone, so the bold run can be seen only in the document's list of styles.
  for (const PgStyle& s : no_text->doc->styles) bold_style = bold_style || (s.flags & kPgBold);
  EXPECT_TRUE(bold_style);
  auto no_hidden = import_rtf("{\\rtf1 a{\\v b}c}", 0xFFFFFF & ~kImportHiddenText);
  EXPECT_EQ(pgTextUtf8(no_hidden->doc), "ac");

  auto plain = import_rtf("{\\rtf1 x}");
  // The order is left, top, right, bottom. Without margin words the sides get 90 points and top
  // and bottom 72.
  EXPECT_EQ(plain->doc->info.margins, (PgRect{90, 72, 90, 72}));
  auto layout = import_rtf("{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margr720\\margt360 x}",
                           0xFFFFFF | kImportAreaFromPage);
  // \margb is absent, so the bottom margin keeps its 72 points while the other three come from the
  // source.
  EXPECT_EQ(layout->doc->info.margins, (PgRect{72, 18, 36, 72}));
  EXPECT_EQ(layout->doc->info.page.right, 612);
  EXPECT_EQ(layout->doc->info.page.bottom, 792);
  // The area is the page less its margins: 612 - 36 = 576 on the right and 792 - 72 = 720 at the
  // bottom.
  EXPECT_EQ(layout->doc->area, (PgRect{72, 18, 576, 720}));
}

TEST(RtfImport, ADocumentTooOldIsRefused) {
  pg_ref doc = pgNew({0, 0, 432, 648});
  doc->version = 0x10014;
  RtfImportFilter filter;
  std::string source = "{\\rtf1 x}";
  ASSERT_EQ(filter.Open(&source, &pgScrapMemoryRead, 0, -1), kPgNoError);
  // Open takes the source without looking at the document. The version is refused by Import,
  // before any text goes in.
  EXPECT_EQ(filter.Import(doc, -1, 0, 1, 0), kPgVersionError);
  EXPECT_EQ(pgTextSize(doc), 0);
  pgDispose(doc);
}

TEST(RtfImport, BadInputIsIgnoredOrCutAtABound) {
  // Text must survive on both sides of the depth bound: "x" lies inside 5000 open groups, and " y"
  // follows after they have closed.
  const std::string deep = std::string(5000, '{') + "\\b x" + std::string(5000, '}') + " y";
  std::string nested_rows = "{\\rtf1 ";
  // Each \trowd starts another row while none has been ended, so the rows pile up 40 deep before
  // the single \row.
  for (int i = 0; i < 40; ++i) nested_rows += "\\trowd\\cellx100\\intbl ";
  nested_rows += "a\\cell\\row}";
  std::string many_cells = "{\\rtf1 \\trowd";
  for (int i = 1; i <= 40; ++i) many_cells += "\\cellx" + std::to_string(i * 100);
  many_cells += "\\intbl a\\cell\\row}";
  const struct {
    const char* name;
    // A std::string rather than a pointer, because the case with a NUL needs its length given: a
    // plain C string would stop at the zero byte.
    std::string rtf;
    // A \bin count past the end still makes an item, while a negative count makes none. A bad hex
    // pair loses only its \' and leaves "zz" as text.
    const char* expected;
  } cases[] = {
      {"unbalanced closing braces", "}}}{\\rtf1 \\b x}}} y", "x y"},
      {"unclosed groups", "{\\rtf1 {{{\\b x", "x"},
      {"over-long word", "{\\rtf1 a\\" + std::string(200, 'b') + "1 c}", "ac"},
      {"over-long number", "{\\rtf1 \\fs99999999999999999999 a\\li-99999999999999 b}", "ab"},
      {"hex pair cut at the end", "{\\rtf1 a\\'e", "a"},
      {"hex pair with a bad digit", "{\\rtf1 a\\'zz}", "azz"},
      {"backslash at the end", "{\\rtf1 a\\", "a"},
      {"groups nested past the bound", deep, "x y"},
      {"rows nested past the bound", nested_rows, "a\r"},
      {"a 33rd cell", many_cells, "a\r"},
      {"\\bin count past the source", "{\\rtf1 a{\\pict\\macpict\\bin60000 AB}", "a[]"},
      {"negative \\bin count", "{\\rtf1 a{\\pict\\macpict\\bin-5 AB}c}", "ac"},
      {"picture larger than its data", "{\\rtf1 {\\pict\\wmetafile8\\picw99999\\pich99999 A}b}",
       "b"},
      {"colour and font numbers not in the tables", "{\\rtf1 \\cf40\\f12\\s9 a}", "a"},
      {"style sheet never closed", "{\\rtf1{\\stylesheet{\\s1 A;}{\\s2 B", ""},
      {"font table never closed", "{\\rtf1{\\fonttbl{\\f0 A;}", ""},
      {"NUL bytes", std::string("{\\rtf1 a\0b}", 10), "ab"},
      {"escaped control characters", "{\\rtf1 a\\'11\\'00\\u17?\\u0?b}", "ab"},
  };
  for (const auto& c : cases) {
    auto r = import_rtf(c.rtf);
    // Malformed input is not an error to the caller: each case reports success and keeps the text
    // that could be read.
    EXPECT_EQ(r->status, kPgNoError) << c.name;
    EXPECT_EQ(pgTextUtf8(r->doc), c.expected) << c.name;
  }
}

}  // namespace
