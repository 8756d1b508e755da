// The sort order a view asks the user for, stored in the view's settings: individuals by last
// name or birth date, the custom report by one or two of its columns, a scrapbook by caption,
// category or date. The views' Sort command (313) and the scrapbook's Sort reach it.
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;

// The templates' controls.
constexpr int kSortOptLabel = 210;  // the sort-order template's label
constexpr int kSortOptFirst = 200;  // last name A first, Z first, birth oldest, youngest, none
constexpr int kSortOptNone = 204;
constexpr int kSortOptFirstList = 210;  // the custom sort's lists and their directions
constexpr int kSortOptSecondList = 220;
constexpr int kSortOptFirstUp = 230;
constexpr int kSortOptFirstDown = 240;
constexpr int kSortOptSecondUp = 250;
constexpr int kSortOptSecondDown = 260;
constexpr int kSortOptScrapFirst = 101;  // caption A, Z, category A, Z, date oldest, newest
constexpr int kSortOptScrapLast = 106;

// The fields the radio buttons stand for.
constexpr std::uint32_t kSortFieldNone = 0;
constexpr std::uint32_t kSortFieldLastName = 1;
constexpr std::uint32_t kSortFieldBirthDate = 8;
constexpr std::uint32_t kSortFieldCaption = 104;
constexpr std::uint32_t kSortFieldCategory = 105;
constexpr std::uint32_t kSortFieldOrigin = 108;

constexpr int kUndoOpSortOrder = 36;
constexpr std::uint16_t kSortOptTag = 0x4F4F;

// The dialog for the view's settings: the scrapbook's own for set 13 (unless alternate), the
// custom sort for set 8 (the custom report), the sort order for every other set. alternate
// reads and writes the alternate sort keys. 1 after OK (a step of its own was begun, whether or
// not anything changed), 0 after Cancel or without a file.
int SortOpt_Box(HWND owner, StyleSet settings, int style_set, FamilyFile** file, int alternate);

// The views' Sort command, in the form of the view framework's settings dialogs.
int SortOpt_ViewCommand(HWND view, StyleSet settings, int style_set, FrameDoc* doc, int kind);
