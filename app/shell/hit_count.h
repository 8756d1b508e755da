// The occurrence counter: makes the N-th occurrence of a watched event count as a hit, so that
// tests can have the record store act as if the file were full (event 40001) or a record could
// not grow (40002). Commands 12001 to 12004 drive it and answer a monitor window; they reach it
// only through HitCount_Command, never as commands of the main window, since they arm the
// store's fault injection.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

constexpr int kHitCountReset = 12001;   // value: the monitor window
constexpr int kHitCountWatch = 12002;   // value: the watched event id
constexpr int kHitCountTarget = 12003;  // value: N (0 counts as 1); watching starts
constexpr int kHitCountAsk = 12004;     // answers the counter

constexpr std::uint32_t kHitEventFileFull = 40001;
constexpr std::uint32_t kHitEventRecordGrowth = 40002;

// Runs one of the four commands and answers the monitor window with WM_COMMAND (same id, the
// answer); any other id is answered unchanged with no effect.
int HitCount_Command(int id, std::uint16_t value);
// Counts an occurrence of the event: true on the N-th watched one.
bool HitCount_Hit(std::uint32_t event);
bool HitCount_IsHit();
void HitCount_Reset();
