// The random-edit self-test (hidden command 706, Ctrl+Alt+Shift+F10): a long seeded series of
// random detach, attach and undo steps run on the open family file through the Family Page's own
// commands, each step written as one line of a log beside the family file, the file checked at
// intervals with a copy of it kept after each good check, and a final mend that gives every
// individual left without parents a family. It runs only when [RandomEdit] Seed names a seed.
//
// While it runs the page's `randomEditRunning` is set and `randomEditLog` points at the step
// record below: the people commands then ask nothing, take the individual the step picked, draw
// their yes or no with RandomEdit_Coin and append their own words to the step's log line.
//
// Files, named from the family file's stem (its name without its last extension): the log
// "<stem>.STS" and the copy "<stem>.GVR". The test refuses to run when either names the family
// file itself, so that it can never overwrite what it tests.
//
// Log line: "%08lu " with the step number (from 0), the local time as "Www Mmm dd hh:mm:ss" (the
// day padded with a blank), ".%03d:" with the milliseconds, then the message. Messages of the
// people commands end their own lines; a step that ended none gets its line end from the test.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "app/familypage/fpage.h"
#include "platform/win/files.h"
#include "wrapper/osprintf.h"

struct FamilyFile;
struct FrameDoc;
struct FrameState;

// Outside strings of the log and of the end messages.
constexpr unsigned kStringReDetachChild = 6160;
constexpr unsigned kStringReDetachSpouse = 6161;
constexpr unsigned kStringReAttachChild = 6162;
constexpr unsigned kStringReAttachSpouse = 6163;
constexpr unsigned kStringReCheckFailed = 6164;
constexpr unsigned kStringReCheckPassed = 6165;
constexpr unsigned kStringReCancelled = 6166;
constexpr unsigned kStringReUndo = 6167;
constexpr unsigned kStringReError = 6168;
constexpr unsigned kStringReNoChildToDetach = 6169;
constexpr unsigned kStringReNoSpouseToDetach = 6170;
constexpr unsigned kStringReNoOrphan = 6171;
constexpr unsigned kStringReNoMarriageForChild = 6172;
constexpr unsigned kStringReNoFreeMarriage = 6173;
constexpr unsigned kStringReNoSpouse = 6174;
constexpr unsigned kStringReMendFailed = 6176;
constexpr unsigned kStringReStopped = 6177;
constexpr unsigned kStringReFinished = 6178;
constexpr unsigned kStringReWouldOverwrite = 6179;

// The record `randomEditLog` points at while the test runs.
struct RandomEditStep {
  HFILE log = HFILE_ERROR;
  std::uint32_t marriage = 0;    // the marriage the current step picked
  std::uint32_t individual = 0;  // the individual the current step picked
  bool lineEnded = true;         // the log's last line is complete
};

// ---- The generator: state = state * 214013 + 2531011 (mod 2^32), each draw (state >> 16) &
// 0x7FFF. It is process-wide and used only while the test runs.

void RandomEdit_Seed(std::uint32_t seed);
int RandomEdit_Draw();
// lo + draw mod (hi - lo + 1). An empty range (hi < lo) draws nothing and gives lo: a caller
// whose range may be empty checks it first and logs that it found no candidate.
int RandomEdit_Next(int lo, int hi);
// lo + v mod (hi - lo + 1), v = (draw1 << 17) | (draw2 << 2) | (draw3 >> 13); an empty range
// draws nothing and gives lo.
std::uint32_t RandomEdit_Next32(std::uint32_t lo, std::uint32_t hi);
// RandomEdit_Next(0, 1): the yes (1) or no of a people command in self-test mode.
int RandomEdit_Coin();

// ---- Picks.

// A live individual drawn at most 99 times (a hundredth draw is made and 0 returned when all
// failed); 0 without drawing for a file without individual records.
std::uint32_t RandomEdit_PickIndividual(FamilyFile* file);
// A marriage drawn over the block numbers at most 999 times (a thousandth draw, then 0); 0
// without drawing for a file of fewer than two blocks.
std::uint32_t RandomEdit_PickMarriage(FamilyFile* file);

// ---- The log.

// The companion paths of a family file: its stem with ".STS" (log) and ".GVR" (copy).
std::string RandomEdit_LogPath(const std::string& family_path);
std::string RandomEdit_SnapshotPath(const std::string& family_path);
// The head of a log line for a step at a local time.
std::string RandomEdit_LogHead(std::uint32_t step, const std::tm& local, int milliseconds);
// Writes the head at the current time and the message (string id formatted with the arguments)
// to the log; the results of the writes are ignored.
void RandomEdit_LogV(RandomEditStep* record, unsigned id, std::uint32_t step,
                     std::span<const OsArg> args);
template <typename... Args>
void RandomEdit_Log(RandomEditStep* record, unsigned id, std::uint32_t step, const Args&... args) {
  const std::array<OsArg, sizeof...(Args)> list{OsArg(args)...};
  RandomEdit_LogV(record, id, step, list);
}
// Appends a people command's words to the running test's log line (nothing outside the test).
void RandomEdit_Append(const FamPageState* record, const char* text);
// The individual the running test picked for a people command; 0 outside the test.
std::uint32_t RandomEdit_Chosen(const FamPageState* record);

// ---- The test.

// The Family Page variant on the page's record. Nothing when [RandomEdit] Seed is missing or 0.
void RandomEdit_FamPage(FamPageState* record);
// The final mend: a new woman and a new family of hers; every live individual without a parent
// family becomes a child of that family, and every first parent family without husband or wife
// gets her as its wife. Families are kept within the limits of 99 (children of a family,
// marriages of a person): more new families of hers, and more new women, are made as needed.
// Under its own error frame: a failure shows message 6176 and stops the mend.
void RandomEdit_JoinOrphans(FamilyFile* file);
// Command 706 of the frame: the Family Page variant on view 2 (the scrapbook's variant on view 11
// is the scrapbook view's own, app/scrapbook/view/scrap_random_edit.h).
void RandomEdit_Run(FrameState& state, int view_kind);

// ---- What both variants share.

// [RandomEdit] Seed (its low 16 bits; 0: the test does not run).
int RandomEdit_SeedSetting();
// The seeded loop: [RandomEdit] Operations steps, each run(step) with its line ended, and after
// each the file check and the snapshot copy at the CheckEvery and StartCheckingAt intervals
// (the file opened again in doc). False after a failed check (logged), else true.
bool RandomEdit_Steps(HWND window, FrameDoc* doc, RandomEditStep* record,
                      const std::string& snapshot, std::uint32_t* step,
                      const std::function<void(std::uint32_t)>& run);
void RandomEdit_CloseLog(RandomEditStep* record);
