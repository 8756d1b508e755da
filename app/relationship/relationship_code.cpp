/*
 * Names a kinship path in words. Rel_DescribePath reads the sexes and the marriage from the family
 * file and hands them to Rel_Code, which composes the code from up, down and the link kind and
 * hashes it to a text id; Relation_FormatShifted then fills that text with the ordinal, degree and
 * removal. The hash covers the whole code, so a single bit more or less selects another text or
 * none.
 */
#include "app/relationship/relationship_code.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/relationship/relation_text.h"

namespace {

// The male, female or unknown value of a base relation; grandchildren skip 0x11.
RelationshipCode sexed(RelationshipCode male, unsigned sex) {
  // Grandchildren come out as 0x10, 0x12 and 0x13, which ends just below kRelUncle at 0x14.
  const RelationshipCode step = sex == kSexMale ? 0 : sex == kSexFemale ? 1 : 2;
  if (male == 0x10 && step > 0) return 0x11 + step;
  return male + step;
}

// Friend and partner take precedence over the sexes; with neither husband nor wife set, the word
// stays spouse.
RelationshipCode partner_word(int marriage_kind, bool husband, bool wife, bool ended) {
  int word = 3;  // spouse
  if (marriage_kind == 3) {
    word = 4;  // friend
  } else if (marriage_kind == 4) {
    word = 5;  // partner
  } else if (husband) {
    word = 1;
  } else if (wife) {
    word = 2;
  }
  // An ended marriage with a husband gives 1 + 5 = 6, or 0x600 after the shift.
  if (ended) word += 5;
  return static_cast<RelationshipCode>(word) << kRelSideShift;
}

RelationshipCode kind_bit(int link) {
  switch (link) {
    case kLinkBlood:
      return kRelBlood;
    case kLinkDescribedMarriage:
      return kRelPartnerOf;
    case kLinkReferenceMarriage:
      return kRelOfPartner;
    default:
      return 0;
  }
}

}  // namespace

std::uint16_t Rel_CodeToTextId(RelationshipCode code) {
  // The factor is a float widened exactly; the product is rounded once, to double.
  constexpr float kFactor = 0.99870098f;
  static_assert(std::bit_cast<std::uint32_t>(kFactor) == 0x3F7FAADE);
  // For 0x04041000, a male blood cousin removed four times or more, the product is about
  // 67287582.15 and its remainder 48672.15, so the id is 48672.
  const double product = static_cast<double>(code) * static_cast<double>(kFactor);
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::fmod(product, 65535.0) + 0.5));
}

// Two greats and nine share one code and so one text; only the ordinal returned beside the code
// tells them apart.
RelationshipCode Rel_GreatFlags(int count) {
  if (count <= 0) return 0;
  return count == 1 ? kRelGreat : kRelGreat | kRelGreats;
}

RelationshipCode Rel_CousinBits(int ordinal, int removed, unsigned sex) {
  const RelationshipCode sex_bits = (sex == kSexMale     ? 1u
                                     : sex == kSexFemale ? 2u
                                                         : 3u)
                                    << kRelCousinShift;
  // The degree is a number of the text, not of the code; without one there is no removal either.
  if (ordinal == 0 || removed <= 0) return sex_bits;
  // Only the code is capped: six times removed gives the bits of 4, while the text is still filled
  // with 6.
  const RelationshipCode times = removed >= 4 ? 4 : static_cast<RelationshipCode>(removed);
  return sex_bits | times << kRelRemovedShift;
}

RelationshipCode Rel_SpouseSideOfReference(int marriage_kind, unsigned reference_sex,
                                           unsigned spouse_sex, bool ended) {
  return partner_word(marriage_kind, reference_sex == kSexFemale && spouse_sex == kSexMale,
                      reference_sex == kSexMale && spouse_sex == kSexFemale, ended);
}

// Here the word names the described individual, not the spouse: a man married to the reference's
// sister is the husband of the sister.
RelationshipCode Rel_SpouseSideOfDescribed(int marriage_kind, unsigned described_sex,
                                           unsigned spouse_sex, bool ended) {
  return partner_word(marriage_kind, described_sex == kSexMale && spouse_sex == kSexFemale,
                      described_sex == kSexFemale && spouse_sex == kSexMale, ended);
}

