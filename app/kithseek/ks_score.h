// Match scores: a certainty between -1 (surely not the same person) and 1 (surely the same), kept
// in the report stream as a 4-bit nibble and combined by the certainty-factor rule when two pieces
// of evidence bear on one match.
#pragma once

#include <cstdint>

// round(7x + 7): 0 for -1, 7 for 0, 14 for 1. A score outside -1..1 is taken as its limit, so the
// nibble never spills into the neighbouring bits of a match word; a score that is not a number
// counts as 0.
std::uint32_t KsScore_ToNibble(double x);
// (v - 7) / 7 for the nibble's low 4 bits.
double KsScore_FromNibble(std::uint32_t v);
// Certainty-factor combination of two scores in -1..1: evidence of one sign reinforces, evidence
// of opposite signs cancels in proportion; a full confirmation against a full contradiction is 0.
// The result lies in -1..1.
double KsScore_Combine(double a, double b);
