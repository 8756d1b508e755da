// The import of family files of the older DOS program: a flat run of small tagged records (a
// 5-byte header of type, subtype, number and data length, then the data) read into staging
// tables, checked for consistent links, and then built into a family file, normally through a
// temporary family file that the file merge brings into the open one.
//
// Sequence: DosImport_Open probes a file; DosImport_Run reads it into the staging tables;
// DosImport_BuildFile builds from them; DosImport_FreeTables frees them (also after a failure).
// Only one file is staged at a time. Errors: 106 not a file of this format (raised without a
// message), 107 the file is damaged or unreadable, 109 its links are inconsistent.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;

constexpr int kErrDosNotDosFile = 106;
constexpr int kErrDosUnreadable = 107;
constexpr int kErrDosBadLinks = 109;

// The largest individual and secondary numbers the staging links hold. A file that declares
// more is refused (107) before any record is read into the tables.
constexpr std::uint32_t kDosMaxIndividuals = 4095;
constexpr std::uint32_t kDosMaxSecondary = 8191;

// The file's label slots (1-29) and user texts (0-10).
constexpr int kDosLabelSlots = 29;
constexpr int kDosUserTexts = 11;
// The longest notes block text.
constexpr std::uint32_t kDosNotesMax = 15360;

// 1 when the file is of this format (its first record carries an accepted format tag); 0 when it
// cannot be opened or is not. A file that starts well but cannot be read raises 107. Loads the
// label slots with their defaults.
int DosImport_Open(const char* path);
// Reads the whole file into the staging tables, then checks the links. The date format, the
// double-date year and the ordinance-formats flag start from their defaults at every run.
// Raises 106, 107 or 109; on any failure the file is closed and the tables are freed.
void DosImport_Run(const char* path);
// which 0: the file version, 1: the secondary version; major in the high 16 bits.
std::uint32_t DosImport_GetCount(int which);
// The user texts as the text properties of the user information in property set `set`.
int DosImport_StoreSubmitter(FamilyFile* file, int set);
void DosImport_FreeTables();

// Builds the staged file into target. via_temp 0: a new family file, with the file's settings
// and labels stored as its preferences and its current records set; 1: the data is being
// appended (the program's Append builds into a temporary file and merges that), so the target's
// preferences are left alone. state: the caller's document (may be null); target is rolled back
// when the build fails. path: the DOS file, reopened for the notes. Returns 1; raises on failure
// (a full individuals table as the silent 101).
int DosImport_BuildFile(FrameDoc* state, HWND window, FamilyFile* target, int via_temp,
                        const char* path);

// Collects distinct kinds into list (at most 13 entries, count beside it): kinds 1, 8 and 9 are
// never added; 1 when the list is full, else 0.
int DosImport_FactAllowed(std::uint32_t* list, std::uint16_t* count, std::uint32_t kind);

// The DOS program's kinds of data (1-23) for the import mapping dialog: the next kind in table
// order (restart 0: the first; 0 after the last, and the next call starts again), a kind's
// default field code (0: not a kind), and its label.
std::uint32_t DosKind_Next(int restart);
std::uint32_t DosKind_FieldCode(std::uint32_t kind);
const char* DosKind_Label(std::uint32_t kind);

// The staged values that outlive a build, for the tests and the data-CD tools.
struct DosImportSettings {
  int date_format = 0;       // 1-8, 0 when the file set none
  int double_date_year = 0;  // as stored
  int lds_formats = 0;       // 0 or 1
  std::uint32_t current_individual = 0;
  std::uint32_t current_family = 0;
};
DosImportSettings DosImport_Settings();
// Label slot n (1-29) as staged, and the user text n (0-10).
const char* DosImport_Label(int slot);
const char* DosImport_UserText(int n);
