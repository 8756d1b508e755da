/*
 * Gives each GEDCOM tag an id and answers which tags may stand beneath it, what kind of value it
 * carries, which fields it can map to and how often it was met. Constant lists feed one master
 * table, built on first use; lookups work on that table, the child tables or the class lists. The
 * texts, the use counters and two cursors are shared by the whole process, so they serve one run
 * at a time. A run loads its texts before finding tags by text, and counts tags before an import
 * asks for defaults or for the tags found.
 */
#include "app/exchange/gedcom/ged_tags.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "app/exchange/gedcom/ged_context.h"
#include "app/names/style_access.h"
#include "app/records/data_hooks.h"
#include "app/records/field_codes.h"
#include "wrapper/packed_string_list.h"
#include "wrapper/string_res.h"

namespace {

// The GEDCOM 5.5 tags by id. Ids 20 (BLES) and 21 (our own) stand between BIRT and BLOB; ADR1
// and ADR2 right after ADDR.
enum Std : GedTagId {
  // Ids count up from 1, which leaves 0 to mean no tag in the lookups' answers. The order is
  // fixed: an id is added to a text base to find its string (kGedAbbrTextBase + 5 for kADOP), so a
  // tag put in the middle would shift the texts of those after it.
  kABBR = 1,
  kADDR,
  kADR1,
  kADR2,
  kADOP,
  kAFN,
  kAGE,
  kAGNC,
  kALIA,
  kANCE,
  kANCI,
  kANUL,
  kASSO,
  kAUTH,
  kBAPL,
  kBAPM,
  kBARM,
  kBASM,
  kBIRT,
  kBLES,
  kOWN21,
  kBLOB,
  kBURI,
  kCALN,
  kCAST,
  kCAUS,
  kCENS,
  kCHAN,
  kCHAR,
  kCHIL,
  kCHR,
  kCHRA,
  kCITY,
  kCONC,
  kCONF,
  kCONL,
  kCONT,
  kCOPR,
  kCORP,
  kCREM,
  kCTRY,
  kDATA,
  kDATE,
  kDEAT,
  kDESC,
  kDESI,
  kDEST,
  kDIV,
  kDIVF,
  kDSCR,
  kEDUC,
  kEMIG,
  kENDL,
  kENGA,
  kEVEN,
  kFAM,
  kFAMC,
  kFAMF,
  kFAMS,
  kFCOM,
  kFILE,
  kFORM,
  kGEDC,
  kGIVN,
  kGRAD,
  kHEAD,
  kHUSB,
  kIDNO,
  kIMMI,
  kINDI,
  kLANG,
  kLEGA,
  kMARB,
  kMARC,
  kMARL,
  kMARR,
  kMARS,
  kMEDI,
  kNAME,
  kNATI,
  kNATU,
  kNCHI,
  kNICK,
  kNMR,
  kNOTE,
  kNPFX,
  kNSFX,
  kOBJE,
  kOCCU,
  kORDI,
  kORDN,
  kPAGE,
  kPEDI,
  kPHON,
  kPLAC,
  kPOST,
  kPROB,
  kPROP,
  kPUBL,
  kQUAY,
  kREFN,
  kRELA,
  kRELI,
  kREPO,
  kRESI,
  kRESN,
  kRETI,
  kRFN,
  kRIN,
  kROLE,
  kSEX,
  kSLGC,
  kSLGS,
  kSOUR,
  kSPFX,
  kSSN,
  kSTAE,
  kSTAT,
  kSUBM,
  kSUBN,
  kSURN,
  kTEMP,
  kTEXT,
  kTIME,
  kTITL,
  kTRLR,
  kTYPE,
  kVERS,
  kWIFE,
  kWILL,
};
// Pins the numbering to the ids named in the header and to two positions, 22 for kBLOB and 130 for
// kWILL. A tag added or dropped before one of these stops the build, where it would otherwise
// shift ids and texts silently.
static_assert(kBLOB == 22 && kWILL == 130 && GedTagId(kRFN) == GedTagId(kGedRfn) &&
              GedTagId(kHEAD) == GedTagId(kGedHead) && GedTagId(kRELI) == GedTagId(kGedReli) &&
              GedTagId(kSLGS) == GedTagId(kGedSlgs) && GedTagId(kLANG) == GedTagId(kGedLang) &&
              GedTagId(kENDL) == GedTagId(kGedEndl) && GedTagId(kFCOM) == GedTagId(kGedFcom) &&
              GedTagId(kSLGC) == GedTagId(kGedSlgc));

// Each builder fills a GedChild as tag, list, alias. The markers kGedNested and kGedAlternatives
// sit in the tag slot and tell GedTag_InTreeOf to read the list. Every table needs End() last,
// since the walk knows no length.
constexpr GedChild End() { return {kGedListEnd, nullptr, 0}; }
constexpr GedChild Tag(GedTagId tag) { return {tag, nullptr, 0}; }
constexpr GedChild Nested(const GedChild* table) { return {kGedNested, table, 0}; }
constexpr GedChild Alternatives(const GedChild* list) { return {kGedAlternatives, list, 0}; }
constexpr GedChild Alias(GedTagId tag, GedTagId alias) { return {tag, nullptr, alias}; }

// ---- Child tables: the tags allowed beneath a tag.

// 0 HEAD: SOUR DEST DATE FILE CHAR SUBM GEDC, and the fact-definition block and schema.
constexpr GedChild kHeadChildren[] = {Tag(kSOUR),       Tag(kDEST), Tag(kDATE), Tag(kFILE),
                                      Tag(kCHAR),       Tag(kSUBM), Tag(kGEDC), Tag(kGedOwnEvdf),
                                      Tag(kGedOwnSchm), End()};
// n <<INDIVIDUAL_EVENT_STRUCTURE>>: the events of an individual (CHAN stands twice).
// clang-format off
constexpr GedChild kIndiEvents[] = {
    Tag(kGedOwnArri), Tag(kBAPL), Tag(kBAPM), Tag(kBARM), Tag(kBASM), Tag(kBIRT), Tag(kBLES),
    Tag(kOWN21), Tag(kBURI), Tag(kCHAN), Tag(kCHR), Tag(kCHRA), Tag(kCONF), Tag(kCONL), Tag(kCREM),
    Tag(kDEAT), Tag(kGedOwnDeg), Tag(kGedOwnDepa), Tag(kGedOwnElec), Tag(kGedOwnExcm), Tag(kEMIG),
    Tag(kENDL), Tag(kEVEN), Tag(kGedOwnFa3), Tag(kGedOwnFa4), Tag(kGedOwnFa5), Tag(kGedOwnFa6),
    Tag(kGedOwnFa7), Tag(kGedOwnFa8), Tag(kGedOwnFa9), Tag(kGedOwnFa10), Tag(kGedOwnFa11),
    Tag(kGedOwnFa12), Tag(kGedOwnFa13), Tag(kFCOM), Tag(kGRAD), Tag(kIMMI), Tag(kNATU), Tag(kORDN),
    Tag(kGedOwnOrdi), Tag(kPROB), Tag(kRETI), Tag(kCHAN), Tag(kCENS), Tag(kGedOwnMilt),
    Tag(kGedOwnMisn), End()
};
// clang-format on
// n FAMC @<XREF:FAM>@ with its ordinances: ADOP, the sealing to parents, our child status.
constexpr GedChild kChildStatus[] = {Tag(kADOP), Tag(kGedOwnSlgi), Tag(kSLGC), Tag(kGedOwnFost),
                                     End()};
// Inside an individual a NOTE, a reference number and our two first own events stand for their
// individual aliases; the list comes before the plain entries, so it wins.
constexpr GedChild kIndiAlternatives[] = {
    Alias(kNOTE, kGedIndNoteAlias),       Alias(kREFN, kGedIndRefnAlias),
    Alias(kGedOwnFa1, kGedIndFa1Alias),   Alias(kGedOwnFa2, kGedIndFa2Alias),
    Alias(kGedOwnRecn, kGedIndRefnAlias), Alias(kGedOwnUid, kGedIndRefnAlias),
    Alias(kRFN, kGedIndRefnAlias),        End()};
// 0 @XREF:INDI@ INDI
// clang-format off
constexpr GedChild kIndiChildren[] = {
    Tag(kNAME), Tag(kGedOwnMarn), Tag(kSEX), Tag(kTITL), Tag(kRELI), Tag(kOCCU), Tag(kADDR),
    Tag(kAFN), Tag(kASSO), Tag(kCAST), Tag(kPHON), Alternatives(kIndiAlternatives), Tag(kFAMC),
    Tag(kFAMS), Tag(kALIA), Tag(kGedOwnGrup), Tag(kGedOwnMark), Tag(kGedOwnEyes), Tag(kCITY),
    Tag(kGedOwnEmail), Tag(kGedOwnHair), Tag(kGedOwnComm), Tag(kCTRY), Tag(kEDUC),
    Tag(kGedOwnRecn), Tag(kIDNO), Tag(kGedOwnInte), Tag(kLANG), Tag(kGedOwnHeig), Tag(kGedOwnMili),
    Tag(kGedOwnAttr), Tag(kNATI), Tag(kGedOwnUid), Tag(kPOST), Tag(kPROP), Tag(kGedOwnPoli),
    Tag(kREFN), Tag(kGedOwnMdcl), Tag(kGedOwnHobb), Tag(kRESI), Tag(kSTAE), Tag(kSSN), Tag(kTEXT),
    Tag(kGedOwnWeb), Tag(kGedOwnWeig), Tag(kTEMP), Tag(kDESI), Tag(kANCI), Tag(kWILL), Tag(kDSCR),
    Tag(kGedOwnAwrd), Tag(kGedOwnOrdr), Tag(kGedOwnMult), Tag(kGedOwnNams), Tag(kGedOwnOrig),
    Tag(kNCHI), Tag(kGedOwnTrib), Tag(kOBJE), Nested(kIndiEvents), Nested(kChildStatus), End()
};
// clang-format on
// n <<FAMILY_EVENT_STRUCTURE>> (CHAN stands twice).
constexpr GedChild kFamEvents[] = {
    Tag(kANUL), Tag(kCHAN), Tag(kDIV),        Tag(kDIVF),       Tag(kENGA),       Tag(kEVEN),
    Tag(kMARB), Tag(kMARC), Tag(kMARL),       Tag(kMARR),       Tag(kMARS),       Tag(kSLGS),
    Tag(kCHAN), Tag(kCENS), Tag(kGedOwnCivu), Tag(kGedOwnSepr), Tag(kGedOwnCoha), End()};
// The first match wins, and kFamChildren names kRFN, kGedOwnUid and kGedOwnRecn ahead of this
// list, so beneath a family these three answer with their own ids. kNOTE, kREFN and the two first
// own events reach the list and come back as the family aliases.
constexpr GedChild kFamAlternatives[] = {
    Alias(kNOTE, kGedFamNoteAlias),       Alias(kREFN, kGedFamRefnAlias),
    Alias(kGedOwnFa1, kGedFamFa1Alias),   Alias(kGedOwnFa2, kGedFamFa2Alias),
    Alias(kGedOwnRecn, kGedFamRefnAlias), Alias(kGedOwnUid, kGedFamRefnAlias),
    Alias(kRFN, kGedFamRefnAlias),        End()};
// 0 @XREF:FAM@ FAM
// clang-format off
constexpr GedChild kFamChildren[] = {
    Tag(kHUSB), Tag(kWIFE), Tag(kCHIL), Tag(kGedOwnPart), Tag(kGedOwnWitn), Tag(kGedOwnChld),
    Tag(kGedOwnStep), Tag(kADDR), Tag(kCITY), Tag(kGedOwnComm), Tag(kGedOwnEmail), Tag(kRFN),
    Tag(kCTRY), Tag(kGedOwnMknd), Tag(kGedOwnMsta), Tag(kGedOwnUid), Tag(kPOST), Tag(kRESI),
    Tag(kGedOwnAttr), Tag(kGedOwnRecn), Tag(kTEXT), Tag(kGedOwnWeb),
    Alternatives(kFamAlternatives), Tag(kOBJE), Nested(kFamEvents), End()
};
// clang-format on
// n NAME <NAME_PERSONAL>: the name pieces.
constexpr GedChild kNameChildren[] = {Tag(kNPFX), Tag(kGIVN), Tag(kNICK), Tag(kSPFX),
                                      Tag(kSURN), Tag(kNSFX), End()};
// n <<EVENT_DETAIL>> as this program reads it: date, place, sources, cause, temple, quality.
constexpr GedChild kEventDetail[] = {Tag(kDATE), Tag(kPLAC), Tag(kSOUR), Tag(kCAUS),
                                     Tag(kTEMP), Tag(kQUAY), End()};
// n ADDR <ADDRESS_LINE> and our comment lines: continuation lines.
constexpr GedChild kContinued[] = {Tag(kCONT), Tag(kCONC), End()};
// n CHIL @<XREF:INDI>@ and our two further child pointers: relationships to the parents, our
// child attributes, the child's ordinances.
constexpr GedChild kChildLink[] = {Tag(kGedOwnMrel), Tag(kGedOwnFrel),     Tag(kGedOwnOrdr),
                                   Tag(kGedOwnMult), Nested(kChildStatus), End()};
// 0 @XREF:SUBM@ SUBM
constexpr GedChild kSubmChildren[] = {Tag(kNAME),       Tag(kADDR),       Tag(kPHON),
                                      Tag(kGedOwnComm), Tag(kGedOwnStak), End()};
// n OBJE: a picture or other object in a file of its own (FORM and TITL stand below FILE too).
constexpr GedChild kObjeChildren[] = {Tag(kFILE), Tag(kFORM), Tag(kTITL), End()};
constexpr GedChild kFileChildren[] = {Tag(kFORM), Tag(kTITL), End()};
// n ASSO @<XREF:INDI>@: the relation to the associate.
constexpr GedChild kAssoChildren[] = {Tag(kRELA), End()};
// Our ordinance-unit blocks and their first line: a name and a reference number.
constexpr GedChild kUnitChildren[] = {Tag(kNAME), Tag(kGedOwnUid), End()};

// The tags whose children are the event detail.
// clang-format off
constexpr GedTagId kWithEventDetail[] = {
    kADOP, kANUL, kBAPL, kBAPM, kBARM, kBASM, kBIRT, kBURI, kCENS, kCHAN, kCHR, kCHRA, kCONF,
    kCONL, kDATA, kDEAT, kDIV, kDIVF, kEMIG, kENDL, kENGA, kFCOM, kGRAD, kIMMI, kMARB, kMARC,
    kMARL, kMARR, kMARS, kNATU, kORDN, kPROB, kPROP, kRETI, kSLGC, kSLGS, kBLES, kOWN21,
    kGedOwnArri, kGedOwnDepa, kGedOwnOrdi, kGedOwnSlgi, kGedOwnFa1, kGedOwnFa2, kGedOwnFa3,
    kGedOwnFa4, kGedOwnFa5, kGedOwnFa6, kGedOwnFa7, kGedOwnFa8, kGedOwnFa9, kGedOwnFa10,
    kGedOwnFa11, kGedOwnFa12, kGedOwnFa13, kGedIndFa1Alias, kGedFamFa1Alias, kGedIndFa2Alias,
    kGedFamFa2Alias, kGedOwnDeg, kGedOwnElec, kGedOwnExcm, kGedOwnMilt, kGedOwnMisn, kGedOwnNams,
    kGedOwnCoha
};
// clang-format on

template <std::size_t N>
constexpr bool Listed(const GedTagId (&list)[N], GedTagId id) {
  for (GedTagId t : list) {
    if (t == id) return true;
  }
  return false;
}

const GedChild* ChildrenOf(GedTagId id) {
  switch (id) {
    case kHEAD:
      return kHeadChildren;
    case kINDI:
      return kIndiChildren;
    case kFAM:
      return kFamChildren;
    case kNAME:
      return kNameChildren;
    case kADDR:
    case kGedOwnComm:
      return kContinued;
    case kCHIL:
    case kGedOwnChld:
    case kGedOwnStep:
      return kChildLink;
    case kSUBM:
      return kSubmChildren;
    case kOBJE:
      return kObjeChildren;
    case kFILE:
      return kFileChildren;
    case kASSO:
      return kAssoChildren;
    case kGedOwnUnit:
    case kGedOwnStak:
    case kGedOwnUnl1:
      return kUnitChildren;
    default:
      return Listed(kWithEventDetail, id) ? kEventDetail : nullptr;
  }
}

// ---- Flags of the master table's rows.
constexpr GedTagId kNameLikeTags[] = {kNAME, kALIA, kGedOwnMarn, kNICK};
constexpr GedTagId kPlainValueTags[] = {
    kABBR,       kAFN,        kAGE,        kAGNC,       kANCE,       kANCI,        kAUTH,
    kBLOB,       kCALN,       kCAUS,       kCHAR,       kCITY,       kCONC,        kCONT,
    kCTRY,       kDATA,       kDESC,       kDESI,       kDEST,       kFILE,        kFORM,
    kGedOwnFrel, kGedOwnAwrd, kGedOwnMult, kGedOwnRecn, kGedOwnInte, kGedOwnEvnm,  kLANG,
    kGedOwnHeig, kGedOwnMili, kMEDI,       kGedOwnMknd, kGedOwnMsta, kGedOwnMrel,  kGedOwnOrig,
    kGedOwnUid,  kPOST,       kQUAY,       kGedOwnPoli, kRFN,        kGedOwnHobb,  kSTAE,
    kGedOwnUnl1, kGedOwnOrdr, kTEMP,       kGedOwnWeb,  kTYPE,       kGedOwnUnl2,  kGedOwnHome,
    kGedOwnPfmt, kGedOwnDfmt, kGedOwnProg, kGedOwnExpt, kSTAT,       kGedOwnSubid, kTEXT,
    kPAGE,       kPUBL,       kREPO,       kGedOwnWeig, kGedOwnEyes, kGedOwnEmail, kGedOwnHair,
    kGedOwnComm, kGedOwnTrib, kGedOwnAttr, kNPFX,       kGIVN,       kSPFX,        kSURN,
    kNSFX,       kRELA};
constexpr GedTagId kPointerTags[] = {kCHIL, kHUSB,       kGedOwnWitn, kGedOwnAssc, kGedOwnStep,
                                     kWIFE, kGedOwnChld, kGedOwnPart, kASSO,       kOBJE};
// clang-format off
constexpr GedTagId kEventTags[] = {
    kBIRT, kDEAT, kMARR, kADOP, kANUL, kBAPL, kBAPM, kBARM, kBASM, kBLES, kBURI, kCAST, kCENS,
    kCHAN, kCHR, kCHRA, kCONF, kCONL, kCOPR, kCORP, kCREM, kDATE, kGedOwnDeg, kGedOwnCivu,
    kGedOwnDepa, kDIV, kDIVF, kDSCR, kEDUC, kGedOwnElec, kEMIG, kENDL, kENGA, kGedOwnFa1,
    kGedOwnFa2, kGedIndFa1Alias, kGedIndFa2Alias, kGedOwnFa3, kGedOwnFa4, kGedOwnFa5, kGedOwnFa6,
    kGedOwnFa7, kGedOwnFa8, kGedOwnFa9, kGedOwnFa10, kGedOwnFa11, kGedOwnFa12, kGedOwnFa13,
    kGedOwnExcm, kGedFamFa1Alias, kGedFamFa2Alias, kFCOM, kGedOwnFost, kGRAD, kIMMI, kIDNO, kMARB,
    kMARC, kMARL, kMARS, kGedOwnMilt, kGedOwnMisn, kGedOwnNams, kNATI, kNATU, kNCHI, kOCCU,
    kGedOwnOrdi, kORDN, kPROB, kPROP, kRELI, kRESI, kRETI, kSLGC, kGedOwnSlgi, kSLGS, kSSN, kTITL,
    kGedOwnCoha, kWILL, kGedOwnArri, kOWN21, kGedOwnSepr
};
// clang-format on

// The flags of a row; `second` for the second row of a tag that stands twice (CORP, whose
// second row takes no value).
constexpr std::uint32_t RowFlags(GedTagId id, bool second) {
  if (second) return 0;
  if (Listed(kNameLikeTags, id)) return kGedNameLike;
  if (id == kSEX) return kGedSexValue;
  if (Listed(kPlainValueTags, id)) return kGedPlainValue;
  if (Listed(kPointerTags, id)) return kGedPointer;
  if (id == kFAMC || id == kFAMS) return kGedFamilyLink;
  if (id == kSUBM) return kGedSubmitter;
  if (id == kSOUR) return kGedSubmitter | kGedPlainValue;
  if (Listed(kEventTags, id)) return kGedEvent;
  if (id == kPLAC) return kGedPlace;
  if (id == kNOTE || id == kGedIndNoteAlias || id == kGedFamNoteAlias) return kGedNoteLike;
  if (id == kEVEN) return kGedEvenTag;
  if (id == kADDR || id == kADR1 || id == kADR2) return kGedAddressLine;
  if (id == kPHON) return kGedPhone;
  if (id == kGedOwnMdcl) return kGedMedical;
  if (id == kREFN || id == kGedIndRefnAlias || id == kGedFamRefnAlias) return kGedReferenceLike;
  // With no flag set, GedTag_IsKnown answers 0 for these although they have rows, so a 0 there
  // does not prove that an id is missing from the table.
  return 0;  // FAM, HEAD, INDI, TRLR, VERS, GEDC and our structural tags
}

// The master table's rows in their fixed order (the order GedTag_NextFound offers them).
// clang-format off
constexpr GedTagId kRowOrder[kGedTagRows] = {
    kNAME, kBIRT, kDEAT, kMARR, kSEX, kABBR, kADDR, kADR1, kADR2, kADOP, kAFN, kAGE, kAGNC, kALIA,
    kANCE, kANCI, kANUL, kASSO, kAUTH, kBAPL, kBAPM, kBARM, kBASM, kBLES, kBLOB, kBURI, kCALN,
    kCAUS, kCAST, kCENS, kCHAN, kCHAR, kCHIL, kCHR, kCHRA, kCITY, kCONC, kCONF, kCONL, kCONT,
    kCOPR, kCORP, kCREM, kCTRY, kDATA, kDATE, kGedOwnDeg, kDESC, kDESI, kDEST, kGedOwnCivu,
    kGedOwnDepa, kDIV, kDIVF, kDSCR, kEDUC, kGedOwnElec, kEMIG, kENDL, kENGA, kEVEN, kGedOwnFa1,
    kGedOwnFa2, kGedIndFa1Alias, kGedIndFa2Alias, kGedOwnFa3, kGedOwnFa4, kGedOwnFa5, kGedOwnFa6,
    kGedOwnFa7, kGedOwnFa8, kGedOwnFa9, kGedOwnFa10, kGedOwnFa11, kGedOwnFa12, kGedOwnFa13,
    kGedOwnExcm, kGedFamFa1Alias, kGedFamFa2Alias, kFAM, kFAMC, kFAMS, kFCOM, kGedOwnGrup, kFILE,
    kFORM, kGedOwnFost, kGedOwnFrel, kGRAD, kHEAD, kGedOwnAwrd, kHUSB, kGedOwnMult, kIMMI, kINDI,
    kGedOwnRecn, kIDNO, kGedOwnInte, kGedOwnEvnm, kLANG, kGedOwnHeig, kGedOwnMili, kGedOwnMark,
    kMARB, kMARC, kMARL, kMARS, kMEDI, kGedOwnMilt, kGedOwnMisn, kGedOwnWitn, kGedOwnMknd,
    kGedOwnMsta, kGedOwnMrel, kGedOwnMarn, kGedOwnNams, kNATI, kNATU, kGedOwnOrig, kNCHI,
    kGedOwnUid, kNOTE, kOCCU, kGedOwnOrdi, kORDN, kPHON, kPLAC, kPOST, kPROB, kPROP, kGedOwnUnit,
    kQUAY, kGedOwnPoli, kREFN, kRFN, kRELI, kGedOwnHobb, kRESI, kRETI, kGedOwnEvdf, kGedOwnSchm,
    kSLGC, kGedOwnSlgi, kSLGS, kGedOwnAssc, kGedOwnStep, kSOUR, kSSN, kSTAE, kGedOwnUnl1,
    kGedOwnStak, kGedOwnOrdr, kSUBM, kTEMP, kTITL, kGedOwnWeb, kTRLR, kTYPE, kGedOwnUnl2,
    kGedOwnCoha, kVERS, kCORP, kGEDC, kWIFE, kWILL, kGedOwnHome, kGedOwnPfmt, kGedOwnDfmt,
    kGedOwnProg, kGedOwnExpt, kSTAT, kGedOwnSubid, kTEXT, kPAGE, kPUBL, kREPO, kGedOwnWeig,
    kGedOwnArri, kOWN21, kGedOwnEyes, kGedOwnEmail, kGedOwnHair, kGedOwnComm, kGedOwnChld,
    kGedOwnTrib, kGedOwnPart, kGedOwnAttr, kGedOwnMdcl, kNPFX, kGIVN, kNICK, kGedOwnSepr, kSPFX,
    kSURN, kNSFX, kGedIndRefnAlias, kGedFamRefnAlias, kGedIndNoteAlias, kGedFamNoteAlias, kOBJE,
    kRELA
};
// clang-format on

// The master table (the end row last) and the row of each id.
struct MasterTable {
  // One row more than the tags: the end row, id 0 with no flags and no children, closes a walk
  // over the rows and is what GedTag_Entry answers for an id without a row.
  GedTagEntry rows[kGedTagRows + 1] = {};
  std::int16_t row_of[kGedLastTag + 1] = {};  // -1: no row
  MasterTable() {
    // -1 has to go in before the loop, since 0 is a valid row (kNAME) and the loop uses the sign
    // to tell whether an id was met before. Ids absent from kRowOrder, such as kFAMF and kTIME,
    // keep -1.
    std::fill(std::begin(row_of), std::end(row_of), std::int16_t(-1));
    for (int r = 0; r < kGedTagRows; ++r) {
      const GedTagId id = kRowOrder[r];
      // When kCORP comes by again, row_of already holds its first row, so the new row gets no
      // flags and row_of stays as it is. Ids index row_of unchecked here, so kRowOrder must hold
      // none above kGedLastTag.
      const bool second = row_of[id] >= 0;
      rows[r] = {id, RowFlags(id, second), ChildrenOf(id), 0, nullptr, nullptr};
      if (!second) row_of[id] = std::int16_t(r);
    }
    rows[kGedTagRows] = {0, 0, nullptr, 0, nullptr, nullptr};
  }
};
// Built at the first call, so it does not matter in which order the static objects of different
// source files are set up. The table is handed out writable because the texts and the use counters
// of a run live in its rows.
MasterTable& Master() {
  static MasterTable table;
  return table;
}
GedTagEntry* Row(GedTagId id) {
  MasterTable& m = Master();
  if (id > kGedLastTag || m.row_of[id] < 0) return nullptr;
  return &m.rows[m.row_of[id]];
}

// ---- Tag classes.
constexpr GedTagId kClass1[] = {
    kADOP,       kAFN,         kANCI,       kGedOwnArri, kASSO,           kGedOwnWeig,
    kBAPL,       kBAPM,        kBARM,       kBASM,       kBIRT,           kBLES,
    kOWN21,      kBURI,        kCAST,       kGedOwnEyes, kCENS,           kCHAN,
    kCHR,        kCHRA,        kCITY,       kGedOwnHair, kGedOwnComm,     kCONF,
    kCONL,       kGedOwnEmail, kCREM,       kCTRY,       kDEAT,           kDESI,
    kGedOwnDepa, kDSCR,        kGedOwnTrib, kEDUC,       kEMIG,           kENDL,
    kFCOM,       kGRAD,        kGedOwnAwrd, kIDNO,       kGedOwnMult,     kIMMI,
    kGedOwnInte, kLANG,        kGedOwnHeig, kGedOwnMili, kGedOwnAttr,     kGedOwnMarn,
    kNATI,       kNATU,        kNCHI,       kGedOwnOrig, kOCCU,           kGedOwnOrdi,
    kORDN,       kPOST,        kPROB,       kPROP,       kGedOwnPoli,     kRELI,
    kGedOwnHobb, kRESI,        kRETI,       kSLGC,       kGedOwnSlgi,     kSSN,
    kSTAE,       kGedOwnOrdr,  kGedOwnWeb,  kWILL,       kGedIndFa1Alias, kGedIndFa2Alias,
    kGedOwnFa3,  kGedOwnFa4,   kGedOwnFa5,  kGedOwnFa6,  kGedOwnFa7,      kGedOwnFa8,
    kGedOwnFa9,  kGedOwnFa10,  kGedOwnFa11, kGedOwnFa12, kGedOwnFa13,     kGedOwnDeg,
    kGedOwnElec, kGedOwnExcm,  kGedOwnMilt, kGedOwnMisn, kGedOwnNams,     kGedListEnd};
// The count includes the end mark. The order matters as well, though the count cannot guard it:
// candidates are offered in it, and an export takes the first, kADOP, as the default of a field
// that uses this list.
static_assert(std::size(kClass1) == 89 + 1);
// Classes 2 and 3 hold the individual aliases, not kREFN and kNOTE themselves. A tag read from a
// line has to go through GedTag_InTree first, which turns kREFN into kGedIndRefnAlias.
constexpr GedTagId kClass2[] = {kGedIndRefnAlias, kGedListEnd};
constexpr GedTagId kClass3[] = {kGedIndNoteAlias, kGedListEnd};
constexpr GedTagId kClass4[] = {kALIA, kGedListEnd};
constexpr GedTagId kClass5[] = {kTITL, kGedListEnd};
constexpr GedTagId kClass6[] = {kADDR, kGedListEnd};
constexpr GedTagId kClass7[] = {kPHON, kGedListEnd};
constexpr GedTagId kClass8[] = {kGedOwnMdcl, kGedListEnd};
constexpr GedTagId kClass9[] = {
    kANUL, kCHAN,       kCITY,           kGedOwnComm,     kGedOwnEmail, kCTRY,       kGedOwnCivu,
    kDIV,  kDIVF,       kENGA,           kMARB,           kMARC,        kMARL,       kMARR,
    kMARS, kGedOwnAttr, kPHON,           kPOST,           kRESI,        kGedOwnSepr, kSLGS,
    kTEXT, kGedOwnWeb,  kGedFamFa1Alias, kGedFamFa2Alias, kGedListEnd};
static_assert(std::size(kClass9) == 25 + 1);
constexpr GedTagId kClass10[] = {kGedFamRefnAlias, kGedListEnd};
constexpr GedTagId kClass11[] = {kGedFamNoteAlias, kGedListEnd};
// Classes 12 to 14 lie outside the range GedTag_NextFound searches, so kSUBM, which is in none of
// classes 1 to 11, is not offered by it.
constexpr GedTagId kClass12[] = {kSUBM, kGedListEnd};
constexpr GedTagId kClass13[] = {kBAPL, kCONL, kENDL, kSLGC, kGedOwnSlgi, kSLGS, kGedListEnd};
constexpr GedTagId kClass14[] = {kBAPL, kOWN21,      kCONL, kENDL, kGedOwnMisn, kGedOwnOrdi,
                                 kSLGC, kGedOwnSlgi, kSLGS, kSSN,  kGedListEnd};
// Class n sits at index n. Index 0 is null and must not be passed to GedTag_InList, which reads
// its list unchecked.
constexpr const GedTagId* kClasses[] = {nullptr,  kClass1,  kClass2,  kClass3,  kClass4,
                                        kClass5,  kClass6,  kClass7,  kClass8,  kClass9,
                                        kClass10, kClass11, kClass12, kClass13, kClass14};

// Candidates of the fields that have a list of their own.
constexpr GedTagId kRefNumCandidates[] = {kGedOwnRecn, kGedOwnUid, kREFN, kRFN, kGedListEnd};
constexpr GedTagId kNoteCandidates[] = {kNOTE, kGedListEnd};

// Fields with a list of their own are settled first; for the others the record class decides
// between classes 9 and 1. Without a context or a file the record class cannot be asked, and such
// a field gets class 1.
const GedTagId* CandidatesOf(GedContext* context, unsigned field) {
  switch (field) {
    case IND_AKA:
      return kClass4;
    case IND_MEDICAL:
      return kClass8;
    case IND_PHONE:
      return kClass7;
    case IND_REF_NUM:
    case MRG_REF_NUM:
      return kRefNumCandidates;
    case FGS_ADDRESS:
      return kClass6;
    case FGS_NOTES_IND:
    case FGS_NOTES_MRG:
      return kNoteCandidates;
    case GEDCOM_SUBMITTER:
      return kClass12;
    case IND_TITLE:
      return kClass5;
    default:
      break;
  }
  const bool marriage = context != nullptr && context->file != nullptr &&
                        Field_GetRecordClass(context->file, field) == kRecordClassMarriage;
  return marriage ? kClass9 : kClass1;
}

// The record tags and their built-in fields.
struct RecordTag {
  GedTagId tag;
  unsigned field;
};
// Read in both directions, by GedTag_ToField and GedTag_FromField, so each tag and each field may
// stand here only once. A field code must not be 0, because GedTag_IsRecordTag takes a 0 to mean
// no match.
constexpr RecordTag kRecordTags[] = {{kNAME, IND_NAME},
                                     {kSEX, IND_SEX},
                                     {kBIRT, IND_DATE_0},
                                     {kDEAT, IND_DATE_1},
                                     {kMARR, MRG_DATE_0}};
// clang-format off
constexpr GedTagId kDirectValueTags[] = {
    kADDR, kALIA, kNOTE, kPHON, kREFN, kSUBM, kTITL, kGedOwnMdcl, kGedIndRefnAlias,
    kGedFamRefnAlias, kGedIndNoteAlias, kGedFamNoteAlias
};
// clang-format on

// ---- The GEDCOM fact table, ended by 0.
constexpr GedTagId kFacts[kGedFactRows + 1] = {
    kADOP, kGedOwnExcm, kBAPM,       kFCOM,       kBAPL,      kGRAD,       kBARM, kIMMI,
    kBASM, kGedOwnMilt, kBLES,       kGedOwnMisn, kBIRT,      kGedOwnNams, kBURI, kNATI,
    kCAST, kNATU,       kCENS,       kOCCU,       kCHR,       kORDN,       kCONF, kPROB,
    kCONL, kPROP,       kCREM,       kRELI,       kGedOwnDeg, kRESI,       kDEAT, kRETI,
    kEDUC, kGedOwnSlgi, kGedOwnElec, kSSN,        kEMIG,      kTEMP,       kENDL, kWILL,
    kANUL, kGedOwnCivu, kDIV,        kDIVF,       kENGA,      kMARR,       kMARB, kMARC,
    kMARL, kMARS,       kSLGS,       kGedOwnSepr, 0};

// Answers 1 when the row exists, whether or not a text was copied, and 0 otherwise, leaving the
// buffer untouched. A text too long is cut to leave room for the ending zero: size 4 takes three
// characters.
int CopyText(int row, unsigned base, char* buffer, std::size_t size) {
  if (row < 0 || row >= kGedFactRows) return 0;
  // A null buffer or a size of 0 only asks whether the row exists. The test also keeps size - 1
  // below from wrapping round to a huge number.
  if (buffer == nullptr || size == 0) return 1;
  const char* text = String_Load(base + kFacts[row]);
  const std::size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return 1;
}

// ---- The texts of a run, and the hash that finds a line's tag by its text.
// Open addressing over the abbreviated and long texts of every row; a text met twice keeps its
// first row, so CORP and the alias ids answer as the table order says.
constexpr std::size_t kHashSlots = 1024;  // a power of two, more than twice the texts
// Slots point into the strings of the context's tagTexts and do not own them. A null text marks a
// free slot.
struct TextHash {
  bool loaded = false;
  struct Slot {
    const char* text;
    std::uint32_t length;
    GedTagId id;
  };
  std::array<Slot, kHashSlots> slots{};
};
TextHash g_texts;

// Upper and lower case give different values, and the lookup compares bytes, so a text must match
// exactly.
std::uint32_t HashText(const char* text, std::size_t length) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  // The cast makes a character above 127 count as 128 to 255 whether char is signed or not. The
  // multiplication is meant to wrap at 32 bits.
  for (std::size_t i = 0; i < length; ++i)
    h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
  return h;
}

