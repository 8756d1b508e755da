// Helpers of the rich-text tests: a document read from RTF, and its style runs as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/richtext/rtf_import.h"

namespace richtext_test {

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
    if (s.point_size != 12) add("s" + std::to_string(s.point_size));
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

}  // namespace richtext_test
