// The export filters over small documents: plain text with its line ends, the writer's numbers,
// the RTF writer's escapes, header, format changes, tables, line breaks and embedded items, and
// RTF written and read back by the program's own reader.
#include "platform/richtext/rtf_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/richtext/tests/richtext_test_support.h"

namespace {

using richtext_test::import_rtf;
using richtext_test::runs;

std::string export_with(ExportFilter& filter, pg_ref doc, uint32_t options = 0x2FFFFFF,
                        int* status = nullptr) {
  std::string out;
  filter.Open(HFILE_ERROR, &out, nullptr, 0);
  const int s = filter.Export(doc, nullptr, options, 0);
  if (status) *status = s;
  return out;
}

std::string rtf_of(pg_ref doc) {
  RtfExportFilter filter;
  int status = -1;
  std::string out = export_with(filter, doc, 0xFFFFFF, &status);
  EXPECT_EQ(status, 0);
  return out;
}

// The RTF written for a document read from `rtf`.
std::string rerun(const std::string& rtf) { return rtf_of(import_rtf(rtf)->doc); }

// The RTF without its line ends, which only keep lines short.
std::string flat(std::string rtf) {
  for (std::size_t at = rtf.find("\r\n"); at != std::string::npos; at = rtf.find("\r\n", at))
    rtf.erase(at, 2);
  return rtf;
}

// The body: what follows the header's \pard and its character words, without line ends.
std::string body(const std::string& rtf) {
  const std::string f = flat(rtf);
  const std::size_t at = f.find("\\pard ");
  return at == std::string::npos ? f : f.substr(at);
}

// Exposes the writer and lets the walk cut runs at style changes.
class WriterProbe : public ExportFilter {
 public:
  explicit WriterProbe(bool styles = false) {
    if (styles) features_ |= kFeatureStyles;
  }
  std::string Decimal(int16_t v) { return Take([&] { PutDecimal(v); }); }
  std::string Hex(uint8_t v) { return Take([&] { PutHex(v); }); }
  std::string Words(uint32_t v) {
    return Take([&] {
      PutWord16(uint16_t(v));
      PutWord24(v);
      PutWord32(v);
    });
  }

