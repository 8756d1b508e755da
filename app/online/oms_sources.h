// Collection ids and sources: tagging the records just taken over from another family file with
// where they came from. OmsSubmit_Build serves material from a collection tree (an id per new
// individual, a master source made from the tree's description cited on every fact with
// content, the description at the head of each new note); OmsSources_Add serves a merged file
// (a source named after it). Both work on the individuals from a first number up and on the
// marriages with a spouse among them, and commit after every record, so an error leaves what
// was done kept. [Options] OMSAddIds and OMSAddSources (default True) switch them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct FamilyFile;

// The description of a collection tree that the frame keeps while one is open.
struct OmsOrigin {
  std::uint32_t first_number = 0;
  std::uint32_t second_number = 0;    // the number the frame's caption shows
  const char* note_text = nullptr;    // put at the head of notes; the source fields when
  const char* source_text = nullptr;  // this is empty: up to seven "~"-separated fields
};

// The seven source fields, in order, each cut to the room of its work buffer.
enum OmsSourceField {
  kOmsFieldTitle,
  kOmsFieldAuthor,
  kOmsFieldPubFacts,
  kOmsFieldMedium,
  kOmsFieldComments,
  kOmsFieldPage,
  kOmsFieldText,
  kOmsSourceFields
};
using OmsSourceFields = std::array<std::u16string, kOmsSourceFields>;
// Splits text at "~" (missing fields empty; an eighth and later are ignored), one byte to one
// 16-bit character, each field cut to its buffer less the terminator.
OmsSourceFields OmsSources_SplitFields(const char* text);

// The collection id: first number, "-", second number, "-", the individual's number, with at
// least 4, 4 and 8 digits.
std::string OmsSubmit_CollectionId(std::uint32_t first, std::uint32_t second,
                                   std::uint32_t individual);

// The note with "[head]" and two line breaks before it, or the note unchanged when even the
// shortest head would make it longer than a note may be: the head is shortened to fit, never the
// user's note.
std::u16string OmsSources_HeadedNote(const std::u16string& head, const std::u16string& note);

// With source (the collection tree open in memory), the n-th new individual came from the n-th
// individual marked IND_TEMP_1 there, whose number goes into its id.
void OmsSubmit_Build(FamilyFile* source, FamilyFile* file, std::uint32_t first_individual,
                     const OmsOrigin& origin);
// The name is source_text, or the merged file's name; the citation text names today's date.
void OmsSources_Add(int unused, FamilyFile* file, std::uint32_t first_individual,
                    const char* source_text, const char* merged_path);

// [Options] keys.
constexpr const char* kKeyOmsAddIds = "OMSAddIds";
constexpr const char* kKeyOmsAddSources = "OMSAddSources";
