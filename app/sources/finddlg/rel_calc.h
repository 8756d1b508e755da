// The relationship calculator (frame command 265): two individuals with their births, how the
// first is related to the second in words, the civil and canon degrees of a blood relationship
// and their nearest common relative. Either individual can be changed through the Index of
// Individuals; the result is worked out again after each change.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;

constexpr std::uint16_t kRelCalcTag = 0x4352;

// Controls of GVXDlgRelationshipCalculator.
constexpr int kRelCalcName1 = 1000;
constexpr int kRelCalcBirth1 = 1001;
constexpr int kRelCalcChange1 = 1002;
constexpr int kRelCalcName2 = 1003;
constexpr int kRelCalcBirth2 = 1004;
constexpr int kRelCalcChange2 = 1005;
constexpr int kRelCalcRelationship = 1006;
constexpr int kRelCalcDegrees = 1007;
constexpr int kRelCalcCommonLabel = 1008;
constexpr int kRelCalcCommonName = 1009;
constexpr int kRelCalcCommonBirth = 1010;

// Strings.
constexpr unsigned kStrRelCalcBorn = 15723;
constexpr unsigned kStrRelCalcIs = 15724;
constexpr unsigned kStrRelCalcSame = 15725;
constexpr unsigned kStrRelCalcNone = 15726;
constexpr unsigned kStrRelCalcDegrees = 15727;
constexpr unsigned kStrRelCalcCommon = 15728;

// The longest birth text beside a name.
constexpr int kRelCalcBirthChars = 26;
constexpr int kRelCalcNameChars = 35;

struct RelCalcRequest {
  std::uint16_t tag = kRelCalcTag;
  HWND dialog = nullptr;
  FrameDoc* document = nullptr;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

// What the dialog shows for a pair.
struct RelCalcResult {
  std::string relationship;
  std::string degrees;
  std::string commonLabel;
  std::string commonName;
  std::string commonBirth;
};

// The second individual for the first (its partner in a current marriage, a parent, the eldest
// child, the eldest sibling, else the individual itself); current_mrg is the frame's.
std::uint32_t RelCalc_PickSecond(FamilyFile* file, std::uint32_t first, std::uint32_t current_mrg);
// The name and the birth line of an individual as the dialog shows them (empty for none).
std::string RelCalc_NameText(FamilyFile* file, std::uint32_t individual);
std::string RelCalc_BirthText(FamilyFile* file, std::uint32_t individual);
// The texts of the pair (0 stands for none, as does a deleted or unknown individual): the
// meeting search where it decides, else the marking.
RelCalcResult RelCalc_Calculate(FamilyFile* file, std::uint32_t first, std::uint32_t second);
// The texts of the pair from the relative marking of the second individual (and, when that
// names no common relative, of the first): the whole of everybody connected is walked.
RelCalcResult RelCalc_CalculateByMarking(FamilyFile* file, std::uint32_t first,
                                         std::uint32_t second);
// The meeting search alone: walks up from both individuals to where their ancestors meet and
// fills *out with the same texts the marking gives. False (and *out empty) where the order the
// marking spreads in chooses among equally close paths, or the lines run too deep.
bool RelCalc_Meet(FamilyFile* file, std::uint32_t first, std::uint32_t second, RelCalcResult* out);
// Frame command 265: the dialog over the frame's current individual; its result.
int RelCalc_Command(HWND frame);
