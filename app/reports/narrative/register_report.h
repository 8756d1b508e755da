// The Register report: the descendant-ordered narrative genealogy that starts at the main
// window's current individual and writes one numbered paragraph per descendant who has children
// of his or her own, generation by generation, each followed by that person's children list.
//
// Only people with children of their own carry a person number (the descendant list's); a child
// line points to the child's own paragraph by that number, and the children of all of a
// person's marriages are counted in one series of lower-case roman numerals. Names are set in
// small capitals above eight points.
#pragma once

#include <cstdint>
#include <string>

#include "app/reports/narrative/sentence_report.h"

class RegisterReport : public SentenceReport {
 public:
  // Over the view's family file and settings, from the owner's current individual, with the
  // generations of the view's property kStyleKeyGenerations.
  explicit RegisterReport(ViewState* view);
  // Over a family file without a view: the root and the number of generations given.
  RegisterReport(FamilyFile* file, StyleSet properties, std::uint32_t root,
                 std::uint16_t generations);

  std::uint32_t ChildReference(char* out, std::uint32_t child, std::uint32_t generation,
                               bool* isEntry) override;
  std::uint32_t ChildListFormat(char* out, std::int32_t fontHeight) override;
  std::uint32_t ChildTextFormat(char* out, std::int32_t fontHeight) override;
  std::uint32_t VitalSentence(char* out, std::uint32_t child, std::uint32_t parent,
                              bool hasOwnEntry, bool isLast) override;
  void NamePartStyle(std::string* part) override;
  void NameMarkSuffix(std::string* text) override;
  std::uint32_t ChildrenList(char* out, std::uint32_t step, std::uint32_t individual,
                             std::uint32_t generation, bool firstNumbered) override;

  // The size names are set in at a text size of s half-points: s up to 8 points, then 8 points
  // up to 10, then 2 points less.
  static std::uint16_t ReducedSize(std::uint16_t s);

 private:
  // The Register's own phrase joiner: a related phrase already written takes the list separator
  // and no label.
  std::uint32_t Join(char* out, std::string_view text, unsigned label, std::uint32_t* state,
                     std::uint32_t mask, std::uint32_t bit);
};

RegisterReport* RegisterReport_New(ViewState* view);
void RegisterReport_Free(RegisterReport* report);
// The notes of the marriage when one is given, else of the individual, as report text (RTF
// paragraphs, closed, ending with CR LF): what the books' text items show. An individual or
// marriage without notes gives a text with nothing but its end.
void RegisterReport_Create(ViewState* view, FamilyFile* file, std::uint32_t individual,
                           std::uint32_t marriage, std::string* out);
