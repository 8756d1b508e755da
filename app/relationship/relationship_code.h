// Relationship codes: the 32-bit word that names how a described individual is related to a
// reference individual along one path of the pedigree walk, and its hash, the id under which the
// relationship text library keeps the wording of that code.
//
// RelationshipCode bits:
//   0-7    base relation (kRel* below, by the sex of the person the word names); 0 for cousins
//          and for the partner alone
//   8-11   partner word 1-10 (husband, wife, spouse, friend, partner, then the five ex- forms)
//   12-13  cousin: 1 male, 2 female, 3 unknown, by the described individual's sex
//   16-18  times removed 1, 2, 3, or 4 for four and more
//   20     one "great" level; 25 two or more (always with 20), counted by an ordinal in the text
//   22     in-law form; 23 "of the" form; 24 half relationship
//   26     blood relative; 27 relative of the reference's partner; 28 partner of a relative
#pragma once

#include <cstdint>
#include <string>

struct FamilyFile;

using RelationshipCode = std::uint32_t;

constexpr RelationshipCode kRelGreat = 0x100000;
constexpr RelationshipCode kRelGreats = 0x2000000;
constexpr RelationshipCode kRelInLaw = 0x400000;
constexpr RelationshipCode kRelOfThe = 0x800000;
constexpr RelationshipCode kRelHalf = 0x1000000;
constexpr RelationshipCode kRelBlood = 0x4000000;
constexpr RelationshipCode kRelOfPartner = 0x8000000;
constexpr RelationshipCode kRelPartnerOf = 0x10000000;
constexpr unsigned kRelSideShift = 8;
constexpr unsigned kRelCousinShift = 12;
constexpr unsigned kRelRemovedShift = 16;

// Base relations, male / female / unknown (0x11 is never used).
constexpr RelationshipCode kRelSelf = 1;
constexpr RelationshipCode kRelChild = 4;
constexpr RelationshipCode kRelParent = 7;
constexpr RelationshipCode kRelSibling = 0x0A;
constexpr RelationshipCode kRelGrandparent = 0x0D;
constexpr RelationshipCode kRelUncle = 0x14;
constexpr RelationshipCode kRelNephew = 0x17;
constexpr RelationshipCode kRelGranduncle = 0x1A;
constexpr RelationshipCode kRelGrandnephew = 0x1D;

// Path link kinds (bits 0-2 of RelationPath::flags).
constexpr int kLinkBlood = 0;
constexpr int kLinkDescribedMarriage = 1;  // the described individual married a blood relative
constexpr int kLinkReferenceMarriage = 2;  // the described individual is of the reference's partner
constexpr std::uint16_t kPathLinkMask = 0x7;
constexpr std::uint16_t kPathHalf = 0x8;
constexpr unsigned kPathMarriageShift = 8;
constexpr std::uint16_t kPathMarriageMask = 0x7F;  // after the shift: a 1-based position

// One path from the reference individual to the described one, as the pedigree walk records it:
// up from the reference (or its partner) to the common ancestor, down to the described individual
// (or its partner), and the flags above.
struct RelationPath {
  std::uint32_t described;
  std::uint8_t up;
  std::uint8_t down;
  std::uint16_t flags;
};

// What Rel_Code composes: the code, its text id and the numbers its text is filled with.
struct RelationCodeResult {
  RelationshipCode code;
  std::uint16_t text_id;
  std::uint16_t ordinal;  // of the "great" count or of the cousin degree
  std::uint16_t removed;  // times removed, uncapped
  std::uint16_t degree;   // up + down, less 1 when both are above 0
};

// The id of the code's wording: the code times the single-precision factor 0x3F7FAADE in one
// double product, fmod 65535, + 0.5, truncated, low 16 bits. The text library's table was built
// with exactly this arithmetic, so it must not change by one bit.
std::uint16_t Rel_CodeToTextId(RelationshipCode code);

// The bit groups of the code.
RelationshipCode Rel_GreatFlags(int count);
RelationshipCode Rel_CousinBits(int ordinal, int removed, unsigned sex);
// Partner words: marriage kind 3 friend, 4 partner, else husband or wife by the two sexes, else
// spouse; the ex- forms for an ended marriage. Shifted into bits 8-11.
RelationshipCode Rel_SpouseSideOfReference(int marriage_kind, unsigned reference_sex,
                                           unsigned spouse_sex, bool ended);
RelationshipCode Rel_SpouseSideOfDescribed(int marriage_kind, unsigned described_sex,
                                           unsigned spouse_sex, bool ended);

// Composes the code of a path. Sexes are those of Ind_GetSex (1 male, 2 female, else unknown);
// term_sex is the sex of the person the base word names; direct is a current marriage that is
// neither a friendship nor a partnership (it makes in-laws).
RelationCodeResult Rel_Code(const RelationPath& path, unsigned described_sex, unsigned spouse_sex,
                            unsigned reference_sex, unsigned term_sex, bool ended,
                            int marriage_kind, bool direct);

// The wording of the path from reference to path.described ("2nd cousin once removed",
// "Ex-wife of the brother"), with the shift numbers and the degree suffix applied.
std::string Rel_DescribePath(FamilyFile* file, std::uint32_t reference, const RelationPath& path);
