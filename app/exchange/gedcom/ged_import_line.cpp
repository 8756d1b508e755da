// The import's line reader: GEDCOM lines parsed in place in the translated line buffer, the tag
// stack, skipping of sub-structures, texts continued over CONT and CONC lines, the problem log
// and the repository text pool.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/exchange/gedcom/ged_import_internal.h"
#include "app/store/transaction.h"
#include "app/store/wide_string.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kProgressEvery = 100;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Codes whose log line names the tag of the line (message 37) before the problem's text.
bool NamesTag(int code) {
  return (code >= 2 && code <= 10) || code == 12 || (code >= 14 && code <= 20) || code == 22 ||
         code == 23 || (code >= 28 && code <= 30) || (code >= 33 && code <= 36);
}

// Appends CR LF, whole or not at all: a text cut between the two would end in a lone CR.
bool AppendLineBreak(char16_t* buffer, int capacity, int* position) {
  if (capacity - *position < 2) return false;
  return GedText_Append(buffer, capacity, position, "\r\n");
}

// One text line of a structure: the tag's abbreviated text (when known), a blank and the value
// (the blank only between the two). A line break parts it from the text before it: a text ends
// with its last line, and a tag without value is the tag alone, so that the text reads the same
// after it went out through an export and came back.
bool AppendStructureLine(GedContext* context, char16_t* buffer, int capacity, int* position) {
  GedImport& g = GedImp(context);
  if (*position > 0 && !AppendLineBreak(buffer, capacity, position)) return false;
  const int start = *position;
  if (const char* tag = GedTag_AbbrText(g.tag); tag != nullptr && g.tag != 0) {
    if (!GedText_Append(buffer, capacity, position, tag)) return false;
  }
  if (*g.value == '\0') return true;
  return (*position == start || GedText_Append(buffer, capacity, position, " ")) &&
         GedText_Append(buffer, capacity, position, g.value);
}

}  // namespace

char* GedLine_SkipBlanks(char* text) {
  while (IsBlank(*text)) ++text;
  return text;
}

bool GedLine_AtEnd(GedContext* context) { return GedImp(context).ended; }

void GedLine_Next(GedContext* context, int validate) {
  GedImport& g = GedImp(context);
  if (g.commitWhileReading && context->file != nullptr) DB_CommitGuarded(context->file);
  while (!GedReader_AtEnd(&context->reader)) {
    ++g.lineNumber;
    int lossy = 0;
    const bool whole = Ged_ReadTranslatedLine(context, g.raw, g.line, sizeof g.line,
                                              g.pass == 3 ? &lossy : nullptr);
    if (g.lineNumber % kProgressEvery == 0 && g.inputLength > 0) {
      const std::int64_t at = std::min(GedReader_Position(&context->reader), g.inputLength);
      WaitBox(std::uint32_t(at * 1000 / g.inputLength), 1000, 1);
    }
    if (GedLine_Parse(context, validate)) {
      g.ended = false;
      // Reported once the line is parsed, so that the log shows this line's value.
      if (!whole) GedImp_Problem(context, kGedProbTooLong);
      if (lossy) GedImp_Problem(context, kGedProbNoEquivalent);
      return;
    }
  }
  g.ended = true;
  g.value = "";
  g.xref = nullptr;
  if (g.lastTag != kGedTrlr) {
    g.level = 0;
    g.tag = 0;
  }
}

namespace {

// The line's next word (its tag), ended in place: `rest` is the text after it, `length` (when
// asked) the word's length.
char* take_word(char* text, char** rest, std::size_t* length) {
  char* word = GedLine_SkipBlanks(text);
  char* p = word;
  while (*p != '\0' && !IsBlank(*p)) ++p;
  if (length != nullptr) *length = std::size_t(p - word);
  if (*p != '\0') *p++ = '\0';
  *rest = p;
  return word;
}

}  // namespace

