/*
 * Composes the footnote of a citation from its author, title, publication facts, page and citation
 * text. The medium is first turned into a kind number, whose table row picks the punctuation; a
 * Builder then appends the pieces in that order to a buffer kept per thread, told with each one
 * whether more follows, and the result is cut and copied into the caller's array. The 8-bit form
 * and the scratch form are wrappers round that one function. The report texts are globals, so they
 * must be set before a footnote that asks for them is built.
 */
#include "app/sources/footnote.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/store/wide_string.h"
#include "platform/win/nls.h"
#include "wrapper/ini.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

// Marked and plain titles differ only in the report texts: without kFootnoteReportTexts they come
// out the same.
enum TitleStyle { kTitleMarked, kTitleQuoted, kTitlePlain };
enum FactsStyle { kFactsParenthesised, kFactsMarkedColon, kFactsPlainPeriod, kFactsPlain };
enum PageStyle { kPagePlain, kPageLabelled, kPageLabelledOpen, kPageTrailing };

// The styles of a row depend on each other. The trailing page style adds nothing for an empty
// page, so kKinds pairs it with a title and facts that close themselves with a period. The
// parenthesised and plain facts leave the end open and rely on a page style that finishes the
// footnote.
struct MediaKind {
  TitleStyle title;
  FactsStyle facts;
  PageStyle page;
  unsigned label;  // the page label's string, 0 for none
};

constexpr MediaKind kMarked = {kTitleMarked, kFactsParenthesised, kPagePlain, 0};
constexpr MediaKind kPlain = {kTitlePlain, kFactsPlain, kPagePlain, 0};
// By kind, in the order of kSourceMediaStrings.
constexpr std::array<MediaKind, kSourceMediaKinds> kKinds = {{
    kMarked,                                                       // 0
    kMarked,                                                       // 1
    kMarked,                                                       // 2
    kMarked,                                                       // 3
    {kTitleMarked, kFactsParenthesised, kPageLabelled, 4611},      // 4
    {kTitleMarked, kFactsParenthesised, kPageLabelled, 4610},      // 5
    kPlain,                                                        // 6
    kMarked,                                                       // 7
    kMarked,                                                       // 8
    kMarked,                                                       // 9
    {kTitleQuoted, kFactsMarkedColon, kPageTrailing, 0},           // 10
    {kTitleQuoted, kFactsPlainPeriod, kPageTrailing, 0},           // 11
    {kTitleMarked, kFactsParenthesised, kPageLabelled, 4612},      // 12
    {kTitleQuoted, kFactsPlainPeriod, kPageTrailing, 0},           // 13
    kMarked,                                                       // 14
    {kTitleMarked, kFactsParenthesised, kPageLabelledOpen, 4613},  // 15
    kPlain,                                                        // 16
    kPlain,                                                        // 17
    kPlain,                                                        // 18
    kPlain,                                                        // 19
    kPlain,                                                        // 20
    kMarked,                                                       // 21
    kMarked,                                                       // 22
}};

constexpr std::size_t kMediaNameBytes = 50;

// The media names as loaded once, by kind.
struct MediaNames {
  // Set before the names are loaded and not reset, so a name that came back empty stays empty and
  // is passed over in lookups.
  bool loaded = false;
  char names[kSourceMediaKinds][kMediaNameBytes] = {};
};
MediaNames g_media;

// The report texts, empty until set.
char16_t g_report_on[kReportTextUnits] = {};
char16_t g_report_off[kReportTextUnits] = {};

std::size_t Length(const char16_t* s) {
  std::size_t n = 0;
  while (s != nullptr && s[n] != 0) ++n;
  return n;
}
std::u16string_view Text(const char16_t* s) {
  return s != nullptr ? std::u16string_view(s) : std::u16string_view();
}

// Sizes the buffer at one unit per byte plus the terminator, then trims it to the first zero,
// since the widened text may be shorter than its bytes. A string that does not load gives an empty
// text.
std::u16string StringText(unsigned id) {
  const char* text = String_Load(id);
  std::u16string wide(std::strlen(text != nullptr ? text : "") + 1, u'\0');
  WStr_FromNarrow(text != nullptr ? text : "", wide.data());
  wide.resize(Length(wide.c_str()));
  return wide;
}

// The text being built, kept between footnotes: a search composes the footnote of every citation
// of a file, and a kept buffer makes that allocate nothing once it has grown.
std::u16string& WorkText() {
  // One buffer per thread, emptied on every call: a second Builder on the same thread would wipe
  // the text of the first, so only one may be in use at a time.
  thread_local std::u16string text;
  text.clear();
  return text;
}

