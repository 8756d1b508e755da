// Marking a person's whole line, up or down, with the file's mark bitmap (IND_TEMP_1): what the
// copy of an individual with its ancestors or its descendants selects, and what the search tools
// ask for when they narrow a search to one line.
//
// Up: every husband and wife of every parent family, whatever the relation to them (natural,
// adopted, step...), generation after generation. Down: every child of every marriage. The
// start individual is marked too. Each individual is expanded once, so a line that meets itself
// (cousins who married) costs nothing extra and a damaged file whose links form a loop cannot
// make the walk run forever. The walk keeps its own list of individuals to visit, so its depth
// does not depend on the stack.
#pragma once

#include <cstdint>

struct FamilyFile;

// Clears every mark, then marks the individual and its ancestors (ancestors != 0) or its
// descendants (0). Nothing is marked for 0 or an individual that is not live. The search
// context is the find tools' state; the walk does not need it.
void KsDlg_SearchIndividual(FamilyFile* file, void* search_context, std::uint32_t individual,
                            int ancestors);
