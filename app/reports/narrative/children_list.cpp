// The children lists of a sentence report: below a person's paragraph, family by family, a
// heading naming the couple and one line per child with a lower-case roman numeral, the child's
// name and the sentence the report's style supplies.
//
// When both parents have entries, the children are listed under the parent whose entry comes
// first, and the other parent's heading refers to that entry; a child belongs to a family when
// that family is its preferred parent family or it has none.
#include <string>
#include <string_view>
#include <vector>

#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/reports/narrative/sentence_report.h"
#include "app/store/field_table.h"
#include "wrapper/osprintf.h"

namespace {

// Headings of a family's children: listed here (one child, several) with the couple, or listed
// under the other parent's entry (one child, several) with that entry's number and name.
constexpr unsigned kChildHere = 16353;
constexpr unsigned kChildrenHere = 16354;
constexpr unsigned kChildThere = 16382;
constexpr unsigned kChildrenThere = 16383;

// Room for a child reference written only to learn whether the child has an entry.
constexpr std::uint32_t kChildScratch = 4 * kGenRptMargin;

// The name format of the other parent named in a heading: given names and surname.
constexpr std::int32_t kHeadingNameFormat = 1;

bool child_belongs(FamilyFile* file, std::uint32_t child, std::uint32_t marriage) {
  const std::uint32_t family = Ind_GetPreferredParents(file, child);
  return family == 0 || family == marriage;
}

}  // namespace

bool SentenceReport::HasOwnEntry(std::uint32_t child, std::uint32_t generation) {
  // The report's own reference decides, written into a scratch text that the report's space
  // does not pay for.
  struct KeepSpace {
    std::uint32_t* space;
    std::uint32_t saved;
    ~KeepSpace() { *space = saved; }
  } keep{&spaceLeft, spaceLeft};
  std::string scratch(kChildScratch, '\0');
  spaceLeft = kChildScratch;
  bool entry = false;
  ChildReference(scratch.data(), child, generation, &entry);
  return entry;
}

std::uint32_t SentenceReport::ChildrenList(char* out, std::uint32_t, std::uint32_t individual,
                                           std::uint32_t generation, bool firstNumbered) {
  return Children(out, individual, generation, firstNumbered, false, false);
}

std::uint32_t SentenceReport::Children(char* out, std::uint32_t p, std::uint32_t g,
                                       bool firstNumbered, bool entriesOnly, bool oneSeries) {
  if (file == nullptr || p == 0 || generationList == nullptr) return 0;
  const std::uint32_t marriages = Ind_GetMarriageCount(file, p);
  std::uint32_t running = 1;
  std::uint32_t n = 0;
  for (std::uint32_t i = 1; i <= marriages; ++i) {
    const std::uint32_t m = Ind_GetMarriage(file, p, i);
    std::vector<std::uint32_t> listed;
    bool anEntry = false;
    const std::uint32_t count = Mrg_GetChildCount(file, m);
    for (std::uint32_t c = 1; c <= count; ++c) {
      const std::uint32_t child = Mrg_GetChild(file, m, c);
      if (child == 0 || !Ind_IsLive(file, child) || !child_belongs(file, child, m)) continue;
      listed.push_back(child);
      if (entriesOnly && !anEntry) anEntry = g != 1 && HasOwnEntry(child, g);
    }
    // An ancestor list names a family's children only for the child who brought it into the
    // report.
    if (listed.empty() || (entriesOnly && !anEntry)) continue;
    const std::uint32_t o = Mrg_GetSpouseOf(file, p, m);
    const std::int32_t ip = generationList->IndexOf(p);
    const std::int32_t io = o != 0 ? generationList->IndexOf(o) : -1;
    const bool here = entriesOnly || io < 0 || ip < io;
    const bool single = listed.size() == 1;

    std::string heading = GenRpt_Phrase(16322);
    n += GenRpt_PutString(this, out + n, heading);
    n += ParaStyle(kTextPerson, out + n);
    heading = GenRpt_Phrase(16352) + GenRpt_Phrase(16322) + "\r\n";
    if (here) {
      heading += GenRpt_PhraseOfText(single ? kChildHere : kChildrenHere, CouplePiece(m, p));
    } else {
      const std::string name = GenRpt_Escaped(Ind_FormatName(file, o, 0, kHeadingNameFormat, 1, 0));
      heading += osprintf_string(GenRpt_Phrase(single ? kChildThere : kChildrenThere).c_str(),
                                 std::int64_t(generationList->NumberAt(std::uint32_t(io))), name);
    }
    n += GenRpt_PutString(this, out + n, heading);
    n += CloseGroup(out + n);
    n += GenRpt_PutNewline(this, out + n);
    if (!here) continue;  // the children stay with the other parent's entry
    if (!oneSeries) running = 1;
    for (std::size_t k = 0; k < listed.size(); ++k) {
      n += ChildLine(out + n, m, std::uint32_t(k + 1), k + 1 == listed.size(), g, firstNumbered,
                     &running, listed[k], p);
    }
  }
  return n;
}

std::uint32_t SentenceReport::ChildLine(char* out, std::uint32_t marriage, std::uint32_t index,
                                        bool isLast, std::uint32_t generation, bool firstNumbered,
                                        std::uint32_t* running, std::uint32_t child,
                                        std::uint32_t parent) {
  if (file == nullptr || child == 0) return 0;
  const std::uint32_t family = Ind_GetPreferredParents(file, child);
  if (family != 0 && family != marriage) return 0;
  std::uint32_t n = GenRpt_PutPhrase(this, out, 16322);
  n += ParaStyle(kTextChildLine, out + n);
  bool ownEntry = false;
  n += ChildReference(out + n, child, generation, &ownEntry);
  n += GenRpt_PutPhrase(this, out + n, 16352);
  n += ChildRoman(out + n, *running);
  n += GenRpt_PutPhrase(this, out + n, 16352);
  const bool numbered = firstNumbered && index == 1;
  n += NameText(out + n, child, numbered ? std::int32_t(generation + 1) : 0, 0, false);
  if (!ownEntry) n += IndSources(out + n, IND_NAME, child);
  n += VitalSentence(out + n, child, parent, ownEntry, isLast);
  const char last = n != 0 ? out[n - 1] : '\0';
  // Notes and facts told below the line end their own paragraphs after the sentence's stop: a
  // full stop there would stand on a line of its own.
  const std::string paragraphEnd = GenRpt_Phrase(16322);
  const bool paragraphEnded = std::string_view(out, n).ends_with(paragraphEnd);
  if (last != '.' && last != ' ' && last != '}' && !paragraphEnded) {
    n += GenRpt_PutString(this, out + n, ".");
  }
  if (isLast) n += GenRpt_PutPhrase(this, out + n, 16322);
  n += CloseGroup(out + n);
  n += GenRpt_PutNewline(this, out + n);
  ++*running;
  return n;
}
