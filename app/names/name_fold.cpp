/*
 * Text folding for single-byte name text, shared by the string helpers in the namespace and the
 * char-buffer functions after it. Codes from 192 up go through a 64-entry table chosen by key
 * version, then letters and digits are upper-cased and blanks tidied by NormalizeBlanks. The
 * buffer functions work in place. Two texts can only be expected to match when both were folded
 * with the same table.
 */
#include "app/names/name_fold.h"

#include <algorithm>
#include <cstring>

#include "app/names/ansi_chars.h"
#include "app/names/name_key.h"

namespace names {

namespace {
constexpr unsigned char kLU = kFoldLigatureUpper;
constexpr unsigned char kLL = kFoldLigatureLower;
}  // namespace

// Codes 192-255. Thorn, sharp s, small thorn and y diaeresis stay as they are; the
// multiplication and division signs fold to O, as they always have in keys.
const unsigned char kFoldTableV5[64] = {
    'A', 'A', 'A', 'A', 'A', 'A', kLU, 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I',  'I',   // 192
    'D', 'N', 'O', 'O', 'O', 'O', 'O', 'O', 'O', 'U', 'U', 'U', 'U', 'Y', 0xDE, 0xDF,  // 208
    'a', 'a', 'a', 'a', 'a', 'a', kLL, 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i',  'i',   // 224
    'd', 'n', 'o', 'o', 'o', 'o', 'o', 'o', 'o', 'u', 'u', 'u', 'u', 'y', 0xFE, 0xFF,  // 240
};

// The table of key versions 2-4: from small n tilde on it is one entry out of step with the
// letters, and keys on older discs were built that way, so it must stay exactly so.
const unsigned char kFoldTableOld[64] = {
    'A', 'A', 'A', 'A', 'A', 'A', kLU, 'C', 'E', 'E', 'E', 'E', 'I', 'I',  'I',  'I',   // 192
    'D', 'N', 'O', 'O', 'O', 'O', 'O', 'O', 'O', 'U', 'U', 'U', 'U', 'Y',  0xDE, 0xDF,  // 208
    'a', 'a', 'a', 'a', 'a', 'a', kLL, 'c', 'e', 'e', 'e', 'e', 'i', 'i',  'i',  'i',   // 224
    'd', 'o', 'o', 'o', 'o', 'o', 'o', 'o', 'u', 'u', 'u', 'u', 'y', 0xFE, 0xFF, 'A',   // 240
};

// The key version sits above the low 16 bits, so 0x4FFFF still takes the old table. The choice
// changes results: code 0xF1 reads entry 49, which is 'n' in the newer table and 'o' in the old
// one.
const unsigned char* FoldTableForVersion(unsigned version) {
  return version >= 0x50000 ? kFoldTableV5 : kFoldTableOld;
}

std::string FoldText(const unsigned char* table, std::string_view text, const char* allowed_chars) {
  std::string out;
  out.reserve(text.size() + 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 192) {
      c = FoldChar(table, c);
      // The markers stand for two letters, so they must be caught before the single-character
      // tests below.
      if (c == kFoldLigatureUpper || c == kFoldLigatureLower) {
        out += "AE";
        continue;
      }
    }
    if (Ansi_IsAlnum(c)) {
      out += static_cast<char>(Ansi_Upper(c));
    } else if (c == ' ' || c == '\t') {
      out += ' ';
      while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) ++i;
    } else if (c == 31 || c == '?') {
      out += static_cast<char>(c);
    } else if (c != 0 && allowed_chars != nullptr && std::strchr(allowed_chars, c) != nullptr) {
      // strchr also matches the list's own terminator, so the test against 0 keeps a zero byte
      // from passing as allowed.
      out += static_cast<char>(c);
    }
  }
  // Still needed after the collapsing above, because a dropped character can bring two blanks
  // together: "A . B" without the full stop leaves a doubled blank.
  NormalizeBlanks(out);
  return out;
}