void HashInsert(const char* text, GedTagId id) {
  const std::size_t length = std::strlen(text);
  if (length == 0) return;
  // The mask keeps the index in 0 to 1023: after slot 1023 comes slot 0. The loop ends only at a
  // free slot or an equal text, so the table must not fill up, and kHashSlots has to grow with the
  // number of rows.
  for (std::size_t i = HashText(text, length) & (kHashSlots - 1);; i = (i + 1) & (kHashSlots - 1)) {
    TextHash::Slot& slot = g_texts.slots[i];
    if (slot.text == nullptr) {
      slot = {text, std::uint32_t(length), id};
      return;
    }
    if (slot.length == length && std::memcmp(slot.text, text, length) == 0) return;
  }
}

// The one-entry cache of GedTag_NextCandidate and the cursor of GedTag_NextFound.
struct CandidateCursor {
  unsigned field = 0;
  const GedTagId* list = nullptr;
  int position = -1;  // of the candidate last returned
};
CandidateCursor g_candidates;
int g_next_found = 0;

}  // namespace

// ---- Child tables.

GedTagId GedTag_InTreeOf(GedTagId id, const GedChild* table) {
  // Answers the id a line stands for beneath the table, which can differ from the id asked for, or
  // 0 when the tag is not allowed there. Entries are tried in order and the first match ends the
  // search. Beneath INDI, kBIRT is found through the nested kIndiEvents and comes back as kBIRT;
  // kNOTE matches in the alternatives and comes back as kGedIndNoteAlias.
  if (table == nullptr) return 0;
  for (const GedChild* p = table; p->tag != kGedListEnd; ++p) {
    if (p->tag == kGedNested) {
      if (const GedTagId found = GedTag_InTreeOf(id, p->list)) return found;
    } else if (p->tag == kGedAlternatives) {
      for (const GedChild* a = p->list; a->tag != kGedListEnd; ++a) {
        if (a->tag == id) return a->alias;
      }
    } else if (p->tag == id) {
      return id;
    }
  }
  return 0;
}

