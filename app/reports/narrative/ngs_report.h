// The NGS report: the second descendant-ordered narrative genealogy. It writes the same people as
// the Register report, one paragraph per descendant with children of his or her own, but numbers
// every child of every children list from one running series: a child who has a paragraph is
// marked "+" and that paragraph carries the number the child received in the parent's list. In a
// child line the child's marriages are told in sentences of their own.
//
// The running number is part of the step checkpoint, so a step written again after its text
// memory grew hands out the same numbers; it restarts at 1 with every rendering.
#pragma once

#include <cstdint>
#include <string>

#include "app/reports/narrative/sentence_report.h"

class NgsReport : public SentenceReport {
 public:
  explicit NgsReport(ViewState* view);
  NgsReport(FamilyFile* file, StyleSet properties, std::uint32_t root, std::uint16_t generations);

  std::uint32_t Checkpoint() override;
  void Restore(std::uint32_t token) override;
  void BeginOutput() override;
  std::uint32_t ChildReference(char* out, std::uint32_t child, std::uint32_t generation,
                               bool* isEntry) override;
  std::uint32_t ChildListFormat(char* out, std::int32_t fontHeight) override;
  std::uint32_t ChildTextFormat(char* out, std::int32_t fontHeight) override;
  std::uint32_t VitalSentence(char* out, std::uint32_t child, std::uint32_t parent,
                              bool hasOwnEntry, bool isLast) override;
  void WrapText(std::string* text) override;
  std::uint32_t HeadLeadIn(char* out) override;

  // The sentence of one marriage of a child in a child line (marriage i of n).
  std::uint32_t ChildMarriageSentence(char* out, std::uint32_t child, std::uint32_t marriage,
                                      std::uint32_t spouse, std::uint32_t i, std::uint32_t n);

  std::uint32_t running = 1;  // the number last handed out
};

NgsReport* NgsReport_New(ViewState* view);
void NgsReport_Free(NgsReport* report);
