// Helpers of the rich-text tests: a document read from RTF, and its style runs as text.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/imaging/encode.h"
#include "platform/richtext/rtf_import.h"

namespace richtext_test {

// Runs a program with its arguments (no shell), its output into `out` when given; answers
// whether it exited with 0.
inline bool run(const std::vector<std::string>& args, const std::string& out = "") {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!out.empty()) {
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(126);
      dup2(fd, 1);
      close(fd);
    }
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (out.empty()) dup2(null, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A word pdftotext finds in a PDF file, with its box in points.
struct PdfWord {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string text;
};

// The words of page `page` of a PDF file (0: of every page), in pdftotext's reading order.
inline std::vector<PdfWord> pdf_words(const std::string& pdf, int page = 0) {
  std::vector<std::string> tool = {"pdftotext", "-bbox"};
  if (page > 0) tool.insert(tool.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  const std::string out = pdf + ".words";
  tool.insert(tool.end(), {pdf, out});
  std::vector<PdfWord> words;
  if (!run(tool)) return words;
  const std::string html = read_file(out);
  for (std::size_t at = html.find("<word "); at != std::string::npos;
       at = html.find("<word ", at + 1)) {
    PdfWord w;
    char text[256] = {};
    if (std::sscanf(html.c_str() + at,
                    "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]", &w.x0,
                    &w.y0, &w.x1, &w.y1, text) == 5) {
      w.text = text;
      words.push_back(w);
    }
  }
  return words;
}

struct Imported {
  pg_ref doc = nullptr;
  int status = 0;
  ~Imported() { pgDispose(doc); }
};

inline std::unique_ptr<Imported> import_rtf(const std::string& rtf, uint32_t options = 0,
                                     RtfImportFilter::IndexKeySink sink = nullptr,
                                     void* sink_data = nullptr) {
  auto result = std::make_unique<Imported>();
  result->doc = pgNew({0, 0, 432, 648});
  RtfImportFilter filter;
  filter.set_index_key_sink(sink, sink_data);
  std::string source = rtf;
  EXPECT_EQ(filter.Open(&source, &pgScrapMemoryRead, 0, -1), kPgNoError);
  result->status = filter.Import(result->doc, -1, options, 1, 0);
  EXPECT_EQ(pgCheckDocument(result->doc), "") << rtf;
  return result;
}

// The style runs: the attributes that differ from the default style, then the run's text.
inline std::string runs(pg_ref doc) {
  std::string out;
  const int32_t size = pgTextSize(doc);
  for (std::size_t i = 0; i < doc->style_runs.size(); ++i) {
    const int32_t begin = doc->style_runs[i].offset;
    const int32_t end = i + 1 < doc->style_runs.size() ? doc->style_runs[i + 1].offset : size;
    const PgStyle& s = doc->styles[doc->style_runs[i].index];
    std::string attrs;
    auto add = [&](const std::string& a) { attrs += (attrs.empty() ? "" : " ") + a; };
    if (s.flags & kPgBold) add("b");
    if (s.flags & kPgItalic) add("i");
    if (s.flags & kPgUnderline) add("u");
    if (s.flags & kPgHidden) add("v");
    if ((s.flags & kPgSuperscript) || s.super_amount) add("super" + std::to_string(s.super_amount));
    if ((s.flags & kPgSubscript) || s.sub_amount) add("sub" + std::to_string(s.sub_amount));
    if (s.point_size != 12) add(std::string("s").append(std::to_string(s.point_size)));
    if (s.color != 0) {
      char c[16];
      std::snprintf(c, sizeof c, "c%06X", s.color);
      add(c);
    }
    if (s.font != 0) add("f=" + doc->fonts[s.font].name);
    if (s.embed >= 0) add("item" + std::to_string(doc->embeds[s.embed].kind));
    PgDocument piece;
    piece.text = doc->text.substr(std::size_t(begin), std::size_t(end - begin));
    out += "{" + attrs + "}" + pgTextUtf8(&piece);
  }
  return out;
}

// Bytes as RTF writes picture data: two lower-case hexadecimal digits each.
inline std::string hex_of(const std::vector<unsigned char>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) hex += {digits[b >> 4], digits[b & 15]};
  return hex;
}

// A PNG (or JPEG) file of a picture `width` by `height` pixels, black with a white right half.
inline std::vector<unsigned char> picture_file(uint32_t width, uint32_t height, bool jpeg = false) {
  gvx::imaging::Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(std::size_t(width) * height, 0xFF000000u);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = width / 2; x < width; ++x) image.at(x, y) = 0xFFFFFFFFu;
  return jpeg ? gvx::imaging::EncodeJpeg(image, 90) : gvx::imaging::EncodePng(image);
}

}  // namespace richtext_test
