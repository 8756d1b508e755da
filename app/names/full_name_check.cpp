// The full-name rules: titles and degrees typed into the wrong field, found through the titles
// table of the name key context. Like the single-text rules they work on copies, written back in
// the fixing modes only.
#include <string>
#include <vector>

#include "app/names/check_text.h"
#include "app/names/name_check.h"
#include "app/names/name_fold.h"
#include "app/names/name_key.h"
#include "app/names/title_table.h"

namespace names {

namespace {

constexpr std::size_t kMaxWindow = 5;

void TrimSeparators(std::string& t) {
  while (!t.empty() && (t.back() == ' ' || t.back() == ',' || t.back() == '\t' ||
                        t.back() == '\r' || t.back() == '\n')) {
    t.pop_back();
  }
}

// Keeps the first finding of a scan.
struct Finding {
  int code = kCheckNone;
  void Note(int c) {
    if (code == kCheckNone) code = c;
  }
};

// 1025: degrees and suffixes at the end of the given names get a comma before them ("John Jr."
// becomes "John, Jr."); at the end of the surname they move to the given names.
int RuleSuffixComma(const TitleTable& table, std::string& given, std::string& surname) {
  if (given.size() >= 2 && given.back() != ',') {
    std::string rest = given, extracted;
    if (ExtractTitles(table, rest, kTitleKindDegree, extracted) > 0) {
      // Removal from the end leaves a prefix of the text; the comma goes right after it unless
      // one stands there already ("John, Jr.").
      while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
      if (!rest.empty() && rest.back() != ',') given.insert(rest.size(), 1, ',');
    }
  }
  std::string rest = surname, extracted;
  if (ExtractTitles(table, rest, kTitleKindDegree, extracted) == 0) {
    return kCheckNone;
  }
  NormalizeBlanks(rest);
  if (rest.empty()) return kCheckNone;  // the degree is all there is: it stays the surname
  surname = rest;
  TrimSeparators(given);
  given += given.empty() ? extracted : ", " + extracted;
  return kCheckSuffixPlace;
}

// 1026: titles at the start of the given names move to the out text.
int RuleLeadingTitles(const TitleTable& table, std::string& given, std::string& out) {
  std::string extracted;
  if (ExtractTitles(table, given, kTitleKindTitle, extracted) == 0) return kCheckNone;
  NormalizeBlanks(given);
  AppendWord(out, extracted);
  return kCheckTitlePlace;
}

// Whether a word of the surname belongs to one of kinds.
bool SurnameHasKind(const TitleTable& table, const std::string& surname,
                    std::initializer_list<int> kinds) {
  std::vector<WordSpan> words = SplitTitleWords(surname);
  for (std::size_t s = 0; s < words.size(); ++s) {
    for (std::size_t n = 1; n <= kMaxWindow && s + n <= words.size(); ++n) {
      const TitleEntry* e = TitleTable_Find(table, JoinWords(surname, words, s, s + n - 1));
      if (e == nullptr) continue;
      for (int k : kinds) {
        if (e->kind == k) return true;
      }
    }
  }
  return false;
}

// 1028: suffixes inside the given names move to the suffix text in the table's spelling; a
// suffix after the first comma is where it belongs and moves without a finding.
int RuleSuffixes(const TitleTable& table, std::string& given, const std::string& surname,
                 std::string& suffix) {
  std::string g;
  std::size_t comma = std::string::npos;
  for (char c : given) {
    if (c == ',') {
      if (comma == std::string::npos) comma = g.size();
      continue;
    }
    g += c;
  }
  Finding finding;
  std::string moved;                    // put in front of the suffix text, in the name's order
  std::vector<std::string> alternates;  // of kind 8, put in front at the end
  bool restart = true;
  while (restart) {
    restart = false;
    std::vector<WordSpan> words = SplitTitleWords(g);
    bool title_seen = false;
    for (std::size_t e = words.size(); e-- > 0 && !restart;) {
      std::size_t matched = 0;
      for (std::size_t n = std::min(kMaxWindow, e + 1); n >= 1 && matched == 0; --n) {
        std::size_t s = e + 1 - n;
        bool after_comma = comma != std::string::npos && words[s].begin >= comma;
        const TitleEntry* entry = TitleTable_Find(table, JoinWords(g, words, s, e), after_comma);
        if (entry == nullptr) continue;
        int kind = entry->kind;
        if (kind != 1 && kind != 2 && kind != 5 && kind != 6 && kind != 7 && kind != 8) continue;
        matched = n;
        if (kind == 7) finding.Note(kCheckTitleKind7);
        bool cut = false;
        if (kind == 2 || kind == 6) {
          title_seen = true;
        } else if (kind == 1 || kind == 5 || (kind == 7 && after_comma)) {
          if (title_seen) {
            finding.Note(kCheckSuffixPlace);
          } else {
            std::string spelling = kind == 5 ? entry->alternate : entry->text;
            moved = moved.empty() ? spelling : spelling + " " + moved;
            if (!after_comma) finding.Note(kCheckSuffixPlace);
            cut = true;
          }
        } else if (kind == 8) {
          alternates.insert(alternates.begin(), entry->alternate);
          cut = true;
        }
        if (cut) {
          std::size_t begin = words[s].begin, end = words[e].end;
          g.erase(begin, end - begin);
          if (comma != std::string::npos && begin < comma) comma -= std::min(comma, end) - begin;
          restart = true;
        }
      }
      if (matched > 1) e -= matched - 1;
    }
  }
  for (const std::string& a : alternates) moved = moved.empty() ? a : a + " " + moved;
  if (!moved.empty()) {
    suffix = suffix.empty() ? ", " + moved : moved + " " + suffix;
  }
  NormalizeBlanks(g);
  given = g;
  if (finding.code == kCheckNone && SurnameHasKind(table, surname, {1, 4, 5, 7, 8})) {
    return kCheckSurnameSuffix;
  }
  return finding.code;
}

// 1029: titles at the very start move to the out text; titles later in the name are reported.
int RuleTitles(const TitleTable& table, std::string& given, const std::string& surname,
               std::string& out) {
  Finding finding;
  std::vector<WordSpan> words = SplitTitleWords(given);
  for (std::size_t s = 0; s < words.size();) {
    std::size_t step = 1;
    std::size_t cut_end = 0;  // one past the last word to cut, 0 for none
    for (std::size_t n = std::min(kMaxWindow, words.size() - s); n >= 1; --n) {
      std::size_t e = s + n - 1;
      std::string window = JoinWords(given, words, s, e);
      const TitleEntry* entry = TitleTable_Find(table, window);
      if (entry == nullptr) continue;
      int kind = entry->kind;
      if (kind == 2 || kind == 6) {
        if (s == 0) {
          bool alternate =
              entry->alternate[0] != 0 &&
              (kind == 6 || (entry->flag != 0 && TitleTextEquals(window, entry->alternate)));
          AppendWord(out, alternate ? entry->alternate : window);
          cut_end = e + 1;
        } else {
          finding.Note(kCheckTitleInName);
          step = n;
        }
        break;
      }
      if (kind == 4) {
        finding.Note(kCheckTitleKind4);
        cut_end = e + 1;
        break;
      }
    }
    if (cut_end != 0) {
      // The scan goes on with the word that now stands at s.
      given.erase(words[s].begin, words[cut_end - 1].end - words[s].begin);
      words = SplitTitleWords(given);
      continue;
    }
    s += step;
  }
  NormalizeBlanks(given);
  if (finding.code == kCheckNone && SurnameHasKind(table, surname, {2, 6})) {
    return kCheckTitleInName;
  }
  return finding.code;
}

}  // namespace

}  // namespace names

int DataCheck_FullName(const NameKeyContext* context, int code, int mode, char* given_names,
                       char* surname, char* out) {
  if (code < 1025 || code > 1029) return kCheckNotMine;
  if (code == 1027 || context == nullptr) return kCheckNone;
  std::string given = names::ReadCheckText(given_names);
  std::string sur = names::ReadCheckText(surname);
  std::string moved = names::ReadCheckText(out);
  const TitleTable& table = context->titles;
  int result = kCheckNone;
  switch (code) {
    case 1025:
      result = names::RuleSuffixComma(table, given, sur);
      break;
    case 1026:
      result = names::RuleLeadingTitles(table, given, moved);
      break;
    case 1028:
      result = names::RuleSuffixes(table, given, sur, moved);
      break;
    case 1029:
      result = names::RuleTitles(table, given, sur, moved);
      break;
  }
  if (names::IsFixMode(mode)) {
    names::WriteCheckText(given, given_names);
    names::WriteCheckText(sur, surname);
    names::WriteCheckText(moved, out);
  }
  return result;
}