 private:
  template <typename F>
  std::string Take(F f) {
    std::string out;
    Open(HFILE_ERROR, &out, nullptr, 0);
    f();
    FlushOutput();
    return out;
  }
};

// Writes each run as "[text]", marked with S or T when it lies in a source or target link.
class RunLog : public ExportFilter {
 public:
  RunLog() { features_ |= kFeatureStyles | kFeatureParagraphs; }
  int WriteRun() override {
    log += "[";
    for (char16_t c : run_text_) log += c == u'\r' ? '|' : char(c);
    if (source_link_) log += "S";
    if (target_link_) log += "T";
    log += "]";
    return 1;
  }
  std::string log;
};

TEST(ExportFilter, RunsEndAtStylesParagraphsAndLinks) {
  auto doc = import_rtf("{\\rtf1 ab{\\b cd}ef\\par\\li720 gh\\par}");
  PgLink source;
  source.begin = 1;
  source.end = 3;
  pgInsertURL(doc->doc, source, false);
  PgLink target;
  target.begin = 5;
  target.end = 9;
  pgInsertURL(doc->doc, target, true);
  const struct {
    uint32_t options;
    const char* runs;
  } cases[] = {
      {0xFFFFFF, "[a][bS][cS][d][e][f|T][ghT][|]"},
      {0xFFFFFF & ~kExportCutAtLinks, "[ab][cd][ef|][gh|]"},
  };
  for (const auto& c : cases) {
    RunLog log;
    export_with(log, doc->doc, c.options);
    EXPECT_EQ(log.log, c.runs) << std::hex << c.options;
  }
}

TEST(ExportFilter, PlainTextGetsALineFeedAfterEachCarriageReturn) {
  const struct {
    const char* rtf;
    bool styles;
    const char* expected;
  } cases[] = {
      {"{\\rtf1 a\\par b}", false, "a\r\nb"},
      // The last carriage return gets no line feed: none follows it.
      {"{\\rtf1 a\\par}", false, "a\r"},
      {"{\\rtf1 \\par\\par x}", false, "\r\n\r\nx"},
      {"{\\rtf1 caf\\'e9}", false, "caf\xE9"},
      // A run that ends in a carriage return: its line feed comes before the next run's text.
      {"{\\rtf1 a\\par{\\b b}\\par}", true, "a\r\nb\r"},
  };
  for (const auto& c : cases) {
    auto doc = import_rtf(c.rtf);
    WriterProbe filter(c.styles);
    EXPECT_EQ(export_with(filter, doc->doc), c.expected) << c.rtf;
  }
  // The line feeds are decided when the filter opens, whatever options the walk is given.
  auto doc = import_rtf("{\\rtf1 a\\par b}");
  ExportFilter filter;
  EXPECT_EQ(export_with(filter, doc->doc, 0xFFFFFF), "a\r\nb");
}

TEST(ExportFilter, WriterNumbers) {
  WriterProbe w;
  const struct {
    int16_t value;
    const char* text;
  } decimals[] = {{0, "0"}, {-40, "-40"}, {1000, "1000"}, {32767, "32767"}, {-32768, "-32768"}};
  for (const auto& d : decimals) EXPECT_EQ(w.Decimal(d.value), d.text);
  EXPECT_EQ(w.Hex(0xE9), "e9");
  EXPECT_EQ(w.Hex(0x0A), "0a");
  EXPECT_EQ(w.Words(0x01020304), std::string("\x03\x04\x02\x03\x04\x01\x02\x03\x04", 9));
}

TEST(ExportFilter, PictureDataOnlyForKindsThatCarryIt) {
  ExportFilter filter;
  int32_t size = -1;
  void* handle = nullptr;
  PgEmbed empty;
  empty.kind = kPgEmbedMetafile;
  EXPECT_EQ(filter.GetPictureData(empty, &size, &handle), nullptr);
  EXPECT_EQ(size, 0);
  PgEmbed mark;
  mark.kind = kPgEmbedPageMark;
  mark.data = {1, 2, 3, 4};
  EXPECT_EQ(filter.GetPictureData(mark, &size, &handle), nullptr);
  EXPECT_EQ(size, 0);
  PgEmbed object;
  object.kind = kPgEmbedObject;
  object.object_data = {7, 8};
  object.data = {9};
  const uint8_t* data = filter.GetPictureData(object, &size, &handle);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(data[0], 7);
  filter.ReleasePictureData(object, handle);
}

TEST(ExportFilter, ExportFileChoosesTheFilterByFormatCode) {
  auto doc = import_rtf("{\\rtf1 one\\par two}");
  char dir[] = "/tmp/gvx_export_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/out";
  auto written = [&](int format, int* status) {
    const HFILE file = _lcreat(path.c_str(), 0);
    EXPECT_NE(file, HFILE_ERROR);
    *status = ExportFile(doc->doc, format, 0, 0, nullptr, 0, file);
    _lclose(file);
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  int status = -1;
  EXPECT_EQ(written(kPgFormatText, &status), "one\r\ntwo");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(written(kPgFormatRtf, &status).rfind("{\\rtf1\\ansi\\deff0 ", 0), 0u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(written(kPgFormatEngineDoc, &status).rfind("GVXDOC\r\n", 0), 0u);
  EXPECT_EQ(status, 0);
  EXPECT_NE(written(kPgFormatHtml, &status).find("one<br>\r\ntwo"), std::string::npos);
  EXPECT_EQ(status, 0);
  for (int format : {0, 9}) {
    EXPECT_EQ(written(format, &status), "") << format;
    EXPECT_EQ(status, kPgBadFormat) << format;
  }
  // A destination that refuses the bytes: the failure is the answer, not success.
  const HFILE read_only = _lopen(path.c_str(), OF_READ);
  ASSERT_NE(read_only, HFILE_ERROR);
  EXPECT_EQ(ExportFile(doc->doc, kPgFormatRtf, 0, 0, nullptr, 0, read_only), kPgWriteError);
  _lclose(read_only);
  unlink(path.c_str());
  rmdir(dir);
}

TEST(RtfExport, TextEscapes) {
  const struct {
    const char* rtf;
    const char* expected;
  } cases[] = {
      // A colon is written plain (outside readers drop "\\:"), however it was read.
      {"{\\rtf1 a\\:b}", "a:b"},
      {"{\\rtf1 C:x}", "C:x"},
      {"{\\rtf1 back\\\\slash}", "back\\\\slash"},
      {"{\\rtf1 \\{braces\\}}", "\\{braces\\}"},
      {"{\\rtf1 caf\\'e9}", "caf\\'e9"},
      {"{\\rtf1 \\'C9t\\'E9}", "\\'c9t\\'e9"},
      // Outside the code page: the Unicode number and a stand-in.
      {"{\\rtf1 \\u321?\\u8364?}", "\\u321?\\'80"},
      {"{\\rtf1 a\\tab b\\line c\\page d}", "a\\tab b\\line c\\page d"},
      // A plain character right after a control word written without a blank gets one.
      {"{\\rtf1 a{\\b b}}", "a{\\b b}"},
      // An escape right after a control word needs no blank.
      {"{\\rtf1 a{\\b \\{b}}", "a{\\b\\{b}"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(body(rerun(c.rtf)).find(c.expected), std::string::npos)
        << c.rtf << "\n" << body(rerun(c.rtf));
  }
}

TEST(RtfExport, FontFamilies) {
  const struct {
    const char* name;
    const char* family;
  } cases[] = {{"Times New Roman", "froman"}, {"Arial", "fswiss"},  {"arial black", "fswiss"},
               {"Courier New", "fmodern"},    {"Symbol", "ftech"},  {"Quorvel Sans", "fnil"},
               {"", "fnil"},                  {"Zapf Chancery", "fscript"}};
  for (const auto& c : cases) EXPECT_EQ(RtfFontFamily(c.name), c.family) << c.name;
}

TEST(RtfExport, HeaderTablesAreWrittenAndTheirNamesEscaped) {
  auto doc = import_rtf(
      "{\\rtf1\\margl1800\\margr1440\\margt720\\margb720"
      "{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1 Odd\\{Name\\};}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "plain {\\f1\\cf1 red} {\\cf2 blue}\\par}");
  doc->doc->fonts[1].name = "Odd{Name}";
  const std::string rtf = flat(rtf_of(doc->doc));
  EXPECT_NE(rtf.find("{\\f0\\froman Times New Roman;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\f1\\fnil Odd\\{Name\\};}"), std::string::npos) << rtf;
  // Red stays red: the stored 0x00BBGGRR is read in its own byte order.
  EXPECT_NE(rtf.find("\\red255\\green0\\blue0;"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\red0\\green0\\blue255;"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\stylesheet{\\s0\\fs24 Normal Text;}}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\margl1800 \\margr1440 \\margt720 \\margb720 "), std::string::npos) << rtf;
  doc->doc->fonts[1].name = "Arial";
  EXPECT_EQ(runs(import_rtf(rtf_of(doc->doc))->doc), runs(doc->doc));

  // Named styles: the default one is style 0, the others follow in list order.
  auto named = import_rtf(
      "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs28 Head\\{1\\};}}\\s1 H\\par}");
  const std::string sheet = flat(rtf_of(named->doc));
  EXPECT_NE(sheet.find("{\\s0\\fs24 Normal;}{\\s2\\fs28\\b Head\\{1\\};}"), std::string::npos)
      << sheet;

  // A cell border colour: red in the low byte is red in the colour table.
  auto table = import_rtf("{\\rtf1\\trowd\\cellx1440\\intbl a\\cell\\row}");
  PgParagraph row = pgGetParInfoRec(table->doc, 0);
  row.table.cells[0].border = 0x1;
  row.border_color = 0x0000FF;
  table->doc->paragraphs[std::size_t(table->doc->par_runs[0].index)] = row;
  const std::string colored = flat(rtf_of(table->doc));
  EXPECT_NE(colored.find("\\red255\\green0\\blue0;"), std::string::npos) << colored;
  EXPECT_NE(colored.find("\\clbrdrl\\brdrs \\brdrcf1\\cellx1440 "), std::string::npos) << colored;
}

TEST(RtfExport, CharacterAndParagraphChanges) {
  const struct {
    const char* rtf;
    const char* expected;  // in the body
  } cases[] = {
      {"{\\rtf1 a{\\fs22 b}}", "a{\\fs22 b}"},
      {"{\\rtf1 a{\\b\\i\\ul b}}", "a{\\b\\i\\ul b}"},
      {"{\\rtf1 a{\\up6 b}{\\dn4 c}}", "a{\\up6 b}{\\dn4 c}"},
      {"{\\rtf1 a{\\expnd8 b}}", "a{\\expnd8 b}"},
      // Bold off, italic kept: no word for bold, the group closes and another opens.
      {"{\\rtf1 a{\\b\\i x}{\\i y}}", "a{\\b\\i x}{\\i y}"},
      // When the header's own style has the attribute, \plain drops it and the rest follows.
      {"{\\rtf1 {\\b\\i x}{\\i\\fs20 y}}", "\\b\\i x{\\plain\\fs20\\i y}"},
      // The first paragraph format gets no words; another one gets \pard and what differs;
      // back in the first one, \pard alone.
      {"{\\rtf1 one\\par\\sl280\\li720 two\\par\\pard three\\par}",
       "one\\par{\\pard \\li720\\sl280 two\\par}\\pard three\\par"},
      {"{\\rtf1 \\qc c\\par\\pard\\qr r\\par\\pard\\qj j\\par}", "\\qc c"},
      {"{\\rtf1 \\tqr\\tldot\\tx4320 a\\tab b\\par}", "\\tqr\\tldot\\tx4320 a\\tab b"},
  };
  for (const auto& c : cases) {
    const std::string rtf = rerun(c.rtf);
    EXPECT_NE(body(rtf).find(c.expected), std::string::npos) << c.rtf << "\n" << body(rtf);
    // Whatever was written reads back as the same runs.
    EXPECT_EQ(runs(import_rtf(rtf)->doc), runs(import_rtf(c.rtf)->doc)) << rtf;
  }
}

TEST(RtfExport, TableRowsHaveRunningCellEdges) {
  // Three cells an inch wide each, at 72 units an inch.
  auto doc = import_rtf(
      "{\\rtf1 before\\par\\trowd\\clbrdrb\\cellx1440\\cellx2880\\cellx4320"
      "\\intbl a\\cell b\\cell c\\cell\\row\\pard after\\par}");
  const std::string rtf = rtf_of(doc->doc);
  EXPECT_NE(flat(rtf).find("\\trowd \\clbrdrb\\brdrs \\cellx1440 \\cellx2880 \\cellx4320 \\intbl a"
                     "\\cell b\\cell c\\cell \\row"),
            std::string::npos)
      << rtf;
  auto back = import_rtf(rtf);
  EXPECT_EQ(pgTextUtf8(back->doc), "before\ra\tb\tc\rafter\r");
  const PgParagraph& row = pgGetParInfoRec(back->doc, 7);
  ASSERT_EQ(row.table.cell_count, 3);
  EXPECT_EQ(row.table.cells[2].right, 216);
  EXPECT_EQ(row.table.cells[0].border, 0x1000000u);
}

TEST(RtfExport, LinesBreakOnlyBetweenTokens) {
  std::string source = "{\\rtf1 ";
  for (int i = 0; i < 200; ++i)
    source += i % 3 ? "plain words here " : "{\\b bold\\'e9} {\\i\\ul italics} ";
  source += "\\par}";
  auto doc = import_rtf(source);
  const std::string rtf = rtf_of(doc->doc);
  std::size_t line_start = 0;
  int breaks = 0;
  for (std::size_t at = rtf.find("\r\n"); at != std::string::npos; at = rtf.find("\r\n", at + 2)) {
    // Past 128 bytes a line ends before the next token; only text runs on longer.
    EXPECT_LE(at - line_start, 128u + 40u) << rtf.substr(line_start, at - line_start);
    const char next = at + 2 < rtf.size() ? rtf[at + 2] : '}';
    const char before = rtf[at - 1];
    EXPECT_TRUE(next == '\\' || next == '{' || before == '}' || std::isxdigit(before) ||
                before == ' ' || rtf.compare(at - 4, 4, "\\par") == 0)
        << rtf.substr(at - 10, 20);
    line_start = at + 2;
    ++breaks;
  }
  EXPECT_GT(breaks, 20);
  EXPECT_EQ(runs(import_rtf(rtf)->doc), runs(doc->doc));
}

TEST(RtfExport, EmbeddedItems) {
  auto doc = import_rtf(
      "{\\rtf1 a{\\pict\\wmetafile8\\picw1000\\pich500\\picwgoal2000\\pichgoal1000 0102ab}"
      "b{\\pict\\macpict\\picw30\\pich40 414243}c"
      "{\\object\\objemb\\objw200\\objh100{\\*\\objdata 0A0B}{\\result{\\pict\\wmetafile8 FF}}}d}");
  const std::string rtf = flat(rtf_of(doc->doc));
  EXPECT_NE(rtf.find("{\\pict\\wmetafile8\\picw1000\\pich500\\picwgoal2000\\pichgoal1000 0102ab}"),
            std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\pict\\macpict\\picw30\\pich40 414243}"), std::string::npos) << rtf;
  // An object: a blank between \objh and its data.
  EXPECT_NE(rtf.find("\\objw200\\objh100 {\\*\\objdata 0a0b}"), std::string::npos) << rtf;
  auto back = import_rtf(rtf_of(doc->doc));
  EXPECT_EQ(runs(back->doc), runs(doc->doc));
  ASSERT_EQ(back->doc->embeds.size(), 3u);
  EXPECT_EQ(back->doc->embeds[0].data, doc->doc->embeds[0].data);
  EXPECT_EQ(back->doc->embeds[1].data, doc->doc->embeds[1].data);
  EXPECT_EQ(back->doc->embeds[2].object_data, doc->doc->embeds[2].object_data);
  EXPECT_EQ(back->doc->embeds[2].data, doc->doc->embeds[2].data);

  // The program's own page marks go out as the word they came from.
  auto marked = import_rtf("{\\rtf1 a\\gvxpdf7 b}");
  const std::string marked_rtf = rtf_of(marked->doc);
  EXPECT_NE(marked_rtf.find("\\gvxpdf7 "), std::string::npos) << marked_rtf;
  EXPECT_EQ(runs(import_rtf(marked_rtf)->doc), runs(marked->doc));

  // Items with nothing to write, or of a kind the writer does not know, leave no group behind.
  auto odd = import_rtf("{\\rtf1 x}");
  PgEmbed unknown;
  unknown.kind = 77;
  unknown.data = {1, 2, 3};
  pgInsertEmbedRef(odd->doc, pgNewEmbedRef(odd->doc, unknown), 1);
  PgEmbed empty;
  empty.kind = kPgEmbedMetafile;
  pgInsertEmbedRef(odd->doc, pgNewEmbedRef(odd->doc, empty), 0);
  const std::string odd_rtf = rtf_of(odd->doc);
  EXPECT_EQ(odd_rtf.find("010203"), std::string::npos) << odd_rtf;
  EXPECT_EQ(std::count(odd_rtf.begin(), odd_rtf.end(), '{'),
            std::count(odd_rtf.begin(), odd_rtf.end(), '}'));
  EXPECT_EQ(pgTextUtf8(import_rtf(odd_rtf)->doc), "x");
}

TEST(RtfExport, ADocumentTooOldIsRefusedWithNothingWritten) {
  auto doc = import_rtf("{\\rtf1 x}");
  doc->doc->version = 0x10014;
  RtfExportFilter filter;
  int status = 0;
  EXPECT_EQ(export_with(filter, doc->doc, 0xFFFFFF, &status), "");
  EXPECT_EQ(status, kRtfTooOld);
}

}  // namespace
