// What the citation files share: a list of citation units in a buffer, the fields of one
// citation on their way in, and where a fact value's list lives. Internal to app/names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/citation.h"

struct FamilyFile;
struct CitationIn;

// A list of citation units held as little-endian bytes, with its length in units.
class CitationUnits {
 public:
  CitationUnits(unsigned char* bytes, std::uint32_t* units) : bytes_(bytes), units_(units) {}

  std::uint32_t size() const { return *units_; }
  std::uint16_t at(std::uint32_t i) const;
  void set(std::uint32_t i, std::uint16_t unit);
  unsigned char* bytes() const { return bytes_; }

  // A run of units: [begin, end).
  struct Span {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    bool exists = false;
  };
  std::uint32_t Count() const;
  // Citation n (from 1): from its first unit to just after its sixth terminator, or to the end
  // of the list for a short last citation.
  Span Citation(std::uint32_t n) const;
  // Field k (stored order) of a citation, without its terminator; empty when it would begin at
  // or after the citation's end.
  Span Field(const Span& citation, int k) const;
  // The terminators the last citation lacks (0-5).
  std::uint32_t MissingTerminators() const;
  // Replaces [begin, end) by count units of source (zeros for null), moving the rest; false,
  // changing nothing, when the list would pass max units.
  bool Splice(std::uint32_t begin, std::uint32_t end, const unsigned char* source,
              std::uint32_t count, std::uint32_t max = kCitationMaxUnits);
  // Removes citation n as a deletion does: a last citation takes the terminator before it.
  void RemoveCitation(std::uint32_t n);
  // Completes a short last citation and appends one; false, changing nothing, when the list
  // would pass 32767 units.
  bool Append(const CitationIn& in);
  // Rewrites field k (kFieldSource or kFieldImages) of citation n with a reference (the images
  // field empty for 0); a citation too short to have the field is left alone.
  void SetRef(std::uint32_t n, int k, std::uint32_t value);

  // The units of [begin, end) as text into out (capacity units with the terminator; cut).
  void CopyText(const Span& span, char16_t* out, std::size_t capacity) const;
  std::uint32_t DecodeRef(const Span& span) const;

 private:
  unsigned char* bytes_;
  std::uint32_t* units_;
};

// One citation on its way into a list.
struct CitationIn {
  std::uint32_t source = 0;
  const char16_t* text = nullptr;
  const char16_t* page = nullptr;
  const char16_t* footnote = nullptr;
  const char16_t* flag = nullptr;
  std::uint32_t images = 0;

  // Its stored size in units, six terminators included.
  std::uint32_t Units() const;
  // The sum of the six field lengths.
  std::uint32_t FieldUnits() const { return Units() - kCitationFields; }
  // Writes the six fields in stored order into out (Units() units, little-endian).
  void Encode(unsigned char* out) const;
};

// One citation as read.
struct CitationRead {
  std::uint32_t source = 0;
  std::uint32_t images = 0;
  bool has_text = false;  // any of the four texts is not empty
};
CitationRead Citation_ReadAt(const CitationUnits& list, std::uint32_t n);

// One citation held by value, for lists that are read whole before anything is written.
struct CitationCopy {
  std::uint32_t source = 0;
  std::uint32_t images = 0;
  std::u16string text, page, footnote, flag;
  CitationIn In() const {
    return CitationIn{source, text.c_str(), page.c_str(), footnote.c_str(), flag.c_str(), images};
  }
};

CitationCopy Citation_CopyAt(const CitationUnits& list, std::uint32_t n);

// The loaded work list of a file.
CitationUnits Citation_WorkList(FamilyFile* file, int list);

// Where a fact value's list lives.
enum class CitationRecord { kIndividual, kMarriage };
struct CitationValue {
  FamilyFile* file = nullptr;
  CitationRecord kind = CitationRecord::kIndividual;
  std::uint32_t id = 0;
  FIELDCODE code = 0;  // the fact's citation code
  std::uint32_t index = 0;
  bool in_factref = false;  // else in a fixed slot
  bool home = false;        // the value has somewhere to keep a list
};
CitationValue Citation_Value(FamilyFile* file, CitationRecord kind, std::uint32_t id,
                             FIELDCODE code, std::uint32_t index);
std::uint32_t Citation_ValueChain(const CitationValue& value);
void Citation_LoadValue(const CitationValue& value, int list);
void Citation_StoreValue(const CitationValue& value, int list);
// Counting with the clean-up of citations whose source is marked deleted.
std::uint32_t Citation_CountValue(const CitationValue& value, int list);
bool Citation_AppendValue(const CitationValue& value, const CitationIn& in, int list);
// Stores a chain reference where the value keeps its list.
void Citation_SetValueChain(const CitationValue& value, std::uint32_t chain);
// Citation n as Citation_GetNthInd reads it (a citation naming a source marked deleted is
// dropped and reads empty).
CitationCopy Citation_GetValue(const CitationValue& value, std::uint32_t n, int list);
// Every citation of the value, after the clean-up of Citation_CountValue.
std::vector<CitationCopy> Citation_GetAll(const CitationValue& value, int list);
bool Citation_ReplaceValue(const CitationValue& value, std::uint32_t n, const CitationIn& in,
                           int list);
