// The Map view's messages about the places of its facts: none of the chosen facts names a place,
// none of the places was found, or only m of n were. The last can be switched off by the user
// ([Options] ShowFactErr). "Check Locations" answers 0, and the map then opens its Location
// Check; everything else answers 1.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

constexpr int kFactErrCheckLocations = 1000;
constexpr int kFactErrDontShow = 1001;
constexpr int kFactErrText = 1002;
// "%lu of the %lu facts ...": m, then n.
constexpr unsigned kStrFactErrMofN = 4914;

int FactErr_EmptyBox(HWND parent);
int FactErr_NotFoundBox(HWND parent);
// 1 at once, showing nothing, while ShowFactErr is off.
int FactErr_MofNBox(HWND parent, std::uint32_t found, std::uint32_t facts);
