// Citation footnotes: the text of a citation made from its master source (author, title,
// publication facts, medium) and its own page and citation text, punctuated by the kind of
// source its medium names. Reports print it as footnotes and bibliography entries, the citation
// dialog previews it, the export writes it for citations without a master source, and the
// citation merge compares citations by it.
//
// Kinds: the 23 media names are strings 4587-4609 (offered in id order); the builder numbers
// them its own way (kSourceMediaStrings) and gives each kind a title style (marked, quoted or
// plain), a publication-facts style and a page style. An empty medium, or one that is none of
// the names, is kind 19 (plain throughout).
//
// The result is at most kFootnoteMaxChars characters; 1 tells the caller that something was cut
// or left out for lack of room (the citation dialog then warns), else 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/names/citation.h"

constexpr std::size_t kFootnoteMaxChars = 3200;
constexpr std::size_t kFootnoteUnits = kFootnoteMaxChars + 1;

// Flags word: the mode in the low byte, then the option bits.
constexpr unsigned kFootnoteModeMask = 0xFF;
constexpr unsigned kFootnoteModeTitle = 1;        // the title alone
constexpr unsigned kFootnoteModeTitlePage = 2;    // the title and the page
constexpr unsigned kFootnoteReportTexts = 0x100;  // title (and kind 10's facts) in report texts
// kFootnoteWithText (0x200, citation.h): the citation text is included.
constexpr unsigned kFootnoteImagesNote = 0x800;  // with images, end with string 15758
constexpr unsigned kFootnoteAppend = 0x1000;     // add to a stored footnote instead of keeping it

constexpr int kSourceMediaKinds = 23;
constexpr int kSourceMediaDefaultKind = 19;
// The media name of each kind, by kind.
inline constexpr unsigned kSourceMediaStrings[kSourceMediaKinds] = {
    4588, 4606, 4608, 4590, 4591, 4592, 4593, 4607, 4594, 4595, 4596, 4597,
    4598, 4599, 4605, 4600, 4601, 4602, 4603, 4604, 4587, 4589, 4609};
constexpr unsigned kStringImagesNote = 15758;
constexpr std::size_t kReportTextUnits = 10;  // at most 9 characters and the terminator

// The kind (0-22) of a medium, compared case-blind in the program locale with the names, which
// load from the string library on the first call.
int SourceMedia_Kind(const char16_t* media);

// out holds kFootnoteUnits: on entry the citation's stored footnote, or empty. A null text is
// empty.
int Citation_FormatFootnote(char16_t* out, const char16_t* author, const char16_t* title,
                            const char16_t* pubfacts, const char16_t* page, const char16_t* text,
                            const char16_t* media, unsigned flags, int has_images);
// The dialogs' 8-bit form: the texts widened, the builder run without images, the result
// narrowed back into footnote (kFootnoteUnits bytes).
int Citation_FormatFootnoteText(char* footnote, const char* author, const char* title,
                                const char* pubfacts, const char* page, const char* text,
                                const char* media, unsigned flags);
// The two texts that wrap a title with kFootnoteReportTexts (the reports' italic markers);
// empty until set, each cut to 9 characters.
void Citation_SetReportTexts(const char* on, const char* off);

// The footnote of a scratch set (the data layer's seam): the builder over its texts, nothing
// stored, no images, cut to capacity units with the terminator.
void Footnote_FromScratch(const CitationScratch& fields, unsigned flags, char16_t* out,
                          std::size_t capacity);
