// The Ahnentafel report: the ancestor-ordered narrative genealogy. It starts at the main window's
// current individual (number 1) and goes up generation by generation, the father of the person
// numbered n under 2n and the mother under 2n + 1, each couple in one paragraph under the
// husband's number. A couple whose child is an entry of the report lists its children, and that
// child's line points to the child's own paragraph.
//
// The ancestor list (AncGenerationList) holds the husband of a couple at an odd index and his
// wife at the next: the wife is written inside her husband's entry, so every operation returns at
// once for an even index other than 0. A husband slot may be empty; the wife's paragraph, notes
// and children then stand alone.
//
// Numbers are AhnenNumbers of up to 59 digits, so the generations asked for are taken as at most
// 195 (0, unset, as all of them), and a list whose numbers would pass 59 digits ends with the
// last that fit and says so. Cross-references and anchors name the entry by its index in the
// list, the same for the anchor and every reference to it.
//
// Every text of the report lives in the report's own strings: a view, a book item and a
// publishing run may each hold an Ahnentafel report at the same time.
#pragma once

#include <cstdint>
#include <string>

#include "app/reports/narrative/sentence_report.h"

// The most generations an Ahnentafel report lists: the numbers of generation 195 are the last
// that all fit in 59 digits.
constexpr std::uint16_t kAhnentafelMaxGenerations = 195;

class AhnentafelReport : public SentenceReport {
 public:
  // Over the view's family file and settings, from the owner's current individual.
  explicit AhnentafelReport(ViewState* view);
  // Over a family file without a view.
  AhnentafelReport(FamilyFile* file, StyleSet properties, std::uint32_t root,
                   std::uint32_t generations);

  // The generations a setting asks for, as the list takes them (1 to 195).
  static std::uint16_t GenerationsOf(std::uint32_t setting);

  std::uint32_t ChildReference(char* out, std::uint32_t child, std::uint32_t generation,
                               bool* isEntry) override;
  // The indents of a child line and of a note block below one.
  std::uint32_t ChildListFormat(char* out, std::int32_t fontHeight) override;
  std::uint32_t ChildTextFormat(char* out, std::int32_t fontHeight) override;
  // A child's birth, death, relation to the parent and marriages.
  std::uint32_t VitalSentence(char* out, std::uint32_t child, std::uint32_t parent,
                              bool hasOwnEntry, bool isLast) override;
  // A numbered person's name in bold.
  void WrapText(std::string* text) override;
  // The couple paragraph, the couple's notes and facts, and their children.
  std::uint32_t PersonParagraph(char* out, std::uint32_t step, std::uint32_t individual,
                                std::uint32_t generation) override;
  std::uint32_t NotesAndFacts(char* out, std::uint32_t step, std::uint32_t individual,
                              bool asChild) override;
  std::uint32_t ChildrenList(char* out, std::uint32_t step, std::uint32_t individual,
                             std::uint32_t generation, bool firstNumbered) override;
  // The entry's Ahnentafel number, with "." when asked.
  std::uint32_t PersonNumber(char* out, std::uint32_t step, bool withPeriod) override;
  // The anchor of an entry: generation 0 and the entry's index.
  std::uint32_t NumberMark(char* out, std::uint32_t generation, std::uint32_t step) override;

  // The entry's number as text ("" past the list).
  std::string NumberOf(std::uint32_t entry);

 private:
  // An individual the report may name: a live record (a deleted partner or child is left out).
  std::uint32_t Live(std::uint32_t individual);
  std::uint32_t PersonBlock(char* out, std::uint32_t entry, std::uint32_t person,
                            bool withMarriages);
  std::uint32_t ParentsSentence(char* out, std::uint32_t child, std::uint32_t family,
                                bool numbered);
  std::uint32_t CoupleMarriageSentence(char* out, std::uint32_t person, std::uint32_t marriage,
                                       std::uint32_t partner, std::uint32_t entry, int ordinal);
  // The marriage of the person whose other partner is the given one; 0 when none.
  std::uint32_t MarriageWith(std::uint32_t person, std::uint32_t partner);
  // A parent's text in a parents sentence: number and name in bold when listed.
  std::string ParentText(std::uint32_t parent, bool numbered);
};

// Made with the document view of kind 43; raises 406 when memory is short.
AhnentafelReport* AhnentafelReport_New(ViewState* view);
// Deletes a report (null does nothing).
void AhnentafelReport_Delete(AhnentafelReport* report);
