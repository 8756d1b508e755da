// The dialogs of the Kithseek report view (style set 41) and the research journal view (style set
// 52): how their lines are sorted, how many star levels of matches the report shows, which items
// each view displays (with the category, data-collection and individual choosers), the Edit
// To-Do Item dialog, and the search's choice of individuals. Each dialog reads what it shows
// from the view's settings and writes it back on OK inside one undo step; Cancel writes nothing.
//
// Settings (scope 0 of the view's style set):
//   0x6a800 report sort word, 0x6a000 journal sort word: first key in bits 0-5, second key in
//     bits 6-11 (0: the defaults 387 and 454);
//   0x60000 0: only 4- and 5-star matches, else every star level;
//   0x6b000 / 0x6b800 show items marked done / not done;
//   0x6c000 only the chosen categories, 0x6c800 their chain (texts, each NUL-ended);
//   0x6d000 only the chosen individuals, 0x61000 their multi group, 0x45800 the group the report
//     shows (that group, or 1 for everybody);
//   0x6e000 only the chosen data collections, 0x6e800 their chain (u32 volume numbers).
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;
struct KsCursor;
struct KsModel;
struct KsVolumeTable;
struct ViewState;

// Record tags.
constexpr std::uint16_t kKsSortTag = 0x5453;
constexpr std::uint16_t kKsNumResultsTag = 0x524E;
constexpr std::uint16_t kKsDisplayTag = 0x5449;
constexpr std::uint16_t kKsTodoEditTag = 0x4454;

// Template labels.
constexpr int kLabelKsNumResults = 306;
constexpr int kLabelKsSort = 308;
constexpr int kLabelKsItemsToDisplay = 309;
constexpr int kLabelRjTodoEdit = 314;
constexpr int kLabelRjSort = 315;
constexpr int kLabelRjItemsToDisplay = 316;

// Settings.
constexpr StyleKey kKsKeyStarLevels = 0x60000;
constexpr StyleKey kKsKeyChosenGroup = 0x61000;
constexpr StyleKey kKsKeyShownGroup = 0x45800;
constexpr StyleKey kKsKeySortJournal = 0x6a000;
constexpr StyleKey kKsKeySortReport = 0x6a800;
constexpr StyleKey kKsKeyShowDone = 0x6b000;
constexpr StyleKey kKsKeyShowNotDone = 0x6b800;
constexpr StyleKey kKsKeyOnlyCategories = 0x6c000;
constexpr StyleKey kKsKeyCategories = 0x6c800;
constexpr StyleKey kKsKeyOnlyIndividuals = 0x6d000;
constexpr StyleKey kKsKeyOnlyVolumes = 0x6e000;
constexpr StyleKey kKsKeyVolumes = 0x6e800;

constexpr std::uint32_t kKsSortDefaultReport = 387;  // keys 3, then 6
constexpr std::uint32_t kKsSortDefaultJournal = 454;  // key 6, then none (7)
constexpr std::uint32_t kKsSortNoSecondKey = 7;

// Controls of the sort dialogs: the report's first and second key (1003, 1004), the journal's
// (1001, 1002, with label 1006), and Use Defaults.
constexpr int kKsSortReportFirst = 1003;
constexpr int kKsSortReportSecond = 1004;
constexpr int kKsSortJournalFirst = 1001;
constexpr int kKsSortJournalSecond = 1002;
constexpr int kKsSortJournalSecondLabel = 1006;
constexpr int kKsSortDefaults = 1005;
// The result count's radio buttons: only 4 and 5 stars, every star level.
constexpr int kKsResultsTopOnly = 1001;
constexpr int kKsResultsAll = 1002;

// Controls of the items-to-display dialogs.
constexpr int kKsShowDone = 1001;
constexpr int kKsShowNotDone = 1002;
constexpr int kKsShowBoth = 1003;
constexpr int kKsAllCategories = 1004;
constexpr int kKsChosenCategories = 1005;
constexpr int kKsChooseCategories = 1006;
constexpr int kKsAllMatches = 1007;
constexpr int kKsChosenIndividuals = 1008;
constexpr int kKsChooseIndividuals = 1009;
constexpr int kKsChosenVolumes = 1010;
constexpr int kKsChooseVolumes = 1011;
constexpr int kKsTopStarsOnly = 1012;

// Controls of the Edit To-Do Item dialog.
constexpr int kKsTodoText = 1001;
constexpr int kKsTodoCategory = 1002;
constexpr int kKsTodoDate = 1003;
constexpr int kKsTodoPriority = 1004;
constexpr int kKsTodoTextMost = 512;
constexpr int kKsTodoCategoryMost = 15;
constexpr int kKsTodoDateMost = 50;
constexpr std::uint32_t kKsTodoLowest = 1;
constexpr std::uint32_t kKsTodoHighest = 5;

// Strings: the sort keys are 5144 + code (code 6 of the report: 5159).
constexpr unsigned kStrKsTodoAdd = 5112;
constexpr unsigned kStrKsTodoEdit = 5113;
constexpr unsigned kStrKsTodoPriority = 5114;
constexpr unsigned kStrKsNothingChosen = 5119;
constexpr unsigned kStrKsNoCategories = 5120;
constexpr unsigned kStrKsNoVolumes = 5121;
constexpr unsigned kStrKsSortKeys = 5144;
constexpr unsigned kStrKsCategoryCaption = 5152;
constexpr unsigned kStrKsCategoryAvailable = 5153;
constexpr unsigned kStrKsCategoryChosen = 5154;
constexpr unsigned kStrKsVolumeCaption = 5155;
constexpr unsigned kStrKsVolumeAvailable = 5156;
constexpr unsigned kStrKsVolumeChosen = 5157;
constexpr unsigned kStrKsOnlineVolume = 5158;
constexpr unsigned kStrKsSortReportDate = 5159;

// The sort dialog of the view's style set (41: the report's, else the journal's): 1 after OK,
// which stores the sort word, 0 after Cancel.
int KsDlg_SortList(HWND parent, StyleSet set, std::uint16_t set_number, FamilyFile* file);
// The result-count dialog of the report: 1 after OK, 0 after Cancel.
int KsDlg_NumResults(HWND parent, StyleSet set, std::uint16_t set_number, FamilyFile* file);
// The items-to-display dialog of the view's style set: 1 after OK; after Cancel 1 when a
// category or data-collection chooser ended with OK (the view rebuilds as it would have), else 0.
// What the choosers chose is written only by OK.
int KsDlg_DisplayOptions(HWND parent, StyleSet set, std::uint16_t set_number, FamilyFile* file,
                         KsVolumeTable* volumes, KsModel* model, FrameDoc* frame);
// The Edit To-Do Item dialog on the task under the cursor (its valid flag 0: a new task): 1
// after OK, 0 after Cancel. On OK the cursor stands on the task written, or has the valid flag 0
// when the user emptied the text (the caller deletes an edited task then).
int KsDlg_EditTodo(HWND parent, FamilyFile* file, KsModel* model, KsCursor* cursor);
// The search's choice of individuals: the individuals-to-include dialog on the view's chosen
// group (0x61000, made from the common group the first time); OK leaves that group under 0x45800
// of the view's settings, in the dialog's undo step. Non-zero after OK.
int KsDlg_Search(HWND parent, ViewState* view);

// The multi group of the view's chosen individuals (0x61000): the stored one while it exists,
// else a new copy of the common group, stored there.
std::uint32_t KsDlg_ChosenGroup(FamilyFile* file, StyleSet set);