bool GedLine_Parse(GedContext* context, int validate) {
  GedImport& g = GedImp(context);
  char* p = GedLine_SkipBlanks(g.line);
  if (*p == '\0') return false;
  const bool has_level = *p >= '0' && *p <= '9';
  // The level is a run of digits from the file: read with a ceiling, so that no run of digits
  // can overflow it or index past the tag stack.
  std::int32_t level = 0;
  while (*p >= '0' && *p <= '9') {
    level = std::min<std::int32_t>(level * 10 + (*p - '0'), kGedMaxLevel + 1);
    ++p;
  }
  if (level > kGedMaxLevel) {
    // The log names the line's tag as for any other line; the line itself is not read.
    p = GedLine_TakeXref(p, &g.xref);
    char* rest = nullptr;
    g.tagText = take_word(p, &rest, nullptr);
    g.value = GedLine_SkipBlanks(rest);
    GedImp_Problem(context, kGedProbLevelJump);
    return false;
  }
  g.level = level;
  if (level <= g.baseLevel) validate = 1;
  p = GedLine_TakeXref(p, &g.xref);
  GedLine_SetTag(context, p, validate);
  if (!has_level) GedImp_Problem(context, kGedProbNoLevel);
  g.tagStack[level + 1] = g.tag;
  g.lastTag = g.tag;
  return true;
}

char* GedLine_TakeXref(char* text, const char** out) {
  char* p = GedLine_SkipBlanks(text);
  if (*p != '@') {
    *out = nullptr;
    return p;
  }
  char* id = ++p;
  while (*p != '\0' && *p != ' ' && *p != '@') ++p;
  *out = id;
  if (*p == '\0') return p;
  *p = '\0';
  return p + 1;
}

std::string GedLine_PointerOf(const char* value) {
  const char* p = value;
  while (IsBlank(*p)) ++p;
  if (*p != '@') return {};
  const char* id = ++p;
  while (*p != '\0' && *p != ' ' && *p != '@') ++p;
  return std::string(id, std::size_t(p - id));
}

void GedLine_CutValue(GedContext* context, std::size_t length) {
  GedImport& g = GedImp(context);
  // The value lies in the line buffer the import owns; the empty value is left alone.
  const auto value = reinterpret_cast<std::uintptr_t>(g.value);
  const auto line = reinterpret_cast<std::uintptr_t>(g.line);
  if (value < line || value >= line + sizeof g.line) return;
  const std::size_t end = std::size_t(value - line) + length;
  if (end < sizeof g.line && length < std::strlen(g.value)) g.line[end] = '\0';
}

void GedLine_SetTag(GedContext* context, char* text, int validate) {
  GedImport& g = GedImp(context);
  char* p = nullptr;
  std::size_t length = 0;
  char* word = take_word(text, &p, &length);
  g.tagText = word;
  g.tag = length > 0 ? GedTag_ByTextN(context, word, length) : 0;
  GedLine_SetValue(context, p);
  if (g.level == 0) g.recordTag = g.tag;
  if (g.pass != 3 || !validate) return;
  if (g.tag == 0) {
    GedImp_Problem(context, length > 0 ? kGedProbUnknownTag : kGedProbEmptyTag);
  } else if (!GedTag_IsKnown(g.tag) && *g.value != '\0') {
    GedImp_Problem(context, kGedProbValueNotTaken);
  }
}

void GedLine_SetValue(GedContext* context, char* text) {
  GedImport& g = GedImp(context);
  if (g.tag != kGedCont) text = GedLine_SkipBlanks(text);
  std::size_t n = std::strlen(text);
  const std::size_t length = n;
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
  g.trailingBlanks = std::int32_t(length - n);
  // "@@" stands for one "@" inside a value.
  char* to = text;
  for (const char* from = text; *from != '\0'; ++from) {
    *to++ = *from;
    if (from[0] == '@' && from[1] == '@') ++from;
  }
  *to = '\0';
  g.value = text;
}

void GedLine_SkipSubtree(GedContext* context) {
  GedImport& g = GedImp(context);
  g.baseLevel = g.level;
  do {
    GedLine_Next(context, 0);
  } while (!g.ended && g.level > g.baseLevel);
}