// Appends one piece and its punctuation to the text being built.
class Builder {
 public:
  Builder(const MediaKind& kind, unsigned flags) : text(WorkText()), kind_(kind), flags_(flags) {}
  std::u16string& text;

  void Author(std::u16string_view author, bool more) {
    text += author;
    if (more) text += u", ";
  }
  // The comma and the final period of a quoted title go inside the quotes. With mode1 the title
  // stands alone and gets no period: Letters becomes "Letters" there, but "Letters." as the last
  // piece of a full footnote and "Letters," plus a space when more follows.
  void Title(std::u16string_view title, bool more, bool mode1) {
    switch (kind_.title) {
      case kTitleMarked:
        ReportOn();
        text += title;
        ReportOff();
        if (more) text += u", ";
        break;
      case kTitleQuoted:
        text += u'"';
        text += title;
        if (more) {
          text += u",\" ";
        } else {
          text += mode1 ? u"\"" : u".\"";
        }
        break;
      case kTitlePlain:
        text += title;
        if (more) text += u", ";
        break;
    }
  }
  // The colon style leads from the facts to the page: facts Times and page 4 give Times: 4. and,
  // with nothing after them, Times. with its own period.
  void Facts(std::u16string_view facts, bool more) {
    switch (kind_.facts) {
      case kFactsParenthesised:
        text += u" (";
        text += facts;
        text += u")";
        if (more) text += u", ";
        break;
      case kFactsMarkedColon:
        ReportOn();
        text += facts;
        ReportOff();
        text += more ? u": " : u".";
        break;
      case kFactsPlainPeriod:
        text += facts;
        text += more ? u", " : u".";
        break;
      case kFactsPlain:
        text += facts;
        if (more) text += u", ";
        break;
    }
  }
  // Runs even for an empty page, because the labelled styles print their label regardless and the
  // plain style sets the closing period of the whole footnote. With label L and page 12 the result
  // is "L," 12. and without a page "L." where nothing follows; the open style then leaves out that
  // period. When more follows an empty page, the plain style adds nothing, as the piece before has
  // already put its comma.
  void Page(std::u16string_view page, bool more) {
    const bool has_page = !page.empty();
    switch (kind_.page) {
      case kPageLabelled:
      case kPageLabelledOpen:
        text += u'"';
        AppendStringText(kind_.label);
        if (has_page || more) {
          text += u',';
        } else if (kind_.page == kPageLabelled) {
          text += u'.';
        }
        text += u'"';
        if (has_page) {
          text += u' ';
          text += page;
          text += more ? u", " : u".";
        } else if (more) {
          text += u' ';
        }
        break;
      case kPageTrailing:
        if (has_page) {
          text += page;
          text += more ? u", " : u".";
        }
        break;
      case kPagePlain:
        text += page;
        if (!text.empty()) {
          if (more && has_page) {
            text += u", ";
          } else if (!more) {
            text += u'.';
          }
        }
        break;
    }
  }

 private:
  // The outside string, widened on the stack when it is short (as page labels are).
  void AppendStringText(unsigned id) {
    const char* narrow = String_Load(id);
    if (narrow == nullptr) return;
    char16_t wide[128];
    // Strictly less, so that the terminator still fits into the 128 units; a longer string takes
    // the allocating way.
    if (std::strlen(narrow) < std::size(wide)) {
      WStr_FromNarrow(narrow, wide);
      text += wide;
    } else {
      text += StringText(id);
    }
  }
  void ReportOn() {
    if ((flags_ & kFootnoteReportTexts) != 0) text += g_report_on;
  }
  void ReportOff() {
    if ((flags_ & kFootnoteReportTexts) != 0) text += g_report_off;
  }
  const MediaKind& kind_;
  unsigned flags_;
};

bool LabelledPage(int kind) { return kKinds[std::size_t(kind)].label != 0; }

// Cuts at kFootnoteMaxChars and writes the terminator behind the copy, so out needs kFootnoteUnits
// units.
void Put(std::u16string_view text, char16_t* out) {
  const std::size_t n = std::min(text.size(), kFootnoteMaxChars);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
}

}  // namespace

