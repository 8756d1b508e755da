// The surname and given-name rules. Each rule works on a copy of the caller's text as if it were
// fixing; the dispatcher writes the copy back in the fixing modes (and for the rules that
// rewrite in every mode), and never for a rejected text.
#include "app/names/name_check.h"

#include <string>
#include <string_view>

#include "app/names/check_text.h"
#include "app/names/name_fold.h"
#include "app/names/name_key.h"

namespace names {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(char c) { return CheckIsLetter(c) || IsDigit(c); }
bool AtWordStart(const std::string& t, std::size_t i) { return i == 0 || t[i - 1] == ' '; }
char At(const std::string& t, std::size_t i) { return i < t.size() ? t[i] : '\0'; }

int RuleBlanks(std::string& t) { return NormalizeBlanks(t) ? kCheckBlanks : kCheckNone; }

int RuleHyphens(std::string& t) {
  int result = kCheckNone;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '-') continue;
    if (i > 0 && CheckIsLetter(t[i - 1]) && CheckIsLetter(At(t, i + 1))) continue;
    t[i] = '?';
    result = kCheckHyphen;
  }
  return result;
}

int RuleUnderscores(std::string& t) {
  int result = kCheckNone;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '_') continue;
    bool joins = i > 0 && IsLetterOrDigit(t[i - 1]) && IsLetterOrDigit(At(t, i + 1));
    t[i] = joins ? ' ' : '?';
    result = kCheckUnderscore;
  }
  return result;
}

// Asterisks. Before a word an asterisk marks a doubtful name and goes; anywhere else it stands for
// missing letters and becomes "???".
int RuleAsterisks(std::string& t, int mode, bool surname) {
  if (surname && mode == kCheckFixStrict && t == "*") return kCheckRejected;
  int result = kCheckNone;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] != '*') {
      ++i;
      continue;
    }
    result = kCheckAsterisk;
    bool before_word = AtWordStart(t, i);
    if (surname && before_word && CheckIsLetter(At(t, i + 1))) {
      if (mode == kCheckFixStrict && CheckIsLower(At(t, i + 1))) return kCheckRejected;
      t.erase(i, 1);
    } else if (!surname && before_word && CheckIsUpper(At(t, i + 1)) &&
               CheckIsLower(At(t, i + 2))) {
      t.erase(i, 1);
    } else {
      t.replace(i, 1, "???");
      i += 3;
    }
  }
  return result;
}

// Full stops at the start of a word, or followed by anything but a blank or the end, go; only
// within [0, end).
bool RemoveStrayStops(std::string& t, std::size_t& end) {
  bool found = false;
  for (std::size_t i = 0; i < end;) {
    if (t[i] == '.') {
      char next = At(t, i + 1);
      if (AtWordStart(t, i) || (next != ' ' && next != '\0')) {
        t.erase(i, 1);
        --end;
        found = true;
        continue;
      }
    }
    ++i;
  }
  return found;
}

int RuleSurnameStops(std::string& t) {
  std::size_t end = t.size();
  return RemoveStrayStops(t, end) ? kCheckFullStops : kCheckNone;
}

// Full stops and initials of given names: "J.R." becomes "J. R.", a lone capital gets its stop.
int RuleGivenStops(std::string& t, int mode) {
  bool found = false;
  std::size_t end = t.find(',');
  if (end == std::string::npos) end = t.size();
  for (std::size_t i = 0; i + 3 < end; ++i) {
    if (CheckIsLetter(t[i]) && t[i + 1] == '.' && CheckIsLetter(t[i + 2]) && t[i + 3] == '.') {
      t.insert(i + 2, 1, ' ');
      ++end;
      found = true;
    }
  }
  found |= RemoveStrayStops(t, end);
  if (IsFixMode(mode)) {
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (!CheckIsUpper(t[i]) || (i > 0 && t[i - 1] != ' ' && t[i - 1] != ',')) continue;
      char next = At(t, i + 1);
      if (next != '\0' && next != ' ' && next != ',') continue;
      // D, L, N and O before a capitalised word are particles written without their apostrophe.
      bool particle = (t[i] == 'D' || t[i] == 'L' || t[i] == 'N' || t[i] == 'O') && next == ' ' &&
                      CheckIsUpper(At(t, i + 2)) && CheckIsLower(At(t, i + 3));
      if (particle) continue;
      t.insert(i + 1, 1, '.');
      found = true;
    }
  }
  return found ? kCheckFullStops : kCheckNone;
}

int RuleTrailing(std::string& t, int mode, bool surname) {
  if (surname && mode == kCheckFixStrict && t.find(',') != std::string::npos) {
    return kCheckRejected;
  }
  std::size_t n = t.size();
  while (n > 0 && (t[n - 1] == ' ' || t[n - 1] == ',')) --n;
  if (n == t.size()) return kCheckNone;
  t.erase(n);
  return kCheckInvalid;
}

