// The scrapbook variant of the random-edit self-test (hidden command 706 on view 11): a seeded
// series of random insertions of test pictures, deletions, cuts, copies, pastes and undos on the
// shown scrapbook, each step a line of the log "<stem>.SBS" beside the family file, the file
// checked at intervals with a copy "<stem>.GVS" kept after each good check. It runs only when
// [RandomEdit] Seed names a seed; while it runs the view asks no questions.
#pragma once

#include <cstdint>
#include <string>

struct ScrapbookView;
struct FamilyFile;

std::string RandomEdit_ScrapLogPath(const std::string& family_path);
std::string RandomEdit_ScrapSnapshotPath(const std::string& family_path);
// One of the four test pictures, inserted into the owner's scrapbook at a random position from
// 10 on; the new attachment, 0 when none could be made.
std::uint32_t RandomEdit_InsertPicture(ScrapbookView* view);
void RandomEdit_Scrapbook(ScrapbookView* view);
