// The file checker's record checks: the individual pass over every individual number, the
// check of one marriage (which the attachment and marriage pass runs for each marriage block),
// and the cross-reference checks both sides and the attachment checks use: does the spouse list
// the marriage, does the child list its parent family, does the owner list its attachment.
//
// Every finding is logged with Check_Log under a fixed code, named "Ind %lu" or "Mrg %lu" by the
// record namers. Without repair mode nothing is changed; in repair mode each finding that has a
// repair is mended at once: references to damaged blocks and chains are cleared, links the other
// side does not confirm are taken out, gaps in the marriage and child lists are closed up, and
// the fact records that cannot be read are dropped.
//
// Codes (the individual pass; the marriage's from 20000):
//   10001-10060  names, dates, lines, sex         10070-10080  parent families
//   10100-10101  marriages 1-4: gaps, spouses      10190        a marriage or family listed twice
//   10510-10600  the record's own chains and blocks
//   11000-18020  sub-record blocks and their chains; 11000 also the fact record (fact_check.h)
//   11010-14060  further dates, lines and citations
//   19000        the count of individuals in use
//   20010-22040  a marriage's dates, lines, spouses, attachments, kind, status, children,
//                sub-records and chains; 21000 its fact record
// Journal marks: 99990 a deleted individual, 99991 an individual whose check raised an error,
// 99999 the individual an error broke off (check_context.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct CheckContext;
struct FamilyFile;

constexpr std::uint32_t kCheckIndCountCode = 19000;

// Start-up (record_check_passes.cpp): gives the checker (CheckHooks) the record names, the
// preferences check, the fact-label check, the individual pass, the attachment ring and marriage
// checks, the property-set pass and the object pass's repair; gives the property-set check the
// checker's logger, chain and attachment checks, and the preferences layer the automatic mode of
// the fact-record check.
void RecordCheck_InitModule();

// The record namers: "Ind %lu" and "Mrg %lu" with the current record.
void Ind_CheckLabel(CheckContext* context, char* out, std::size_t size);
void Mrg_CheckLabel(CheckContext* context, char* out, std::size_t size);

void Ind_CheckAll(CheckContext* context);
void Ind_Check(CheckContext* context, std::uint32_t individual);
// The record's and its sub-records' block and chain references; 1 when sound.
int Ind_CheckStructure(CheckContext* context, std::uint32_t individual);
// The caller sets the current record to the marriage.
void Mrg_CheckAll(CheckContext* context, std::uint32_t marriage);
int Mrg_CheckRecord(CheckContext* context, std::uint32_t marriage);

// 1 for a live individual; 0 for 0 (silently), for one past the limit (base + 1) or a deleted
// one (base + 2).
int Ind_CheckRef(CheckContext* context, std::uint32_t individual, unsigned code,
                 std::uint32_t base);
// The spouse (code MRG_HUSBAND or MRG_WIFE) lists the marriage; in repair mode a spouse that
// does not loses the marriage's link to it.
int Ind_CheckSpouseRef(CheckContext* context, std::uint32_t base, std::uint32_t spouse,
                       unsigned code, std::uint32_t marriage);
int Ind_CheckChildRef(CheckContext* context, std::uint32_t base, std::uint32_t child,
                      std::uint32_t marriage);
// Entry 1 or an entry from 10 on of the individual's attachment list is the attachment; in
// repair mode an attachment its owner does not list is deleted.
int Ind_CheckAttachOwner(CheckContext* context, std::uint32_t base, std::uint32_t individual,
                         std::uint32_t attachment);
int Mrg_CheckSpouse(CheckContext* context, std::uint32_t base, std::uint32_t marriage,
                    std::uint32_t individual);
int Mrg_CheckChild(CheckContext* context, std::uint32_t base, std::uint32_t marriage,
                   std::uint32_t child);
int Mrg_CheckAttach(CheckContext* context, std::uint32_t base, std::uint32_t marriage,
                    std::uint32_t attachment);

// The attachment checks (record_check_attach.cpp): one attachment and its ring (namer
// "Attch %lu"), and an owner's attachment list.
void Attch_CheckRing(CheckContext* context, std::uint32_t attachment);
// list_code IND_ATTCHS or MRG_ATTCHS; the owner is the current record. In repair mode a
// marriage's list with entries that are no attachments is emptied.
void Attch_CheckScrapbook(CheckContext* context, std::uint32_t base, std::uint32_t list,
                          unsigned list_code);
