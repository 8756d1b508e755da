// The sentence report: the narrative report that writes a genealogy as prose, one numbered
// paragraph per person of a generation list, generation after generation under a heading, with
// sources inline or gathered as end notes. It is the base of the Register, NGS and Ahnentafel
// reports, which build the generation list and fill in the operations of their style.
//
// The name pieces (sentence_names.cpp) write every person the report mentions: an index group
// that tells the book index which individual is meant, the name parts in their name-part words,
// a generation mark after the given names, the couple of a children heading, and the paternal
// lineage of the report's root. Every data text a piece writes is escaped, so nothing in a name
// from an imported file can open a group or write an index word of its own.
//
// End notes: the state (citation number, notes entered, the notes' text and where the last note
// stands in it) is part of the step checkpoint, so a step written again after an overflow gives
// its references the numbers of the notes they point to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/names/style_set.h"
#include "app/reports/narrative/gen_report.h"
#include "app/reports/narrative/generation_list.h"
#include "app/store/style_keys.h"

struct FamilyFile;

// The values of kStyleKeySources.
constexpr std::uint32_t kSourcesNone = 0;
constexpr std::uint32_t kSourcesEndNotes = 1;

// Text kinds of the sentence reports' paragraphs.
constexpr int kTextPerson = 12;
constexpr int kTextNotes = 13;
constexpr int kTextChildLine = 14;
constexpr int kTextHeading = 15;
constexpr int kTextIndentedNotes = 17;
constexpr int kTextEndNotes = 18;

// The end-note block grows in units of this many bytes.
constexpr std::uint32_t kEndNoteUnit = 80000;
constexpr std::uint32_t kEndNoteFirstBlock = 50000;

// The notice that ends a report whose ancestor list stopped where the numbers would pass 59
// digits.
constexpr unsigned kStrNumbersRanOut = 6151;

// The text that stands for a missing name.
constexpr unsigned kStrMissingName = 1652;

// JoinPhrase's bit that writes its lead-in even for an empty text.
constexpr std::uint32_t kJoinAlways = 256;

// Where the end notes stand: what a step's checkpoint keeps.
struct EndNoteState {
  std::uint32_t citationNumber = 0;
  std::uint32_t notesEntered = 0;
  std::uint32_t endNoteLength = 0;
  std::uint32_t lastNoteOffset = 0;
  std::uint32_t lastNoteLength = 0;
};

class SentenceReport : public GenRpt {
 public:
  // The file and property set of the view's document when file is null and the view has one.
  explicit SentenceReport(ViewState* view, FamilyFile* file = nullptr, StyleSet properties = 0);
  ~SentenceReport() override;

  // The operations of GenRpt it replaces.
  std::uint32_t WriteStep(std::uint32_t step, char* out) override;
  void Prepare() override;
  void ResetAfterOverflow() override;
  std::uint32_t ClosingSize() override;
  std::uint32_t WriteClosing(char* out) override;
  std::uint32_t Checkpoint() override;
  void Restore(std::uint32_t token) override;
  void BeginOutput() override;
  void EndOutput() override;
  std::uint32_t StepCount() override;
  std::uint32_t ParaStyle(int kind, char* out) override;

  // Its own operations, in slot order (19 to 33).
  virtual std::uint32_t ChildReference(char* out, std::uint32_t child, std::uint32_t generation,
                                       bool* isEntry) = 0;
  virtual std::uint32_t ChildListFormat(char* out, std::int32_t fontHeight) = 0;
  virtual std::uint32_t ChildTextFormat(char* out, std::int32_t fontHeight) = 0;
  virtual std::uint32_t VitalSentence(char* out, std::uint32_t child, std::uint32_t parent,
                                      bool hasOwnEntry, bool isLast) = 0;
  virtual void NamePartStyle(std::string*) {}
  virtual void WrapText(std::string*) {}
  virtual void NameMarkSuffix(std::string*) {}
  virtual std::uint32_t HeadLeadIn(char*) { return 0; }
  virtual std::uint32_t JoinPhrase(char* out, std::string_view text, unsigned a, unsigned b,
                                   std::uint32_t* written, std::uint32_t mask, std::uint32_t bit);
  virtual void MarriageNumber(std::string* text, int number);
  virtual std::uint32_t PersonParagraph(char* out, std::uint32_t step, std::uint32_t individual,
                                        std::uint32_t generation);
  virtual std::uint32_t NotesAndFacts(char* out, std::uint32_t step, std::uint32_t individual,
                                      bool asChild);
  virtual void NameMarkPrefix(std::string*) {}
  virtual std::uint32_t ChildrenList(char* out, std::uint32_t step, std::uint32_t individual,
                                     std::uint32_t generation, bool firstNumbered);
  virtual std::uint32_t PersonNumber(char* out, std::uint32_t step, bool withPeriod);