RelationCodeResult Rel_Code(const RelationPath& path, unsigned described_sex, unsigned spouse_sex,
                            unsigned reference_sex, unsigned term_sex, bool ended,
                            int marriage_kind, bool direct) {
  const int up = path.up, down = path.down;
  const int link = path.flags & kPathLinkMask;
  RelationCodeResult r{};
  RelationshipCode code = kind_bit(link);
  int ordinal = 0, removed = 0;
  // The described individual's own marriage gets its partner word further down; the reference's
  // marriage needs it here, because the later branch leaves out paths with no steps.
  if (up == 0 && down == 0) {
    if (link == kLinkBlood) code |= sexed(kRelSelf, term_sex);
    if (link == kLinkReferenceMarriage) {
      code |= Rel_SpouseSideOfReference(marriage_kind, reference_sex, spouse_sex, ended);
    }
  } else if (up == 0) {
    if (down == 1) {
      code |= sexed(kRelChild, term_sex);
    } else {
      // Down 2 is a plain grandchild with ordinal 0, down 3 has one great, down 4 is a 2nd
      // great-grandchild.
      ordinal = down - 2;
      code |= sexed(0x10, term_sex) | Rel_GreatFlags(ordinal);
    }
  } else if (up == 1) {
    if (down == 0) {
      code |= sexed(kRelParent, term_sex);
    } else if (down == 1) {
      code |= sexed(kRelSibling, term_sex);
    } else if (down == 2) {
      code |= sexed(kRelNephew, term_sex);
    } else {
      ordinal = down - 3;
      code |= sexed(kRelGrandnephew, term_sex) | Rel_GreatFlags(ordinal);
    }
  } else if (down == 0) {
    if (up > 2) ordinal = up - 2;
    code |= sexed(kRelGrandparent, term_sex) | Rel_GreatFlags(ordinal);
  } else if (down == 1) {
    if (up == 2) {
      code |= sexed(kRelUncle, term_sex);
    } else {
      ordinal = up - 3;
      code |= sexed(kRelGranduncle, term_sex) | Rel_GreatFlags(ordinal);
    }
  } else {
    // Both sides are at least 2 here, so the ordinal is at least 1: up 2 and down 3 make a 1st
    // cousin once removed.
    ordinal = (up < down ? up : down) - 1;
    removed = std::abs(up - down);
    code |= Rel_CousinBits(ordinal, removed, described_sex);
  }
  if (path.flags & kPathHalf) code |= kRelHalf;
  if (link == kLinkDescribedMarriage) {
    // A child's or sibling's spouse becomes an in-law; a more distant relative's spouse takes the
    // partner word with "of the", as does one whose marriage is not direct.
    if (up <= 1 && down == 1 && direct) {
      code |= kRelInLaw;
    } else {
      code |= Rel_SpouseSideOfDescribed(marriage_kind, described_sex, spouse_sex, ended);
      if (up != 0 || down != 0) code |= kRelOfThe;
    }
  } else if (link == kLinkReferenceMarriage && (up != 0 || down != 0)) {
    // The partner's parents and siblings become in-laws; a child of the partner alone, up 0 and
    // down 1, is worded as the child of the partner.
    if (up == 1 && down <= 1 && direct) {
      code |= kRelInLaw;
    } else {
      code |= Rel_SpouseSideOfReference(marriage_kind, reference_sex, spouse_sex, ended);
      code |= kRelOfThe;
    }
  }
  r.code = code;
  r.text_id = Rel_CodeToTextId(code);
  r.ordinal = static_cast<std::uint16_t>(ordinal);
  r.removed = static_cast<std::uint16_t>(removed);
  // A shared ancestor would otherwise count one step too many: siblings give 1 + 1 - 1 = 1, first
  // cousins 2 + 2 - 1 = 3.
  r.degree = static_cast<std::uint16_t>(up + down - (up > 0 && down > 0 ? 1 : 0));
  return r;
}

std::string Rel_DescribePath(FamilyFile* file, std::uint32_t reference, const RelationPath& path) {
  const int link = path.flags & kPathLinkMask;
  // These defaults stand when no marriage is found: kind 2 with an unknown spouse sex leads to the
  // word spouse, and direct stays false, so no in-law form arises.
  int marriage_kind = 2;
  bool ended = false, direct = false;
  unsigned spouse_sex = 0;
  const unsigned described_sex = Ind_GetSex(file, path.described, IND_SEX);
  const unsigned reference_sex = Ind_GetSex(file, reference, IND_SEX);
  if (link == kLinkDescribedMarriage || link == kLinkReferenceMarriage) {
    // The marriage is the described individual's (kind 1) or the reference's (kind 2).
    const std::uint32_t married = link == kLinkDescribedMarriage ? path.described : reference;
    const std::uint32_t position = (path.flags >> kPathMarriageShift) & kPathMarriageMask;
    const std::uint32_t marriage =
        position == 0 ? 0 : Ind_GetLink(file, married, IND_MARRIAGES, position);
    if (marriage != 0) {
      const std::uint32_t spouse = Mrg_GetSpouseOf(file, married, marriage);
      if (spouse != 0) spouse_sex = Ind_GetSex(file, spouse, IND_SEX);
      marriage_kind = Mrg_GetKind(file, marriage, MRG_KIND);
      ended = Mrg_HasEnded(file, marriage);
      direct = !ended && marriage_kind != 3 && marriage_kind != 4;
    }
  }
  unsigned term_sex = described_sex;
  // Must match the in-law test for the described individual's marriage in Rel_Code. An in-law word
  // names the described individual (son-in-law), but in "husband of the sister" the base word
  // names the spouse, so its sex must be the spouse's.
  const bool in_law = path.up <= 1 && path.down == 1 && direct;
  if (link == kLinkDescribedMarriage && !in_law) term_sex = spouse_sex;
  const RelationCodeResult r = Rel_Code(path, described_sex, spouse_sex, reference_sex, term_sex,
                                        ended, marriage_kind, direct);
  char text[kRelationTextSize];
  Relation_FormatShifted(r.text_id, text, r.ordinal, r.degree, r.removed);
  return text;
}
