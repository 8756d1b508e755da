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

  // What a report of the view is about: the owner's current individual, and the generations
  // of the view's property kStyleKeyGenerations.
  static std::uint32_t ViewRoot(ViewState* view);
  static std::uint16_t ViewGenerations(ViewState* view);
  // Makes the report about `from` and its descendants (the list the Register and NGS reports
  // walk); no list without a file or a root.
  void ListDescendants(std::uint32_t from, std::uint16_t generations);
  // A position in twips scaled from the one given for a font height of 300 (9 points in 1/2400
  // inch), cut to 16 bits as the paragraph formats take it.
  static std::uint16_t ScaledTwips(std::int32_t fontHeight, std::uint32_t at300);

  // A view property of the report (0 when unset).
  std::uint32_t Setting(std::uint32_t key) const;
  // The individual of the step's entry; 0 past the list.
  std::uint32_t PersonAt(std::uint32_t step);
  std::uint32_t GenerationHeading(char* out, std::uint32_t generation);
  // The reference of a citation text t at the end of the output, entering its note; `more`
  // says whether more citations follow.
  std::uint32_t EndNoteRef(char* out, std::string_view t, bool more);
  std::uint32_t NumberRef(char* out, std::uint32_t value, std::uint32_t step);
  // The hidden anchor of an entry's paragraph, which child references lead to.
  virtual std::uint32_t NumberMark(char* out, std::uint32_t generation, std::uint32_t step);
  std::uint32_t ChildRoman(char* out, std::uint32_t n);
  // The phrase of a child's relation to a parent (adopted, foster, ...); 0 for none.
  unsigned ParentRelation(std::uint32_t child, std::uint32_t parent);
  // EndNoteRef's reference as a text, for sentences composed before they are written.
  std::string EndNoteRefText(std::string_view t, bool more);

  // Data texts of the family file as RTF (markers translated, the rest escaped): one value of a
  // fact, and an individual's name in a name format.
  std::string IndFactText(std::uint32_t individual, unsigned field, std::uint16_t value);
  std::string MrgFactText(std::uint32_t marriage, unsigned field, std::uint16_t value);
  std::string IndNameText(std::uint32_t individual);

  // The person paragraph and its sentences (person_paragraph.cpp). Sentences are templates
  // chosen by a base id plus the mask of the parts present.
  std::uint32_t HeadSentence(char* out, std::uint32_t step, std::uint32_t individual,
                             std::uint32_t generation, bool paragraphForm);
  std::uint32_t SpouseSentence(char* out, std::uint32_t individual, unsigned base);
  std::uint32_t MarriageSentence(char* out, std::uint32_t individual, std::uint32_t marriage,
                                 std::uint32_t spouse, int number);
  std::uint32_t Pronoun(char* out, std::uint32_t individual);
  std::uint32_t ChildWord(char* out, std::uint32_t individual);
  std::string PronounText(std::uint32_t individual);
  std::string ChildWordText(std::uint32_t individual);

  // Notes, fact lists and sources (notes_facts.cpp). A source text is empty when the fact has
  // no citation whose text is known, or the sources are not shown.
  std::uint32_t NotesText(char* out, std::uint32_t individual, std::uint32_t marriage,
                          std::u16string_view text, bool individualForm, bool indented,
                          bool withoutHeading);
  // The RTF of a note's text: tabs and line breaks as their words (a line break ends a
  // paragraph), every other character escaped. Its length is whatever the text needs: a note
  // of braces and line breaks takes several times its characters.
  static std::string NoteRtf(std::u16string_view text);
  std::uint32_t FactList(char* out, std::uint32_t individual, std::uint32_t marriage,
                         bool marriageForm);
  // One section of notes or facts in a paragraph of the kind: the notes of the marriage when
  // one is given, else of the person (read into `note`, grown as needed), and the fact list of
  // the marriage or the person. Nothing, and no trace, when there is nothing to tell.
  std::uint32_t NoteSection(char* out, std::uint32_t person, std::uint32_t marriage, int kind,
                            std::u16string* note);
  std::uint32_t FactSection(char* out, std::uint32_t person, std::uint32_t marriage, int kind);
  std::uint32_t IndSources(char* out, unsigned field, std::uint32_t individual);
  std::uint32_t MrgSources(char* out, unsigned field, std::uint32_t marriage);
  std::string IndSourcesText(unsigned field, std::uint32_t individual);
  std::string MrgSourcesText(unsigned field, std::uint32_t marriage);

  // Children lists (children_list.cpp). With entriesOnly (an ancestor list) a family's children
  // are listed only when one of them has an entry of the report, and never in generation 1.
  std::uint32_t Children(char* out, std::uint32_t individual, std::uint32_t generation,
                         bool firstNumbered, bool entriesOnly, bool oneSeries);
  // Whether the report's ChildReference finds an entry of the child's own.
  bool HasOwnEntry(std::uint32_t child, std::uint32_t generation);
  std::uint32_t ChildLine(char* out, std::uint32_t marriage, std::uint32_t index, bool isLast,
                          std::uint32_t generation, bool firstNumbered, std::uint32_t* running,
                          std::uint32_t child, std::uint32_t parent);

  // Forgets the last n bytes written, handing their space back, and the groups opened since
  // `groups` were open: an opening whose section came out empty leaves no trace.
  void TakeBack(std::uint32_t n, std::uint32_t groups);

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
