// The engine: the state, the matcher, the splice and the scan loop over one text.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/sources/replace/srch_rpl.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/win/message_box.h"
#include "wrapper/string_res.h"

namespace {

// SrchRpl_InitState stamps both values into each state it resets; no function here reads them
// back.
constexpr std::uint16_t kSrchRplMagic = 218;
constexpr std::uint16_t kSrchRplMagic2 = 0x5253;
constexpr int kSnippetWords = 25;

// Folds only the 26 ASCII capitals: with match_case off 'Q' becomes 'q', while bytes from 0x80 up
// pass unchanged, so accented letters stay case-sensitive. One byte gives one byte, which keeps
// pattern and match equally long.
unsigned char fold(unsigned char c, bool match_case) {
  if (!match_case && c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + ('a' - 'A'));
  return c;
}

// Only plain ASCII letters and digits make words; every other byte is a boundary.
bool word_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

// The reset wipes the whole struct, so the two buffer pointers are taken out first and put back
// afterwards; the counts, flags and record numbers start over at their defaults.
SrchRplState* SrchRpl_InitState(SrchRplState* state) {
  char* pattern = state->pattern;
  char* replacement = state->replacement;
  *state = SrchRplState{};
  state->magic = kSrchRplMagic;
  state->magic2 = kSrchRplMagic2;
  state->pattern = pattern;
  state->replacement = replacement;
  return state;
}

// Stores the pointers and copies no characters: both buffers must stay valid as long as the state
// is used.
void SrchRpl_InitStateFor(SrchRplState* state, char* pattern, char* replacement) {
  SrchRpl_InitState(state);
  state->pattern = pattern;
  state->replacement = replacement;
}

// Arms one undo step and leaves state->action alone. SrchRpl_ScanText opens the step just before
// the first replacement, so a run without a match opens none.
void SrchRpl_SetReplaceAll(SrchRplState* state) { state->undo_armed = 1; }

// Compares each candidate from its last character backwards, starting at *position. On success
// *position is the first byte behind the match, ready for the next call; on failure both outputs
// stay unchanged. An empty pattern is refused, since it would match without moving on.
bool SrchRpl_Match(const char* text, const char* pattern, std::int32_t options,
                   std::uint32_t* position, std::uint32_t* match_start) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const auto* p = reinterpret_cast<const unsigned char*>(pattern);
  const std::size_t pattern_length = std::strlen(pattern);
  const std::size_t text_length = std::strlen(text);
  if (pattern_length == 0 || text_length < pattern_length) return false;
  const bool match_case = (options & kSrchRplMatchCase) != 0;
  const bool whole = (options & kSrchRplWholeWords) != 0;
  const std::size_t last = pattern_length - 1;
  const unsigned char last_char = fold(p[last], match_case);
  // How far a candidate whose last character matched may move: to the last earlier place of
  // that character in the pattern.
  std::size_t shift = pattern_length;
  if (pattern_length == 1) {
    shift = 1;
  } else {
    // In "abcab" the last 'b' (index 4) occurs earlier at index 1, so the shift is 3; any smaller
    // move would put a character other than 'b' under the one just matched.
    for (std::size_t i = last; i-- > 0;) {
      if (fold(p[i], match_case) == last_char) {
        shift = last - i;
        break;
      }
    }
  }
  std::size_t pos = *position;
  while (pos + pattern_length <= text_length) {
    // The end of the text counts as a word boundary, so only a letter or digit directly behind the
    // candidate rules it out.
    if (whole && pos + pattern_length < text_length && word_char(t[pos + pattern_length])) {
      ++pos;
      continue;
    }
    std::size_t i = pattern_length;
    while (i > 0 && fold(t[pos + i - 1], match_case) == fold(p[i - 1], match_case)) --i;
    if (i == 0 && (!whole || pos == 0 || !word_char(t[pos - 1]))) {
      *match_start = static_cast<std::uint32_t>(pos);
      *position = static_cast<std::uint32_t>(pos + pattern_length);
      return true;
    }
    // If the last character itself failed, nothing is known about what follows and the move is 1.
    // The shift also holds for a full match rejected by the whole-word test, since its last
    // character matched.
    pos += (i == pattern_length) ? 1 : shift;
  }
  return false;
}