char ClosingMark(char c) {
  switch (c) {
    case '"':
      return '"';
    case '[':
      return ']';
    case '(':
      return ')';
    case '<':
      return '>';
    default:
      return 0;
  }
}

// Invalid characters. Mode 3 repairs them; mode 1 rejects what it cannot repair.
int RuleInvalid(const NameKeyContext* context, std::string& t, std::string& out, int mode) {
  static constexpr std::string_view kSymbols = "~!#$%^&)+={}]|:;/@";
  const unsigned char* fold =
      context != nullptr && context->fold != nullptr ? context->fold : kFoldTableV5;
  bool invalid = false, rejected = false, enclosed = false, moved = false;
  std::string closers(t.size(), ' ');  // 'c' where a closing mark of a pair stands
  int backslashes = 0;
  for (std::size_t i = 0; i < t.size();) {
    char ch = t[i];
    unsigned char c = static_cast<unsigned char>(ch);
    if (closers[i] == 'c') {
      ++i;
    } else if (char close = ClosingMark(ch); close != 0) {
      std::size_t j = t.find(close, i + 1);
      if (j != std::string::npos) {
        enclosed = true;
        if (mode == kCheckFix) {
          out += t.substr(i + 1, j - i - 1) + " ";
          t.erase(i, j - i + 1);
          closers.erase(i, j - i + 1);
          moved = true;
        } else {
          closers[j] = 'c';
          ++i;
        }
      } else {
        invalid = true;
        if (mode == kCheckFix) {
          t.erase(i, 1);
          closers.erase(i, 1);
        } else {
          ++i;
        }
      }
    } else if (c < 32 || (c >= 127 && c <= 191 && c != 138 && c != 154 && c != 159) ||
               (c >= 192 && c <= 254 && FoldChar(fold, c) == c)) {
      invalid = true;
      t[i++] = '?';
    } else if (kSymbols.find(ch) != std::string_view::npos) {
      if (mode == kCheckFixStrict) rejected = true;
      invalid = true;
      if (mode == kCheckFix) {
        std::size_t run = i;
        while (run < t.size() && t[run] == ch) ++run;
        t.erase(i, run - i);
        closers.erase(i, run - i);
      } else {
        ++i;
      }
    } else if (IsDigit(ch)) {
      std::size_t k = i;
      while (k < t.size() && IsDigit(t[k])) ++k;
      std::string suffix;
      for (std::size_t s = k; s < k + 2 && s < t.size(); ++s) suffix += CheckToLower(t[s]);
      bool ordinal = (suffix == "st" || suffix == "nd" || suffix == "rd" || suffix == "th") &&
                     !CheckIsLetter(At(t, k + 2));
      if (!ordinal) {
        if (mode == kCheckFixStrict) rejected = true;
        invalid = true;
      }
      i = k;
    } else {
      backslashes += ch == '\\';
      ++i;
    }
  }
  if (backslashes % 2 != 0) {
    if (mode == kCheckFixStrict) rejected = true;
    invalid = true;
  }
  if (moved) NormalizeBlanks(out);
  if ((invalid || enclosed) && IsFixMode(mode)) NormalizeBlanks(t);
  if (rejected) return kCheckRejected;
  if (enclosed) return kCheckEnclosed;
  return invalid ? kCheckInvalid : kCheckNone;
}

// Question marks mark unknown letters; before a word one is a stray, and more than three in a
// row say nothing more than three.
int RuleQuestionMarks(std::string& t, int mode, bool surname) {
  if (t.find('?') == std::string::npos) return kCheckNone;
  for (std::size_t i = 0; i < t.size();) {
    char next = At(t, i + 1);
    bool stray =
        t[i] == '?' && AtWordStart(t, i) && (surname ? CheckIsLetter(next) : CheckIsUpper(next));
    if (!stray) {
      ++i;
      continue;
    }
    if (surname && mode == kCheckFixStrict && CheckIsLower(next)) return kCheckRejected;
    t.erase(i, 1);
  }
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '?') continue;
    std::size_t run = i;
    while (run < t.size() && t[run] == '?') ++run;
    if (run - i > 3) t.erase(i + 3, run - i - 3);
    i += 2;
  }
  return kCheckQuestionMarks;
}

int RuleEmpty(std::string& t, int mode, bool surname) {
  if (!t.empty()) return kCheckNone;
  if (mode == kCheckFixStrict) t = "???";
  if (surname && mode == kCheckFix) t = "\\\\";  // an explicitly empty surname
  return kCheckEmpty;
}

