// The default property sets: a new family file gets its 55 sets here, an older file's sets are
// brought up to date when it is opened, and a set the file check cleared is made again. Readers
// of properties rely on these defaults being on their lookup path (the view's own set or set 0).
//
// Style_InitDefaults(file, version v, force, limit):
//  - rebuild when set 0 is missing, when forced, or when set 0 is a fresh empty root (a chain
//    of exactly 1024 bytes whose key 0x11800 reads 0): the sets of slots 1-54 are freed with
//    what they own and made again, set 0 (made when missing) gets its base defaults;
//  - set 0's version blocks, each with an introduction version I and an upgrade bound U, run
//    when rebuilding (and, with the limit flag, only for v >= I) or when upgrading a file of
//    v <= U: (22) person lists and box options, (25) sources and reference numbers, 0x61000 = 2
//    always, (29) per-box colours, (30) marker 0x84800 = 0x3556 with the fonts and picture
//    options it guards, (32) marker 0x99800 = 0x3756 with the chart-position options, whose
//    upgrade also has the books check their stored box positions, (33) 0x9d800 and 0x9e000;
//  - the stamp 0x10CA3B under 0x9b000 of set 0;
//  - every set of slots 1-54 that is missing is made under set 0 with its defaults; files of
//    version 29 and older get sets 10, 11, 45 and 48 made afresh, 25 and older set 15, 31 and
//    older set 41 (a file of version 30 or 31 keeps set 41's settings in set 52 first), and the
//    box trees' single colours spread to their per-box keys (sets 1, 2, 43, 44, 54).
// Fonts are LOGFONTs whose height holds the point size, character set 1: serif "Times New
// Roman", sans "Arial", the title font serif 14 bold italic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/names/style_set.h"
#include "app/store/style_keys.h"

struct FamilyFile;

constexpr std::uint32_t kStyleStamp = 0x10CA3B;
constexpr std::uint32_t kStyleMarker30 = 0x3556;
constexpr std::uint32_t kStyleMarker32 = 0x3756;
constexpr std::uint32_t kStyleNoColour = 0xff010203;
constexpr int kStylePedigreeSet = 54;
// The fan hourglass's generations each way (set 45) in a new file. Files made before the set had
// them store 0, which its generations dialog never gives (it offers 1 to 99): such a 0 reads as
// this default, and the file keeps its 0 until the user sets the generations.
constexpr std::uint32_t kStyleFanHourglassGenerations = 4;
constexpr std::uint32_t Style_FanHourglassGenerations(std::uint32_t stored) {
  return (stored & 0xFFFF) == 0 ? kStyleFanHourglassGenerations : stored;
}
// Outside strings the defaults name: the LDS ordinance facts of set 25 and set 54's custom
// field caption.
constexpr unsigned kStringLdsFact1 = 11515;
constexpr unsigned kStringLdsFact2 = 11553;
constexpr unsigned kStringLdsFact3 = 11612;
constexpr unsigned kStringPedigreeCustom = 93206;

// The books check the stored box positions of their box-tree items through the data layer's
// table of seams (Data_Hooks().Book_CheckBoxPositions; absent: nothing).

// Start-up: fills in the store's hooks of the open and create paths (Style_InitDefaults and
// Style_ResetAll of style_copy.h).
void StyleDefaults_InitModule();

// Returns 1.
int Style_InitDefaults(FamilyFile* file, int version, int force, int limit);
// Only for 54: writes the defaults of set 54 (made when missing); other numbers do nothing.
void Style_InitStandardPedigree(FamilyFile* file, int n);

// Display names of the format dialogs' styles, cut to size - 1 characters.
// Box border: 1 "Solid", 2 "Notched", 3 "Double", 4 "Notched with Shadow", 5 "Shadow", "None".
char* Style_BorderName(int style, char* buffer, std::size_t size);
// Page border: 1 "Single", 2 "Single Fancy", 3 "Double", 4 "Double Fancy", 5 "Double Box", "None".
char* Style_PageBorderName(int style, char* buffer, std::size_t size);
// Line by pen style: 1 "Dashed", 2 "Dotted", 6 "Inside Frame", any other "Solid".
char* Style_LineName(int style, char* buffer, std::size_t size);