// Compares the medium with the names in kind order and takes the first that matches. The
// comparison is made on 8-bit text, because the names are loaded that way.
int SourceMedia_Kind(const char16_t* media) {
  if (!g_media.loaded) {
    g_media.loaded = true;
    for (int k = 0; k < kSourceMediaKinds; ++k) {
      String_LoadBuffer(kSourceMediaStrings[k], g_media.names[k], int(kMediaNameBytes));
    }
  }
  if (Length(media) == 0) return kSourceMediaDefaultKind;
  // Kept between calls, as the footnote's own text is: no allocation once grown.
  thread_local std::string narrow;
  // Two bytes for each character plus the terminator, which leaves room for double-byte code
  // pages.
  narrow.assign(Length(media) * 2 + 1, '\0');
  WStr_ToNarrow(media, narrow.data());
  for (int k = 0; k < kSourceMediaKinds; ++k) {
    // An empty name marks a string that did not load and must not take part; a result of 0 means
    // equal.
    if (g_media.names[k][0] != 0 &&
        Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, narrow.c_str(), -1, g_media.names[k],
                             -1) == 0) {
      return k;
    }
  }
  return kSourceMediaDefaultKind;
}

int Citation_FormatFootnote(char16_t* out, const char16_t* author_in, const char16_t* title_in,
                            const char16_t* pubfacts_in, const char16_t* page_in,
                            const char16_t* text_in, const char16_t* media, unsigned flags,
                            int has_images) {
  // Bounds the stored footnote before Length reads it further down, so the scan cannot leave the
  // array.
  out[kFootnoteMaxChars] = 0;
  const int kind_number = SourceMedia_Kind(media);
  const MediaKind& kind = kKinds[std::size_t(kind_number)];
  const std::u16string_view author = Text(author_in), title = Text(title_in),
                            facts = Text(pubfacts_in), page = Text(page_in), text = Text(text_in);
  const unsigned mode = flags & kFootnoteModeMask;
  Builder b(kind, flags);

  // An empty title does not end here: it falls through to the full footnote below.
  if (mode == kFootnoteModeTitle && !title.empty()) {
    b.Title(title, false, true);
    Put(b.text, out);
    return 0;
  }
  // Like the title mode, this one overwrites a stored footnote, since it returns before the stored
  // text is looked at.
  if (mode == kFootnoteModeTitlePage) {
    if (!title.empty()) b.Title(title, true, false);
    b.Page(page, false);
    Put(b.text, out);
    return 0;
  }

  // The full footnote.
  const std::u16string images =
      has_images != 0 && (flags & kFootnoteImagesNote) != 0 ? StringText(kStringImagesNote) : u"";
  const std::size_t nA = author.size(), nT = title.size(), nP = facts.size();
  // A labelled page prints its label even when the page is empty, so it counts as at least one
  // character. The pieces before it then end in a separator, and such a kind never counts as a
  // source that gives nothing.
  const std::size_t nG =
      LabelledPage(kind_number) ? std::max<std::size_t>(page.size(), 1) : page.size();
  std::size_t out_length = Length(out);
  if (out_length != 0 && (flags & kFootnoteAppend) == 0) return 0;  // the stored one stands
  if (nA == 0 && nT == 0 && nP == 0 && nG == 0 && (flags & kFootnoteWithText) == 0 &&
      Ini_GetBool("Options", "SourceNoHiddenSources", 1) != 0) {
    flags |= kFootnoteWithText;  // a source that gives nothing else still shows its text
  }
  // Taken after the test above, which may have just turned the citation text on.
  std::size_t nC = (flags & kFootnoteWithText) != 0 ? text.size() : 0;
  std::size_t nX = images.size();

  if ((flags & kFootnoteAppend) == 0) {
    out[0] = 0;
    out_length = 0;
  } else if (out_length != 0 && (nT | nP | nG | nC | nX) != 0) {
    // Needs room for the joining space and at least one character: a stored footnote of 3198 still
    // takes both, one of 3199 is left unchanged and answered with 1.
    if (out_length + 1 >= kFootnoteMaxChars) return 1;
    out[out_length++] = u' ';
    out[out_length] = 0;
  }

  int result = 0;
  // Each piece learns from the lengths of those behind it whether to end in a separator or to
  // close. Author Smith and title Letters alone, of kind 19, give "Smith, " and then "Letters",
  // and Page adds the period: Smith, Letters.
  if (nA != 0) b.Author(author, (nT | nP | nG | nC | nX) != 0);
  if (nT != 0) b.Title(title, (nP | nG | nC | nX) != 0, false);
  if (nP != 0) b.Facts(facts, (nG | nC | nX) != 0);
  b.Page(page, (nC | nX) != 0);

  std::u16string& work = b.text;
  // The room below is an unsigned subtraction and would wrap round if the text were longer than
  // the limit.
  if (work.size() > kFootnoteMaxChars) work.resize(kFootnoteMaxChars);
  bool text_appended = false;
  if (nC != 0) {
    const std::size_t room = kFootnoteMaxChars - work.size();
    // One character is held back for the closing period. With 3195 characters built, room is 5, so
    // a text of 10 is cut to 4 and the period brings the total to 3200.
    if (room < nC + 1) {
      nC = room == 0 ? 0 : room - 1;
      result = 1;
    }
    if (nC != 0) {
      const std::size_t start = work.size();
      work.append(text, 0, nC);
      text_appended = true;
      // The closing period goes after the text's last character, or before its closing quote;
      // only the citation text's own characters are looked at.
      std::size_t at = work.size() - 1;
      // A text ending in "yes" with its quotes becomes "yes." while "Really?" stays as it is. The
      // start bound keeps a text that is a lone quote from stepping back into the piece before it.
      if (work[at] == u'"' && at > start) --at;
      const char16_t last = work[at];
      if (last != u'.' && last != u'?' && last != u'!') work.insert(at + 1, 1, u'.');
    }
  }
  if (result == 0 && nX != 0) {
    const std::size_t room = kFootnoteMaxChars - std::min(work.size(), kFootnoteMaxChars);
    // Beside the note this holds back one character, and a second for the space after the citation
    // text. With room 10, a note of 20 and text before it, need is 22 and the note is cut to 8.
    // The note is tried only while the citation text has not been cut.
    const std::size_t need = nX + 1 + (text_appended ? 1 : 0);
    std::u16string note = images;
    if (room < need) {
      const std::size_t fits = room > need - nX ? room - (need - nX) : 0;
      note.resize(fits);
      result = 1;
    }
    if (text_appended) work += u' ';
    work += note;
  }

  if (out_length < kFootnoteMaxChars) {
    // In append mode the limit covers the stored part too: behind 3000 characters at most 200 new
    // ones are taken, and a longer text is answered with 1.
    const std::size_t take = std::min(work.size(), kFootnoteMaxChars - out_length);
    if (take < work.size()) result = 1;
    std::copy_n(work.begin(), take, out + out_length);
    out[out_length + take] = 0;
  } else if (!work.empty()) {
    result = 1;
  }
  return result;
}

