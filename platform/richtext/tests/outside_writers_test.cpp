// RTF written by independent writers, read back: pandoc writes RTF from a short markdown text;
// LibreOffice (headless) converts the same text, made into an OpenDocument file by pandoc, to
// RTF. Each RTF file is imported through ImportFile, and the document's plain text must be what
// unrtf --text prints for the same file, after blank lines are dropped. unrtf prints a character
// outside ASCII as one byte or "?", so each such character compares as "?"; the characters
// themselves are checked against the text the writers were given. Bold and italic runs must sit
// on the words the text marks. Each document is then written out by the RTF export, and that
// file must read the same in unrtf and in the import; LibreOffice must convert it to an
// OpenDocument file and to text, with the document's text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/richtext/export_filter.h"
#include "platform/richtext/import_filter.h"
#include "platform/richtext/tests/richtext_test_support.h"
#include "platform/win/files.h"

namespace {

constexpr char kMarkdown[] =
    "# The Quorvel family\n\n"
    "Johann **Quorvel** was born in *Ebersbach* on 3 March 1821, the son of **Anna "
    "*Lindqvist***.\n\n"
    "He married Marie Dupr\xC3\xA9 in 1845; their son J\xC3\xBCrgen was born in "
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA.\n\n"
    "| Name | Born |\n|------|------|\n| Karl | 1846 |\n| Elise | 1849 |\n\n"
    "Sources: the parish register of 1821.\n\n"
    "A **bold** and *italic* ending.\n";

using richtext_test::read_file;
using richtext_test::run;


// Lines with their outer blanks removed and blank lines dropped; a tab ends a line too, as unrtf
// puts table cells on lines of their own where the document separates them by tabs. Each
// character outside ASCII (a UTF-8 sequence or a single byte) is "?".
std::vector<std::string> normalised(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  auto end_line = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line.erase(0, line.find_first_not_of(' '));
    if (!line.empty()) lines.push_back(line);
    line.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n' || c == '\f' || c == '\t') {
      end_line();
    } else if (c >= 0x80) {
      line += '?';
      if (c >= 0xC0)  // a UTF-8 lead byte: its continuation bytes are the same character
        while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    } else {
      line += char(c);
    }
  }
  end_line();
  return lines;
}

// What unrtf prints, without its comment lines and the rule before the body.
std::vector<std::string> unrtf_lines(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : normalised(out))
    if (line.rfind("###", 0) != 0 && line != "-----------------") lines.push_back(line);
  return lines;
}