void GedLine_ReadText(GedContext* context, char16_t* buffer, int capacity) {
  GedImport& g = GedImp(context);
  int position = 0;
  buffer[0] = u'\0';
  const std::int32_t level = g.level;
  // A text cut to its buffer drops the rest of its lines too, so that no continuation line is
  // left for the caller to take for something else.
  const auto cut = [&] {
    GedImp_ProblemSkip(context, kGedProbTooLong);
    while (!g.ended && g.level > level) GedLine_SkipSubtree(context);
  };
  if (!GedText_Append(buffer, capacity, &position, g.value)) {
    cut();
    return;
  }
  // A CONC piece follows the blanks the piece before it ended with: a line broken after a
  // blank joins with that blank, one broken inside a word joins with nothing between.
  int blanks = g.trailingBlanks;
  GedLine_Next(context, 1);
  while (!g.ended && g.level > level) {
    if (g.level > level + 1) {
      GedImp_ProblemSkip(context, kGedProbLevelJump);
      continue;
    }
    if (g.tag == 0) {
      GedLine_SkipSubtree(context);
      return;
    }
    if (g.tag != kGedConc && g.tag != kGedCont) return;
    if ((g.tag == kGedCont && position > 0 && !AppendLineBreak(buffer, capacity, &position)) ||
        (g.tag == kGedConc && !GedText_AppendBlanks(buffer, capacity, &position, blanks)) ||
        !GedText_Append(buffer, capacity, &position, g.value)) {
      cut();
      return;
    }
    blanks = g.trailingBlanks;
    GedLine_Next(context, 1);
  }
}

void GedLine_ReadStructureText(GedContext* context, char16_t* buffer, int capacity) {
  GedImport& g = GedImp(context);
  int position = 0;
  while (position < capacity && buffer[position] != u'\0') ++position;
  bool fits = true;
  if (*g.value != '\0') fits = AppendStructureLine(context, buffer, capacity, &position);
  if (!fits) {
    GedImp_ProblemSkip(context, kGedProbTooLong);
    return;
  }
  g.baseLevel = g.level;
  GedLine_Next(context, 0);
  while (!g.ended && g.level > g.baseLevel) {
    if (!AppendStructureLine(context, buffer, capacity, &position)) {
      GedImp_ProblemSkip(context, kGedProbTooLong);
      // The cut line's structure is skipped; the rest of the record stays cut off too.
      while (!g.ended && g.level > g.baseLevel) GedLine_Next(context, 0);
      return;
    }
    GedLine_Next(context, 0);
  }
}

bool GedText_Append(char16_t* buffer, int capacity, int* position, const char* text) {
  const int length = int(std::strlen(text));
  const int room = std::max(capacity - *position, 0);
  const int take = std::min(length, room);
  WStr_FromNarrowN(text, buffer + *position, take);
  *position += take;
  buffer[*position] = u'\0';
  return take == length;
}

bool GedText_AppendBlanks(char16_t* buffer, int capacity, int* position, int blanks) {
  static const char kBlanks[] = "                                ";
  for (; blanks > 0; blanks -= int(sizeof kBlanks) - 1) {
    const int n = std::min(blanks, int(sizeof kBlanks) - 1);
    if (!GedText_Append(buffer, capacity, position,
                        kBlanks + (sizeof kBlanks - 1 - std::size_t(n)))) {
      return false;
    }
  }
  return true;
}

bool GedText_AppendNote(char16_t* buffer, int* position, const char* text) {
  return GedText_Append(buffer, kGedNoteChars, position, text);
}

void GedImp_Problem(GedContext* context, int code) {
  GedImport& g = GedImp(context);
  if (g.pass != 3) return;
  // Tags known but not taken are reported once per tag, not at every use.
  if (code == 23 || code == 29 || code == 35) {
    if (GedTag_Seen(g.tag)) return;
    GedTag_Count(g.tag);
  }
  ++g.problemCount;
  if (code != kGedProbNoTrailer) GedLog_Write(context, 0, 1, kGedLogLine, g.lineNumber);
  if (NamesTag(code)) GedLog_Write(context, 0, 0, kGedLogTag, g.tagText);
  GedLog_Write(context, 1, 0, unsigned(code), g.value);
}

void GedImp_ProblemSkip(GedContext* context, int code) {
  GedImp_Problem(context, code);
  GedLine_SkipSubtree(context);
}

int GedRepo_NewSlot(GedContext* context) {
  GedImport& g = GedImp(context);
  g.repoTexts.emplace_back();
  g.repoTexts.back()[0] = u'\0';
  return int(g.repoTexts.size());
}

const char16_t* GedRepo_Text(GedContext* context, int slot) {
  GedImport& g = GedImp(context);
  if (slot < 1 || std::size_t(slot) > g.repoTexts.size()) return u"";
  return g.repoTexts[std::size_t(slot) - 1].data();
}

void GedRepo_CollectText(GedContext* context, int* slot) {
  GedImport& g = GedImp(context);
  *slot = GedRepo_NewSlot(context);
  GedLine_ReadStructureText(context, g.repoTexts.back().data(), kGedRepoSlotChars);
}