int Citation_FormatFootnoteText(char* footnote, const char* author, const char* title,
                                const char* pubfacts, const char* page, const char* text,
                                const char* media, unsigned flags) {
  // The widened texts go through the general scratch set when it exists, as the dialogs' other
  // texts do; without it (a tool that never allocated it) through buffers of their own.
  auto widen = [](const char* in, std::size_t units) {
    std::u16string wide(units, u'\0');
    std::string cut(in != nullptr ? in : "");
    // Cut before widening so that the result and its terminator fit into the given units.
    if (cut.size() >= units) cut.resize(units - 1);
    WStr_FromNarrow(cut.c_str(), wide.data());
    wide.resize(Length(wide.c_str()));
    return wide;
  };
  const std::u16string a = widen(author, kSourceAuthorUnits), t = widen(title, kSourceTitleUnits),
                       p = widen(pubfacts, kSourcePubFactsUnits),
                       g = widen(page, kCitationPageUnits), c = widen(text, kCitationTextUnits),
                       m = widen(media, kSourceMediumUnits);
  // The footnote is input as well as output: it must hold a terminated text on entry, and in the
  // full form a non-empty one stands unless kFootnoteAppend is given. It is grown back to full
  // size because the builder writes up to the last unit.
  std::u16string out = widen(footnote, kFootnoteUnits);
  out.resize(kFootnoteUnits, u'\0');
  const int result = Citation_FormatFootnote(out.data(), a.c_str(), t.c_str(), p.c_str(), g.c_str(),
                                             c.c_str(), m.c_str(), flags, 0);
  WStr_ToNarrowN(out.c_str(), footnote, int(kFootnoteMaxChars));
  return result;
}

// Replaces both texts for every later footnote of the program, until the next call; a null text
// counts as empty.
void Citation_SetReportTexts(const char* on, const char* off) {
  auto set = [](const char* in, char16_t* out) {
    std::string cut(in != nullptr ? in : "");
    if (cut.size() >= kReportTextUnits) cut.resize(kReportTextUnits - 1);
    WStr_FromNarrow(cut.c_str(), out);
  };
  set(on, g_report_on);
  set(off, g_report_off);
}

void Footnote_FromScratch(const CitationScratch& f, unsigned flags, char16_t* out,
                          std::size_t capacity) {
  if (capacity == 0) return;
  // Starts empty, so there is no stored footnote to keep or to append to. The builder needs the
  // full size whatever the caller's capacity is, hence the copy afterwards.
  char16_t note[kFootnoteUnits] = {};
  Citation_FormatFootnote(note, f.author, f.title, f.pubfacts, f.page, f.text, f.medium, flags, 0);
  const std::size_t n = std::min(Length(note), capacity - 1);
  std::copy_n(note, n, out);
  out[n] = 0;
}
