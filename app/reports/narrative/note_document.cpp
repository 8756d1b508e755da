// The note document: one step, the note's lines as body paragraphs.
#include "app/reports/narrative/note_document.h"

#include <utility>

#include "app/reports/narrative/sentence_report.h"

NoteDocument::NoteDocument(std::u16string text) : GenRpt(nullptr), text_(std::move(text)) {}

std::uint32_t NoteDocument::WriteStep(std::uint32_t, char* out) {
  std::uint32_t n = GenRpt_PutPhraseLine(this, out);
  n += ParaStyle(kTextBody, out + n);
  // Every character of the note is escaped: nothing typed can open a group or write a word.
  n += GenRpt_PutString(this, out + n, SentenceReport::NoteRtf(text_));
  n += CloseGroup(out + n);
  n += GenRpt_PutNewline(this, out + n);
  return n;
}
