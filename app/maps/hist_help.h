// Historical-context help: the help topic of the period in which an individual's event took
// place. The topics are help pages of the data folder, one per century ("help/76018.htm" for the
// 1800s), and the general page 76000 when the event has no year.
#pragma once

#include <cstdint>

#include "app/store/family_file.h"
#include "platform/win/types.h"

struct FrameDoc;

constexpr std::uint32_t kHistTopicGeneral = 76000;

// The events the help can be asked about.
constexpr int kHistEventAny = 1;  // the individual's birth
constexpr int kHistEventMarriage = 2;
constexpr int kHistEventDeath = 3;
constexpr int kHistEventBurial = 4;

// The year of the individual's event (the marriage: the first marriage's date); an event
// without a year falls back to the birth. 0 when neither has one.
int HistHelp_EventYear(FamilyFile* file, std::uint32_t individual, int event);
// The topic of a year's period (the general topic for year 0).
std::uint32_t HistHelp_Topic(int year);
// Opens the help at the topic of the event's period, or at the general topic when that period
// has no page.
void HistHelp_Show(HWND window, FamilyFile* file, FrameDoc* doc, std::uint32_t individual,
                   int event);