// The words of the runs whose style has `flag`, in order.
std::vector<std::string> words_with(pg_ref doc, uint32_t flag) {
  std::vector<std::string> words;
  std::string word;
  for (int32_t i = 0; i <= pgTextSize(doc); ++i) {
    const bool in = i < pgTextSize(doc) && (pgGetStyleInfo(doc, i).flags & flag) &&
                    doc->text[std::size_t(i)] > u' ';
    if (in) {
      word += char(doc->text[std::size_t(i)] < 0x80 ? doc->text[std::size_t(i)] : '?');
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

class OutsideWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rtfwriters_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ + "/family.md") << kMarkdown;
  }
  void TearDown() override { run({"rm", "-rf", dir_}); }

  // Imports the RTF file as the program opens one and compares it with unrtf's reading.
  void check(const std::string& rtf, const std::vector<std::string>& bold) {
    ASSERT_TRUE(run({"unrtf", "--text", rtf}, dir_ + "/unrtf.txt")) << rtf;
    pg_ref doc = pgNew({0, 0, 432, 648});
    const HFILE file = _lopen(rtf.c_str(), 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(ImportFile(doc, kPgFormatRtf, 0, 0, file), kPgNoError);
    _lclose(file);
    EXPECT_EQ(pgCheckDocument(doc), "");
    const std::string text = pgTextUtf8(doc);
    EXPECT_EQ(normalised(text), unrtf_lines(read_file(dir_ + "/unrtf.txt"))) << rtf;
    // The characters unrtf cannot show are checked against what the writer was given.
    EXPECT_NE(text.find("Dupr\xC3\xA9"), std::string::npos) << text;
    EXPECT_NE(text.find("J\xC3\xBCrgen was born in \xC5\x81\xC3\xB3"
                        "d\xC5\xBA."),
              std::string::npos)
        << text;
    std::vector<std::string> got_bold = words_with(doc, kPgBold);
    // A writer may leave the full stop after the bold words plain.
    for (std::string& w : got_bold)
      if (w == "Lindqvist") w = "Lindqvist.";
    EXPECT_EQ(got_bold, bold) << rtf;
    std::vector<std::string> italic = words_with(doc, kPgItalic);
    for (std::string& w : italic)
      if (w == "Lindqvist.") w = "Lindqvist";
    EXPECT_EQ(italic, (std::vector<std::string>{"Ebersbach", "Lindqvist", "italic"})) << rtf;

    // Written out again by the RTF export: unrtf reads the same text from it as from the
    // writer's file, and the import reads back the same text and the same bold words.
    const HFILE out = _lcreat(ours(rtf).c_str(), 0);
    ASSERT_NE(out, HFILE_ERROR);
    EXPECT_EQ(ExportFile(doc, kPgFormatRtf, 0, 0, nullptr, 0, out), kPgNoError);
    _lclose(out);
    ASSERT_TRUE(run({"unrtf", "--text", ours(rtf)}, dir_ + "/unrtf_ours.txt"));
    EXPECT_EQ(unrtf_lines(read_file(dir_ + "/unrtf_ours.txt")),
              unrtf_lines(read_file(dir_ + "/unrtf.txt")));
    pg_ref again = pgNew({0, 0, 432, 648});
    const HFILE in = _lopen(ours(rtf).c_str(), 0);
    EXPECT_EQ(ImportFile(again, kPgFormatRtf, 0, 0, in), kPgNoError);
    _lclose(in);
    EXPECT_EQ(pgTextUtf8(again), text);
    EXPECT_EQ(words_with(again, kPgBold), words_with(doc, kPgBold));
    EXPECT_EQ(words_with(again, kPgItalic), words_with(doc, kPgItalic));
    pgDispose(again);
    pgDispose(doc);
  }

  // Where the export of `rtf` goes.
  static std::string ours(const std::string& rtf) {
    return rtf.substr(0, rtf.size() - 4) + "_ours.rtf";
  }

  std::string dir_;
};

TEST_F(OutsideWriters, PandocRtfReadsAsUnrtfReadsIt) {
  const std::string rtf = dir_ + "/pandoc.rtf";
  ASSERT_TRUE(run({"pandoc", "-s", dir_ + "/family.md", "-t", "rtf", "-o", rtf}));
  check(rtf, {"The", "Quorvel", "family", "Quorvel", "Anna", "Lindqvist.", "bold"});
}

TEST_F(OutsideWriters, LibreOfficeRtfReadsAsUnrtfReadsIt) {
  ASSERT_TRUE(run({"pandoc", dir_ + "/family.md", "-o", dir_ + "/family.odt"}));
  ASSERT_TRUE(run({"soffice", "--headless", "-env:UserInstallation=file://" + dir_ + "/profile",
                   "--convert-to", "rtf", "--outdir", dir_, dir_ + "/family.odt"}));
  // Its table's heading row is bold.
  check(dir_ + "/family.rtf",
        {"The", "Quorvel", "family", "Quorvel", "Anna", "Lindqvist.", "Name", "Born", "bold"});

  // LibreOffice takes the export without complaint, as an OpenDocument file and as text, and
  // the text is the document's.
  const std::string ours = dir_ + "/family_ours.rtf";
  const std::string profile = "-env:UserInstallation=file://" + dir_ + "/profile";
  ASSERT_TRUE(run({"soffice", "--headless", profile, "--convert-to", "odt", "--outdir",
                   dir_ + "/lo", ours}));
  EXPECT_GT(read_file(dir_ + "/lo/family_ours.odt").size(), 1000u);
  ASSERT_TRUE(run({"soffice", "--headless", profile, "--convert-to", "txt:Text (encoded):UTF8",
                   "--outdir", dir_ + "/lo", ours}));
  pg_ref doc = pgNew({0, 0, 432, 648});
  const HFILE in = _lopen(ours.c_str(), 0);
  EXPECT_EQ(ImportFile(doc, kPgFormatRtf, 0, 0, in), kPgNoError);
  _lclose(in);
  std::string text = read_file(dir_ + "/lo/family_ours.txt");
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // its byte-order mark
  EXPECT_EQ(normalised(text), normalised(pgTextUtf8(doc)));
  pgDispose(doc);
}


// Words separated by single blanks: pandoc wraps its plain text and we keep paragraphs.
std::string words(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Our HTML of a page pandoc wrote reads as pandoc reads its page; our HTML parses without a
// single error in html5lib's strict mode and tidy finds no error in it.
TEST_F(OutsideWriters, HtmlPagesReadAsPandocReadsThemAndOurPagesParse) {
  const std::string page = dir_ + "/family.html";
  ASSERT_TRUE(run({"pandoc", "-s", dir_ + "/family.md", "-t", "html", "-o", page}));
  pg_ref doc = pgNew({0, 0, 432, 648});
  HFILE in = _lopen(page.c_str(), 0);
  EXPECT_EQ(ImportFile(doc, kPgFormatHtml, 0, 0, in), kPgNoError);
  _lclose(in);
  ASSERT_TRUE(run({"pandoc", "-f", "html", "-t", "plain", "--wrap=none", page},
                  dir_ + "/family_pandoc.txt"));
  // The table is drawn by pandoc and is rows of cells here: compared apart from it.
  std::string theirs = read_file(dir_ + "/family_pandoc.txt");
  std::string mine = pgTextUtf8(doc);
  auto cut_table = [](std::string t, const std::string& from, const std::string& to) {
    const std::size_t a = t.find(from), b = t.find(to, a);
    return a == std::string::npos || b == std::string::npos ? t : t.erase(a, b - a);
  };
  theirs = cut_table(theirs, "Name", "Sources");
  mine = cut_table(mine, "Name", "Sources");
  EXPECT_EQ(words(mine), words(theirs));
  EXPECT_NE(pgTextUtf8(doc).find("Karl\t1846\r"), std::string::npos) << pgTextUtf8(doc);
  const int32_t bold = int32_t(doc->text.find(u"Quorvel", 20));
  EXPECT_TRUE(pgGetStyleInfo(doc, bold).flags & kPgBold);

  // A hostile title and link beside it, then our page checked by the outside tools.
  doc->title = u"</title><script>alert(1)</script>";
  PgLink link;
  link.begin = 0;
  link.end = 3;
  link.address = "javascript:alert(2)";
  pgInsertURL(doc, link, false);
  const std::string ours = dir_ + "/family_ours.htm";
  HFILE out = _lcreat(ours.c_str(), 0);
  EXPECT_EQ(ExportFile(doc, kPgFormatHtml, 0, 0, nullptr, 0, out), kPgNoError);
  _lclose(out);
  pgDispose(doc);
  const std::string html = read_file(ours);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("javascript"), std::string::npos);
  const std::string script =
      "import html5lib,sys\n"
      "p = html5lib.HTMLParser(strict=True)\n"
      "d = p.parse(open(sys.argv[1], 'rb'))\n"
      "t = d.find('.//{http://www.w3.org/1999/xhtml}title').text\n"
      "print(t)\n"
      "body = ''.join(d.find('.//{http://www.w3.org/1999/xhtml}body').itertext())\n"
      "print(' '.join(body.split()))\n";
  ASSERT_TRUE(run({"/usr/bin/python3", "-c", script, ours}, dir_ + "/parsed.txt")) << html;
  const std::string parsed = read_file(dir_ + "/parsed.txt");
  EXPECT_EQ(parsed.substr(0, parsed.find('\n')), "</title><script>alert(1)</script>");
  EXPECT_NE(parsed.find("Karl1846"), std::string::npos) << parsed;  // cells joined
  run({"tidy", "-errors", "-q", "-f", dir_ + "/tidy.txt", ours});
  const std::string tidy = read_file(dir_ + "/tidy.txt");
  EXPECT_EQ(tidy.find("Error"), std::string::npos) << tidy;
}


// RTF from pandoc, through the document to HTML, back into a document and out as RTF: unrtf
// reads the same words from the last file as from pandoc's, and the bold and italic words stay.
TEST_F(OutsideWriters, RtfToHtmlAndBackKeepsTextBoldAndItalic) {
  const std::string rtf = dir_ + "/pandoc.rtf";
  ASSERT_TRUE(run({"pandoc", "-s", dir_ + "/family.md", "-t", "rtf", "-o", rtf}));
  auto read_into = [](pg_ref doc, const std::string& path, int32_t format) {
    const HFILE in = _lopen(path.c_str(), 0);
    EXPECT_EQ(ImportFile(doc, format, 0, 0, in), kPgNoError) << path;
    _lclose(in);
  };
  auto write_from = [](pg_ref doc, const std::string& path, int32_t format) {
    const HFILE out = _lcreat(path.c_str(), 0);
    EXPECT_EQ(ExportFile(doc, format, 0, 0, nullptr, 0, out), kPgNoError) << path;
    _lclose(out);
  };
  pg_ref first = pgNew({0, 0, 432, 648});
  read_into(first, rtf, kPgFormatRtf);
  write_from(first, dir_ + "/trip.htm", kPgFormatHtml);
  pg_ref second = pgNew({0, 0, 432, 648});
  read_into(second, dir_ + "/trip.htm", kPgFormatHtml);
  EXPECT_EQ(pgCheckDocument(second), "");
  write_from(second, dir_ + "/trip.rtf", kPgFormatRtf);
  ASSERT_TRUE(run({"unrtf", "--text", rtf}, dir_ + "/unrtf.txt"));
  ASSERT_TRUE(run({"unrtf", "--text", dir_ + "/trip.rtf"}, dir_ + "/unrtf_trip.txt"));
  auto body = [](const std::string& unrtf) {
    std::vector<std::string> lines = unrtf_lines(unrtf);
    std::string joined;
    for (const std::string& l : lines) joined += l + " ";
    return words(joined);
  };
  EXPECT_EQ(body(read_file(dir_ + "/unrtf_trip.txt")), body(read_file(dir_ + "/unrtf.txt")));
  pg_ref last = pgNew({0, 0, 432, 648});
  read_into(last, dir_ + "/trip.rtf", kPgFormatRtf);
  EXPECT_EQ(words_with(last, kPgBold), words_with(first, kPgBold));
  EXPECT_EQ(words_with(last, kPgItalic), words_with(first, kPgItalic));
  for (pg_ref d : {first, second, last}) pgDispose(d);
}

// A page LibreOffice writes (its own style sheet, head cells, paragraphs in cells) reads as
// pandoc reads it, and its table rows are tab-separated row paragraphs.
TEST_F(OutsideWriters, LibreOfficePagesReadAsPandocReadsThem) {
  ASSERT_TRUE(run({"pandoc", dir_ + "/family.md", "-o", dir_ + "/family.odt"}));
  ASSERT_TRUE(run({"soffice", "--headless", "-env:UserInstallation=file://" + dir_ + "/profile",
                   "--convert-to", "html", "--outdir", dir_ + "/lo", dir_ + "/family.odt"}));
  const std::string page = dir_ + "/lo/family.html";
  pg_ref doc = pgNew({0, 0, 432, 648});
  HFILE in = _lopen(page.c_str(), 0);
  EXPECT_EQ(ImportFile(doc, kPgFormatHtml, 0, 0, in), kPgNoError);
  _lclose(in);
  EXPECT_EQ(pgCheckDocument(doc), "");
  ASSERT_TRUE(run({"pandoc", "-f", "html", "-t", "plain", "--wrap=none", page},
                  dir_ + "/lo_pandoc.txt"));
  auto cut_table = [](std::string t) {
    const std::size_t a = t.find("Name"), b = t.find("Sources", a);
    return a == std::string::npos || b == std::string::npos ? t : t.erase(a, b - a);
  };
  // pandoc draws the table's rules; they are no text of the page.
  auto no_rules = [](const std::string& t) {
    std::string out, word;
    for (char c : t + " ") {
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        if (!word.empty() && word.find_first_not_of("+-=|:") != std::string::npos)
          out += word + " ";
        word.clear();
      } else {
        word += c;
      }
    }
    return out;
  };
  EXPECT_EQ(words(no_rules(cut_table(pgTextUtf8(doc)))),
            words(no_rules(cut_table(read_file(dir_ + "/lo_pandoc.txt")))));
  const std::string text = pgTextUtf8(doc);
  EXPECT_NE(text.find("Name\tBorn\r"), std::string::npos) << text;
  EXPECT_NE(text.find("Elise\t1849\r"), std::string::npos) << text;
  EXPECT_TRUE(pgGetStyleInfo(doc, int32_t(doc->text.find(u"Name\t"))).flags & kPgBold);
  EXPECT_EQ(pgGetParInfoRec(doc, int32_t(doc->text.find(u"Karl"))).table.cell_count, 2);
  pgDispose(doc);
}
}  // namespace