bool IsCapitalSeparator(char c) {
  return c == ' ' || c == '-' || c == '\'' || c == '.' || c == ',';
}

// Calls visit(begin, end) for each word of t; words are separated by separator(c).
template <typename Separator, typename Visit>
void ForEachWord(const std::string& t, Separator separator, Visit visit) {
  for (std::size_t i = 0; i < t.size();) {
    if (separator(t[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < t.size() && !separator(t[end])) ++end;
    if (!visit(i, end)) return;
    i = end;
  }
}

// Rewrites t[begin, end) with its first letter capital and the rest small; true when it changed.
bool Capitalise(std::string& t, std::size_t begin, std::size_t end) {
  bool changed = false;
  bool first = true;
  for (std::size_t k = begin; k < end; ++k) {
    if (!CheckIsLetter(t[k])) continue;
    char c = first ? CheckToUpper(t[k]) : CheckToLower(t[k]);
    first = false;
    changed |= c != t[k];
    t[k] = c;
  }
  return changed;
}

// Capitals of modes 0 and 1: whole words written in one case, or starting with two capitals, are
// capitalised; generation numbers are written in capitals (mode 1 only).
bool CapitalsWordPass(std::string& t, int mode) {
  bool found = false;
  ForEachWord(t, IsCapitalSeparator, [&](std::size_t b, std::size_t e) {
    if (IsDigit(t[b])) return true;
    if (IsGenerationWord(std::string_view(t).substr(b, e - b))) {
      if (mode == kCheckFixStrict) {
        for (std::size_t k = b; k < e; ++k) t[k] = CheckToUpper(t[k]);
      }
      return true;
    }
    int letters = 0;
    bool has_upper = false, has_lower = false;
    for (std::size_t k = b; k < e; ++k) {
      letters += CheckIsLetter(t[k]);
      has_upper |= CheckIsUpper(t[k]);
      has_lower |= CheckIsLower(t[k]);
    }
    if (letters == 1) {
      Capitalise(t, b, e);
    } else if (letters >= 2) {
      bool two_capitals = e - b >= 2 && CheckIsUpper(t[b]) && CheckIsUpper(t[b + 1]);
      if (!has_upper || !has_lower || two_capitals) found |= Capitalise(t, b, e);
    }
    return true;
  });
  return found;
}

// Capitals of modes 2 and 3: every word starts with a capital and has none further in, except
// after a particle (McDonald, DeVries). Generation numbers and what follows them are left alone.
bool CapitalsInsidePass(std::string& t, int mode) {
  bool found = false;
  ForEachWord(t, IsCapitalSeparator, [&](std::size_t b, std::size_t e) {
    if (IsGenerationWord(std::string_view(t).substr(b, e - b))) return false;
    if (CheckIsLower(t[b])) {
      found = true;
      if (mode == kCheckFix) t[b] = CheckToUpper(t[b]);
    }
    for (std::size_t k = b + 1; k < e; ++k) {
      if (!CheckIsUpper(t[k]) || IsParticle(t.data() + b, k - b)) continue;
      found = true;
      if (mode == kCheckFix) t[k] = CheckToLower(t[k]);
    }
    return true;
  });
  return found;
}

int RuleCapitals(std::string& t, int mode) {
  bool found = false;
  if (mode == kCheckReport || mode == kCheckFixStrict || mode == kCheckFix) {
    found = CapitalsWordPass(t, mode == kCheckReport ? kCheckReport : kCheckFixStrict);
  }
  if (mode == kCheckReportWords || mode == kCheckFix) found |= CapitalsInsidePass(t, mode);
  return found ? kCheckCapitals : kCheckNone;
}

// Particle capitals: McDONALD becomes McDonald, MACDONALD Macdonald, van Van; a particle written
// in small letters (de) is accepted.
int RuleParticleCapitals(std::string& t) {
  static constexpr std::string_view kParticles[] = {
      "Dal",   "da",  "Da",     "Dela",   "Delos", "del",    "Del",    "Den",   "Des",
      "de",    "De",  "Di",     "Du",     "d'",    "D'",     "le",     "Le",    "la",
      "La",    "Los", "Lo",     "L'",     "Mac",   "Mc",     "O'",     "Santa", "San",
      "Saint", "St",  "Vanden", "Vander", "Van",   "Vonden", "Vonder", "Von"};
  bool found = false;
  ForEachWord(
      t, [](char c) { return c == ' ' || c == '-'; },
      [&](std::size_t b, std::size_t e) {
        std::string_view word = std::string_view(t).substr(b, e - b);
        bool has_upper = false, has_lower = false, two_capitals = false;
        for (std::size_t k = 0; k < word.size(); ++k) {
          has_upper |= CheckIsUpper(word[k]);
          has_lower |= CheckIsLower(word[k]);
          two_capitals |= k > 0 && CheckIsUpper(word[k - 1]) && CheckIsUpper(word[k]);
        }
        if (has_upper && has_lower && !two_capitals) return true;
        std::size_t keep = 0;
        for (std::string_view p : kParticles) {
          if (word.substr(0, p.size()) != p) continue;
          bool rest_small = false;
          for (char c : word.substr(p.size())) rest_small |= CheckIsLower(c);
          if (!rest_small) {
            keep = p.size();
            break;
          }
        }
        found |= Capitalise(t, b + keep, e);
        return true;
      });
  return found ? kCheckCapitals : kCheckNone;
}

// No name dictionary is ever opened in this program, so every name is missing from it.
int RuleDictionary(const std::string& t) { return t.empty() ? kCheckNone : kCheckNotInDictionary; }

// The rule numbers of both functions, counted from the first code of each.
enum class Rule {
  kBlanks,
  kNone,
  kHyphens,
  kUnderscores,
  kAsterisks,
  kStops,
  kTrailing,
  kInvalid,
  kQuestionMarks,
  kEmpty,
  kCapitals,
  kParticleCapitals,
  kDictionary,
  kNotMine
};

int RunNameRule(const NameKeyContext* context, Rule rule, int mode, bool surname, char* text,
                char* out) {
  std::string t = ReadCheckText(text);
  std::string moved = ReadCheckText(out);
  bool always_write = false;
  int result = kCheckNone;
  switch (rule) {
    case Rule::kBlanks:
      result = RuleBlanks(t);
      always_write = true;
      break;
    case Rule::kNone:
      return kCheckNone;
    case Rule::kHyphens:
      result = RuleHyphens(t);
      break;
    case Rule::kUnderscores:
      result = RuleUnderscores(t);
      break;
    case Rule::kAsterisks:
      result = RuleAsterisks(t, mode, surname);
      break;
    case Rule::kStops:
      result = surname ? RuleSurnameStops(t) : RuleGivenStops(t, mode);
      break;
    case Rule::kTrailing:
      result = RuleTrailing(t, mode, surname);
      break;
    case Rule::kInvalid:
      result = RuleInvalid(context, t, moved, mode);
      break;
    case Rule::kQuestionMarks:
      result = RuleQuestionMarks(t, mode, surname);
      break;
    case Rule::kEmpty:
      result = RuleEmpty(t, mode, surname);
      break;
    case Rule::kCapitals: {
      // Given names take the word rule only, fixing in the fixing modes.
      int m = surname ? mode : (IsFixMode(mode) ? kCheckFixStrict : kCheckReport);
      result = RuleCapitals(t, m);
      always_write = m == kCheckReport || m == kCheckFixStrict;
      break;
    }
    case Rule::kParticleCapitals:
      result = RuleParticleCapitals(t);
      break;
    case Rule::kDictionary:
      return RuleDictionary(t);
    case Rule::kNotMine:
      return kCheckNotMine;
  }
  if (result != kCheckRejected && (IsFixMode(mode) || always_write)) {
    WriteCheckText(t, text);
    WriteCheckText(moved, out);
  }
  return result;
}

}  // namespace

}  // namespace names