// The limit counts the terminator, and text and work must both hold that many bytes. With "the cat
// sat", a match of 3 at 4 and "horse", the tail is 11 - 7 = 4 and the result 4 + 5 + 4 = 13, so 14
// is the smallest limit that fits. *position becomes 9, behind the insert, so a replacement
// containing the pattern is not matched again.
bool SrchRpl_ReplaceAt(char* text, const char* replacement, std::uint32_t match_length,
                       std::uint32_t match_start, std::uint32_t* position, char* work,
                       std::uint32_t limit) {
  const std::size_t text_length = std::strlen(text);
  const std::size_t insert = std::strlen(replacement);
  const std::size_t tail =
      text_length - std::min<std::size_t>(text_length, match_start + match_length);
  const std::size_t result = match_start + insert + tail;
  // Zero is tested first, because limit - 1 would wrap around to a huge number.
  if (limit == 0 || result > limit - 1) {
    // The text stays whole; scanning resumes behind the match, so a run does not stop on it.
    *position = std::min<std::uint32_t>(match_start + match_length,
                                        static_cast<std::uint32_t>(text_length));
    return false;
  }
  std::memset(work, 0, limit);
  std::memcpy(work, text, match_start);
  std::memcpy(work + match_start, replacement, insert);
  std::memcpy(work + match_start + insert, text + match_start + match_length, tail);
  std::memcpy(text, work, result + 1);
  *position = static_cast<std::uint32_t>(match_start + insert);
  return true;
}

bool SrchRpl_HasSpace(const char* text) { return std::strchr(text, ' ') != nullptr; }

// Returns 0 to go on with the next item, or kSrchRplClose or kSrchRplStartOver to end the pass.
// Replacements are made in text itself, so it must hold limit bytes.
int SrchRpl_ScanText(SrchRplState* state, char* text, std::uint32_t limit) {
  state->text = text;
  state->text_limit = limit;
  if (text == nullptr || text[0] == 0) {
    state->text = nullptr;
    return 0;
  }
  std::uint32_t position = 0;
  const auto replace = [&]() {
    if (state->undo_armed != 0 && state->replacements == 0) {
      state->undo_armed = 0;
      Undo_Begin(state->file, kUndoOpSearchReplace);
      DB_SetNoUndo(state->file, 1);
    }
    if (!SrchRpl_ApplyReplacement(state, &position, limit)) {
      // Owned by the frame, so that the box stays above it; it names the item left as it was.
      const std::string text =
          std::string(String_Load(kMsgSrchRplTooLong)) + "\n\n" + state->location.data();
      MessageBox(state->parent, text.c_str(), kSrchRplCaption, MB_OK | MB_ICONEXCLAMATION);
    }
  };
  int result = 0;
  for (;;) {
    std::uint32_t start = 0;
    if (!SrchRpl_Match(text, state->pattern, state->options, &position, &start)) break;
    state->match_start = start;
    state->found = 1;
    if (state->action == kSrchRplReplaceAll) {
      replace();
      // A writer can end the run from inside a replacement, as write_field does when the user
      // cancels the question about names.
      if (state->action == kSrchRplClose) {
        result = kSrchRplClose;
        break;
      }
      continue;
    }
    SrchRpl_Box(state, state->parent, state->file);
    // Close stops the run even when the Find text was edited before it.
    if (state->action == kSrchRplClose) {
      result = kSrchRplClose;
      break;
    }
    if (state->pattern_changed != 0) {
      result = kSrchRplStartOver;
      break;
    }
    if (state->action == kSrchRplReplace || state->action == kSrchRplReplaceAll) {
      replace();
      if (state->action == kSrchRplClose) {
        result = kSrchRplClose;
        break;
      }
      continue;
    }
    if (state->action == kSrchRplClose || state->action == kSrchRplStartOver) {
      result = state->action;
      break;
    }
  }
  state->text = nullptr;
  return result;
}

std::string SrchRpl_ContextSnippet(const char* text, std::uint32_t match_start,
                                   std::uint32_t match_length, std::uint32_t* offset) {
  const std::size_t length = std::strlen(text);
  match_start = std::min<std::uint32_t>(match_start, static_cast<std::uint32_t>(length));
  // Back over 25 words to a space (a word starts where a non-space follows a space).
  std::size_t from = match_start;
  int words = 0;
  while (from > 0) {
    // The first word counted is the one holding the match, so the loop stops at the start of the
    // 25th word before it. The test against length keeps the terminator from counting as a word.
    if (text[from - 1] == ' ' && from < length && text[from] != ' ') {
      if (++words > kSnippetWords) break;
    }
    --from;
  }
  std::size_t to = std::min(length, std::size_t(match_start) + match_length);
  words = 0;
  while (to < length) {
    if (text[to] == ' ' && to + 1 < length && text[to + 1] != ' ') {
      if (++words > kSnippetWords) break;
    }
    ++to;
  }
  std::string out;
  out.reserve(to - from + 16);
  std::uint32_t at = match_start - static_cast<std::uint32_t>(from);
  for (std::size_t i = from; i < to; ++i) {
    out += text[i];
    // A lone carriage return gets a line feed: "a\rb" becomes "a\r\nb". Each one added before the
    // match moves the reported offset by 1.
    if (text[i] == '\r' && (i + 1 >= length || text[i + 1] != '\n')) {
      out += '\n';
      if (i < match_start) ++at;
    }
  }
  *offset = at;
  return out;
}