namespace {

// What GedTag_InTreeOf answers for every tag id under one table, found once: the import asks it
// of every fact line of a record.
struct TreeAnswers {
  explicit TreeAnswers(const GedChild* table) {
    for (GedTagId id = 0; id <= kGedLastTag; ++id) answer[id] = GedTag_InTreeOf(id, table);
  }
  GedTagId answer[kGedLastTag + 1];
};

}  // namespace

GedTagId GedTag_InTree(GedTagId id) {
  // Filled at the first call and kept for good, which is sound because the child tables are
  // constants. An id past the array is looked up by walking the table instead.
  static const TreeAnswers answers(kIndiChildren);
  return id <= kGedLastTag ? answers.answer[id] : GedTag_InTreeOf(id, kIndiChildren);
}
GedTagId GedTag_InFamTree(GedTagId id) {
  static const TreeAnswers answers(kFamChildren);
  return id <= kGedLastTag ? answers.answer[id] : GedTag_InTreeOf(id, kFamChildren);
}
// A parent without a row leads to the end row, whose null table makes the answer 0. kDATE beneath
// kBIRT answers kDATE, beneath kNAME 0.
GedTagId GedTag_InChildTree(GedTagId id, GedTagId parent) {
  return GedTag_InTreeOf(id, GedTag_Entry(parent).children);
}

