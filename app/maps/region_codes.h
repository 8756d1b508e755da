// Region codes: the one-byte region of a place that the data discs' indexes keep (1-54 the states
// and territories of the United States, app/names/region_table.h; 55-254 other countries; 0
// none), the region matcher that finds it in a place text, and the matcher's place log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct FamilyFile;
class WordList;

// The region names are strings kRegionNameBase + code of the string library.
constexpr unsigned kRegionNameBase = 21000;

// The place words the matcher reads, a file of the data folder ("text,number" rows).
constexpr const char kPlaceWordsFile[] = "place_words.txt";
// The place log, written into the report folder.
constexpr const char kPlaceLogFile[] = "APRXLOCS.TXT";

// Classes of the data-disc tools that the matcher answers.
constexpr int kApproxNone = 0;
constexpr int kApproxInit = 105;     // the place words cannot be read
constexpr int kApproxInvalid = 106;  // the place words hold no row
constexpr int kApproxCant = 107;     // the place log cannot be created or written

struct LocApprox {
  WordList* words = nullptr;  // null while the matcher is not prepared
  std::FILE* log = nullptr;   // the place log, when a report folder was given
};

// The region's name into out (size bytes, always terminated; a longer name is cut) and out. An
// unknown code, 0 and 255 give the empty text.
char* Region_GetName(int code, char* out, std::size_t size);

// Prepares the matcher: reads the place words from the data folder and, with a report folder,
// creates the place log there (replacing an older one). Answers a class; on failure the record
// stays closed.
int LocApprox_Load(LocApprox* matcher, const char* report_folder);
// The region code of a place text, read from its end: the last comma- or '/'-separated part
// first, each part as a whole and then by its one- and two-word phrases from the end. A phrase the
// words give region 0 is a place of no region ("West York"), whose words are not read again. 0
// when nothing matches, when the text is empty and when the matcher is not prepared.
int LocApprox_Match(const LocApprox* matcher, const char* place);
// With the place log open and a place: one line of the first four characters of string
// `string_id`, the submission number, the individual's name, the first letter of the field's
// fact name, the place and the region's name, separated by tabs. Answers a class.
int LocApprox_Prepare(LocApprox* matcher, unsigned string_id, std::int32_t submission,
                      FamilyFile* file, std::uint32_t individual, unsigned field, const char* place,
                      int code);
// Closes the log, releases the words and clears the record.
void LocApprox_Close(LocApprox* matcher);
