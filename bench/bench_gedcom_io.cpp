// Reading and translating GEDCOM text: the line reader over a text in memory and over a file,
// each line translated into Windows text as the import does. The input is the ANSEL sample
// (royal92.ged) and a UTF-8 text made from it (with the UTF-8 sample's accented names), each
// repeated to about 32 MB. Figures are bytes of input a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_charset.h"
#include "app/exchange/gedcom/ged_context.h"
#include "app/exchange/gedcom/ged_file.h"

namespace {

constexpr std::size_t kTarget = 32u << 20;

std::string Sample(const std::string& relative) {
  std::filesystem::path path = std::filesystem::path(GVX_TESTDATA_DIR) / relative;
  if (!std::filesystem::exists(path)) {
    path = std::filesystem::path(GVX_SOURCE_DIR) / "../../shared/testdata" / relative;
  }
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string Repeat(const std::string& piece) {
  std::string out;
  if (piece.empty()) return out;
  out.reserve(kTarget + piece.size());
  while (out.size() < kTarget) out += piece;
  return out;
}

// Translates every line of the text; returns the number of lines.
std::size_t ReadText(std::string& text, int charset) {
  GedContext context;
  context.charset = charset;
  GedReader_Init(&context.reader, HFILE_ERROR, reinterpret_cast<unsigned char*>(text.data()),
                 std::int32_t(text.size()), 1);
  char raw[kGedLineLimit + 1];
  char line[3 * kGedLineLimit + 1];
  std::size_t lines = 0;
  while (!GedReader_AtEnd(&context.reader)) {
    Ged_ReadTranslatedLine(&context, raw, line, sizeof line, nullptr);
    benchmark::DoNotOptimize(line[0]);
    ++lines;
  }
  return lines;
}

const std::string& AnselText() {
  static const std::string text = Repeat(Sample("gedcom/royal92.ged"));
  return text;
}

// The ANSEL sample turned into UTF-8 text, with the UTF-8 sample's names beside it.
const std::string& Utf8Text() {
  static const std::string text = [] {
    std::string ansel = Sample("gedcom/royal92.ged");
    std::string piece;
    GedContext in;
    GedContext out;
    out.exporting = 1;
    out.charset = kGedUtf8;
    GedReader_Init(&in.reader, HFILE_ERROR, reinterpret_cast<unsigned char*>(ansel.data()),
                   std::int32_t(ansel.size()), 1);
    char raw[kGedLineLimit + 1];
    char windows[3 * kGedLineLimit + 1];
    char utf8[9 * kGedLineLimit + 1];
    while (!GedReader_AtEnd(&in.reader)) {
      Ged_ReadTranslatedLine(&in, raw, windows, sizeof windows, nullptr);
      Ged_Translate(&out, utf8, sizeof utf8, windows, nullptr);
      piece += utf8;
      piece += "\r\n";
    }
    piece += Sample("gedcom/bronte.ged");
    return Repeat(piece);
  }();
  return text;
}

void TextInMemory(benchmark::State& state, const std::string& source, int charset) {
  std::string text = source;
  for (auto _ : state) benchmark::DoNotOptimize(ReadText(text, charset));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_ReadAnselText(benchmark::State& state) { TextInMemory(state, AnselText(), kGedAnsel); }
void BM_ReadUtf8Text(benchmark::State& state) { TextInMemory(state, Utf8Text(), kGedUtf8); }

// Over a file with the import's 64 KB buffer (the file stays in the page cache).
void FromFile(benchmark::State& state, const std::string& source, int charset) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "gvx-bench-gedcom-io.ged").string();
  {
    std::ofstream f(path, std::ios::binary);
    f.write(source.data(), std::streamsize(source.size()));
  }
  std::vector<unsigned char> buffer(64 * 1024);
  for (auto _ : state) {
    GedContext context;
    context.charset = charset;
    const HFILE file = _lopen(path.c_str(), OF_READ);
    GedReader_Init(&context.reader, file, buffer.data(), std::int32_t(buffer.size()), 0);
    char raw[kGedLineLimit + 1];
    char line[3 * kGedLineLimit + 1];
    while (!GedReader_AtEnd(&context.reader)) {
      Ged_ReadTranslatedLine(&context, raw, line, sizeof line, nullptr);
    }
    _lclose(file);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(source.size()));
  std::remove(path.c_str());
}

void BM_ReadAnselFile(benchmark::State& state) { FromFile(state, AnselText(), kGedAnsel); }
void BM_ReadUtf8File(benchmark::State& state) { FromFile(state, Utf8Text(), kGedUtf8); }

}  // namespace

BENCHMARK(BM_ReadAnselText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUtf8Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAnselFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUtf8File)->Unit(benchmark::kMillisecond);