// ---- Classes.

int GedTag_InList(GedTagId id, const GedTagId* list) {
  for (const GedTagId* p = list; *p != kGedListEnd; ++p) {
    if (*p == id) return 1;
  }
  return 0;
}
int GedTag_InClass1(GedTagId id) { return GedTag_InList(id, kClasses[1]); }
int GedTag_InClass2(GedTagId id) { return GedTag_InList(id, kClasses[2]); }
int GedTag_InClass3(GedTagId id) { return GedTag_InList(id, kClasses[3]); }
int GedTag_InClass4(GedTagId id) { return GedTag_InList(id, kClasses[4]); }
int GedTag_InClass5(GedTagId id) { return GedTag_InList(id, kClasses[5]); }
int GedTag_InClass6(GedTagId id) { return GedTag_InList(id, kClasses[6]); }
int GedTag_InClass7(GedTagId id) { return GedTag_InList(id, kClasses[7]); }
int GedTag_InClass8(GedTagId id) { return GedTag_InList(id, kClasses[8]); }
int GedTag_InClass9(GedTagId id) { return GedTag_InList(id, kClasses[9]); }
int GedTag_InClass10(GedTagId id) { return GedTag_InList(id, kClasses[10]); }
int GedTag_InClass11(GedTagId id) { return GedTag_InList(id, kClasses[11]); }
int GedTag_InClass12(GedTagId id) { return GedTag_InList(id, kClasses[12]); }
int GedTag_InClass13(GedTagId id) { return GedTag_InList(id, kClasses[13]); }
int GedTag_InClass14(GedTagId id) { return GedTag_InList(id, kClasses[14]); }