using names::Rule;

int DataCheck_Surname(const NameKeyContext* context, int code, int mode, char* surname, char* out) {
  static constexpr Rule kRules[] = {
      Rule::kBlanks,           Rule::kNone,          Rule::kHyphens, Rule::kNone,
      Rule::kUnderscores,      Rule::kAsterisks,     Rule::kStops,   Rule::kTrailing,
      Rule::kInvalid,          Rule::kQuestionMarks, Rule::kEmpty,   Rule::kCapitals,
      Rule::kParticleCapitals, Rule::kDictionary};  // 513-526
  Rule rule = code >= 513 && code <= 526 ? kRules[code - 513] : Rule::kNotMine;
  return names::RunNameRule(context, rule, mode, true, surname, out);
}

int DataCheck_GivenNames(const NameKeyContext* context, int code, int mode, char* given_names,
                         char* out) {
  static constexpr Rule kRules[] = {
      Rule::kBlanks, Rule::kHyphens,  Rule::kUnderscores,      Rule::kAsterisks,
      Rule::kStops,  Rule::kTrailing, Rule::kInvalid,          Rule::kQuestionMarks,
      Rule::kEmpty,  Rule::kCapitals, Rule::kParticleCapitals, Rule::kDictionary};  // 769-780
  Rule rule = code >= 769 && code <= 780 ? kRules[code - 769] : Rule::kNotMine;
  return names::RunNameRule(context, rule, mode, false, given_names, out);
}