  // A view property of the report (0 when unset).
  std::uint32_t Setting(std::uint32_t key) const;
  // The individual of the step's entry; 0 past the list.
  std::uint32_t PersonAt(std::uint32_t step);
  std::uint32_t GenerationHeading(char* out, std::uint32_t generation);
  // The reference of a citation text t at the end of the output, entering its note; `more`
  // says whether more citations follow.
  std::uint32_t EndNoteRef(char* out, std::string_view t, bool more);
  std::uint32_t NumberRef(char* out, std::uint32_t value, std::uint32_t step);
  std::uint32_t NumberMark(char* out, std::uint32_t generation, std::uint32_t step);
  std::uint32_t ChildRoman(char* out, std::uint32_t n);
  // The phrase of a child's relation to a parent (adopted, foster, ...); 0 for none.
  unsigned ParentRelation(std::uint32_t child, std::uint32_t parent);

  // Name pieces (sentence_names.cpp).
  std::uint32_t NameText(char* out, std::uint32_t individual, std::int32_t number,
                         std::uint32_t other, bool lineage);
  std::uint32_t CoupleText(char* out, std::uint32_t marriage, std::uint32_t individual);
  void BuildLineage();
  std::uint32_t Lineage(char* out, std::uint32_t individual, std::uint32_t generation);
  // The text in small capitals at `reducedSize` half-points.
  void SmallCaps(std::string* text, std::uint16_t reducedSize);
  // The same pieces as texts.
  std::string NamePiece(std::uint32_t individual, std::int32_t number, std::uint32_t other,
                        bool lineage);
  std::string CouplePiece(std::uint32_t marriage, std::uint32_t individual);
  std::string LineagePiece(std::uint32_t individual, std::uint32_t generation);
  // The generation mark's text of a shown number: decimal from 1, letters below (-1 A, -26 Z,
  // -27 AA, and on past ZZ).
  static std::string MarkText(std::int32_t shown);

  FamilyFile* file = nullptr;
  StyleSet properties = 0;
  std::uint32_t root = 0;  // the individual the report is about
  std::uint32_t titlesOption = 0;
  GenerationList* generationList = nullptr;  // owned; made by the subclass's constructor
  std::string lineageText;
  bool lineageBuilt = false;
  EndNoteState endNotes;
  std::string endNoteText;
  bool collectingNotes = false;
  std::uint32_t endNoteUnits = 0;
  std::uint16_t generationOffset = 0;
  std::uint32_t* individualFacts = nullptr;
  std::uint32_t* marriageFacts = nullptr;
  std::uint32_t individualFactCount = 0;
  std::uint32_t marriageFactCount = 0;

 private:
  // A paragraph style in pieces: what comes before the tab stops (the font size becomes the
  // current one for body kinds), and the group with italics and bold that follows them.
  std::string StyleLead(int kind, LOGFONT* font);
  static std::string StyleTail(const LOGFONT& font);
  // The style of a kind with the plain tab stop, as a text (no group counted).
  std::string PlainStyleText(int kind);
  // The paragraph that tells the reader the list stopped at the numbers' 59 digits; empty when
  // it did not.
  std::string CutNotice();

  EndNoteState saved_;
};