int GedTag_IsRecordTag(GedTagId id) { return GedTag_ToField(id) != 0; }

int GedTag_IsDirectValue(GedTagId id) {
  return GedTag_IsRecordTag(id) ||
         std::find(std::begin(kDirectValueTags), std::end(kDirectValueTags), id) !=
             std::end(kDirectValueTags);
}

// The answer is a field code, not a tag, in spite of its type; 0 means that the tag has no
// built-in field. kBIRT gives IND_DATE_0.
GedTagId GedTag_ToField(GedTagId id) {
  for (const RecordTag& r : kRecordTags) {
    if (r.tag == id) return r.field;
  }
  return 0;
}

GedTagId GedTag_FromField(unsigned field) {
  for (const RecordTag& r : kRecordTags) {
    if (r.field == field) return r.tag;
  }
  return 0;
}

// ---- The master table.

const GedTagEntry& GedTag_Entry(GedTagId id) {
  const GedTagEntry* row = Row(id);
  return row != nullptr ? *row : Master().rows[kGedTagRows];
}
std::uint32_t GedTag_Flags(GedTagId id) { return GedTag_Entry(id).flags; }
int GedTag_IsKnown(GedTagId id) { return GedTag_Flags(id) != 0; }
int GedTag_IsEvent(GedTagId id) { return (GedTag_Flags(id) & (kGedEvent | kGedEvenTag)) != 0; }
const GedTagEntry* GedTag_Rows() { return Master().rows; }

