// The file checker's check of the two fact-label lists (fact_labels.h), right after the header
// pass. In repair mode the damage found is mended; otherwise only the lines are written. "%s" is
// "Individual" or "Marriage", "%lu" the entry's FACTNUM.
//
//   20001, 20002  fewer than 20 entries in list 0 (1), or no array
//   +3  the array holds no bytes          } repair: a new preference header block with the
//   +4  its size is no multiple of 59     }         default labels
//   +5  a terminator before the count      repair: the count ends there
//   +6  an entry without a label text      } repair: "Unknown" and the entry's position
//   +7  a label chain that fails its check } (+7 also logs the chain check's own findings at
//   +8  a label of 0 characters            }  +40 ... +47)
//   +9  a label longer than 25 characters  repair: cut to 25 up to 50 characters, else as +6
//   +10 no terminator at the count         repair: one is written there
// The +n codes are 20000 + n for list 0 and 20020 + n for list 1; list 1 is checked only when
// list 0 did not fail with +3 or +4. In repair mode each header count becomes the number of
// entries the check went through, and the label cache is emptied.
#pragma once

struct CheckContext;

void FactLabel_CheckList(CheckContext* context);
