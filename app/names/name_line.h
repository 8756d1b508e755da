// The line that names a person or a household on a label, a card or a box: one individual with
// title, name format, alternate name or nickname and plural surname; or a couple or family at
// one address: a pair of titles before one name, both names, the married woman under her
// husband's name, the given names of parents and children followed by the surname, and a suffix
// for the children. Partners and children take part only when they belong to the group and live
// at the person's address.
//
// All choices come from a format record (format_record.h): the individual line reads its first
// block, the couple and household lines its third. Record flags: bit 0 the alternate name (with
// record number 0 it replaces the name, with 1 it goes inside as a quoted nickname), bit 1
// surnames and plural endings in upper case. Block word: bits 0-26 the name format, 27 the
// married-woman form, 28 the wife first, 29 both names, 30 a plural surname, 31 the given-names
// form. Block kind: the title (0 none, 1 the block's first text, 2 string 2340 when more than
// one person is named, 3 computed titles as one pair, 4 computed titles per person). Block mode:
// the suffix (0 none, 1 the block's second text, 2 string 2342 for several people, 3 string
// 2343 with children, 4 and above 2350 a son, 2351 a daughter, 2352 children).
#pragma once

#include <cstdint>
#include <string>

struct FamilyFile;
struct FmtRecord;

// The individual form (first block); any other mode gives the couple or household line.
constexpr int kNameLineIndividual = 2;

// The strings of the lines.
constexpr unsigned kStrNameLineJoinLast = 77;    // before the last child
constexpr unsigned kStrNameLineTitle = 2340;     // the fixed title of several people
constexpr unsigned kStrNameLineAnd = 2341;       // between the partners
constexpr unsigned kStrNameLineFamily = 2342;    // suffix: several people
constexpr unsigned kStrNameLineChildren = 2343;  // suffix: children included
constexpr unsigned kStrNameLineSon = 2350;
constexpr unsigned kStrNameLineDaughter = 2351;
constexpr unsigned kStrNameLineSeveral = 2352;

// The line of individual (with marriage, or its preferred one) for group. fallback: an empty
// alternate name gives the name. name_value: which value of the name field names the
// individual. An absent individual gives the empty line.
std::string NameLine_Text(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                          std::uint32_t group, const FmtRecord* format, int mode, int fallback,
                          std::uint32_t name_value);
// "s" or "es" (upper case with upper set) after a text.
std::string NameLine_Pluralize(const std::string& text, bool upper);