// ---- Texts of a run.

void GedTag_LoadTexts(GedContext* context) {
  // Frees first, because the hash still points at the old strings and the context's list may still
  // hold them; loading twice thus replaces the texts and does not pile them up. The context must
  // not be null, as its tagTexts take the new strings.
  GedTag_FreeTexts(context);
  MasterTable& m = Master();
  for (int r = 0; r < kGedTagRows; ++r) {
    GedTagEntry& row = m.rows[r];
    row.fullText = Strings_AllocId(&context->tagTexts, kGedFullTextBase + row.id);
    row.abbrText = Strings_AllocId(&context->tagTexts, kGedAbbrTextBase + row.id);
  }
  // Abbreviated texts first: a file names its tags by them; the long forms come after.
  for (int r = 0; r < kGedTagRows; ++r) HashInsert(m.rows[r].abbrText, m.rows[r].id);
  // HashInsert keeps what is already there, so a long form spelled like another tag's abbreviation
  // cannot take that abbreviation over.
  for (int r = 0; r < kGedTagRows; ++r) HashInsert(m.rows[r].fullText, m.rows[r].id);
  g_texts.loaded = true;
}

// The rows and the slots drop their pointers before the strings go, so nothing shared points at
// freed memory. A null context clears the shared part and frees no strings. The use counters stay;
// GedTag_ClearCounts resets them.
void GedTag_FreeTexts(GedContext* context) {
  MasterTable& m = Master();
  for (GedTagEntry& row : m.rows) {
    row.fullText = nullptr;
    row.abbrText = nullptr;
  }
  g_texts = TextHash{};
  if (context != nullptr) Strings_Free(&context->tagTexts);
}

