/*
 * Reduces place texts from three encodings to one comparable key. The UTF-8 and code page entries
 * convert their input and hand it to PlaceFold, which decomposes it, drops the accents, folds
 * case, spells out special letters and turns the rest into word breaks. Both sides of a comparison
 * must pass through it, or equal names will not match.
 */
#include "app/maps/place_fold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include "app/names/name_key.h"
#include "platform/win/code_page.h"

namespace {

// Letters that carry no combining mark to drop, written as the base letters a reader of the
// place would type without them (case folding has made them small already).
const char16_t* Spelled(UChar32 c) {
  switch (c) {
    case u'ß':
      return u"ss";
    case u'æ':
      return u"ae";
    case u'œ':
      return u"oe";
    case u'ø':
      return u"o";
    case u'đ':
      return u"d";
    case u'ð':
      return u"d";
    case u'ł':
      return u"l";
    case u'ı':
      return u"i";
    case u'þ':
      return u"th";
    case u'ħ':
      return u"h";
    default:
      return nullptr;
  }
}

const icu::Normalizer2* Decomposer() {
  // Looked up once; a failure is kept as null for the rest of the run. ICU owns the instance, so
  // it is never deleted here.
  static const icu::Normalizer2* nfd = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
  }();
  return nfd;
}

}  // namespace

std::u16string PlaceFold(std::u16string_view text) {
  icu::UnicodeString decomposed;
  // Aliases the caller's characters without copying; false says they need not end in a zero.
  const icu::UnicodeString source(false, text.data(), static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = Decomposer();
  if (nfd != nullptr) nfd->normalize(source, decomposed, status);
  // Without decomposition the folding still runs, but precomposed letters keep their accents.
  if (nfd == nullptr || U_FAILURE(status)) decomposed = source;

  std::u16string out;
  out.reserve(static_cast<std::size_t>(decomposed.length()));
  // A break is only remembered here and written before the next letter, so " St.-Denis " gives "st
  // denis" with no blank at either end.
  bool blank = false;
  const auto append = [&](char16_t c) {
    if (blank && !out.empty()) out.push_back(u' ');
    blank = false;
    out.push_back(c);
  };
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 raw = decomposed.char32At(i);
    i += U16_LENGTH(raw);
    // Marks must be skipped before the letter test, which would read them as breaks and split
    // "Orléans" into "orle ans".
    if (u_charType(raw) == U_NON_SPACING_MARK) continue;
    const UChar32 c = u_foldCase(raw, U_FOLD_CASE_DEFAULT);
    if (const char16_t* spelled = Spelled(c)) {
      for (; *spelled != 0; ++spelled) append(*spelled);
    } else if (u_isalnum(c)) {
      if (U_IS_BMP(c)) {
        append(static_cast<char16_t>(c));
      } else {
        append(U16_LEAD(c));
        out.push_back(U16_TRAIL(c));
      }
    } else {
      blank = true;
    }
  }
  return out;
}

std::u16string PlaceFoldUtf8(std::string_view text) {
  const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  return PlaceFold(std::u16string_view(wide.getBuffer(), static_cast<std::size_t>(wide.length())));
}

std::u16string PlaceFoldAnsi(std::string_view text, const NameKeyContext* context) {
  if (context == nullptr || context->fold == nullptr) return PlaceFold(ansi_to_wide(text));
  std::string folded;
  folded.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // The table starts at byte 192, so lower bytes pass unchanged. The unsigned cast matters:
    // where char is signed, 233 would be negative and miss the table.
    if (c < 192) {
      folded.push_back(ch);
      continue;
    }
    const unsigned char f = context->fold[c - 192];
    // The fold tables mark the two ligatures with 0 (capital) and 1 (small).
    if (f == 0 || f == 1) {
      folded += "ae";
    } else {
      folded.push_back(static_cast<char>(f));
    }
  }
  return PlaceFold(ansi_to_wide(folded));
}