bool NormalizeBlanks(std::string& text) {
  // Taken from the text before the rewrite. A single leading or trailing blank is removed but does
  // not count as found.
  bool found = text.find('\t') != std::string::npos || text.find("  ") != std::string::npos;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  // The loop lets no two blanks through in a row, so at most one is left to remove here.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  text.swap(out);
  return found;
}

// The whole run of letters must match, so "VANCE" is not taken for "VAN".
bool IsParticle(const char* text, std::size_t length) {
  static constexpr std::string_view kParticles[] = {
      "D",     "DA", "DAL", "DE",   "DEL",   "DELA",   "DELOS",  "DEN", "DES",    "DI",
      "DU",    "L",  "LA",  "LE",   "LOS",   "MAC",    "MC",     "O",   "SAINT",  "SAN",
      "SANTA", "ST", "VAN", "VAND", "VANDE", "VANDEN", "VANDER", "VON", "VONDEN", "VONDER"};
  char word[8];
  std::size_t n = 0;
  for (; n < length && text[n] != 0; ++n) {
    unsigned char c = static_cast<unsigned char>(text[n]);
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter) break;
    // A ninth letter stops here, before it could be written past the array.
    if (n == sizeof(word)) return false;  // longer than every particle
    // Clearing this bit upper-cases ASCII letters only, which the letter test above guarantees.
    word[n] = static_cast<char>(c & ~0x20);
  }
  if (n == 0) return false;
  std::string_view w(word, n);
  return std::find(std::begin(kParticles), std::end(kParticles), w) != std::end(kParticles);
}

// The order of the letters is not tested, so "IIX" passes as "III" does, and so does a lone "V".
bool IsGenerationWord(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    switch (c) {
      case 'I':
      case 'V':
      case 'X':
      case 'i':
      case 'v':
      case 'x':
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace names

using names::Ansi_Upper;

void NameKey_FoldAccents(const NameKeyContext* context, char* text, std::size_t size) {
  if (text == nullptr || size == 0) return;
  const unsigned char* table =
      context != nullptr && context->fold != nullptr ? context->fold : names::kFoldTableV5;
  std::string folded = names::FoldText(table, text, nullptr);
  // Each ligature adds a character, so the folded text can outgrow the buffer; the end is then cut
  // to leave room for the terminator.
  std::size_t n = std::min(folded.size(), size - 1);
  std::memcpy(text, folded.data(), n);
  text[n] = 0;
}

int NameKey_CompareText(const char* a, const char* b) {
  const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
  for (; *pa != 0 && *pb != 0; ++pa, ++pb) {
    int ca = Ansi_Upper(names::FoldChar(names::kFoldTableV5, *pa));
    int cb = Ansi_Upper(names::FoldChar(names::kFoldTableV5, *pb));
    // Only the sign carries meaning, as the size depends on the characters.
    if (ca != cb) return ca - cb;
  }
  if (*pa == 0 && *pb == 0) return 0;
  // A text that is the beginning of the other sorts first, "ANN" before "ANNA".
  return *pa == 0 ? -1 : 1;
}

void NameKey_NormalizeBlanks(char* text) {
  if (text == nullptr) return;
  std::string s(text);
  names::NormalizeBlanks(s);
  std::memcpy(text, s.c_str(), s.size() + 1);  // never longer than the original
}

// Marks misplaced hyphens with "?" and never changes the length. A hyphen with blanks on both
// sides or on neither stays, so "Anna-Maria" is kept and "Anna -Maria" becomes "Anna ?Maria".
void Name_CleanHyphens(char* text) {
  if (text == nullptr) return;
  std::size_t length = std::strlen(text);
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != '-') continue;
    char before = i > 0 ? text[i - 1] : 0;
    char after = text[i + 1];
    if (i == 0 || after == 0) {
      text[i] = '?';
    } else if (after == '-') {
      // A doubled hyphen: both are marked, but before a blank the first may stand as a dash.
      if (text[i + 2] != ' ') text[i] = '?';
      text[i + 1] = '?';
      ++i;
    } else if (before == '?' || ((before == ' ') != (after == ' '))) {
      text[i] = '?';
    }
  }
}