// Null for an id without a row, and for every id while no texts are loaded. The pointer holds only
// until the next GedTag_LoadTexts or GedTag_FreeTexts.
const char* GedTag_FullText(GedTagId id) {
  const GedTagEntry* row = Row(id);
  return row != nullptr ? row->fullText : nullptr;
}

const char* GedTag_AbbrText(GedTagId id) {
  const GedTagEntry* row = Row(id);
  return row != nullptr ? row->abbrText : nullptr;
}

GedTagId GedTag_ByTextN(const GedContext* /*context*/, const char* text, std::size_t length) {
  if (text == nullptr || length == 0) return 0;
  if (!g_texts.loaded) {
    // Before the run's texts are loaded (a file being probed) only the header is known.
    const std::string_view word(text, length);
    if (word == String_Load(kGedAbbrTextBase + kHEAD) ||
        word == String_Load(kGedFullTextBase + kHEAD)) {
      return kHEAD;
    }
    return 0;
  }
  // Takes the same path as HashInsert, from the same start. A free slot proves that the text is
  // absent, because slots are emptied all together and never one by one. Length is compared too,
  // so that a text does not match one it merely begins.
  for (std::size_t i = HashText(text, length) & (kHashSlots - 1);; i = (i + 1) & (kHashSlots - 1)) {
    const TextHash::Slot& slot = g_texts.slots[i];
    if (slot.text == nullptr) return 0;
    if (slot.length == length && std::memcmp(slot.text, text, length) == 0) return slot.id;
  }
}

GedTagId GedTag_ByText(const GedContext* context, const char* text) {
  return text == nullptr ? 0 : GedTag_ByTextN(context, text, std::strlen(text));
}

// Loads each name afresh and so works without GedTag_LoadTexts, at the price of a walk over the
// rows. When two ids share a name, the earlier one in kRowOrder is answered, kREFN before
// kGedIndRefnAlias for example.
GedTagId GedTag_ByDisplayName(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  for (int r = 0; r < kGedTagRows; ++r) {
    const GedTagId id = kRowOrder[r];
    if (std::strcmp(String_Load(kGedNameTextBase + id), text) == 0) return id;
  }
  return 0;
}

