// The title and footnote dialog's choices that do not need a window: the template and sections
// a style set gets, its caption, and the automatic title of a subject.
#pragma once

#include <cstdint>
#include <string>

#include "app/names/style_set.h"

struct FamilyFile;

// Sections of the title dialog's templates.
constexpr unsigned kTitleFootnote = 1;
constexpr unsigned kTitlePageNumber = 2;
constexpr unsigned kTitlePrinted = 4;
constexpr unsigned kTitleChoice = 8;
constexpr unsigned kTitleEveryPage = 16;
constexpr unsigned kTitlePreparer = 32;

// The footnote: characters the user may type, and the bytes its store holds with the soft line
// breaks and the closing NUL.
constexpr int kFootnoteChars = 254;
constexpr int kFootnoteBytes = 267;

struct ViewTitleTemplate {
  const char* name;
  unsigned sections;
};
ViewTitleTemplate ViewTitle_Template(FamilyFile* file, int style_set);
// The string id of the dialog's caption, 0 to keep the template's.
unsigned ViewTitle_Caption(int style_set, bool archive_handler);
// The automatic title of the subject, empty when the set has none.
std::string ViewTitle_AutoTitle(FamilyFile* file, StyleSet props, int style_set,
                                std::uint32_t subject, bool individual);
// As the dialog shows it: at most 31 characters, a longer one cut to 28 and "...".
std::string ViewTitle_Shorten(const std::string& title);
