// The file checker's Kithseek step: the report stream examined section by section against its
// header and against the family file (codes 50002-50603), then the research journal (51010-
// 51180). Every finding is one line through Check_Log; nothing of the stream or the file changes.
//
// Codes: 50002 a section that does not explode and 50101 a newer report end the examination;
// within a section the first finding that makes the rest meaningless ends that section's check
// (and the sections after it), the others are logged and the check goes on.
#pragma once

#include <cstdint>

struct CheckContext;
struct KsFile;

constexpr std::uint32_t kKsCheckHeaderBase = 50100;
constexpr std::uint32_t kKsCheckIndListBase = 50300;
constexpr std::uint32_t kKsCheckClusterBase = 50400;
constexpr std::uint32_t kKsCheckDetailBase = 50500;
constexpr std::uint32_t kKsCheckTailBase = 50600;

// Examines the report of the check's family file; self is a constructed report object, closed
// and destroyed by the caller. No stream: nothing is logged.
void KsFile_CheckStream(KsFile* self, CheckContext* check);
// Each 1 when the section may be used further.
int KsFile_CheckHeader(KsFile* self, CheckContext* check, std::uint32_t base);
int KsFile_CheckIndList(KsFile* self, CheckContext* check, std::uint32_t base);
int KsFile_CheckClusterList(KsFile* self, CheckContext* check, std::uint32_t base);
int KsFile_CheckRemovalTail(KsFile* self, CheckContext* check, std::uint32_t base);
void KsFile_CheckDetails(KsFile* self, CheckContext* check, std::uint32_t base);

// The checker's step (CheckHooks::KsReport_Rebuild): the stream, then the journal.
void KsCheck_Run(CheckContext* check);
