// The record parsers of the import's third pass. The records themselves were made between the
// first and second pass (the cross-reference table); each parser starts on its record's level-0
// line and returns with the next level-0 line current.
#include "app/exchange/gedcom/ged_import.h"

// join (GEDCOM import of individuals, families, notes and sources): the parsers below fill the
// records; until then each record is passed over whole.
void GedImp_Individual(GedContext* context) { GedLine_SkipSubtree(context); }
void GedImp_Family(GedContext* context) { GedLine_SkipSubtree(context); }
void GedImp_MasterSource(GedContext* context) { GedLine_SkipSubtree(context); }
void GedImp_NoteToIndividual(GedContext* context, std::uint32_t) { GedLine_SkipSubtree(context); }
void GedImp_NoteToMarriage(GedContext* context, std::uint32_t) { GedLine_SkipSubtree(context); }
void GedImp_NoteToSource(GedContext* context, std::uint32_t) { GedLine_SkipSubtree(context); }
void GedImp_NoteToSourceLocation(GedContext* context, std::uint32_t) {
  GedLine_SkipSubtree(context);
}
