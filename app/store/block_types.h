// The field codes that type AUX.DB blocks and chains, and the few properties of a code that the
// block and chain layers need: the record class of a block's type (allocation locality) and the
// part and gap of a multi-part text field (text chains).
//
// A block's type byte holds the low 8 bits of a field code, so only built-in codes 0-255 type
// blocks; user-defined fact codes (above 2047) type their blocks FACTREF_OTHER. The numbers are
// those of the field table and never change meaning: they are stored in every block. When the
// field table is in place it answers these lookups and the constants move there.
#pragma once

#include <cstdint>

using FieldCodeNumber = std::uint16_t;

// Codes with a meaning to the blocks, chains and the containers built on them.
constexpr FieldCodeNumber FIELDCODE_NONE = 0;
constexpr FieldCodeNumber IND_DATE_0 = 8;
constexpr FieldCodeNumber IND_STREET_1 = 59;
constexpr FieldCodeNumber IND_STREET_2 = 60;
constexpr FieldCodeNumber IND_CITY = 61;
constexpr FieldCodeNumber IND_STATE = 62;
constexpr FieldCodeNumber IND_ZIP = 63;
constexpr FieldCodeNumber IND_COUNTRY = 64;
constexpr FieldCodeNumber IND_PHONE = 65;
constexpr FieldCodeNumber IND_GROUP_A = 73;
constexpr FieldCodeNumber IND_GROUP_B = 74;
constexpr FieldCodeNumber MRG_GROUP_M = 100;
constexpr FieldCodeNumber ATTCH_CAPTION = 104;
constexpr FieldCodeNumber ATTCH_CATEGORY = 105;
constexpr FieldCodeNumber ATTCH_DESCRIPTION = 106;
constexpr FieldCodeNumber AUX_OWNER = 111;      // a field id of the block accessors, never a type
constexpr FieldCodeNumber AUX_FIELDCODE = 112;  // a field id of the block accessors, never a type
constexpr FieldCodeNumber AUX_DELETED = 113;    // a free block
constexpr FieldCodeNumber AUX_ATTCH = 114;      // an attachment record
constexpr FieldCodeNumber AUX_MRG = 115;        // a marriage record
constexpr FieldCodeNumber FILEID_FIDFREE = 180;
constexpr FieldCodeNumber AUX_SRC = 185;
constexpr FieldCodeNumber SRC_TITLE = 186;
constexpr FieldCodeNumber SRC_MEDIUM = 193;
constexpr FieldCodeNumber AUX_ALTCHAIN = 198;  // the nodes of a block array
constexpr FieldCodeNumber IND_GROUP_H = 199;
constexpr FieldCodeNumber IND_GROUP_I = 200;
constexpr FieldCodeNumber IND_GROUP_J = 201;
constexpr FieldCodeNumber TODO_NOTE1 = 203;
constexpr FieldCodeNumber TODO_CATEGORY = 204;
constexpr FieldCodeNumber TODO_NOTE2 = 205;
constexpr FieldCodeNumber FACT_LABEL = 206;
constexpr FieldCodeNumber FACTREF_OTHER = 208;  // the type of user-defined facts' blocks
constexpr FieldCodeNumber IND_EMAIL = 209;
constexpr FieldCodeNumber SRC_ATTCHCHAIN = 210;
constexpr FieldCodeNumber kFirstCustomFieldCode = 2048;

// Record classes (FieldRecordClass), and the allocation kinds callers pass to Block_Alloc.
constexpr int kRecordClassIndividual = 0;
constexpr int kBlockKindArrayNode = 8;  // nodes of a block array
constexpr int kRecordClassMarriage = 9;
constexpr int kRecordClassAttachment = 12;
constexpr int kRecordClassSource = 14;
constexpr int kRecordClassNone = 15;
constexpr int kRecordClassToDo = 19;
constexpr int kRecordClassFactLabel = 20;

constexpr bool FieldCode_IsCustom(unsigned code) { return code >= kFirstCustomFieldCode; }

// The record class of a block of this type: the field table's class of the built-in code.
constexpr int BlockType_RecordClass(std::uint8_t type) {
  if (type >= 1 && type <= 82) return kRecordClassIndividual;
  if (type >= 83 && type <= 101) return kRecordClassMarriage;
  if (type >= 102 && type <= 110) return kRecordClassAttachment;
  if (type >= 134 && type <= 145) return kRecordClassIndividual;
  if (type >= 162 && type <= 166) return kRecordClassIndividual;
  if (type == 179 || (type >= 181 && type <= 184)) return kRecordClassIndividual;
  if (type >= 186 && type <= 197) return kRecordClassSource;
  if (type >= 199 && type <= 201) return kRecordClassIndividual;
  if (type >= 203 && type <= 205) return kRecordClassToDo;
  if (type == 206) return kRecordClassFactLabel;
  if (type == 207) return kRecordClassMarriage;
  if (type == 209) return kRecordClassIndividual;
  if (type == 210) return kRecordClassSource;
  return kRecordClassNone;
}

// Where a text field lives in a multi-part text chain: the chain typed code - part - gap holds
// it as its part `part` (from 0). Most codes have a chain of their own (part 0, gap 0), as have
// user-defined codes.
struct TextPart {
  int part;
  int gap;
};
constexpr TextPart FieldCode_TextPart(unsigned code) {
  if (code >= IND_STREET_1 && code <= IND_PHONE) return {int(code - IND_STREET_1), 0};
  if (code == IND_EMAIL) return {7, 143};
  if (code >= ATTCH_CAPTION && code <= ATTCH_DESCRIPTION) return {int(code - ATTCH_CAPTION), 0};
  if (code >= SRC_TITLE && code <= SRC_MEDIUM) return {int(code - SRC_TITLE), 0};
  if (code == SRC_ATTCHCHAIN) return {8, 16};
  if (code >= TODO_NOTE1 && code <= TODO_NOTE2) return {int(code - TODO_NOTE1), 0};
  return {0, 0};
}
static_assert(IND_EMAIL - 7 - 143 == IND_STREET_1 && SRC_ATTCHCHAIN - 8 - 16 == SRC_TITLE);
