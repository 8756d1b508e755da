// The Kithseek search of the family file's individuals in the name indexes of data CDs or of the
// online search server: one undoable step that fills the report and the research journal.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/types.h"

struct FamilyFile;

struct FrameDoc;

// The search's method, item 201 of the report's style set.
inline constexpr int kKsMethodCd = 0;
inline constexpr int kKsMethodOnline = 1;

// Runs a search of the chosen individuals by the method: the choice, the estimate, then the
// search inside the progress box. Answers 1 when the search finished and the report is to be
// shown, 0 when nothing was searched (cancelled or refused, with the step rolled back and any
// error already shown).
int KsSearch_Run(HWND owner, FrameDoc* doc, int method);

// Whether a search is running; while one does, KsSearch_Run and KsSearch_Execute answer 0 at once.
bool KsSearch_IsRunning();

// The estimated seconds of a search by the method over the individuals the search would take.
std::uint32_t KsSearch_EstimateSeconds(FrameDoc* doc, int method);

// The individuals of the group (1: every individual of the file), ascending.
std::vector<std::uint32_t> KsSearch_Individuals(FamilyFile* file, std::uint32_t group);

// The search itself, without the choice and the estimate: the individuals (ascending, of the
// group) searched by the method as one undoable step inside the progress box. 1 when it
// finished; 0 when it was cancelled or failed, with the step rolled back (the file as it was
// before) and any error already shown.
int KsSearch_Execute(HWND owner, FamilyFile* file, int method, std::uint32_t group,
                     const std::vector<std::uint32_t>& individuals);