// ---- Use counters.

void GedTag_ClearCounts() {
  // Needed before a new file is counted: the counters live in the process-wide table, and neither
  // loading nor freeing the texts touches them.
  for (GedTagEntry& row : Master().rows) row.count = 0;
}

// Counts in the tag's first row only, so the second row of CORP stays at 0. An id without a row is
// ignored.
void GedTag_Count(GedTagId id) {
  if (GedTagEntry* row = Row(id)) ++row->count;
}

std::uint32_t GedTag_GetCount(GedTagId id) {
  const GedTagEntry* row = Row(id);
  return row != nullptr ? row->count : 0;
}

int GedTag_Seen(GedTagId id) { return GedTag_GetCount(id) != 0; }

// Counts the id the tree answers, not the one read: REFN beneath INDI raises kGedIndRefnAlias,
// beneath FAM kGedFamRefnAlias. GedTag_NextFound depends on this, as classes 2 and 10 hold only
// the aliases. A tag not allowed beneath the parent is not counted.
void GedTag_CountChild(GedTagId id, GedTagId parent) {
  if (const GedTagId found = GedTag_InChildTree(id, parent)) GedTag_Count(found);
}

// ---- Candidates.

GedTagId GedTag_NextCandidate(GedContext* context, unsigned field, GedTagId previous) {
  // Called in a chain: 0 asks for the first candidate, each answer goes in as the next `previous`,
  // and 0 comes back after the last. For IND_TITLE the answers are kTITL, then 0.
  const GedTagId* list = CandidatesOf(context, field);
  int position = -1;
  if (previous != 0) {
    // The one-entry cache: asked again for the candidate last returned, go on from there.
    if (g_candidates.field == field && g_candidates.list == list && g_candidates.position >= 0 &&
        list[g_candidates.position] == previous) {
      position = g_candidates.position;
    } else {
      for (int i = 0; list[i] != kGedListEnd; ++i) {
        if (list[i] == previous) {
          position = i;
          break;
        }
      }
      // A `previous` that is not in this field's list ends the chain. Starting over at the first
      // candidate instead could keep a caller looping without end.
      if (position < 0) return 0;
    }
  }
  const int next = position + 1;
  if (list[next] == kGedListEnd) return 0;
  // Stored only for a real candidate, so the position kept is that of an entry before the end
  // mark, and the cache test above may read the list there.
  g_candidates = {field, list, next};
  return list[next];
}

// An export takes the first candidate, seen or not. An import, which a null context counts as,
// takes the first in list order with a nonzero counter, so the counting must come before. With
// kBURI and kBAPM both seen, class 1 gives kBAPM, however often each occurred.
GedTagId GedTag_DefaultForField(GedContext* context, unsigned field) {
  const GedTagId* list = CandidatesOf(context, field);
  if (context != nullptr && context->exporting) return list[0] == kGedListEnd ? 0 : list[0];
  for (const GedTagId* p = list; *p != kGedListEnd; ++p) {
    if (GedTag_Seen(*p)) return *p;
  }
  return kGedNoCandidate;
}

// Offers the counted tags one a call, in row order, and 0 at the end. The position is shared, so
// two walks cannot run side by side, and after a walk broken off midway the next one needs
// `restart` to begin at the first row.
GedTagId GedTag_NextFound(GedContext* /*context*/, int restart) {
  if (restart) g_next_found = 0;
  const MasterTable& m = Master();
  while (g_next_found < kGedTagRows) {
    const GedTagEntry& row = m.rows[g_next_found++];
    if (row.count == 0) continue;
    // kNAME and kSEX belong to none of classes 1 to 11, so the record tags need a test of their
    // own.
    if (GedTag_IsRecordTag(row.id)) return row.id;
    for (int c = 1; c <= 11; ++c) {
      if (GedTag_InList(row.id, kClasses[c])) return row.id;
    }
  }
  // Back to the start, so that the call after the 0 begins a new walk even without `restart`.
  g_next_found = 0;
  return 0;
}

// ---- The fact table.

GedTagId GedFact_TagId(int row) { return row < 0 || row >= kGedFactRows ? 0 : kFacts[row]; }

// Takes a row of kFacts, not a tag id: row 0 is kADOP, whose id 5 is then added to the text base.
int GedFact_Name(int row, char* buffer, std::size_t size) {
  return CopyText(row, kGedNameTextBase, buffer, size);
}

int GedFact_DisplayName(int row, char* buffer, std::size_t size) {
  return CopyText(row, kGedStoredTextBase, buffer, size);
}

// ---- The stored mapping.

void GedMap_Load(GedContext* context) {
  // Entries are numbered from 1 in the set and from 0 in the arrays: entry 3 has its tag under key
  // 3 and its field under 0x30003, and lands in first[2] and second[2]. The mapping held before is
  // dropped even when the set stores none.
  GedMapping& map = context->mapping;
  map.count = 0;
  for (std::uint32_t n = 1; n <= kGedMappingMax; ++n) {
    // The first tag of 0 ends the mapping, so an entry behind a gap is not read. The dialogs' own
    // option keys begin at 0x30800, so kGedMappingMax must stay below 0x800 or the field keys
    // would run into them.
    const std::uint32_t tag = Style_GetValue(context->file, context->styleSet, 0, 0, n);
    if (tag == 0) break;
    // An entry left without a field maps nothing: it stays 0, which no field and no import
    // mapping answers to.
    map.first[map.count] = tag;
    map.second[map.count] = Style_GetValue(context->file, context->styleSet, 0, 0, 0x30000 + n);
    ++map.count;
  }
}

int GedMap_Has(const GedContext* context, std::uint32_t value) {
  if (!context->exporting && context->importAll) return 1;
  const GedMapping& map = context->mapping;
  for (int i = 0; i < map.count && i < kGedMappingMax; ++i) {
    if (map.first[i] != value) continue;
    // Goes on and does not answer 0 at once, because a later entry can map the same tag to a
    // field. On export an entry counts even when its field is 0.
    if (!context->exporting && map.second[i] == 0) continue;  // left open: not mapped
    return 1;
  }
  return 0;
}

// Hands these functions to code that reaches them through the hook table and not by a direct call,
// so it has to run before such code relies on them. Running it again only stores the same
// pointers.
void Ged_InitModule() {
  DataHooks& labels = Data_Hooks();
  labels.GedFact_TagId = GedFact_TagId;
  labels.GedFact_Name = GedFact_Name;
  labels.GedFact_DisplayName = GedFact_DisplayName;
  labels.GedTag_InTree = GedTag_InTree;
  labels.GedTag_InClass1 = GedTag_InClass1;
  labels.GedTag_InClass9 = GedTag_InClass9;
  labels.GedTag_InClass14 = GedTag_InClass14;
}
