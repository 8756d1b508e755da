// The three counters of an open family file (the repairs made on it, its format version and the
// version it had when opened), shown by the frame's maintenance key: message 4215.
#pragma once

#include "app/store/family_file.h"

inline void DB_ShowCounters(FamilyFile* file) { DB_ShowFileInfo(file); }
