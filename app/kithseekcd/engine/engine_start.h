// The archive-CD database engine for the whole program: opened at start-up (and again by the
// viewer or the CD search when it is closed) on the program's own database folder, with the
// titles list and the table of the program's routines the engine calls back. The four routines
// of the table that belong to the Kithseek CD windows live here too: the stop poll of long
// searches, the type-ahead poll of the viewer, the name normaliser and the sex question asked
// while a CD record is copied into the family file (dialog GVXDlgGetSex).
#pragma once

#include <cstdint>

#include "app/archivedb/archive_db.h"
#include "app/store/page_pool.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

constexpr ErrorCode kKsErrEngineStart = 465;  // the engine cannot be opened (Retry/Cancel)
constexpr unsigned kKsStringDatabaseFolder = 8014;
constexpr unsigned kKsStringSexPrompt = 5017;
constexpr int kKsTitlesResource = 6999;

// The viewer's search field, whose key-downs interrupt a type-ahead lookup.
constexpr int kKsSearchField = 1017;

// The engine's blocks live in the family file's page cache: the store's pool memory, under the
// names the engine's table gives them.
inline constexpr AdbCacheStoreFn AdbCache_Store = &PoolMem_Alloc;
inline constexpr AdbCacheFindFn AdbCache_Find = &PoolMem_Get;
inline constexpr AdbCacheReleaseFn AdbCache_Release = &PoolMem_FreeAll;

// Opens the engine when it is closed. A database that cannot be opened offers Retry and Cancel
// (465); Cancel leaves the engine closed without a further message. Another error (the titles'
// 425 after Cancel) stays pending for the main loop.
void Kithseek_StartEngine();
// Closes the engine when it is open.
void Kithseek_StopEngine();
// The table as the start fills it.
AdbCallbacks Kithseek_Callbacks();

// Slot 3: one step of the wait box; writes 1 to *stop when the user stopped it.
int Kithseek_StopPoll(std::intptr_t, std::intptr_t, int* stop);
// Slot 4: between steps of a lookup of the viewer (or none): *stop non-zero stops the lookup. A
// key other than Enter waiting for the search field stops it; so does another CD in the drive.
int Kithseek_TypeAheadPoll(std::intptr_t, HWND window, int* stop);
// Slot 8: the name text rewritten in place in the index's form (surname first), at most 49 bytes.
void Kithseek_NormaliseName(char* name);
// Slot 9: the sexes (IND_SEX codes) of the one or two persons of a record being copied into the
// family file, asked of the user unless the copy goes onto an individual of the file; Cancel
// sets the record's copy-cancelled flag. 0.
int Kithseek_SexOfNames(std::intptr_t, HWND viewer, const char* first, const char* second,
                        int* first_sex, int* second_sex);

// The request of the Choose Sex dialog, on the caller's stack.
constexpr std::uint16_t kSexDlgTag = 0x5347;  // "GS" as the word reads in memory
struct SexDlgRequest {
  std::uint16_t tag;
  std::uint16_t size;  // 24
  HWND dialog;
  HWND parent;
  std::int32_t* answer;
  const char* name;
  std::int32_t bothNames;
};
// Dialog GVXDlgGetSex: 1 and the answer (1 male, 2 female, 0 unknown) on OK, 0 on Cancel.
int SexDlg_Ask(HWND parent, const char* name, std::int32_t* answer, int both_names);

