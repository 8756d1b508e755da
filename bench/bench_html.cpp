// HTML import and export of a 1 MB page, and the document's own file form of a 100-page text.
// The page has headings, paragraphs with bold, italic, links and entities, lists, and a table
// of five columns after every tenth paragraph; the 100-page document is that page's text read
// in and cut to about 100 pages of 3,000 characters.
//
//   ./go bench, or: taskset -c 7 build/release/bench/bench_html
#include <benchmark/benchmark.h>

#include <string>

#include "platform/richtext/engine_doc.h"
#include "platform/richtext/html_export.h"
#include "platform/richtext/html_import.h"

namespace {

std::string make_page(std::size_t size) {
  std::string page = "<html><head><title>Generated family page</title></head><body>\n";
  for (int n = 0; page.size() < size; ++n) {
    page += "<h2>Family " + std::to_string(n) +
            "</h2>\n<p>Johann <b>Quorvel</b> was born in "
            "<i>Ebersbach</i> on 3 March 18" +
            std::to_string(n % 100) + ", the son of <a href=\"person" + std::to_string(n) +
            ".html\">Anna Lindqvist</a> "
            "&amp; Karl Dupr&eacute;. He married in 1845 and had four children.</p>\n"
            "<ul><li>Marie<li>J&uuml;rgen<li>Elise</ul>\n";
    if (n % 10 == 0) {
      page += "<table border=1><tr><th>Name<th>Born<th>Place<th>Died<th>Spouse\n";
      for (int r = 0; r < 20; ++r)
        page += "<tr><td>Child " + std::to_string(r) + "<td>18" + std::to_string(40 + r) +
                "<td>Ebersbach<td>19" + std::to_string(10 + r) + "<td align=right>None\n";
      page += "</table>\n";
    }
  }
  return page + "</body></html>\n";
}

pg_ref import_page(const std::string& page) {
  pg_ref doc = pgNew({0, 0, 612, 792});
  HtmlImportFilter filter;
  std::string source = page;
  filter.Open(&source, &pgScrapMemoryRead, 0, -1);
  filter.Import(doc, -1, 0, 1, 0);
  return doc;
}

void ImportPage(benchmark::State& state) {
  static const std::string page = make_page(1000 * 1000);
  for (auto _ : state) {
    pg_ref doc = import_page(page);
    benchmark::DoNotOptimize(doc->text.size());
    pgDispose(doc);
  }
  state.counters["bytes"] = double(page.size());
}
BENCHMARK(ImportPage)->Unit(benchmark::kMillisecond);

void ExportPage(benchmark::State& state) {
  pg_ref doc = import_page(make_page(1000 * 1000));
  std::size_t written = 0;
  for (auto _ : state) {
    std::string out;
    HtmlExportFilter filter;
    filter.Open(HFILE_ERROR, &out, nullptr, 0);
    filter.Export(doc, nullptr, 0xFFFFFF, 0);
    written = out.size();
  }
  state.counters["bytes"] = double(written);
  pgDispose(doc);
}
BENCHMARK(ExportPage)->Unit(benchmark::kMillisecond);

void OwnFormHundredPages(benchmark::State& state) {
  pg_ref doc = import_page(make_page(600 * 1000));
  const int32_t size = pgTextSize(doc);
  if (size > 300000) pgDelete(doc, 300000, size);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string saved = pgSaveDocBytes(doc);
    pg_ref again = pgNew({0, 0, 612, 792});
    EngineDocImportFilter filter;
    std::string source = saved;
    filter.Open(&source, &pgScrapMemoryRead, 0, -1);
    filter.Import(again, -1, 0, 1, 0);
    bytes = saved.size();
    pgDispose(again);
  }
  state.counters["bytes"] = double(bytes);
  state.counters["characters"] = double(pgTextSize(doc));
  pgDispose(doc);
}
BENCHMARK(OwnFormHundredPages)->Unit(benchmark::kMillisecond);

}  // namespace
