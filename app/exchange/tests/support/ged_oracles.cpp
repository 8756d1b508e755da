/*
 * Supplies what the exchange tests compare against: sample files, raw bytes, and character
 * conversions done by iconv, yaz-iconv and ICU. The converters answer with -1 or false when they
 * have no result, so a caller must check that before comparing. Sample files are handed out as
 * copies in a folder per process, which is removed at exit.
 */
#include "app/exchange/tests/support/ged_oracles.h"

#include <iconv.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/storage/tests/support/storage_helpers.h"

// A copy of the sample of this process's own: the import opens its GEDCOM file for itself alone,
// so two test programs importing the shared sample at once would refuse each other.
std::string TestdataPath(const std::string& relative) {
  namespace fs = std::filesystem;
  fs::path shared = fs::path(GVX_TESTDATA_DIR) / relative;
  if (!fs::exists(shared)) shared = fs::path(GVX_SOURCE_DIR) / "../../shared/testdata" / relative;
  if (!fs::exists(shared)) return shared.string();
  // Being static, the path is made and the clean-up registered once per process. The clean-up
  // builds the path again because atexit takes a plain function, so its lambda cannot capture
  // made.
  static const fs::path folder = [] {
    fs::path made = fs::temp_directory_path() / ("gvx-testdata-" + std::to_string(::getpid()));
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(fs::temp_directory_path() / ("gvx-testdata-" + std::to_string(::getpid())),
                     ignored);
    });
    return made;
  }();
  const fs::path own = folder / relative;
  std::error_code error;
  fs::create_directories(own.parent_path(), error);
  // A copy made earlier in this process is reused, including any change a test has made to it. If
  // copying fails, the shared file's path is returned instead.
  if (!fs::exists(own)) fs::copy_file(shared, own, fs::copy_options::overwrite_existing, error);
  return error ? shared.string() : own.string();
}

std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

namespace {

// Runs iconv over the input; false when it refuses it.
bool Iconv(const char* to, const char* from, const char* in, std::size_t n, char* out,
           std::size_t* out_n) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* src = const_cast<char*>(in);
  char* dst = out;
  std::size_t room = *out_n;
  const std::size_t r = iconv(cd, &src, &n, &dst, &room);
  iconv_close(cd);
  *out_n = std::size_t(dst - out);
  // Input left over counts as a refusal too, so a true result means that all of it was converted.
  return r != std::size_t(-1) && n == 0;
}

}  // namespace

long IconvToUnicode(const char* charset, unsigned char byte) {
  const char in = static_cast<char>(byte);
  char32_t out[2] = {};
  std::size_t n = sizeof out;
  // One code point fills exactly 4 bytes in UTF-32LE, so a byte that yields none or several gives
  // -1. In CP1252, 0x80 gives 0x20AC.
  if (!Iconv("UTF-32LE", charset, &in, 1, reinterpret_cast<char*>(out), &n) || n != 4) return -1;
  return long(out[0]);
}

int IconvFromUnicode(const char* charset, char32_t code_point) {
  char out[4] = {};
  std::size_t n = sizeof out;
  if (!Iconv(charset, "UTF-32LE", reinterpret_cast<const char*>(&code_point), 4, out, &n) ||
      n != 1) {
    return -1;
  }
  // Without the cast, byte 0xFF could come out as -1 where char is signed and look like a refusal.
  return static_cast<unsigned char>(out[0]);
}

bool YazConvert(const char* from, const char* to, const std::vector<std::string>& texts,
                std::vector<std::string>* results) {
  const std::string program = "/usr/bin/yaz-iconv";
  if (!std::filesystem::exists(program)) return false;
  char path[] = "/tmp/gvx-yaz-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  std::string input;
  // One program run converts all the texts, each closed by a bar: "ab" and "c" go in as "ab|c|". A
  // text must therefore not contain a bar itself, or the count at the end won't match.
  for (const std::string& t : texts) input += t + "|";
  const bool written = write(fd, input.data(), input.size()) == ssize_t(input.size());
  close(fd);
  std::string out;
  const int status =
      written ? gvx::storage::testing::RunProgram({program, "-f", from, "-t", to, path}, &out) : -1;
  std::remove(path);
  if (status != 0) return false;
  results->clear();
  std::string piece;
  for (const char c : out) {
    if (c == '|') {
      results->push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  return results->size() == texts.size();
}

std::u32string ComposedCodePoints(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  int marks = 0;
  // Marks at the very start have no letter before them to combine with, so they are moved behind
  // the first one: U+0301 followed by "e" becomes "e" and U+0301, which normalizes to U+00E9. A
  // text of marks alone stays as it is.
  while (marks < text.length() && u_getCombiningClass(text.char32At(marks)) != 0) {
    marks += U16_LENGTH(text.char32At(marks));
  }
  if (marks > 0 && marks < text.length()) {
    icu::UnicodeString leading(text, 0, marks);
    text.remove(0, marks);
    const UChar32 base = text.char32At(0);
    text.insert(U16_LENGTH(base), leading);
  }
  if (U_SUCCESS(status)) text = nfc->normalize(text, status);
  std::u32string result;
  for (int i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    result += char32_t(c);
    i += U16_LENGTH(c);
  }
  return result;
}

std::string Utf8Of(char32_t code_point) {
  std::string out;
  icu::UnicodeString(UChar32(code_point)).toUTF8String(out);
  return out;
}
